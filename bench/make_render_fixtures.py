#!/usr/bin/python3
"""Makes the renderer benchmark's generated pages into a folder.

    make_render_fixtures.py FOLDER [NAME...]

NAME is one of oneline, jpeg, jpx, paths, shadings (all by default). A file
already in the folder is kept: the pages are the same on every run (fixed
seeds), so a later run reuses them.

- oneline.pdf: one line of Helvetica text (not embedded) on a Letter page;
- jpeg.pdf: a 7,000 x 5,000 JPEG drawn at the size of a landscape A4 page
  (PIL, img2pdf);
- jpx.pdf: a 4,000 x 3,000 JPEG 2000 drawn at page size (opj_compress,
  img2pdf);
- paths.pdf: 100,000 small filled and stroked paths, 3 MB of content;
- shadings.pdf: 2,000 axial and radial shading patterns on one page.
"""
import os
import random
import subprocess
import sys
import tempfile


def write_pdf(path, content, resources=b"<< >>", size=(612, 792)):
    """One page with the content stream (uncompressed) and resources."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources 5 0 R /Contents 4 0 R >>" % size,
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        resources,
    ]
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path + ".part", "wb") as f:
        f.write(out)
    os.replace(path + ".part", path)


def one_line(path):
    content = b"BT /F1 12 Tf 72 720 Td (The quick brown fox jumps over the lazy dog, 0123456789.) Tj ET"
    resources = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
    write_pdf(path, content, resources)


def photo(width, height, seed):
    """A picture with smooth areas and detail, so that it compresses as
    photographs do: gradients, shapes and noise."""
    from PIL import Image, ImageDraw, ImageFilter

    rng = random.Random(seed)
    small = Image.new("RGB", (width // 8, height // 8))
    draw = ImageDraw.Draw(small)
    for y in range(small.height):
        t = y / max(1, small.height - 1)
        draw.line([(0, y), (small.width, y)], fill=(int(40 + 180 * t), int(90 + 60 * t), int(200 - 150 * t)))
    for _ in range(400):
        x, y = rng.randrange(small.width), rng.randrange(small.height)
        r = rng.randrange(4, max(5, small.width // 12))
        colour = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
        draw.ellipse([x - r, y - r, x + r, y + r], fill=colour)
    image = small.filter(ImageFilter.GaussianBlur(2)).resize((width, height), Image.BICUBIC)
    noise = Image.effect_noise((width, height), 24).convert("RGB")
    return Image.blend(image, noise, 0.12)


def jpeg_page(path):
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "photo.jpg")
        photo(7000, 5000, 1).save(picture, "JPEG", quality=88)
        subprocess.run(["img2pdf", "--pagesize", "A4^T", "-o", path + ".part", picture], check=True)
        os.replace(path + ".part", path)


def jpx_page(path):
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "photo.ppm")
        picture = os.path.join(work, "photo.jp2")
        photo(4000, 3000, 2).save(source)
        # Lossy at 1:20, six resolution levels, as cameras and scanners write
        # JPEG 2000.
        subprocess.run(["opj_compress", "-i", source, "-o", picture, "-r", "20", "-n", "6"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["img2pdf", "--pagesize", "A4^T", "-o", path + ".part", picture], check=True)
        os.replace(path + ".part", path)


def paths_page(path):
    rng = random.Random(3)
    operators = []
    for i in range(100000):
        x, y = rng.randrange(10, 600), rng.randrange(10, 780)
        w, h = rng.randrange(1, 9), rng.randrange(1, 9)
        # A new colour every other path.
        colour = "%.1f %.1f %.1f %s " % (rng.random(), rng.random(), rng.random(), "rg" if i % 4 == 0 else "RG")
        prefix = colour if i % 2 == 0 else ""
        if i % 3 == 0:
            # A filled triangle.
            operators.append("%s%d %d m %d %d l %d %d l f" % (prefix, x, y, x + w, y, x + w // 2, y + h))
        elif i % 3 == 1:
            # A stroked polyline.
            operators.append("%s%d %d m %d %d l %d %d l S" % (prefix, x, y, x + w, y + h, x + w, y))
        else:
            # A filled and stroked rectangle.
            operators.append("%s%d %d %d %d re B" % (prefix, x, y, w, h))
    write_pdf(path, ("0.3 w\n" + "\n".join(operators)).encode())


def shadings_page(path):
    patterns = []
    operators = []
    for i in range(2000):
        x, y = (i % 50) * 12 + 6, (i // 50) * 19 + 10
        t = i / 2000
        if i % 2 == 0:
            shading = ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [%d %d %d %d] /Function << /FunctionType 2"
                       " /Domain [0 1] /C0 [1 0 0] /C1 [0 0 %.3f] /N 1 >> /Extend [true true] >>"
                       % (x, y, x + 11, y + 18, t))
        else:
            shading = ("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [%d %d 0 %d %d 9] /Function << /FunctionType 2"
                       " /Domain [0 1] /C0 [0 1 0] /C1 [%.3f 0 1] /N 1 >> /Extend [true true] >>"
                       % (x + 5, y + 9, x + 5, y + 9, t))
        patterns.append("/P%d << /PatternType 2 /Shading %s >>" % (i, shading))
        operators.append("/Pattern cs /P%d scn %d %d 11 18 re f" % (i, x, y))
    resources = ("<< /Pattern << " + "\n".join(patterns) + " >> >>").encode()
    write_pdf(path, "\n".join(operators).encode(), resources)


MAKERS = {
    "oneline": one_line,
    "jpeg": jpeg_page,
    "jpx": jpx_page,
    "paths": paths_page,
    "shadings": shadings_page,
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    names = sys.argv[2:] or list(MAKERS)
    os.makedirs(folder, exist_ok=True)
    for name in names:
        if name not in MAKERS:
            sys.exit("unknown page: %s (one of %s)" % (name, ", ".join(MAKERS)))
        path = os.path.join(folder, name + ".pdf")
        if not os.path.exists(path):
            MAKERS[name](path)
        print(path)


if __name__ == "__main__":
    main()
