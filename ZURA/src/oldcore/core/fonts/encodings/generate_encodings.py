#!/usr/bin/python3
"""Generates, at build time, the encoding data of the font layer:

  --out-cpp FILE   the four standard encodings and the Mac OS Roman glyph
                   codes as C++ tables, from standard_encodings.txt (beside
                   this script; see make_standard_encodings.py);
  --out-dir DIR    the "Encodings" resource folder: one code-to-Unicode table
                   file per named encoding and the glyph list
                   "AdobeSingleGlyphList", with Adobe's notice beside it.

Table files are 6-byte records: the code (4 bytes, least significant first)
and its Unicode value (2 bytes, least significant first). The glyph list is
records of the name, "=", the value in two bytes (most significant first)
and a line feed.

Sources:
  Big5, GB2312, Johab, SJIS, Wansung, AppleRoman: Python's codecs (cp950,
    gbk restricted to GB 2312's two-byte rows, johab, cp932, cp949,
    mac_roman), walking every one-byte code and every two-byte code whose
    first byte is not a character of its own;
  AdobeStandardEncoding, AdobeLatin1Encoding: the StandardEncoding and
    ISOLatin1Encoding vectors of standard_encodings.txt through the glyph list;
  MSSymbolEncoding: the code-to-name table of Adobe's Symbol AFM (in the
    PDFBox jar that the standard fonts read) through the glyph list, keyed
    0xF020-0xF0FF as a (3, 0) character map codes them;
  AdobeSingleGlyphList: python3-fonttools' copy of Adobe's glyph list
    (fontTools.agl, 4,281 names). 81 of its names stand for a sequence of
    several characters (Hebrew letters with points, for example); a record
    holds one 16-bit value, so such a name keeps the first character of its
    sequence. To these come the glyph names of TeX fonts that Adobe's list
    lacks (angbracketleft, circlecopyrt, ...), from tex_glyph_names.txt
    beside this script (see make_tex_glyph_names.py): TeX's fonts seldom
    carry a /ToUnicode map, and their text is read through these names.
"""
import argparse
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SYMBOL_AFM = "org/apache/pdfbox/resources/afm/Symbol.afm"

CODEC_TABLES = [
    ("Big5Encoding", "cp950"),
    ("GB2312Encoding", "gb2312"),
    ("JohabEncoding", "johab"),
    ("SJISEncoding", "cp932"),
    ("WansungEncoding", "cp949"),
    ("AppleRomanEncoding", "mac_roman"),
]

GLYPH_LIST_NOTICE = """AdobeSingleGlyphList is generated from Adobe's glyph list
(glyphlist.txt) as python3-fonttools carries it in fontTools/agl.py.
Adobe's notice for that file:

Copyright 2002-2019 Adobe (http://www.adobe.com/).

Redistribution and use in source and binary forms, with or without
modification, are permitted provided that the following conditions are met:

Redistributions of source code must retain the above copyright notice, this
list of conditions and the following disclaimer.

Redistributions in binary form must reproduce the above copyright notice,
this list of conditions and the following disclaimer in the documentation
and/or other materials provided with the distribution.

Neither the name of Adobe nor the names of its contributors may be used to
endorse or promote products derived from this software without specific
prior written permission.

THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"
AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE
ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE
LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR
CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF
SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS
INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN
CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)
ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE
POSSIBILITY OF SUCH DAMAGE.

The names that Adobe's list lacks are those of TeX fonts, with the
characters that TeX Live's texglyphlist.txt (lcdf-typetools) gives them.
"""

MAC_ONLY_CODES = [("notequal", 173), ("infinity", 176), ("lessequal", 178), ("greaterequal", 179),
                  ("partialdiff", 182), ("summation", 183), ("product", 184), ("pi", 185),
                  ("integral", 186), ("Omega", 189), ("radical", 195), ("approxequal", 197),
                  ("Delta", 198), ("lozenge", 215), ("apple", 240)]


def glyph_list():
    from fontTools import agl
    glyphs = {name: values[0] for name, values in agl.LEGACY_AGL2UV.items()}
    with open(os.path.join(HERE, "tex_glyph_names.txt"), encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, value = line.split()
            glyphs.setdefault(name, int(value, 16))
    return glyphs


def read_vectors():
    vectors = {}
    with open(os.path.join(HERE, "standard_encodings.txt"), encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, code, glyph = line.split()
            vectors.setdefault(name, {})[int(code)] = glyph
    return vectors


def codec_table(codec):
    table = {}
    for code in range(256):
        try:
            text = bytes([code]).decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) == 1:
            table[code] = ord(text)
    for lead in range(0x80, 0x100):
        if lead in table:
            continue
        for trail in range(0x100):
            try:
                text = bytes([lead, trail]).decode(codec)
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and ord(text) <= 0xFFFF:
                table[(lead << 8) | trail] = ord(text)
    return table


def names_table(vector, glyphs, key_offset=0):
    return {code + key_offset: glyphs[name] for code, name in vector.items() if name in glyphs}


def symbol_afm_vector(jar_path):
    with zipfile.ZipFile(jar_path) as jar:
        text = jar.read(SYMBOL_AFM).decode("latin-1")
    vector = {}
    for line in text.splitlines():
        if not line.startswith("C "):
            continue
        fields = [f.strip() for f in line.split(";")]
        code = int(fields[0].split()[1])
        name = next(f.split()[1] for f in fields if f.startswith("N "))
        if 0 <= code <= 255:
            vector[code] = name
    return vector


def write_table(path, table):
    with open(path, "wb") as f:
        for code in sorted(table):
            f.write(struct.pack("<IH", code, table[code]))


def write_glyph_list(path, glyphs):
    with open(path, "wb") as f:
        for name in sorted(glyphs):
            f.write(name.encode("ascii") + b"=" + struct.pack(">H", glyphs[name]) + b"\n")


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_cpp(path, vectors):
    mac = vectors["MacRomanEncoding"]
    mac_codes = {name: code for code, name in mac.items() if code not in (202, 219)}
    mac_codes["Euro"] = 219
    for name, code in MAC_ONLY_CODES:
        mac_codes[name] = code
    lines = ["// Generated by generate_encodings.py from standard_encodings.txt; do not edit.",
             '#include "fonts/StandardEncodings.h"', "", "namespace Core {", ""]

    def table(member, vector):
        lines.append("const GlyphNameEncoding& StandardEncodings::%s()" % member)
        lines.append("{")
        lines.append("    static const GlyphNameEncoding table = {")
        for code in sorted(vector):
            lines.append("        {%d, %s}," % (code, cpp_string(vector[code])))
        lines.append("    };")
        lines.append("    return table;")
        lines.append("}")
        lines.append("")

    table("StandardEncoding", vectors["StandardEncoding"])
    table("MacRomanEncoding", vectors["MacRomanEncoding"])
    table("MacExpertEncoding", vectors["MacExpertEncoding"])
    table("WinAnsiEncoding", vectors["WinAnsiEncoding"])
    lines.append("const std::map<std::string, std::uint8_t>& MacRomanGlyphCodes()")
    lines.append("{")
    lines.append("    static const std::map<std::string, std::uint8_t> table = {")
    for name in sorted(mac_codes):
        lines.append("        {%s, %d}," % (cpp_string(name), mac_codes[name]))
    lines.append("    };")
    lines.append("    return table;")
    lines.append("}")
    lines.append("")
    lines.append("} // namespace Core")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-cpp")
    parser.add_argument("--out-dir")
    parser.add_argument("--jar", help="the PDFBox jar holding Adobe's Symbol AFM")
    args = parser.parse_args()
    vectors = read_vectors()
    if args.out_cpp:
        write_cpp(args.out_cpp, vectors)
    if args.out_dir:
        if not args.jar:
            parser.error("--out-dir needs --jar")
        os.makedirs(args.out_dir, exist_ok=True)
        glyphs = glyph_list()
        for name, codec in CODEC_TABLES:
            write_table(os.path.join(args.out_dir, name), codec_table(codec))
        write_table(os.path.join(args.out_dir, "AdobeStandardEncoding"),
                    names_table(vectors["StandardEncoding"], glyphs))
        write_table(os.path.join(args.out_dir, "AdobeLatin1Encoding"),
                    names_table(vectors["ISOLatin1Encoding"], glyphs))
        write_table(os.path.join(args.out_dir, "MSSymbolEncoding"),
                    names_table(symbol_afm_vector(args.jar), glyphs, 0xF000))
        write_glyph_list(os.path.join(args.out_dir, "AdobeSingleGlyphList"), glyphs)
        with open(os.path.join(args.out_dir, "AdobeSingleGlyphList.NOTICE"), "w", encoding="ascii") as f:
            f.write(GLYPH_LIST_NOTICE)
    return 0


if __name__ == "__main__":
    sys.exit(main())
