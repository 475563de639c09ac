"""Writes the renderer's soft-mask fixtures: pages drawn through alpha and
luminosity masks, with a backdrop colour, with a transfer function that
inverts the mask, under a matrix and inside a form; with --cairo, only a
page cairo itself masks with a gradient (when this Python has cairo).

  softmask-fixtures.py OUTDIR [--cairo]
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("fixtures", os.path.join(HERE, "make-fixtures.py"))
fixtures = importlib.util.module_from_spec(spec)
spec.loader.exec_module(fixtures)
pdf, stream = fixtures.pdf, fixtures.stream

# What the masked pages paint: a red band and a blue band over a black
# stripe, so that both what a mask lets through and what it holds back show.
UNDER = "0 0 0 rg 0 90 300 20 re f "
PAINT = "1 0 0 rg 10 10 280 80 re f 0 0 1 rg 10 110 280 80 re f"

# Gray steps and a white disc-like curve: the luminosity of the group.
STEPS = "".join("%.2f g %d 20 30 160 re f " % (i / 9.0, 20 + 28 * i) for i in range(10))
DISC = "1 g 150 100 m 150 140 190 140 190 100 c 190 60 150 60 150 100 c f "
# Shapes at several opacities: the alpha of the group.
ALPHAS = "".join("/A%d gs 0 g %d 20 26 160 re f " % (i, 20 + 26 * i) for i in range(10))

PAGES = [
    # luminosity mask of gray steps (no backdrop: black outside the group)
    UNDER + "q /SMlum gs " + PAINT + " Q",
    # alpha mask of shapes at ten opacities
    UNDER + "q /SMalpha gs " + PAINT + " Q",
    # luminosity mask with a white backdrop: nothing masked outside the group
    UNDER + "q /SMwhite gs " + PAINT + " Q",
    # the transfer function 1 - x inverts a luminosity mask
    UNDER + "q /SMinv gs " + PAINT + " Q",
    # a mask set under a matrix: its group is placed by that matrix
    UNDER + "q 0.5 0 0 0.75 40 20 cm /SMlum gs 1 0 0 0.75 -40 -20 cm " + PAINT + " Q",
    # a mask inside a form
    UNDER + "q /Fm1 Do Q",
    # a constant alpha beside the mask applies once, to what the mask lets through
    UNDER + "q /SMca gs " + PAINT + " Q",
    # an empty group: its backdrop everywhere, read in the group's RGB space
    # (/BC [1] is red, whose luminosity lets through less than a third)
    UNDER + "q /SMempty gs " + PAINT + " Q",
]
# Text drawn through a mask: pdftocairo draws such text unmasked, mutool
# masks it as other painting is.
TEXT_PAGES = ["q /SMlum gs BT /F1 60 Tf 10 80 Td (Masked) Tj ET Q"]

RESOURCES = (
    "<< /ExtGState << /SMlum << /SMask << /Type /Mask /S /Luminosity /G 100 0 R >> >> "
    "/SMalpha << /SMask << /Type /Mask /S /Alpha /G 101 0 R >> >> "
    "/SMwhite << /SMask << /Type /Mask /S /Luminosity /G 102 0 R /BC [1 1 1] >> >> "
    "/SMca << /ca 0.5 /SMask << /Type /Mask /S /Luminosity /G 100 0 R >> >> "
    "/SMinv << /SMask << /Type /Mask /S /Luminosity /G 100 0 R /TR 103 0 R >> >> "
    "/SMempty << /SMask << /Type /Mask /S /Luminosity /G 106 0 R /BC [1] >> >> %s >> "
    "/XObject << /Fm1 104 0 R >> /Font << /F1 105 0 R >> >>"
    % " ".join("/A%d << /ca %.2f >>" % (i, (i + 1) / 10.0) for i in range(10)))
GROUP = "/Group << /S /Transparency /CS /DeviceRGB >>"
EXTRA = [
    (100, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] %s" % GROUP, STEPS + DISC)),
    (101, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] %s /Resources 3 0 R" % GROUP, ALPHAS)),
    (102, stream("<< /Type /XObject /Subtype /Form /BBox [40 40 260 160] %s" % GROUP,
                 "0 g 60 60 80 80 re f 0.5 g 160 60 80 80 re f")),
    (103, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"),
    (104, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources 3 0 R",
                 "q /SMalpha gs " + PAINT + " Q")),
    (105, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"),
    (106, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] %s" % GROUP, "")),
]


def cairo_gradient_mask(path):
    """A page cairo writes itself: a pattern painted through cairo_mask with
    a linear gradient, which its PDF surface stores as a soft mask."""
    try:
        import cairo
    except ImportError:
        return False
    surface = cairo.PDFSurface(path, 300, 200)
    cr = cairo.Context(surface)
    cr.set_source_rgb(0, 0, 0)
    cr.rectangle(0, 90, 300, 20)
    cr.fill()
    mask = cairo.LinearGradient(20, 0, 280, 0)
    mask.add_color_stop_rgba(0, 0, 0, 0, 1)
    mask.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.set_source_rgb(0.9, 0.2, 0.1)
    cr.mask(mask)
    surface.finish()
    return True


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if "--cairo" in sys.argv[2:]:
        cairo_gradient_mask(os.path.join(out, "cairo-mask.pdf"))
        return
    with open(os.path.join(out, "softmasks.pdf"), "wb") as f:
        f.write(pdf(PAGES, RESOURCES, EXTRA))
    with open(os.path.join(out, "softmask-text-mutool.pdf"), "wb") as f:
        f.write(pdf(TEXT_PAGES, RESOURCES, EXTRA))


if __name__ == "__main__":
    main()
