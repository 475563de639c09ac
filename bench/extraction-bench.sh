#!/usr/bin/env bash
# Times the whole page analysis over pages 1-100 of a real manual
# (fullrefman.pdf from Debian's r-doc-pdf): `convprobe run` loads each page,
# runs the table pre-pass and the page-element extraction on it and lets it
# go; next to `pdftotext -bbox-layout` of the same pages, in one run each.
# Then the peak memory at 100 pages against 10 pages: nothing of a page's
# extraction is kept once the next page begins, so the two should be close.
# Run by hand on a release build:
#   bash scripts/build.sh release convprobe
#   bash bench/extraction-bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
file=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
probe=$build/bin/convprobe
[ -x "$probe" ] || { echo "no $probe: build convprobe first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh

# One untimed run of each brings the file and the fonts into the page cache.
"$probe" run "$file" --last 9 > /dev/null
pdftotext -f 1 -l 10 -bbox-layout "$file" /dev/null

read -r ours ours_kb < <(measure 1 "$probe" run "$file" --first 0 --last 99)
read -r poppler poppler_kb < <(measure 1 pdftotext -f 1 -l 100 -bbox-layout "$file" /dev/null)
read -r ten ten_kb < <(measure 1 "$probe" run "$file" --first 0 --last 9)
printf '%-36s %9s %10s\n' command seconds "peak MiB"
printf '%-36s %9s %10s\n' "convprobe run, pages 1-100" "$ours" "$(mib "$ours_kb")"
printf '%-36s %9s %10s\n' "pdftotext -bbox-layout, pages 1-100" "$poppler" "$(mib "$poppler_kb")"
printf '%-36s %9s %10s\n' "convprobe run, pages 1-10" "$ten" "$(mib "$ten_kb")"
echo "time against pdftotext -bbox-layout: $(ratio "$ours" "$poppler")x (target at most 3.0x, aim 2x)"
echo "peak memory at 100 pages against 10 pages: $(ratio "$ours_kb" "$ten_kb")x (target at most 1.3x)"
