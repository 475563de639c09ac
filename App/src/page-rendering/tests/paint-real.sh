#!/usr/bin/env bash
# Pages of the TeX picture manuals (texlive-pictures-doc) that paint
# shadings or shading patterns of types 2 to 7, rendered by docprobe and by
# pdftocairo: the pages docprobe shadings names, without images (drawn
# elsewhere) or function-based shadings (painted black), each
# compared at DPI. Prints each page's share of pixels differing by more than
# 10 % and the share of pages within LIMIT %; fails below SHARE %.
#   paint-real.sh DOCPROBE LISTER [FILES [PAGES [DPI [LIMIT [SHARE]]]]]
# FILES: how many of the manuals that paint shadings; PAGES: how many such
# pages of each.
set -uo pipefail
docprobe=$1 lister=$2 files=${3:-12} pages=${4:-4} dpi=${5:-72} limit=${6:-1} share=${7:-95}
here=$(cd "$(dirname "$0")" && pwd)
manuals=$(dpkg -L texlive-pictures-doc 2>/dev/null | grep '\.pdf$')
if [[ -z $manuals ]]; then
  echo "texlive-pictures-doc is not installed: nothing to compare"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0 within=0 used=0
# The file without its annotations, which pdftocairo draws (docprobe draws
# pages without them).
bare() {
  /usr/bin/python3 - "$1" "$work/bare.pdf" <<'PY' 2>/dev/null
import sys
import pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    for page in pdf.pages:
        if "/Annots" in page.obj:
            del page.obj["/Annots"]
    pdf.save(sys.argv[2])
PY
}
# Compares one page unless it draws images (drawn elsewhere); fails when
# the page was not compared.
compare_page() {
  local file=$1 page=$2 walk line result
  walk=$("$docprobe" walk "$file" "$page" 2>/dev/null </dev/null) || return 1
  grep -q '^image' <<<"$walk" && return 1
  line=$(REFERENCE_FILE="$work/bare.pdf" bash "$here/compare-pages.sh" "$docprobe" "$limit" "$dpi" "$file" "$page-$page" 2>/dev/null </dev/null)
  result=$?
  [[ -n $line ]] || return 1
  echo "$line"
  compared=$((compared + 1))
  (( result == 0 )) && within=$((within + 1))
  return 0
}
while read -r file; do
  (( used < files )) || break
  # Pages with shadings of types 2 to 7 only: function-based shadings
  # (type 1) are painted opaque black. docprobe lists the pages in order,
  # each page's lines together; a page is taken up as soon as the next
  # begins, and the listing is left once enough pages are taken, so a long
  # manual is not read to its end.
  taken=0 current='' plain=0 made=0
  while :; do
    ended=0
    read -r page type _ || ended=1
    if (( ended )) || [[ $page != "$current" ]]; then
      if [[ -n $current ]] && (( ! plain )); then
        if (( ! made )); then
          used=$((used + 1))
          bare "$file" || break
          made=1
        fi
        if compare_page "$file" "$current"; then
          taken=$((taken + 1))
          (( taken < pages )) || break
        fi
      fi
      (( ! ended )) || break
      current=$page plain=0
    fi
    [[ $type == 1 ]] && plain=1
  done < <(timeout 120 "$docprobe" shadings "$file" 2>/dev/null </dev/null)
done < <(bash "$lister" | grep -xF -f <(echo "$manuals"))
percent=$(awk -v w="$within" -v c="$compared" 'BEGIN { printf "%.1f", c ? 100 * w / c : 0 }')
echo "compared $compared pages, $within within $limit % ($percent %)"
awk -v p="$percent" -v s="$share" -v c="$compared" 'BEGIN { exit !(c > 0 && p >= s) }'
