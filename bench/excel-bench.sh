#!/usr/bin/env bash
# Times the Excel converter over the whole ReportLab user guide (134 pages)
# without the office: `docprobe convert-excel` (the page loop, table
# detection, the worksheets and the UTF-16 workbook) next to
# `pdftotext -bbox-layout` of the same file, the nearest outside tool that
# walks the same text into blocks. Wall time and peak memory as ratios, each
# with the target of at most 10x.
# Run by hand on a release build:
#   bash scripts/build.sh release docprobe xlsxout all-modules
#   bash bench/excel-bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
file=${2:-/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf}
probe=$build/bin/docprobe
[ -x "$probe" ] || { echo "no $probe: build docprobe first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One untimed run of each brings the file and the fonts into the page cache.
"$probe" convert-excel "$file" "$work/warm.xml" --pages 1-2 --temp "$work" > /dev/null
pdftotext -f 1 -l 2 -bbox-layout "$file" /dev/null

read -r ours ours_kb < <(measure 3 "$probe" convert-excel "$file" "$work/guide.xml" --temp "$work")
read -r poppler poppler_kb < <(measure 3 pdftotext -bbox-layout "$file" /dev/null)
printf '%-40s %9s %10s\n' command seconds "peak MiB"
printf '%-40s %9s %10s\n' "docprobe convert-excel, all pages" "$ours" "$(mib "$ours_kb")"
printf '%-40s %9s %10s\n' "pdftotext -bbox-layout, all pages" "$poppler" "$(mib "$poppler_kb")"
echo "time against pdftotext -bbox-layout: $(ratio "$ours" "$poppler")x (target at most 10x)"
echo "peak memory against pdftotext -bbox-layout: $(ratio "$ours_kb" "$poppler_kb")x (target at most 10x)"
