"""Writes the renderer's vector fixtures: small PDFs whose pages each show
one kind of drawing (fills, strokes, clips, blend modes, forms with
opacity, text render modes).

  make-fixtures.py OUTDIR
"""
import os
import sys


def pdf(pages, resources, extra=(), media="0 0 300 200"):
    """A PDF of pages (content strings) sharing one resource dictionary;
    `extra` objects are numbered after the pages' objects from 100 on."""
    objects = {}
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>"
    kids = []
    for i, content in enumerate(pages):
        page, stream = 10 + 2 * i, 11 + 2 * i
        kids.append("%d 0 R" % page)
        objects[page] = ("<< /Type /Page /Parent 2 0 R /MediaBox [%s] /Resources 3 0 R "
                         "/Contents %d 0 R >>" % (media, stream))
        data = content.encode("latin-1")
        objects[stream] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    objects[2] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(pages))
    objects[3] = resources
    for number, body in extra:
        objects[number] = body
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        body = objects[number]
        if isinstance(body, str):
            body = body.encode("latin-1")
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        if number in offsets:
            out += b"%010d 00000 n \n" % offsets[number]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def stream(dictionary, data):
    return ("%s /Length %d >>\nstream\n" % (dictionary, len(data))) + data + "\nendstream"


STAR = "150 180 m 180 20 l 20 120 l 280 120 l 120 20 l h"

FILLS = [
    # rectangles, a curve and the two fill rules of a self-crossing star
    "1 0 0 rg 20 20 100 60 re f 0 0 1 rg 60 50 100 60 re f "
    "0 0.6 0 rg 200 40 m 260 40 280 120 220 160 c 180 120 200 40 y h f",
    "0.2 0.4 0.8 rg " + STAR + " f",
    "0.8 0.4 0.2 rg " + STAR + " f*",
    # gray, CMYK and fill-and-stroke with the even-odd rule
    "0.5 g 10 10 80 80 re f 0 1 1 0 k 100 10 80 80 re f "
    "1 1 0 RG 4 w 0.3 0.8 0.3 rg 200 20 m 290 20 l 245 180 l h 220 60 m 270 60 l 245 120 l h B*",
]

STROKES = [
    # caps butt, round, square on thick lines
    "0 0 0 RG 16 w 0 J 40 40 m 260 40 l S 1 J 40 100 m 260 100 l S 2 J 40 160 m 260 160 l S",
    # joins miter, round, bevel
    "0.1 0.3 0.7 RG 14 w 0 j 20 40 m 60 160 l 100 40 l S 1 j 110 40 m 150 160 l 190 40 l S "
    "2 j 200 40 m 240 160 l 280 40 l S",
    # dashes with phases and a closed stroke with a small miter limit
    "0 0 0 RG 3 w [12 6] 0 d 20 30 m 280 30 l S [12 6] 6 d 20 60 m 280 60 l S "
    "[2 4 8 4] 0 d 20 90 m 280 90 l S [] 0 d "
    "1 0 0 RG 8 w 1.2 M 40 150 m 150 190 l 260 150 l h S",
    # a stroke under a scaling matrix
    "q 2 0 0 0.5 0 0 cm 0 0.5 0 RG 6 w 20 100 m 130 300 l S Q",
]

CLIPS = [
    # a rectangle clip, then an even-odd clip of the star
    "q 50 50 200 100 re W n 1 0 0 rg 0 0 300 200 re f Q",
    "q " + STAR + " W* n 0 0 1 rg 0 0 300 200 re f Q",
    "q " + STAR + " W n 0 0.5 0 rg 0 0 300 200 re f Q",
    # nested clips: a circle-ish curve inside a rectangle
    "q 30 30 240 140 re W n 150 100 m 250 100 l 250 180 150 180 150 100 c W n "
    "0.6 0 0.6 rg 0 0 300 200 re f Q 0 0 0 RG 2 w 30 30 240 140 re S",
]

BLENDS = []
for mode in ("Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Exclusion", "Overlay"):
    BLENDS.append("0.9 0.6 0.1 rg 30 30 150 120 re f q /GS%s gs 0.1 0.4 0.9 rg 120 60 150 120 re f Q" % mode)
BLEND_STATES = " ".join("/GS%s << /BM /%s >>" % (m, m) for m in
                        ("Normal", "Multiply", "Screen", "Darken", "Lighten", "Difference", "Exclusion", "Overlay"))

FORMS = [
    # a form drawn twice, moved and scaled; its box clips it
    "/Fm1 Do q 0.5 0 0 0.5 150 100 cm /Fm1 Do Q",
    # fill alpha 0.95 without a group: opaque; 0.9: a 90 % layer; 0.5 on the same
    "0 0 0 rg 0 90 300 20 re f q /GSa95 gs /Fm1 Do Q",
    "0 0 0 rg 0 90 300 20 re f q /GSa90 gs /Fm1 Do Q",
    # at 0.5 a form of shapes that do not overlap each other (where they
    # overlap, the layer composites them once where pdftocairo blends each)
    "0 0 0 rg 0 90 300 20 re f q /GSa50 gs 0.2 0.2 0.9 rg 40 40 220 120 re f /Fm2 Do Q",
    # a form without a group drawn under a blend mode: its content starts
    # from the Do's graphics state, so each of its shapes and its shading
    # blends with what lies below (and the shapes with each other)
    "0.9 0.6 0.1 rg 0 60 300 80 re f q /GSMultiply gs /Fm1 Do Q",
    "0.9 0.6 0.1 rg 0 60 300 80 re f q /GSScreen gs /Fm3 Do Q",
    # a blend mode the content sets itself wins; a form with a group is
    # composited as a whole with the Do's blend mode
    "0.9 0.6 0.1 rg 0 60 300 80 re f q /GSScreen gs /Fm4 Do Q",
    "0.9 0.6 0.1 rg 0 60 300 80 re f q /GSDifference gs /Fm5 Do Q",
]
FORM_CONTENT = "1 0 0 rg -20 -20 200 200 re f 0 0 1 rg 20 20 60 60 re f 0 g 4 w 0 0 m 160 160 l S"

TEXT = [
    # the render modes: fill, stroke, both, invisible; 4-7 add the text to the clip
    "BT /F1 28 Tf 10 160 Td 0 Tr (Fill) Tj 1 Tr 0.8 w 90 0 Td (Stroke) Tj 2 Tr 1 0 0 rg 110 0 Td (Both) Tj "
    "ET BT /F1 28 Tf 3 Tr 10 120 Td (Invisible) Tj ET",
    "q BT /F1 48 Tf 4 Tr 0 0 1 rg 10 110 Td (Clip) Tj ET 0 0.6 0 rg 0 100 300 60 re f Q "
    "q BT /F1 48 Tf 7 Tr 10 30 Td (Seven) Tj ET 0.8 0 0 rg 0 20 300 60 re f Q",
    "BT /F2 22 Tf 10 150 Td (Times Roman 123) Tj /F3 18 Tf 0 -40 Td 150 Tz (Courier wide) Tj "
    "100 Tz 5 Ts (risen) Tj 0 Ts /F1 14 Tf 2 Tc 0 -40 Td (Char spacing) Tj 0 Tc 8 Tw 0 -30 Td (Word spacing here) Tj ET",
    "q 0.7 0.5 -0.5 0.7 120 20 cm BT /F1 30 Tf 0 0 Td (Turned) Tj ET Q",
]

RESOURCES = ("<< /ExtGState << %s /GSa95 << /ca 0.95 >> /GSa90 << /ca 0.9 >> /GSa50 << /ca 0.5 >> >> "
             "/XObject << /Fm1 100 0 R /Fm2 104 0 R /Fm3 106 0 R /Fm4 107 0 R /Fm5 108 0 R >> "
             "/Shading << /Ax 105 0 R >> "
             "/Font << /F1 101 0 R /F2 102 0 R /F3 103 0 R >> >>" % BLEND_STATES)
EXTRA = [
    (100, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 160 160] /Matrix [1 0 0 1 20 20]", FORM_CONTENT)),
    (101, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
    (102, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"),
    (103, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"),
    (104, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 160]",
                 "1 0 0 rg 10 10 60 60 re f 0 0.6 0 rg 100 80 60 60 re f")),
    (105, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 280 0] "
          "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.2 0.9] /C1 [0.2 0.8 0.3] /N 1 >> >>"),
    (106, stream("<< /Type /XObject /Subtype /Form /BBox [10 20 290 180] /Resources 3 0 R",
                 "q 20 30 260 140 re W n /Ax sh Q 0.8 0.1 0.1 rg 120 40 60 120 re f")),
    (107, stream("<< /Type /XObject /Subtype /Form /BBox [10 20 290 180] /Resources 3 0 R",
                 "0.1 0.4 0.9 rg 30 30 120 140 re f q /GSMultiply gs 0.1 0.4 0.9 rg 150 30 120 140 re f Q")),
    (108, stream("<< /Type /XObject /Subtype /Form /BBox [10 20 290 180] "
                 "/Group << /S /Transparency >> /Resources 3 0 R",
                 "q 20 30 260 140 re W n /Ax sh Q 0.8 0.1 0.1 rg 120 40 60 120 re f")),
]

# Type 3 "d1" glyphs (a filled square, a one-bit stencil image, a stroked bar)
# set red inside and must paint in the text's blue fill colour, the bar too
# (the text's stroke colour is green).
TYPE3_GLYPHS = [
    "1000 0 0 0 1000 1000 d1 1 0 0 rg 0 0 1000 1000 re f",
    "1000 0 0 0 1000 1000 d1 1 0 0 rg 1000 0 0 1000 0 0 cm "
    "BI /IM true /W 4 /H 4 /BPC 1 ID \x60\x90\x90\x60 EI",
    "1000 0 0 0 1000 1000 d1 1 0 0 RG 300 w 0 500 m 1000 500 l S",
]
TYPE3 = [
    "0 0 1 rg 0 0.6 0 RG BT /T3 50 Tf 20 60 Td (abc) Tj ET",
    # invisible text (modes 3 and 7) paints nothing, whatever its font; mode
    # 7 clips to what the glyph procedures paint
    "0 0 1 rg BT /T3 50 Tf 3 Tr 20 120 Td (abc) Tj ET "
    "q BT /T3 50 Tf 7 Tr 20 20 Td (abc) Tj ET 0.9 0.6 0.1 rg 0 0 300 100 re f Q",
]
TYPE3_RESOURCES = "<< /Font << /T3 100 0 R >> >>"
TYPE3_EXTRA = [
    (100, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 101 0 R /b 102 0 R /c 103 0 R >> "
          "/Encoding << /Type /Encoding /Differences [97 /a /b /c] >> "
          "/FirstChar 97 /LastChar 99 /Widths [1200 1200 1200] /Resources << >> >>"),
] + [(101 + i, stream("<<", glyph)) for i, glyph in enumerate(TYPE3_GLYPHS)]


# Knockout groups: each element composites onto the group's initial
# backdrop (nothing for an isolated group, what lies under a non-isolated
# one), not onto the group's earlier elements, and replaces them under its
# shape only.
KNOCKOUT = [
    # isolated: half-transparent blue over the red shows the grey page
    "0.5 g 0 0 300 200 re f /Ki Do",
    # a form inside the group knocks out what lies under what it paints
    "0.9 0.6 0.1 rg 0 60 300 80 re f /Kf Do",
]
# Non-isolated: the blue multiplies with the page's stripes, not with the
# red (pdftocairo multiplies it with the red; mutool is the judge).
KNOCKOUT_BLEND = ["0.9 0.6 0.1 rg 0 0 300 72 re f 0.2 0.7 0.9 rg 0 120 300 80 re f /Kn Do"]
KNOCKOUT_ELEMENTS = "1 0 0 rg 30 30 160 140 re f /A50 gs 0 0 1 rg 110 50 160 100 re f"
KNOCKOUT_RESOURCES = ("<< /ExtGState << /A50 << /ca 0.5 >> /Mul << /BM /Multiply >> >> "
                      "/XObject << /Ki 100 0 R /Kn 101 0 R /Kf 103 0 R /Inner 104 0 R >> >>")
KNOCKOUT_EXTRA = [
    (100, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources 3 0 R "
                 "/Group << /S /Transparency /I true /K true >>", KNOCKOUT_ELEMENTS)),
    (101, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources 3 0 R "
                 "/Group << /S /Transparency /K true >>",
                 "1 0 0 rg 24 24 144 144 re f /Mul gs 0.3 0.3 1 rg 120 0 144 192 re f")),
    (103, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources 3 0 R "
                 "/Group << /S /Transparency /I true /K true >>",
                 "1 0 0 rg 20 30 260 140 re f /Inner Do")),
    (104, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources 3 0 R "
                 "/Group << /S /Transparency /I true >>",
                 "0 0 1 rg 60 50 60 100 re f 0 0.6 0 rg 180 50 60 100 re f")),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, pages in (("fills", FILLS), ("strokes", STROKES), ("clips", CLIPS), ("blends", BLENDS),
                        ("forms", FORMS), ("text", TEXT)):
        with open(os.path.join(out, name + ".pdf"), "wb") as f:
            f.write(pdf(pages, RESOURCES, EXTRA))
    with open(os.path.join(out, "type3.pdf"), "wb") as f:
        f.write(pdf(TYPE3, TYPE3_RESOURCES, TYPE3_EXTRA))
    with open(os.path.join(out, "knockout.pdf"), "wb") as f:
        f.write(pdf(KNOCKOUT, KNOCKOUT_RESOURCES, KNOCKOUT_EXTRA))
    with open(os.path.join(out, "knockout-blend-mutool.pdf"), "wb") as f:
        f.write(pdf(KNOCKOUT_BLEND, KNOCKOUT_RESOURCES, KNOCKOUT_EXTRA))


if __name__ == "__main__":
    main()
