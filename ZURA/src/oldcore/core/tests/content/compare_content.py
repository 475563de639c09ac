#!/usr/bin/python3
"""Compares `pdfprobe content` with pikepdf.parse_content_stream page by page:
the operators in order with their operand counts, and each inline image's
dictionary entry count and data length. Prints one line per file and exits 1
when any page differs.

  compare_content.py PDFPROBE [--pages N] FILE...

--pages N checks at most N pages of a file, spread evenly over it."""
import subprocess
import sys

import pikepdf


def expected_lines(page):
    lines = []
    for instruction in pikepdf.parse_content_stream(page):
        if isinstance(instruction, pikepdf.ContentStreamInlineImage):
            image = instruction.iimage
            data = image._data._inline_image_raw_bytes()
            lines.append("BI %d %d" % (len(image.obj.keys()), len(data)))
        else:
            lines.append("%s %d" % (instruction.operator, len(instruction.operands)))
    return lines


def probe_lines(probe, path, number):
    result = subprocess.run([probe, "content", path, str(number)], capture_output=True)
    if result.returncode != 0:
        return None, result.stderr.decode(errors="replace").strip()
    return result.stdout.decode("latin-1").splitlines(), ""


def pages_to_check(count, limit):
    if not limit or count <= limit:
        return list(range(1, count + 1))
    return sorted({1 + (i * (count - 1)) // (limit - 1) for i in range(limit)})


def compare_file(probe, path, limit):
    pdf = pikepdf.open(path)
    checked = 0
    for number in pages_to_check(len(pdf.pages), limit):
        expected = expected_lines(pdf.pages[number - 1])
        actual, error = probe_lines(probe, path, number)
        if actual is None:
            return "page %d: pdfprobe failed: %s" % (number, error)
        if actual != expected:
            for i, (a, e) in enumerate(zip(actual + ["<end>"], expected + ["<end>"])):
                if a != e:
                    return "page %d, operator %d: pdfprobe %r, pikepdf %r" % (number, i + 1, a, e)
        checked += 1
    return "ok %d pages" % checked


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    probe = argv[1]
    args = argv[2:]
    limit = 0
    if args[0] == "--pages":
        limit = int(args[1])
        args = args[2:]
    failed = False
    for path in args:
        verdict = compare_file(probe, path, limit)
        failed = failed or not verdict.startswith("ok")
        print("%s: %s" % (path, verdict))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
