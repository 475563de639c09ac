#!/usr/bin/env python3
"""Builds encrypted PDFs with qpdf and writes what the crypt tests compare.

Usage: make_crypt_fixtures.py OUTDIR

For each case OUTDIR/crypt_cases.txt gets one tab-separated line:
name R V Length P EncryptMetadata CFM O U OE UE Perms ID0 key userpw ownerpw
objnum gen rawstream plainstream
Byte values are lower-case hex ("-" when absent). `key` is the file key
qpdf reports for the user password; rawstream is the encrypted content
stream as stored in the file, plainstream its plain bytes.
"""
import json
import os
import re
import subprocess
import sys

import pikepdf

CONTENT = b"BT /F1 12 Tf 72 720 Td (Hello, encrypted world) Tj ET\n"
LONG40 = "0123456789abcdefghijABCDEFGHIJ0123456789"
LONG200 = ("pass-phrase " * 20)[:200]

# name, qpdf encryption arguments after the passwords, user, owner
CASES = [
    ("r2", ["40"], "user", "owner", True),
    ("r2_empty_user", ["40"], "", "owner", True),
    ("r2_restricted", ["40", "--print=n", "--modify=n", "--extract=n"], "user", "owner", True),
    ("r2_latin1", ["40"], "Grüße", "Eigentümer", True),
    ("r3", ["128", "--use-aes=n"], "user", "owner", True),
    ("r3_empty_user", ["128", "--use-aes=n"], "", "owner", True),
    ("r3_restricted", ["128", "--use-aes=n", "--print=low", "--modify=none"], "user", "owner", True),
    ("r3_long40", ["128", "--use-aes=n"], LONG40, LONG40[::-1], True),
    ("r3_long200", ["128", "--use-aes=n"], LONG200, "o" + LONG200, True),
    ("r3_latin1", ["128", "--use-aes=n"], "Grüße", "Eigentümer", True),
    ("r4_rc4", ["128", "--use-aes=n", "--force-V4"], "user", "owner", True),
    ("r4_rc4_cleartext", ["128", "--use-aes=n", "--force-V4", "--cleartext-metadata"], "user", "owner", True),
    ("r4_aes", ["128", "--use-aes=y"], "user", "owner", True),
    ("r4_aes_empty_user", ["128", "--use-aes=y"], "", "owner", True),
    ("r4_aes_cleartext", ["128", "--use-aes=y", "--cleartext-metadata"], "user", "owner", True),
    ("r4_aes_restricted", ["128", "--use-aes=y", "--print=none", "--modify=annotate"], "user", "owner", True),
    ("r4_aes_objstm", ["128", "--use-aes=y"], "user", "owner", False),
    ("r5", ["256", "--force-R5"], "user", "owner", True),
    ("r5_empty_user", ["256", "--force-R5"], "", "owner", True),
    ("r5_long40", ["256", "--force-R5"], LONG40, LONG40[::-1], True),
    ("r6", ["256"], "user", "owner", True),
    ("r6_empty_user", ["256"], "", "owner", True),
    ("r6_restricted", ["256", "--print=none", "--modify=none", "--cleartext-metadata"], "user", "owner", True),
    ("r6_long40", ["256"], LONG40, LONG40[::-1], True),
    ("r6_utf8", ["256"], "Grüße ☃", "Eigentümer", True),
]

# Cases whose source file carries a first /ID of 36 bytes, which qpdf keeps:
# the file key hashes the whole string, whatever its length.
LONG_ID_CASES = [
    ("r2_long_id", ["40"], "", "owner", True),
    ("r3_long_id", ["128", "--use-aes=n"], "", "owner", True),
]
LONG_ID = bytes(range(0x41, 0x41 + 36))


def plain_pdf(path, document_id=None):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"endstream",
        b"<< /Title (Encrypted sample) >>",
    ]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    id_entry = b""
    if document_id is not None:
        id_entry = b" /ID [<%s> <%s>]" % (document_id.hex().encode(), document_id[:16].hex().encode())
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, id_entry, xref)
    with open(path, "wb") as f:
        f.write(out)


def raw_strings(target, password):
    """The stored bytes of the byte strings the key derivation reads, as hex.

    qpdf's JSON turns a string that happens to read as text (a random /ID or
    salt can) into UTF-8, which loses its bytes, so they come from pikepdf.
    """
    try:
        pdf = pikepdf.open(target, password=password)
    except pikepdf.PasswordError:  # revisions 2-4 take the Latin-1 bytes qpdf stored
        pdf = pikepdf.open(target, password=password.encode("latin-1"))
    with pdf:
        enc = pdf.trailer["/Encrypt"]
        values = {key: bytes(enc[key]).hex() if key in enc else "-"
                  for key in ("/O", "/U", "/OE", "/UE", "/Perms")}
        values["/ID0"] = bytes(pdf.trailer["/ID"][0]).hex()
    return values


def raw_content_stream(data):
    """Object number, generation and stored bytes of the page's content stream."""
    page = re.search(rb"/Contents (\d+) (\d+) R", data)
    if not page:  # the page sits in a compressed object stream
        return "-", "-", None
    num, gen = int(page.group(1)), int(page.group(2))
    obj = re.search(rb"(?<![0-9])%d %d obj\s*<<(.*?)>>\s*stream\r?\n" % (num, gen), data, re.S)
    length = int(re.search(rb"/Length (\d+)", obj.group(1)).group(1))
    start = obj.end()
    return num, gen, data[start:start + length]


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    source = os.path.join(outdir, "plain.pdf")
    plain_pdf(source)
    long_id_source = os.path.join(outdir, "plain-long-id.pdf")
    plain_pdf(long_id_source, LONG_ID)
    lines = []
    cases = [(case, source) for case in CASES] + [(case, long_id_source) for case in LONG_ID_CASES]
    for (name, args, user, owner, plain_objects), source in cases:
        target = os.path.join(outdir, name + ".pdf")
        layout = ["--object-streams=disable", "--compress-streams=n", "--decode-level=none"]
        if not plain_objects:
            layout = ["--object-streams=generate", "--compress-streams=n", "--decode-level=none"]
        subprocess.run(["qpdf", "--allow-weak-crypto", *layout, source, "--encrypt", user, owner,
                        *args, "--", target], check=True)
        dump = json.loads(subprocess.run(
            ["qpdf", "--json=2", "--json-key=qpdf", "--password=" + user, target],
            check=True, capture_output=True).stdout)
        objects = dump["qpdf"][1]
        trailer = objects["trailer"]["value"]
        enc = objects["obj:" + trailer["/Encrypt"]]["value"]
        show = subprocess.run(["qpdf", "--show-encryption", "--show-encryption-key",
                               "--password=" + user, target], check=True,
                              capture_output=True).stdout
        key = re.search(rb"Encryption key = ([0-9a-f]+)", show).group(1).decode()
        strings = raw_strings(target, user)
        cfm = enc.get("/CF", {}).get("/StdCF", {}).get("/CFM", "/-")[1:]
        with open(target, "rb") as f:
            num, gen, raw = raw_content_stream(f.read())
        fields = [name, enc["/R"], enc.get("/V", 0), enc.get("/Length", 40), enc["/P"],
                  int(enc.get("/EncryptMetadata", True)), cfm,
                  strings["/O"], strings["/U"], strings["/OE"], strings["/UE"], strings["/Perms"],
                  strings["/ID0"], key,
                  user.encode("utf-8").hex() or "-", owner.encode("utf-8").hex() or "-",
                  num, gen, raw.hex() if raw is not None else "-", CONTENT.hex()]
        lines.append("\t".join(str(f) for f in fields))
    with open(os.path.join(outdir, "crypt_cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
