#!/usr/bin/env bash
# The document manager through blprobe, judged by pdfinfo, qpdf, pikepdf and
# lnkinfo: opens at once and as tasks with their events, new documents and
# their paper, the open dialog's texts, conversions through the test's
# img2pdf factory, shortcuts and files that give no document.
#   docmanager-checks.sh BLPROBE [SAMPLE.pdf]
# Without a sample, one of the R manuals (or a reportlab document) is used.
set -uo pipefail
blprobe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=${2:-/usr/share/R/doc/manual/R-intro.pdf}
if [ ! -f "$sample" ]; then
    sample=$work/sample.pdf
    /usr/bin/python3 - "$sample" <<'PY'
import sys
from reportlab.pdfgen import canvas
page = canvas.Canvas(sys.argv[1])
for number in range(1, 4):
    page.drawString(72, 720, f"Page {number}")
    page.showPage()
page.save()
PY
fi
export TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config
mkdir -p "$TMPDIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
value() { awk -F'\t' -v k="$1" '$1 == k { v = $2 } END { print v }' "$2"; }
# Lines of one kind, their fields from the second on joined by spaces.
lines() { awk -F'\t' -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' OFS=' ' "$2"; }
pages=$(pdfinfo "$sample" | sed -n 's/^Pages: *//p')

# At once and as a task: Prepare_To_Open, then Open with the document; the
# task's begin and end carry the request's id.
for mode in sync async; do
    extra=()
    [ "$mode" = async ] && extra=(--async)
    "$blprobe" open "$sample" "${extra[@]}" > "$work/$mode.txt" || fail "$mode open: exit $?"
    flags=0x12
    [ "$mode" = async ] && flags=0x13
    events=$(awk -F'\t' '$1 == "Prepare_To_Open" || $1 == "Open"' "$work/$mode.txt" | tr '\t' ' ')
    [ "$events" = "Prepare_To_Open 1 $sample 0  $flags"$'\n'"Open 1 $sample 1  $flags" ] ||
        fail "$mode open: events $events"
    [ "$(lines doc "$work/$mode.txt" | cut -d' ' -f1,2)" = "1 $pages" ] || fail "$mode open: $(lines doc "$work/$mode.txt")"
done
[ "$(lines task "$work/async.txt")" = "begin Task_OpenDocument 1"$'\n'"end Task_OpenDocument 1" ] ||
    fail "async open: tasks $(lines task "$work/async.txt")"
[ -z "$(lines task "$work/sync.txt")" ] || fail "a synchronous open ran a task"

# One path twice, at once and as two tasks at the same time: one document;
# two closes send two Close events.
for extra in "" --async; do
    "$blprobe" open "$sample" --twice --close 2 $extra > "$work/twice.txt" || fail "twice $extra: exit $?"
    [ "$(grep -c '^doc' "$work/twice.txt")" = 1 ] || fail "twice $extra: $(grep '^doc' "$work/twice.txt")"
    [ "$(grep -c '^Open' "$work/twice.txt")" = 2 ] || fail "twice $extra: Open events"
    [ "$(grep -c '^Close' "$work/twice.txt")" = 2 ] || fail "twice $extra: Close events"
done

# New documents take the layout's paper for their first page: a one-page
# template in a resource folder of the check's own.
resources=$work/resources
mkdir -p "$resources/Templates"
for entry in "$(dirname "$(dirname "$blprobe")")"/resources/*; do
    [ "$(basename "$entry")" = Templates ] || ln -s "$entry" "$resources/"
done
/usr/bin/python3 - "$resources/Templates/empty.template" <<'PY'
import sys
from reportlab.pdfgen import canvas
page = canvas.Canvas(sys.argv[1], pagesize=(100, 200))
page.showPage()
page.save()
PY
for case in "9 595 x 842" "0 612 x 792" "8 842 x 1191" "119 100 x 200"; do
    read -r id size <<< "$case"
    ZURA_RESOURCE_ROOT=$resources "$blprobe" new "$work/paper$id.pdf" --numbered --page-size "$id" \
        > "$work/paper$id.txt" || fail "new --page-size $id: exit $?"
    got=$(pdfinfo "$work/paper$id.pdf" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p')
    [ "$got" = "$size" ] || fail "new --page-size $id: $got, not $size"
done
# The product's template has no page: the new document gets one page of the
# paper, numbered or not.
for flag in --numbered ""; do
    "$blprobe" new "$work/nopage.pdf" $flag --page-size 9 > /dev/null || fail "new $flag --page-size 9: exit $?"
    got=$(pdfinfo "$work/nopage.pdf" | sed -n 's/^Pages: *//p; s/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p' | tr '\n' ' ')
    [ "$got" = "1 595 x 842 " ] || fail "new $flag --page-size 9 from the product's template: '$got', not one A4 page"
done
author=$(pdfinfo "$work/paper9.pdf" | sed -n 's/^Author: *//p')
[ "$author" = "$(id -un)" ] || fail "new: author '$author', not $(id -un)"
TZ=Asia/Kolkata ZURA_RESOURCE_ROOT=$resources "$blprobe" new "$work/kolkata.pdf" > /dev/null ||
    fail "new in Kolkata: exit $?"
/usr/bin/python3 - "$work/kolkata.pdf" <<'PY' || fail "new in Kolkata: the creation date's offset"
import sys, pikepdf
date = str(pikepdf.open(sys.argv[1]).docinfo["/CreationDate"])
sys.exit(0 if date.endswith("+05'00'") else print(date) or 1)
PY

# The open dialog's texts, without and with the test's factory.
"$blprobe" filters 0 > "$work/filters.txt" || fail "filters: exit $?"
[ "$(head -1 "$work/filters.txt")" = \
    "All Supported Formats (*.pdf;*.wwf)/*.pdf;*.wwf|PDF Files (*.pdf;*.wwf)/*.pdf;*.wwf|All Files/*.*" ] ||
    fail "filters 0: $(head -1 "$work/filters.txt")"
"$blprobe" formats 1 > "$work/formats.txt" || fail "formats: exit $?"
[ "$(head -1 "$work/formats.txt")" = "" ] && [ "$(value status "$work/formats.txt")" = 0 ] ||
    fail "formats 1: $(cat "$work/formats.txt")"
factory=(--factory TestImageScribwellFactory)
"$blprobe" formats 0 "${factory[@]}" > "$work/formats.txt" || fail "formats with a factory: exit $?"
[ "$(head -1 "$work/formats.txt")" = "*.pdf;*.wwf;*.png;*.jpg" ] || fail "formats 0: $(head -1 "$work/formats.txt")"

# A picture through the factory: a temporary document titled by the file,
# in a UUID folder of the temporary folder, without an Open event.
/usr/bin/python3 -c "from PIL import Image; Image.new('RGB', (60, 40), (200, 30, 30)).save('$work/photo.png')"
uuid='[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}'
for extra in "" --async; do
    "$blprobe" open "$work/photo.png" "${factory[@]}" $extra > "$work/photo.txt" 2> "$work/photo.err" ||
        fail "photo $extra: exit $? $(cat "$work/photo.txt" "$work/photo.err" | grep -v "^==")"
    read -r id count title path temporary <<< "$(lines doc "$work/photo.txt")"
    [ "$count $title $temporary" = "1 photo 1" ] || fail "photo $extra: $(lines doc "$work/photo.txt")"
    [[ "$path" =~ ^$TMPDIR/$uuid/photo\.pdf$ ]] || fail "photo $extra: path $path"
    grep -q '^Open' "$work/photo.txt" && fail "photo $extra: an Open event"
done
ls "$TMPDIR" | grep -Eq "^$uuid\.pdf$" && fail "photo: an intermediate file was left"
# A picture that img2pdf refuses: the Open event carries the error and the
# intermediate file is gone.
echo "not a picture" > "$work/broken.png"
"$blprobe" open "$work/broken.png" "${factory[@]}" > "$work/broken.txt" 2> /dev/null && fail "broken.png opened"
[ "$(awk -F'\t' '$1 == "Open" { print $4, ($5 != "") }' "$work/broken.txt")" = "0 1" ] ||
    fail "broken.png: $(grep '^Open' "$work/broken.txt")"
ls "$TMPDIR" | grep -Eq "^$uuid\.pdf$" && fail "broken.png: the intermediate file was left"

# A shortcut opens the file it leads to; lnkinfo reads the same target.
/usr/bin/python3 - "$work/sample.lnk" "$sample" <<'PY'
import struct, sys
target = sys.argv[2].encode() + b"\0"
header = struct.pack("<I16sIIQQQIIIH10x", 0x4C,
    bytes([1, 0x14, 2, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46]), 0x02, 0x20, 0, 0, 0, 0, 0, 1, 0)
volume = struct.pack("<IIII", 0x11, 3, 0x1234, 0x10) + b"\0"
base = 0x1C + len(volume)
info = struct.pack("<IIIIIII", base + len(target) + 1, 0x1C, 1, 0x1C, base, 0, base + len(target))
open(sys.argv[1], "wb").write(header + info + volume + target + b"\0")
PY
if command -v lnkinfo > /dev/null; then
    [ "$(lnkinfo "$work/sample.lnk" | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p')" = "$sample" ] ||
        fail "lnkinfo reads another target"
fi
"$blprobe" open "$work/sample.lnk" > "$work/lnk.txt" || fail "shortcut: exit $?"
[ "$(awk -F'\t' '$1 == "Open" { print $3, $4 }' "$work/lnk.txt")" = "$sample 1" ] ||
    fail "shortcut: $(grep '^Open' "$work/lnk.txt")"

# No document: an unsupported file gives an Open event without error; a PDF
# that cannot be read gives one with the error, also without OpenSendEvents.
echo notes > "$work/notes.xyz"
BLPROBE_CONSOLE_LOG=1 "$blprobe" open "$work/notes.xyz" > "$work/notes.txt" 2> "$work/notes.log" ||
    fail "notes.xyz: exit $?"
grep -qF "Fail to open $work/notes.xyz. This file format is not supported!" "$work/notes.log" ||
    fail "notes.xyz: not logged: $(cat "$work/notes.log")"
[ "$(awk -F'\t' '$1 == "Open" { print $4 "|" $5 }' "$work/notes.txt")" = "0|" ] ||
    fail "notes.xyz: $(grep '^Open' "$work/notes.txt")"
grep -q '^doc' "$work/notes.txt" && fail "notes.xyz gave a document"
echo "not a PDF" > "$work/bad.pdf"
"$blprobe" open "$work/bad.pdf" --flags 10 > "$work/bad.txt" && fail "bad.pdf opened"
[ "$(awk -F'\t' '$1 == "Open" { print $4, $5, $6 }' "$work/bad.txt")" = \
    "0 $((0x20004)) Failed to open a document 0x10" ] || fail "bad.pdf: $(grep '^Open' "$work/bad.txt")"
grep -q '^Prepare_To_Open' "$work/bad.txt" && fail "bad.pdf: Prepare_To_Open without OpenSendEvents"
"$blprobe" open "$work/bad.pdf" --async --flags 13 > "$work/bad-async.txt" || fail "bad.pdf as a task: exit $?"
[ "$(lines task "$work/bad-async.txt" | tail -1)" = "fail Task_OpenDocument 1 $((0x20004))" ] ||
    fail "bad.pdf as a task: $(lines task "$work/bad-async.txt")"

echo "document manager checks: $failures failure(s)"
[ "$failures" = 0 ]
