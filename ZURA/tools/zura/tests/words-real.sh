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
# docprobe reads a file's pages in one run (words FILE 1-N, each line led by
# its page): the sanitizer build's start-up costs more than a page's words.
# When that run fails, each page is read on its own, so that a failure
# shows on the pages it concerns.
set -uo pipefail
docprobe=$1; pdfprobe=$2; lister=$3; limit=${4:-1000000}; pages=${5:-3}
checked=0; differ=0; shortened=0
# compare DIR N [split]: DIR/core1..N against DIR/ours1..N, page by page;
# prints "PAGE short COUNT" or "PAGE differs" for each. With "split",
# DIR/ours, the lines of pages 1..N, is first cut into DIR/ours1..N by the
# page that leads each line (a line led by no page of the range, the rest
# of a word that holds a line break, stays with the line before it).
compare() {
  python3 -c '
import sys
folder, count = sys.argv[1], int(sys.argv[2])
if sys.argv[3:] == ["split"]:
    outs = [open("%s/ours%d" % (folder, page), "wb") for page in range(1, count + 1)]
    at = 0
    for line in open("%s/ours" % folder, "rb").read().splitlines(True):
        lead = line.split(b" ", 1)[0]
        if lead.isdigit() and 1 <= int(lead) <= count:
            at = int(lead) - 1
        outs[at].write(line)
    for out in outs:
        out.close()
for page in range(1, count + 1):
    ours = open("%s/ours%d" % (folder, page), encoding="utf-8", errors="replace").read().splitlines()
    core = open("%s/core%d" % (folder, page), encoding="utf-8", errors="replace").read().splitlines()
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
    print(page, "differs" if bad else "short %d" % short)
' "$@"
}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
while read -r file; do
  [ "$checked" -lt "$limit" ] || break
  rm -f "$tmp"/*
  read=0
  for ((page = 1; page <= pages; page++)); do
    "$pdfprobe" words "$file" "$page" > "$tmp/core$page" 2>/dev/null || break
    read=$page
  done
  if [ "$read" -gt 0 ]; then
    how=split
    if ! "$docprobe" words "$file" "1-$read" > "$tmp/ours" 2>&1; then
      how=
      for ((page = 1; page <= read; page++)); do
        "$docprobe" words "$file" "$page" > "$tmp/ours$page" 2>&1
      done
    fi
    judged=0
    while read -r page verdict n; do
      judged=$((judged + 1))
      if [ "$verdict" = short ]; then
        shortened=$((shortened + n))
      else
        differ=$((differ + 1))
        echo "differs: $file page $page" >&2
        diff "$tmp/core$page" "$tmp/ours$page" | head -6 >&2
      fi
    done < <(compare "$tmp" "$read" $how)
    if [ "$judged" -ne "$read" ]; then
      differ=$((differ + read - judged))
      echo "differs: $file: $((read - judged)) pages not judged" >&2
    fi
  fi
  checked=$((checked + 1))
done < <(bash "$lister")
echo "checked $checked files, $differ pages differ, $shortened words shorter by a several-unit glyph"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
