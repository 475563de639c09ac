#!/usr/bin/env bash
# Times the renderer on an image-heavy page: one 24-megapixel JPEG (6000 x
# 4000, made with PIL and img2pdf) rendered at DPI by docprobe, next to
# pdftocairo -png and mutool draw, with farm-bench pairing the runs.
#   bench/image-render-bench.sh DOCPROBE [DPI [RUNS]]
# DOCPROBE is best a release build's (build/release/bin/docprobe).
set -euo pipefail
docprobe=$1 dpi=${2:-150} runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/photo.jpg" <<'PY'
import sys
from PIL import Image
# A smooth picture with detail: gradients crossed by a fine pattern, so that
# the JPEG is of a photo's size rather than a flat colour's.
width, height = 6000, 4000
base = Image.linear_gradient("L").resize((width, height))
noise = Image.effect_noise((width, height), 40)
picture = Image.merge("RGB", (base, base.transpose(Image.Transpose.ROTATE_180), noise))
picture.save(sys.argv[1], quality=90)
PY
img2pdf --pagesize A4 -o "$work/photo.pdf" "$work/photo.jpg"
mkdir -p "$work/ours" "$work/mupdf"
echo "one page of a 24-megapixel JPEG at $dpi dpi"
echo "== docprobe render vs pdftocairo -png"
farm-bench -n "$runs" --timeout 600 --vs "pdftocairo -png -r $dpi $work/photo.pdf $work/poppler" -- \
  "$docprobe" render "$work/photo.pdf" 1 --dpi "$dpi" --out "$work/ours"
echo "== docprobe render vs mutool draw"
farm-bench -n "$runs" --timeout 600 --vs "mutool draw -q -r $dpi -o $work/mupdf/p-%d.png $work/photo.pdf 1" -- \
  "$docprobe" render "$work/photo.pdf" 1 --dpi "$dpi" --out "$work/ours"
