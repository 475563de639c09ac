#!/usr/bin/env bash
# Times the embedded viewer (uiprobe viewer --open FILE: the module loaded by
# path, the application's start-up chain, a main frame and one open through
# the document manager) next to docprobe pages FILE (module loading, the
# core's start and one open) on the same files, and prints the wall time and
# peak memory of the viewer as ratios to docprobe's beside the targets (at
# most 1.5x each). A target not met is printed as such; the exit status is 0
# whatever the figures.
#
#   bench/viewer-bench.sh BUILD [--rounds N] [FILE.pdf...]
#
# BUILD is best a release build tree (build/release): its bin/uiprobe,
# bin/docprobe, modules/ and the UI service's stand-in of the desktop
# program's tests. Without files, a one-page file made at run time and the
# PGF/TikZ manual of the render benchmark's cache (~/.cache/zura-bench, or
# $ZURA_BENCH_CACHE) are taken. Each round runs both programs once, in turn;
# the figures are the medians of the rounds (5 by default).
set -euo pipefail
build=$(cd "$1" && pwd)
shift
rounds=5
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
cache=${ZURA_BENCH_CACHE:-$HOME/.cache/zura-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ASAN_OPTIONS=detect_leaks=0
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"

# The viewer's folder: the built modules and the UI service's stand-in.
root=$work/viewer/modules
mkdir -p "$root"
ln -sfn "$build/lib" "$work/viewer/lib"
for module in "$build"/modules/*.so; do ln -s "$module" "$root/"; done
ln -s "$build/modules/resources" "$root/resources"
ln -s "$build/App/src/app-lib/tests/test-modules/uistub.so" "$root/"

if [ ${#files[@]} -eq 0 ]; then
  /usr/bin/python3 -c "
from reportlab.pdfgen import canvas
c = canvas.Canvas('$work/oneline.pdf'); c.drawString(100, 700, 'one line'); c.save()"
  files=("$work/oneline.pdf")
  [ -f "$cache/pgfmanual.pdf" ] && files+=("$cache/pgfmanual.pdf")
fi

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk "BEGIN{printf \"%.2f\", ($2 > 0 ? $1 / $2 : 0)}"; }
verdict() { awk "BEGIN{exit !($1 <= $2)}" && echo "met" || echo "NOT MET"; }

printf '%-16s %9s %9s %6s %9s %9s %6s\n' file "viewer s" "docprb s" ratio "viewer MB" "docprb MB" ratio
for file in "${files[@]}"; do
  : >"$work/v.t"; : >"$work/v.m"; : >"$work/d.t"; : >"$work/d.m"
  for ((round = 0; round < rounds; round++)); do
    /usr/bin/time -f "%e %M" -o "$work/report" "$build/bin/uiprobe" viewer --module "$root/olepane.so" \
      --open "$file" >"$work/out" 2>/dev/null
    grep -q "^opened " "$work/out" || { echo "the viewer did not open $file" >&2; exit 1; }
    read -r t m <"$work/report"; echo "$t" >>"$work/v.t"; echo "$m" >>"$work/v.m"
    /usr/bin/time -f "%e %M" -o "$work/report" "$build/bin/docprobe" pages "$file" >/dev/null 2>&1
    read -r t m <"$work/report"; echo "$t" >>"$work/d.t"; echo "$m" >>"$work/d.m"
  done
  vt=$(median <"$work/v.t"); vm=$(median <"$work/v.m"); dt=$(median <"$work/d.t"); dm=$(median <"$work/d.m")
  rt=$(ratio "$vt" "$dt"); rm_=$(ratio "$vm" "$dm")
  printf '%-16s %9s %9s %6s %9.1f %9.1f %6s   time %s, memory %s\n' "$(basename "$file")" "$vt" "$dt" "$rt" \
    "$(awk "BEGIN{print $vm / 1024}")" "$(awk "BEGIN{print $dm / 1024}")" "$rm_" \
    "$(verdict "$rt" 1.5)" "$(verdict "$rm_" 1.5)"
done
