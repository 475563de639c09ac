#!/usr/bin/env bash
# The image fixtures (make-image-fixtures.py: Gray, RGB, CMYK and Indexed at
# 1 to 16 bits, Decode arrays, colour keys, stencils, /SMask and /Mask
# images, inline images, a JPEG) rendered by docprobe and by pdftocairo at
# 72 and 150 dpi: each page within LIMIT % differing pixels. cmyk.pdf and
# calibrated.pdf allow COLOR-LIMIT %: their colours are converted by the
# document model (CMYK through its ICC profile, CalRGB and Lab with their own
# gamut mapping), which pdftocairo converts by formulas of its own. Files
# named *-mutool.pdf are judged by mutool draw instead.
#   image-oracle.sh DOCPROBE TESTS-SOURCE-DIR [LIMIT [COLOR-LIMIT]]
set -euo pipefail
docprobe=$1 here=$2 limit=${3:-1} colorLimit=${4:-15}
for tool in pdftocairo mutool compare identify convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make-image-fixtures.py" "$work"
status=0
for file in "$work"/*.pdf; do
  for dpi in 72 150; do
    allowed=$limit
    case ${file##*/} in cmyk.pdf | calibrated.pdf) allowed=$colorLimit ;; esac
    renderer=pdftocairo
    [[ $file == *-mutool.pdf ]] && renderer=mutool
    REFERENCE_RENDERER=$renderer bash "$here/compare-pages.sh" "$docprobe" "$allowed" "$dpi" "$file" || status=1
  done
done
exit $status
