#!/usr/bin/python3
"""Builds the loader's fixture files from one small base file.

    make_fixtures.py OUTDIR
    make_fixtures.py --encrypted OUTDIR

Every file is written into OUTDIR; with --encrypted only the encrypted
fixtures (user password "user"), which need a password to open. The base file is written by hand so that
its bytes (19- and 20-byte entry lines, junk, updates) are under control;
the others come from it, through qpdf where qpdf writes that structure
(QDF, object streams, linearization) and by byte surgery otherwise.
"""
import os
import subprocess
import sys
import zlib

CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello, loader) Tj ET\n" * 4


def base_objects():
    """The objects of the base file as (number, bytes of the value)."""
    content = zlib.compress(CONTENT)
    return [
        (1, b"<< /Type /Catalog /Pages 2 0 R /Extra 7 0 R >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            b" /Resources << /Font << /F1 5 0 R >> >> >>"),
        (4, b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream"),
        (5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
        (6, b"<< /Title (Loader \\(base\\) file) /Author <4A6F686E> /Subject (tab\\there)"
            b" /Keywords <FEFF004C006F0061006400650072> /Producer (hand) >>"),
        (7, b"[1 -2 3.5 -0.25 true false null /A#20B (str) <00FF> [1 [2 [3]]]"
            b" << /Nested << /Deep 1 >> /Ref 5 0 R >> 4 0 R]"),
        (8, b"<< /Length 11 >>\nstream\nraw bytes!\n\nendstream"),
        (9, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 8 0 R >>"),
    ]


def write_classic(objects, line_end=b" \n", header=b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", info=6, root=1):
    """A classic file: header, objects, one xref section, trailer."""
    out = bytearray(header)
    offsets = {}
    for number, value in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n" % size
    out += b"0000000000 65535 f" + line_end
    for number in range(1, size):
        if number in offsets:
            out += b"%010d 00000 n" % offsets[number] + line_end
        else:
            out += b"0000000000 00000 f" + line_end
    out += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R" % (size, root, info)
    out += b" /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] >>\n"
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out), offsets, xref


def append_update(data, changed, prev, size, root=1, info=6):
    """Appends an incremental update with the changed objects."""
    out = bytearray(data)
    offsets = {}
    for number, value in changed:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for number in sorted(offsets):
        out += b"%d 1\n%010d 00000 n\r\n" % (number, offsets[number])
    out += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R /Prev %d >>\n" % (size, root, info, prev)
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out), xref


def write_hybrid(objects):
    """A hybrid file: objects 5 and 7 live in an object stream that only the
    cross-reference stream named by /XRefStm lists; the classic table marks
    them free."""
    in_stream = [n for n, _ in objects if n in (5, 7)]
    plain = [(n, v) for n, v in objects if n not in in_stream]
    header = b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"
    out = bytearray(header)
    offsets = {}
    for number, value in plain:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    # Object stream 10 holding objects 5 and 7.
    pairs = bytearray()
    body = bytearray()
    for number in in_stream:
        value = dict(objects)[number]
        pairs += b"%d %d " % (number, len(body))
        body += value + b"\n"
    payload = bytes(pairs) + bytes(body)
    first = len(pairs)
    compressed = zlib.compress(payload)
    offsets[10] = len(out)
    out += b"10 0 obj\n<< /Type /ObjStm /N %d /First %d /Length %d /Filter /FlateDecode >>\nstream\n" % (
        len(in_stream), first, len(compressed))
    out += compressed + b"\nendstream\nendobj\n"
    # Cross-reference stream 11 for the compressed objects only.
    rows = bytearray()
    index = []
    for position, number in enumerate(in_stream):
        rows += bytes([2]) + (10).to_bytes(2, "big") + bytes([position])
        index += [number, 1]
    rows_c = zlib.compress(bytes(rows))
    xrefstm = len(out)
    out += b"11 0 obj\n<< /Type /XRef /Size 12 /W [1 2 1] /Index [%s] /Length %d /Filter /FlateDecode >>\nstream\n" % (
        b" ".join(b"%d" % v for v in index), len(rows_c))
    out += rows_c + b"\nendstream\nendobj\n"
    offsets[11] = xrefstm
    xref = len(out)
    out += b"xref\n0 12\n0000000000 65535 f\r\n"
    for number in range(1, 12):
        if number in offsets and number not in in_stream:
            out += b"%010d 00000 n\r\n" % offsets[number]
        else:
            out += b"0000000000 00000 f\r\n"
    out += b"trailer\n<< /Size 12 /Root 1 0 R /Info 6 0 R /XRefStm %d >>\n" % xrefstm
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def write_encrypted(outdir):
    """Encrypted (user password "user"): AES-256, and RC4 with object streams
    and a cross-reference stream, whose strings are never encrypted."""
    base = os.path.join(outdir, "encryption_base.pdf")
    with open(base, "wb") as f:
        f.write(write_classic(base_objects())[0])
    qpdf(["--encrypt", "user", "owner", "256", "--"], base, os.path.join(outdir, "encrypted_aes256.pdf"))
    qpdf(["--allow-weak-crypto", "--object-streams=generate", "--encrypt", "user", "owner", "128",
          "--use-aes=n", "--"], base, os.path.join(outdir, "encrypted_rc4_objstm.pdf"))
    os.remove(base)


def qpdf(args, source, target):
    subprocess.run(["qpdf", *args, source, target], check=True)


def main():
    encrypted = "--encrypted" in sys.argv[1:]
    outdir = [a for a in sys.argv[1:] if a != "--encrypted"][0]
    os.makedirs(outdir, exist_ok=True)

    def path(name):
        return os.path.join(outdir, name)

    if encrypted:
        write_encrypted(outdir)
        return

    def save(name, data):
        with open(path(name), "wb") as f:
            f.write(data)

    objects = base_objects()
    base, offsets, xref = write_classic(objects)
    save("classic.pdf", base)
    save("xref19.pdf", write_classic(objects, line_end=b"\n")[0])
    save("xref20crlf.pdf", write_classic(objects, line_end=b"\r\n")[0])
    save("junk_before_header.pdf", b"JUNK\x00\x01junk" + base)

    qpdf(["--qdf", "--object-streams=disable"], path("classic.pdf"), path("qdf.pdf"))
    qpdf(["--object-streams=generate"], path("classic.pdf"), path("objstm.pdf"))
    qpdf(["--linearize"], path("classic.pdf"), path("linearized.pdf"))
    qpdf(["--linearize", "--object-streams=generate"], path("classic.pdf"), path("linearized_objstm.pdf"))
    save("hybrid.pdf", write_hybrid(objects))

    changed = [(6, b"<< /Title (Updated title) /Producer (update) >>"),
               (12, b"<< /Type /Catalog /Pages 2 0 R /Extra 7 0 R /Updated true >>")]
    updated, _ = append_update(base, changed, xref, 13, root=12)
    save("incremental.pdf", updated)
    save("trailing_100k.pdf", base + b"%" + bytes((i * 7 + 3) % 26 + 97 for i in range(100 * 1024)) + b"\n")

    # Damaged files: what qpdf recovers is the judge.
    save("damaged_cut_xref.pdf", base[:xref])
    shifted = bytearray(base)
    line = b"%010d 00000 n" % offsets[5]
    at = base.index(line, xref)
    shifted[at:at + 10] = b"%010d" % (offsets[5] - 3)
    save("damaged_offset_shifted.pdf", bytes(shifted))
    save("damaged_no_header.pdf", base[base.index(b"\n", base.index(b"\n") + 1) + 1:])
    # Two trailers and no usable startxref: the later trailer names the
    # updated catalog.
    broken = updated[:updated.rindex(b"startxref")] + b"startxref\n999999\n%%EOF\n"
    save("damaged_two_trailers.pdf", broken)


if __name__ == "__main__":
    main()
