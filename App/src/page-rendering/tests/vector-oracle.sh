#!/usr/bin/env bash
# The vector fixtures (fills, strokes with caps, joins and dashes, clips,
# blend modes, forms, text render modes) rendered by docprobe and by
# pdftocairo at 72 and 150 dpi: each page within LIMIT % differing pixels.
# The text pages allow TEXT-LIMIT %: pdftocairo strokes glyph outlines
# (render modes 1 and 2) through its own text path, whose edges differ.
# Files named *-mutool.pdf are judged by mutool draw instead.
#   vector-oracle.sh DOCPROBE TESTS-SOURCE-DIR [LIMIT [TEXT-LIMIT]]
set -euo pipefail
docprobe=$1 here=$2 limit=${3:-0.5} textLimit=${4:-1.5}
for tool in pdftocairo mutool compare identify convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make-fixtures.py" "$work"
status=0
for file in "$work"/*.pdf; do
  for dpi in 72 150; do
    allowed=$limit
    [[ ${file##*/} == text.pdf ]] && allowed=$textLimit
    renderer=pdftocairo
    [[ $file == *-mutool.pdf ]] && renderer=mutool
    REFERENCE_RENDERER=$renderer bash "$here/compare-pages.sh" "$docprobe" "$allowed" "$dpi" "$file" || status=1
  done
done
exit $status
