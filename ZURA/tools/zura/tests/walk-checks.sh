#!/usr/bin/env bash
# docprobe walk on a fixture of paths, clips, colours, text, a form and
# images (an inline one, a stencil mask), judged by mutool trace and
# pdfimages -list.
set -euo pipefail
docprobe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# The fixtures' file writer: numbered objects, a cross-reference table.
cat >"$work/fixture_pdf.py" <<'PY'
def write_pdf(path, objects):
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(path, "wb").write(out)


def stream(head, body):
    """A stream object: HEAD its dictionary without /Length."""
    return head[:-2] + b" /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"


def write_page(path, page, content, more=(), catalog=b"", box=b"0 0 200 200"):
    """A file of one page: PAGE the entries its dictionary adds, CONTENT its
    content stream (object 4), MORE the objects from 5 on."""
    write_pdf(path, [
        b"<< /Type /Catalog /Pages 2 0 R " + catalog + b">>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [" + box + b"] /Contents 4 0 R " + page + b" >>",
        stream(b"<< >>", content)] + list(more))
PY
export PYTHONPATH=$work
# The walk of a fixture's every page agrees with mutool trace.
agrees() {
  local walk
  walk=$(/usr/bin/python3 "$here/walk-compare.py" "$docprobe" "$1")
  echo "$walk"
  grep -qx "agree 1 of 1" <<<"$walk"
}
/usr/bin/python3 - "$work/fixture.pdf" <<'PY'
import sys
from fixture_pdf import write_pdf
content = b"""q 1 0 0 rg 10 10 80 40 re f Q
q 0.2 0.4 0.6 RG 4 w 20 100 m 60 140 70 100 120 150 c 130 100 140 110 v 150 120 160 100 y S Q
q 0 0 100 100 re W* n 0 0.5 0 rg 50 50 m 90 90 l 10 90 l h f
0.5 g BT /F1 12 Tf 1 0 0 1 20 60 Tm 3 Ts (Walk) Tj 10 TL (text) ' ET Q
q 2 0 0 2 100 100 cm /Fm Do Q
q 30 0 0 20 150 20 cm BI /W 4 /H 2 /BPC 8 /CS /RGB ID """ + bytes(range(24)) + b"""
EI Q
q 20 0 0 20 150 60 cm /Im Do Q
q 0 0 1 rg 10 0 0 10 170 170 cm BI /W 8 /H 1 /IM true ID \xaa
EI Q
"""
form = b"0 0 1 rg 0 0 20 20 re f BT /F1 8 Tf 2 2 Td (in a form) Tj ET"
image = bytes(range(0, 250, 10))
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> "
    b"/XObject << /Fm 6 0 R /Im 7 0 R >> >> /Contents 4 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    b"<< /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Matrix [1 0 0 1 5 5] "
    b"/Resources << /Font << /F1 5 0 R >> >> /Length %d >>\nstream\n" % len(form) + form + b"\nendstream",
    b"<< /Type /XObject /Subtype /Image /Width 5 /Height 5 /BitsPerComponent 8 /ColorSpace /DeviceGray "
    b"/Length %d >>\nstream\n" % len(image) + image + b"\nendstream",
]
write_pdf(sys.argv[1], objects)
PY
walk=$(/usr/bin/python3 "$here/walk-compare.py" "$docprobe" "$work/fixture.pdf")
echo "$walk"
grep -qx "agree 1 of 1" <<<"$walk"
images=$(/usr/bin/python3 "$here/images-compare.py" "$docprobe" "$work/fixture.pdf")
echo "$images"
grep -qx "images agree 1 of 1" <<<"$images"
# Every kind of drawing call shows up.
lines=$("$docprobe" walk "$work/fixture.pdf" 1)
for kind in fill stroke clip glyph image; do
  grep -q "^$kind " <<<"$lines" || { echo "no $kind line"; exit 1; }
done
[ "$(grep -c '^image ' <<<"$lines")" = 3 ] || { echo "expected 3 images"; exit 1; }

# Clips and paints the walk must not lose or double, against mutool trace:
# a clip set inside marked content and never restored (it holds after the
# group, shown once); W written before the path's segments; a form whose
# colour spaces mupdf sets and gives back (that is no annotation to cut
# at); fills and strokes with a shading pattern, a coloured tiling pattern
# and an uncoloured one under its own matrix (the path clips, the cell is
# walked once, in the pattern's colour); a soft mask whose own clip and
# fill make the mask and draw nothing.
/usr/bin/python3 - "$work/paints.pdf" <<'PY'
import sys
from fixture_pdf import stream, write_page
content = b"""/Artifact BMC q 0 0 200 190 re W n EMC
/P BMC 0 0 1 rg 10 10 20 20 re f EMC
q W 30 30 m 80 30 l 80 80 l n 0 1 0 rg 20 20 70 70 re f Q
q 1 0 0 1 100 0 cm /Fm Do Q 0.5 g 120 20 10 10 re f
/Pattern cs /P1 scn 0 100 50 50 re f
/Pattern CS /P2 SCN 4 w 60 160 m 100 160 l S
/CS0 cs 1 0 0 /P3 scn 100 100 40 40 re f
q /GS1 gs 0 0 1 rg 150 10 30 30 re f Q
"""
form = b"/X cs 1 0 0 sc 0 0 10 10 re f"
tile = b"0 1 0 rg 0 0 5 5 re f"
cell = b"1 1 4 4 re f"
mask = b"q 140 0 60 60 re W n 1 g 140 0 60 60 re f Q"
write_page(sys.argv[1], b"/Resources << /XObject << /Fm 5 0 R >> "
           b"/ColorSpace << /CS0 [/Pattern /DeviceRGB] >> /Pattern << /P1 6 0 R /P2 7 0 R /P3 8 0 R >> "
           b"/ExtGState << /GS1 << /SMask << /Type /Mask /S /Luminosity /G 9 0 R >> >> >> >>", content, [
    stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /ColorSpace << /X /DeviceRGB >> >> >>",
           form),
    b"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 50 0] "
    b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>",
    stream(b"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >> >>",
           tile),
    stream(b"<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
           b"/Matrix [2 0 0 2 3 4] /Resources << >> >>", cell),
    stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] "
           b"/Group << /S /Transparency /CS /DeviceRGB >> /Resources << >> >>", mask)])
PY
agrees "$work/paints.pdf"
lines=$("$docprobe" walk "$work/paints.pdf" 1)
# Three pattern paints clip, the page and the form each once more.
[ "$(grep -c '^clip ' <<<"$lines")" = 6 ] || { echo "expected 6 clips"; exit 1; }
grep -qx "fill nonzero FF0000 m 5.000 6.000 l 13.000 6.000 l 13.000 14.000 l 5.000 14.000 h h" <<<"$lines" \
  || { echo "the uncoloured cell is not walked in its colour"; exit 1; }
# Paths mupdf stores otherwise than they are written: curves whose control
# points add nothing (kept as lines), lines to the current point (also
# after a close, also shorter than our three decimals show), and points far
# out, where 32-bit floats hold fewer decimals than are printed.
/usr/bin/python3 - "$work/shapes.pdf" <<'PY'
import sys
from fixture_pdf import write_page
content = b"""10 10 m 10 10 10 10 10 10 c 10 10 10 10 10 10 c 50 10 l 50 10 50 10 80 40 c
80 40 90 50 90 50 c 90 50 90 50 100 60 c 100 60.0004 l h 10 10 l S
q 2.01537 0 0 2.01537 50.20662 90.3 cm -16323 -16323 m -16323 16323 l 16323 16323 l 16323 -16323 l h
10 10 m 20 10 l 20 20 l h W* n 0 0 1 rg 0 0 200 200 re f Q
"""
write_page(sys.argv[1], b"", content)
PY
agrees "$work/shapes.pdf"
# A page with an annotation that mupdf draws after the content: the walk
# is of the content alone, which ends where the annotation begins, not
# where a form gives its colour spaces back.
/usr/bin/python3 - "$work/annotated.pdf" <<'PY'
import sys
from fixture_pdf import stream, write_page
content = b"/Fm Do 0 0 1 rg 50 50 20 20 re f"
form = b"/X cs 1 0 0 sc 0 0 10 10 re f"
appearance = b"0 1 0 rg 0 0 40 40 re f 0 0 m 40 40 l S"
write_page(sys.argv[1], b"/Resources << /XObject << /Fm 5 0 R >> >> "
           b"/Annots [<< /Type /Annot /Subtype /Square /Rect [100 100 140 140] /AP << /N 6 0 R >> >>]", content, [
    stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /ColorSpace << /X /DeviceRGB >> >> >>",
           form),
    stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] >>", appearance)])
PY
agrees "$work/annotated.pdf"
# Content of a layer that the default configuration hides (marked content
# and a form with its own /OC) is not drawn, so not walked.
/usr/bin/python3 - "$work/layers.pdf" <<'PY'
import sys
from fixture_pdf import stream, write_page
content = b"/OC /L1 BDC 1 0 0 rg 0 0 50 50 re f EMC /Fm Do /OC /L2 BDC 0 0 1 rg 60 60 20 20 re f EMC"
form = b"0 1 0 rg 100 100 20 20 re f"
write_page(sys.argv[1], b"/Resources << /Properties << /L1 6 0 R /L2 7 0 R >> /XObject << /Fm 5 0 R >> >>", content, [
    stream(b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /OC 6 0 R >>", form),
    b"<< /Type /OCG /Name (hidden) >>",
    b"<< /Type /OCG /Name (shown) >>"], catalog=b"/OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [6 0 R] >> >> ")
PY
agrees "$work/layers.pdf"
[ "$("$docprobe" walk "$work/layers.pdf" 1 | grep -c '^fill ')" = 1 ] || { echo "hidden layers are walked"; exit 1; }
# Turned pages: mupdf's device space turns clockwise by /Rotate.
for rotate in 90 180 270; do
  /usr/bin/python3 - "$work/turned.pdf" "$rotate" <<'PY'
import sys
from fixture_pdf import write_page
content = b"0 0 1 rg 10 20 30 40 re f 1 0 0 RG 50 60 m 150 250 l S"
write_page(sys.argv[1], b"/CropBox [5 5 190 290] /Rotate " + sys.argv[2].encode(), content, box=b"0 0 200 300")
PY
  echo "rotate $rotate:"
  agrees "$work/turned.pdf"
done

# The characters of text without a full ToUnicode map, against mutool's:
# TeX glyph names that Adobe's list lacks, suffixed and ligature names, and
# a map that lists only a ligature (the other codes read by glyph name)
# behind a CMap name written as a file path.
/usr/bin/python3 - "$work/names.pdf" <<'PY'
import sys
from fixture_pdf import write_pdf
content = b"BT /F1 12 Tf 20 100 Td (\\001\\002\\003ABC) Tj ET BT /F2 12 Tf 20 60 Td (ABC\\013) Tj ET"
cmap = b"""/CIDInit /ProcSet findresource begin 12 dict begin begincmap
/CMapName //home/user/.fonts/Some Font/Font.otf,000-UTF16 def /CMapType 2 def
1 begincodespacerange <00> <FF> endcodespacerange
1 beginbfchar <0B> <FB00> endbfchar
endcmap CMapName currentdict /CMap defineresource pop end end"""
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
    b"/Contents 4 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /CMSY10 /FontDescriptor 8 0 R /FirstChar 1 /LastChar 67 /Widths ["
    + b" ".join([b"500"] * 67) + b"] /Encoding << /Differences [1 /angbracketleft /circlecopyrt /visiblespace "
    b"65 /angbracketright.alt /uni0041_uni0042 /ct] >> >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /ToUnicode 7 0 R >>",
    b"<< /Length %d >>\nstream\n" % len(cmap) + cmap + b"\nendstream",
    b"<< /Type /FontDescriptor /FontName /CMSY10 /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
    b"/Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 >>",
]
write_pdf(sys.argv[1], objects)
PY
walk=$(/usr/bin/python3 "$here/walk-compare.py" "$docprobe" "$work/names.pdf")
echo "$walk"
grep -qx "agree 1 of 1" <<<"$walk"
# "ct" stands for two characters, which one glyph's character cannot hold:
# it is not read as "c", or writing "c" would find the ligature.
! grep -q "^glyph 0063 " < <("$docprobe" walk "$work/names.pdf" 1) || { echo "ct is read as c"; exit 1; }
# How mutool's trace is read, and text the page loader must leave in place:
# pages turned by 90 and 270 degrees; the same text drawn twice in the same
# way (a path between and not) and once filled and stroked; text running up
# the page in a Type 3 font whose widths are no whole thousandths, with TJ
# adjustments; a form that sets its own default colour spaces, then text;
# a letter drawn inside a wider glyph that starts left of it; vertical
# writing, with position vectors given and by default.
/usr/bin/python3 - "$work/reading.pdf" <<'PY'
import sys
from fixture_pdf import write_pdf
pages = [
    (b"BT /F1 12 Tf 20 100 Td (Turned page) Tj ET 0 0 1 rg 10 10 30 20 re f", 90),
    (b"BT /F1 12 Tf 20 100 Td (Turned page) Tj ET 0 0 1 rg 10 10 30 20 re f", 270),
    (b"BT /F1 10 Tf 20 150 Td (twice) Tj ET 1 0 0 rg 10 10 5 5 re f 0 g BT /F1 10 Tf 20 150 Td (twice) Tj ET "
     b"BT /F1 10 Tf 20 120 Td (again) Tj ET BT /F1 10 Tf 20 120 Td (again) Tj ET "
     b"BT 2 Tr /F1 10 Tf 20 90 Td (outlined) Tj ET", 0),
    (b"BT /F3 17.2154 Tf 0 1 -1 0 150 20 Tm [(mamamamam) 26 (mamamama) -313 (mamamama)] TJ ET", 0),
    (b"q 1 0 0 1 10 10 cm /Fm Do Q BT /F1 10 Tf 20 150 Td (after the form) Tj ET", 0),
    (b"BT /F1 9.9626 Tf 102.5862 41.5505 Td (c) Tj /F3 9.9626 Tf -2.7674 -0.3003 Td (m) Tj "
     b"/F1 9.9626 Tf 9.9627 0 Td (2010 Someone) Tj ET", 0),
    (b"BT /F4 12 Tf 100 180 Td <0041004200430044> Tj ET", 0),
]
n = len(pages)
first = 3
objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
           b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % (first + 2 * i) for i in range(n)), n)]
fonts = first + 2 * n
for i, (content, rotate) in enumerate(pages):
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate %d /Resources << /Font << "
                   b"/F1 %d 0 R /F3 %d 0 R /F4 %d 0 R >> /XObject << /Fm %d 0 R >> >> /Contents %d 0 R >>"
                   % (rotate, fonts, fonts + 1, fonts + 4, fonts + 3, first + 2 * i + 1))
    objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
glyph = b"0 0 0 -30 109 100 d1 2 -30 100 130 re f"
form = b"0 0 1 rg 0 0 20 20 re f BT /F1 8 Tf 2 2 Td (in a form) Tj ET"
objects += [
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.00697 0 0 0.00697 0 0] /FontBBox [0 -30 145 100] "
    b"/FirstChar 97 /LastChar 109 /Widths [97.37 0 0 0 0 0 0 0 0 0 0 0 143.47] "
    b"/Encoding << /Differences [97 /a 109 /m] >> /CharProcs << /a %d 0 R /m %d 0 R >> /Resources << >> >>"
    % (fonts + 2, fonts + 2),
    b"<< /Length %d >>\nstream\n" % len(glyph) + glyph + b"\nendstream",
    b"<< /Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /Font << /F1 %d 0 R >> "
    b"/ColorSpace << /DefaultRGB /DeviceRGB /DefaultGray /DeviceGray >> >> /Length %d >>\nstream\n"
    % (fonts, len(form)) + form + b"\nendstream",
    b"<< /Type /Font /Subtype /Type0 /BaseFont /Vertical /Encoding /Identity-V /DescendantFonts [%d 0 R] >>"
    % (fonts + 5),
    b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Vertical /CIDSystemInfo << /Registry (Adobe) "
    b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 /W [65 [500 600]] "
    b"/DW2 [880 -1000] /W2 [66 [-900 250 800]] >>" % (fonts + 6),
    b"<< /Type /FontDescriptor /FontName /Vertical /Flags 4 /FontBBox [0 -120 1000 880] /ItalicAngle 0 "
    b"/Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
]
write_pdf(sys.argv[1], objects)
PY
walk=$(/usr/bin/python3 "$here/walk-compare.py" "$docprobe" "$work/reading.pdf")
echo "$walk"
grep -qx "agree 7 of 7" <<<"$walk"
echo ok
