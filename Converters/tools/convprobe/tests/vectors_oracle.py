#!/usr/bin/python3
"""The drawings convprobe vectors reports against pdfminer and hand-made pages.

- On pages 86-89 of the ReportLab user guide and on a groff "allbox" table
  made here (tbl, groff -Tps, ps2pdf), every drawing is class 3, and the
  segment and rect lines equal, as multisets, the end points of pdfminer's
  LTLine objects and the boxes of its filled LTRect objects within 0.05 pt.
- One-drawing pages written by hand and repaired with qpdf (mutool trace
  confirms the one path) get the expected class; a stroked curve, three
  lines and a close split into a curved part and a straight one.
- A square under two overlapping clip rectangles becomes the overlap; under
  a text clip the drawing cannot be clipped (class 0).

  vectors_oracle.py CONVPROBE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from pdfminer.high_level import extract_pages
from pdfminer.layout import LTFigure, LTLine, LTRect

USERGUIDE = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"
TOLERANCE = 0.05


def run(convprobe, *args):
    return subprocess.run([convprobe, *args], capture_output=True, check=True, text=True).stdout.splitlines()


def parse(lines):
    """[(class, [primitive lines])] per drawing."""
    drawings = []
    for line in lines:
        words = line.split()
        if words[0] == "drawing":
            drawings.append((int(words[2]), []))
        elif words[0] != "page":
            drawings[-1][1].append(words)
    return drawings


def walk(items):
    for item in items:
        yield item
        if isinstance(item, LTFigure):
            yield from walk(item)


def pdfminer_primitives(path, page):
    lines, rects = [], []
    for layout in extract_pages(path, page_numbers=[page - 1]):
        for item in walk(layout):
            if isinstance(item, LTLine):
                lines.append(tuple(c for p in item.pts for c in p))
            elif isinstance(item, LTRect) and item.fill:
                rects.append(item.bbox)
    return lines, rects


def near(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def same_segment(a, b):
    return near(a, b) or near(a, (b[2], b[3], b[0], b[1]))


def match(ours, theirs, equal, what, where):
    left = list(theirs)
    unmatched = []
    for item in ours:
        for i, other in enumerate(left):
            if equal(item, other):
                del left[i]
                break
        else:
            unmatched.append(item)
    if unmatched or left:
        raise SystemExit(f"{where}: {what} differ: ours only {unmatched[:5]}, pdfminer only {left[:5]}")


def check_against_pdfminer(convprobe, path, page, where):
    drawings = parse(run(convprobe, "vectors", path, str(page)))
    segments, rects = [], []
    for number, (kind, primitives) in enumerate(drawings):
        if kind != 3:
            raise SystemExit(f"{where}: drawing {number} is class {kind}, not 3")
        for words in primitives:
            values = tuple(float(v) for v in words[1:])
            if words[0] == "segment":
                segments.append(values)
            elif words[0] == "rect":
                rects.append(values)
            else:
                raise SystemExit(f"{where}: drawing {number} has a {words[0]}")
    lines, boxes = pdfminer_primitives(path, page)
    match(segments, lines, same_segment, "segments", where)
    match(rects, boxes, near, "filled rectangles", where)
    return len(drawings), len(segments), len(rects)


def one_page_pdf(folder, name, content, resources=""):
    """A page written by hand with a deliberately missing cross-reference
    table, repaired by qpdf."""
    raw = os.path.join(folder, name + "-raw.pdf")
    fixed = os.path.join(folder, name + ".pdf")
    body = (f"%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
            f"2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
            f"3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << {resources} >> "
            f"/Contents 4 0 R >> endobj\n"
            f"4 0 obj << /Length {len(content)} >> stream\n{content}\nendstream endobj\n"
            f"5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
            f"trailer << /Root 1 0 R >>\n%%EOF\n")
    with open(raw, "w") as out:
        out.write(body)
    # qpdf repairs the file and exits 3 for the warnings it gave.
    result = subprocess.run(["qpdf", raw, fixed], capture_output=True)
    if result.returncode not in (0, 3):
        raise SystemExit(f"qpdf could not repair {name}: {result.stderr.decode()}")
    return fixed


def mupdf_paths(path):
    trace = subprocess.run(["mutool", "trace", path, "1"], capture_output=True, check=True, text=True).stdout
    # A pattern fill is traced as a clip to the path around the pattern.
    return len(re.findall(r"<(fill_path|stroke_path|clip_path)", trace))


CURVE = "10 10 m 50 80 90 80 100 10 c"
SHADING = ("/Pattern << /P1 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
           "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> "
           ">> >> >>")
# name, content, resources, expected classes (None: the core keeps no
# drawing for an unpainted path, which is as good as a picture).
CLASS_CASES = [
    ("unpainted", "10 10 100 100 re n", "", None),
    ("stroked rectangle", "10 10 100 100 re S", "", [3]),
    ("stroked rectangle at 45 degrees", "0.7071 0.7071 -0.7071 0.7071 200 100 cm 10 10 100 100 re S", "", [1]),
    ("filled rectangle", "10 10 100 100 re f", "", [3]),
    ("stroked curve and lines", f"{CURVE} 150 10 l 150 100 l S", "", [2]),
    ("filled curve and a separate rectangle", f"{CURVE} 200 200 50 50 re f", "", [4]),
    ("filled curve and straight edges", f"{CURVE} 100 0 l 10 0 l h f", "", [5]),
    ("pattern fill", "/Pattern cs /P1 scn 10 10 100 100 re f", SHADING, [1]),
]


def check_classes(convprobe, folder):
    for name, content, resources, expected in CLASS_CASES:
        path = one_page_pdf(folder, name.replace(" ", "-"), content, resources)
        if expected is not None and mupdf_paths(path) != 1:
            raise SystemExit(f"{name}: mutool trace does not find one path")
        classes = [kind for kind, _ in parse(run(convprobe, "vectors", path, "1"))]
        if classes != (expected or []) and not (expected is None and classes == [1]):
            raise SystemExit(f"{name}: classes {classes}, expected {expected}")

    path = one_page_pdf(folder, "split", f"{CURVE} 100 0 l 10 0 l 10 5 l h S")
    lines = run(convprobe, "vectors", path, "1")
    expected = ["drawing 0 2", "part other", "part straight", "segment 100.00 10.00 100.00 0.00",
                "segment 100.00 0.00 10.00 0.00", "segment 10.00 0.00 10.00 5.00"]
    if lines != expected:
        raise SystemExit(f"split: {lines}")


def check_clips(convprobe, folder):
    # Clips 150..250 x 120..170 and 130..180 x 100..300 over the square
    # 100..200: the overlap is 150..180 x 120..170.
    path = one_page_pdf(folder, "clipped", "150 120 100 50 re W n 130 100 50 200 re W n 100 100 100 100 re f")
    drawings = parse(run(convprobe, "vectors", path, "1"))
    if len(drawings) != 1 or drawings[0][0] != 3:
        raise SystemExit(f"clipped square: {drawings}")
    xs = [float(w[i]) for w in drawings[0][1] for i in (1, 3)]
    ys = [float(w[i]) for w in drawings[0][1] for i in (2, 4)]
    box = (min(xs), min(ys), max(xs), max(ys))
    if not all(abs(a - b) <= 0.25 for a, b in zip(box, (150, 120, 180, 170))):
        raise SystemExit(f"clipped square: bounds {box}")

    path = one_page_pdf(folder, "text-clip", "BT /F1 80 Tf 7 Tr 100 100 Td (H) Tj ET 100 100 100 100 re f",
                        "/Font << /F1 5 0 R >>")
    lines = run(convprobe, "vectors", path, "1")
    if lines != ["drawing 0 0"]:
        raise SystemExit(f"text clip: {lines}")


def groff_table(folder):
    source = os.path.join(folder, "table.tr")
    with open(source, "w") as out:
        out.write(".TS\nallbox;\nc c c.\nName\tAge\tTown\nAnne\t31\tLeeds\nBob\t4\tYork\n.TE\n")
    ps = subprocess.run(["groff", "-t", "-Tps", source], capture_output=True, check=True).stdout
    with open(os.path.join(folder, "table.ps"), "wb") as out:
        out.write(ps)
    pdf = os.path.join(folder, "table.pdf")
    subprocess.run(["ps2pdf", os.path.join(folder, "table.ps"), pdf], check=True)
    return pdf


def main():
    convprobe = sys.argv[1]
    for tool in ("qpdf", "mutool", "groff", "ps2pdf"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    if not os.path.exists(USERGUIDE):
        print("skipped: python-reportlab-doc is not installed")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        for page in (86, 87, 88, 89):
            counts = check_against_pdfminer(convprobe, USERGUIDE, page, f"user guide page {page}")
            print(f"user guide page {page}: {counts[0]} drawings, {counts[1]} segments, {counts[2]} rectangles")
        table = groff_table(folder)
        counts = check_against_pdfminer(convprobe, table, 1, "groff table")
        if counts[1] < 8:
            raise SystemExit(f"groff table: only {counts[1]} segments")
        print(f"groff table: {counts[1]} segments")
        check_classes(convprobe, folder)
        check_clips(convprobe, folder)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
