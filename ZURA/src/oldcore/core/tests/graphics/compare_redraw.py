#!/usr/bin/python3
"""Redraws each file with `pdfprobe redraw` and judges the result: every
page's content keeps q and Q balanced (pikepdf's parser: never below zero,
zero at the end), and renders like the source with pdftoppm, with at most
0.5 % of the pixels different. Prints one line per file; exits 1 when any
file fails.

  compare_redraw.py PDFPROBE OUTDIR FILE..."""
import os
import subprocess
import sys

import pikepdf

RESOLUTION = "72"
LIMIT = 0.005


def balance_problem(path):
    pdf = pikepdf.open(path)
    for number, page in enumerate(pdf.pages, 1):
        depth = 0
        for instruction in pikepdf.parse_content_stream(page):
            operator = str(instruction.operator)
            if operator == "q":
                depth += 1
            elif operator == "Q":
                depth -= 1
                if depth < 0:
                    return "page %d: Q without q" % number
        if depth != 0:
            return "page %d: %d q left open" % (number, depth)
    return None


def render(path, stem):
    subprocess.run(["pdftoppm", "-r", RESOLUTION, path, stem], check=True, capture_output=True)
    folder, prefix = os.path.split(stem)
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.startswith(prefix + "-"))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    return int(fields[1]), int(fields[2]), data[position + 1:]


def differing_share(first, second):
    w1, h1, p1 = read_ppm(first)
    w2, h2, p2 = read_ppm(second)
    if (w1, h1) != (w2, h2):
        return 1.0
    differing = 0
    for i in range(0, len(p1), 3):
        if max(abs(p1[i + k] - p2[i + k]) for k in range(3)) > 8:
            differing += 1
    return differing / (w1 * h1)


def judge(probe, outdir, path):
    stem = os.path.splitext(os.path.basename(path))[0]
    redrawn = os.path.join(outdir, stem + "-redrawn.pdf")
    result = subprocess.run([probe, "redraw", path, redrawn], capture_output=True)
    if result.returncode != 0:
        return "pdfprobe failed: " + result.stderr.decode(errors="replace").strip()
    problem = balance_problem(redrawn)
    if problem:
        return problem
    before = render(path, os.path.join(outdir, stem + "-src"))
    after = render(redrawn, os.path.join(outdir, stem + "-new"))
    if len(before) != len(after):
        return "page counts differ"
    for number, (a, b) in enumerate(zip(before, after), 1):
        share = differing_share(a, b)
        if share > LIMIT:
            return "page %d: %.2f %% of the pixels differ" % (number, share * 100)
    return "ok"


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    failed = False
    for path in argv[3:]:
        verdict = judge(argv[1], argv[2], path)
        print("%s: %s" % (os.path.basename(path), verdict))
        failed |= verdict != "ok"
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
