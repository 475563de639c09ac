#!/usr/bin/python3
"""Embedded EPUB fonts under both obfuscations, against a reader's own undoing.

pandoc makes an EPUB whose style sheet lays the text out in an embedded
DejaVu Sans Mono under a family name of its own. The font entry is then
obfuscated here with hashlib (the IDPF algorithm: the first 1,040 bytes XORed
with the SHA-1 of the unique identifier without white space; Adobe's: the
first 1,024 bytes with the 16 bytes of the identifier's UUID) and declared in
META-INF/encryption.xml. convprobe ebook-layout must lay each book out exactly
as the plain one, in the embedded family, and take out the font file as the
plain font's bytes; the obfuscated entry left undeclared must fall back on
another face."""
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import zipfile

FAMILY = "Embedded Mono"
IDPF = "http://www.idpf.org/2008/embedding"
ADOBE = "http://ns.adobe.com/pdf/enc#RC"


def font_file():
    run = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans Mono"], capture_output=True, text=True)
    path = run.stdout.strip()
    return path if run.returncode == 0 and path.endswith(".ttf") and os.path.exists(path) else None


def xor(data, key, length):
    head = bytes(b ^ key[i % len(key)] for i, b in enumerate(data[:length]))
    return head + data[length:]


def rewrite(source, target, font_entry, font_bytes, encryption):
    """Copies the EPUB with the font entry replaced and, when given, an
    encryption.xml; the mimetype entry stays first and stored."""
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w") as out:
        for info in src.infolist():
            data = font_bytes if info.filename == font_entry else src.read(info.filename)
            out.writestr(info, data, compress_type=info.compress_type)
        if encryption:
            out.writestr("META-INF/encryption.xml", encryption, compress_type=zipfile.ZIP_DEFLATED)


def layout(probe, book):
    run = subprocess.run([probe, "ebook-layout", book], capture_output=True, timeout=120)
    return run.returncode, run.stdout.decode("utf-8")


def families(output):
    return {line.split("\t")[0].split(" ", 6)[6] for line in output.splitlines() if line.startswith("text ")}


def main():
    probe = sys.argv[1]
    font = font_file()
    if not font or subprocess.run(["pandoc", "--version"], capture_output=True).returncode != 0:
        print("pandoc or DejaVu Sans Mono missing")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        name = os.path.basename(font)
        with open(os.path.join(work, "book.md"), "w") as f:
            f.write("# Embedded\n\nThese words are laid out in the font the book carries.\n")
        with open(os.path.join(work, "book.css"), "w") as f:
            f.write('@font-face { font-family: "%s"; src: url("../fonts/%s"); }\nbody, p, h1 { font-family: "%s"; }\n'
                    % (FAMILY, name, FAMILY))
        plain = os.path.join(work, "plain.epub")
        subprocess.run(["pandoc", os.path.join(work, "book.md"), "-o", plain, "--css", os.path.join(work, "book.css"),
                        "--epub-embed-font=" + font, "--metadata", "title=Embedded"], check=True)
        with zipfile.ZipFile(plain) as z:
            entry = next(n for n in z.namelist() if n.endswith("/" + name))
            opf = z.read(next(n for n in z.namelist() if n.endswith(".opf"))).decode("utf-8")
            original = z.read(entry)
        unique = re.search(r'unique-identifier="([^"]+)"', opf).group(1)
        identifier = re.search(r'<dc:identifier id="%s"[^>]*>([^<]*)<' % re.escape(unique), opf).group(1)
        uuid = identifier.lower().replace("urn:uuid:", "").replace("-", "")
        keys = {
            IDPF: (hashlib.sha1(re.sub(r"[ \t\r\n]", "", identifier).encode("utf-8")).digest(), 1040),
            ADOBE: (bytes.fromhex(uuid), 1024),
        }
        code, expected = layout(probe, plain)
        if code != 0 or families(expected) != {FAMILY}:
            failures.append("the plain book is not laid out in %s: %s" % (FAMILY, families(expected)))
        for algorithm, (key, length) in keys.items():
            encryption = ('<?xml version="1.0"?><encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" '
                          'xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData>'
                          '<enc:EncryptionMethod Algorithm="%s"/><enc:CipherData><enc:CipherReference URI="%s"/>'
                          '</enc:CipherData></enc:EncryptedData></encryption>' % (algorithm, entry))
            book = os.path.join(work, "obfuscated.epub")
            rewrite(plain, book, entry, xor(original, key, length), encryption)
            code, output = layout(probe, book)
            if code != 0 or output != expected:
                failures.append("%s: the layout differs from the plain book's" % algorithm)
            # The converter embeds the font it takes out of the book.
            fonts = [line.split(" ", 1)[1] for line in output.splitlines() if line.startswith("font ")]
            if len(fonts) != 1 or not fonts[0].endswith(name):
                failures.append("%s: fonts taken out: %s" % (algorithm, fonts))
            undeclared = os.path.join(work, "undeclared.epub")
            rewrite(plain, undeclared, entry, xor(original, key, length), None)
            code, output = layout(probe, undeclared)
            if code != 0 or FAMILY in families(output):
                failures.append("%s: an undeclared obfuscated font was used" % algorithm)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
