#!/usr/bin/python3
"""Checks a PDF-to-Word conversion against the source with outside tools:
the DOCX passes `unzip -t` and `xmllint`, python-docx finds paragraphs,
LibreOffice converts it to PDF, and that PDF's text matches the source's.

  flow_oracle.py SOURCE.pdf OUT.docx [--columns] [--strict-columns] [--min-f1 F]
                 [--max-distance CM] [--max-vertical-offset CM] [--laid-out PDF]

--laid-out names the PDF LibreOffice already made of OUT.docx (a caller
that lays out several documents in one run of the office); without it the
office is started here.

Prints the word F1 of pdftotext's words (source against LibreOffice's PDF)
and the median distance, in centimetres, between the box centres of words
found once on the same page of both, and the median of their vertical
offsets (held to --max-vertical-offset when given). With --columns the first page is a
two-column page: the words of its left column must come before those of its
right column in LibreOffice's PDF, and each column's x range must lie
within 0.3 cm of the source's: the columns the DOCX's sections write, and
with --strict-columns also those of LibreOffice's PDF. Exit 1 when a check
fails.
"""
import argparse
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile
import zipfile

CM_PER_POINT = 2.54 / 72


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


def words_of(pdf):
    return run("pdftotext", "-enc", "UTF-8", pdf, "-").stdout.decode("utf-8", "replace").split()


def f1(source, converted):
    a = collections.Counter(source)
    b = collections.Counter(converted)
    common = sum((a & b).values())
    if common == 0:
        return 0.0
    precision = common / sum(b.values())
    recall = common / sum(a.values())
    return 2 * precision * recall / (precision + recall)


WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


def boxes(pdf):
    """Per page: the (word, centre x, centre y, x0, x1) in reading order.
    Read line by line: pdftotext does not escape every character of a word."""
    out = run("pdftotext", "-bbox", pdf, "-").stdout.decode("utf-8", "replace")
    pages = []
    for line in out.splitlines():
        if "<page " in line:
            pages.append([])
            continue
        match = WORD.search(line)
        if match and pages:
            x0, y0, x1, y1 = (float(match.group(i)) for i in range(1, 5))
            pages[-1].append((match.group(5), (x0 + x1) / 2, (y0 + y1) / 2, x0, x1))
    return pages


def median_distance(source_pages, converted_pages):
    """The median distance of the box centres of words found once on the
    same page of both, and the median of their vertical offsets (positive:
    lower in the converted page), in centimetres."""
    distances = []
    offsets = []
    for source, converted in zip(source_pages, converted_pages):
        once_a = {w: b for w, b in _unique(source).items()}
        once_b = {w: b for w, b in _unique(converted).items()}
        for word in once_a.keys() & once_b.keys():
            (ax, ay), (bx, by) = once_a[word], once_b[word]
            distances.append(((ax - bx) ** 2 + (ay - by) ** 2) ** 0.5 * CM_PER_POINT)
            offsets.append((by - ay) * CM_PER_POINT)
    if not distances:
        return float("inf"), float("inf")
    return statistics.median(distances), statistics.median(offsets)


def _unique(words):
    counts = collections.Counter(w[0] for w in words)
    return {w[0]: (w[1], w[2]) for w in words if counts[w[0]] == 1}


def docx_columns(docx_path):
    """The x range, in points, of every newspaper column the DOCX's sections
    place (left margin, then each column's width and the space after it),
    joined over all sections by column index."""
    body = zipfile.ZipFile(docx_path).read("word/document.xml").decode("utf-16")
    ranges = {}
    for section in re.findall(r"<w:sectPr>.*?</w:sectPr>", body, re.S):
        columns = re.findall(r'<w:col w:w="([\d.]+)"(?: w:space="([\d.]+)")?', section)
        left = re.search(r'w:left="([\d.]+)"', section)
        if len(columns) < 2 or not left:
            continue
        x = float(left.group(1))
        for index, (width, space) in enumerate(columns):
            x0, x1 = x / 20, (x + float(width)) / 20
            low, high = ranges.get(index, (x0, x1))
            ranges[index] = (min(low, x0), max(high, x1))
            x += float(width) + float(space or 0)
    return [ranges[i] for i in sorted(ranges)]


def _extent(page, left):
    """The x range of the words left (or right) of the page's middle."""
    middle = (min(w[3] for w in page) + max(w[4] for w in page)) / 2
    words = [w for w in page if (w[4] < middle if left else w[3] > middle)]
    return (min(w[3] for w in words), max(w[4] for w in words)) if words else None


def column_check(source_page, converted_page, written, strict):
    """The two-column page: the left column's words come first in
    LibreOffice's PDF, and the columns the DOCX writes lie within 0.3 cm of
    the source's. LibreOffice's own column edges are printed, and binding
    only with strict."""
    middle = (min(w[3] for w in source_page) + max(w[4] for w in source_page)) / 2
    # Only words found once on both pages say which column they came from.
    once = set(_unique(source_page)) & set(_unique(converted_page))
    left = {w[0] for w in source_page if w[4] < middle and w[0] in once}
    right = {w[0] for w in source_page if w[3] > middle and w[0] in once}
    order = [w[0] for w in converted_page]
    last_left = max((i for i, w in enumerate(order) if w in left), default=-1)
    first_right = min((i for i, w in enumerate(order) if w in right), default=len(order))
    faults = []
    if last_left > first_right:
        faults.append("right column text comes before the end of the left column")
    if len(written) != 2:
        faults.append("the DOCX writes %d newspaper columns, not 2" % len(written))
    for index, (name, source_range, converted_range) in enumerate(
            (("left", _extent(source_page, True), _extent(converted_page, True)),
             ("right", _extent(source_page, False), _extent(converted_page, False)))):
        if converted_range is None:
            faults.append("%s column missing" % name)
            continue
        for edge in (0, 1):
            delta = abs(source_range[edge] - converted_range[edge]) * CM_PER_POINT
            print("%s column x%d in LibreOffice's PDF: %.2f cm off" % (name, edge, delta))
            if strict and delta > 0.3:
                faults.append("%s column x%d off by %.2f cm in LibreOffice's PDF" % (name, edge, delta))
            if index < len(written):
                delta = abs(source_range[edge] - written[index][edge]) * CM_PER_POINT
                print("%s column x%d as written: %.2f cm off" % (name, edge, delta))
                if delta > 0.3:
                    faults.append("%s column x%d written %.2f cm off" % (name, edge, delta))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("docx")
    parser.add_argument("--columns", action="store_true")
    parser.add_argument("--strict-columns", action="store_true")
    parser.add_argument("--min-f1", type=float, default=0.90)
    parser.add_argument("--max-distance", type=float, default=1.0)
    parser.add_argument("--max-vertical-offset", type=float)
    parser.add_argument("--laid-out")
    args = parser.parse_args()
    faults = []
    run("unzip", "-tq", args.docx)
    with zipfile.ZipFile(args.docx) as archive, tempfile.TemporaryDirectory() as folder:
        for name in archive.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                path = archive.extract(name, folder)
                run("xmllint", "--noout", path)
        import docx  # python3-docx
        document = docx.Document(args.docx)
        paragraphs = [p for p in document.paragraphs if p.text.strip()]
        print("paragraphs %d" % len(paragraphs))
        if not paragraphs:
            faults.append("no paragraphs with text")
        if args.laid_out:
            converted = args.laid_out
        else:
            profile = "-env:UserInstallation=file://" + os.path.join(folder, "profile")
            run("soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", folder, args.docx, timeout=600)
            converted = os.path.join(folder, os.path.splitext(os.path.basename(args.docx))[0] + ".pdf")
        score = f1(words_of(args.source), words_of(converted))
        print("f1 %.3f" % score)
        if score < args.min_f1:
            faults.append("F1 %.3f below %.2f" % (score, args.min_f1))
        source_pages, converted_pages = boxes(args.source), boxes(converted)
        print("pages %d %d" % (len(source_pages), len(converted_pages)))
        distance, offset = median_distance(source_pages, converted_pages)
        print("median distance %.2f cm" % distance)
        print("median vertical offset %.2f cm" % offset)
        if distance > args.max_distance:
            faults.append("median distance %.2f cm over %.2f" % (distance, args.max_distance))
        if args.max_vertical_offset is not None and abs(offset) > args.max_vertical_offset:
            faults.append("median vertical offset %.2f cm over %.2f" % (offset, args.max_vertical_offset))
        if args.columns:
            faults += column_check(source_pages[0], converted_pages[0], docx_columns(args.docx),
                                   args.strict_columns)
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
