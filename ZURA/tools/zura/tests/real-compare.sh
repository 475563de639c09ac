#!/usr/bin/env bash
# Compares docprobe with an outside tool over the real files the lister
# gives, printing each differing file and a summary line.
#   real-compare.sh boxes DOCPROBE LISTER [LIMIT]: docprobe boxes against
#     pdfinfo -box (every page), for the files pdfinfo opens.
#   real-compare.sh annots DOCPROBE PDFPROBE LISTER [LIMIT]: docprobe annots
#     against pdfprobe annots (object numbers dropped, each page's lines in
#     sorted order), for the files pdfprobe opens.
#   real-compare.sh outline DOCPROBE LISTER [LIMIT]: docprobe outline against
#     outline-pikepdf.py, for the files with an outline that pikepdf reads.
set -uo pipefail
mode=$1; shift
case "$mode" in
  boxes) docprobe=$1; lister=$2; limit=${3:-1000000} ;;
  annots) docprobe=$1; pdfprobe=$2; lister=$3; limit=${4:-1000000} ;;
  outline) docprobe=$1; lister=$2; limit=${3:-1000000} ;;
  *) echo "usage: $0 boxes|annots|outline ..." >&2; exit 2 ;;
esac
checked=0; differ=0
while read -r file; do
  [ "$checked" -lt "$limit" ] || break
  if [ "$mode" = boxes ]; then
    expected=$(pdfinfo -box -f 1 -l 1000000 "$file" 2>/dev/null | grep -a -E '^Page +[0-9]+ +[A-Za-z]+Box:') || continue
    actual=$(timeout 300 "$docprobe" boxes "$file" 2>&1)
  elif [ "$mode" = outline ]; then
    expected=$(timeout 300 /usr/bin/python3 "$(dirname "$0")/outline-pikepdf.py" "$file" 2>/dev/null) || continue
    [ -n "$expected" ] || continue
    actual=$(timeout 300 "$docprobe" outline "$file" 2>&1)
  else
    expected=$(timeout 300 "$pdfprobe" annots "$file" 2>/dev/null | awk '{$2=""; print}' | sed 's/  / /' | sort) || continue
    actual=$(timeout 300 "$docprobe" annots "$file" 2>&1 | sort)
  fi
  checked=$((checked + 1))
  if [ "$expected" != "$actual" ]; then
    differ=$((differ + 1))
    echo "differs: $file"
  fi
done < <(bash "$lister")
echo "checked $checked files, $differ differ"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
