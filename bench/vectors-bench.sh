#!/usr/bin/env bash
# Times the drawing analysis of table detection over every page of the
# ReportLab user guide (python-reportlab-doc): `convprobe vectors FILE all`
# (each drawing copied, cut to its clip, classified, split and reduced to
# primitives, and printed) next to `mutool trace` of the file (every page's
# drawing operations printed), in one run each as the target asks.
# Run by hand on a release build:
#   bash scripts/build.sh release convprobe
#   bash bench/vectors-bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
file=${2:-/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf}
probe=$build/bin/convprobe
[ -x "$probe" ] || { echo "no $probe: build convprobe first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
source bench/measure.sh

# One untimed run of each brings the file and the fonts into the page cache.
"$probe" vectors "$file" 1 > /dev/null
mutool trace "$file" 1 > /dev/null

read -r ours ours_kb < <(measure 1 "$probe" vectors "$file" all)
read -r mupdf mupdf_kb < <(measure 1 mutool trace "$file")
pages=$("$probe" vectors "$file" all | grep -c '^page ')
printf '%-36s %9s %10s\n' command seconds "peak MiB"
printf '%-36s %9s %10s\n' "convprobe vectors, $pages pages" "$ours" "$(mib "$ours_kb")"
printf '%-36s %9s %10s\n' "mutool trace, $pages pages" "$mupdf" "$(mib "$mupdf_kb")"
echo "time against mutool trace: $(ratio "$ours" "$mupdf")x (target at most 1.0x)"
