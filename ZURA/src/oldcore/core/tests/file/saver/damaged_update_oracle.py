#!/usr/bin/python3
"""Opens damaged files, edits them, saves an incremental update and has
qpdf, pikepdf and mutool read the result.

    damaged_update_oracle.py PDFPROBE WORKDIR [SEED]

The inputs are made here from one small base file: a bad startxref,
garbage before "%PDF-", no cross-reference section, a /Prev that points at
nothing, entries that miss their objects, and mixtures of these, with the
garbage and the wrong offsets drawn from a seeded random generator. Each
input is edited twice, each time into a new file: a blank page inserted
through the document (`pdfprobe insert-blank --incremental`) and the title
changed through the file (`pdfprobe save --incremental --set-info`). Every
output must keep the input as its first bytes, pass `qpdf --check`, open in
pikepdf and in `mutool info`, and show the edit to all three and to pdfprobe
itself. Prints one line per failed check; exit status 1 when any failed.
"""
import os
import random
import re
import subprocess
import sys

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "loader"))
from make_fixtures import write_classic  # noqa: E402  (the loader's classic file writer)

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
    return ok


def run(args):
    return subprocess.run(args, capture_output=True)


def base_file():
    """Two pages with text, an information dictionary, one classic section.
    Answers the bytes and the offset of the section."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R"
        b" /Resources << /Font << /F1 7 0 R >> >> >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R"
        b" /Resources << /Font << /F1 7 0 R >> >> >>",
    ]
    for text in (b"Page one", b"Page two"):
        content = b"BT /F1 24 Tf 72 700 Td (" + text + b") Tj ET"
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    objects.append(b"<< /Title (Original) /Producer (hand) >>")
    data, _, xref = write_classic(list(enumerate(objects, 1)), info=8)
    return data, xref


def garbage(rng):
    """Bytes that hold no header and no keyword a reader would stop at."""
    while True:
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 900)))
        if not any(k in data for k in (b"%PDF", b"obj", b"xref", b"trailer", b"startxref", b"%%EOF")):
            return data


def damaged_inputs(seed):
    rng = random.Random(seed)
    base, xref = base_file()
    head = base[:xref]
    tail = base[xref:]
    trailer_only = head + base[base.index(b"trailer", xref):base.index(b"startxref", xref)] + b"%%EOF\n"

    def with_startxref(data, value):
        return data[:data.rindex(b"startxref")] + b"startxref\n%d\n%%%%EOF\n" % value

    inputs = {}
    for i in range(3):
        wrong = rng.choice([rng.randrange(1, xref), rng.randrange(xref + 1, len(base) + 5000)])
        inputs["bad_startxref_%d" % i] = with_startxref(base, wrong)
        inputs["garbage_%d" % i] = garbage(rng) + base
    inputs["startxref_zero"] = with_startxref(base, 0)
    inputs["missing_xref"] = trailer_only
    inputs["garbage_missing_xref"] = garbage(rng) + trailer_only
    inputs["garbage_bad_startxref"] = garbage(rng) + with_startxref(base, rng.randrange(1, xref))
    inputs["prev_to_nothing"] = base + (
        b"xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R /Prev %d >>\n"
        b"startxref\n%d\n%%%%EOF\n" % (rng.randrange(20, xref), len(base)))
    shift = rng.randrange(1, 6)
    inputs["entries_shifted"] = head + re.sub(
        rb"(\d{10}) 00000 n", lambda m: b"%010d 00000 n" % (int(m.group(1)) + shift), tail)
    return inputs


def qpdf_check(path):
    r = run(["qpdf", "--check", path])
    return check(r.returncode == 0, "qpdf --check %s: %s" % (
        os.path.basename(path), (r.stdout + r.stderr).decode(errors="replace")[-400:]))


def pikepdf_view(path):
    try:
        with pikepdf.open(path) as pdf:
            title = str(pdf.docinfo.get("/Title", ""))
            return len(pdf.pages), title
    except Exception as e:  # pikepdf raises several kinds
        check(False, "pikepdf cannot open %s: %s" % (os.path.basename(path), e))
        return None


def mutool_view(path):
    r = run(["mutool", "info", path])
    out = r.stdout.decode(errors="replace")
    if not check(r.returncode == 0, "mutool info %s failed: %s" % (os.path.basename(path), r.stderr[-300:])):
        return None
    pages = re.search(r"^Pages: (\d+)", out, re.M)
    title = re.search(r"/Title\s*\(([^)]*)\)", out)
    return (int(pages.group(1)) if pages else None), (title.group(1) if title else "")


def probe_view(probe, path):
    pages = run([probe, "pages", path])
    info = run([probe, "info", path])
    if not check(pages.returncode == 0 and info.returncode == 0, "pdfprobe cannot read %s" % os.path.basename(path)):
        return None
    count = int(pages.stdout.split()[1])
    title = re.search(rb"^Title=(.*)$", info.stdout, re.M)
    return count, (title.group(1).decode() if title else "")


def main():
    probe, workdir = sys.argv[1:3]
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 2024
    os.makedirs(workdir, exist_ok=True)
    for name, data in sorted(damaged_inputs(seed).items()):
        source = os.path.join(workdir, name + ".pdf")
        with open(source, "wb") as f:
            f.write(data)
        title = "Edited " + name
        edits = {
            "page": ([probe, "insert-blank", source, None, "2", "300", "400", "--incremental"], (3, "Original")),
            "title": ([probe, "save", source, None, "--incremental", "--set-info", "Title=" + title], (2, title)),
        }
        for edit, (args, expected) in edits.items():
            target = os.path.join(workdir, "%s_%s.pdf" % (name, edit))
            args[args.index(None)] = target
            r = run(args)
            if not check(r.returncode == 0, "%s %s: pdfprobe failed: %s" % (name, edit, r.stderr.decode(errors="replace"))):
                continue
            saved = open(target, "rb").read()
            check(saved.startswith(data), "%s %s: the input is not a prefix of the update" % (name, edit))
            qpdf_check(target)
            for tool, view in (("pikepdf", pikepdf_view), ("mutool", mutool_view),
                               ("pdfprobe", lambda p: probe_view(probe, p))):
                got = view(target)
                check(got is None or got == expected, "%s %s: %s sees %s, expected %s" % (name, edit, tool, got, expected))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
