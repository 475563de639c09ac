#!/usr/bin/python3
"""Prints every glyph width of Adobe's Core 14 AFM files, as fontTools reads
them from the PDFBox jar: one "FontName<TAB>glyph<TAB>width" line per glyph."""

import os
import sys
import tempfile
import zipfile

from fontTools import afmLib

FONTS = ["Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic", "Helvetica",
         "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier",
         "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"]


def main(jar_path):
    with zipfile.ZipFile(jar_path) as jar, tempfile.TemporaryDirectory() as folder:
        for font in FONTS:
            path = os.path.join(folder, font + ".afm")
            with open(path, "wb") as f:
                f.write(jar.read("org/apache/pdfbox/resources/afm/%s.afm" % font))
            afm = afmLib.AFM(path)
            for glyph, (_code, width, _box) in afm._chars.items():
                print("%s\t%s\t%s" % (font, glyph, width))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
