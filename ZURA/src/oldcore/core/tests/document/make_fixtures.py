#!/usr/bin/python3
"""Builds the document-structure fixture files.

    make_fixtures.py OUTDIR

The files are written by hand so that the page tree's shape (nesting,
inherited attributes, a /Pages entry naming a page, values given by
reference) and the information dictionary's encodings are under control;
the encrypted files come from qpdf (their password entries, at least).
"""
import os
import re
import subprocess
import sys


def write_pdf(path, objects, trailer, version=b"1.4"):
    """objects: list of (number, bytes); trailer: the trailer's entries."""
    out = bytearray(b"%PDF-" + version + b"\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number, value in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        if number in offsets:
            out += b"%010d 00000 n \n" % offsets[number]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, xref)
    with open(path, "wb") as f:
        f.write(out)


def nested(outdir):
    """Three levels of nodes; boxes and rotation inherited from each level."""
    write_pdf(os.path.join(outdir, "nested.pdf"), [
        (1, b"<< /Type /Catalog /Pages 2 0 R >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R 10 0 R] /Count 6 /MediaBox [0 0 500 700] /Rotate 90 >>"),
        (3, b"<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /CropBox [10 10 400 600] /Rotate 180 >>"),
        (4, b"<< /Type /Page /Parent 3 0 R >>"),
        (5, b"<< /Type /Page /Parent 3 0 R /MediaBox [0 0 450 650] /Rotate 0 >>"),
        (6, b"<< /Type /Page /Parent 2 0 R /CropBox [5 5 100 100] >>"),
        # A node without /Type, recognised by its /Kids.
        (7, b"<< /Parent 2 0 R /Kids [8 0 R] /Count 2 >>"),
        (8, b"<< /Type /Pages /Parent 7 0 R /Kids [9 0 R 12 0 R] /Count 2 /MediaBox [0 0 842 595] >>"),
        (9, b"<< /Type /Page /Parent 8 0 R /Rotate 270 >>"),
        # Boxes and rotation given by reference, a box in reversed corners.
        (10, b"<< /Type /Page /Parent 2 0 R /MediaBox 11 0 R /Rotate 13 0 R /CropBox [300 400 20 30] >>"),
        (11, b"[0 0 320 410]"),
        (12, b"<< /Type /Page /Parent 8 0 R /Rotate -90 /MediaBox [0 0 612 792] >>"),
        (13, b"450"),
    ], b"/Root 1 0 R")


def direct_page(outdir):
    """The catalog's /Pages names a page, not a node."""
    write_pdf(os.path.join(outdir, "direct_page.pdf"), [
        (1, b"<< /Type /Catalog /Pages 2 0 R >>"),
        (2, b"<< /Type /Page /MediaBox [0 0 200 100] /Rotate 90 >>"),
    ], b"/Root 1 0 R")


def no_media_box(outdir):
    """No MediaBox anywhere: readers use US Letter."""
    write_pdf(os.path.join(outdir, "no_media_box.pdf"), [
        (1, b"<< /Type /Catalog /Pages 2 0 R >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R >>"),
    ], b"/Root 1 0 R")


def wide_tree(outdir):
    """A balanced tree of 75 pages under 5 intermediate nodes."""
    objects = [(1, b"<< /Type /Catalog /Pages 2 0 R >>")]
    node_refs = []
    number = 3
    for n in range(5):
        node = number
        number += 1
        kids = []
        for p in range(15):
            kids.append(number)
            objects.append((number, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] >>"
                            % (node, 100 + n, 200 + p)))
            number += 1
        objects.append((node, b"<< /Type /Pages /Parent 2 0 R /Count 15 /Rotate %d /Kids [%s] >>"
                        % (90 * n, b" ".join(b"%d 0 R" % k for k in kids))))
        node_refs.append(node)
    objects.append((2, b"<< /Type /Pages /Count 75 /Kids [%s] >>" % b" ".join(b"%d 0 R" % k for k in node_refs)))
    write_pdf(os.path.join(outdir, "wide_tree.pdf"), objects, b"/Root 1 0 R")


def utf16be(text):
    return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode() + b">"


def info(outdir):
    """Information entries in UTF-16, PDFDocEncoding, hexadecimal and by reference."""
    write_pdf(os.path.join(outdir, "info.pdf"), [
        (1, b"<< /Type /Catalog /Pages 2 0 R >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"),
        (4, b"<< /Title " + utf16be("\u0416\u0443\u0440\u043d\u0430\u043b \u2013 \u65e5\u672c") +
            b" /Author (Ren\\351e M\\374ller) /Subject 5 0 R /Keywords <6B6579733A20612C2062>"
            b" /Creator (Writer \\(test\\)) /Producer " + utf16be("Producer \u00e9\u20ac") +
            b" /CreationDate (D:20200102030405+02'00') /ModDate (D:20211231235959Z)"
            b" /Company (ACME Ltd) >>"),
        (5, b"(Referenced subject)"),
    ], b"/Root 1 0 R /Info 4 0 R")


def encrypted(outdir):
    """A file with a user password (and an owner password), from qpdf."""
    source = os.path.join(outdir, "nested.pdf")
    cases = (
        ("encrypted_rc4.pdf", ["128", "--use-aes=n"]),
        ("encrypted_aes.pdf", ["128", "--use-aes=y"]),
        ("encrypted_aes256.pdf", ["256"]),
    )
    for name, options in cases:
        subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"] + options
                       + ["--", source, os.path.join(outdir, name)], check=True)


ATTACHMENT = b"attached text that only the password opens\n"


def encrypted_attachments_only(outdir):
    """AES-256 (R6) whose only crypt filter in use is /EFF, opened on the
    attachment (/AuthEvent /EFOpen): strings and streams are /Identity, so
    the page is plain; only the embedded file's data is encrypted. qpdf
    writes no such file: it derives the password entries (for user "user"
    and owner "owner") and the file key, and the file is written here around
    them."""
    # Imported here: only this fixture needs them.
    import pikepdf
    from cryptography.hazmat.primitives import padding
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

    plain = os.path.join(outdir, "attachments_only_source.pdf")
    keyed = os.path.join(outdir, "attachments_only_keyed.pdf")
    write_pdf(plain, [
        (1, b"<< /Type /Catalog /Pages 2 0 R >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>"),
    ], b"/Root 1 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]")
    subprocess.run(["qpdf", "--encrypt", "user", "owner", "256", "--", plain, keyed], check=True)
    shown = subprocess.run(["qpdf", "--password=user", "--show-encryption-key", "--show-encryption", keyed],
                           check=True, capture_output=True).stdout.decode()
    key = bytes.fromhex(re.search(r"^Encryption key = ([0-9a-f]+)$", shown, re.M).group(1))
    with pikepdf.open(keyed, password="owner") as pdf:
        entries = {name: bytes(pdf.trailer.Encrypt[name]) for name in ("/O", "/U", "/OE", "/UE", "/Perms")}
        permissions = int(pdf.trailer.Encrypt.P)

    def hexstring(data):
        return b"<" + data.hex().encode() + b">"

    packer = padding.PKCS7(128).padder()
    padded = packer.update(ATTACHMENT) + packer.finalize()
    iv = bytes(range(16))
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    data = iv + encryptor.update(padded) + encryptor.finalize()
    content = b"BT /F1 24 Tf 40 90 Td (Plain page) Tj ET"
    encrypt = (b"<< /Filter /Standard /V 5 /R 6 /Length 256 /P %d" % permissions
               + b"".join(b" " + name.encode() + b" " + hexstring(value) for name, value in entries.items())
               + b" /CF << /StdCF << /Type /CryptFilter /CFM /AESV3 /AuthEvent /EFOpen /Length 32 >> >>"
               b" /StmF /Identity /StrF /Identity /EFF /StdCF >>")
    write_pdf(os.path.join(outdir, "encrypted_attachments_only.pdf"), [
        (1, b"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(note.txt) 6 0 R] >> >> >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
            b" /Resources << /Font << /F1 5 0 R >> >> >>"),
        (4, b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"),
        (5, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
        (6, b"<< /Type /Filespec /F (note.txt) /UF (note.txt) /EF << /F 7 0 R >> >>"),
        (7, b"<< /Type /EmbeddedFile /Length %d /Params << /Size %d >> >>\nstream\n" % (len(data), len(ATTACHMENT))
            + data + b"\nendstream"),
        (8, encrypt),
    ], b"/Root 1 0 R /Encrypt 8 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]",
              version=b"2.0")
    with open(os.path.join(outdir, "encrypted_attachments_only.txt"), "wb") as f:
        f.write(ATTACHMENT)
    os.remove(plain)
    os.remove(keyed)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    nested(outdir)
    direct_page(outdir)
    no_media_box(outdir)
    wide_tree(outdir)
    info(outdir)
    encrypted(outdir)
    encrypted_attachments_only(outdir)


if __name__ == "__main__":
    main()
