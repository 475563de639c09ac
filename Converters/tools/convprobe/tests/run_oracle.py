#!/usr/bin/python3
"""convprobe run against pikepdf, qpdf and MuPDF.

- Captions: a ten-page file whose /PageLabels (written by pikepdf) number
  pages 1-4 in lower-case roman and the rest in decimal; every caption is
  "LABEL" (Page K of 10) with LABEL pikepdf's Page.label; the percentages
  never fall and end at 100.
- Passwords: files qpdf encrypts (AES-256, AES-128, and an empty user
  password): the right password converts every page, a wrong one none, with
  result 0x70002.
- Ranges and cancel: "to the end" (--last 4294967295), first past last,
  cancel after one page with and without keeping the part.
- Damage: truncated files and broken cross-reference tables end cleanly;
  where the core repairs a file MuPDF also opens, the pages converted are
  MuPDF's page count; input that is no PDF at all gives 0x70002.

  run_oracle.py CONVPROBE
"""
import os
import re
import subprocess
import sys
import tempfile

import pikepdf
from pikepdf import Array, Dictionary, Name

PAGES = 10


def make_fixture(path):
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    for i in range(PAGES):
        pdf.add_blank_page(page_size=(300, 300))
        page = pdf.pages[-1]
        page.Contents = pdf.make_stream(b"BT /F1 14 Tf 30 150 Td (Page %d) Tj ET" % (i + 1))
        page.Resources = Dictionary(Font=Dictionary(F1=font))
    pdf.Root.PageLabels = Dictionary(Nums=Array([0, Dictionary(S=Name.r), 4, Dictionary(S=Name.D)]))
    pdf.save(path)


class Run:
    def __init__(self, convprobe, *args):
        result = subprocess.run([convprobe, "run", *args], capture_output=True, text=True, timeout=300)
        self.exit = result.returncode
        self.stderr = result.stderr
        self.lines = result.stdout.splitlines()
        self.pages = [line for line in self.lines if line.startswith("page ")]
        self.percents = [int(line.split()[1]) for line in self.lines if line.startswith("percent ")]
        results = [line.split()[1] for line in self.lines if line.startswith("result ")]
        self.result = results[-1] if results else None
        self.finishes = self.lines.count("finish")

    def indices(self):
        return [int(line.split()[1]) for line in self.pages]


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)


def check_captions(checks, convprobe, fixture):
    with pikepdf.open(fixture) as pdf:
        labels = [page.label for page in pdf.pages]
    run = Run(convprobe, fixture)
    checks.expect(run.lines[:2] == ["begin", "range 0 100"], f"captions: the run starts {run.lines[:2]}")
    expected = [f'page {i} "{labels[i]}" (Page {i + 1} of {PAGES}) ' for i in range(PAGES)]
    checks.expect(run.pages == expected, f"captions: {run.pages} instead of {expected}")
    checks.expect(run.percents == sorted(run.percents) and run.percents[-1:] == [100],
                  f"captions: percentages {run.percents}")
    checks.expect(run.result == "0x0" and run.lines[-2:] == ["end 0x0", "result 0x0"], f"captions: ends {run.lines[-2:]}")


def check_passwords(checks, convprobe, fixture, folder):
    encrypted = {
        "aes256": ["user", "owner", "256"],
        "aes128": ["user", "owner", "128", "--use-aes=y"],
        "empty-user": ["", "owner", "256"],
    }
    for name, args in encrypted.items():
        path = os.path.join(folder, name + ".pdf")
        subprocess.run(["qpdf", "--encrypt", *args, "--", fixture, path], check=True)
        cases = [("user", PAGES, "0x0"), ("wrong", 0, "0x70002"), ("", 0, "0x70002")]
        if name == "empty-user":
            cases = [("user", PAGES, "0x0"), ("wrong", PAGES, "0x0"), ("", PAGES, "0x0")]
        for password, pages, result in cases:
            run = Run(convprobe, path, "--password", password)
            what = f"{name} with password {password!r}"
            checks.expect(len(run.pages) == pages and run.result == result,
                          f"{what}: {len(run.pages)} pages, result {run.result}")
            if result == "0x70002":
                checks.expect(run.lines == ["end 0x70002", "result 0x70002"], f"{what}: {run.lines}")


def check_ranges_and_cancel(checks, convprobe, fixture):
    cases = [
        (["--last", "4294967295"], list(range(PAGES)), "0x0", 1),
        (["--first", "7"], [7, 8, 9], "0x0", 1),
        (["--first", "5", "--last", "3"], [], "0x0", 1),
        (["--first", "12"], [], "0x0", 1),
        (["--cancel-after", "1", "--partial", "no"], [0], "0x70006", 1),
        (["--cancel-after", "1", "--partial", "yes"], [0], "0x70005", 1),
        (["--cancel-after", "0", "--partial", "yes"], [], "0x70006", 1),
    ]
    for args, indices, result, finishes in cases:
        run = Run(convprobe, fixture, *args)
        checks.expect(run.indices() == indices and run.result == result and run.finishes == finishes,
                      f"{args}: pages {run.indices()}, result {run.result}, finish {run.finishes} times")
        checks.expect("end 0x0" in run.lines, f"{args}: no end 0x0 in {run.lines}")
    partial = Run(convprobe, fixture, "--cancel-after", "1", "--partial", "yes")
    checks.expect(partial.lines.count("partial yes") == 1, f"cancel: the part was asked about {partial.lines}")


def mupdf_pages(path):
    result = subprocess.run(["mutool", "pages", path], capture_output=True, text=True)
    pages = len(re.findall(r"<page ", result.stdout))
    return pages if pages > 0 else None


def damaged_copies(fixture, folder):
    data = open(fixture, "rb").read()
    copies = {}
    for percent in (10, 35, 60, 85, 99):
        copies[f"truncated-{percent}"] = data[: len(data) * percent // 100]
    start = data.rindex(b"startxref")
    copies["startxref-off"] = data[:start] + b"startxref\n12345\n%%EOF\n"
    xref = data.rindex(b"\nxref\n") + 1
    body = data[xref:start]
    copies["xref-garbled"] = data[:xref] + re.sub(rb"\d{10} 00000 n", b"0000000001 00000 n", body) + data[start:]
    copies["xref-missing"] = data[:xref] + data[start:]
    paths = {}
    for name, content in copies.items():
        paths[name] = os.path.join(folder, name + ".pdf")
        with open(paths[name], "wb") as out:
            out.write(content)
    return paths


def check_damage(checks, convprobe, fixture, folder):
    for name, path in damaged_copies(fixture, folder).items():
        run = Run(convprobe, path)
        what = f"{name}: exit {run.exit}, result {run.result}, {len(run.pages)} pages"
        checks.expect(run.exit == 0 and run.result in ("0x0", "0x70002"), what + "\n" + run.stderr)
        indices = run.indices()
        checks.expect(indices == sorted(set(indices)) and all(0 <= i < PAGES for i in indices), what)
        theirs = mupdf_pages(path)
        if run.result == "0x0" and theirs is not None:
            checks.expect(len(run.pages) == theirs, f"{what}; MuPDF finds {theirs}")
        print(f"{what}; MuPDF: {theirs if theirs is not None else 'does not open it'}")
    for name, content in {"text": b"no PDF here\n", "empty": b"", "header-only": b"%PDF-1.7\n"}.items():
        path = os.path.join(folder, name + ".pdf")
        with open(path, "wb") as out:
            out.write(content)
        run = Run(convprobe, path)
        checks.expect(run.lines == ["end 0x70002", "result 0x70002"], f"{name}: {run.lines}")


def main(convprobe):
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="convprobe-run-") as folder:
        fixture = os.path.join(folder, "labels.pdf")
        make_fixture(fixture)
        check_captions(checks, convprobe, fixture)
        check_passwords(checks, convprobe, fixture, folder)
        check_ranges_and_cancel(checks, convprobe, fixture)
        check_damage(checks, convprobe, fixture, folder)
    for failure in checks.failures:
        print("FAIL", failure)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
