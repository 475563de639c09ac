#!/usr/bin/python3
"""Extracts the ToUnicode CMaps of real PDF files and reads each with
pdfminer.

  tounicode_pdfminer_oracle.py OUTDIR FILE.pdf...

Every distinct ToUnicode stream (decoded by pikepdf) is written to
OUTDIR/N.cmap, and pdfminer's reading of it to OUTDIR/N.txt, one mapping a
line: the code as a number in hexadecimal and the text as UTF-16BE in
hexadecimal. Files that are not installed are skipped."""
import io
import os
import sys

import pikepdf
from pdfminer.cmapdb import CMapParser, FileUnicodeMap

MAX_STREAMS_PER_FILE = 40


def tounicode_streams(path):
    seen = set()
    with pikepdf.open(path) as pdf:
        for obj in pdf.objects:
            if not isinstance(obj, pikepdf.Dictionary) or obj.get("/Type") != "/Font":
                continue
            stream = obj.get("/ToUnicode")
            if not isinstance(stream, pikepdf.Stream) or stream.objgen in seen:
                continue
            seen.add(stream.objgen)
            yield stream.read_bytes()
            if len(seen) >= MAX_STREAMS_PER_FILE:
                return


def main():
    out = sys.argv[1]
    n = 0
    for path in sys.argv[2:]:
        if not os.path.exists(path):
            continue
        for data in tounicode_streams(path):
            cmap = FileUnicodeMap()
            CMapParser(cmap, io.BytesIO(data)).run()
            with open(os.path.join(out, "%d.cmap" % n), "wb") as f:
                f.write(data)
            with open(os.path.join(out, "%d.txt" % n), "w") as f:
                for code, text in sorted(cmap.cid2unichr.items()):
                    f.write("%x %s\n" % (code, text.encode("utf-16-be", "surrogatepass").hex()))
            n += 1
    print(n)


main()
