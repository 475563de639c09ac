#!/usr/bin/env bash
# Times table detection: `convprobe tables FILE all` over every page of the
# ReportLab user guide (python-reportlab-doc: each page loaded, its content
# copied, its text, pictures and drawings collected, rulings peeled into
# layers and groups, grids built and assembled into tables, and printed)
# next to `pdftotext -bbox-layout` of the file, in one run each; then a
# crafted page of 1,999 rulings and 3,000 words, against its own targets.
# Run by hand on a release build:
#   bash scripts/build.sh release convprobe
#   bash bench/tables-bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
file=${2:-/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf}
probe=$build/bin/convprobe
[ -x "$probe" ] || { echo "no $probe: build convprobe first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One untimed run of each brings the file and the fonts into the page cache.
"$probe" tables "$file" 1 > /dev/null
pdftotext -bbox-layout -f 1 -l 1 "$file" /dev/null

read -r ours ours_kb < <(measure 1 "$probe" tables "$file" all)
read -r poppler poppler_kb < <(measure 1 pdftotext -bbox-layout "$file" /dev/null)
pages=$("$probe" tables "$file" all | grep -c '^page ')
printf '%-40s %9s %10s\n' command seconds "peak MiB"
printf '%-40s %9s %10s\n' "convprobe tables, $pages pages" "$ours" "$(mib "$ours_kb")"
printf '%-40s %9s %10s\n' "pdftotext -bbox-layout, $pages pages" "$poppler" "$(mib "$poppler_kb")"
echo "time against pdftotext -bbox-layout: $(ratio "$ours" "$poppler")x (target at most 2.0x)"

# 1,999 separate ruling drawings (a lattice of 1,000 rows and 999 columns
# over the page, each line its own path) and 3,000 words over them.
/usr/bin/python3 - "$work/crafted.pdf" <<'PY'
import sys
import pikepdf
ops = []
for i in range(1000):
    ops.append(f"0 0 0 RG 0.1 w 20 {20 + i * 0.7:.2f} m 580 {20 + i * 0.7:.2f} l S")
for i in range(999):
    ops.append(f"{20 + i * 0.56:.2f} 20 m {20 + i * 0.56:.2f} 720 l S")
# Thirty words a line: the runs stay well under the object limit, so the
# page is searched.
ops.append("BT /F1 4 Tf")
for line in range(100):
    words = " ".join(f"w{line * 30 + k}" for k in range(30))
    ops.append(f"1 0 0 1 20 {22 + line * 7} Tm ({words}) Tj")
ops.append("ET")
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(612, 792))
page = pdf.pages[0]
font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                            BaseFont=pikepdf.Name.Helvetica))
page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
page.Contents = pdf.make_stream("\n".join(ops).encode())
pdf.save(sys.argv[1])
PY
read -r crafted crafted_kb < <(measure 1 "$probe" tables "$work/crafted.pdf" 1)
"$probe" tables "$work/crafted.pdf" 1 | sed -n 1p
printf '%-40s %9s %10s\n' "crafted page, 1,999 rulings, 3,000 words" "$crafted" "$(mib "$crafted_kb")"
echo "(targets: under 5 s and 500 MiB)"
