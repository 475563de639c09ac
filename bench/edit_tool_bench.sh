#!/usr/bin/env bash
# Times the edit tool attaching a small file to one document
# (`app --edit-pdf --source IN --destination OUT --attach FILE`) against
# `qpdf IN --add-attachment FILE -- OUT`, best of five runs each, and prints
# the ratios of wall time and peak resident memory. Target on the default
# file (Debian's r-doc-pdf manual, installed when missing): at most 1.0x
# qpdf in time and in memory.
# Run by hand on a release build:
#   bash scripts/build.sh release app all-modules
#   bash bench/edit_tool_bench.sh [BUILD-DIR] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
manual=/usr/share/R/doc/manual/fullrefman.pdf
file=${2:-$manual}
runs=${RUNS:-5}
[ -x "$build/bin/app" ] || { echo "no $build/bin/app: build it first" >&2; exit 2; }
if [ "$file" = "$manual" ] && [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
in=$work/in.pdf
cp "$file" "$in"
printf 'a small attachment\n' > "$work/note.txt"

# Each run writes a new destination: the tool refuses an existing one.
edit_once() { rm -f "$work/out_app.pdf"; "$build/bin/app" --edit-pdf --source "$in" \
  --destination "$work/out_app.pdf" --attach "$work/note.txt" 2>/dev/null; }
export -f edit_once
export build in work
read -r at am < <(measure "$runs" bash -c edit_once)
read -r qt qm < <(measure "$runs" qpdf "$in" --add-attachment "$work/note.txt" -- "$work/out_qpdf.pdf")
read -r bt bm < <(measure "$runs" bash -c true)

mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$in") / 1048576}")
echo "$(basename "$file"): $mb MiB, best of $runs runs"
printf '  app --edit-pdf  %6.2f s %8s MiB\n' "$at" "$(mib "$am")"
printf '  qpdf            %6.2f s %8s MiB\n' "$qt" "$(mib "$qm")"
echo "  app / qpdf: time $(ratio "$at" "$qt")x, memory $(ratio "$am" "$qm")x (target at most 1.0x each;" \
  "the shell around app costs $bt s)"
