#!/usr/bin/env bash
# The Word converter through docprobe convert-word (result codes, cancel and
# partial save, passwords, bad input, nothing half-written, no package
# folder left behind), its main flow checked with outside tools
# (flow_oracle.py) and its pictures (JPEG bytes against qpdf).
#   docxout-checks.sh DOCPROBE
set -euo pipefail
docprobe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
temp="$work/temp"
mkdir -p "$temp"
fail() { echo "FAIL: $*"; exit 1; }

/usr/bin/python3 "$here/make_flow_fixtures.py" "$work"
/usr/bin/python3 - "$work" <<'PY'
import sys
from reportlab.pdfgen import canvas
folder = sys.argv[1]
c = canvas.Canvas(folder + "/five.pdf", pagesize=(612, 792))
for page in range(5):
    c.drawString(72, 700, "Page %d of five" % (page + 1))
    c.showPage()
c.save()
c = canvas.Canvas(folder + "/big.pdf", pagesize=(2000, 1000))
c.drawString(100, 900, "A large page")
c.showPage()
c.save()
PY

# result CODE of a run, its output kept in $work/log
convert() { "$docprobe" convert-word "$@" --temp "$temp" > "$work/log" 2>&1 || true; grep '^result' "$work/log" | cut -d' ' -f2; }
body() { unzip -p "$1" word/document.xml | iconv -f UTF-16 -t UTF-8; }

[ "$(convert "$work/five.pdf" "$work/all.docx")" = 0x0 ] || fail "plain conversion"
grep -qx begin "$work/log" && grep -qx "range 0 100" "$work/log" && grep -qx "end 0" "$work/log" \
  || fail "progress calls"
unzip -tq "$work/all.docx" >/dev/null || fail "unzip -t"
unzip -p "$work/all.docx" word/document.xml > "$work/document.xml"
xmllint --noout "$work/document.xml" || fail "xmllint"

[ "$(convert "$work/five.pdf" "$work/c1.docx" --cancel-at 1)" = 0x70006 ] || fail "cancel at page 1"
[ ! -e "$work/c1.docx" ] || fail "a file after a cancel with nothing saved"
[ "$(convert "$work/five.pdf" "$work/c3.docx" --cancel-at 3 --partial yes)" = 0x70005 ] || fail "partial save"
grep -qx "partial?" "$work/log" || fail "partial save not asked"
[ "$(body "$work/c3.docx" | grep -c '<w:pgSz')" -ge 2 ] || fail "partial document"
[ "$(convert "$work/five.pdf" "$work/c3n.docx" --cancel-at 3 --partial no)" = 0x70006 ] || fail "partial refused"
[ ! -e "$work/c3n.docx" ] || fail "a file after a refused partial save"

qpdf --encrypt user owner 256 -- "$work/five.pdf" "$work/locked.pdf"
[ "$(convert "$work/locked.pdf" "$work/l.docx" --password user)" = 0x0 ] || fail "user password"
[ "$(convert "$work/locked.pdf" "$work/w.docx" --password wrong)" = 0x70002 ] || fail "wrong password"
[ ! -e "$work/w.docx" ] || fail "a file after a wrong password"
echo "no PDF here" > "$work/bad.pdf"
[ "$(convert "$work/bad.pdf" "$work/b.docx")" = 0x70002 ] || fail "damaged input"
touch "$work/plainfile"
[ "$(convert "$work/five.pdf" "$work/plainfile/out.docx")" = 0x70008 ] || fail "unwritable output"
[ -z "$(ls -A "$temp")" ] || fail "the working folder keeps $(ls -A "$temp")"

# The page's output scale follows its UserUnit: a page of two-point units
# is written twice as large, its text at twice the size.
/usr/bin/python3 - "$work" <<'PY'
import sys
import pikepdf
for unit in (1, 2):
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 400]))
    if unit != 1:
        page.obj.UserUnit = unit
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F=font))
    page.obj.Contents = pdf.make_stream(b"BT /F 12 Tf 30 300 Td (Hello unit) Tj ET")
    pdf.pages.append(page)
    pdf.save(sys.argv[1] + "/unit%d.pdf" % unit)
PY
for unit in 1 2; do
  [ "$(convert "$work/unit$unit.pdf" "$work/unit$unit.docx")" = 0x0 ] || fail "UserUnit $unit page"
done
grep -q '<w:pgSz w:w="6000" w:h="8000"/>' <<< "$(body "$work/unit1.docx")" || fail "a 300 x 400 pt page"
grep -q '<w:pgSz w:w="12000" w:h="16000"/>' <<< "$(body "$work/unit2.docx")" || fail "UserUnit 2 does not double the page"
grep -q '<w:sz w:val="48"/>' <<< "$(body "$work/unit2.docx")" || fail "UserUnit 2 does not double the text"

[ "$(convert "$work/big.pdf" "$work/big.docx")" = 0x0 ] || fail "large page"
grep -q '<w:pgSz w:w="31674' <<< "$(body "$work/big.docx")" || fail "a 2000 pt page is not 55.87 cm wide"

# The documents LibreOffice lays out (the main flow's pages and the flow
# table below) are converted first and laid out in one run of the office,
# which each run starts anew; the checks below read its PDFs.
[ "$(convert "$work/paragraphs.pdf" "$work/paragraphs.docx")" = 0x0 ] || fail "paragraphs page"
[ "$(convert "$work/numbered.pdf" "$work/numbered.docx")" = 0x0 ] || fail "numbered pages"
[ "$(convert "$work/two-columns.pdf" "$work/two-columns.docx")" = 0x0 ] || fail "two-column page"
# The page of the flow table checked further below.
/usr/bin/python3 - "$work" <<'PY'
import sys
from reportlab.lib import colors
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle
styles = getSampleStyleSheet()
rows = [["Name", "Count", "Unit"], ["alpha", "12", "kg"], ["beta", "7", "m"], ["gamma", "30", "s"]]
table = Table(rows, colWidths=[120, 80, 60])
table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black)]))
story = [Paragraph("Text above the table, a line of the flow.", styles["BodyText"]), table,
         Paragraph("Text below the table, another line of the flow.", styles["BodyText"])]
SimpleDocTemplate(sys.argv[1] + "/flowtable.pdf").build(story)
PY
[ "$(convert "$work/flowtable.pdf" "$work/flowtable.docx")" = 0x0 ] || fail "flow table page"
if command -v soffice > /dev/null; then
  soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf --outdir "$work/laid-out" \
    "$work/paragraphs.docx" "$work/numbered.docx" "$work/two-columns.docx" "$work/flowtable.docx" > /dev/null 2>&1
fi
# --laid-out PDF for flow_oracle.py when the office made one of NAME.docx
laid_out() { [ -f "$work/laid-out/$1.pdf" ] && echo "--laid-out $work/laid-out/$1.pdf" || true; }
/usr/bin/python3 "$here/flow_oracle.py" "$work/paragraphs.pdf" "$work/paragraphs.docx" $(laid_out paragraphs) || fail "main flow"
# The block of a page's floating objects stands before its flow and must
# not push the flow down.
/usr/bin/python3 "$here/flow_oracle.py" "$work/numbered.pdf" "$work/numbered.docx" $(laid_out numbered) --max-vertical-offset 0.15 \
  || fail "flow under floating objects"
# Each band of the two-column page is a section whose newspaper columns
# start at the band's left margin and run to the page's right edge (right
# margin 0); LibreOffice spreads such columns over the whole text width, so
# its column edges and word positions are printed rather than held to
# 0.3 cm; the columns the DOCX writes are.
/usr/bin/python3 "$here/flow_oracle.py" "$work/two-columns.pdf" "$work/two-columns.docx" $(laid_out two-columns) --columns \
  --max-distance 1.5 || fail "two columns"
# Pictures: a ReportLab page's JPEG keeps its bytes (qpdf's raw stream
# data); the picture fixture (every kind of image placement, shadings,
# damaged images, drawings with a clipped one as a picture, a group cut in
# two by a link) converts with one media part per picture, a shape for each
# picture and drawing, and no temporary picture left behind.
/usr/bin/python3 "$here/make_picture_fixtures.py" "$work/pictures"
/usr/bin/python3 - "$work" <<'PY'
import sys
from reportlab import rl_config
rl_config.useA85 = 0
from reportlab.pdfgen import canvas
folder = sys.argv[1]
c = canvas.Canvas(folder + "/photo.pdf", pagesize=(612, 792))
c.drawImage(folder + "/pictures/rgb.jpg", 72, 400, 225, 150)
c.showPage()
c.save()
PY
[ "$(convert "$work/photo.pdf" "$work/photo.docx")" = 0x0 ] || fail "photo page"
image=$(/usr/bin/python3 -c "
import pikepdf, sys
pdf = pikepdf.open(sys.argv[1])
print(next(o.objgen[0] for o in pdf.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == '/Image'))
" "$work/photo.pdf")
qpdf --show-object="$image" --raw-stream-data "$work/photo.pdf" > "$work/photo.jpeg"
unzip -p "$work/photo.docx" word/media/image1.jpeg | cmp -s - "$work/photo.jpeg" || fail "JPEG bytes not passed through"
[ "$(convert "$work/pictures/pictures.pdf" "$work/pictures.docx")" = 0x0 ] || fail "picture fixture"
[ "$(unzip -l "$work/pictures.docx" | grep -c 'word/media/')" = 12 ] || fail "picture fixture's media parts"
[ "$(body "$work/pictures.docx" | grep -c '<v:shape ')" -ge 14 ] || fail "picture fixture's shapes"
[ -z "$(ls -A "$temp")" ] || fail "the working folder keeps pictures $(ls -A "$temp")"
# A table that stands in the text flow (made and converted above) is a
# table of the body, which a program reading the document's tables finds
# (python-docx), at its place once LibreOffice lays the page out.
/usr/bin/python3 - "$work/flowtable.docx" <<'PY' || fail "python-docx finds no table of the body"
import sys
import docx
tables = docx.Document(sys.argv[1]).tables
assert len(tables) == 1, len(tables)
cells = [[c.text.strip() for c in row.cells] for row in tables[0].rows]
assert cells == [["Name", "Count", "Unit"], ["alpha", "12", "kg"], ["beta", "7", "m"], ["gamma", "30", "s"]], cells
PY
if command -v soffice > /dev/null; then
  /usr/bin/python3 - "$work/flowtable.pdf" "$work/laid-out/flowtable.pdf" <<'PY' || fail "the flow table's words off their place"
import re, subprocess, sys
def words(path):
    out = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True).stdout
    return [(m.group(5), (float(m.group(1)) + float(m.group(3))) / 2, (float(m.group(2)) + float(m.group(4))) / 2)
            for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', out)]
source, laid = words(sys.argv[1]), words(sys.argv[2])
cm = 72 / 2.54
near = sum(1 for w, x, y in source if any(v == w and ((x - a) ** 2 + (y - b) ** 2) ** 0.5 <= cm for v, a, b in laid))
print("flow table: %d of %d words within 1 cm" % (near, len(source)))
assert near == len(source)
PY
fi
# The tables chapter of the ReportLab user guide, where each cell names its
# own row and column; left out when the guide is not installed.
guide=/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf
if [ -f "$guide" ]; then
  [ "$(convert "$guide" "$work/tables.docx" --pages 85-89)" = 0x0 ] || fail "the guide's tables"
  /usr/bin/python3 "$here/table_oracle.py" "$work/tables.docx" || fail "the guide's table cells"
fi
echo "docxout checks passed"
