#!/usr/bin/env bash
# Times opening and fully saving one file through the document object
# (`blprobe save IN OUT`) against the same through the document model's
# tables alone (`docprobe save IN OUT`), best of five runs each, and prints
# the ratios of wall time and peak resident memory; qpdf's full rewrite is
# shown beside them. Target on the default file (Debian's r-doc-pdf manual,
# installed when missing): at most 1.1x docprobe in time and in memory.
# Run by hand on a release build:
#   bash scripts/build.sh release blprobe docprobe
#   bash bench/document_bench.sh [BUILD-DIR] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
manual=/usr/share/R/doc/manual/fullrefman.pdf
file=${2:-$manual}
runs=${RUNS:-5}
for tool in blprobe docprobe; do
  [ -x "$build/bin/$tool" ] || { echo "no $build/bin/$tool: build it first" >&2; exit 2; }
done
if [ "$file" = "$manual" ] && [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/in.pdf
cp "$file" "$in"

read -r bt bm < <(measure "$runs" "$build/bin/blprobe" save "$in" "$work/out_document.pdf")
read -r dt dm < <(measure "$runs" "$build/bin/docprobe" save "$in" "$work/out_tables.pdf")
read -r qt qm < <(measure "$runs" qpdf "$in" "$work/out_qpdf.pdf")

mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$in") / 1048576}")
echo "$(basename "$file"): $mb MiB, best of $runs runs"
printf '  blprobe save   %6.2f s %8s MiB\n' "$bt" "$(mib "$bm")"
printf '  docprobe save  %6.2f s %8s MiB\n' "$dt" "$(mib "$dm")"
printf '  qpdf           %6.2f s %8s MiB\n' "$qt" "$(mib "$qm")"
echo "  document / tables: time $(ratio "$bt" "$dt")x, memory $(ratio "$bm" "$dm")x (target at most 1.1x each)"
