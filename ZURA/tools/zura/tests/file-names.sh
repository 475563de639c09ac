#!/usr/bin/env bash
# File names are byte strings: names that are not UTF-8 (a Latin-1 byte, a
# lone continuation byte, an overlong form), valid UTF-8 with accents and a
# name with a newline each open, and each output is written beside the
# input under exactly the name asked for, with nothing else left in the
# folder. The outputs are judged by pdftotext, pdfinfo and python's zipfile.
#   file-names.sh ZURA
set -uo pipefail
zura=$(realpath "$1")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1" >&2; fail=1; fi; }
cd "$work"

/usr/bin/python3 - source.pdf <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.drawString(72, 700, "Hello from a named file")
c.showPage()
c.save()
PY
pandoc -f markdown -o source.epub --metadata title=Book <<<'Text of the named book.'

stems=($'caf\xe9' $'stray\x80' $'over\xc0\xaf' $'r\xc3\xa9sum\xc3\xa9' $'two\nlines')
for stem in "${stems[@]}"; do
  shown=$(printf '%q' "$stem")
  folder=$(mktemp -d "$work/case.XXXX")
  cp source.pdf "$folder/$stem.pdf"
  cp source.epub "$folder/$stem.epub"
  (
    cd "$folder" || exit 1
    check "$shown info" '"$zura" info "$stem.pdf" >info.out 2>&1 && grep -q "^Pages: *1$" info.out'
    rm -f info.out
    check "$shown text -o" '"$zura" text -q "$stem.pdf" -o "$stem.txt" && grep -q "Hello from a named file" "$stem.txt"'
    check "$shown render -o" '"$zura" render -q "$stem.pdf" -o "$stem.png" && [ "$(head -c 4 "$stem.png" | od -An -c | tr -d " ")" = "211PNG" ]'
    check "$shown convert docx" '"$zura" convert -q "$stem.pdf" "$stem.docx" && /usr/bin/python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).getinfo(\"word/document.xml\")" "$stem.docx"'
    check "$shown convert xlsx" '"$zura" convert -q "$stem.pdf" "$stem.xlsx" && /usr/bin/python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).getinfo(\"xl/workbook.xml\")" "$stem.xlsx"'
    check "$shown convert epub" '"$zura" convert -q "$stem.epub" "$stem-book.pdf" && pdftotext "$stem-book.pdf" - | grep "named book" >/dev/null'
    check "$shown pages --insert -o" '"$zura" pages -q "$stem.pdf" --insert "$stem.pdf" -o "$stem-saved.pdf" && pdfinfo "$stem-saved.pdf" | grep "^Pages: *2$" >/dev/null'
    # An attachment named after a file that is not UTF-8 reads its stray
    # bytes as Windows-1252; the saved file keeps the bytes.
    name=$(/usr/bin/python3 -c '
import os, sys
raw = os.fsencode(sys.argv[1]).decode("utf-8", "surrogateescape")
print("".join(bytes([ord(c) & 0xFF]).decode("cp1252") if 0xDC80 <= ord(c) <= 0xDCFF else c for c in raw), end="")
' "$stem.txt")
    check "$shown attach and detach" '"$zura" attach -q "$stem.pdf" "$stem.txt" -o "$stem-attached.pdf" && "$zura" detach -q "$stem-attached.pdf" "$name" -o "$stem.back" && cmp -s "$stem.txt" "$stem.back"'
    # Exactly the names asked for, byte for byte: a name spelt otherwise (a
    # replacement character, a lost byte) or a temporary left behind shows.
    expected=$(printf '%s\0' "$stem.pdf" "$stem.epub" "$stem.txt" "$stem.png" "$stem.docx" "$stem.xlsx" \
      "$stem-book.pdf" "$stem-saved.pdf" "$stem-attached.pdf" "$stem.back" | sort -z | od -An -tx1)
    actual=$(find . -mindepth 1 -maxdepth 1 -printf '%P\0' | sort -z | od -An -tx1)
    check "$shown: the folder holds exactly the outputs" '[ "$expected" = "$actual" ]'
    exit $fail
  ) || fail=1
done
exit $fail
