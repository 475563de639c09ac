#!/usr/bin/env python3
"""`pdfprobe words` on small pages made here with pikepdf and fontTools,
each of a shape that once gave wrong words, against the words pdftotext and
`mutool draw -F txt` read on the same page:

- visible box: text above a short page, right of it, past its right edge
  and outside a crop box smaller than the media box is no word (both peers
  drop the glyphs that lie wholly outside the page, mutool those outside
  the crop box);
- ligature: a glyph whose ToUnicode map gives "ti" (no ligature character
  of its own) gives both letters in its word;
- unknown collection: letters and digits in an embedded TrueType font
  (WinAnsi, no ToUnicode) beside a CID TrueType font of a collection no
  Unicode map exists for are the page's words (a missing map of such a
  collection once failed the page's whole content, so it had no words);
- overlap: thousands of words shown at one spot give every word (the
  neighbour search skips the runs stacked at the line's place, and a line
  that takes none of them puts them back without sorting them again).
- flipped Type 3: typewriter words in a Type 3 font whose /FontMatrix
  flips y, each shown with a Tm that flips it back (as TeX's bitmap fonts
  are), between words in Helvetica, read as one text in the peers' order
  (the flipped pieces once formed a mirrored group of their own, and the
  pieces of one word did not join).
- squeezed letters: a font without a space, squeezed to 85 %, whose
  letters are shown one by one a little apart (fancyvrb's letter-spaced
  typewriter text), on a line whose other pieces are kerned, gives whole
  words (the third of an em that stands in for a space once shrank with
  the squeeze, and its quarter parted every letter).

usage: words_fixtures_oracle.py PDFPROBE WORKDIR
"""
import io
import logging
import os
import subprocess
import sys

import pikepdf
from fontTools import subset
from fontTools.ttLib import TTFont

failures = []
logging.getLogger("fontTools").setLevel(logging.ERROR)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, timeout=120):
    result = subprocess.run(args, capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(args[:2]), result.returncode, result.stderr[:300]))
    return result.stdout.decode("utf-8", "replace")


def our_words(probe, path, page=1):
    return [line.split(" ", 7)[7] for line in run([probe, "words", path, str(page)]).splitlines() if line.strip()]


def peer_words(path, page=1):
    poppler = run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"]).split()
    mupdf = run(["mutool", "draw", "-F", "txt", "-o", "-", path, str(page)]).split()
    return poppler, mupdf


def helvetica(pdf):
    return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica,
                                                Encoding=pikepdf.Name.WinAnsiEncoding))


def page_with(pdf, media, content, fonts, crop=None):
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=media,
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(fonts)),
                              Contents=pdf.make_stream(content.encode("latin-1")))
    if crop:
        page.CropBox = crop
    pdf.pages.append(pikepdf.Page(page))


def visible_box(probe, work):
    path = os.path.join(work, "visible-box.pdf")
    pdf = pikepdf.new()
    font = helvetica(pdf)
    shown = [(72, 100, "inside"), (72, 400, "below"), (72, 709, "above"), (700, 200, "right"),
             (560, 300, "edge beyondtheedge"), (72, 480, "top")]
    content = "".join("BT /F1 10 Tf %g %g Td (%s) Tj ET\n" % s for s in shown)
    page_with(pdf, [0, 0, 612, 492], content, {"/F1": font})
    crop = "BT /F1 10 Tf 50 100 Td (kept) Tj ET BT /F1 10 Tf 400 100 Td (cropped) Tj ET"
    page_with(pdf, [0, 0, 612, 492], crop, {"/F1": font}, crop=[0, 0, 300, 492])
    pdf.save(path)
    # Of the word across the edge, the letters that start before it stay.
    for page, expected in ((1, ["inside", "below", "edge", "beyon", "top"]), (2, ["kept"])):
        ours = our_words(probe, path, page)
        poppler, mupdf = peer_words(path, page)
        check(sorted(ours) == sorted(expected), "visible box page %d: %s, not %s" % (page, ours, expected))
        # pdftotext reads the media box whatever the crop box says.
        check((page != 1 or sorted(poppler) == sorted(expected)) and sorted(mupdf) == sorted(expected),
              "visible box page %d: the peers read %s and %s" % (page, poppler, mupdf))


def ligature(probe, work):
    path = os.path.join(work, "ligature.pdf")
    pdf = pikepdf.new()
    font = helvetica(pdf)
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /L def /CMapType 2 def "
            b"1 begincodespacerange <00> <FF> endcodespacerange "
            b"3 beginbfchar <01> <00740069> <61> <0061> <6E> <006E> endbfchar "
            b"2 beginbfrange <6F> <6F> <006F> <74> <74> <0074> endbfrange "
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    font.ToUnicode = pdf.make_stream(cmap)
    page_with(pdf, [0, 0, 300, 200], "BT /F1 12 Tf 20 100 Td (annota\001on) Tj ET", {"/F1": font})
    pdf.save(path)
    ours = our_words(probe, path)
    poppler, mupdf = peer_words(path)
    check(ours == ["annotation"], "ligature: %s" % ours)
    check(poppler == ours and mupdf == ours, "ligature: the peers read %s and %s" % (poppler, mupdf))


DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def unknown_collection(probe, work):
    path = os.path.join(work, "unknown-collection.pdf")
    options = subset.Options()
    options.notdef_outline = True
    face = TTFont(DEJAVU)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="0123456789ABCDEFabcdef ")
    subsetter.subset(face)
    program = io.BytesIO()
    face.save(program)
    cmap = face.getBestCmap()
    scale = 1000 / face["head"].unitsPerEm
    pdf = pikepdf.new()
    widths = [int(face["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)]

    def descriptor(name):
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name(name), Flags=32, FontBBox=[-1021, -463, 1793, 1232],
            ItalicAngle=0, Ascent=928, Descent=-236, CapHeight=700, StemV=80, FontFile2=pdf.make_stream(program.getvalue())))

    simple = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType, BaseFont=pikepdf.Name("/ABCDEF+DejaVuSans"),
        Encoding=pikepdf.Name.WinAnsiEncoding, FirstChar=32, LastChar=126, Widths=widths,
        FontDescriptor=descriptor("/ABCDEF+DejaVuSans")))
    cid = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/GHIJKL+DejaVuSans"),
        CIDSystemInfo=pikepdf.Dictionary(Registry=pikepdf.String("Foo"), Ordering=pikepdf.String("Bar"), Supplement=0),
        FontDescriptor=descriptor("/GHIJKL+DejaVuSans"), DW=600, CIDToGIDMap=pikepdf.Name.Identity))
    composite = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/GHIJKL+DejaVuSans"),
        Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[cid]))
    order = face.getGlyphOrder()
    glyphs = "".join("%04X" % order.index(cmap[ord(c)]) for c in "Bad")
    content = "".join("BT /F1 10 Tf %d 700 Td (%s) Tj ET\n" % (72 + 20 * i, c) for i, c in enumerate("1A2B3C"))
    content += "BT /F1 10 Tf 72 680 Td (12 AB) Tj ET\nBT /F2 10 Tf 72 650 Td <%s> Tj ET\n" % glyphs
    page_with(pdf, [0, 0, 612, 792], content, {"/F1": simple, "/F2": composite})
    pdf.save(path)
    ours = our_words(probe, path)
    poppler, mupdf = peer_words(path)
    # The peers read the CID font's glyphs as characters that are not there.
    mupdf = [w for w in mupdf if w.isascii() and w.isalnum()]
    check(ours == mupdf, "unknown collection: %s, mutool %s" % (ours, mupdf))


def overlap(probe, work):
    # The time is measured by bench/text_overlap_bench.sh; here the words.
    path = os.path.join(work, "overlap.pdf")
    pdf = pikepdf.new()
    content = "\n".join("BT /F1 10 Tf 100 400 Td (word%d) Tj ET" % i for i in range(2000))
    page_with(pdf, [0, 0, 612, 792], content, {"/F1": helvetica(pdf)})
    pdf.save(path)
    ours = our_words(probe, path)
    poppler = run(["pdftotext", path, "-"]).split()
    check(sorted(ours) == sorted(poppler), "overlap: %d words, pdftotext %d" % (len(ours), len(poppler)))


def flipped_type3(probe, work):
    path = os.path.join(work, "flipped-type3.pdf")
    pdf = pikepdf.new()
    letters = "abcdefghijklmnopqrstuvwxyz"
    glyph = pdf.make_stream(b"600 0 50 0 550 600 d1 50 0 500 600 re f")
    typewriter = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontMatrix=[0.001, 0, 0, -0.001, 0, 0],
        FontBBox=[0, -200, 600, 700], CharProcs=pikepdf.Dictionary({"/" + c: glyph for c in letters}),
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding,
                                    Differences=[97] + [pikepdf.Name("/" + c) for c in letters]),
        FirstChar=97, LastChar=122, Widths=[600] * 26, Resources=pikepdf.Dictionary()))
    # Helvetica's widths of the letters used, in thousandths of an em.
    widths = {" ": 278, ".": 278, "T": 611, "a": 556, "b": 556, "c": 500, "d": 556, "e": 556, "f": 278, "g": 556,
              "h": 556, "i": 222, "k": 500, "l": 222, "m": 833, "n": 556, "o": 556, "p": 556, "r": 333,
              "s": 500, "t": 278, "u": 556, "x": 500, "y": 500}
    lines = [["This package is an extension of the", "[(k)24(eyval)]", "package and offers more"],
             ["flexible macros such as", "(setkeys)", "and", "(definekey)", "for keys."],
             ["The", "(xkeyval)", "macros read", "(keys)", "lists."]]
    content = "BT\n"
    for row, line in enumerate(lines):
        x, y = 72.0, 700 - 14 * row
        for piece in line:
            if piece[0] in "[(":
                content += "/F2 10 Tf 1 0 0 -1 %.2f %d Tm %s %s\n" % (x, y, piece, "TJ" if piece[0] == "[" else "Tj")
                x += 6 * sum(c.isalpha() for c in piece) - (0.24 if piece[0] == "[" else 0)
            else:
                content += "/F1 10 Tf 1 0 0 1 %.2f %d Tm (%s) Tj\n" % (x, y, piece)
                x += sum(widths[c] for c in piece) / 100
            x += widths[" "] / 100
    page_with(pdf, [0, 0, 612, 792], content + "ET\n", {"/F1": helvetica(pdf), "/F2": typewriter})
    pdf.save(path)
    ours = our_words(probe, path)
    poppler, mupdf = peer_words(path)
    check(ours == poppler, "flipped Type 3: %s, pdftotext %s" % (ours, poppler))
    check(poppler == mupdf, "flipped Type 3: the peers read %s and %s" % (poppler, mupdf))


def squeezed_letters(probe, work):
    path = os.path.join(work, "squeezed-letters.pdf")
    pdf = pikepdf.new()
    letters = "abcdefghijklmnopqrstuvwxyz"
    glyph = pdf.make_stream(b"511 0 50 0 450 600 d1 50 0 400 600 re f")
    names = {"/" + c: glyph for c in letters}
    names["/hyphen"] = glyph
    mono = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        FontBBox=[0, -200, 600, 700], CharProcs=pikepdf.Dictionary(names),
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding, Differences=[45, pikepdf.Name.hyphen, 97]
                                    + [pikepdf.Name("/" + c) for c in letters]),
        FirstChar=45, LastChar=122, Widths=[511 if c == 45 or c >= 97 else 0 for c in range(45, 123)],
        Resources=pikepdf.Dictionary()))

    def spaced(*words):
        # Each letter a string of its own, 0.09 em apart; words a cell apart.
        return "[" + "-600".join("-90".join("(%s)" % c for c in word) for word in words) + "] TJ"

    content = ("BT /F1 11 Tf 1 0 0 1 72 700 Tm [(P)6(a)12(c)-13(kag)31(e)] TJ\n"
               "/F2 10.66 Tf 0.85 0 0 1 117.5 700 Tm " + spaced("fancyvrb-ex") + "\n"
               "/F1 11 Tf 1 0 0 1 72 680 Tm [(Th)6(e)] TJ\n"
               "/F2 10.66 Tf 0.85 0 0 1 94.3 680 Tm " + spaced("verbatim", "text") + "\n"
               "/F1 11 Tf 1 0 0 1 168 680 Tm [(en)-13(vironment)] TJ ET\n")
    page_with(pdf, [0, 0, 612, 792], content, {"/F1": helvetica(pdf), "/F2": mono})
    pdf.save(path)
    ours = our_words(probe, path)
    poppler, mupdf = peer_words(path)
    check(ours == poppler, "squeezed letters: %s, pdftotext %s" % (ours, poppler))
    check(poppler == mupdf, "squeezed letters: the peers read %s and %s" % (poppler, mupdf))


def main():
    probe, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for case in (visible_box, ligature, unknown_collection, overlap, flipped_type3, squeezed_letters):
        case(probe, work)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("all fixtures read as the peers read them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
