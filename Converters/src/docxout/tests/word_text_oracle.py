#!/usr/bin/python3
"""Compares the text of a converted document with its source pages.

  word_text_oracle.py SOURCE.txt RESULT.txt [--min-f1 F]

Both are pdftotext outputs (pages split by form feeds). Prints the word
precision, recall and F1 (bags of lower-case words), and checks that the
source pages come in their order: each page is placed at the median
position, in the result, of its word 4-grams that occur once in the source
and once in the result. Exits 1 when F1 is below the bound or a page that
can be placed comes before the page ahead of it.
"""
import argparse
import collections
import re
import statistics
import sys


def words(text):
    return re.findall(r"\w+", text.lower())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("result")
    parser.add_argument("--min-f1", type=float, default=0.9)
    args = parser.parse_args()
    source = open(args.source, encoding="utf-8", errors="replace").read()
    result = open(args.result, encoding="utf-8", errors="replace").read()
    a, b = collections.Counter(words(source)), collections.Counter(words(result))
    common = sum((a & b).values())
    precision = common / max(1, sum(b.values()))
    recall = common / max(1, sum(a.values()))
    f1 = 2 * precision * recall / max(1e-9, precision + recall)
    print("precision %.3f recall %.3f f1 %.3f" % (precision, recall, f1))

    def grams(tokens):
        return [tuple(tokens[i:i + 4]) for i in range(len(tokens) - 3)]

    pages = [words(page) for page in source.split("\f")]
    source_counts = collections.Counter(g for page in pages for g in grams(page))
    result_grams = grams(words(result))
    result_counts = collections.Counter(result_grams)
    where = {g: i for i, g in enumerate(result_grams) if result_counts[g] == 1}
    placed = []
    for number, page in enumerate(pages, 1):
        spots = [where[g] for g in grams(page) if source_counts[g] == 1 and g in where]
        if spots:
            placed.append((number, statistics.median(spots)))
    order_ok = all(p[1] < q[1] for p, q in zip(placed, placed[1:]))
    print("pages placed %d of %d, in order: %s" % (len(placed), len([p for p in pages if p]),
                                                  "yes" if order_ok else "no"))
    if not order_ok:
        print("positions:", placed)
    return 0 if f1 >= args.min_f1 and order_ok else 1


if __name__ == "__main__":
    sys.exit(main())
