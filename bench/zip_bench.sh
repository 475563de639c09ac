#!/usr/bin/env bash
# Times the Word writer's zip writer (its own deflate at level 8) next to
# Info-ZIP's `zip -8` on the same text: the pdftotext text of R's reference
# manual (fullrefman.pdf from Debian's r-doc-pdf). Prints both times and
# sizes, the time ratio and the size difference (target: within 2 %).
# Then times the hyperlink grammar over words of 2,000 characters without a
# space (target: under 50 ms each), as the difference between detection
# over the word and over one letter.
# Run by hand on a release build:
#   bash scripts/build.sh release docxsample
#   bash bench/zip_bench.sh [build/release] [file]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measure.sh
build=${1:-build/release}
file=${2:-/usr/share/R/doc/manual/fullrefman.pdf}
sample=$build/bin/docxsample
[ -x "$sample" ] || { echo "no $sample: build docxsample first" >&2; exit 2; }
[ -f "$file" ] || { echo "no $file" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pdftotext "$file" "$work/text.txt"
read -r ours _ < <(measure 3 "$sample" zip "$work/ours.zip" "text.txt=$work/text.txt")
read -r theirs _ < <(measure 3 bash -c "cd '$work' && rm -f zip8.zip && zip -q -8 zip8.zip text.txt")
ours_size=$(python3 -c "import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).getinfo('text.txt').compress_size)" "$work/ours.zip")
zip_size=$(python3 -c "import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).getinfo('text.txt').compress_size)" "$work/zip8.zip")
printf 'text: %d bytes\n' "$(stat -c %s "$work/text.txt")"
printf '%-22s %8s s %12d bytes\n' "docxsample zip" "$ours" "$ours_size" "zip -8" "$theirs" "$zip_size"
echo "time ratio to zip -8: $(ratio "$ours" "$theirs")x;" \
  "size difference: $(awk "BEGIN{printf \"%+.3f\", 100 * ($ours_size - $zip_size) / $zip_size}") % (target within 2 %)"

# The grammar: each word searched once per run; the process start is taken
# off with a run over a single letter.
read -r base _ < <(measure 5 "$sample" links x)
for kind in letters at-sign dotted; do
  case $kind in
    letters) word=$(python3 -c 'print("A" * 2000)') ;;
    at-sign) word=$(python3 -c 'print("a" * 1999 + "@")') ;;
    dotted) word=$(python3 -c 'print("www." + "a." * 998)') ;;
  esac
  read -r t _ < <(measure 5 "$sample" links "$word")
  echo "grammar over a 2,000-character word ($kind): $(awk "BEGIN{printf \"%.1f\", 1000 * ($t - $base)}") ms (target under 50 ms)"
done
