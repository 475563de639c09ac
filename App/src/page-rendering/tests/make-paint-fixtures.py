"""Writes the renderer's shading and pattern fixtures: one PDF per kind,
each page one drawing (function-based shadings, axial and radial gradients
of smooth, stepping and sampled functions, free-form and lattice triangle
meshes, Coons and tensor patch meshes, shading patterns with and without a
bounding box, coloured and uncoloured tiling patterns, and a tiling pattern
of a hundred thousand visible cells).

  make-paint-fixtures.py OUTDIR
"""
import colorsys
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

fixtures = import_module("make-fixtures")
pdf, stream = fixtures.pdf, fixtures.stream

RED_BLUE = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"
GRAY = "<< /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 1 >>"
# t in, a colour of three components out, for the meshes given by parameter.
TRI = ("<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
       "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.6 0] /N 1 >> "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.6 0] /C1 [0 0.2 0.9] /N 1 >> ] >>")

# Sharp steps: three flat colours meeting at 0.3 and 0.62, inside the first
# tenth sample spacing a coarse sampling would use.
STEPS = ("<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.62] /Encode [0 1 0 1 0 1] /Functions ["
         "<< /FunctionType 2 /Domain [0 1] /C0 [0.1 0.2 0.8] /C1 [0.1 0.2 0.8] /N 1 >> "
         "<< /FunctionType 2 /Domain [0 1] /C0 [0.95 0.85 0.1] /C1 [0.95 0.85 0.1] /N 1 >> "
         "<< /FunctionType 2 /Domain [0 1] /C0 [0.8 0.1 0.1] /C1 [0.2 0.7 0.2] /N 1 >> ] >>")
# A rainbow: six linear pieces around the hue circle.
RAINBOW = ("<< /FunctionType 3 /Domain [0 1] /Bounds [%s] /Encode [%s] /Functions [%s] >>" % (
    " ".join("%g" % (i / 6) for i in range(1, 6)), " ".join(["0 1"] * 6),
    " ".join("<< /FunctionType 2 /Domain [0 1] /C0 [%g %g %g] /C1 [%g %g %g] /N 1 >>"
             % (colorsys.hsv_to_rgb(i / 6, 1, 1) + colorsys.hsv_to_rgb((i + 1) / 6, 1, 1)) for i in range(6))))
# (x, y) in [0 1] x [0 1] to a colour: red with x, green with x y, blue
# falling with y.
XY = "{ 2 copy mul exch 1 exch sub }"


def sampled_rainbow(count):
    """A sampled function of `count` 8-bit RGB samples around the hue
    circle, with a dark band across a tenth of it."""
    data = bytearray()
    for i in range(count):
        r, g, b = colorsys.hsv_to_rgb(i / count, 1, 0.2 if 0.45 < i / count < 0.55 else 1)
        data += bytes([round(r * 255), round(g * 255), round(b * 255)])
    return stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [%d] /BitsPerSample 8 "
                  "/Filter /ASCIIHexDecode" % count, data.hex().upper() + ">")


def hexdata(data):
    return data.hex().upper() + ">"


def mesh(dictionary, data):
    return stream("<< %s /Filter /ASCIIHexDecode" % dictionary, hexdata(data))


MESH_KEYS = "/BitsPerCoordinate 16 /BitsPerComponent 8 /Decode [-20 320 -20 220 0 1 0 1 0 1]"


def coord(x, y):
    return struct.pack(">HH", round((x + 20) / 340 * 65535), round((y + 20) / 240 * 65535))


def rgb(r, g, b):
    return bytes([round(r * 255), round(g * 255), round(b * 255)])


def free_form():
    # Two separate triangles (flag 0), then a strip continued with flags 1
    # and 2.
    d = b""
    d += b"\x00" + coord(20, 20) + rgb(1, 0, 0)
    d += b"\x00" + coord(120, 30) + rgb(0, 1, 0)
    d += b"\x00" + coord(60, 170) + rgb(0, 0, 1)
    d += b"\x00" + coord(150, 20) + rgb(1, 1, 0)
    d += b"\x00" + coord(280, 40) + rgb(0, 1, 1)
    d += b"\x00" + coord(200, 120) + rgb(1, 0, 1)
    d += b"\x01" + coord(270, 180) + rgb(1, 1, 1)
    d += b"\x02" + coord(150, 190) + rgb(0.2, 0.2, 0.2)
    return mesh("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerFlag 8 " + MESH_KEYS, d)


def lattice():
    d = b""
    colors = [rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), rgb(1, 1, 0), rgb(1, 1, 1), rgb(0, 1, 1),
              rgb(0, 0, 0), rgb(1, 0, 1), rgb(0.5, 0.5, 0.5)]
    i = 0
    for y in (20, 100, 180):
        for x in (20, 150, 280):
            d += coord(x + (y - 100) / 5, y) + colors[i]
            i += 1
    return mesh("/ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 3 " + MESH_KEYS, d)


def lattice_function():
    # One parameter per vertex through the function.
    d = b""
    for row, y in enumerate((20, 110, 180)):
        for col, x in enumerate((20, 100, 200, 280)):
            d += coord(x, y) + bytes([round((row * 4 + col) / 11 * 255)])
    return mesh("/ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 4 /BitsPerCoordinate 16 "
                "/BitsPerComponent 8 /Decode [-20 320 -20 220 0 1] /Function " + TRI, d)


COONS = [(20, 20), (60, 60), (100, -10), (140, 20), (170, 60), (110, 120), (150, 180), (100, 150),
         (60, 190), (20, 180), (50, 120), (-10, 60)]


def coons():
    d = b"\x00" + b"".join(coord(x, y) for x, y in COONS)
    d += rgb(1, 0, 0) + rgb(0, 1, 0) + rgb(0, 0, 1) + rgb(1, 1, 0)
    # A second patch sharing the first's right edge (flag 2).
    d += b"\x02" + b"".join(coord(x, y) for x, y in [(200, 150), (250, 190), (290, 180), (280, 120), (270, 60),
                                                     (290, 20), (240, 10), (200, 40), (170, 30)])
    d += rgb(1, 1, 1) + rgb(0, 0, 0)
    return mesh("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerFlag 8 " + MESH_KEYS, d)


def tensor():
    # Boundary of a rectangle-ish patch, inner points pulled off the
    # bilinear surface so that the twist matters.
    boundary = [(30, 30), (110, 10), (190, 50), (270, 30), (280, 90), (250, 140), (270, 180), (190, 160),
                (110, 190), (30, 170), (50, 120), (20, 70)]
    inner = [(90, 60), (200, 110), (120, 150), (80, 110)]
    d = b"\x00" + b"".join(coord(x, y) for x, y in boundary + inner)
    d += rgb(1, 0.5, 0) + rgb(0, 0.5, 1) + rgb(0.2, 0.8, 0.2) + rgb(0.9, 0.1, 0.6)
    return mesh("/ShadingType 7 /ColorSpace /DeviceRGB /BitsPerFlag 8 " + MESH_KEYS, d)


SHADINGS = [
    # axial without and with extension, under the page's own clip
    "q 20 20 260 160 re W n /Ax sh Q",
    "q 20 20 260 160 re W n /AxE sh Q",
    # a gray axial under a matrix, bounded by its BBox, and radial circles
    "q 1.2 0 0 0.9 40 30 cm /AxG sh Q",
    "/Rad sh",
    "/RadE sh",
    "/Free sh",
    "/Lat sh",
    "/LatF sh",
    "/Coons sh",
    "/Tensor sh",
    # function-based shadings: the domain laid on the page by its matrix,
    # then rotated and clipped
    "/Fn sh",
    "q 0.8 0.6 -0.6 0.8 150 10 cm 0 0 150 150 re W n /FnR sh Q",
    # axial gradients of sharp steps, a rainbow and thousands of samples
    "q 10 10 280 180 re W n /AxSteps sh Q",
    "q 10 10 280 180 re W n /AxRainbow sh Q",
    "q 10 10 280 180 re W n /AxSampled sh Q",
    "/RadRainbow sh",
]

PATTERNS = [
    # shading patterns filling paths
    "/Pattern cs /PAx scn 20 20 m 280 40 l 200 180 l h f",
    "/Pattern cs /PRad scn 40 20 220 160 re f /PCoons scn 0 0 80 80 re f",
    # a coloured tiling pattern (its cell has its own colours)
    "/Pattern cs /PTile scn 10 10 280 180 re f",
    # the same under a scaled pattern matrix and stroked thick
    "/Pattern CS /PTile2 SCN 20 w 40 40 m 260 160 l S",
    # an uncoloured pattern painted red, then green
    "/CsP cs 1 0 0 /PUnc scn 10 10 130 180 re f 0 0.6 0 /PUnc scn 160 10 130 180 re f",
    # an extended shading kept to its bounding box, and a function-based one
    "/Pattern cs /PBox scn 10 10 280 180 re f",
    "/Pattern cs /PFn scn 30 30 m 270 50 l 150 190 l h f",
    # a cell box off the origin and larger than the step: its parts past
    # the step show in the neighbouring cells
    "/Pattern cs /PWrap scn 10 10 280 180 re f",
]

# A hundred thousand visible cells (316 x 316 cells of 4 units on a page of
# 1264 units), each cell 4000 units wide in its own space.
MANY_CELLS = ["/Pattern cs /PMany scn 0 0 1264 1264 re f"]
MANY_CELLS_MEDIA = "0 0 1264 1264"

RESOURCES = ("<< /Shading << /Ax 100 0 R /AxE 101 0 R /AxG 102 0 R /Rad 103 0 R /RadE 104 0 R "
             "/Free 105 0 R /Lat 106 0 R /LatF 107 0 R /Coons 108 0 R /Tensor 109 0 R "
             "/Fn 116 0 R /FnR 117 0 R /AxSteps 118 0 R /AxRainbow 119 0 R /AxSampled 120 0 R "
             "/RadRainbow 121 0 R >> "
             "/Pattern << /PAx 110 0 R /PRad 111 0 R /PCoons 112 0 R /PTile 113 0 R /PTile2 114 0 R "
             "/PUnc 115 0 R /PBox 122 0 R /PFn 123 0 R /PWrap 124 0 R /PMany 125 0 R >> "
             "/ColorSpace << /CsP [/Pattern /DeviceRGB] >> >>")

CELL = "1 0 0 rg 2 2 8 8 re f 0 0 1 rg 12 12 6 6 re f 0 0.5 0 RG 1 w 0 20 m 20 0 l S"
UNCOLOURED_CELL = "0 0 1 rg 4 4 m 16 4 l 10 16 l h f 2 w 0 0 m 20 20 l S"
WRAP_CELL = "0 0 1 rg 10 5 20 20 re f 0.9 0.5 0 rg 30 15 20 20 re f 0 0.5 0 RG 2 w 10 35 m 50 5 l S"
MANY_CELL = "0 0 0.8 rg 0 0 2000 2000 re f 0.9 0.1 0.1 rg 2000 2000 2000 2000 re f"

EXTRA = [
    (100, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 260 0] /Function %s >>" % RED_BLUE),
    (101, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 30 240 170] /Extend [true true] "
          "/Function %s >>" % RED_BLUE),
    (102, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 150 0] /Extend [true true] "
          "/BBox [0 0 150 120] /Function %s >>" % GRAY),
    (103, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 100 10 150 100 90] /Function %s >>" % RED_BLUE),
    (104, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [120 90 5 160 110 80] /Extend [true true] "
          "/Function %s >>" % RED_BLUE),
    (105, free_form()),
    (106, lattice()),
    (107, lattice_function()),
    (108, coons()),
    (109, tensor()),
    (110, "<< /PatternType 2 /Shading 100 0 R >>"),
    (111, "<< /PatternType 2 /Shading 103 0 R /Matrix [1 0 0 1 0 0] >>"),
    (112, "<< /PatternType 2 /Shading 108 0 R /Matrix [0.5 0 0 0.5 0 0] >>"),
    (113, stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                 "/Resources << >>", CELL)),
    (114, stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                 "/Matrix [2 0 0 2 5 5] /Resources << >>", CELL)),
    (115, stream("<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                 "/Resources << >>", UNCOLOURED_CELL)),
    (116, "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [260 0 0 160 20 20] "
          "/Function 126 0 R >>"),
    (117, "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0.2 1 0 0.5] /Matrix [200 0 0 300 -20 0] "
          "/Function 126 0 R >>"),
    (118, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [30 0 270 20] /Extend [true true] "
          "/Function %s >>" % STEPS),
    (119, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 20 280 180] /Extend [true true] "
          "/Function %s >>" % RAINBOW),
    (120, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 290 0] /Extend [true true] "
          "/Function 127 0 R >>"),
    (121, "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 100 5 150 100 95] /Extend [false true] "
          "/Function %s >>" % RAINBOW),
    (122, "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 0 260 0] "
          "/Extend [true true] /BBox [60 40 220 150] /Function %s >> >>" % RAINBOW),
    (123, "<< /PatternType 2 /Matrix [1 0 0 1 10 0] /Shading 116 0 R >>"),
    (124, stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [10 5 50 35] /XStep 30 /YStep 25 "
                 "/Resources << >>", WRAP_CELL)),
    (125, stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4000 4000] /XStep 4000 /YStep 4000 "
                 "/Matrix [0.001 0 0 0.001 0 0] /Resources << >>", MANY_CELL)),
    (126, stream("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", XY)),
    (127, sampled_rainbow(3000)),
]


def cells(rect, step, box, content, colour=""):
    """The fill of `rect` by a tiling pattern written out cell by cell: each
    cell placed on the lattice and clipped to its box, as a reference that
    pdftocairo draws at the cells' exact places (its own tiling resamples a
    cell drawn at whole pixels)."""
    x0, y0, x1, y1 = rect
    sx, sy = step
    out = "q %.3f %.3f %.3f %.3f re W n %s " % (x0, y0, x1 - x0, y1 - y0, colour)
    for j in range(math.floor((y0 - box[3]) / sy), math.ceil((y1 - box[1]) / sy) + 1):
        for i in range(math.floor((x0 - box[2]) / sx), math.ceil((x1 - box[0]) / sx) + 1):
            out += "q 1 0 0 1 %.3f %.3f cm %.3f %.3f %.3f %.3f re W n %s Q " % (
                i * sx, j * sy, box[0], box[1], box[2] - box[0], box[3] - box[1], content)
    return out + "Q"


# The tiling pages drawn cell by cell (None: the page as it is).
PATTERNS_AS_CELLS = {
    2: cells((10, 10, 290, 190), (20, 20), (0, 0, 20, 20), CELL),
    4: cells((10, 10, 140, 190), (20, 20), (0, 0, 20, 20), UNCOLOURED_CELL.replace("0 0 1 rg ", ""),
             "1 0 0 rg 1 0 0 RG") + " "
    + cells((160, 10, 290, 190), (20, 20), (0, 0, 20, 20), UNCOLOURED_CELL.replace("0 0 1 rg ", ""),
            "0 0.6 0 rg 0 0.6 0 RG"),
    7: cells((10, 10, 290, 190), (30, 25), (10, 5, 50, 35), WRAP_CELL),
}
MANY_CELLS_AS_CELLS = ["q 0.001 0 0 0.001 0 0 cm "
                       + cells((0, 0, 1264000, 1264000), (4000, 4000), (0, 0, 4000, 4000), MANY_CELL) + " Q"]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    as_cells = [PATTERNS_AS_CELLS.get(i, page) for i, page in enumerate(PATTERNS)]
    for name, pages, media in (("shadings", SHADINGS, None), ("patterns", PATTERNS, None),
                               ("many-cells", MANY_CELLS, MANY_CELLS_MEDIA), ("patterns.pdf.cells", as_cells, None),
                               ("many-cells.pdf.cells", MANY_CELLS_AS_CELLS, MANY_CELLS_MEDIA)):
        path = os.path.join(out, name if name.endswith(".cells") else name + ".pdf")
        with open(path, "wb") as f:
            f.write(pdf(pages, RESOURCES, EXTRA, *([media] if media else [])))


if __name__ == "__main__":
    main()
