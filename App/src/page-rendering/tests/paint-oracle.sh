#!/usr/bin/env bash
# The shading and pattern fixtures rendered by docprobe and by pdftocairo
# at 72 and 150 dpi, each page within LIMIT % differing pixels; and the
# mesh shadings' vertex and patch counts, read through the tables (docprobe
# shadings), equal to the core's (pdfprobe shadings).
# A fixture with tiling patterns comes with FIXTURE.cells, the same pages
# with each pattern fill written out cell by cell, which pdftocairo draws
# as the reference: its own tiling resamples a cell drawn at whole pixels,
# so that its cells' edges wander by up to a pixel across the page.
# The gradients of sharp steps (STEP_PAGES) allow STEP-LIMIT %: we put
# each step within a device pixel of where the function has it, where
# pdftocairo places its colour stops on a grid of 1/256 of the axis, so
# that its steps land up to two pixels off along their whole length.
#   paint-oracle.sh DOCPROBE PDFPROBE TESTS-SOURCE-DIR [LIMIT [STEP-LIMIT]]
set -euo pipefail
docprobe=$1 pdfprobe=$2 here=$3 limit=${4:-1} stepLimit=${5:-2}
STEP_PAGES=" shadings.pdf:13 shadings.pdf:15 "
for tool in pdftocairo compare identify convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make-paint-fixtures.py" "$work"
status=0
for file in "$work"/*.pdf; do
  for dpi in 72 150; do
    reference=$file
    [[ -f $file.cells ]] && reference=$file.cells
    REFERENCE_FILE=$reference bash "$here/compare-pages.sh" "$docprobe" 100 "$dpi" "$file" >"$work/pages" || status=1
    cat "$work/pages"
    while read -r name page _ _ _ percent; do
      allowed=$limit
      [[ $STEP_PAGES == *" ${name##*/}:$page "* ]] && allowed=$stepLimit
      if awk -v p="$percent" -v l="$allowed" 'BEGIN { exit !(p > l) }'; then
        echo "${name##*/} page $page at $dpi dpi: $percent % differ, above $allowed %"
        status=1
      fi
    done <"$work/pages"
  done
  # The meshes read through the tables (TYPE COUNT, types 4 to 7) are
  # among the core's; shadings.pdf paints every shading it has, so there
  # the two lists are equal.
  ours=$("$docprobe" shadings "$file" | awk '$2 >= 4 { print $2, $3 }' | sort -u)
  core=$("$pdfprobe" shadings "$file" | awk '$3 >= 4 { print $3, $8 }' | sort -u)
  extra=$(comm -23 <(echo "$ours") <(echo "$core"))
  if [[ -n $extra || ( ${file##*/} == shadings.pdf && $ours != "$core" ) ]]; then
    echo "$file: mesh counts through the tables differ from the core's:"
    diff <(echo "$ours") <(echo "$core") || true
    status=1
  else
    echo "$file: mesh counts agree:" $ours
  fi
done
exit $status
