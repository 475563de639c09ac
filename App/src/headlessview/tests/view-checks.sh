#!/usr/bin/env bash
# The controllers on a headless view, through viewprobe, over a document
# made at test time (groff, ps2pdf, pikepdf): links, the action chains, the
# hand tool's drag and focus, note edits with undo, and the drawn page
# against pdftoppm.
#   view-checks.sh VIEWPROBE MODLIST MODULES_DIR
set -euo pipefail
probe=$(realpath -s "$1") # the link itself: its name chooses what zura runs
modlist=$(realpath "$2")
modules=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
cd "$work"
/usr/bin/python3 "$here/make_view_fixture.py" view.pdf bad.pdf
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { # expect FILE LINE: the journal holds the line
  grep -qxF -- "$2" "$1" || fail "$1 lacks '$2'"
}
run() { # run NAME [options] <<< script
  local name=$1; shift
  "$probe" view.pdf "$@" > "$name.out" 2> "$name.err" || fail "$name: viewprobe failed: $(head -3 "$name.err")"
}
order() { # order FILE LINE...: the lines appear in this order
  local file=$1; shift
  /usr/bin/python3 - "$file" "$@" <<'PY' || fail "$file: not in order: ${*}"
import sys
lines = open(sys.argv[1]).read().splitlines()
at = 0
for wanted in sys.argv[2:]:
    at = lines.index(wanted, at) + 1
PY
}

# The module's six services, and a tool that does not exist.
# (modlist itself leaks the loader's records of the modules it unloads.)
ASAN_OPTIONS=detect_leaks=0 "$modlist" "$modules" > modlist.out 2> /dev/null
for name in BLInputService BLPDAnnotService BLPropertiesContext BLSelectionService BLTextSelectionService BLPDActionService; do
  grep -q "^    $name  *created" modlist.out || fail "modlist does not create $name"
done
run notool <<< "tool Zoom"
expect notool.out "notool Zoom"

# Links: an address, a destination, a cyclic chain, a chain through an
# action without a handler, a Launch of a file beside the document.
# Each click starts from page 1 at the top: a link's focus brings it into
# sight, and a release away from the pressed link runs nothing.
run links --answer no <<'SCRIPT'
click @1 100 710
page 1
click @1 100 660
page 1
click @1 100 610
page 1
click @1 100 510
page 1
click @1 100 560
SCRIPT
expect links.out "launch https://example.org/view-check"
order links.out "goto 3" "goto 2" "goto 3" "goto 1" "goto 3" "goto 1"
[ "$(grep -c '^goto' links.out)" = 6 ] || fail "links: $(grep -c '^goto' links.out) gotos, not 6"
expect links.out "log 2 BLPDActionService: No handler registered for 'SubmitForm'."
expect links.out "ask $work/notes.txt"
expect links.out "refuse $work/notes.txt"

# The cyclic tree alone: A, B and C each run once, and the place where B
# leads back to A is reported once at level 2.
run cycle <<< "click @1 100 610"
[ "$(grep '^goto' cycle.out | tr '\n' ' ')" = "goto 2 goto 3 goto 1 " ] || fail "cycle: $(grep '^goto' cycle.out)"
[ "$(grep -c '^log 2 ' cycle.out)" = 1 ] || fail "cycle: $(grep -c '^log 2 ' cycle.out) level-2 lines, not 1"
expect cycle.out "log 2 BLPDActionService: a Next action leads back into its chain; that branch stops"

# A drag over empty space pans the view.
run drag <<'SCRIPT'
view
move 300 500
down 300 500
move 300 400
up 300 400
view
SCRIPT
order drag.out "pan down 300 500" "pan move 300 400" "pan up 300 400"
order drag.out "cursor 3" "cursor 1"
expect drag.out "view 0.00 0.00 1.00"
expect drag.out "view 0.00 100.00 1.00"

# Tab and Shift+Tab, and the focus outline. The document model lists a
# page's links first, then its markup annotations (popup notes are the
# markup annotations' own, not listed): its first annotation is
# the first link, its last the NoZoom stamp.
run focus <<'SCRIPT'
key 9
png tab.png
key 9 shift
SCRIPT
order focus.out "scroll 1 72.00 720.00 200.00 700.00" "scroll 1 100.00 220.00 140.00 200.00"

# A note edited, saved, undone and saved again; the note without a colour.
# Notes are journalled by their index in the page's /Annots (3 and 5: links
# 0-2, each note followed by its popup).
run note <<'SCRIPT'
click @1 310 710
note edited
save edited.pdf
undo
save undone.pdf
click @1 310 660
SCRIPT
expect note.out "popup show 1 3"
expect note.out "changed 2 1 3"
expect note.out "popup show 1 5"
qpdf --check edited.pdf > /dev/null || fail "qpdf finds edited.pdf damaged"
qpdf --check undone.pdf > /dev/null || fail "qpdf finds undone.pdf damaged"
/usr/bin/python3 - <<'PY' || fail "the saved notes"
import pikepdf
edited_pdf, undone_pdf = pikepdf.open("edited.pdf"), pikepdf.open("undone.pdf")
edited = edited_pdf.pages[0].Annots[3]
undone = undone_pdf.pages[0].Annots[3]
assert str(edited.Contents) == "edited", edited.Contents
assert str(edited.M) > "D:2020", edited.M
assert str(undone.Contents) == "first note", undone.Contents
assert str(undone.M).startswith("D:20200101000000"), undone.M
PY

# The page as drawn, against pdftoppm; at zoom 2 the NoZoom stamp.
run draw <<< "png one.png"
run draw2 --zoom 2 <<< "png two.png"
pdftoppm -r 72 -f 1 -l 1 -png view.pdf poppler 2> /dev/null
/usr/bin/python3 - "$here" <<'PY' || fail "the drawn pages"
from PIL import Image
def dark(image, box):
    x0, y0, x1, y1 = box
    points = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if sum(image.getpixel((x, y))[:3]) < 200]
    if not points:
        return None
    xs = [p[0] for p in points]; ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)
ours = Image.open("one.png").convert("RGB")
theirs = Image.open("poppler-1.png").convert("RGB")
h = ours.size[1]
# The stamp: page rectangle 100 400 200 450, y down from the top.
box = (90, h - 460, 210, h - 390)
a, b = dark(ours, box), dark(theirs, box)
assert a and b and all(abs(p - q) <= 1 for p, q in zip(a, b)), (a, b)
# The hidden square (300 400 400 450) is not drawn.
assert dark(ours, (295, h - 455, 405, h - 395)) is None
# The NoZoom stamp (100 200 140 220) keeps its size at its upper-left corner.
two = Image.open("two.png").convert("RGB")
h2 = two.size[1]
nz = dark(two, (190, h2 - 450, 300, h2 - 390))
assert nz and abs(nz[0] - 200) <= 1 and abs(nz[1] - (h2 - 440)) <= 1, nz
assert abs((nz[2] - nz[0] + 1) - 40) <= 1 and abs((nz[3] - nz[1] + 1) - 20) <= 1, nz
# The focus outline on the first link (72 700 200 720): dashed, dark on at
# least 40 % of its pixels, nothing dark beyond 2 px of it.
tab = Image.open("tab.png").convert("RGB")
ht = tab.size[1]
x0, y0, x1, y1 = 72, ht - 720, 200, ht - 700
edge = [(x, y0) for x in range(x0, x1 + 1)] + [(x, y1) for x in range(x0, x1 + 1)] + \
       [(x0, y) for y in range(y0, y1 + 1)] + [(x1, y) for y in range(y0, y1 + 1)]
def near_dark(x, y):
    return any(sum(tab.getpixel((x + dx, y + dy))[:3]) < 200 for dx in (-1, 0, 1) for dy in (-1, 0, 1))
share = sum(near_dark(x, y) for x, y in edge) / len(edge)
assert share >= 0.4, share
outside = dark(tab, (x0 - 8, y0 - 8, x1 + 9, y0 - 2))
assert outside is None, outside
PY

# Hostile links (a 10,000-deep chain, a ring of three, no /Rect, a /Dest to
# no page, a 1 MB URI, a Launch without /F) and Tab over a document without
# annotations: each ends with a status or nothing, in bounded time.
/usr/bin/python3 -c "import pikepdf; p = pikepdf.new(); p.add_blank_page(); p.save('plain.pdf')"
status=0
timeout 60 "$probe" bad.pdf --answer yes > bad.out 2> bad.err <<'SCRIPT' || status=$?
click @1 50 710
page 1
click @1 50 660
page 1
click @1 50 610
page 1
click @1 50 560
page 1
click @1 50 510
click @1 50 640
key 9
key 9 shift
png bad.png
SCRIPT
[ "$status" -le 1 ] || fail "bad.pdf: viewprobe ended with $status"
! grep -q "Sanitizer" bad.err || fail "bad.pdf: $(grep -m1 Sanitizer bad.err)"
goto_count=$(grep -c '^goto 1$' bad.out || true)
[ "$goto_count" -ge 3 ] && [ "$goto_count" -le 4200 ] || fail "bad.pdf: $goto_count gotos"
# A URI too long to open is refused, if the document model keeps its link.
! grep -q '^launch https://example.org/a' bad.out || fail "bad.pdf: the long URI was opened"
status=0
timeout 60 "$probe" plain.pdf > plain.out 2> plain.err <<'SCRIPT' || status=$?
key 9
key 9 shift
png plain.png
SCRIPT
[ "$status" = 0 ] || fail "plain.pdf: viewprobe ended with $status"
! grep -q '^scroll' plain.out || fail "plain.pdf: Tab focused something"

if [ "$failures" -gt 0 ]; then
  echo "$failures view checks failed"
  exit 1
fi
echo "view checks passed"
