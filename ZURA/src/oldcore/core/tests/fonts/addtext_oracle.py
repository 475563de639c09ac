#!/usr/bin/python3
"""Judges text added in installed fonts (pdfprobe addtext) with outside tools.

    addtext_oracle.py PDFPROBE

For each case (DejaVu Sans with Latin and a snowman, IPAGothic with
Japanese, the second face of the WenQuanYi Micro Hei collection, the
Japanese family of the Noto Sans CJK collection, whose faces share CFF
outlines) a blank page gets one line of text, saved twice with a fixed date
and /ID:
  - pdffonts lists one "CID TrueType" font ("CID Type 0C (OT)" for CFF
    outlines), embedded, subset, with ToUnicode, named XXXXXX+<PostScript
    name of the face>;
  - the embedded program is named as the face is, its Latin letters are not
    all one width, and it is stored in under 20 KB;
  - pdftotext gives the text back; qpdf --check passes;
  - the program mutool extract finds is under 10 % of the installed file and
    every used glyph's outline and advance equal the installed face's
    (python3-fonttools), at the same glyph index;
  - both saves are the same bytes;
  - pdftoppm and mutool draw render the page alike, with ink.
Then 249 different characters and the space give ToUnicode bfchar blocks of
100, 100 and 50 entries in lower-case hexadecimal.

A case whose font is not installed is skipped; exit 77 when every case is.
Prints each difference; exits 1 when there is one.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

import pikepdf
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

problems = []

CASES = [
    # family, text, installed file, face index
    ("DejaVu Sans", "Grüße ☃ 123", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0),
    ("IPAGothic", "日本語のテキスト", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0),
    ("WenQuanYi Micro Hei Mono", "中文字体 ABC", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1),
    # A family of an OpenType collection with CFF outlines: its regular face
    # (not the bold file's, nor the collection's last face), proportional
    # Latin, a program of a few kilobytes once stored.
    ("Noto Sans CJK JP", "Hello 日本語", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0),
]

# The stored (compressed) program of a handful of glyphs stays under this.
STORED_PROGRAM_LIMIT = 20000


def run(*args, env=None, check_problem=True):
    result = subprocess.run(list(args), capture_output=True, env=env)
    if check_problem and result.returncode != 0:
        problems.append("%s: exit %d %s" % (" ".join(args), result.returncode,
                                            result.stderr.decode(errors="replace").strip()))
    return result


def blank_page(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 100))
    pdf.save(path)


def add_text(pdfprobe, source, out, family, text):
    env = dict(os.environ, PDFPROBE_FIXED_SAVE="1")
    run(pdfprobe, "addtext", source, out, "--family", family, "--size", "18", "--at", "10", "40",
        "--page", "1", "--text", text, env=env)


def postscript_name(path, index):
    return TTFont(path, fontNumber=index, lazy=True)["name"].getDebugName(6)


def check_pdffonts(out, name, cff):
    lines = run("pdffonts", out).stdout.decode().splitlines()[2:]
    if len(lines) != 1:
        problems.append("%s: pdffonts lists %d fonts" % (out, len(lines)))
        return
    # name, type (several words), encoding, emb sub uni, object, generation
    match = re.fullmatch(r"(\S+)\s+(.+?)\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+", lines[0].strip())
    if not match:
        problems.append("%s: pdffonts line %r" % (out, lines[0]))
        return
    if not re.fullmatch(r"[A-Z]{6}\+" + re.escape(name), match.group(1)):
        problems.append("%s: font name %s, expected XXXXXX+%s" % (out, match.group(1), name))
    expected = "CID Type 0C (OT)" if cff else "CID TrueType"
    if match.group(2) != expected:
        problems.append("%s: font type %s, expected %s" % (out, match.group(2), expected))
    if match.group(4, 5, 6) != ("yes", "yes", "yes"):
        problems.append("%s: emb sub uni %s" % (out, " ".join(match.group(4, 5, 6))))


def outline(font, name):
    glyphs = font.getGlyphSet()
    pen = DecomposingRecordingPen(glyphs)
    glyphs[name].draw(pen)
    return pen.value


def check_stored_program(out):
    pdf = pikepdf.open(out)
    for obj in pdf.objects:
        if isinstance(obj, pikepdf.Dictionary) and obj.get("/Type") == "/FontDescriptor":
            for key in ("/FontFile2", "/FontFile3"):
                if key in obj and len(obj[key].read_raw_bytes()) >= STORED_PROGRAM_LIMIT:
                    problems.append("%s: the stored program takes %d bytes" % (out, len(obj[key].read_raw_bytes())))


def check_program(out, installed, index, text, workdir):
    for old in glob.glob(os.path.join(workdir, "font-*")):
        os.remove(old)
    subprocess.run(["mutool", "extract", os.path.abspath(out)], cwd=workdir, capture_output=True)
    extracted = glob.glob(os.path.join(workdir, "font-*"))
    if len(extracted) != 1:
        problems.append("%s: mutool extract gives %d font programs" % (out, len(extracted)))
        return
    size = os.path.getsize(extracted[0])
    if size * 10 >= os.path.getsize(installed):
        problems.append("%s: embedded program of %d bytes, installed file %d" % (out, size, os.path.getsize(installed)))
    subset = TTFont(extracted[0])
    original = TTFont(installed, fontNumber=index)
    if subset["name"].getDebugName(6) != original["name"].getDebugName(6):
        problems.append("%s: the program is named %s, the face %s"
                        % (out, subset["name"].getDebugName(6), original["name"].getDebugName(6)))
    latin = {subset["hmtx"][subset.getGlyphOrder()[original.getGlyphID(original.getBestCmap()[ord(c)])]][0]
             for c in set(text) if c.isascii() and c.isalpha()}
    monospaced = "Mono" in original["name"].getDebugName(6)
    if not monospaced and len(latin) == 1 and len({c for c in text if c.isascii() and c.isalpha()}) > 2:
        problems.append("%s: every Latin letter is %d wide: a monospaced face" % (out, latin.pop()))
    cmap = original.getBestCmap()
    original_order = original.getGlyphOrder()
    subset_order = subset.getGlyphOrder()
    for character in set(text):
        name = cmap.get(ord(character))
        if name is None:
            problems.append("%s: the installed face has no glyph for %r" % (out, character))
            continue
        gid = original.getGlyphID(name)
        if gid >= len(subset_order):
            problems.append("%s: glyph %d of %r missing from the subset" % (out, gid, character))
            continue
        if outline(subset, subset_order[gid]) != outline(original, original_order[gid]):
            problems.append("%s: outline of glyph %d (%r) differs" % (out, gid, character))
        if subset["hmtx"][subset_order[gid]][0] != original["hmtx"][original_order[gid]][0]:
            problems.append("%s: advance of glyph %d (%r) differs" % (out, gid, character))


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    # P5 width height maxval, then the samples.
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    return width, height, parts[4][-width * height:]


def check_rendering(out, workdir):
    poppler = os.path.join(workdir, "poppler")
    run("pdftoppm", "-r", "72", "-gray", "-singlefile", out, poppler)
    mupdf = os.path.join(workdir, "mupdf.pgm")
    run("mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", mupdf, out)
    w1, h1, a = read_pgm(poppler + ".pgm")
    w2, h2, b = read_pgm(mupdf)
    if (w1, h1) != (w2, h2):
        problems.append("%s: page rendered %dx%d and %dx%d" % (out, w1, h1, w2, h2))
        return
    ink = sum(1 for v in a if v < 128)
    if ink < 50:
        problems.append("%s: poppler draws no text (%d dark pixels)" % (out, ink))
    # Anti-aliasing differs a little; a glyph drawn elsewhere or missing
    # differs by whole strokes.
    different = sum(1 for x, y in zip(a, b) if abs(x - y) > 96)
    if different > ink // 10:
        problems.append("%s: poppler and mupdf differ in %d pixels of %d inked" % (out, different, ink))


def check_case(pdfprobe, workdir, family, text, installed, index):
    source = os.path.join(workdir, "blank.pdf")
    blank_page(source)
    first = os.path.join(workdir, "first.pdf")
    second = os.path.join(workdir, "second.pdf")
    add_text(pdfprobe, source, first, family, text)
    add_text(pdfprobe, source, second, family, text)
    if not os.path.exists(first):
        return
    with open(first, "rb") as f, open(second, "rb") as g:
        if f.read() != g.read():
            problems.append("%s: two saves of the same edit differ" % family)
    check_pdffonts(first, postscript_name(installed, index), "CFF " in TTFont(installed, fontNumber=index, lazy=True))
    check_stored_program(first)
    extracted = run("pdftotext", first, "-").stdout.decode()
    if text not in extracted:
        problems.append("%s: pdftotext gives %r" % (family, extracted))
    run("qpdf", "--check", first)
    check_program(first, installed, index, text, workdir)
    check_rendering(first, workdir)


def check_blocks(pdfprobe, workdir):
    text = "".join(chr(c) for c in range(0xC0, 0x180)) + "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234"
    assert len(set(text)) == 249
    source = os.path.join(workdir, "blank.pdf")
    blank_page(source)
    out = os.path.join(workdir, "blocks.pdf")
    add_text(pdfprobe, source, out, "DejaVu Sans", text)
    if not os.path.exists(out):
        return
    pdf = pikepdf.open(out)
    fonts = pdf.pages[0].Resources.Font
    font = fonts[list(fonts.keys())[0]]
    cmap = font.ToUnicode.read_bytes().decode()
    counts = [int(n) for n in re.findall(r"(\d+) beginbfchar", cmap)]
    if counts != [100, 100, 50]:
        problems.append("ToUnicode blocks %s, expected [100, 100, 50]" % counts)
    blocks = "".join(re.findall(r"beginbfchar\n(.*?)endbfchar", cmap, re.S))
    entries = re.findall(r"<([0-9A-Fa-f]{4})><([0-9A-Fa-f]{4})>", blocks)
    if any(code != code.lower() or value != value.lower() for code, value in entries):
        problems.append("ToUnicode entries in upper-case hexadecimal")
    if sorted(chr(int(value, 16)) for _, value in entries) != sorted(text + " "):
        problems.append("ToUnicode maps other characters than the text's")


def main():
    pdfprobe = sys.argv[1]
    checked = 0
    with tempfile.TemporaryDirectory() as workdir:
        for family, text, installed, index in CASES:
            if not os.path.exists(installed):
                print("skipped: %s is not installed" % installed)
                continue
            check_case(pdfprobe, workdir, family, text, installed, index)
            checked += 1
        if os.path.exists(CASES[0][2]):
            check_blocks(pdfprobe, workdir)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    return 0 if checked else 77


if __name__ == "__main__":
    sys.exit(main())
