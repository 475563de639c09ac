"""Writes large TrueType glyphs, whose quadratic outlines show any error in
their conversion to the renderer's cubic curves: a 400 pt "O" in DejaVu
Sans, and a line of mixed TrueType faces at 300 pt (letters of many curves,
some set bold and oblique).

  make-glyph-fixtures.py OUTDIR
"""
import os
import sys

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FACES = {
    "DejaVu": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "DejaVuBoldOblique": "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
    "DejaVuSerif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "LiberationSerif": "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "LiberationMonoBold": "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, path in FACES.items():
        pdfmetrics.registerFont(TTFont(name, path))

    c = canvas.Canvas(os.path.join(out, "glyph-o.pdf"), pagesize=(380, 440))
    c.setFont("DejaVu", 400)
    c.drawString(20, 80, "O")
    c.save()

    c = canvas.Canvas(os.path.join(out, "glyph-line.pdf"), pagesize=(1900, 420))
    x = 20
    for face, text in (("DejaVu", "Sg"), ("LiberationSerif", "@&"), ("DejaVuSerif", "Q"),
                       ("DejaVuBoldOblique", "e"), ("LiberationMonoBold", "%")):
        c.setFont(face, 300)
        c.drawString(x, 110, text)
        x += pdfmetrics.stringWidth(text, face, 300)
    c.save()


if __name__ == "__main__":
    main()
