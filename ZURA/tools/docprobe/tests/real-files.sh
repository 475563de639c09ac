#!/usr/bin/env bash
# docprobe pages and pdfprobe pages print the same lines for every real
# file both can open.  real-files.sh DOCPROBE PDFPROBE LISTER [LIMIT]
set -uo pipefail
docprobe=$1; pdfprobe=$2; lister=$3; limit=${4:-1000000}
checked=0; differ=0
while read -r file; do
  [ "$checked" -lt "$limit" ] || break
  expected=$("$pdfprobe" pages "$file" 2>/dev/null) || continue
  actual=$("$docprobe" pages "$file" 2>&1)
  checked=$((checked + 1))
  if [ "$expected" != "$actual" ]; then
    differ=$((differ + 1))
    echo "differs: $file" >&2
  fi
done < <(bash "$lister")
echo "checked $checked files, $differ differ"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
