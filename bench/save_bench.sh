#!/usr/bin/env bash
# Times a full save and a listing of every object of one file against MuPDF,
# best of five runs each, and prints the ratios (ours / theirs) of wall time
# and peak resident memory:
#   save:    `pdfprobe save IN OUT` vs `mutool clean IN OUT` (qpdf IN OUT
#            for reference);
#   objects: `pdfprobe objects FILE` vs `mutool show FILE grep` (every
#            object on one line each).
# Targets on the default file (Debian's r-doc-pdf manual, 2,415 pages with
# its objects in object streams; installed here when missing): save at most
# 1.0x mutool in time and 1.2x in memory; objects at most 1.0x in time.
# Run by hand on a release build, pinned to idle processors:
#   bash scripts/build.sh release pdfprobe
#   taskset -c 0-3 bash bench/save_bench.sh [PDFPROBE] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${1:-build/release/bin/pdfprobe}
manual=/usr/share/R/doc/manual/fullrefman.pdf
file=${2:-$manual}
runs=${RUNS:-5}
[ -x "$probe" ] || { echo "no $probe: build pdfprobe first" >&2; exit 2; }
if [ "$file" = "$manual" ] && [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy in the work folder, so that every tool reads the same local file.
in=$work/in.pdf
cp "$file" "$in"

read -r st sm < <(measure "$runs" "$probe" save "$in" "$work/out_ours.pdf")
read -r mt mm < <(measure "$runs" mutool clean "$in" "$work/out_mutool.pdf")
read -r qt qm < <(measure "$runs" qpdf "$in" "$work/out_qpdf.pdf")
read -r ot om < <(measure "$runs" "$probe" objects "$in")
read -r gt gm < <(measure "$runs" mutool show "$in" grep)

mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$in") / 1048576}")
echo "$(basename "$file"): $mb MiB, best of $runs runs"
printf '%-8s %-22s %8s %8s %8s %8s\n' step tool seconds ours/s MiB ours/MiB
printf '%-8s %-22s %8s %8s %8s %8s\n' save "pdfprobe save" "$st" "" "$(mib "$sm")" ""
printf '%-8s %-22s %8s %8s %8s %8s\n' save "mutool clean" "$mt" "$(ratio "$st" "$mt")" "$(mib "$mm")" "$(ratio "$sm" "$mm")"
printf '%-8s %-22s %8s %8s %8s %8s\n' save "qpdf" "$qt" "$(ratio "$st" "$qt")" "$(mib "$qm")" "$(ratio "$sm" "$qm")"
printf '%-8s %-22s %8s %8s %8s %8s\n' objects "pdfprobe objects" "$ot" "" "$(mib "$om")" ""
printf '%-8s %-22s %8s %8s %8s %8s\n' objects "mutool show grep" "$gt" "$(ratio "$ot" "$gt")" "$(mib "$gm")" "$(ratio "$om" "$gm")"
echo "targets against mutool: save time <= 1.00, save memory <= 1.20, objects time <= 1.00"
