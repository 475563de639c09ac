#!/usr/bin/env bash
# Every page of real files, images and shadings included, rendered by
# docprobe and by pdftocairo (annotations left out of the reference, as in
# real-pages.sh) and compared at DPI. Prints per page
#   FILE PAGE DIFFERING TOTAL PERCENT SECONDS KINDS
# (SECONDS: the time docprobe took for the page; KINDS: "i" when pdfimages
# lists an image on the page, "3" when it uses a Type 3 font, "-" for
# neither), per file whose rendering failed "FILE failed STATUS" (124: over
# 30 s a page; a sanitizer report or a crash also counts), and at the end
# the pages within LIMIT % of differing pixels among those compared. Fails
# when a rendering failed.
#   corpus-pages.sh DOCPROBE LISTER [EVERY [PAGES [DPI [LIMIT [SHARD SHARDS]]]]]
# EVERY: every how-many-th file of the list (a file listed twice, or under
# two names, counts once); PAGES: the first pages of each file, or all;
# SHARD of SHARDS: the files whose index modulo SHARDS is SHARD, so that
# several runs share the list. By hand, e.g. four runs of
#   corpus-pages.sh build/release/bin/docprobe scripts/real-pdfs.sh 1 30 72 1 K 4
set -uo pipefail
docprobe=$1 lister=$2 every=${3:-1} pages=${4:-all} dpi=${5:-72} limit=${6:-1} shard=${7:-0} shards=${8:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0 within=0 failed=0 index=0
declare -A seen=()
while read -r file; do
  real=$(readlink -f "$file")
  [[ -z ${seen[$real]:-} ]] || continue
  seen[$real]=1
  index=$((index + 1))
  (( (index - 1) % every == 0 )) || continue
  (( ((index - 1) / every) % shards == shard )) || continue
  count=$("$docprobe" pages "$file" 2>/dev/null </dev/null | awk '/^pages / { print $2; exit }')
  [[ -n $count ]] || continue
  range=all last=$count
  if [[ $pages != all ]] && (( pages < count )); then
    range=1-$pages last=$pages
  fi
  rm -rf "$work/ours" "$work/ref" "$work/bare.pdf"
  mkdir -p "$work/ours" "$work/ref"
  reference=$file
  /usr/bin/python3 - "$file" "$work/bare.pdf" <<'PY' 2>/dev/null && reference=$work/bare.pdf
import sys
import pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    for page in pdf.pages:
        if "/Annots" in page.obj:
            del page.obj["/Annots"]
    pdf.save(sys.argv[2])
PY
  started=$(date +%s.%N)
  timeout $((30 * last + 30)) "$docprobe" render "$file" "$range" --dpi "$dpi" --out "$work/ours" 2>"$work/err" </dev/null
  status=$?
  if (( status != 0 )) || grep -qE 'Sanitizer|runtime error' "$work/err"; then
    echo "$file failed $status $(grep -m1 -E 'Sanitizer|runtime error|error' "$work/err")"
    failed=$((failed + 1))
  fi
  # Each page's file is written when its drawing ends: the gaps between
  # the files' times are the pages' times.
  declare -A seconds=()
  previous=$started
  while read -r n stamp; do
    seconds[$n]=$(awk -v a="$previous" -v b="$stamp" 'BEGIN { printf "%.2f", b - a }')
    previous=$stamp
  done < <(find "$work/ours" -name 'page-*.png' -printf '%f %T@\n' | sed 's/^page-\([0-9]*\)\.png/\1/' | sort -n)
  pdftocairo -png -cropbox -r "$dpi" -f 1 -l "$last" "$reference" "$work/ref/ref" 2>/dev/null </dev/null
  while read -r n differing total percent; do
    if [[ $differing == no ]]; then
      echo "$file $n no reference page"
      continue
    fi
    kinds=$(pdfimages -list -f "$n" -l "$n" "$file" 2>/dev/null </dev/null | awk 'NR > 2 { print "i"; exit }')
    grep -q ' Type 3 ' <<< "$(pdffonts -f "$n" -l "$n" "$file" 2>/dev/null </dev/null)" && kinds+=3
    echo "$file $n $differing $total $percent ${seconds[$n]:-?} ${kinds:--}"
    compared=$((compared + 1))
    awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p <= l) }' && within=$((within + 1))
  done < <(/usr/bin/python3 "$here/page-diff.py" "$work/ours" "$work/ref")
  unset seconds
done < <(bash "$lister")
percent=$(awk -v w="$within" -v c="$compared" 'BEGIN { printf "%.1f", c ? 100 * w / c : 0 }')
echo "compared $compared pages, $within within $limit % ($percent %), $failed files failed"
(( failed == 0 ))
