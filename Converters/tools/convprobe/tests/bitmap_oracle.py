#!/usr/bin/python3
"""The bitmaps convprobe bitmap makes of a page's images against pdfimages.

Images written here with pikepdf: 1-bit grey (format 10), 8-bit grey (7),
Indexed (6), RGB (1) and a 1-bit grey one decoded [1 0], each of 13 x 7
pixels so that rows do not end on a byte; `pdfimages -png` (poppler-utils)
extracts the same images and every pixel must match. A colour-keyed RGB
image (format 3) has alpha 0 exactly where every sample lies in its /Mask
range. An image without colour space (the loader may read it as grey) and
one whose data is shorter than its size give a bitmap or a refusal, never
a crash.

  bitmap_oracle.py CONVPROBE
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zlib

import pikepdf
from PIL import Image

W, H = 13, 7


def image(pdf, bits, space, data, **extra):
    stream = pikepdf.Stream(pdf, zlib.compress(bytes(data)))
    stream.Type = pikepdf.Name.XObject
    stream.Subtype = pikepdf.Name.Image
    stream.Width = W
    stream.Height = H
    stream.BitsPerComponent = bits
    stream.Filter = pikepdf.Name.FlateDecode
    if space is not None:
        stream.ColorSpace = space
    for key, value in extra.items():
        stream[pikepdf.Name("/" + key)] = value
    return stream


def main():
    convprobe = sys.argv[1]
    if not shutil.which("pdfimages"):
        print("pdfimages is missing")
        return 77
    rng = random.Random(7)
    one_bit = [rng.randrange(256) for _ in range(((W + 7) // 8) * H)]
    gray = [rng.randrange(256) for _ in range(W * H)]
    indices = [rng.randrange(4) for _ in range(W * H)]
    rgb = [rng.randrange(256) for _ in range(W * H * 3)]
    keyed = [rng.choice((10, 15, 20, 30, 200)) for _ in range(W * H * 3)]
    key = [10, 20, 0, 255, 15, 200]
    pdf = pikepdf.new()
    palette = pikepdf.Array([pikepdf.Name.Indexed, pikepdf.Name.DeviceRGB, 3,
                             pikepdf.String(bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 40, 80, 120]))])
    images = [
        ("1-bit grey", 10, image(pdf, 1, pikepdf.Name.DeviceGray, one_bit)),
        ("8-bit grey", 7, image(pdf, 8, pikepdf.Name.DeviceGray, gray)),
        ("indexed", 6, image(pdf, 8, palette, indices)),
        ("rgb", 1, image(pdf, 8, pikepdf.Name.DeviceRGB, rgb)),
        ("1-bit grey decoded 1 0", 10, image(pdf, 1, pikepdf.Name.DeviceGray, one_bit,
                                             Decode=pikepdf.Array([1, 0]))),
        ("colour-keyed", 3, image(pdf, 8, pikepdf.Name.DeviceRGB, keyed, Mask=pikepdf.Array(key))),
        ("no colour space", None, image(pdf, 8, None, gray)),
        ("short data", None, image(pdf, 8, pikepdf.Name.DeviceRGB, rgb[:10])),
    ]
    names = {}
    content = b""
    for i, (_, _, stream) in enumerate(images):
        names["/Im%d" % i] = pdf.make_indirect(stream)
        content += b"q 26 0 0 14 %d %d cm /Im%d Do Q\n" % (10 + 30 * (i % 5), 10 + 30 * (i // 5), i)
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 200, 100],
                              Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(names)),
                              Contents=pdf.make_stream(content))
    pdf.pages.append(pikepdf.Page(page))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "images.pdf")
        pdf.save(path)
        subprocess.run(["pdfimages", "-png", path, os.path.join(tmp, "ref")], check=True,
                       stderr=subprocess.DEVNULL)
        for n, (name, fmt, _) in enumerate(images, start=1):
            out = os.path.join(tmp, "out%d.png" % n)
            result = subprocess.run([convprobe, "bitmap", path, "1", str(n), out], capture_output=True, text=True)
            if fmt is None:
                if result.returncode not in (0, 1):
                    failures.append("%s: convprobe ended with %d: %s" % (name, result.returncode, result.stderr))
                continue
            if result.returncode != 0:
                failures.append("%s: convprobe failed: %s" % (name, result.stderr.strip()))
                continue
            if result.stdout.split() != ["format", str(fmt), str(W), str(H)]:
                failures.append("%s: %r" % (name, result.stdout))
            got = Image.open(out).convert("RGBA")
            if fmt == 3:
                for y in range(H):
                    for x in range(W):
                        samples = keyed[(y * W + x) * 3:(y * W + x) * 3 + 3]
                        inside = all(key[2 * c] <= samples[c] <= key[2 * c + 1] for c in range(3))
                        alpha = got.getpixel((x, y))[3]
                        if alpha != (0 if inside else 255):
                            failures.append("%s: pixel %d,%d alpha %d" % (name, x, y, alpha))
                continue
            want = Image.open(os.path.join(tmp, "ref-%03d.png" % (n - 1))).convert("RGBA")
            if got.size != want.size:
                failures.append("%s: size %s against %s" % (name, got.size, want.size))
                continue
            bad = [(x, y) for y in range(H) for x in range(W) if got.getpixel((x, y)) != want.getpixel((x, y))]
            if bad:
                x, y = bad[0]
                failures.append("%s: %d pixels differ, first %d,%d: %s against %s"
                                % (name, len(bad), x, y, got.getpixel((x, y)), want.getpixel((x, y))))
    for failure in failures:
        print(failure)
    print("bitmap oracle: %d images, %d failures" % (len(images), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
