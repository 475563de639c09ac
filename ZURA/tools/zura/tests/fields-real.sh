#!/usr/bin/env bash
# docprobe fields (through the forms table) and pdfprobe fields (the core
# directly) print the same lines for every real file with a form.
#   fields-real.sh DOCPROBE PDFPROBE LISTER [MAXPAGES]
# MAXPAGES leaves out files of more pages (CTest's run leaves out the three
# manuals of hundreds of pages, which take most of its time under the
# sanitizers); without it every file with a form is compared.
set -uo pipefail
docprobe=$1; pdfprobe=$2; lister=$3; maxpages=${4:-0}
checked=0; differ=0
# The files whose catalog has /AcroForm, as pikepdf reads them.
forms=$(bash "$lister" | sort -u | /usr/bin/python3 -c '
import sys, pikepdf
most = int(sys.argv[1])
for line in sys.stdin:
    path = line.strip()
    try:
        with pikepdf.open(path) as pdf:
            if "/AcroForm" in pdf.Root and (most <= 0 or len(pdf.pages) <= most):
                print(path)
    except Exception:
        pass
' "$maxpages")
while read -r file; do
  [ -n "$file" ] || continue
  expected=$("$pdfprobe" fields "$file" 2>/dev/null) || continue
  actual=$("$docprobe" fields "$file" 2>&1)
  checked=$((checked + 1))
  if [ "$expected" != "$actual" ]; then
    differ=$((differ + 1))
    echo "differs: $file" >&2
    diff <(echo "$expected") <(echo "$actual") | head -5 >&2
  fi
done <<< "$forms"
echo "checked $checked files with forms, $differ differ"
[ "$differ" -eq 0 ] && [ "$checked" -gt 0 ]
