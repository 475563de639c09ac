#!/usr/bin/python3
"""The size convprobe phrases gives each phrase against MuPDF's.

For sample pages of real documents, every phrase that shows a character is
matched to the character MuPDF's structured text (mutool draw -F stext)
places at the phrase's origin; the phrase's size must equal MuPDF's size of
that character's span, taken to the nearest half point, for at least 98% of
the matched phrases, and at least 90% of the phrases must find their
character.

  phrases_oracle.py CONVPROBE
"""
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import pikepdf

SAMPLES = {
    "/usr/share/R/doc/manual/fullrefman.pdf": (1, 5, 60, 700, 1500, 2100),
    "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf": (1, 4, 12, 33, 60, 101),
}
# How far (points) a phrase's origin may lie from MuPDF's character origin.
TOLERANCE = 0.6


def half_points(size):
    return math.floor(size * 2 + 0.5) / 2


def mupdf_characters(path, page, box):
    """(x, y, size, character) in page space for every character MuPDF finds."""
    xml = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", path, str(page)], capture_output=True,
                         check=True).stdout
    characters = []
    for font in ET.fromstring(xml).iter("font"):
        size = float(font.get("size"))
        for char in font.iter("char"):
            x = float(char.get("x")) + box[0]
            y = box[3] - float(char.get("y"))
            characters.append((x, y, size, char.get("c")))
    return characters


def our_phrases(convprobe, path, page):
    out = subprocess.run([convprobe, "phrases", path, str(page)], capture_output=True, check=True).stdout
    phrases = []
    for line in out.decode("utf-8").splitlines():
        head, _, text = line.partition(" | ")
        fields = head.lstrip("+").split(" ")
        phrases.append((float(fields[0]), float(fields[1]), float(fields[2]), text))
    return phrases


def check_page(convprobe, path, page, document):
    pdf_page = document.pages[page - 1]
    if int(pdf_page.obj.get("/Rotate", 0)) % 360 != 0:
        raise SystemExit(f"{path} page {page}: choose an unrotated sample page")
    box = [float(v) for v in pdf_page.cropbox]
    box = [min(box[0], box[2]), min(box[1], box[3]), max(box[0], box[2]), max(box[1], box[3])]
    characters = mupdf_characters(path, page, box)
    matched = agreed = shown = 0
    misses = []
    for x, y, size, text in our_phrases(convprobe, path, page):
        first = text.strip()[:1]
        if not first or text[0] != first:
            continue
        shown += 1
        near = [c for c in characters if c[3] == first and abs(c[0] - x) <= TOLERANCE and abs(c[1] - y) <= TOLERANCE]
        if not near:
            continue
        matched += 1
        theirs = half_points(min(near, key=lambda c: abs(c[0] - x) + abs(c[1] - y))[2])
        if theirs == size:
            agreed += 1
        elif len(misses) < 5:
            misses.append(f"{text!r} at ({x}, {y}): {size}, MuPDF {theirs}")
    return shown, matched, agreed, misses


def main(convprobe):
    failures = []
    missing = [path for path in SAMPLES if not os.path.exists(path)]
    if missing:
        print("skipped: the sample documents are not installed: " + ", ".join(missing))
        return 77
    for path, pages in SAMPLES.items():
        with pikepdf.open(path) as document:
            for page in pages:
                shown, matched, agreed, misses = check_page(convprobe, path, page, document)
                print(f"{path} page {page}: {shown} phrases, {matched} matched, {agreed} of the same size")
                if shown == 0:
                    failures.append(f"{path} page {page}: no phrase shows a character")
                    continue
                if matched < 0.9 * shown:
                    failures.append(f"{path} page {page}: only {matched} of {shown} phrases match a character")
                if matched and agreed < 0.98 * matched:
                    failures.append(f"{path} page {page}: {agreed} of {matched} sizes agree: " + "; ".join(misses))
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
