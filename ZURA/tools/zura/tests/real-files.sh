#!/usr/bin/env bash
# docprobe pages and pdfprobe pages print the same lines for every real
# file both can open.  real-files.sh DOCPROBE PDFPROBE LISTER [LIMIT]
# One docprobe run reads all the files (pages --sections): the sanitizer
# build's start-up costs more than a file's pages. A file that run leaves
# without its end, and every file when the run writes to stderr, is read
# again on its own, its stderr with its lines, as a run per file reads it.
set -uo pipefail
docprobe=$1; pdfprobe=$2; lister=$3; limit=${4:-1000000}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
files=()
while read -r file; do
  [ "${#files[@]}" -lt "$limit" ] || break
  "$pdfprobe" pages "$file" > "$tmp/expected-${#files[@]}" 2>/dev/null || continue
  files+=("$file")
done < <(bash "$lister")
checked=${#files[@]}; differ=0
if [ "$checked" -gt 0 ]; then
  "$docprobe" pages --sections "${files[@]}" > "$tmp/sections" 2> "$tmp/errors"
  # Section N (from 0) into actual-N; done-N marks a section that ended, with
  # its status.
  awk -v dir="$tmp" '
    item == "" && /^item / { item = substr($0, 6); out = dir "/actual-" n; printf "" > out; next }
    item != "" && index($0, "end " item " ") == 1 {
      rest = substr($0, length("end " item " ") + 1)
      print rest > (dir "/done-" n); close(dir "/done-" n); close(out); item = ""; n++; next }
    item != "" { print > out }
  ' "$tmp/sections"
fi
for ((i = 0; i < checked; i++)); do
  file=${files[$i]}
  if [ -s "$tmp/errors" ] || [ ! -f "$tmp/done-$i" ]; then
    actual=$("$docprobe" pages "$file" 2>&1)
  elif read -r status message < "$tmp/done-$i" && [ "$status" = 0 ]; then
    actual=$(cat "$tmp/actual-$i")
  else
    differ=$((differ + 1))
    echo "differs: $file: $message" >&2
    continue
  fi
  if [ "$(cat "$tmp/expected-$i")" != "$actual" ]; then
    differ=$((differ + 1))
    echo "differs: $file" >&2
  fi
done
echo "checked $checked files, $differ differ"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
