#!/usr/bin/env bash
# Large TrueType glyphs (a 400 pt "O", a 300 pt line of mixed faces)
# rendered by docprobe and by pdftocairo at 72 and 150 dpi: of the pixels
# either draws, at most LIMIT % may differ by more than 10 %. Curves made
# from quadratic outline segments show here if they leave the outline.
#   glyph-oracle.sh DOCPROBE TESTS-SOURCE-DIR [LIMIT]
set -euo pipefail
docprobe=$1 here=$2 limit=${3:-1}
command -v pdftocairo >/dev/null || { echo "pdftocairo is missing (scripts/install-deps.sh)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make-glyph-fixtures.py" "$work"
status=0
for file in "$work"/*.pdf; do
  for dpi in 72 150; do
    out="$work/${file##*/}-$dpi"
    mkdir -p "$out"
    "$docprobe" render "$file" all --dpi "$dpi" --out "$out" 2>/dev/null
    pdftocairo -png -r "$dpi" "$file" "$out/ref"
    while read -r page differing total percent; do
      echo "${file##*/} $page $dpi $differing $total $percent"
      if awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p > l) }'; then
        status=1
      fi
    done < <(/usr/bin/python3 "$here/page-diff.py" --ink "$out" "$out")
  done
done
exit $status
