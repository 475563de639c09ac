#!/usr/bin/python3
"""Rewrites a PDF so that its objects sit in a few large object streams.

    make_large_objstm.py IN OUT [PER_STREAM]

Every object that is not a stream (and has generation 0) goes into an object
stream of up to PER_STREAM objects (default 5000); streams stay as they are,
and a cross-reference stream ends the file. qpdf and pdfTeX put at most a few
hundred objects into one object stream; other producers write far larger ones,
which is the case this file exercises. Needs pikepdf (/usr/bin/python3).
"""
import sys
import zlib

import pikepdf


def main():
    src, dst = sys.argv[1], sys.argv[2]
    per_stream = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    pdf = pikepdf.open(src)
    plain, streams = [], []
    for obj in pdf.objects:
        if not obj.is_indirect:
            continue
        number, generation = obj.objgen
        if number == 0:
            continue
        if isinstance(obj, pikepdf.Stream):
            if obj.get("/Type") in ("/ObjStm", "/XRef"):
                continue
            streams.append(obj)
        elif generation == 0:
            plain.append(obj)
    next_number = max([o.objgen[0] for o in plain + streams] + [0]) + 1

    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    entries = {}  # number -> (type, field2, field3)
    for obj in streams:
        number, generation = obj.objgen
        data = obj.read_raw_bytes()
        dictionary = pikepdf.Dictionary({k: v for k, v in obj.items() if k != "/Length"})
        dictionary.Length = len(data)
        entries[number] = (1, len(out), generation)
        out += b"%d %d obj\n" % (number, generation) + dictionary.unparse() + b"\nstream\n"
        out += data + b"\nendstream\nendobj\n"

    for start in range(0, len(plain), per_stream):
        chunk = plain[start:start + per_stream]
        stream_number = next_number
        next_number += 1
        header, body = [], bytearray()
        for index, obj in enumerate(chunk):
            header.append(b"%d %d" % (obj.objgen[0], len(body)))
            body += obj.unparse(resolved=True) + b"\n"
            entries[obj.objgen[0]] = (2, stream_number, index)
        head = b" ".join(header) + b"\n"
        data = zlib.compress(head + bytes(body))
        entries[stream_number] = (1, len(out), 0)
        out += (b"%d 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
                % (stream_number, len(chunk), len(head), len(data)))
        out += data + b"\nendstream\nendobj\n"

    xref_number = next_number
    size = xref_number + 1
    entries[xref_number] = (1, len(out), 0)
    rows = bytearray()
    for number in range(size):
        kind, field2, field3 = entries.get(number, (0, 0, 0))
        rows += bytes([kind]) + field2.to_bytes(4, "big") + field3.to_bytes(2, "big")
    data = zlib.compress(bytes(rows))
    trailer = pdf.trailer
    root = b"/Root %d %d R" % trailer.Root.objgen
    info = b" /Info %d %d R" % trailer.Info.objgen if "/Info" in trailer and trailer.Info.is_indirect else b""
    xref_offset = len(out)
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] %s%s /Filter /FlateDecode /Length %d >>\nstream\n"
            % (xref_number, size, root, info, len(data)))
    out += data + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_offset
    with open(dst, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
