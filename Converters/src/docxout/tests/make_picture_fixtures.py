#!/usr/bin/python3
"""Writes the picture extractors' fixture into a folder: pictures.pdf, pages
of 400 x 400 points with image XObjects placed in each way the extractors
tell apart, shadings with and without a box, damaged input, drawings and a linked group; and rgb.jpg,
the JPEG bytes the DCT image holds.

  make_picture_fixtures.py FOLDER
"""
import io
import math
import os
import sys
import zlib

from PIL import Image

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)

objects = []


def add(body):
    objects.append(body if isinstance(body, bytes) else body.encode("latin-1"))
    return len(objects)


def stream(dictionary, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    return add(b"<< " + dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")


image = Image.new("RGB", (300, 200), (255, 0, 0))
for x in range(150):
    for y in range(200):
        image.putpixel((x, y), (0, 0, 255))
data = io.BytesIO()
image.save(data, "JPEG", quality=90)
rgb_jpeg = data.getvalue()
with open(os.path.join(folder, "rgb.jpg"), "wb") as f:
    f.write(rgb_jpeg)

dct = stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Filter /DCTDecode", rgb_jpeg)
alpha = stream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes(range(0, 250, 25)) * 10))
listed = stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                "/BitsPerComponent 8 /Filter [/DCTDecode]", rgb_jpeg)
masked = stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                "/BitsPerComponent 8 /Filter /DCTDecode /SMask %d 0 R" % alpha, rgb_jpeg)
flate = stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes([0, 200, 0]) * 60000))
truncated = stream("/Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceRGB "
                   "/BitsPerComponent 8 /Filter /DCTDecode", rgb_jpeg[:len(rgb_jpeg) // 3])
huge = stream("/Type /XObject /Subtype /Image /Width 40000 /Height 40000 /ColorSpace /DeviceRGB "
              "/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(bytes(300)))
ramp = add("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>")
unboxed = add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 400 0] /Function %d 0 R "
              "/Extend [true true] >>" % ramp)
boxed = add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 150 0] /Function %d 0 R "
            "/BBox [50 50 150 100] >>" % ramp)
no_function = add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] >>")
resources = ("/XObject << /Dct %d 0 R /Listed %d 0 R /Masked %d 0 R /Flate %d 0 R /Cut %d 0 R /Huge %d 0 R >> "
             "/Shading << /Unboxed %d 0 R /Boxed %d 0 R /None %d 0 R >> /ExtGState << /Half << /ca 0.5 >> >>"
             % (dct, listed, masked, flate, truncated, huge, unboxed, boxed, no_function))
c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
pages = [
    # Page 1, in this order: the DCT image at top level; the same inside
    # marked content; turned by 30 degrees; mirrored; with a soft mask; a
    # Flate image drawn at half its pixel size; the DCT image with its filter
    # given as an array of one.
    "q 150 0 0 100 10 10 cm /Dct Do Q /Span BMC q 150 0 0 100 10 150 cm /Dct Do Q EMC "
    "q %.4f %.4f %.4f %.4f 250 20 cm /Dct Do Q q -150 0 0 100 360 150 cm /Dct Do Q "
    "q 150 0 0 100 200 280 cm /Masked Do Q q 150 0 0 100 10 280 cm /Flate Do Q "
    "q 30 0 0 20 360 360 cm /Listed Do Q"
    % (150 * c, 150 * s, -100 * s, 100 * c),
    # Page 2: a shading without a box, and one with a box.
    "/Unboxed sh /Boxed sh",
    # Page 3: damaged input.
    "q 100 0 0 80 10 10 cm /Cut Do Q q 100 0 0 100 50 150 cm /Huge Do Q /None sh",
    # Page 4: drawings: a red line of width 2 under a quarter turn, a blue
    # square at half opacity under a clip, a dashed curve filled and
    # stroked.
    "q 0 1 -1 0 200 100 cm 2 w 1 0 0 RG 0 0 m 50 0 l S Q "
    "q /Half gs 100 300 50 50 re W n 0 0 1 rg 80 280 100 100 re f Q "
    "q [3] 0 d 1 J 1 j 0 1 0 rg 0 G 10 10 m 10 60 60 60 60 10 c h B Q",
    # Page 5: twelve overlapping images, one group; a link covers the last
    # six.
    " ".join("q 30 0 0 30 %d 200 cm /Flate Do Q" % (20 + 25 * i) for i in range(12)),
]
annotations = {4: "[<< /Type /Annot /Subtype /Link /Rect [168 190 330 240] /Border [0 0 0] "
                  "/A << /S /URI /URI (https://example.com/) >> >>]"}
catalog = add(b"")
tree = add(b"")
kids = []
for number, content in enumerate(pages):
    contents = stream("", content)
    annots = " /Annots " + annotations[number] if number in annotations else ""
    kids.append(add("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 400 400] /Resources << %s >> "
                    "/Contents %d 0 R%s >>" % (tree, resources, contents, annots)))
objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % tree
objects[tree - 1] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                     % (" ".join("%d 0 R" % k for k in kids), len(kids))).encode()
out = bytearray(b"%PDF-1.7\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
with open(os.path.join(folder, "pictures.pdf"), "wb") as f:
    f.write(out)
