#!/usr/bin/python3
"""Judges pdfprobe type3 against pikepdf and pdffonts.

    type3_oracle.py fixture PDFPROBE DIR
        makes a PDF with Ghostscript from a PostScript file that defines a
        Type 3 font of its own (pdffonts must call it "Type 3") and checks
        it as below.
    type3_oracle.py files PDFPROBE PDF...
        checks Type 3 fonts of real files (missing files are skipped).
    type3_oracle.py make DIR
        only makes the fixture (DIR/type3-shapes.pdf).

For every Type 3 font that pdffonts lists, pdfprobe must report it with as
many glyph procedures as /CharProcs has entries (each marked as a glyph
description exactly when its stream runs d0 or d1), its /FontMatrix and
/FontBBox, and for every code that /Differences names: that glyph name, the
place of the name among the /CharProcs names in byte order (their count
when absent) and the width |Widths[code - FirstChar] * FontMatrix[0]|.

Prints each difference; exits 1 when there is one.
"""
import os
import subprocess
import sys

import pikepdf

problems = []

# A Type 3 font whose glyphs are PostScript procedures: Ghostscript keeps it
# a Type 3 font and writes each glyph as a content stream.
FIXTURE_PS = r"""%!PS
/T3 11 dict dup begin
/FontType 3 def
/FontMatrix [0.001 0 0 0.001 0 0] def
/FontBBox [0 -200 1000 800] def
/Encoding 256 array def
0 1 255 {Encoding exch /.notdef put} for
Encoding 65 /square put
Encoding 66 /triangle put
Encoding 67 /bar put
Encoding 68 /disc put
/Widths 5 dict def
Widths begin /.notdef 500 def /square 700 def /triangle 800 def /bar 300 def /disc 650 def end
/Glyphs 5 dict def
Glyphs begin
/.notdef {} def
/square {50 0 moveto 650 0 lineto 650 600 lineto 50 600 lineto closepath fill} def
/triangle {0 0 moveto 800 0 lineto 400 700 lineto closepath fill} def
/bar {100 -200 moveto 200 -200 lineto 200 800 lineto 100 800 lineto closepath fill} def
/disc {325 300 300 0 360 arc fill} def
end
/BuildGlyph {
  exch begin
  dup Widths exch get 0 0 -200 1000 800 setcachedevice
  Glyphs exch get exec
  end
} def
/BuildChar {1 index /Encoding get exch get 1 index /BuildGlyph get exec} def
end
/ZuraShapes exch definefont pop
/ZuraShapes findfont 24 scalefont setfont
72 700 moveto (ABCD) show
72 650 moveto (DCBA AB) show
/ZuraShapes findfont 10 scalefont setfont
100 600 moveto (BBAD) show
/ZuraShapes findfont [12 0 4 12 0 0] makefont setfont
100 550 moveto 5 0 (ACDC) ashow
showpage
"""


def make_fixture(directory):
    os.makedirs(directory, exist_ok=True)
    source = os.path.join(directory, "type3-shapes.ps")
    target = os.path.join(directory, "type3-shapes.pdf")
    with open(source, "w") as out:
        out.write(FIXTURE_PS)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + target, source], check=True)
    return target


def pdffonts_type3(path):
    """Object numbers of the fonts pdffonts calls Type 3."""
    lines = subprocess.run(["pdffonts", path], capture_output=True, text=True).stdout.splitlines()
    numbers = set()
    for line in lines[2:]:
        if " Type 3 " in line:
            numbers.add(int(line.split()[-2]))
    return numbers


def probe_fonts(pdfprobe, path):
    result = subprocess.run([pdfprobe, "type3", path], capture_output=True, text=True)
    if result.returncode != 0:
        problems.append("%s: pdfprobe type3 exit %d %s" % (path, result.returncode, result.stderr.strip()))
    fonts = {}
    current = None
    for line in result.stdout.splitlines():
        fields = line.split()
        if fields[0] == "font":
            if fields[2] == "error":
                problems.append("%s: font %s: %s" % (path, fields[1], " ".join(fields[3:])))
                current = None
                continue
            current = {"procedures": int(fields[3]), "matrix": [float(v) for v in fields[5:11]],
                       "bbox": [float(v) for v in fields[12:16]], "codes": {}, "described": {}}
            fonts[int(fields[1])] = current
        elif fields[0] == "procedure" and current is not None:
            current["described"][fields[1]] = fields[3] == "yes"
        elif fields[0] == "code" and current is not None:
            current["codes"][int(fields[1])] = (fields[2], int(fields[3]), float(fields[4]))
    return fonts


def close(a, b):
    return abs(a - b) <= 1e-4 * max(1.0, abs(a), abs(b))


def differences(font):
    names = {}
    encoding = font.get("/Encoding")
    if not isinstance(encoding, pikepdf.Dictionary) or "/Differences" not in encoding:
        return names
    code = 0
    for item in encoding.Differences:
        if isinstance(item, pikepdf.Name):
            names[code & 0xFF] = str(item)[1:]
            code += 1
        else:
            code = int(item)
    return names


def check_font(path, number, font, probed):
    where = "%s: font %d" % (path, number)
    procs = sorted(str(key)[1:].encode("latin-1") for key in font.CharProcs.keys())
    if probed["procedures"] != len(procs):
        problems.append("%s: %d procedures, CharProcs has %d" % (where, probed["procedures"], len(procs)))
    for key, stream in font.CharProcs.items():
        name = key[1:]
        tokens = stream.read_bytes().split()
        described = b"d0" in tokens or b"d1" in tokens
        if probed["described"].get(name) != described:
            problems.append("%s: procedure %s glyph description %s, stream %s"
                            % (where, name, probed["described"].get(name), described))
    matrix = [float(v) for v in font.FontMatrix]
    if not all(close(a, b) for a, b in zip(probed["matrix"], matrix)):
        problems.append("%s: matrix %s, FontMatrix %s" % (where, probed["matrix"], matrix))
    box = [float(v) for v in font.FontBBox]
    box = [min(box[0], box[2]), min(box[1], box[3]), max(box[0], box[2]), max(box[1], box[3])]
    if not all(close(a, b) for a, b in zip(probed["bbox"], box)):
        problems.append("%s: bbox %s, FontBBox %s" % (where, probed["bbox"], box))
    first = int(font.get("/FirstChar", 0))
    widths = [float(w) for w in font.get("/Widths", [])]
    for code, name in differences(font).items():
        if code not in probed["codes"]:
            problems.append("%s: code %d (%s) not reported" % (where, code, name))
            continue
        got_name, glyph, width = probed["codes"][code]
        if got_name != name:
            problems.append("%s: code %d named %s, Differences %s" % (where, code, got_name, name))
        raw = name.encode("latin-1")
        expected_glyph = procs.index(raw) if raw in procs else len(procs)
        if glyph != expected_glyph:
            problems.append("%s: code %d glyph %d, expected %d" % (where, code, glyph, expected_glyph))
        if 0 <= code - first < len(widths):
            expected_width = abs(widths[code - first] * matrix[0])
            if not close(width, expected_width):
                problems.append("%s: code %d width %g, expected %g" % (where, code, width, expected_width))


def check_file(pdfprobe, path):
    listed = pdffonts_type3(path)
    probed = probe_fonts(pdfprobe, path)
    for number in sorted(listed - set(probed)):
        problems.append("%s: pdffonts lists Type 3 font %d, pdfprobe does not" % (path, number))
    with pikepdf.open(path) as pdf:
        for number, font in sorted(probed.items()):
            if number == 0:
                continue
            check_font(path, number, pdf.get_object(number, 0), font)
    return listed


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "fixture":
        path = make_fixture(sys.argv[3])
        if not check_file(sys.argv[2], path):
            problems.append("%s: pdffonts lists no Type 3 font" % path)
    elif len(sys.argv) == 3 and sys.argv[1] == "make":
        make_fixture(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "files":
        for path in sys.argv[3:]:
            if os.path.exists(path):
                check_file(sys.argv[2], path)
            else:
                print("skipped (not installed): %s" % path)
    else:
        print(__doc__)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
