#!/usr/bin/env bash
# Times a search of one file for a common word through a document's search
# engine (`blprobe search FILE WORD --count`, the whole run: the start-up and
# the opening of the file are counted too, so the engine's own time from
# SearchStart to the end of the pass is less) against `pdfgrep -c -i -F`,
# best of three runs each, and prints the ratios of wall time and peak
# resident memory; the `mutool draw -F txt | grep -c -i` pipeline is shown
# beside them. Target on the default file (Debian's r-doc-pdf reference
# manual, installed when missing): at most 1.0x pdfgrep in time and 1.5x in
# memory.
# Run by hand on a release build:
#   bash scripts/build.sh release blprobe
#   bash bench/search_bench.sh [BUILD-DIR] [FILE] [WORD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
manual=/usr/share/R/doc/manual/fullrefman.pdf
file=${2:-$manual}
word=${3:-function}
runs=${RUNS:-3}
[ -x "$build/bin/blprobe" ] || { echo "no $build/bin/blprobe: build it first" >&2; exit 2; }
if [ "$file" = "$manual" ] && [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
command -v pdfgrep >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq pdfgrep >/dev/null
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work XDG_CONFIG_HOME=$work/config

ours=$("$build/bin/blprobe" search "$file" "$word" --count | awk -F'\t' '{ total += $2 } END { print total }')
theirs=$(pdfgrep -p -i -F "$word" "$file" | awk -F: '{ total += $2 } END { print total }')
read -r bt bm < <(measure "$runs" "$build/bin/blprobe" search "$file" "$word" --count)
read -r pt pm < <(measure "$runs" pdfgrep -c -i -F "$word" "$file")
read -r mt mm < <(measure "$runs" sh -c 'mutool draw -q -F txt -o - "$1" 2>/dev/null | grep -c -i -F "$2"' - "$file" "$word")

mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$file") / 1048576}")
echo "$(basename "$file"): $mb MiB, '$word', best of $runs runs; matches: ours $ours, pdfgrep $theirs"
printf '  blprobe search   %6.2f s %8s MiB\n' "$bt" "$(mib "$bm")"
printf '  pdfgrep -c       %6.2f s %8s MiB\n' "$pt" "$(mib "$pm")"
printf '  mutool | grep    %6.2f s %8s MiB\n' "$mt" "$(mib "$mm")"
echo "  engine / pdfgrep: time $(ratio "$bt" "$pt")x (target at most 1.0x), memory $(ratio "$bm" "$pm")x (target at most 1.5x)"
