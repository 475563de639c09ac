#!/usr/bin/python3
"""Judges how the core decodes shown strings by pdfminer's reading of the same
strings: the split into character codes, each code's width and its Unicode.

  decode_pdfminer_oracle.py [--composite] PDFPROBE FILE.pdf...

pdfminer interprets the first pages of each file; every string shown with a
font is handed to "pdfprobe decode" with the font's object number. Compared:

- the number of codes of each string;
- the width of each code, for horizontal fonts;
- the Unicode of a code where pdfminer reads it from a ToUnicode stream
  (keyed by code: simple fonts and Identity encodings) or from the Unicode
  map of a CID collection (keyed by CID), as the first UTF-16 unit.

pdfminer falls back on other sources (the encoding when ToUnicode lacks a
code, a TrueType program's cmap for Adobe-Identity fonts); those codes are
not compared. With --composite only Type 0 fonts are judged, and at least one
of the installed files must show text with one; the glyph indices of
TrueType-based ones (CIDFontType2) must then be those "mutool trace" shows on
the same pages, as a set per font name. Files that are not installed are
skipped. Exit status 1 when anything differs."""
import os
import re
import subprocess
import sys

from pdfminer.cmapdb import FileUnicodeMap, IdentityCMap, IdentityCMapByte, PyUnicodeMap
from pdfminer.pdfdevice import PDFDevice
from pdfminer.pdffont import PDFCIDFont, PDFUnicodeNotDefined
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage
from pdfminer.psparser import literal_name

MAX_PAGES = 4
MAX_STRINGS = 3000
WIDTH_TOLERANCE = 1e-3


class FontNumbers(PDFResourceManager):
    """Remembers the object number of every font it makes."""

    def __init__(self):
        super().__init__(caching=True)
        self.numbers = {}

    def get_font(self, objid, spec):
        font = super().get_font(objid, spec)
        font.zura_has_tounicode = "ToUnicode" in spec
        # A Type 0 font is made from its descendant's dictionary first.
        if literal_name(spec.get("Subtype")) == "CIDFontType2":
            font.zura_truetype = True
        if objid:
            self.numbers[id(font)] = objid
        return font


class StringRecorder(PDFDevice):
    """Records (font number, bytes, [(unicode or None, width or None)],
    name of a TrueType-based composite font or None)."""

    def __init__(self, rsrcmgr, composite_only):
        super().__init__(rsrcmgr)
        self.strings = []
        self.composite_only = composite_only

    def render_string(self, textstate, seq, ncs, graphicstate):
        font = textstate.font
        number = self.rsrcmgr.numbers.get(id(font))
        if number is None or len(self.strings) >= MAX_STRINGS:
            return
        composite = isinstance(font, PDFCIDFont)
        if self.composite_only and not composite:
            return
        truetype = without_subset_tag(font.basefont) if getattr(font, "zura_truetype", False) else None
        for item in seq:
            if isinstance(item, bytes) and item:
                self.strings.append((number, item, expected_codes(font, item, composite), truetype))


def unicode_is_comparable(font, composite, cid):
    umap = font.unicode_map
    if umap is None:
        return not composite and cid in font.cid2unicode
    if font.zura_has_tounicode:
        # pdfminer looks ToUnicode up by CID: the same as by code only
        # under an identity encoding.
        by_code = not composite or isinstance(font.cmap, (IdentityCMap, IdentityCMapByte))
        return isinstance(umap, FileUnicodeMap) and by_code and cid in umap.cid2unichr
    return composite and isinstance(umap, PyUnicodeMap) and cid in umap.cid2unichr


def expected_codes(font, data, composite):
    codes = []
    for cid in font.decode(data):
        unicode = None
        if unicode_is_comparable(font, composite, cid):
            try:
                unicode = first_unit(font.to_unichr(cid))
            except PDFUnicodeNotDefined:
                unicode = None
        width = None if font.is_vertical() else font.char_width(cid)
        codes.append((unicode, width))
    return codes


def first_unit(text):
    units = text.encode("utf-16-be", "surrogatepass")
    return (units[0] << 8) | units[1] if len(units) >= 2 else None


def without_subset_tag(name):
    return re.sub(r"^[A-Z]{6}\+", "", str(name))


def mutool_glyphs(path):
    """The glyph indices that mutool trace shows on the first pages, by font
    name."""
    trace = subprocess.run(["mutool", "trace", path, "1-%d" % MAX_PAGES], capture_output=True).stdout.decode(
        errors="replace")
    glyphs = {}
    font = None
    for match in re.finditer(r'<span font="([^"]*)"|<g [^>]*glyph="(\d+)"', trace):
        if match.group(1) is not None:
            font = without_subset_tag(match.group(1))
        else:
            glyphs.setdefault(font, set()).add(int(match.group(2)))
    return glyphs


def check_glyphs(path, strings, answers):
    ours = {}
    for (_, _, _, name), answer in zip(strings, answers):
        if name is None or answer.startswith("error "):
            continue
        for field in answer.split():
            ours.setdefault(name, set()).add(int(field.split(":")[3]))
    if not ours:
        return []
    theirs = mutool_glyphs(path)
    complete = len(strings) < MAX_STRINGS
    problems = []
    for name, glyphs in sorted(ours.items()):
        shown = theirs.get(name, set())
        if glyphs != shown if complete else not glyphs <= shown:
            problems.append("%s: font %s: glyphs %s, mutool %s" % (path, name, sorted(glyphs - shown)[:10],
                                                                   sorted(shown - glyphs)[:10]))
    print("%s: glyphs of %d TrueType-based composite fonts judged by mutool" % (path, len(ours)))
    return problems


def record(path, composite_only):
    rsrcmgr = FontNumbers()
    device = StringRecorder(rsrcmgr, composite_only)
    interpreter = PDFPageInterpreter(rsrcmgr, device)
    with open(path, "rb") as f:
        for index, page in enumerate(PDFPage.get_pages(f)):
            if index >= MAX_PAGES:
                break
            interpreter.process_page(page)
    return device.strings


def main():
    args = sys.argv[1:]
    composite_only = args and args[0] == "--composite"
    if composite_only:
        args = args[1:]
    probe, files = args[0], args[1:]
    failures = 0
    judged = 0
    for path in files:
        if not os.path.exists(path):
            continue
        strings = record(path, composite_only)
        if not strings:
            continue
        request = "".join("%d %s\n" % (number, data.hex()) for number, data, _, _ in strings)
        result = subprocess.run([probe, "decode", path], input=request.encode(), capture_output=True)
        if result.returncode != 0:
            print("%s: pdfprobe decode failed: %s" % (path, result.stderr.decode(errors="replace")))
            failures += 1
            continue
        answers = result.stdout.decode().splitlines()
        codes = sum(len(expected) for _, _, expected, _ in strings)
        unicodes = sum(1 for _, _, expected, _ in strings for unicode, _ in expected if unicode is not None)
        file_failures = 0
        for (number, data, expected, _), answer in zip(strings, answers):
            problem = compare(expected, answer)
            if problem:
                file_failures += 1
                if file_failures <= 10:
                    print("%s: font %d string %s: %s" % (path, number, data.hex(), problem))
        if composite_only:
            for problem in check_glyphs(path, strings, answers):
                print(problem)
                file_failures += 1
        failures += file_failures
        judged += len(strings)
        print("%s: %d strings, %d codes, %d with Unicode; %d strings differ"
              % (path, len(strings), codes, unicodes, file_failures))
    if composite_only and judged == 0:
        print("no installed file shows text with a composite font")
        return 1
    return 1 if failures else 0


def compare(expected, answer):
    if answer.startswith("error "):
        return answer
    fields = answer.split(" ") if answer else []
    if len(fields) != len(expected):
        return "%d codes, pdfminer %d (%s)" % (len(fields), len(expected), answer)
    for i, ((unicode, width), field) in enumerate(zip(expected, fields)):
        code, our_unicode, our_width, _glyph = field.split(":")
        if width is not None and abs(float(our_width) - width) > WIDTH_TOLERANCE:
            return "code %s: width %s, pdfminer %.4f" % (code, our_width, width)
        if unicode is not None and int(our_unicode, 16) != unicode:
            return "code %s: unicode %s, pdfminer %04x" % (code, our_unicode, unicode)
    return None


sys.exit(main())
