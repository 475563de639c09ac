#!/usr/bin/env bash
# Times the renderer against pdftocairo (the same 2-D library) and mutool
# draw on the first PAGES pages of a file at DPI, one run each, and prints
# the seconds and docprobe's time over pdftocairo's.
#   bench/render-bench.sh DOCPROBE [FILE [PAGES [DPI]]]
# DOCPROBE is best a release build's (build/release/bin/docprobe).
set -euo pipefail
docprobe=$1
file=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
pages=${3:-100} dpi=${4:-150}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}
ours=$(seconds "$docprobe" render "$file" "1-$pages" --dpi "$dpi" --out "$work/ours")
poppler=$(seconds pdftocairo -png -r "$dpi" -f 1 -l "$pages" "$file" "$work/poppler")
mkdir -p "$work/mupdf"
mupdf=$(seconds mutool draw -q -r "$dpi" -o "$work/mupdf/p-%d.png" "$file" "1-$pages")
echo "pages $pages of ${file##*/} at $dpi dpi"
echo "docprobe render  $ours s"
echo "pdftocairo -png  $poppler s"
echo "mutool draw      $mupdf s"
awk -v o="$ours" -v p="$poppler" -v m="$mupdf" \
  'BEGIN { printf "docprobe / pdftocairo %.2fx, docprobe / mutool %.2fx\n", o / p, o / m }'
