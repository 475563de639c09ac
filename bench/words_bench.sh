#!/usr/bin/env bash
# Times the words of every page of a whole real manual (fullrefman.pdf from
# Debian's r-base-core documentation, about 3,700 pages): `pdfprobe words
# FILE all` (every page loaded, its text extracted and assembled into
# blocks, its words printed with their boxes) next to `pdftotext -bbox` and
# `mutool draw -F stext` on the same file, in one run each, with the ratio
# to the faster peer (target at most 1.0x). Run by hand on a release build:
#   bash scripts/build.sh release pdfprobe
#   bash bench/words_bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measure.sh
build=${1:-build/release}
file=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
probe=$build/bin/pdfprobe
[ -x "$probe" ] || { echo "no $probe: build pdfprobe first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }

read -r ours ours_kb < <(measure 1 "$probe" words "$file" all)
read -r poppler poppler_kb < <(measure 1 pdftotext -bbox "$file" /dev/null)
# mutool reports every page on standard error.
read -r mupdf mupdf_kb < <(measure 1 sh -c 'exec mutool draw -F stext -o /dev/null "$1" 2>/dev/null' - "$file")
printf '%-28s %9s %12s\n' tool seconds "peak MiB"
printf '%-28s %9s %12s\n' "pdfprobe words all" "$ours" "$(mib "$ours_kb")"
printf '%-28s %9s %12s\n' "pdftotext -bbox" "$poppler" "$(mib "$poppler_kb")"
printf '%-28s %9s %12s\n' "mutool draw -F stext" "$mupdf" "$(mib "$mupdf_kb")"
faster=$(awk -v p="$poppler" -v m="$mupdf" 'BEGIN { print (p < m ? p : m) }')
echo "ratio to the faster peer $(ratio "$ours" "$faster")x (target at most 1.0x)"
