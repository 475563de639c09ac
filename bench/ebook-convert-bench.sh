#!/usr/bin/env bash
# Times the whole e-book conversion of a 600-page book (generated HTML):
# `docprobe convert-ebook` (layout, page writing on the workers, merge and
# final save) next to LibreOffice's `soffice --headless --convert-to pdf` of
# the same HTML, one run each, wall time and peak memory as ratios; then
# three workers against one.
# Run by hand on a release build:
#   bash scripts/build.sh release docprobe
#   bash bench/ebook-convert-bench.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
probe=$build/bin/docprobe
[ -x "$probe" ] || { echo "no $probe: build docprobe first" >&2; exit 2; }
command -v soffice > /dev/null || { echo "no soffice" >&2; exit 2; }
source bench/measure.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 150 chapters of 48 paragraphs: about 600 pages at the converter's page size.
/usr/bin/python3 bench/make_long_book.py "$work/book.html" 150 48
office=(soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to pdf --outdir "$work" "$work/book.html")
"${office[@]}" > /dev/null 2>&1 # the profile is made on the first run

read -r ours ours_kb < <(measure 1 "$probe" convert-ebook "$work/book.html" "$work/ours.pdf")
pages=$(pdfinfo "$work/ours.pdf" 2> /dev/null | sed -n 's/^Pages: *//p')
read -r lo lo_kb < <(measure 1 "${office[@]}")
lo_pages=$(pdfinfo "$work/book.pdf" 2> /dev/null | sed -n 's/^Pages: *//p')
read -r one one_kb < <(measure 1 "$probe" convert-ebook "$work/book.html" "$work/one.pdf" --workers 1)
read -r three three_kb < <(measure 1 "$probe" convert-ebook "$work/book.html" "$work/three.pdf" --workers 3)
printf '%-40s %9s %10s %7s\n' command seconds "peak MiB" pages
printf '%-40s %9s %10s %7s\n' "docprobe convert-ebook ($(($(nproc) > 1 ? $(nproc) - 1 : 1)) workers)" "$ours" "$(mib "$ours_kb")" "${pages:-?}"
printf '%-40s %9s %10s %7s\n' "soffice --convert-to pdf" "$lo" "$(mib "$lo_kb")" "${lo_pages:-?}"
printf '%-40s %9s %10s\n' "docprobe convert-ebook --workers 1" "$one" "$(mib "$one_kb")"
printf '%-40s %9s %10s\n' "docprobe convert-ebook --workers 3" "$three" "$(mib "$three_kb")"
echo "time against soffice: $(ratio "$ours" "$lo")x (target at most 1.0x)"
echo "peak memory against soffice: $(ratio "$ours_kb" "$lo_kb")x (target at most 1.0x)"
echo "three workers against one: $(ratio "$one" "$three")x faster (target at least 1.5x on $(nproc) threads)"

# Manuals in the texinfo manner (two spaces after a sentence, indented
# examples as <pre>), made from the machine's info files: the share of their
# words the PDF keeps, the share of overlapping line pairs, and the time
# against calibre's ebook-convert when it is installed.
for info in /usr/share/info/diffutils.info.gz /usr/share/info/coreutils.info.gz; do
  [ -f "$info" ] || continue
  name=$(basename "$info" .info.gz)
  /usr/bin/python3 bench/ebook_text_checks.py info "$info" "$work/$name.html"
  read -r t t_kb < <(measure 1 "$probe" convert-ebook "$work/$name.html" "$work/$name.pdf")
  printf '%-12s docprobe %6ss %7s MiB  ' "$name" "$t" "$(mib "$t_kb")"
  /usr/bin/python3 bench/ebook_text_checks.py judge "$work/$name.html" "$work/$name.pdf"
  if command -v ebook-convert > /dev/null; then
    read -r c c_kb < <(measure 1 ebook-convert "$work/$name.html" "$work/$name-calibre.pdf")
    echo "  calibre ebook-convert ${c}s $(mib "$c_kb") MiB; time against calibre: $(ratio "$t" "$c")x (target below 1.0x)"
  fi
done
