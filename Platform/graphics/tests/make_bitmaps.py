#!/usr/bin/python3
"""Writes the image files the bitmap-file tests read into the folder given.

Each picture is 40 x 20 pixels: its left half red, its right half blue; the
ones with alpha are opaque on the left and half transparent on the right.
"""
import struct
import sys
import zlib
from pathlib import Path

from PIL import Image

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)


def halves(mode, left, right, size=(40, 20)):
    image = Image.new(mode, size, left)
    image.paste(right, (size[0] // 2, 0, size[0], size[1]))
    return image


halves("RGBA", (255, 0, 0, 255), (0, 0, 255, 128)).save(out / "rgba.png", dpi=(144, 144))
halves("RGB", (255, 0, 0), (0, 0, 255)).save(out / "rgb.png")
halves("L", 40, 200).save(out / "gray.png", dpi=(300, 150))
palette = halves("RGB", (255, 0, 0), (0, 0, 255)).convert("P", palette=Image.ADAPTIVE, colors=4)
palette.save(out / "palette-transparent.png", transparency=palette.getpixel((39, 0)))
halves("RGB", (255, 0, 0), (0, 0, 255)).save(out / "rgb.jpg", quality=95, dpi=(200, 200))
halves("RGB", (255, 0, 0), (0, 0, 255)).save(out / "nodensity.jpg", quality=95)
halves("CMYK", (0, 255, 255, 0), (255, 255, 0, 0)).save(out / "cmyk.jpg", quality=95)
halves("RGB", (255, 0, 0), (0, 0, 255)).save(out / "rgb.gif")
gif = halves("RGB", (255, 0, 0), (0, 0, 255)).convert("P", palette=Image.ADAPTIVE, colors=4)
gif.save(out / "transparent.gif", transparency=gif.getpixel((39, 0)))
halves("RGB", (255, 0, 0), (0, 0, 255)).save(out / "rgb.bmp", dpi=(120, 120))
halves("RGB", (255, 0, 0), (0, 0, 255)).convert("P", palette=Image.ADAPTIVE, colors=4).save(out / "indexed.bmp")

whole = (out / "rgba.png").read_bytes()
(out / "truncated.png").write_bytes(whole[: len(whole) // 2])
(out / "truncated.jpg").write_bytes((out / "rgb.jpg").read_bytes()[:200])
(out / "not-an-image.png").write_bytes(b"just some text, not a picture\n")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# A PNG that claims 30000 x 30000 pixels and holds a few rows: refused for
# its size before any row is read.
huge = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 6, 0, 0, 0))
huge += chunk(b"IDAT", zlib.compress(b"\0" * (30000 * 4 + 1) * 4)) + chunk(b"IEND", b"")
(out / "huge.png").write_bytes(huge)

# A GIF whose screen is 30000 x 30000 pixels around a one-pixel frame.
gif = (out / "rgb.gif").read_bytes()
(out / "huge.gif").write_bytes(gif[:6] + struct.pack("<HH", 30000, 30000) + gif[10:])
# A BMP header declaring 30000 x 30000 pixels over a few bytes.
bmp = bytearray((out / "rgb.bmp").read_bytes())
bmp[18:26] = struct.pack("<ii", 30000, 30000)
(out / "huge.bmp").write_bytes(bytes(bmp))
