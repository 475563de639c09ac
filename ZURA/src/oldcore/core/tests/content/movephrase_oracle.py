#!/usr/bin/env python3
"""pdfprobe movephrase judged by MuPDF and qpdf.

Each case moves one phrase of a page to a new upright origin and saves the
document. Then, by `mutool trace` of the output:
- the phrase's first glyph starts at the expected point within 0.05 pt: the
  requested origin itself for text that is neither turned nor mirrored (and
  has no rise), else the point the case gives;
- the phrase's other glyphs moved by the same offset as the first;
- every other glyph of the page stays where `mutool trace` of the input has
  it;
and `qpdf --check` accepts the output.

The fixture (made here with pikepdf) has plain, turned, scaled, kerned,
mirrored (with a rise) and mirrored and turned text; the real files are
pages set in simple fonts whose glyphs pdfprobe and MuPDF place alike.

usage: movephrase_oracle.py PDFPROBE WORKDIR [FILE:PAGE:PHRASE:X:Y]...
A real file that is not installed is skipped.
"""
import os
import subprocess
import sys

import pikepdf
from pikepdf import Dictionary, Name

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from text_oracle import mutool_glyphs  # noqa: E402

TOLERANCE = 0.05

FIXTURE_CONTENT = (
    b"BT /F1 12 Tf 72 700 Td (Hello world) Tj ET\n"
    b"q 1 0 0 1 100 100 cm BT /F1 10 Tf 0 1 -1 0 200 300 Tm (Turned) Tj ET Q\n"
    b"BT /F1 14 Tf 2 0 0 2 50 400 Tm [(Ke) 120 (rned)] TJ ET\n"
    b"/Span <</MCID 0>> BDC BT /F1 9 Tf 1 0 0 -1 300 300 Tm 3 Ts (Mirror) Tj ET EMC\n"
    b"BT /F1 11 Tf 0 Ts 0.8660254 0.5 0.5 -0.8660254 400 400 Tm (Both) Tj ET\n"
)

# phrase, requested upright origin, where the first glyph then starts on the
# page (None: the requested origin). Phrases are counted in the loaded page,
# whose text extraction has split "Hello world" into "Hello", " " and
# "world".
FIXTURE_CASES = [
    (1, (300.0, 500.0), None),
    # Turned by 90 degrees under a translating CTM: the upright point
    # (500, -200) is (200, 500) on the page.
    (4, (500.0, -200.0), (200.0, 500.0)),
    # The second string of the TJ, twice the size.
    (6, (10.5, 20.25), None),
    # Mirrored: upright y is the page's negated; the rise of 3 goes down.
    (7, (310.0, -250.0), (310.0, 247.0)),
    # Mirrored and turned by 30 degrees: the upright point is flipped, then
    # turned by 30 degrees onto the page.
    (8, (450.0, -100.0), (339.7114, 311.6025)),
]


def make_fixture(path):
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = Dictionary(Font=Dictionary(F1=font))
    page.obj.Contents = pdf.make_stream(FIXTURE_CONTENT)
    pdf.save(path)


def move(probe, source, target, page, phrase, to):
    out = subprocess.run([probe, "movephrase", source, target, "--page", str(page), "--phrase", str(phrase),
                          "--to", repr(to[0]), repr(to[1])], check=True, capture_output=True, text=True).stdout
    report = {}
    for line in out.splitlines():
        key, _, value = line.partition(" ")
        report[key] = value
    return report


def point(text):
    x, y = text.split()[:2]
    return float(x), float(y)


def near(a, b):
    return abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE


def check(probe, workdir, path, page, phrase, to, expected):
    problems = []
    target = os.path.join(workdir, f"moved-{os.path.basename(path)}-{page}-{phrase}.pdf")
    report = move(probe, path, target, page, phrase, to)
    if not near(point(report["to"]), to):
        problems.append(f"upright origin {report['to']}, asked for {to}")
    rotation = report["rotation"].split()
    plain = abs(float(rotation[0])) < 1e-3 and len(rotation) == 1
    if expected is None:
        if not plain:
            problems.append(f"rotation {report['rotation']}: the case must give the expected point")
        expected = to
    if not near(point(report["glyph"]), expected):
        problems.append(f"pdfprobe puts the first glyph at {report['glyph']}, expected {expected}")

    before = mutool_glyphs(path, page)
    after = mutool_glyphs(target, page)
    index = int(report["index"])
    count = len(report["text"])
    if len(before) != len(after):
        problems.append(f"{len(before)} glyphs before, {len(after)} after")
    elif index + count > len(after):
        problems.append(f"glyph {index} of {len(after)}")
    else:
        first = after[index]
        if not near(first[1:], expected):
            problems.append(f"mutool has the first glyph {first} at {first[1:]}, expected {expected}")
        if first[0] != report["text"][:1]:
            problems.append(f"mutool's glyph {index} is {first[0]!r}, the phrase starts {report['text'][:1]!r}")
        shift = (after[index][1] - before[index][1], after[index][2] - before[index][2])
        for i, (old, new) in enumerate(zip(before, after)):
            moved = index <= i < index + count
            wanted = (old[1] + shift[0], old[2] + shift[1]) if moved else old[1:]
            if not near(new[1:], wanted):
                problems.append(f"glyph {i} {old} is now at {new[1:]}, expected {wanted}")
                break

    checked = subprocess.run(["qpdf", "--check", target], capture_output=True, text=True)
    if checked.returncode != 0:
        problems.append("qpdf --check: " + (checked.stdout + checked.stderr).strip().splitlines()[-1])
    return report, problems


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    probe, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)
    fixture = os.path.join(workdir, "phrases.pdf")
    make_fixture(fixture)
    cases = [(fixture, 1, phrase, to, expected) for phrase, to, expected in FIXTURE_CASES]
    for given in sys.argv[3:]:
        path, page, phrase, x, y = given.rsplit(":", 4)
        if not os.path.exists(path):
            print(f"skip {path} (not installed)")
            continue
        cases.append((path, int(page), int(phrase), (float(x), float(y)), None))
    failed = False
    for path, page, phrase, to, expected in cases:
        report, problems = check(probe, workdir, path, page, phrase, to, expected)
        print(f"{'FAIL' if problems else 'ok'} {path} page {page} phrase {phrase} {report['text']!r} "
              f"from {report['from']} to {report['to']}")
        for problem in problems:
            print("  " + problem)
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
