#!/usr/bin/env bash
# docprobe's navigation, attachment, layer and annotation commands judged by
# outside tools: qpdf, poppler (pdfinfo, pdfdetach, pdftoppm), mutool and
# pikepdf.  navigation-checks.sh DOCPROBE PDFPROBE
set -euo pipefail
docprobe=$1; pdfprobe=$2
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A blank page and a page with an outline, both made by pikepdf.
$py - <<'PY'
import pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(612, 792))
pdf.save("blank.pdf")
pdf = pikepdf.new()
for _ in range(4):
    pdf.add_blank_page(page_size=(300, 400))
pdf.pages[1].obj.CropBox = Array([10, 20, 290, 380])
pdf.pages[2].obj.Rotate = -90
pdf.pages[3].obj.TrimBox = Array([250, 350, 50, 50])
with pdf.open_outline() as outline:
    for i, title in enumerate(["One", "Two", "Three"]):
        item = pikepdf.OutlineItem(title, i)
        item.children.append(pikepdf.OutlineItem(title + " a", i))
        item.children.append(pikepdf.OutlineItem(title + " b", i + 1))
        outline.root.append(item)
pdf.save("outlined.pdf")
PY

# Boxes: pdfinfo's values for every page (a crop box, a rotation of -90 and
# an inverted trim box among them).
diff <(pdfinfo -box -f 1 -l 4 outlined.pdf | grep -a -E '^Page +[0-9]+ +[A-Za-z]+Box:') \
  <("$docprobe" boxes outlined.pdf) || fail "boxes differ from pdfinfo"
[ "$("$docprobe" pages outlined.pdf | sed -n 4p | awk '{print $NF}')" = 270 ] || fail "/Rotate -90 does not read 270"

# Attachments: ours listed by qpdf and extracted byte-identical by pdfdetach;
# qpdf's extracted equal to qpdf's own view.
head -c 5000 /dev/urandom > data.bin
"$docprobe" attach blank.pdf attached.pdf "$work/data.bin"
qpdf --check attached.pdf > /dev/null || fail "qpdf --check of the attachment"
grep -q '^data.bin ->' <<< "$(qpdf --list-attachments attached.pdf 2>&1)" || fail "qpdf does not list the attachment"
if qpdf --list-attachments attached.pdf 2>&1 | grep -q WARNING; then fail "qpdf warns about the attachment"; fi
mkdir out && pdfdetach -saveall -o out attached.pdf && cmp out/data.bin data.bin || fail "pdfdetach copy differs"
[ "$("$docprobe" attachments attached.pdf)" = "data.bin 5000" ] || fail "attachments listing"
qpdf --add-attachment data.bin --key=theirs.bin -- blank.pdf theirs.pdf
"$docprobe" extract theirs.pdf theirs.bin ours.bin
qpdf --show-attachment=theirs.bin theirs.pdf > qpdf.bin
cmp ours.bin qpdf.bin || fail "extracted attachment differs from qpdf's"
# An entry that only names an outside file is not served: no copy, no size.
$py - <<'PY'
import pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.open("blank.pdf")
spec = pdf.make_indirect(Dictionary(Type=Name.Filespec, F=String("/etc/hostname")))
pdf.Root.Names = Dictionary(EmbeddedFiles=Dictionary(Names=Array([String("outside"), spec])))
pdf.save("outside.pdf")
PY
[ "$("$docprobe" attachments outside.pdf)" = "outside -" ] || fail "an outside file's size is revealed"
if "$docprobe" extract outside.pdf outside copied 2>/dev/null || [ -e copied ]; then
  fail "an outside file was copied"
fi

# Outline: equal to pikepdf's; edits read back by mutool with every /Count right.
diff <($py "$here/outline-pikepdf.py" outlined.pdf) <("$docprobe" outline outlined.pdf) || fail "outline differs"
"$docprobe" outline outlined.pdf edited.pdf --add 0 "New" --move 0.1 2 --move-under 3 0 --remove 2 --expand 0 \
  --collapse 1
$py "$here/outline-counts.py" edited.pdf || fail "a /Count is wrong after the edits"
mutool show edited.pdf outline 2>/dev/null | cut -f2- | tr -d '\t|+-' | sed 's/#.*//;s/ *$//' > mutool.txt
cat > expected.txt <<'TXT'
"One"
"One a"
"One b"
"New"
"Three"
"Three a"
"Three b"
TXT
diff expected.txt <(cut -d'"' -f2 mutool.txt | sed 's/.*/"&"/') || fail "mutool reads another outline"

# Layers: a radio set {A, B}; B on turns A off; the Not-A square shows.
$py "$here/make-layers.py" layers.pdf
"$docprobe" layers layers.pdf switched.pdf --set B on
pixels() {
  pdftoppm -r 72 "$1" page
  $py - "$@" <<'PY'
import sys
data = open("page-1.ppm", "rb").read()
header = data.split(b"\n", 3)
w, h = map(int, header[1].split())
pix = header[3]
print(" ".join("%d,%d,%d" % tuple(pix[(50 * w + x) * 3:(50 * w + x) * 3 + 3]) for x in (50, 150, 250)))
PY
}
[ "$(pixels layers.pdf)" = "255,0,0 255,255,255 255,255,255" ] || fail "layers before: $(pixels layers.pdf)"
[ "$(pixels switched.pdf)" = "255,255,255 0,0,255 0,255,0" ] || fail "layers after: $(pixels switched.pdf)"

# The fourteen creators on page 1: qpdf clean, subtypes read back by
# pikepdf, and ink inside each rectangle.
in=blank.pdf; i=0; rects=()
for type in Text Ink Square Circle Line PolyLine BlockArrow Stamp Highlight Underline Squiggly StrikeOut Link Redact; do
  x=$((40 + (i % 4) * 140)); y=$((600 - (i / 4) * 150))
  "$docprobe" addannot "$in" "c$i.pdf" --page 1 --type "$type" --rect $x $y $((x + 100)) $((y + 100)) \
    --color 200 0 0 --uri https://example.org/
  rects+=("$type $x $y"); in=c$i.pdf; i=$((i + 1))
done
qpdf --check "$in" > /dev/null || fail "qpdf --check of the annotations"
subtypes=$($py -c "
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
print(' '.join(str(a.Subtype)[1:] for a in pdf.pages[0].Annots if a.Subtype != '/Popup'))" "$in")
[ "$subtypes" = "Text Ink Square Circle Line PolyLine PolyLine Stamp Highlight Underline Squiggly StrikeOut Link Redact" ] ||
  fail "subtypes read back: $subtypes"
pdftoppm -r 72 "$in" drawn
printf '%s\n' "${rects[@]}" | $py -c "
import sys
data = open('drawn-1.ppm', 'rb').read()
header = data.split(b'\n', 3)
w, h = map(int, header[1].split())
pix = header[3]
bad = []
for line in sys.stdin:
    kind, x, y = line.split()
    x, y = int(x), int(y)
    inked = sum(1 for py_ in range(792 - y - 100, 792 - y) for px in range(x, x + 100)
                if pix[(py_ * w + px) * 3:(py_ * w + px) * 3 + 3] != b'\xff\xff\xff')
    if inked == 0:
        bad.append(kind)
sys.exit('nothing drawn for ' + ' '.join(bad) if bad else 0)
" || fail "pixels"

# Annotations listed through the tables equal pdfprobe's (object numbers
# dropped, sorted).
diff <("$pdfprobe" annots "$in" | awk '{$2=""; print}' | sed 's/  / /' | sort) <("$docprobe" annots "$in" | sort) ||
  fail "annots differ from pdfprobe"
echo "navigation checks passed"
