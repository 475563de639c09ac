#!/usr/bin/env bash
# Times text extraction over a whole real manual (fullrefman.pdf from
# Debian's r-base-core documentation, about 3,700 pages): `pdfprobe text FILE
# all` (every page's content built into page elements, its phrases printed,
# the page let go) next to `pdftotext` and `mutool draw -F txt`, with the
# ratios to each and the peak memory of each (/usr/bin/time -v).
# Run by hand on a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   ninja -C build/release -j4 pdfprobe
#   bash bench/text_bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
file=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
probe=$build/bin/pdfprobe
[ -x "$probe" ] || { echo "no $probe: build pdfprobe first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }

# Wall-clock seconds and peak resident kilobytes of one run.
measure() {
  local log
  log=$(mktemp)
  /usr/bin/time -v "$@" >/dev/null 2>"$log" || { cat "$log" >&2; rm -f "$log"; return 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; t = s }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.2f %d\n", t, m }' "$log"
  rm -f "$log"
}

read -r ours ours_kb < <(measure "$probe" text "$file" all)
read -r poppler poppler_kb < <(measure pdftotext "$file" -)
read -r mupdf mupdf_kb < <(measure mutool draw -F txt -o /dev/null "$file")
printf '%-28s %9s %12s\n' tool seconds "peak MB"
printf '%-28s %9s %12d\n' "pdfprobe text all" "$ours" $((ours_kb / 1024))
printf '%-28s %9s %12d\n' "pdftotext" "$poppler" $((poppler_kb / 1024))
printf '%-28s %9s %12d\n' "mutool draw -F txt" "$mupdf" $((mupdf_kb / 1024))
awk -v o="$ours" -v p="$poppler" -v m="$mupdf" \
  'BEGIN { printf "ratio to pdftotext %.2fx, to mutool draw -F txt %.2fx (target at most 1.0x)\n", o / p, o / m }'
