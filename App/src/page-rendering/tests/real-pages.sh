#!/usr/bin/env bash
# Pages of real files rendered by docprobe and by pdftocairo: pages whose
# content draws no image or shading (docprobe walk tells) are compared at
# DPI; prints each page's share of pixels differing by more than 10 % and
# the share of pages within LIMIT %. Fails below SHARE % of such pages.
#   real-pages.sh DOCPROBE LISTER [EVERY [PAGES [DPI [LIMIT [SHARE]]]]]
# EVERY: every how-many-th file of the list; PAGES: first pages per file.
# The renderer draws a page's content; annotations are drawn apart (through
# DrawFormXObject), so pdftocairo draws a copy without them.
set -uo pipefail
docprobe=$1 lister=$2 every=${3:-40} pages=${4:-2} dpi=${5:-72} limit=${6:-1} share=${7:-95}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0 within=0 index=0
# The walk of page P from the walks of the file's first pages in one run
# (docprobe walk --sections): its lines and status 0, status 1 for a page
# that cannot be walked, 2 for a page the run did not end (it died on it).
section() {
  awk -v p="$1" '
    !inside && $0 == "item " p { inside = 1; next }
    inside && $0 ~ "^end " p " " { status = $3; found = 1; exit }
    inside { print }
    END { exit found ? status : 2 }
  ' <<<"$walks"
}
while read -r file; do
  index=$((index + 1))
  (( (index - 1) % every == 0 )) || continue
  # One docprobe start walks the first pages (the sanitizer build's start
  # costs more than a page's walk); a page past the end cannot be walked.
  walks=$("$docprobe" walk --sections "$file" $(seq 1 "$pages") 2>/dev/null)
  status=$?
  # The file cannot be opened.
  (( status == 1 )) && ! grep -q '^item ' <<<"$walks" && continue
  bared=0
  for (( page = 1; page <= pages; page++ )); do
    walk=$(section "$page")
    case $? in
      0) ;;
      1) continue ;;
      *)
        # Not ended: walked on its own, as far as the file has pages.
        count=$("$docprobe" pages "$file" 2>/dev/null | awk '/^pages / { print $2; exit }')
        [[ -n $count ]] || continue 2
        (( page <= count )) || break
        walk=$("$docprobe" walk "$file" "$page" 2>/dev/null) || continue ;;
    esac
    # PAGES_WITH=image in the environment: the pages that draw an image and
    # no shading are compared instead (the check below then passes).
    if [[ ${PAGES_WITH:-} == image ]]; then
      grep -q '^image' <<<"$walk" && ! grep -q '^shade' <<<"$walk" || continue
      walk=
    fi
    if grep -qE '^(image|shade)' <<<"$walk"; then
      continue
    fi
    # The file without its annotations, made for its first compared page.
    if (( ! bared )); then
      /usr/bin/python3 - "$file" "$work/bare.pdf" <<'PY' 2>/dev/null || continue 2
import sys
import pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    for page in pdf.pages:
        if "/Annots" in page.obj:
            del page.obj["/Annots"]
    pdf.save(sys.argv[2])
PY
      bared=1
    fi
    line=$(REFERENCE_FILE="$work/bare.pdf" bash "$here/compare-pages.sh" "$docprobe" "$limit" "$dpi" "$file" "$page-$page" 2>/dev/null)
    result=$?
    [[ -n $line ]] || continue
    echo "$line"
    compared=$((compared + 1))
    (( result == 0 )) && within=$((within + 1))
  done
done < <(bash "$lister")
percent=$(awk -v w="$within" -v c="$compared" 'BEGIN { printf "%.1f", c ? 100 * w / c : 0 }')
echo "compared $compared pages, $within within $limit % ($percent %)"
awk -v p="$percent" -v s="$share" -v c="$compared" 'BEGIN { exit !(c > 0 && p >= s) }'
