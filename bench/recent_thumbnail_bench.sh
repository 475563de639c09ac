#!/usr/bin/env bash
# Times `blprobe recent FILE` (the file opened as a task, its first page
# drawn into the recent list's thumbnail and stored) against
# `pdftoppm -scale-to 256 -f 1 -l 1 -png FILE`, best of five runs each, and
# prints the ratios of wall time and peak resident memory. Target on the
# default file (Debian's r-doc-pdf manual, installed when missing): at most
# 1.5x pdftoppm in time and in memory.
# Run by hand on a release build:
#   bash scripts/build.sh release blprobe all-modules services_index
# (without a current services index every module before the one a request
# needs is loaded, which the program on an installed system does not do).
#   bash bench/recent_thumbnail_bench.sh [BUILD-DIR] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
manual=/usr/share/R/doc/manual/fullrefman.pdf
file=${2:-$manual}
runs=${RUNS:-5}
[ -x "$build/bin/blprobe" ] || { echo "no $build/bin/blprobe: build it first" >&2; exit 2; }
[ -f "$build/modules/services.index" ] ||
  echo "warning: no $build/modules/services.index (build services_index): every module is loaded" >&2
if [ "$file" = "$manual" ] && [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

# Each run starts from an empty list, so that every run opens the file and
# stores a thumbnail.
recent_once() { rm -rf "$XDG_CONFIG_HOME"; "$build/bin/blprobe" recent "$file" > "$work/recent.txt"; }
export -f recent_once
export build file work
read -r bt bm < <(measure "$runs" bash -c recent_once)
awk -F'\t' '$1 == "0" && $6 > 0 { found = 1 } END { exit !found }' "$work/recent.txt" ||
  { echo "blprobe stored no thumbnail: $(cat "$work/recent.txt")" >&2; exit 1; }
read -r pt pm < <(measure "$runs" pdftoppm -scale-to 256 -f 1 -l 1 -png "$file" "$work/ref")
read -r st sm < <(measure "$runs" bash -c true)

mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$file") / 1048576}")
echo "$(basename "$file"): $mb MiB, best of $runs runs"
printf '  blprobe recent  %6.2f s %8s MiB\n' "$bt" "$(mib "$bm")"
printf '  pdftoppm        %6.2f s %8s MiB\n' "$pt" "$(mib "$pm")"
echo "  blprobe / pdftoppm: time $(ratio "$bt" "$pt")x, memory $(ratio "$bm" "$pm")x (target at most 1.5x each;" \
  "the shell around blprobe costs $st s)"
