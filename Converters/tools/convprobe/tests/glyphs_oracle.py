#!/usr/bin/python3
"""Glyph-outline boxes of convprobe glyphs against the ink pdftoppm draws.

A 100-point "H" of an embedded Type 1 font (ps2pdf) and a 100-point "O" of
DejaVu Sans embedded as TrueType (reportlab): the boxes are within 0.3 pt of
the ink boxes of pdftoppm -r 720, and the area the "O" outline fills is
within 1% of its ink area there (quadratic segments turned into cubics that
are not the same curve would miss it).

  glyphs_oracle.py CONVPROBE
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
RESOLUTION = 720
BOX_TOLERANCE = 0.3


def h_of_type1(folder):
    ps = os.path.join(folder, "h.ps")
    with open(ps, "w") as out:
        out.write("%!PS\n/Times-Roman findfont 100 scalefont setfont 80 100 moveto (H) show showpage\n")
    pdf = os.path.join(folder, "h.pdf")
    # The prepress settings embed every font, the standard ones included.
    subprocess.run(["ps2pdf", "-dPDFSETTINGS=/prepress", "-dDEVICEWIDTHPOINTS=300", "-dDEVICEHEIGHTPOINTS=300", ps,
                    pdf], check=True)
    return pdf


def o_of_truetype(folder):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    pdfmetrics.registerFont(TTFont("DejaVuSans", DEJAVU))
    pdf = os.path.join(folder, "o.pdf")
    page = canvas.Canvas(pdf, pagesize=(300, 300))
    page.setFont("DejaVuSans", 100)
    page.drawString(80, 100, "O")
    page.save()
    return pdf


def ink(pdf, folder):
    """The ink box (page space, y up) and ink area in square points."""
    prefix = os.path.join(folder, "ink")
    subprocess.run(["pdftoppm", "-r", str(RESOLUTION), "-gray", "-singlefile", pdf, prefix], check=True)
    pixels = numpy.array(Image.open(prefix + ".pgm")) < 128
    height = pixels.shape[0]
    ys, xs = numpy.nonzero(pixels)
    unit = 72.0 / RESOLUTION
    box = (xs.min() * unit, (height - ys.max() - 1) * unit, (xs.max() + 1) * unit, (height - ys.min()) * unit)
    return box, pixels.sum() * unit * unit


def ours(convprobe, pdf):
    lines = subprocess.run([convprobe, "glyphs", pdf, "1", "--area"], capture_output=True, check=True,
                           text=True).stdout.splitlines()
    if len(lines) != 2 or not lines[0].startswith("phrase ") or not lines[1].startswith("area "):
        raise SystemExit(f"{pdf}: unexpected output {lines}")
    box = tuple(float(v) for v in lines[0].split(" | ")[0].split()[1:5])
    return box, float(lines[1].split()[1])


def main():
    convprobe = sys.argv[1]
    for tool in ("ps2pdf", "pdftoppm"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    if not os.path.exists(DEJAVU):
        print("skipped: fonts-dejavu-core is not installed")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        for name, make, check_area in (("H", h_of_type1, False), ("O", o_of_truetype, True)):
            pdf = make(folder)
            box, area = ours(convprobe, pdf)
            ink_box, ink_area = ink(pdf, folder)
            print(f"{name}: box {box} ink {tuple(round(v, 2) for v in ink_box)}; area {area} ink {ink_area:.2f}")
            if any(abs(a - b) > BOX_TOLERANCE for a, b in zip(box, ink_box)):
                raise SystemExit(f"{name}: the outline box is not the ink box")
            if check_area and abs(area - ink_area) > 0.01 * ink_area:
                raise SystemExit(f"{name}: the outline fills {area}, the ink {ink_area}")
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
