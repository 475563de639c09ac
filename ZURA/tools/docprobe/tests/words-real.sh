#!/usr/bin/env bash
# docprobe words (the character-iterator entries) and pdfprobe words (the
# core's text blocks) print the same lines on a spread of real files: the
# first LIMIT files the lister gives that pdfprobe reads, at most PAGES pages
# of each.  words-real.sh DOCPROBE PDFPROBE LISTER [LIMIT] [PAGES]
# The iterator reads one UTF-16 unit per glyph; a Latin ligature reads as
# its ligature character, which gives back its letters, but any other glyph
# whose text is several units (a character outside the basic plane) comes
# out shorter: such a word may differ in its text alone, and only by being
# shorter; its position, box, block and line must still agree.
set -uo pipefail
docprobe=$1; pdfprobe=$2; lister=$3; limit=${4:-1000000}; pages=${5:-3}
checked=0; differ=0; shortened=0
compare() {
  python3 -c '
import sys
ours = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
core = open(sys.argv[2], encoding="utf-8", errors="replace").read().splitlines()
bad = len(ours) != len(core)
short = 0
for a, b in zip(ours, core):
    if a == b:
        continue
    wa = a.split(" ", 7)
    wb = b.split(" ", 7)
    if wa[:7] != wb[:7] or len(wa) != 8 or len(wb) != 8:
        bad = True
    elif len(wa[7].encode("utf-16-le")) < len(wb[7].encode("utf-16-le")):
        short += 1
    else:
        bad = True
print(short)
sys.exit(1 if bad else 0)
' "$1" "$2"
}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
while read -r file; do
  [ "$checked" -lt "$limit" ] || break
  for ((page = 1; page <= pages; page++)); do
    "$pdfprobe" words "$file" "$page" > "$tmp/core" 2>/dev/null || break
    "$docprobe" words "$file" "$page" > "$tmp/ours" 2>&1
    if n=$(compare "$tmp/ours" "$tmp/core"); then
      shortened=$((shortened + n))
    else
      differ=$((differ + 1))
      echo "differs: $file page $page" >&2
      diff "$tmp/core" "$tmp/ours" | head -6 >&2
    fi
  done
  checked=$((checked + 1))
done < <(bash "$lister")
echo "checked $checked files, $differ pages differ, $shortened words shorter by a several-unit glyph"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
