#!/usr/bin/python3
"""Writes the small TrueType fonts that the font tests open, into the folder
given as the only argument. Each font has a few square glyphs; what differs
is the name table and the character maps.

  names-platform0.ttf   name records of platform 0 (Unicode) only
  names-two-windows.ttf two (3, 1) family records ("First", then "Second")
  names-no-ps.ttf       family "Test Fam", full name "Test Fam Bold Italic",
                        no PostScript name
  names-mac-windows.ttf a (3, 1) family "WinFamily" and a (1, 0) "MacFamily"
  names-mac-bytes.ttf   a (1, 0) family of the bytes "Caf" 0x80 (the euro sign
                        in Windows-1252, A-diaeresis in Mac OS Roman)
  symbol.ttf            a (3, 0) map with codes F020-F0FF (glyph 'g41' at F041)
                        and no (3, 1) map; glyph advances 500
  symbol-named.ttf      a (3, 0) map with codes F015 (glyph 'endash'), F01C
                        ('fi') and F041 ('g41'), and no (3, 1) map
  macroman.ttf          only a (1, 0) map, without glyph names
  unicode.ttf           a (3, 1) map for A, a, B, Euro (U+20AC) and U+00A0,
                        with glyph names, advances 500 but 'B' 700
  own-encoding.cff      a bare CFF program (as a PDF's FontFile3 /Type1C
                        holds it) with glyphs ff, B and endash and its own
                        encoding: code 11 ff, 65 B, 123 endash
"""
import io
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, cmap_format_6
from fontTools.ttLib.tables._n_a_m_e import NameRecord


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((400, 700))
    pen.lineTo((400, 0))
    pen.closePath()
    return pen.glyph()


def build(glyph_names, advances, post_names=True):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(glyph_names)
    fb.setupGlyf({name: square() for name in glyph_names})
    fb.setupHorizontalMetrics({name: (advances.get(name, 500), 100) for name in glyph_names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.post_names = post_names
    return fb


def save(fb, path):
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost(keepGlyphNames=fb.post_names)
    fb.save(path)


def record(name_id, text, platform, encoding, language):
    r = NameRecord()
    r.nameID, r.platformID, r.platEncID, r.langID = name_id, platform, encoding, language
    if isinstance(text, bytes):
        r.string = text
    else:
        r.string = text.encode("utf_16_be") if platform in (0, 3) else text.encode("latin-1")
    return r


def set_names(fb, records):
    fb.setupNameTable({})
    fb.font["name"].names = records


def subtable(fmt, platform, encoding, mapping):
    table = (cmap_format_4 if fmt == 4 else cmap_format_6)(fmt)
    table.platformID, table.platEncID, table.language = platform, encoding, 0
    table.cmap = mapping
    return table


def set_cmaps(fb, subtables):
    fb.setupCharacterMap({})
    fb.font["cmap"].tables = subtables


def names_fonts(folder):
    glyphs = [".notdef", "A"]
    fb = build(glyphs, {})
    fb.setupCharacterMap({0x41: "A"})
    set_names(fb, [record(1, "Zero Family", 0, 3, 0), record(4, "Zero Family Bold", 0, 3, 0),
                   record(6, "ZeroFamily-Bold", 0, 3, 0)])
    save(fb, os.path.join(folder, "names-platform0.ttf"))

    fb = build(glyphs, {})
    fb.setupCharacterMap({0x41: "A"})
    set_names(fb, [record(1, "First", 3, 1, 0x409), record(1, "Second", 3, 1, 0x40C),
                   record(6, "First-Regular", 3, 1, 0x409)])
    save(fb, os.path.join(folder, "names-two-windows.ttf"))

    fb = build(glyphs, {})
    fb.setupCharacterMap({0x41: "A"})
    set_names(fb, [record(1, "Test Fam", 3, 1, 0x409), record(4, "Test Fam Bold Italic", 3, 1, 0x409)])
    save(fb, os.path.join(folder, "names-no-ps.ttf"))

    fb = build(glyphs, {})
    fb.setupCharacterMap({0x41: "A"})
    set_names(fb, [record(1, "WinFamily", 3, 1, 0x409), record(1, "MacFamily", 1, 0, 0)])
    save(fb, os.path.join(folder, "names-mac-windows.ttf"))

    fb = build(glyphs, {})
    fb.setupCharacterMap({0x41: "A"})
    set_names(fb, [record(1, b"Caf\x80", 1, 0, 0)])
    save(fb, os.path.join(folder, "names-mac-bytes.ttf"))


def cmap_fonts(folder):
    names = [".notdef"] + ["g%02X" % code for code in range(0x20, 0x100)]
    fb = build(names, {})
    set_cmaps(fb, [subtable(4, 3, 0, {0xF000 + code: "g%02X" % code for code in range(0x20, 0x100)})])
    set_names(fb, [record(1, "Symbolic", 3, 1, 0x409)])
    save(fb, os.path.join(folder, "symbol.ttf"))

    fb = build([".notdef", "endash", "fi", "g41"], {})
    set_cmaps(fb, [subtable(4, 3, 0, {0xF015: "endash", 0xF01C: "fi", 0xF041: "g41"})])
    set_names(fb, [record(1, "SymbolNamed", 3, 1, 0x409)])
    save(fb, os.path.join(folder, "symbol-named.ttf"))

    names = [".notdef", "A", "B", "C"]
    fb = build(names, {}, post_names=False)
    set_cmaps(fb, [subtable(6, 1, 0, {0x41: "A", 0x42: "B", 0xDB: "C"})])
    set_names(fb, [record(1, "MacOnly", 3, 1, 0x409)])
    save(fb, os.path.join(folder, "macroman.ttf"))

    names = [".notdef", "A", "a", "B", "Euro", "nbspace"]
    fb = build(names, {"B": 700})
    fb.setupCharacterMap({0x41: "A", 0x61: "a", 0x42: "B", 0x20AC: "Euro", 0xA0: "nbspace"})
    set_names(fb, [record(1, "Uni", 3, 1, 0x409)])
    save(fb, os.path.join(folder, "unicode.ttf"))


def cff_fonts(folder):
    names = [".notdef", "ff", "B", "endash"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({})
    charstrings = {}
    for name in names:
        pen = T2CharStringPen(500, None)
        pen.moveTo((100, 0))
        pen.lineTo((100, 700))
        pen.lineTo((400, 700))
        pen.lineTo((400, 0))
        pen.closePath()
        charstrings[name] = pen.getCharString()
    fb.setupCFF("OwnEncoding", {"FullName": "OwnEncoding"}, charstrings, {})
    fb.setupHorizontalMetrics({name: (500, 100) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    cff = fb.font["CFF "].cff
    encoding = [".notdef"] * 256
    encoding[11], encoding[65], encoding[123] = "ff", "B", "endash"
    cff.topDictIndex[0].Encoding = encoding
    out = io.BytesIO()
    cff.compile(out, fb.font)
    with open(os.path.join(folder, "own-encoding.cff"), "wb") as f:
        f.write(out.getvalue())


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    names_fonts(folder)
    cmap_fonts(folder)
    cff_fonts(folder)


if __name__ == "__main__":
    main()
