#!/usr/bin/python3
"""Generates the glyph-width table of the 14 standard fonts.

Reads Adobe's Core 14 AFM files (AFM 4.1, 1997) from the PDFBox jar that
Debian ships (libpdfbox2-java), checks that they are exactly the expected
files (SHA-256 of each, glyph counts), and writes:

  --out-cpp    the C++ source with every glyph's name and advance width, in
               the order of its AFM file, for the 14 fonts in table order;
  --out-facts  a header for the tests with each file's FontName, FamilyName,
               FontBBox, Ascender and Descender, so that the hand-written font
               descriptions can be checked against the metrics files.

The jar is read as a zip archive; no Java runtime is needed. Adobe's notice
travels with the generated data, as the AFM files' licence asks.
"""

import argparse
import hashlib
import os
import sys
import zipfile

AFM_FOLDER = "org/apache/pdfbox/resources/afm/"
NOTICE_FILE = AFM_FOLDER + "MustRead.html"

# Table order, with the glyph count and SHA-256 of each AFM file. Any other
# file content (a different version, a local edit) stops the build.
FONTS = [
    ("Times-Roman", 315, "b6dbde33196ff61f051f8468fb81a0dece63997a80b7fba058e8295f49480026"),
    ("Times-Bold", 315, "37efa084183acfb06f45ad73bd75f6dd09b20d1e498c66ce1b9aa72b00db4ac7"),
    ("Times-Italic", 315, "2f34d3bc49530532daa690aec165b68368162d4c27d24fbe6a3fb24aae49a74a"),
    ("Times-BoldItalic", 315, "1bf83cee5300d4de1ce90681a2a2d70fd1876c664e91c1c4c6b6b5b12873b6da"),
    ("Helvetica", 315, "5654761eab868ccb3080122accf13b4fb79edf37af09e1c57a881c35c334ee03"),
    ("Helvetica-Bold", 315, "59ac93091bc7e76eb6baf60210526a4df88fe107dd5e13eb0ae70c9fc6d91fb9"),
    ("Helvetica-Oblique", 315, "8c00ac46ca5963df22d4fc1153ea1246c8778475820378640c8d54d4fd3a46fe"),
    ("Helvetica-BoldOblique", 315, "1f848276efd76c0e5020ef98ccb459005f5a022f56cb8579e52c98e33ffab03b"),
    ("Courier", 315, "e72833dda79161e3aaf385adfeb59c61c89a4a3e184f27d21c178056eea30e17"),
    ("Courier-Bold", 315, "1e86f0a949e316c08df32adc2fc2e2a92ed9902ffd54e3516e5a66a32db856da"),
    ("Courier-Oblique", 315, "9e3494b4abb127a6586c095a377924514dd6956973f8f3b0bd7d6d00fcc89ea6"),
    ("Courier-BoldOblique", 315, "e1349f5f306b16338972eaf7f43d7913535cc075a15189b5f3efc841aee3d02e"),
    ("Symbol", 190, "13eeef80def2f9a8d3a31a980731376823e8b48340ff3891ffc1cc0299c0b4fe"),
    ("ZapfDingbats", 202, "d3e7b9f6366ab0df06acbb217c8586c5962ff2efbd4e1b5566c7eaf5b745dd41"),
]
TOTAL_GLYPHS = 4172

# The licence paragraph of Adobe's MustRead.html, which must stay unmodified.
NOTICE_START = "This file and the 14 PostScript(R) AFM files"
NOTICE_END = "Adobe Systems has no responsibility or obligation to support the use of the AFM files."


class AfmError(Exception):
    pass


def parse_afm(name, text):
    """Returns (header dict, [(glyph name, width)]) of one AFM file."""
    header = {}
    glyphs = []
    declared = None
    in_metrics = False
    for raw in text.splitlines():
        line = raw.strip()
        if not line:
            continue
        if in_metrics:
            if line.startswith("EndCharMetrics"):
                in_metrics = False
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if words:
                    fields[words[0]] = words[1:]
            if "N" not in fields or "WX" not in fields:
                raise AfmError("%s: glyph line without N or WX: %r" % (name, line))
            width = float(fields["WX"][0])
            if width != int(width):
                raise AfmError("%s: width of %s is not whole" % (name, fields["N"][0]))
            glyphs.append((fields["N"][0], int(width)))
            continue
        key, _, value = line.partition(" ")
        if key == "StartCharMetrics":
            declared = int(value)
            in_metrics = True
        elif key in ("FontName", "FamilyName", "FontBBox", "Ascender", "Descender"):
            header[key] = value.strip()
        elif key == "Notice" or (key == "Comment" and "Copyright" in value):
            header.setdefault(key, value.strip())
    if declared is None or declared != len(glyphs):
        raise AfmError("%s: StartCharMetrics says %s, file lists %d" % (name, declared, len(glyphs)))
    return header, glyphs


def read_notice(jar):
    html = jar.read(NOTICE_FILE).decode("latin-1")
    start = html.find(NOTICE_START)
    end = html.find(NOTICE_END)
    if start < 0 or end < 0:
        raise AfmError("Adobe's notice not found in " + NOTICE_FILE)
    return " ".join(html[start:end + len(NOTICE_END)].split())


def load_fonts(jar_path):
    with zipfile.ZipFile(jar_path) as jar:
        notice = read_notice(jar)
        fonts = []
        for font_name, count, digest in FONTS:
            data = jar.read(AFM_FOLDER + font_name + ".afm")
            actual = hashlib.sha256(data).hexdigest()
            if actual != digest:
                raise AfmError("%s.afm: SHA-256 %s, expected %s" % (font_name, actual, digest))
            header, glyphs = parse_afm(font_name, data.decode("latin-1"))
            if header.get("FontName") != font_name:
                raise AfmError("%s.afm names the font %r" % (font_name, header.get("FontName")))
            if len(glyphs) != count:
                raise AfmError("%s: %d glyphs, expected %d" % (font_name, len(glyphs), count))
            names = [g[0] for g in glyphs]
            if len(set(names)) != len(names):
                raise AfmError("%s: a glyph name repeats" % font_name)
            fonts.append((font_name, header, glyphs))
    total = sum(len(f[2]) for f in fonts)
    if total != TOTAL_GLYPHS:
        raise AfmError("%d glyphs in all, expected %d" % (total, TOTAL_GLYPHS))
    return notice, fonts


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def notice_comment(notice, fonts):
    lines = [
        "// Generated by generate_widths.py from Adobe's Core 14 AFM files (AFM 4.1),",
        "// as shipped in Debian's libpdfbox2-java. Do not edit.",
        "//",
        "// Modified: only the glyph names and advance widths (WX) of the AFM files",
        "// are kept here, in the order of each file.",
        "//",
        "// Adobe's notice, which accompanies the AFM files:",
    ]
    words = notice.split()
    line = "//"
    for word in words:
        if len(line) + 1 + len(word) > 90:
            lines.append(line)
            line = "//"
        line += " " + word
    lines.append(line)
    lines.append("//")
    for font_name, header, _ in fonts:
        # The Notice line repeats the copyright comment and adds the trademark.
        lines.append("// %s: %s" % (font_name, header.get("Notice") or header.get("Comment", "")))
    return "\n".join(lines) + "\n"


def write_widths(path, notice, fonts):
    out = [notice_comment(notice, fonts), '#include "standard-fonts/StandardGlyphWidth.h"\n',
           "\nnamespace Core {\nnamespace {\n"]
    for index, (font_name, _, glyphs) in enumerate(fonts):
        out.append("\n// %s\nconstexpr StandardGlyphWidth kFont%d[] = {\n" % (font_name, index))
        for name, width in glyphs:
            out.append("    {%s, %d},\n" % (c_string(name), width))
        out.append("};\n")
    out.append("\nconstexpr std::span<const StandardGlyphWidth> kFonts[] = {\n")
    for index in range(len(fonts)):
        out.append("    kFont%d,\n" % index)
    out.append("};\n\n}  // namespace\n\n")
    out.append("std::span<const StandardGlyphWidth> StandardGlyphWidths(std::size_t index)\n{\n"
               "    if (index >= std::size(kFonts))\n        return {};\n"
               "    return kFonts[index];\n}\n\n}  // namespace Core\n")
    write_if_changed(path, "".join(out))


def write_facts(path, notice, fonts):
    out = [notice_comment(notice, fonts),
           "// What each AFM file says of its font as a whole, for the tests.\n",
           "#pragma once\n\nnamespace StandardFontAfm {\n\n",
           "struct Facts {\n    const char* fontName;\n    const char* familyName;\n"
           "    int box[4];\n    bool hasAscender;\n    int ascender;\n    int descender;\n};\n\n",
           "inline constexpr Facts kFacts[] = {\n"]
    for font_name, header, _ in fonts:
        box = [int(v) for v in header["FontBBox"].split()]
        has = "Ascender" in header
        out.append("    {%s, %s, {%d, %d, %d, %d}, %s, %s, %s},\n" % (
            c_string(font_name), c_string(header["FamilyName"]), *box,
            "true" if has else "false", header.get("Ascender", "0"), header.get("Descender", "0")))
    out.append("};\n\n}  // namespace StandardFontAfm\n")
    write_if_changed(path, "".join(out))


def write_if_changed(path, text):
    # Leaves an unchanged file alone so that its dependants are not rebuilt.
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jar", required=True, help="the PDFBox jar holding the AFM files")
    parser.add_argument("--out-cpp", required=True)
    parser.add_argument("--out-facts", required=True)
    args = parser.parse_args()
    try:
        notice, fonts = load_fonts(args.jar)
    except (AfmError, KeyError, OSError, zipfile.BadZipFile) as error:
        print("generate_widths.py: %s: %s" % (args.jar, error), file=sys.stderr)
        return 1
    write_widths(args.out_cpp, notice, fonts)
    write_facts(args.out_facts, notice, fonts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
