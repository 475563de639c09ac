#!/usr/bin/python3
"""Writes the renderer's fixtures into a folder: render-fixtures.pdf, one
single-element page of 200 x 200 points per case (normalised with qpdf
--qdf), and images.pdf, image XObjects of each kind for the raster image
services, with the JPEG bytes the DCT images hold (rgb.jpg, gray.jpg).

  make_render_fixtures.py FOLDER
"""
import io
import os
import subprocess
import sys
import zlib

from PIL import Image

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)


class Pdf:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def stream(self, dictionary, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        return self.add(b"<< " + dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + data
                        + b"\nendstream")

    def write(self, path, pages):
        """pages: (resources, content) pairs."""
        catalog = self.add(b"")
        tree = self.add(b"")
        kids = []
        for resources, content in pages:
            contents = self.stream("", content)
            kids.append(self.add(("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 200 200] /Resources << %s >> "
                                  "/Contents %d 0 R >>" % (tree, resources, contents)).encode()))
        self.objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
        self.objects[tree - 1] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                                  % (" ".join("%d 0 R" % k for k in kids), len(kids))).encode()
        out = bytearray(b"%PDF-1.7\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, catalog, xref)
        raw = path + ".raw"
        with open(raw, "wb") as f:
            f.write(out)
        subprocess.run(["qpdf", "--qdf", "--object-streams=disable", raw, path], check=True)
        os.remove(raw)


def be16(v):
    return bytes([(v >> 8) & 0xFF, v & 0xFF])


def coord(v):
    # Decode [0 200]: 16-bit coordinates.
    return be16(int(round(v / 200.0 * 65535)))


def colour(r, g, b):
    return bytes([int(r * 255), int(g * 255), int(b * 255)])


def circle(cx, cy, r):
    k = 0.5523 * r
    return ("%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c h "
            % (cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy,
               cx - r, cy - k, cx - k, cy - r, cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy))


def stripes():
    return "".join("%d 0 16 200 re " % x for x in range(0, 200, 32)) + "f "


pdf = Pdf()
font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
red_blue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"
axial = pdf.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 140 0] /Function %s "
                "/Extend [true true] >>" % red_blue)
radial = pdf.add("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [80 100 5 110 100 70] /Function "
                 "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [true true] >>")
gouraud_data = b""
for x, y, c in [(20, 20, (1, 0, 0)), (180, 30, (0, 1, 0)), (90, 180, (0, 0, 1))]:
    gouraud_data += b"\x00" + coord(x) + coord(y) + colour(*c)
for x, y, c in [(180, 180, (1, 1, 0))]:
    gouraud_data += b"\x01" + coord(x) + coord(y) + colour(*c)
gouraud = pdf.stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                     "/BitsPerFlag 8 /Decode [0 200 0 200 0 1 0 1 0 1]", gouraud_data)
# One Coons patch: four curved edges, the points in the stream's order.
points = [(20, 20), (20, 80), (40, 140), (30, 180),
          (80, 160), (130, 190), (180, 170),
          (160, 110), (190, 60), (170, 20),
          (120, 40), (70, 10)]
coons_data = b"\x00" + b"".join(coord(x) + coord(y) for x, y in points)
coons_data += colour(1, 0, 0) + colour(0, 1, 0) + colour(0, 0, 1) + colour(1, 1, 0)
coons = pdf.stream("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                   "/BitsPerFlag 8 /Decode [0 200 0 200 0 1 0 1 0 1]", coons_data)
group_form = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                        "/Group << /S /Transparency /I true /K false >>",
                        "1 0 0 rg 0 0 70 70 re f 0 0 1 rg 30 30 70 70 re f")
clipped_form = pdf.stream("/Type /XObject /Subtype /Form /BBox [-50 -50 150 150]",
                          "q 0 0 60 60 re W n 0 0 1 rg -50 -50 300 300 re f Q 1 0 0 rg 70 0 20 20 re f")
half = pdf.add("<< /Type /ExtGState /ca 0.5 >>")
luminosity_group = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency "
                              "/CS /DeviceRGB >>", "0.5 g 20 20 80 160 re f 1 g 100 20 80 160 re f")
luminosity = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >>" % luminosity_group)
alpha_state = pdf.add("<< /Type /ExtGState /ca 0.6 >>")
alpha_group = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency >> "
                         "/Resources << /ExtGState << /A %d 0 R >> >>" % alpha_state,
                         "/A gs 0 g 30 30 140 140 re f")
alpha = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Alpha /G %d 0 R >> >>" % alpha_group)
invert_group = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency "
                          "/CS /DeviceRGB >>", "1 g 40 40 120 120 re f")
invert = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R /TR << /FunctionType 2 "
                 "/Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>" % invert_group)
# A mask whose group its matrix moves off the page: what it masks is hidden.
away_group = pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [1 0 0 1 400 400] "
                        "/Group << /S /Transparency /CS /DeviceRGB >>", "1 g 0 0 50 50 re f")
away = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >>" % away_group)
# Outside its group's box a mask is its backdrop, not through its transfer
# function (which here would let the page through).
inside_group = pdf.stream("/Type /XObject /Subtype /Form /BBox [50 50 150 150] "
                          "/Group << /S /Transparency /CS /DeviceRGB >>", "1 g 50 50 100 100 re f")
inside = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G %d 0 R /TR << /FunctionType 2 "
                 "/Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >>" % inside_group)
# An alpha mask has no backdrop: its /BC is not painted.
backdrop_alpha = pdf.add("<< /Type /ExtGState /SMask << /Type /Mask /S /Alpha /G %d 0 R /BC [1 1 1] >> >>"
                         % alpha_group)

tiling = pdf.stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 "
                    "/YStep 20 /Resources << >>", "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f")
uncoloured = pdf.stream("/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 16 16] /XStep 16 "
                        "/YStep 16 /Resources << >>", "0 0 8 8 re f 8 8 8 8 re f")
shading_pattern = pdf.add("<< /Type /Pattern /PatternType 2 /Shading %d 0 R /Matrix [1 0 0 1 20 0] >>" % axial)
square = pdf.stream("", "1000 0 0 0 1000 1000 d1 100 100 800 800 re f")
triangle = pdf.stream("", "1000 0 0 0 1000 1000 d1 0 0 m 1000 0 l 500 1000 l f")
type3 = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /a %d 0 R /b %d 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
                "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << >> >>" % (square, triangle))
checker = "".join(chr(0xAA if y % 2 else 0x55) for y in range(8))

cases = [
    ("evenodd", "", "0 0 1 rg 1 0 0 RG 4 w 100 185 m 160 20 l 15 130 l 185 130 l 40 20 l b*"),
    ("dash", "", "0 0 0 RG 3 w [2 1 4] 0 d 20 170 m 180 170 l S "
     "q 4 0 0 4 0 0 cm 1 w 5 30 m 45 30 l S 5 20 m 45 10 l S Q"),
    ("pathclip", "", "q " + circle(100, 100, 70) + "W n 1 0 0 rg 0 0 200 200 re f 0 0 1 rg " + stripes() + "Q"),
    ("textclip", "/Font << /F1 %d 0 R >>" % font,
     "BT /F1 72 Tf 7 Tr 10 70 Td (Tip) Tj ET 0 0.5 0 rg 0 0 200 200 re f 1 0 0 rg " + stripes()),
    ("formgroup", "/XObject << /Fm1 %d 0 R >> /ExtGState << /H %d 0 R >>" % (group_form, half),
     "/H gs 1 0 0 1 50 50 cm /Fm1 Do"),
    ("formclip", "/XObject << /Fm1 %d 0 R >>" % clipped_form,
     "q 20 20 100 100 re W n 1 0 0 1 50 50 cm /Fm1 Do Q"),
    ("axial", "/Shading << /Sh1 %d 0 R >>" % axial, "q 20 20 160 160 re W n /Sh1 sh Q"),
    ("radial", "/Shading << /Sh1 %d 0 R >>" % radial, "q 10 10 180 180 re W n /Sh1 sh Q"),
    ("gouraud", "/Shading << /Sh1 %d 0 R >>" % gouraud, "/Sh1 sh"),
    ("coons", "/Shading << /Sh1 %d 0 R >>" % coons, "/Sh1 sh"),
    ("luminosity", "/ExtGState << /L %d 0 R >>" % luminosity, "/L gs 1 0 0 rg 0 0 200 200 re f"),
    ("alpha", "/ExtGState << /L %d 0 R >>" % alpha, "/L gs 0 0 1 rg 0 0 200 200 re f"),
    ("transfer", "/ExtGState << /L %d 0 R >>" % invert, "/L gs 0 0.6 0 rg 0 0 200 200 re f"),
    ("hiddentext", "/Font << /F1 %d 0 R >>" % font,
     "BT /F1 40 Tf 3 Tr 20 120 Td (Hidden) Tj 7 Tr 0 -60 Td (Clip) Tj ET"),
    ("tiling", "/Pattern << /P1 %d 0 R >>" % tiling, "/Pattern cs /P1 scn 20 20 160 160 re f"),
    ("uncoloured", "/Pattern << /P1 %d 0 R >> /ColorSpace << /CS1 [/Pattern /DeviceRGB] >>" % uncoloured,
     "/CS1 cs 0 0.6 0 /P1 scn " + circle(100, 100, 80) + "f"),
    ("shadingpattern", "/Pattern << /P1 %d 0 R >>" % shading_pattern,
     "/Pattern cs /P1 scn " + circle(100, 100, 80) + "f"),
    ("stencil", "", "q 0 0.5 1 rg 160 0 0 160 20 20 cm BI /W 8 /H 8 /IM true /BPC 1 ID " + checker + " EI Q"),
    ("type3", "/Font << /T3 %d 0 R >>" % type3, "BT 1 0 0 rg /T3 40 Tf 20 80 Td (abab) Tj ET"),
    ("maskoffpage", "/ExtGState << /L %d 0 R >>" % away, "/L gs 1 0 0 rg 0 0 200 200 re f"),
    ("alphabackdrop", "/ExtGState << /L %d 0 R >>" % backdrop_alpha, "/L gs 0 0 1 rg 0 0 200 200 re f"),
    ("transferinside", "/ExtGState << /L %d 0 R >>" % inside, "/L gs 1 0 0 rg 0 0 200 200 re f"),
]
pdf.write(os.path.join(folder, "render-fixtures.pdf"), [(r, c) for _, r, c in cases])
with open(os.path.join(folder, "render-fixtures.txt"), "w") as f:
    f.write("\n".join(name for name, _, _ in cases) + "\n")


# --- images ---------------------------------------------------------------------

def jpeg(mode, size, colour):
    image = Image.new(mode, size, colour)
    for x in range(size[0] // 2):
        for y in range(size[1]):
            image.putpixel((x, y), (0, 0, 255) if mode == "RGB" else 40)
    data = io.BytesIO()
    image.save(data, "JPEG", quality=90)
    return data.getvalue()


rgb_jpeg = jpeg("RGB", (300, 200), (255, 0, 0))
gray_jpeg = jpeg("L", (30, 20), 200)
with open(os.path.join(folder, "rgb.jpg"), "wb") as f:
    f.write(rgb_jpeg)
with open(os.path.join(folder, "gray.jpg"), "wb") as f:
    f.write(gray_jpeg)
jpx = io.BytesIO()
Image.new("RGB", (16, 16), (0, 128, 0)).save(jpx, "JPEG2000")

images = Pdf()
dct = images.stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Filter /DCTDecode", rgb_jpeg)
dct_gray = images.stream("/Type /XObject /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Filter /DCTDecode", gray_jpeg)
flate = images.stream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes([0, 200, 0]) * 100))
smask = images.stream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Filter /FlateDecode",
                      zlib.compress(bytes((x * 25) for y in range(10) for x in range(10))))
masked = images.stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /DCTDecode /SMask %d 0 R" % smask, rgb_jpeg)
jpx_image = images.stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 /Filter /JPXDecode", jpx.getvalue())
truncated = images.stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 /Filter /DCTDecode", rgb_jpeg[:len(rgb_jpeg) // 3])
huge = images.stream("/Type /XObject /Subtype /Image /Width 40000 /Height 40000 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes(300)))
stencil_mask = images.stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1",
                             bytes([0x0F] * 4 + [0xF0] * 4))
hard_masked = images.stream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceRGB "
                            "/BitsPerComponent 8 /Filter /FlateDecode /Mask %d 0 R" % stencil_mask,
                            zlib.compress(bytes([200, 0, 0]) * 100))
keyed = images.stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8 /Mask [0 10 0 10 0 10]",
                      bytes([0, 0, 0, 0, 0, 255, 5, 5, 5, 255, 255, 0]))
no_function = images.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] >>")
xobjects = ("/XObject << /Dct %d 0 R /Gray %d 0 R /Flate %d 0 R /Masked %d 0 R /Jpx %d 0 R /Cut %d 0 R "
            "/Huge %d 0 R /Hard %d 0 R /Keyed %d 0 R >> /Shading << /None %d 0 R >>"
            % (dct, dct_gray, flate, masked, jpx_image, truncated, huge, hard_masked, keyed, no_function))
inline = "BI /W 4 /H 4 /CS /G /BPC 8 ID " + "".join(chr(v) for v in [0, 80, 160, 240] * 4) + " EI "
image_pages = [
    # Page 1: each kind of image once, in this order.
    (xobjects, "q 0 100 -150 0 170 10 cm /Dct Do Q q 30 0 0 20 10 150 cm /Gray Do Q "
               "q 30 0 0 30 50 150 cm /Flate Do Q q 40 0 0 30 90 150 cm /Masked Do Q "
               "q 20 0 0 20 140 150 cm /Jpx Do Q q 20 0 0 20 170 150 cm " + inline + "Q "
               "q 10 10 50 50 re W n 60 0 0 40 10 10 cm /Dct Do Q"),
    # Page 2: damaged input.
    (xobjects, "q 100 0 0 80 10 10 cm /Cut Do Q q 100 0 0 100 50 50 cm /Huge Do Q /None sh"),
    # Page 3: a stencil /Mask and a colour key, over a grey backdrop.
    (xobjects, "0.8 g 0 0 200 200 re f q 80 0 0 80 10 60 cm /Hard Do Q q 80 0 0 40 110 80 cm /Keyed Do Q"),
]
images.write(os.path.join(folder, "images.pdf"), image_pages)
