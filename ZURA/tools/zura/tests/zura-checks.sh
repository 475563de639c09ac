#!/usr/bin/env bash
# zura as a user runs it, judged by outside tools: every command's help,
# the messages and exit codes of the usual mistakes (an existing output left
# untouched), silence on success, a page drawn against pdftocairo, text
# against pdftotext, a form filled, signed and verified (pdfsig agrees), a
# Word file python-docx opens, an attachment round trip.
#   zura-checks.sh ZURA
set -uo pipefail
zura=$1
work=$(mktemp -d); trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1" >&2; fail=1; fi; }
cd "$work"

for command in info text render search fields fill edit-text sign verify annotate attach detach pages encrypt decrypt \
  convert; do
  check "$command --help exits 0" '"$zura" $command --help | grep "^usage: zura $command" >/dev/null'
done
check "--version" '"$zura" --version | grep -Eq "^zura [0-9]+\.[0-9]+"'
"$zura" >/dev/null 2>&1; check "no command: exit 2" '[ $? -eq 2 ]'
# The test suite's verbs stay out of the users' list but for one line, and
# a group zura does not know is a usage error.
check "debug: one line in the help" '[ "$("$zura" --help | grep -c "debug")" -eq 1 ]'
check "debug --help lists the groups" '"$zura" debug --help | grep "^  tables " >/dev/null'
"$zura" debug nosuch verb >/dev/null 2>&1; check "an unknown debug group: exit 2" '[ $? -eq 2 ]'

# A one-page form made here: a text field, a check box and some text.
/usr/bin/python3 - form.pdf <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.setFont("Helvetica", 14)
c.drawString(72, 750, "Name of the applicant")
c.drawString(72, 700, "quick brown fox jumps")
c.acroForm.textfield(name="name", x=250, y=740, width=200, height=20)
c.acroForm.checkbox(name="agree", x=250, y=690, size=14)
c.showPage()
c.save()
PY
qpdf --encrypt user owner 256 -- form.pdf secret.pdf
# Libraries come from the product's own folder and the system's, never from
# the folder the user stands in: files there named like libraries that zura
# and the document module load change nothing.
mkdir libraries-here
for name in libz.so.1 libjbig2dec.so.0 liblcms2.so.2; do echo "not a library" > libraries-here/$name; done
check "info in a folder holding files named like its libraries" \
  '(cd libraries-here && "$zura" info ../form.pdf | grep "^Pages: *1$" >/dev/null)'
echo "not a PDF" > plain.txt
mkdir folder readonly; chmod a-w readonly
echo keep > kept.txt

# Each mistake: one line on stderr naming the file and the cause, the
# documented exit code, and the existing output as it was.
mistake() { # NAME CODE PATTERN COMMAND...
  local name=$1 code=$2 pattern=$3; shift 3
  local message status
  message=$("$zura" "$@" 2>&1 >/dev/null); status=$?
  check "$name: exit $code (got $status)" '[ $status -eq $code ]'
  # A usage error adds the command's usage line after its message.
  [ "$code" -eq 2 ] && message=$(head -n 1 <<<"$message")
  check "$name: one line naming the cause ($message)" \
    '[ "$(wc -l <<<"$message")" -eq 1 ] && grep -Eq "$pattern" <<<"$message"'
}
mistake "missing file" 1 "missing.pdf: no such file" text missing.pdf -o kept.txt
mistake "a folder" 1 "folder: is a folder" info folder
mistake "not a PDF" 1 "plain.txt: .*not? .*PDF" text plain.txt -o kept.txt
mistake "not a PDF, drawn" 1 "plain.txt: .*not? .*PDF" render plain.txt -p 1 -o kept.png
mistake "no password" 3 "secret.pdf: .*encrypted.*--password" text secret.pdf -o kept.txt
mistake "wrong password" 3 "secret.pdf: the password does not open" text secret.pdf --password nope -o kept.txt
if [ "$(id -u)" -ne 0 ]; then
  mistake "unwritable output" 1 "readonly/out.txt: .*permission denied" text form.pdf -o readonly/out.txt
fi
mistake "a page the file lacks" 1 "form.pdf: the document has 1 page, not 2$" text form.pdf -p 2
mistake "an unknown output kind" 2 "out.odt: the converters write" convert form.pdf out.odt
# Without the office suite, the formats it saves are refused before any
# work, naming the output (not a work file) and what is missing.
mkdir nooffice; ln -s /usr/bin/python3 nooffice/python3; cp kept.txt kept.xlsx
message=$(env PATH="$work/nooffice" "$zura" convert form.pdf kept.xlsx 2>&1 >/dev/null); status=$?
check "no office: exit 1 (got $status)" '[ $status -eq 1 ]'
check "no office: one line naming the output and LibreOffice ($message)" \
  '[ "$(wc -l <<<"$message")" -eq 1 ] && grep -q "^zura convert: kept.xlsx: .*LibreOffice, which is not installed" <<<"$message"'
check "no office: the existing output untouched" '[ "$(cat kept.xlsx)" = keep ]'
check "the existing output untouched" '[ "$(cat kept.txt)" = keep ]'
check "no work file left" '[ -z "$(ls -A | grep -- "\.part")" ]'
"$zura" text secret.pdf --password user >/dev/null 2>&1; check "the user password opens" '[ $? -eq 0 ]'

# Silence on success; what each command makes, judged.
quiet() { # NAME COMMAND...
  local name=$1; shift
  local errors
  errors=$("$zura" "$@" 2>&1 >/dev/null); local status=$?
  check "$name: exit 0 (got $status)" '[ $status -eq 0 ]'
  check "$name: nothing on stderr ($errors)" '[ -z "$errors" ]'
}
quiet "text" text form.pdf -o ours.txt
pdftotext form.pdf theirs.txt
check "text: the words of pdftotext" \
  '[ "$(tr -s " \n\f" "\n\n\n" <ours.txt | sort | grep .)" = "$(tr -s " \n\f" "\n\n\n" <theirs.txt | sort | grep .)" ]'
quiet "search" search form.pdf "brown fox"
check "search finds the line" '[ "$("$zura" search form.pdf "BROWN" -i)" = "1: quick brown fox jumps" ]'
quiet "render" render form.pdf -p 1 -r 72 -o page.png
quiet "render a page named twice" render form.pdf -p 1,1 -o twice.png
check "render a page named twice: one image of it" 'cmp -s page.png twice.png'

# A long document walked page by page: pages without text (the first, one
# in the middle, the last) keep their form feeds, a range gives the same
# pages as the whole text, and the walk holds one page's text at a time, so
# that the peak memory of 300 pages is about that of one.
/usr/bin/python3 - long.pdf <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for page in range(300):
    if page not in (0, 150, 299):
        c.setFont("Helvetica", 7)
        for row in range(90):
            c.drawString(20, 800 - row * 8.5, " ".join("w%dr%dc%d" % (page, row, col) for col in range(14)))
    c.showPage()
c.save()
PY
peak() { # COMMAND...: the peak resident memory in KB; without the sanitizer's quarantine, which keeps freed memory
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 /usr/bin/time -f %M -o peak.kb "$zura" "$@" >/dev/null
  cat peak.kb
}
one=$(peak text long.pdf -p 2)
all=$(peak text long.pdf -o long.txt)
check "text of 300 pages: peak memory near one page's ($one KB, $all KB)" '[ $((all - one)) -lt 30000 ]'
check "text of 300 pages: a form feed after each page" '[ "$(tr -cd "\f" <long.txt | wc -c)" -eq 300 ]'
for page in 1 2 151 299 300; do
  check "text of 300 pages: the words of page $page are pdftotext's" \
    '[ "$(pdftotext -f $page -l $page long.pdf - | tr -s " \n\f" "\n\n\n" | sort | grep .)" = "$("$zura" text long.pdf -p $page | tr -s " \n\f" "\n\n\n" | sort | grep .)" ]'
done
check "text of 300 pages: a range is the whole text's pages" \
  '[ "$("$zura" text long.pdf -p 149-152)" = "$(awk "BEGIN{RS=\"\\f\"; ORS=\"\\f\"} NR>=149 && NR<=152" long.txt)" ]'
pdftocairo -png -r 72 -singlefile form.pdf theirs
check "render: within 1% of pdftocairo's pixels" \
  '[ "$(compare -metric AE -fuzz 10% page.png theirs.png null: 2>&1 | cut -d" " -f1)" -lt \
     "$(($(identify -format "%w*%h/100" page.png)))" ]'
# The encrypted copy draws as the plain file does, opened once with the
# password; without it, the cause in words.
quiet "render with the password" render secret.pdf --password user -p 1 -o secret.png
check "render with the password: the plain file's pixels" 'cmp -s page.png secret.png'
mistake "render: no password" 3 "secret.pdf: .*encrypted.*--password" render secret.pdf -o kept.png
quiet "info --json" info form.pdf --json
check "info --json reads as JSON" \
  '"$zura" info form.pdf --json | /usr/bin/python3 -c "import json,sys; d=json.load(sys.stdin); assert d[\"pages\"] == 1 and d[\"fields\"] == 2"'
check "info --fonts: the form's font" '"$zura" info form.pdf --fonts | grep "^Type1 Helvetica no$" >/dev/null'
check "info --fonts with the password: the font" \
  '"$zura" info secret.pdf --password user --fonts | grep "^Type1 Helvetica no$" >/dev/null'
# A file name that begins with "-", given after "--", stays a name on its
# way to the verb that lists the fields.
cp form.pdf ./-form.pdf
check "fields of a file named -form.pdf" '[ "$("$zura" fields -- -form.pdf)" = "$("$zura" fields form.pdf)" ]'
quiet "fill" fill form.pdf name=Alice agree=Yes -o filled.pdf
cat >values.py <<'PY'
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    for field in pdf.Root.AcroForm.Fields:
        print(f"{field.T}={field.get('/V')}")
PY
check "fill: pikepdf reads the values" \
  '[ "$(/usr/bin/python3 values.py filled.pdf | sort)" = "$(printf "agree=/Yes\nname=Alice")" ]'
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -subj /CN=zura-check -days 2 2>/dev/null
quiet "sign" sign filled.pdf -o signed.pdf --key key.pem --cert cert.pem --reason checked
check "verify: valid" '"$zura" verify signed.pdf | grep "valid, covers the document" >/dev/null'
check "pdfsig: the signature is valid" 'pdfsig signed.pdf | grep "Signature Validation: Signature is Valid" >/dev/null'
"$zura" verify form.pdf >/dev/null 2>&1; check "verify without a signature: exit 1" '[ $? -eq 1 ]'
quiet "attach" attach form.pdf cert.pem -o attached.pdf
check "attach: pdfdetach lists it" 'pdfdetach -list attached.pdf | grep "cert.pem" >/dev/null'
quiet "detach" detach attached.pdf cert.pem -o back.pem
check "detach: the same bytes" 'cmp -s back.pem cert.pem'
quiet "encrypt" encrypt form.pdf -o locked.pdf --owner-password o --user-password u
check "encrypt: qpdf opens it with the password" 'qpdf --password=u --check locked.pdf >/dev/null'
# Decrypting: the owner password takes the encryption off (qpdf finds none,
# the file checks and its text is that of the original); the user password
# alone opens the file but does not grant the change.
qpdf --encrypt "" owner 128 --use-aes=y -- form.pdf restricted.pdf
for input in "locked.pdf o" "secret.pdf owner" "restricted.pdf owner"; do
  read -r locked owner <<<"$input"
  quiet "decrypt $locked" decrypt "$locked" --password "$owner" -o "open-$locked"
  check "decrypt $locked: qpdf finds no encryption" \
    'qpdf --show-encryption "open-$locked" | grep "^File is not encrypted" >/dev/null'
  check "decrypt $locked: qpdf --check passes" 'qpdf --check "open-$locked" >/dev/null'
  check "decrypt $locked: the text unchanged" '[ "$(pdftotext "open-$locked" -)" = "$(pdftotext form.pdf -)" ]'
done
mistake "decrypt with the user password" 3 "locked.pdf: .*owner password" decrypt locked.pdf --password u -o kept.txt
mistake "decrypt without a password" 3 "restricted.pdf: .*owner password" decrypt restricted.pdf -o kept.txt
check "decrypt refused: the existing output untouched" '[ "$(cat kept.txt)" = keep ]'
# Editing a text field: a range of its characters, then the whole text cut
# to a new MaxLen; pikepdf reads the values.
quiet "edit-text a range" edit-text filled.pdf name "LIC" -o edited.pdf --from 1 --to 3
check "edit-text: the range replaced" '/usr/bin/python3 values.py edited.pdf | grep -x "name=ALICce" >/dev/null'
quiet "edit-text the whole text" edit-text edited.pdf name "Bob Jones" -o edited2.pdf --max-length 3
check "edit-text: the text cut to MaxLen" '/usr/bin/python3 values.py edited2.pdf | grep -x "name=Bob" >/dev/null'
mistake "edit-text: a range beyond the text" 1 "filled.pdf: field name holds 5 characters" \
  edit-text filled.pdf name X --from 2 --to 9 -o kept.txt
mistake "edit-text: no such field" 1 "filled.pdf: .*no field named nope" edit-text filled.pdf nope X -o kept.txt
quiet "annotate" annotate form.pdf -o marked.pdf --type highlight --rect 70,745,230,765
cat >kinds.py <<'PY'
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    print(" ".join(sorted(str(a.Subtype) for a in pdf.pages[0].Annots)))
PY
check "annotate: a highlight" '/usr/bin/python3 kinds.py marked.pdf | grep /Highlight >/dev/null'
# Without --author the annotation is the user's: the account's full name or
# login name, as viewers write it.
account=$(getent passwd "$(id -u)" | cut -d: -f5 | cut -d, -f1); [ -n "$account" ] || account=$(id -un)
cat >author.py <<'PY'
import sys, pikepdf
with pikepdf.open(sys.argv[1]) as pdf:
    print(" ".join(str(a.T) for a in pdf.pages[0].Annots if a.Subtype == "/Highlight"))
PY
check "annotate: the author is the user ($account)" '[ "$(/usr/bin/python3 author.py marked.pdf)" = "$account" ]'
# An encrypted document opened with its password is annotated and given an
# attachment, and stays encrypted under the same password.
quiet "annotate with the password" annotate secret.pdf --password user -o secret-marked.pdf --type square \
  --rect 70,745,230,765
check "annotate with the password: still encrypted, the square there" \
  'qpdf --password=user --show-encryption secret-marked.pdf | grep "^R = 6" >/dev/null &&
   ! qpdf --check secret-marked.pdf >/dev/null 2>&1 &&
   /usr/bin/python3 -c "import pikepdf,sys; p=pikepdf.open(sys.argv[1], password=\"user\"); \
     sys.exit(0 if \"/Square\" in [str(a.Subtype) for a in p.pages[0].Annots] else 1)" secret-marked.pdf'
echo "attached words" >note.txt
quiet "attach with the password" attach secret.pdf note.txt --password user -o secret-attached.pdf
check "attach with the password: still encrypted, the attachment listed" \
  'qpdf --password=user --show-encryption secret-attached.pdf | grep "^R = 6" >/dev/null &&
   [ "$("$zura" detach secret-attached.pdf --password user)" = "$(printf "note.txt\t15")" ]'
quiet "pages insert" pages form.pdf -o two.pdf --insert form.pdf
check "pages: two pages" '[ "$(qpdf --show-npages two.pdf)" = 2 ]'
pandoc -f markdown -o book.epub --metadata title=Book <<<'Some text of the book.'
echo "not a book" >bad.epub
mistake "an e-book the converter cannot read" 1 "bad.epub: the e-book cannot be converted" convert bad.epub kept.txt.pdf
quiet "convert an e-book" convert book.epub book.pdf
check "convert: the e-book's PDF names zura as its maker" 'pdfinfo book.pdf | grep -Eq "^Creator: +zura$"'
quiet "convert to Word" convert form.pdf form.docx
check "convert: python-docx opens it" \
  '/usr/bin/python3 -c "import docx; t=\" \".join(p.text for p in docx.Document(\"form.docx\").paragraphs); assert \"brown fox\" in t, t"'
exit $fail
