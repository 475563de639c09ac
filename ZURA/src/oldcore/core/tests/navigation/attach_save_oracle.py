"""Attachments added by pdfprobe attach and saved, judged by pdfdetach.

usage: attach_save_oracle.py PDFPROBE DIR

A one-page base (plain, and encrypted with AES-256 by qpdf) gets a 1 MiB
random file attached; pdfdetach -list must name it (and pdfprobe read the
same name and size back), and the bytes pdfdetach
saves must equal the original. qpdf --check must pass on the saved file.
Exit status 0 when every check passes; the failures are printed.
"""
import os
import subprocess
import sys

import pikepdf

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*command):
    return subprocess.run(command, capture_output=True)


def attach_and_compare(probe, directory, base, password, payload, name):
    out = os.path.join(directory, "attached_" + os.path.basename(base))
    extra = ["--password", password] if password else []
    result = run(probe, "attach", base, out, payload, *extra)
    check(result.returncode == 0, f"{base}: pdfprobe attach failed: {result.stderr.decode(errors='replace')}")
    if result.returncode != 0:
        return
    qcheck = run("qpdf", "--check", *(["--password=" + password] if password else []), out)
    check(qcheck.returncode == 0, f"{out}: qpdf --check: {qcheck.stdout.decode(errors='replace')[-400:]}")
    pw = ["-upw", password] if password else []
    listing = run("pdfdetach", *pw, "-list", out)
    lines = listing.stdout.decode(errors="replace").splitlines()
    # pdfdetach lists the file specification's file name: the file's own name,
    # without the folders it was added from.
    check(listing.returncode == 0 and lines == ["1 embedded files", "1: " + name],
          f"{out}: pdfdetach -list gave {lines}")
    # -saveall writes each attachment under its file name into a folder.
    folder = os.path.join(directory, "saveall_" + os.path.basename(base))
    os.makedirs(folder, exist_ok=True)
    saveall = run("pdfdetach", *pw, "-saveall", "-o", folder, out)
    check(saveall.returncode == 0 and os.listdir(folder) == [name],
          f"{out}: pdfdetach -saveall gave {saveall.returncode}, {os.listdir(folder)}")
    saved = os.path.join(directory, "detached_" + os.path.basename(base))
    detach = run("pdfdetach", *pw, "-save", "1", "-o", saved, out)
    check(detach.returncode == 0, f"{out}: pdfdetach -save failed")
    if detach.returncode == 0:
        with open(payload, "rb") as a, open(saved, "rb") as b:
            original, extracted = a.read(), b.read()
        check(len(original) == len(extracted), f"{out}: sizes {len(original)} and {len(extracted)}")
        check(original == extracted, f"{out}: the detached bytes differ from the attached file")
    # The probe reads back the same name and size.
    listed = run(probe, "attachments", out, *extra)
    check(listed.stdout.decode(errors="replace").splitlines() == [f"{name}\t{os.path.getsize(payload)}"],
          f"{out}: pdfprobe attachments gave {listed.stdout!r}")


def main():
    probe, directory = sys.argv[1], sys.argv[2]
    base = os.path.join(directory, "base.pdf")
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    pdf.save(base)
    encrypted = os.path.join(directory, "base_aes256.pdf")
    result = run("qpdf", "--encrypt", "", "owner", "256", "--", base, encrypted)
    check(result.returncode == 0, "qpdf --encrypt failed")
    name = "random payload.bin"
    payload = os.path.join(directory, name)
    with open(payload, "wb") as f:
        f.write(os.urandom(1 << 20))
    attach_and_compare(probe, directory, base, None, payload, name)
    attach_and_compare(probe, directory, encrypted, None, payload, name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
