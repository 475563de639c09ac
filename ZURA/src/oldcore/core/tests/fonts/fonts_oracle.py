#!/usr/bin/python3
"""Judges pdfprobe's font commands against outside tools.

    fonts_oracle.py faces PDFPROBE FONTFILE...
        family and PostScript name equal fc-scan's family[0] and
        postscriptname; every glyph's advance equals the hmtx table (as
        python3-fonttools' ttx reads it) scaled to 1000 units, within 1.
    fonts_oracle.py fonts PDFPROBE PDF...
        the object numbers, types and embedding of pdfprobe fonts equal
        pdffonts' list (Type 1 and Type 1C count as Type1, CID fonts as
        Type0); direct font dictionaries, which pdffonts does not number,
        are left out.

Prints each difference; exits 1 when there is one.
"""
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

problems = []


def probe(pdfprobe, *args):
    result = subprocess.run([pdfprobe, *args], capture_output=True, text=True)
    if result.returncode != 0:
        problems.append("pdfprobe %s: exit %d %s" % (" ".join(args), result.returncode, result.stderr.strip()))
    return result.stdout


def check_face(pdfprobe, path):
    fields = {}
    advances = {}
    for line in probe(pdfprobe, "face", path).splitlines():
        key, _, value = line.partition(" ")
        if key == "advance":
            glyph, advance = value.split()
            advances[int(glyph)] = float(advance)
        else:
            fields.setdefault(key, value)
    scan = subprocess.run(["fc-scan", "--format", "%{family[0]}|%{postscriptname}\n", path],
                          capture_output=True, text=True).stdout.splitlines()[0]
    family, postscript = scan.split("|")
    font = TTFont(path, lazy=True)
    # Deliberate difference: fontconfig names a face by its typographic
    # family (name ID 16) when it has one; the core reads the family of name
    # ID 1 ("DejaVu Sans Condensed" where fc-scan says "DejaVu Sans").
    typographic = font["name"].getDebugName(16)
    if typographic and typographic == family and font["name"].getDebugName(1) != family:
        print("deliberate: %s: family %r (name ID 1), fc-scan %r (name ID 16)"
              % (path, fields.get("family"), family))
        family = font["name"].getDebugName(1)
    if fields.get("family") != family:
        problems.append("%s: family %r, fc-scan %r" % (path, fields.get("family"), family))
    if fields.get("postscript") != postscript:
        problems.append("%s: PostScript name %r, fc-scan %r" % (path, fields.get("postscript"), postscript))
    units = font["head"].unitsPerEm
    order = font.getGlyphOrder()
    hmtx = font["hmtx"]
    if len(advances) != len(order):
        problems.append("%s: %d advances, %d glyphs" % (path, len(advances), len(order)))
    for glyph, name in enumerate(order):
        expected = hmtx[name][0] * 1000.0 / units
        if abs(advances.get(glyph, -1000) - expected) > 1:
            problems.append("%s: glyph %d advance %s, hmtx %.2f" % (path, glyph, advances.get(glyph), expected))
            break


def pdffonts_list(path):
    lines = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout.splitlines()
    result = {}
    # Read from the right: a long name (a subset tag and a CMap name added)
    # pushes the columns after it out of their places. The last five words
    # are emb, sub, uni, object number and generation; type and encoding
    # lie between the name and them.
    for line in lines[2:]:
        words = line.split()
        if len(words) < 7:
            continue
        kind = " ".join(words[1:-5])
        if kind.startswith("CID"):
            kind = "Type0"
        elif kind.startswith("Type 1"):
            kind = "Type1"
        elif kind.startswith("TrueType"):
            kind = "TrueType"
        elif kind.startswith("Type 3"):
            kind = "Type3"
        result[int(words[-2])] = (kind, words[-5])
    return result


def check_fonts(pdfprobe, path):
    ours = {}
    for line in probe(pdfprobe, "fonts", path).splitlines():
        number, kind, _name, embedded = line.split(" ")
        if int(number) != 0:
            ours[int(number)] = (kind, embedded)
    theirs = pdffonts_list(path)
    for number in sorted(set(ours) | set(theirs)):
        if ours.get(number) != theirs.get(number):
            problems.append("%s: font %d: pdfprobe %s, pdffonts %s" % (path, number, ours.get(number), theirs.get(number)))


def make_fixture(path):
    """A PDF with a standard Type 1 font, an embedded TrueType font, a Type 0
    font with an embedded CIDFontType2 descendant, a Type 3 font and a font
    that only a form on the page uses."""
    import pikepdf
    pdf = pikepdf.new()
    dejavu = open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb").read()
    program = pdf.make_stream(dejavu)
    descriptor = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name.DejaVuSans,
                                                      Flags=32, FontFile2=program))
    standard = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                    BaseFont=pikepdf.Name.Helvetica))
    truetype = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType,
                                                    BaseFont=pikepdf.Name.DejaVuSans, FirstChar=32, LastChar=32,
                                                    Widths=[318], FontDescriptor=descriptor))
    cid = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2,
                                               BaseFont=pikepdf.Name.DejaVuSans, FontDescriptor=descriptor,
                                               CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity",
                                                                                Supplement=0)))
    type0 = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0,
                                                 BaseFont=pikepdf.Name.DejaVuSans, Encoding=pikepdf.Name("/Identity-H"),
                                                 DescendantFonts=[cid]))
    glyph = pdf.make_stream(b"500 0 0 0 500 500 d1 0 0 500 500 re f")
    type3 = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3,
                                                 FontBBox=[0, 0, 500, 500], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
                                                 CharProcs=pikepdf.Dictionary(a=glyph),
                                                 Encoding=pikepdf.Dictionary(Differences=[97, pikepdf.Name.a]),
                                                 FirstChar=97, LastChar=97, Widths=[500], Resources=pikepdf.Dictionary()))
    courier = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                   BaseFont=pikepdf.Name.Courier))
    form = pdf.make_stream(b"BT /F5 12 Tf 0 0 Td (x) Tj ET", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                           BBox=[0, 0, 100, 100], Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F5=courier)))
    content = (b"BT /F1 12 Tf 10 10 Td (a) Tj /F2 12 Tf ( ) Tj /F3 12 Tf <0024> Tj /F4 12 Tf (a) Tj ET /Fm Do")
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 200, 200],
                              Contents=pdf.make_stream(content),
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=standard, F2=truetype, F3=type0,
                                                                                   F4=type3),
                                                           XObject=pikepdf.Dictionary(Fm=form)))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)


def main():
    command, pdfprobe, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    if command == "fonts-fixture":
        make_fixture(paths[0])
        command = "fonts"
    for path in paths:
        if not os.path.exists(path):
            print("skipped, not installed: %s" % path)
            continue
        (check_face if command == "faces" else check_fonts)(pdfprobe, path)
    for problem in problems[:60]:
        print(problem)
    print("%d files, %d differences" % (len(paths), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
