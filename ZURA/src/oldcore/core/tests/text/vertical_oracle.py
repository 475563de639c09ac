#!/usr/bin/python3
"""Columns of vertical Japanese text read by `pdfprobe words`, judged by
pdftotext and `mutool draw -F txt` / `-F stext` on a fixture made here.

    vertical_oracle.py PDFPROBE FOLDER

The fixture: IPAMincho (its glyph ids kept, fontTools) embedded as a CID
TrueType font under Identity-V with a ToUnicode map, four columns of 18 pt
kana and kanji whose tops line up, set four ways: one string, a glyph a
time placed by Tm, a TJ array with tracking adjustments, and two strings
one after the other. Each column must be one line of one word, the columns
read from right to left, as both peers read them; each column's box must
lie where MuPDF puts its line (across the column within 0.05 pt, along it
within 0.15 em: MuPDF draws a glyph's box from the font's own ascender,
this reading from the vertical advances).

Prints each difference; exits 1 when there is one, 77 when the font or a
peer is missing.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fonts"))
import composite_oracle  # noqa: E402

FONT = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"
SIZE = 18
TOP = 280
COLUMNS = ["あのイーハトーヴォの", "すきとおった風", "夏でも底に冷たさを", "もつ青いそら"]
# Right to left, 40 pt apart.
XS = [250, 210, 170, 130]

problems = []


def make_fixture(path):
    from fontTools import subset
    from fontTools.ttLib import TTFont
    characters = sorted(set("".join(COLUMNS)))
    options = subset.Options()
    options.retain_gids = True
    options.notdef_outline = True
    face = TTFont(FONT)
    cmap = face.getBestCmap()
    gids = {c: face.getGlyphID(cmap[ord(c)]) for c in characters}
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters])
    subsetter.subset(face)
    program_path = path + ".ttf"
    face.save(program_path)
    with open(program_path, "rb") as f:
        program = f.read()
    os.remove(program_path)

    def codes(text):
        return "".join("%04X" % gids[c] for c in text)

    to_unicode = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                  "/CMapName /KanaOracle def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                  "%d beginbfchar\n" % len(characters)
                  + "".join("<%04X> <%04X>\n" % (gids[c], ord(c)) for c in characters)
                  + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end").encode()
    first, second, third, fourth = COLUMNS
    content = "BT /F1 %d Tf %d %d Td <%s> Tj ET\n" % (SIZE, XS[0], TOP, codes(first))
    content += "BT /F1 %d Tf\n" % SIZE
    for i, c in enumerate(second):
        content += "1 0 0 1 %d %d Tm <%s> Tj\n" % (XS[1], TOP - SIZE * i, codes(c))
    content += "ET\n"
    content += "BT /F1 %d Tf %d %d Td [%s] TJ ET\n" % (
        SIZE, XS[2], TOP, " -50 ".join("<%s>" % codes(c) for c in third))
    content += "BT /F1 %d Tf %d %d Td <%s> Tj <%s> Tj ET\n" % (SIZE, XS[3], TOP, codes(fourth[:3]), codes(fourth[3:]))
    composite_oracle.write_pdf(path, {
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /IPAMincho /Encoding /Identity-V /DescendantFonts [6 0 R]"
           " /ToUnicode 9 0 R >>",
        6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /IPAMincho"
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R"
           " /CIDToGIDMap /Identity /DW 1000 >>",
        7: "<< /Type /FontDescriptor /FontName /IPAMincho /Flags 4 /FontBBox [-129 -304 1076 986]"
           " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 760 /StemV 80 /FontFile2 8 0 R >>",
        8: ("/Length1 %d" % len(program), program),
        9: (b"", to_unicode),
    }, content.encode(), {"F1": 5})


def run(args):
    return subprocess.run(args, capture_output=True, check=True, timeout=60).stdout.decode("utf-8")


def our_lines(probe, path):
    """(text of each line, its words, its box) in reading order."""
    lines = {}
    for row in run([probe, "words", path, "1"]).splitlines():
        page, block, line, x0, y0, x1, y1, word = row.split(" ", 7)
        key = (int(block), int(line))
        words, box = lines.setdefault(key, ([], [float(x0), float(y0), float(x1), float(y1)]))
        words.append(word)
        box[:] = [min(box[0], float(x0)), min(box[1], float(y0)), max(box[2], float(x1)), max(box[3], float(y1))]
    return [("".join(words), words, box) for _, (words, box) in sorted(lines.items())]


def peer_lines(args):
    return [line.strip() for line in run(args).splitlines() if line.strip()]


def mutool_boxes(path):
    """The page-space box of each stext line, by its text."""
    stext = run(["mutool", "draw", "-F", "stext", "-o", "-", path, "1"])
    boxes = {}
    for line in re.findall(r'<line bbox="([^"]*)"[^>]*>(.*?)</line>', stext, re.S):
        x0, y0, x1, y1 = (float(v) for v in line[0].split())
        text = "".join(chr(int(c[3:-1], 16)) if c.startswith("&#x") else c
                       for c in re.findall(r' c="([^"]*)"', line[1]))
        # MuPDF measures from the top of the 300-point page.
        boxes[text] = [x0, 300 - y1, x1, 300 - y0]
    return boxes


def main():
    probe, folder = sys.argv[1], sys.argv[2]
    if not os.path.exists(FONT):
        print("no " + FONT)
        return 77
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "vertical-columns.pdf")
    make_fixture(path)
    ours = our_lines(probe, path)
    texts = [text for text, _, _ in ours]
    poppler = peer_lines(["pdftotext", path, "-"])
    mupdf = peer_lines(["mutool", "draw", "-F", "txt", "-o", "-", path, "1"])
    for name, theirs in (("pdftotext", poppler), ("mutool", mupdf)):
        if theirs != COLUMNS:
            problems.append("%s reads %r, the fixture has %r" % (name, theirs, COLUMNS))
        if texts != theirs:
            problems.append("lines: pdfprobe %r, %s %r" % (texts, name, theirs))
    for text, words, _ in ours:
        if len(words) != 1:
            problems.append("the column %r reads as the words %r" % (text, words))
    boxes = mutool_boxes(path)
    for text, _, box in ours:
        theirs = boxes.get(text)
        if theirs is None:
            problems.append("mutool has no line %r" % text)
            continue
        across = max(abs(box[0] - theirs[0]), abs(box[2] - theirs[2]))
        along = max(abs(box[1] - theirs[1]), abs(box[3] - theirs[3]))
        if across > 0.05 or along > 0.15 * SIZE:
            problems.append("box of %r: pdfprobe %s, mutool %s" % (text, box, theirs))
    for problem in problems:
        print(problem)
    print("%d differences" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
