#!/usr/bin/env bash
# The document object through blprobe, judged by qpdf, pdfinfo and pikepdf:
# new documents, encrypted files and their password requests, saves and
# their events, the permission table against the P that qpdf reports, and
# files that are no PDF.
#   blprobe-checks.sh BLPROBE [SAMPLE.pdf]
# Without a sample, a three-page document is made with reportlab.
set -uo pipefail
blprobe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=${2:-$work/sample.pdf}
if [ $# -lt 2 ]; then
    /usr/bin/python3 - "$sample" <<'PY'
import sys
from reportlab.pdfgen import canvas
page = canvas.Canvas(sys.argv[1])
for number in range(1, 4):
    page.drawString(72, 720, f"Page {number} of the sample")
    page.showPage()
page.save()
PY
fi
export TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config
mkdir -p "$TMPDIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
value() { awk -F'\t' -v k="$1" '$1 == k { v = $2 } END { print v }' "$2"; }
events() { awk -F'\t' '$1 == "event" { print $2 }' "$1" | tr '\n' ' '; }
leftovers() { find "$TMPDIR/blprobe" -type f 2>/dev/null | wc -l; }

# New documents: clean for qpdf, the product as creator and producer, a
# creation date of now; numbered and plain titles.
"$blprobe" new "$work/new.pdf" --with-page --numbered > "$work/new.txt" || fail "new: exit $?"
qpdf --check "$work/new.pdf" > /dev/null || fail "new: qpdf --check"
[ "$(value title "$work/new.txt" | head -1)" != "" ] || fail "new: no title"
grep -q $'^title\tNew Portable Document 1$' "$work/new.txt" || fail "new: numbered title: $(head -1 "$work/new.txt")"
creator=$(pdfinfo "$work/new.pdf" | sed -n 's/^Creator: *//p')
producer=$(pdfinfo "$work/new.pdf" | sed -n 's/^Producer: *//p')
[ -n "$creator" ] && [ "$creator" = "$producer" ] || fail "new: creator '$creator' producer '$producer'"
created=$(pdfinfo -isodates "$work/new.pdf" | sed -n 's/^CreationDate: *//p')
/usr/bin/python3 - "$created" <<'PY' || fail "new: creation date $created is not now"
import sys, datetime
made = datetime.datetime.fromisoformat(sys.argv[1].replace("Z", "+00:00"))
now = datetime.datetime.now(datetime.timezone.utc)
sys.exit(0 if abs((now - made).total_seconds()) < 60 else 1)
PY
[ "$(leftovers)" = 0 ] || fail "new: the temporary file was left behind"
# A numbered new document may count as clean; a plain one counts as modified.
"$blprobe" new "$work/plain.pdf" > "$work/plain.txt" || fail "plain new: exit $?"
grep -q $'^title\tNew Portable Document$' "$work/plain.txt" || fail "plain new: title"
[ "$(value modified "$work/new.txt")" = 0 ] || fail "a numbered new document is modified"
[ "$(value modified "$work/plain.txt")" = 1 ] || fail "a plain new document is not modified"

# Encrypted with AES-256: the right password opens, no answer cancels, three
# wrong answers end in 7.
qpdf --encrypt user owner 256 -- "$sample" "$work/aes256.pdf"
pages=$(pdfinfo -upw user "$work/aes256.pdf" | sed -n 's/^Pages: *//p')
"$blprobe" open "$work/aes256.pdf" --password user > "$work/open.txt" || fail "open with password: exit $?"
docpages() { awk -F'\t' '$1 == "doc" { print $3 }' "$1"; }
[ "$(docpages "$work/open.txt")" = "$pages" ] || fail "open: pages $(docpages "$work/open.txt") != $pages"
[ "$(value asked "$work/open.txt")" = 1 ] || fail "open: asked $(value asked "$work/open.txt")"
"$blprobe" open "$work/aes256.pdf" --no-answer > "$work/cancel.txt" && fail "no answer opened the file"
[ "$(value status "$work/cancel.txt")" = 10 ] || fail "no answer: status $(value status "$work/cancel.txt")"
"$blprobe" open "$work/aes256.pdf" --password bad > "$work/bad.txt" && fail "a bad password opened the file"
[ "$(value status "$work/bad.txt")" = 7 ] || fail "bad password: status $(value status "$work/bad.txt")"
[ "$(value asked "$work/bad.txt")" = 3 ] || fail "bad password: asked $(value asked "$work/bad.txt")"

# Saves: to a new path OnSaved then the save notification; to its own path
# OnSaved only; a copy keeps path, title and modified flag.
cp "$sample" "$work/in.pdf"
"$blprobe" save "$work/in.pdf" "$work/out.pdf" > "$work/save.txt" || fail "save: exit $?"
[ "$(events "$work/save.txt")" = "OnModifiedChanged OnSaved BLDocManager_Notification_Document_Save " ] ||
    fail "save: events $(events "$work/save.txt")"
[ "$(value path "$work/save.txt")" = "$work/out.pdf" ] || fail "save: path $(value path "$work/save.txt")"
[ "$(value title "$work/save.txt")" = "out.pdf" ] || fail "save: title"
"$blprobe" save "$work/in.pdf" "$work/in.pdf" > "$work/same.txt" || fail "save in place: exit $?"
[ "$(events "$work/same.txt")" = "OnModifiedChanged OnSaved " ] || fail "save in place: events $(events "$work/same.txt")"
"$blprobe" save "$work/in.pdf" "$work/copy.pdf" --copy > "$work/copy.txt" || fail "copy: exit $?"
[ "$(events "$work/copy.txt")" = "" ] || fail "copy: events $(events "$work/copy.txt")"
[ "$(value path "$work/copy.txt")" = "$work/in.pdf" ] && [ "$(value title "$work/copy.txt")" = "in" ] ||
    fail "copy: path or title changed"
"$blprobe" save "$work/in.pdf" "$work/as.pdf" --as > "$work/as.txt" || fail "save as: exit $?"
[ "$(events "$work/as.txt")" = "OnModifiedChanged OnSaved " ] || fail "save as: events $(events "$work/as.txt")"
for f in out in copy as; do
    qpdf --check "$work/$f.pdf" > /dev/null || fail "$f.pdf: qpdf --check"
done
# Into a missing folder: the save's text with its code, the document as it was.
"$blprobe" save "$work/in.pdf" "$work/missing/out.pdf" > "$work/missing.txt" && fail "save into a missing folder"
error=$(value error "$work/missing.txt")
[[ "$error" =~ \ \(0x2000[4-9]\)$ ]] || fail "missing folder: text '$error'"
[ "$(value path "$work/missing.txt")" = "$work/in.pdf" ] || fail "missing folder: the path changed"

# Files that are no PDF: the model's code and no temporary file.
echo "not a PDF" > "$work/text.pdf"
# Cut inside the first objects: nothing of the page tree survives.
head -c 300 "$sample" > "$work/truncated.pdf"
mkdir -p "$work/folder.pdf"
for bad in text truncated folder; do
    "$blprobe" open "$work/$bad.pdf" > "$work/$bad.txt" && fail "$bad.pdf opened"
    [ "$(value status "$work/$bad.txt")" = $((0x20004)) ] || fail "$bad.pdf: status $(value status "$work/$bad.txt")"
    [ "$(value error "$work/$bad.txt")" = "Failed to open a document" ] || fail "$bad.pdf: text"
done
[ "$(leftovers)" = 0 ] || fail "a temporary file was left behind"

# Permissions: the table applied to the P that qpdf shows, every row.
check_permissions() {
    local name=$1
    shift
    qpdf --encrypt u o 128 --use-aes=y "$@" -- "$sample" "$work/$name.pdf"
    local p
    p=$(qpdf --show-encryption --password=u "$work/$name.pdf" | sed -n 's/^P = //p')
    "$blprobe" permissions "$work/$name.pdf" --password u > "$work/$name.txt" || fail "permissions $name: exit $?"
    /usr/bin/python3 "$(dirname "$0")/permissions_table.py" "$p" "$work/$name.txt" || fail "permissions $name (P=$p)"
}
check_permissions none --print=none --modify=none --extract=n
check_permissions low --print=low --modify=form --extract=y --annotate=n
check_permissions annotate --print=full --modify=annotate --extract=n --accessibility=n
check_permissions assembly --modify=assembly --assemble=y --form=n
"$blprobe" permissions "$sample" > "$work/plain-perm.txt" || fail "permissions of a plain file: exit $?"
[ "$(grep -c ' 1$' "$work/plain-perm.txt")" = 84 ] || fail "a plain file is not allowed everything"

# A 200 x 100 RGBA bitmap with some alpha below 255 at 144 dpi: an RGB image
# with a soft mask, placed at 100 x 50 points, its pixels as they were.
/usr/bin/python3 - "$work/image.png" <<'PY'
import sys
from PIL import Image
image = Image.new("RGBA", (200, 100))
pixels = image.load()
for y in range(100):
    for x in range(200):
        pixels[x, y] = (x, 2 * y, (x + y) * 3 % 256, 255 if x < 100 else 55 + 2 * y)
image.save(sys.argv[1])
PY
"$blprobe" place "$sample" "$work/placed.pdf" --image "$work/image.png" --dpi 144 --page 1 > "$work/place.txt" ||
    fail "place: exit $?"
qpdf --check "$work/placed.pdf" > /dev/null || fail "placed: qpdf --check"
[ "$(pdfimages -list "$work/placed.pdf" | awk '$1 == 1 { print $3, $4, $5, $6, $8 }' | tr '\n' ',')" = \
    "image 200 100 rgb 8,smask 200 100 gray 8," ] || fail "placed: $(pdfimages -list "$work/placed.pdf")"
mutool show -b "$work/placed.pdf" pages/1/Contents | awk '$7 == "cm" && $1 + 0 == 100 && $2 + 0 == 0 &&
    $3 + 0 == 0 && $4 + 0 == 50 && $5 + 0 == 0 && $6 + 0 == 0 { found = 1 } END { exit !found }' ||
    fail "placed: no 100 0 0 50 0 0 cm"
mkdir -p "$work/images"
pdfimages -png -f 1 -l 1 "$work/placed.pdf" "$work/images/img"
/usr/bin/python3 - "$work/image.png" "$work/images" <<'PY' || fail "placed: the pixels differ"
import os, sys
from PIL import Image
source = Image.open(sys.argv[1]).convert("RGBA")
files = sorted(os.listdir(sys.argv[2]))
colour = Image.open(os.path.join(sys.argv[2], files[0])).convert("RGB")
alpha = Image.open(os.path.join(sys.argv[2], files[1])).convert("L")
ok = list(colour.getdata()) == [p[:3] for p in source.getdata()] and \
    list(alpha.getdata()) == [p[3] for p in source.getdata()]
sys.exit(0 if ok else 1)
PY

echo "blprobe checks: $failures failure(s)"
[ "$failures" = 0 ]
