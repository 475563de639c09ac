#!/usr/bin/env bash
# Prints where a build tree's time went: the slowest compile and link steps
# (from ninja's log), the time per target folder, and the slowest tests of
# the last CTest run. Usage: scripts/build-costs.sh [build-dir] [count]
set -euo pipefail
dir=${1:-build/asan}
count=${2:-15}
log=$dir/.ninja_log
[ -f "$log" ] || { echo "no ninja log in $dir" >&2; exit 1; }
# The log keeps every run; a step rebuilt later appears again, so only the
# last line of each output counts.
awk -F'\t' '!/^#/ { t[$4] = ($2 - $1) / 1000 } END { for (o in t) printf "%.1f\t%s\n", t[o], o }' "$log" >"$dir/.costs"
echo "== compile and link steps: $(wc -l <"$dir/.costs"), CPU seconds in all:" \
  "$(awk '{ s += $1 } END { printf "%.0f", s }' "$dir/.costs")"
awk '$2 ~ /\.o$/ { c += $1; n++ } $2 !~ /\.o$/ { l += $1; m++ }
     END { printf "compiles: %d steps, %.0f s; other steps (links, generators): %d steps, %.0f s\n", n, c, m, l }' "$dir/.costs"
echo "== slowest steps"
sort -rn "$dir/.costs" | head -n "$count"
echo "== seconds per target"
awk '{ o = $2; sub(/\/CMakeFiles\//, " ", o); split(o, p, " "); t = p[2]; sub(/\.dir\/.*/, "", t);
       if ($2 !~ /\.o$/) t = "(link/other)"; s[t] += $1 }
     END { for (k in s) printf "%.0f\t%s\n", s[k], k }' "$dir/.costs" | sort -rn | head -n "$count"
timing=$dir/Testing/Temporary/LastTest.log
if [ -f "$timing" ]; then
  echo "== slowest tests of the last CTest run"
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } /^"[^"]*" end time:/ { } /Test time = / { printf "%s\t%s\n", $(NF-1), name }' "$timing" |
    sort -rn | head -n "$count"
  awk '/Test time = / { s += $(NF-1); n++ } END { printf "tests: %d, CPU-bound seconds in all: %.0f\n", n, s }' "$timing"
fi
