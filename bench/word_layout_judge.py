#!/usr/bin/python3
"""Judges how a Word document laid out by LibreOffice matches its PDF source.

  word_layout_judge.py SOURCE.pdf RESULT.pdf [--first N --last M] [--json]

RESULT.pdf is the DOCX rendered back (soffice --headless --convert-to pdf).
Prints the page counts, the word F1 (bags of lower-case words over the
whole text) and the share of the source's words that have a word of the
same text within 1 cm of their place on the page of the same number
(pdftotext -bbox; the words' centres are compared). --first/--last take a
page range of the source (the result is compared from its first page).
"""
import argparse
import collections
import html
import json
import re
import subprocess
import sys

CM = 72 / 2.54
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


def pages_of(path, first=None, last=None):
    command = ["pdftotext", "-bbox"]
    if first:
        command += ["-f", str(first)]
    if last:
        command += ["-l", str(last)]
    out = subprocess.run(command + [path, "-"], capture_output=True, text=True, errors="replace").stdout
    pages = []
    for page in out.split("<page ")[1:]:
        words = []
        for m in WORD.finditer(page):
            x1, y1, x2, y2 = map(float, m.groups()[:4])
            text = html.unescape(m.group(5)).lower()
            words.append((text, (x1 + x2) / 2, (y1 + y2) / 2))
        pages.append(words)
    return pages


def tokens(pages):
    return collections.Counter(t for page in pages for w in page for t in re.findall(r"\w+", w[0]))


def judge(source, result, first=None, last=None):
    a_pages = pages_of(source, first, last)
    b_pages = pages_of(result)
    a, b = tokens(a_pages), tokens(b_pages)
    common = sum((a & b).values())
    precision = common / max(1, sum(b.values()))
    recall = common / max(1, sum(a.values()))
    f1 = 2 * precision * recall / max(1e-9, precision + recall)
    total = near = 0
    for number, page in enumerate(a_pages):
        spots = collections.defaultdict(list)
        if number < len(b_pages):
            for text, x, y in b_pages[number]:
                spots[text].append([x, y, False])
        for text, x, y in page:
            total += 1
            best = None
            for spot in spots.get(text, ()):
                if spot[2]:
                    continue
                d = ((spot[0] - x) ** 2 + (spot[1] - y) ** 2) ** 0.5
                if d <= CM and (best is None or d < best[0]):
                    best = (d, spot)
            if best:
                best[1][2] = True
                near += 1
    return {"source_pages": len(a_pages), "result_pages": len(b_pages), "f1": round(f1, 4),
            "within_1cm": round(near / max(1, total), 4), "words": total}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("result")
    parser.add_argument("--first", type=int)
    parser.add_argument("--last", type=int)
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args()
    r = judge(args.source, args.result, args.first, args.last)
    if args.json:
        print(json.dumps(r))
    else:
        print("pages %d -> %d  word F1 %.3f  within 1 cm %.3f (%d words)" % (
            r["source_pages"], r["result_pages"], r["f1"], r["within_1cm"], r["words"]))


if __name__ == "__main__":
    sys.exit(main())
