#!/usr/bin/env bash
# zura against the peers on the same commands, in one run, with the wall
# time and the peak resident memory of each (GNU time), run by hand:
#   zura-peers-bench.sh ZURA [PDF]
# PDF defaults to R's fullrefman.pdf. The commands: the text of the whole
# file (pdftotext, mutool draw -F txt), the first 50 pages drawn at 150 dpi
# (mutool draw), a search (pdfgrep), the page count and information
# (qpdf --show-npages, pdfinfo), and the start-up on a one-page file (the
# mean of 50 runs of info and of --version, beside mutool info and -v).
set -euo pipefail
zura=$(realpath "$1")
pdf=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

measure() { # NAME COMMAND...: one line, seconds and peak KB
  local name=$1; shift
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>err.txt || { echo "$name: failed: $(head -2 err.txt)"; return; }
  read -r seconds kb <time.txt
  printf '%-44s %8.2f s %9d KB\n' "$name" "$seconds" "$kb"
}
mean() { # RUNS COMMAND...: the mean wall time of RUNS runs in milliseconds
  local runs=$1; shift
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}

echo "file: $pdf ($(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}') pages), $(date -u +%FT%TZ), load $(cut -d' ' -f1 /proc/loadavg)"
measure "zura text" "$zura" text "$pdf" -o zura.txt
measure "pdftotext" pdftotext "$pdf" poppler.txt
measure "mutool draw -F txt" mutool draw -q -F txt -o mutool.txt "$pdf"
measure "zura render -p 1-50 -r 150" "$zura" render "$pdf" -p 1-50 -r 150 -o "zura-%d.png"
measure "mutool draw -r 150 1-50" mutool draw -q -r 150 -o "mutool-%d.png" "$pdf" 1-50
measure "zura search 'regression'" "$zura" search "$pdf" regression
measure "pdfgrep -n 'regression'" pdfgrep -n regression "$pdf"
measure "zura info" "$zura" info "$pdf"
measure "qpdf --show-npages" qpdf --show-npages "$pdf"
measure "pdfinfo" pdfinfo "$pdf"
printf '%s\n' '%PDF-1.4' '1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj' \
  '2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj' '3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>> endobj' \
  'trailer <</Root 1 0 R>>' > raw.pdf
qpdf raw.pdf one.pdf 2>/dev/null || true
zura_info=$(mean 50 "$zura" info one.pdf)
mutool_info=$(mean 50 mutool info one.pdf)
zura_version=$(mean 50 "$zura" --version)
mutool_version=$(mean 50 mutool -v)
echo "start-up, mean of 50 (microseconds): zura info $zura_info, mutool info $mutool_info" \
  "(ratio $(awk -v a="$zura_info" -v b="$mutool_info" 'BEGIN {printf "%.2f", a / b}')); zura --version $zura_version, mutool -v $mutool_version"
