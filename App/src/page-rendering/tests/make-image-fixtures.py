"""Writes the renderer's image fixtures: small PDFs whose pages each show
images of one kind (Gray, RGB, CMYK and Indexed at 1, 2, 4, 8 and 16 bits,
Decode arrays, colour keys, stencil masks, /SMask and /Mask images, inline
images, a JPEG made by img2pdf when it is installed).

  make-image-fixtures.py OUTDIR
"""
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import zlib

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("vector_fixtures", os.path.join(_here, "make-fixtures.py"))
_vector = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_vector)
pdf = _vector.pdf

# Images are drawn 88 x 66 points: more than four times their pixel size at
# 72 dpi, where pdftocairo stops smoothing magnified images, so that both
# renderers show each sample as a sharp block.
W, H = 20, 15


def pack(values, bits, width, per_pixel):
    """Rows of samples packed most significant bit first; 16-bit samples
    most significant byte first. `values` is a list of rows of samples."""
    out = bytearray()
    for row in values:
        if bits == 16:
            for v in row:
                out += bytes([v >> 8, v & 255])
            continue
        acc, n = 0, 0
        line = bytearray()
        for v in row:
            acc = (acc << bits) | v
            n += bits
            while n >= 8:
                n -= 8
                line.append((acc >> n) & 255)
        if n:
            line.append((acc << (8 - n)) & 255)
        expected = (width * per_pixel * bits + 7) // 8
        assert len(line) == expected, (len(line), expected)
        out += line
    return bytes(out)


def ramp(x, y, top, shift=0):
    """A smooth pattern of samples 0..top."""
    return ((x * 7 + y * 3 + shift) * top // (W * 7 + H * 3)) % (top + 1)


def image_stream(dictionary, data):
    body = zlib.compress(data)
    return (b"<< /Type /XObject /Subtype /Image /Filter /FlateDecode /Length %d " % len(body)
            + dictionary.encode("latin-1") + b" >>\nstream\n" + body + b"\nendstream")


def gray(bits, decode=None):
    top = (1 << bits) - 1
    rows = [[ramp(x, y, top) for x in range(W)] for y in range(H)]
    extra = " /Decode [%s]" % decode if decode else ""
    return image_stream("/Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent %d%s" % (W, H, bits, extra),
                        pack(rows, bits, W, 1))


def rgb(bits, decode=None, mask=None, space="/DeviceRGB", components=3):
    top = (1 << bits) - 1
    rows = []
    for y in range(H):
        row = []
        for x in range(W):
            for c in range(components):
                row.append(ramp(x, y, top, shift=c * 40))
        rows.append(row)
    extra = (" /Decode [%s]" % decode if decode else "") + (" /Mask %s" % mask if mask else "")
    return image_stream("/Width %d /Height %d /ColorSpace %s /BitsPerComponent %d%s" % (W, H, space, bits, extra),
                        pack(rows, bits, W, components))


def indexed(bits, decode=None):
    count = min(1 << bits, 256)
    palette = bytearray()
    for i in range(count):
        palette += bytes([(i * 97) % 256, (i * 53 + 80) % 256, (255 - i * 31) % 256])
    rows = [[(x // 5 + y // 5) % count for x in range(W)] for y in range(H)]
    extra = " /Decode [%s]" % decode if decode else ""
    hexed = palette.hex()
    return image_stream("/Width %d /Height %d /ColorSpace [/Indexed /DeviceRGB %d <%s>] /BitsPerComponent %d%s"
                        % (W, H, count - 1, hexed, bits, extra), pack(rows, bits, W, 1))


def stencil(decode=None, w=W, h=H):
    rows = [[1 if (x - w // 2) ** 2 + (y - h // 2) ** 2 > (h // 3) ** 2 else 0 for x in range(w)] for y in range(h)]
    extra = " /Decode [%s]" % decode if decode else ""
    return image_stream("/Width %d /Height %d /ImageMask true /BitsPerComponent 1%s" % (w, h, extra),
                        pack(rows, 1, w, 1))


def soft_mask(w, h):
    rows = [[min(255, (x * 255) // max(w - 1, 1)) for x in range(w)] for y in range(h)]
    return image_stream("/Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8" % (w, h),
                        pack(rows, 8, w, 1))


def place(names):
    """Content drawing each image in its own cell of a 3 x 2 grid."""
    out = []
    for i, name in enumerate(names):
        x, y = 10 + (i % 3) * 96, 105 - (i // 3) * 95
        out.append("q 0.8 0.2 0.1 rg 88 0 0 66 %d %d cm /%s Do Q" % (x, y, name))
    return "\n".join(out)


def write(path, cells):
    """cells: list of (name, stream); the images sit in one page's resources."""
    names = [name for name, _ in cells]
    xobjects = " ".join("/%s %d 0 R" % (name, 100 + i) for i, name in enumerate(names))
    extra = [(100 + i, body) for i, (_, body) in enumerate(cells)]
    with open(path, "wb") as f:
        f.write(pdf([place(names)], "<< /XObject << %s >> >>" % xobjects, extra))


def write_masked(path):
    """One RGB image with each kind of mask: /SMask of the same and of
    another pixel size, a /Mask image, both; and stencil masks painted with
    the fill colour, over a background that shows what is masked out."""
    base = rgb(8)

    def with_entry(entry):
        return base.replace(b"/BitsPerComponent 8", b"/BitsPerComponent 8 " + entry.encode("latin-1"), 1)

    extra = [(101, soft_mask(W, H)), (102, soft_mask(W * 2, H // 2)), (103, stencil(w=W * 2, h=H * 2)),
             (104, stencil()), (105, stencil("1 0")),
             (110, with_entry("/SMask 101 0 R")), (111, with_entry("/SMask 102 0 R")),
             (112, with_entry("/Mask 103 0 R")), (113, with_entry("/SMask 101 0 R /Mask 103 0 R"))]
    names = ["SMaskSame", "SMaskOther", "MaskImage", "Stencil", "StencilInverted", "Both"]
    numbers = [110, 111, 112, 104, 105, 113]
    xobjects = " ".join("/%s %d 0 R" % pair for pair in zip(names, numbers))
    content = "0.6 0.8 0.9 rg 0 0 300 200 re f\n" + place(names)
    with open(path, "wb") as f:
        f.write(pdf([content], "<< /XObject << %s >> >>" % xobjects, extra))


def write_inline(path):
    """Inline images: RGB 8 bits, Gray 4 bits with Decode, a stencil."""
    def inline(dictionary, data, x, y):
        return (b"q 88 0 0 66 %d %d cm BI " % (x, y) + dictionary + b" ID " + data + b" EI Q\n")

    top4 = 15
    g4 = pack([[ramp(x, y, top4) for x in range(W)] for y in range(H)], 4, W, 1)
    c8 = pack([[ramp(x, y, 255, shift=c * 40) for x in range(W) for c in range(3)] for y in range(H)], 8, W, 3)
    s1 = pack([[1 if (x + y) % 7 < 3 else 0 for x in range(W)] for y in range(H)], 1, W, 1)
    content = (b"0.6 0.8 0.9 rg 0 0 300 200 re f\n"
               + inline(b"/W %d /H %d /CS /RGB /BPC 8 /F /AHx" % (W, H), c8.hex().encode() + b">", 10, 105)
               + inline(b"/W %d /H %d /CS /G /BPC 4 /D [1 0] /F /AHx" % (W, H), g4.hex().encode() + b">", 106, 105)
               + b"0.1 0.5 0.2 rg "
               + inline(b"/W %d /H %d /IM true /F /AHx" % (W, H), s1.hex().encode() + b">", 202, 105))
    with open(path, "wb") as f:
        f.write(pdf([content.decode("latin-1")], "<< >>"))


def write_jpeg(outdir):
    """A photo-like JPEG page through img2pdf (DCT samples), when both
    img2pdf and PIL are at hand."""
    if shutil.which("img2pdf") is None:
        return
    try:
        from PIL import Image
    except ImportError:
        return
    picture = Image.new("RGB", (320, 240))
    picture.putdata([((x * 255) // 319, (y * 255) // 239, ((x + y) * 255) // 558) for y in range(240)
                     for x in range(320)])
    jpeg = os.path.join(outdir, "photo.jpg")
    picture.save(jpeg, quality=92)
    subprocess.run(["img2pdf", "--pagesize", "300ptx200pt", "-o", os.path.join(outdir, "jpeg.pdf"), jpeg],
                   check=True)
    os.remove(jpeg)


def jp2_box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def palette_jp2(width, height, work):
    """A JP2 of 4-bit palette indices (pclr and cmap boxes over an sRGB
    palette of 16 colours), the codestream made by opj_compress."""
    raw = os.path.join(work, "indices.raw")
    j2k = os.path.join(work, "indices.j2k")
    with open(raw, "wb") as f:
        f.write(bytes((x * 4) // width + 4 * ((y * 4) // height) for y in range(height) for x in range(width)))
    subprocess.run(["opj_compress", "-i", raw, "-o", j2k, "-F", "%d,%d,1,4,u" % (width, height), "-n", "3"],
                   check=True, capture_output=True)
    with open(j2k, "rb") as f:
        code = f.read()
    colours = b"".join(bytes([(i * 67) % 256, (i * 151) % 256, (i * 29 + 40) % 256]) for i in range(16))
    header = (jp2_box(b"ihdr", struct.pack(">IIHBBBB", height, width, 1, 3, 7, 0, 0))
              + jp2_box(b"colr", struct.pack(">BBBI", 1, 0, 0, 16))
              + jp2_box(b"pclr", struct.pack(">HB", 16, 3) + bytes([7, 7, 7]) + colours)
              + jp2_box(b"cmap", b"".join(struct.pack(">HBB", 0, 1, i) for i in range(3))))
    return (struct.pack(">I", 12) + b"jP  \r\n\x87\n" + jp2_box(b"ftyp", b"jp2 \0\0\0\0jp2 ")
            + jp2_box(b"jp2h", header) + jp2_box(b"jp2c", code))


def write_jpx(outdir):
    """JPEG 2000 images without /ColorSpace or /BitsPerComponent: an RGB one
    (PIL) and one of palette indices, whose colours come from the
    codestream; when PIL and opj_compress are at hand."""
    if shutil.which("opj_compress") is None:
        return
    try:
        from PIL import Image
    except ImportError:
        return
    import io
    import tempfile
    picture = Image.new("RGB", (W, H))
    picture.putdata([tuple(ramp(x, y, 255, shift=c * 40) for c in range(3)) for y in range(H) for x in range(W)])
    rgb = io.BytesIO()
    picture.save(rgb, "JPEG2000", irreversible=False)
    with tempfile.TemporaryDirectory() as work:
        palette = palette_jp2(W, H, work)

    def image(data):
        return (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode /Length %d >>\nstream\n"
                % (W, H, len(data)) + data + b"\nendstream")

    content = "q 88 0 0 66 10 105 cm /A Do Q q 88 0 0 66 106 105 cm /B Do Q"
    with open(os.path.join(outdir, "jpx.pdf"), "wb") as f:
        f.write(pdf([content], "<< /XObject << /A 100 0 R /B 101 0 R >> >>",
                    [(100, image(rgb.getvalue())), (101, image(palette))]))


def write_huge(path):
    """An image wider than any bitmap (40,000 x 3 samples), drawn across the
    page: the renderer decodes it at a fraction of its size. pdftocairo
    leaves it out; mutool is the judge."""
    width, height = 40000, 3
    row = bytes((x * 256) // width for x in range(width))
    data = zlib.compress(row * height)
    image = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
             b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(data))
             + data + b"\nendstream")
    content = "1 0 0 rg 0 0 300 200 re f q 288 0 0 96 6 48 cm /Im Do Q"
    with open(path, "wb") as f:
        f.write(pdf([content], "<< /XObject << /Im 100 0 R >> >>", [(100, image)]))


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    write(os.path.join(outdir, "gray.pdf"),
          [("G1", gray(1)), ("G2", gray(2)), ("G4", gray(4)), ("G8", gray(8)), ("G16", gray(16)),
           ("G8Inv", gray(8, "1 0"))])
    write(os.path.join(outdir, "rgb.pdf"),
          [("R8", rgb(8)), ("R16", rgb(16)), ("R4", rgb(4)), ("R2", rgb(2)), ("R1", rgb(1)),
           ("R8Dec", rgb(8, "1 0 0 1 0.2 0.8"))])
    write(os.path.join(outdir, "cmyk.pdf"),
          [("K8", rgb(8, space="/DeviceCMYK", components=4)), ("K16", rgb(16, space="/DeviceCMYK", components=4)),
           ("K4", rgb(4, space="/DeviceCMYK", components=4)),
           ("K8Dec", rgb(8, "1 0 0 1 0 1 0 1", space="/DeviceCMYK", components=4))])
    # Spaces converted a row at a time by the document model. (CalGray is
    # left out: pdftocairo tints it by its white point.)
    write(os.path.join(outdir, "calibrated.pdf"),
          [("Cal", rgb(8, space="[/CalRGB << /WhitePoint [0.9642 1 0.8249] >>]")),
           ("Lab", rgb(8, space="[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-100 100 -100 100] >>]")),
           ("Sep", gray(8).replace(b"/DeviceGray", b"[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] "
                                                   b"/C0 [1 1 1] /C1 [0.2 0.4 0.9] /N 1 >>]", 1))])
    write(os.path.join(outdir, "indexed.pdf"),
          [("I1", indexed(1)), ("I2", indexed(2)), ("I4", indexed(4)), ("I8", indexed(8)),
           ("I1Dec", indexed(1, "1 0")), ("G1Dec", gray(1, "1 0"))])
    write(os.path.join(outdir, "colorkey.pdf"),
          [("KeyRgb", rgb(8, mask="[0 120 0 255 0 255]")), ("KeyGray", gray(8).replace(
              b"/BitsPerComponent 8", b"/BitsPerComponent 8 /Mask [100 180]", 1)),
           ("KeyIdx", indexed(4).replace(b"/BitsPerComponent 4", b"/BitsPerComponent 4 /Mask [2 5]", 1))])
    write_masked(os.path.join(outdir, "masks.pdf"))
    write_inline(os.path.join(outdir, "inline.pdf"))
    write_jpeg(outdir)
    write_huge(os.path.join(outdir, "huge-mutool.pdf"))
    write_jpx(outdir)


if __name__ == "__main__":
    main()
