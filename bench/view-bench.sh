#!/usr/bin/env bash
# The headless view's costs, run by hand on a release build:
# - `png` of 20 pages of R's reference manual (r-doc-pdf) at zoom 2, one
#   viewprobe run, next to `pdftocairo -png -r 144` of the same pages (the
#   target: at most 1.1 times pdftocairo's time);
# - 1,000 pointer moves over a page of 1,000 annotations with the hand tool:
#   the time per move (the run's time less that of a run without the moves;
#   the aim: below 2 ms).
#   bash scripts/build.sh release viewprobe && bash bench/view-bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${VIEWPROBE:-build/release/bin/viewprobe}
manual=${FULLREFMAN:-/usr/share/doc/r-doc-pdf/manual/fullrefman.pdf}
[ -f "$manual" ] || manual=$(dpkg -L r-doc-pdf | grep fullrefman.pdf | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() { /usr/bin/python3 -c "import time; print(time.monotonic())"; }

for page in $(seq 1 20); do
  printf 'page %d\npng %s/ours-%d.png\n' "$page" "$work" "$page"
done > "$work/pages.script"
start=$(seconds)
"$probe" "$manual" --zoom 2 < "$work/pages.script" > /dev/null
ours=$(/usr/bin/python3 -c "print($(seconds) - $start)")
start=$(seconds)
pdftocairo -png -r 144 -f 1 -l 20 "$manual" "$work/cairo"
cairo=$(/usr/bin/python3 -c "print($(seconds) - $start)")
/usr/bin/python3 -c "print(f'20 pages at zoom 2: ours {$ours:.2f} s, pdftocairo {$cairo:.2f} s, ratio {$ours / $cairo:.2f}')"

/usr/bin/python3 - "$work/many.pdf" <<'PY'
import sys
import pikepdf
from pikepdf import Array, Dictionary, Name
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(612, 792))
annots = []
for i in range(1000):
    x, y = 20 + (i % 40) * 14, 40 + (i // 40) * 28
    annots.append(pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=Array([x, y, x + 10, y + 20]))))
pdf.pages[0].obj.Annots = Array(annots)
pdf.save(sys.argv[1])
PY
/usr/bin/python3 - > "$work/moves.script" <<'PY'
for i in range(1000):
    print(f"move {5 + (i * 7) % 600} {5 + (i * 13) % 780}")
PY
: > "$work/none.script"
start=$(seconds)
"$probe" "$work/many.pdf" < "$work/none.script" > /dev/null
base=$(/usr/bin/python3 -c "print($(seconds) - $start)")
start=$(seconds)
"$probe" "$work/many.pdf" < "$work/moves.script" > /dev/null
moves=$(/usr/bin/python3 -c "print($(seconds) - $start)")
/usr/bin/python3 -c "print(f'1,000 moves over 1,000 annotations: {($moves - $base):.3f} s, {($moves - $base):.3f} ms a move')"
