#!/usr/bin/python3
"""Fonts drawn by docprobe against pdftocairo, and read by pdfprobe against
pdftotext, on fixtures made here.

    glyph_drawing_oracle.py PDFPROBE DOCPROBE FOLDER

cjk-*: Type 0 fonts over non-embedded CIDFontType0 fonts of the Adobe-GB1,
    Adobe-CNS1, Adobe-Korea1 and Adobe-Japan1 collections (predefined
    UCS-2 CMaps, no ToUnicode), and GB1 in vertical writing with brackets
    that have vertical forms: pdfprobe text gives the characters, and the
    page drawn at 72 dpi differs from pdftocairo's in at most 1 % of its
    pixels (a blank page differs in several times that). pdftocairo is
    given the installed CJK fonts alone, so that both draw with the same
    faces.
cid-widths: an embedded CID TrueType font whose /W widths are wider and
    narrower than its glyphs' advances: the glyphs keep their shapes and
    stand where /W puts them; the same with a damaged /W and with a
    CIDToGIDMap of an odd length: the font keeps its program.
arial-cid: a CID TrueType font named Arial without a program and without
    /W: drawn with the installed face's glyphs at the default width.
symbol-map-*: a TrueType program with only a (3, 0) map at F0xx, with and
    without the symbolic flag: its glyphs are drawn.

Prints each page's figures and each difference; exits 1 when there is one.
"""
import io
import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import composite_oracle  # noqa: E402

write_pdf = composite_oracle.write_pdf
LIMIT = 1.0
FUZZ = 0.1 * 255
CJK_FOLDERS = ["/usr/share/fonts/opentype/noto", "/usr/share/fonts/opentype/ipafont-gothic",
               "/usr/share/fonts/opentype/ipafont-mincho"]
NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

problems = []


def cjk(folder, name, ordering, encoding, base_font, text, content=b"BT /F1 60 Tf 20 150 Td <%s> Tj ET"):
    path = os.path.join(folder, name + ".pdf")
    shown = "".join("%04X" % ord(c) for c in text).encode()
    write_pdf(path, {
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /%s /DescendantFonts [6 0 R] >>"
           % (base_font, encoding),
        6: "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) /Ordering (%s)"
           " /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>" % (base_font, ordering),
        # Not flagged serif: poppler draws every such font with the sans face.
        7: "<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [-25 -254 1000 880] /ItalicAngle 0"
           " /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>" % base_font,
    }, content % shown, {"F1": 5})
    return path


def square_font(cmap, advance=500):
    """A TrueType program with glyphs g1 and g2 (boxes 300 units wide) under
    the given (platform, encoding, {code: glyph}) maps."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

    def box():
        pen = TTGlyphPen(None)
        pen.moveTo((100, 0))
        pen.lineTo((100, 700))
        pen.lineTo((400, 700))
        pen.lineTo((400, 0))
        pen.closePath()
        return pen.glyph()

    names = [".notdef", "g1", "g2"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupGlyf({n: box() for n in names})
    fb.setupHorizontalMetrics({n: (advance, 100) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Boxes", "styleName": "Regular"})
    fb.setupCharacterMap({})
    tables = []
    for platform, encoding, mapping in cmap:
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = mapping
        tables.append(table)
    fb.font["cmap"].tables = tables
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def fixtures(folder):
    cases = {}
    cases["cjk-gb1"] = (cjk(folder, "cjk-gb1", "GB1", "UniGB-UCS2-H", "STSong-Light", "\u4e2d\u6587\u5b57"),
                        "\u4e2d\u6587\u5b57")
    cases["cjk-cns1"] = (cjk(folder, "cjk-cns1", "CNS1", "UniCNS-UCS2-H", "MSung-Light", "\u4e2d\u6587\u5b57"),
                         "\u4e2d\u6587\u5b57")
    cases["cjk-korea1"] = (cjk(folder, "cjk-korea1", "Korea1", "UniKS-UCS2-H", "HYSMyeongJo-Medium",
                               "\ud55c\uad6d\uc5b4"), "\ud55c\uad6d\uc5b4")
    cases["cjk-japan1"] = (cjk(folder, "cjk-japan1", "Japan1", "UniJIS-UCS2-H", "KozGoPro-Medium",
                               "\u65e5\u672c\u8a9e"), "\u65e5\u672c\u8a9e")
    vertical = "\u300c\u4e2d\u6587\u300d\uff08\u5b57\uff09"
    cases["cjk-gb1-vertical"] = (cjk(folder, "cjk-gb1-vertical", "GB1", "UniGB-UCS2-V", "STSong-Light", vertical,
                                     b"BT /F1 40 Tf 130 285 Td <%s> Tj ET"), vertical)

    program = square_font([(3, 1, {0x41: "g1", 0x42: "g2"})])
    # A damaged entry (a backwards /W range, a CIDToGIDMap of an odd length)
    # must not cost the font its program.
    for name, entries, extra in (
            ("cid-widths", "/CIDToGIDMap /Identity /W [1 [1500] 2 [300]]", {}),
            ("cid-damaged-widths", "/CIDToGIDMap /Identity /W [1 [1500] 2 [300] 10 5 300]", {}),
            ("cid-odd-glyph-map", "/CIDToGIDMap 9 0 R /W [1 [1500] 2 [300]]",
             {9: ("", b"\x00\x00\x00\x01\x00\x02\x00")})):
        path = os.path.join(folder, name + ".pdf")
        objects = {
            5: "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Boxes /Encoding /Identity-H"
               " /DescendantFonts [6 0 R] >>",
            6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Boxes /CIDSystemInfo << /Registry (Adobe)"
               " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 %s >>" % entries,
            7: "<< /Type /FontDescriptor /FontName /ABCDEF+Boxes /Flags 6 /FontBBox [0 -200 1000 800]"
               " /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
            8: ("/Length1 %d" % len(program), program),
        }
        objects.update(extra)
        write_pdf(path, objects, b"BT /F1 50 Tf 20 100 Td <0001000200010002> Tj ET", {"F1": 5})
        cases[name] = (path, None)

    path = os.path.join(folder, "arial-cid.pdf")
    write_pdf(path, {
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [6 0 R]"
           " /ToUnicode 9 0 R >>",
        6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe)"
           " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /CIDToGIDMap /Identity >>",
        7: "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1040] /ItalicAngle 0"
           " /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>",
        9: ("", b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /A def"
                b" 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0000> <00FF> <001D>"
                b" endbfrange endcmap CMapName currentdict /CMap defineresource pop end end"),
    }, b"BT /F1 72 Tf 10 100 Td <0024004400440048> Tj ET", {"F1": 5})
    cases["arial-cid"] = (path, "Aaae")

    program = square_font([(3, 0, {0xF041: "g1", 0xF042: "g2"})])
    for name, flags, encoding in (("symbol-map-symbolic", 4, ""),
                                  ("symbol-map-nonsymbolic", 32, " /Encoding /WinAnsiEncoding")):
        path = os.path.join(folder, name + ".pdf")
        write_pdf(path, {
            5: "<< /Type /Font /Subtype /TrueType /BaseFont /Boxes /FirstChar 65 /LastChar 66 /Widths [500 500]%s"
               " /FontDescriptor 7 0 R >>" % encoding,
            7: "<< /Type /FontDescriptor /FontName /Boxes /Flags %d /FontBBox [0 -200 1000 800] /ItalicAngle 0"
               " /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>" % flags,
            8: ("/Length1 %d" % len(program), program),
        }, b"BT /F1 100 Tf 20 100 Td (ABAB) Tj ET", {"F1": 5})
        cases[name] = (path, None)
    return cases


def load(path):
    image = Image.open(path).convert("RGBA")
    white = Image.new("RGBA", image.size, (255, 255, 255, 255))
    return numpy.asarray(Image.alpha_composite(white, image).convert("RGB"), dtype=numpy.int16)


def compare(name, path, docprobe, work, environment):
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    drawn = subprocess.run([docprobe, "render", path, "all", "--dpi", "72", "--out", out], capture_output=True)
    if drawn.returncode != 0:
        problems.append("%s: docprobe render exit %d %s" % (name, drawn.returncode, drawn.stderr.decode().strip()))
        return
    subprocess.run(["pdftocairo", "-png", "-r", "72", "-singlefile", path, os.path.join(out, "ref")],
                   check=True, capture_output=True, env=environment)
    ours = load(os.path.join(out, "page-1.png"))
    theirs = load(os.path.join(out, "ref.png"))
    h, w = min(ours.shape[0], theirs.shape[0]), min(ours.shape[1], theirs.shape[1])
    ours, theirs = ours[:h, :w], theirs[:h, :w]
    differing = int(numpy.count_nonzero((numpy.abs(ours - theirs) >= FUZZ).any(axis=2)))
    ink = int(numpy.count_nonzero((255 - theirs >= FUZZ).any(axis=2)))
    percent = 100.0 * differing / (w * h)
    print("%s: %d of %d pixels differ (%.3f %%), pdftocairo inks %d" % (name, differing, w * h, percent, ink))
    if percent > LIMIT:
        problems.append("%s: %.3f %% of the pixels differ from pdftocairo's" % (name, percent))
    # The fixtures ink enough that a blank page would fail the bound.
    if 100.0 * ink / (w * h) <= 2 * LIMIT:
        problems.append("%s: pdftocairo inks only %d pixels: the fixture proves nothing" % (name, ink))


def main():
    probe, docprobe, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    if not os.path.exists(NOTO):
        print("skipped: Noto CJK is not installed (scripts/install-deps.sh installs it)")
        return 77
    with tempfile.TemporaryDirectory() as work:
        config = os.path.join(work, "fonts.conf")
        with open(config, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                    + "".join("  <dir>%s</dir>\n" % d for d in CJK_FOLDERS + ["/usr/share/fonts/truetype/liberation2"])
                    # The system's aliases (Arial to Liberation Sans among them).
                    + '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n'
                    + "  <cachedir>%s</cachedir>\n</fontconfig>\n" % os.path.join(work, "cache"))
        environment = dict(os.environ, FONTCONFIG_FILE=config)
        for name, (path, text) in fixtures(folder).items():
            compare(name, path, docprobe, work, environment)
            if text is None:
                continue
            ours = subprocess.run([probe, "text", path, "1"], capture_output=True).stdout.decode().split()
            if "".join(ours) != text:
                problems.append("%s: pdfprobe text %r, expected %r" % (name, ours, text))
    for problem in problems:
        print(problem)
    print("%d differences" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
