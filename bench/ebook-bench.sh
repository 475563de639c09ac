#!/usr/bin/env bash
# Times the e-book layout of a 600-page book (generated HTML): `convprobe
# ebook-layout` (load, style, lay out, paginate and walk every page into its
# layout records, printed) next to LibreOffice's `soffice --headless
# --convert-to pdf` of the same HTML (its import, layout and PDF export), one
# run each; wall time and peak memory as ratios.
# Run by hand on a release build:
#   bash scripts/build.sh release convprobe
#   bash bench/ebook-bench.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
probe=$build/bin/convprobe
[ -x "$probe" ] || { echo "no $probe: build convprobe first" >&2; exit 2; }
command -v soffice > /dev/null || { echo "no soffice" >&2; exit 2; }
source bench/measure.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 150 chapters of 48 paragraphs: about 600 pages at the converter's page size.
/usr/bin/python3 bench/make_long_book.py "$work/book.html" 150 48
pages=$("$probe" ebook-layout "$work/book.html" --page 0 | sed -n 's/^pages //p')
# LibreOffice keeps its profile in a folder of its own for this run.
office=(soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf --outdir "$work" "$work/book.html")
"${office[@]}" > /dev/null 2>&1 # the profile is made on the first run

read -r ours ours_kb < <(measure 1 "$probe" ebook-layout "$work/book.html")
read -r lo lo_kb < <(measure 1 "${office[@]}")
lo_pages=$(pdfinfo "$work/book.pdf" 2> /dev/null | sed -n 's/^Pages: *//p')
printf '%-40s %9s %10s %7s\n' command seconds "peak MiB" pages
printf '%-40s %9s %10s %7s\n' "convprobe ebook-layout" "$ours" "$(mib "$ours_kb")" "$pages"
printf '%-40s %9s %10s %7s\n' "soffice --convert-to pdf" "$lo" "$(mib "$lo_kb")" "${lo_pages:-?}"
echo "time against soffice: $(ratio "$ours" "$lo")x (target at most 1.0x)"
echo "peak memory against soffice: $(ratio "$ours_kb" "$lo_kb")x (target at most 1.0x)"
