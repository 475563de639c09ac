#!/usr/bin/python3
"""Writes a large bilevel page as Group 4 data for the filter benchmark.

usage: make_g4_image.py OUTDIR  ->  OUTDIR/page.g4 (the strip), OUTDIR/page.info
("columns rows"), made with pnmtotiff and tiffcp.
"""
import os
import random
import struct
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
w, h = 4800, 6400  # a letter page at 600 dpi, roughly
rnd = random.Random(1)
rows = []
line = bytearray(w // 8)
for y in range(h):
    # Text-like stripes: short black runs on most lines, blank gaps between them.
    if (y // 40) % 3 != 2:
        line = bytearray(w // 8)
        x = 300
        while x < w - 300:
            n = rnd.randrange(2, 40)
            if rnd.random() < 0.5:
                for p in range(x, min(x + n, w)):
                    line[p >> 3] |= 0x80 >> (p & 7)
            x += n + rnd.randrange(1, 30)
    else:
        line = bytearray(w // 8)
    rows.append(bytes(line))
pbm = os.path.join(out, "page.pbm")
with open(pbm, "wb") as f:
    f.write(b"P4\n%d %d\n" % (w, h) + b"".join(rows))
tif = os.path.join(out, "page.tif")
g4 = os.path.join(out, "page-g4.tif")
subprocess.run(["pnmtotiff", "-miniswhite", "-rowsperstrip", "100000", "-output", tif, pbm], check=True)
subprocess.run(["tiffcp", "-c", "g4", "-r", "100000", tif, g4], check=True)
data = open(g4, "rb").read()
e = "<" if data[:2] == b"II" else ">"
(ifd,) = struct.unpack(e + "I", data[4:8])
(count,) = struct.unpack(e + "H", data[ifd:ifd + 2])
tags = {}
for i in range(count):
    tag, typ, n, val = struct.unpack(e + "HHII", data[ifd + 2 + 12 * i: ifd + 14 + 12 * i])
    if typ == 3:
        val = struct.unpack(e + "HH", data[ifd + 10 + 12 * i: ifd + 14 + 12 * i])[0]
    tags[tag] = val
strip = data[tags[273]:tags[273] + tags[279]]
open(os.path.join(out, "page.g4"), "wb").write(strip)
open(os.path.join(out, "page.info"), "w").write("%d %d\n" % (w, h))
