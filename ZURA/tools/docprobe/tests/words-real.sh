#!/usr/bin/env bash
# docprobe words (the character-iterator entries) and pdfprobe words (the
# core's text blocks) print the same lines on a spread of real files: the
# first LIMIT files the lister gives that pdfprobe reads, at most PAGES pages
# of each.  words-real.sh DOCPROBE PDFPROBE LISTER [LIMIT] [PAGES]
set -uo pipefail
docprobe=$1; pdfprobe=$2; lister=$3; limit=${4:-1000000}; pages=${5:-3}
checked=0; differ=0
while read -r file; do
  [ "$checked" -lt "$limit" ] || break
  for ((page = 1; page <= pages; page++)); do
    expected=$("$pdfprobe" words "$file" "$page" 2>/dev/null) || break
    actual=$("$docprobe" words "$file" "$page" 2>&1)
    if [ "$expected" != "$actual" ]; then
      differ=$((differ + 1))
      echo "differs: $file page $page" >&2
      diff <(echo "$expected") <(echo "$actual") | head -6 >&2
    fi
  done
  checked=$((checked + 1))
done < <(bash "$lister")
echo "checked $checked files, $differ pages differ"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
