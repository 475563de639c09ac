#!/usr/bin/python3
"""Judges the generated encoding data against outside sources.

    encodings_oracle.py ENCODINGS_DIR

Every record of the six codec tables must equal Python's codec for its code
(and the codec's every one- and two-byte character must be present); the
glyph list must hold fontTools' copy of Adobe's list (first value of a name
that stands for several characters) and, besides it, only names of TeX
Live's texglyphlist.txt, each with its first reading that is a single
character of the first plane (names that stand only for several characters
are left out) (checked against that file when TeX Live is installed);
the four standard encodings of
standard_encodings.txt must equal python3-pdfminer's latin_enc table, plus
the entries the PDF table's notes add. Prints each difference; exits 1 when
there is one.
"""
import os
import struct
import sys

CODECS = {"Big5Encoding": "cp950", "GB2312Encoding": "gb2312", "JohabEncoding": "johab",
          "SJISEncoding": "cp932", "WansungEncoding": "cp949", "AppleRomanEncoding": "mac_roman"}
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "fonts", "encodings", "standard_encodings.txt")
TEX_GLYPH_LIST = "/usr/share/texlive/texmf-dist/fonts/map/glyphlist/texglyphlist.txt"

problems = []


def read_table(path):
    data = open(path, "rb").read()
    return {code: value for code, value in (struct.unpack_from("<IH", data, at) for at in range(0, len(data) - 5, 6))}


def check_codecs(folder):
    for name, codec in CODECS.items():
        table = read_table(os.path.join(folder, name))
        if not table:
            problems.append("%s is empty" % name)
        for code, value in table.items():
            raw = bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])
            try:
                expected = raw.decode(codec)
            except UnicodeDecodeError:
                problems.append("%s %04X: the codec refuses it" % (name, code))
                continue
            if expected != chr(value):
                problems.append("%s %04X: U+%04X, the codec gives %r" % (name, code, value, expected))
    big5 = read_table(os.path.join(folder, "Big5Encoding"))
    if big5.get(0xA440) != 0x4E00:
        problems.append("Big5 0xA440 is not U+4E00")


def check_glyph_list(folder):
    from fontTools import agl
    data = open(os.path.join(folder, "AdobeSingleGlyphList"), "rb").read()
    got = {}
    at = 0
    while at < len(data):
        equals = data.index(b"=", at)
        got[data[at:equals].decode("ascii")] = (data[equals + 1] << 8) | data[equals + 2]
        at = equals + 4
    expected = {name: values[0] for name, values in agl.LEGACY_AGL2UV.items()}
    adobe = {name: value for name, value in got.items() if name in expected}
    if len(adobe) != 4281 or adobe != expected:
        problems.append("glyph list: %d of Adobe's names, differs from fontTools' list" % len(adobe))
    if got.get("Aacute") != 0xC1:
        problems.append("Aacute is not U+00C1")
    tex = {name: value for name, value in got.items() if name not in expected}
    if len(tex) < 250 or tex.get("angbracketleft") != 0x27E8 or tex.get("visiblespace") != 0x2423:
        problems.append("glyph list: %d TeX names, angbracketleft or visiblespace wrong" % len(tex))
    if os.path.exists(TEX_GLYPH_LIST):
        readings = {}
        for line in open(TEX_GLYPH_LIST, encoding="ascii"):
            if line.strip() and not line.startswith("#"):
                name, values = line.strip().split(";")
                readings[name] = [int(reading, 16) for reading in values.split(",") if len(reading.split()) == 1]
        for name, value in sorted(tex.items()):
            plane = [v for v in readings.get(name, []) if v <= 0xFFFF and not 0xD800 <= v <= 0xDFFF]
            if not plane or plane[0] != value:
                problems.append("glyph list %s: U+%04X, texglyphlist.txt %s" % (name, value, readings.get(name)))


def check_standard_encodings():
    from pdfminer.latin_enc import ENCODING
    vectors = {}
    for line in open(DATA, encoding="ascii"):
        if line.startswith("#"):
            continue
        name, code, glyph = line.split()
        vectors.setdefault(name, {})[int(code)] = glyph
    columns = {"StandardEncoding": 1, "MacRomanEncoding": 2, "WinAnsiEncoding": 3}
    notes = {"MacRomanEncoding": {202: "space"},
             "WinAnsiEncoding": {160: "space", 173: "hyphen", 127: "bullet", 129: "bullet", 141: "bullet",
                                 143: "bullet", 144: "bullet", 157: "bullet"}}
    for name, column in columns.items():
        expected = {row[column]: row[0] for row in ENCODING if row[column] is not None}
        expected.update(notes.get(name, {}))
        if vectors[name] != expected:
            for code in sorted(set(expected) | set(vectors[name])):
                if expected.get(code) != vectors[name].get(code):
                    problems.append("%s %d: %s, pdfminer %s" % (name, code, vectors[name].get(code), expected.get(code)))


def main():
    check_codecs(sys.argv[1])
    check_glyph_list(sys.argv[1])
    check_standard_encodings()
    for problem in problems[:50]:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
