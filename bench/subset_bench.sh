#!/usr/bin/env bash
# Subsetting DejaVu Sans to 100 glyphs through the core's subsetter next to
# the hb-subset tool (same options: glyph indices kept, glyph 0's outline
# kept, layout tables dropped), and the first-use scan of the installed
# fonts next to fc-list. Run by hand on a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURA_BUILD_BENCH=ON
#   ninja -C build/release system_fonts_bench
#   bash bench/subset_bench.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
bench=$build/bin/system_fonts_bench
[ -x "$bench" ] || { echo "no $bench: build system_fonts_bench first" >&2; exit 2; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
runs=20
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
ms_since() { echo "scale=3; ($(now) - $1) / 1000000" | bc; }

ours=$("$bench" subset "$font" 36 100 "$runs" "$work/ours.ttf")
drop=GSUB,GPOS,GDEF,BASE,JSTF,MATH,kern,morx,mort,kerx,feat,trak,just,opbd,prop,lcar,bsln,ankr
start=$(now)
for _ in $(seq "$runs"); do
  # hb-subset 6 takes the files as --font-file= and --output-file= only.
  hb-subset --font-file="$font" --gids=36-135 --retain-gids --notdef-outline --drop-tables+="$drop" \
    --output-file="$work/hb.ttf"
done
hb=$(echo "scale=3; $(ms_since "$start") / $runs" | bc)
printf 'subset 100 glyphs of DejaVuSans: ours %.3f ms, hb-subset %.3f ms (process start included), ratio %.2f\n' \
  "$ours" "$hb" "$(echo "scale=4; $ours / $hb" | bc)"
printf '  sizes: ours %d bytes, hb-subset %d bytes, original %d bytes\n' \
  "$(stat -c %s "$work/ours.ttf")" "$(stat -c %s "$work/hb.ttf")" "$(stat -c %s "$font")"

read -r scan faces < <("$bench" scan)
start=$(now)
fc-list >/dev/null
fclist=$(ms_since "$start")
printf 'first-use scan of %d installed faces: ours %.1f ms, fc-list %.1f ms, ratio %.1f\n' \
  "$faces" "$scan" "$fclist" "$(echo "scale=2; $scan / $fclist" | bc)"
