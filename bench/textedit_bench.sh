#!/usr/bin/env bash
# Times typing into a paragraph of a real page: pdfprobe edittext --type
# types 1,000 characters one at a time after a word of the page (each an
# undoable edit that lays the block out again), then undoes them all, and
# prints the time per keystroke and per undo beside the time to parse that
# page's content once. Best of three runs. Run by hand on a release build:
#   ZURA_JOBS=2 bash scripts/build.sh release pdfprobe && bash bench/textedit_bench.sh [FILE PAGE WORD]
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PDFPROBE:-build/release/bin/pdfprobe}
file=${1:-/usr/share/doc/r-doc-pdf/manual/R-intro.pdf}
page=${2:-10}
word=${3:-20}
count=${TEXTEDIT_COUNT:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best_keystroke=""
for run in 1 2 3; do
  line=$("$probe" edittext "$file" "$work/out.pdf" --page "$page" --word "$word" --type "$count")
  # parse_ms P keystroke_us K undo_us U
  read -r _ parse _ keystroke _ undo <<<"$line"
  if [ -z "$best_keystroke" ] || awk -v a="$keystroke" -v b="$best_keystroke" 'BEGIN { exit !(a < b) }'; then
    best_keystroke=$keystroke; best_parse=$parse; best_undo=$undo
  fi
done
echo "file: $file page $page, $count characters typed after word $word"
echo "per keystroke (edit and layout): ${best_keystroke} us"
echo "per undo:                        ${best_undo} us"
echo "parse of the page's content:     $(awk -v p="$best_parse" 'BEGIN { printf "%.0f", p * 1000 }') us"
awk -v k="$best_keystroke" -v p="$best_parse" 'BEGIN { printf "keystroke / parse: %.3f\n", k / (p * 1000) }'
