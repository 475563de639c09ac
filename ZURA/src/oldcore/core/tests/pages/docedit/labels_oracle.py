#!/usr/bin/python3
"""Page labels of pdfprobe against pikepdf's Page.label.

usage: labels_oracle.py PDFPROBE DIR
Writes one fixture per case into DIR, runs `pdfprobe labels` on it and
compares each page's label with pikepdf's. Exit 0 when all agree.
"""
import subprocess
import sys

import pikepdf

N = pikepdf.Name
D = pikepdf.Dictionary
S = pikepdf.String

# name -> (page count, /Nums entries)
CASES = {
    "decimal": (4, [0, D(S=N.D)]),
    "roman_then_decimal": (6, [0, D(S=N.r), 4, D(S=N.D)]),
    "upper_roman_start": (5, [0, D(S=N.R, St=3996)]),  # MMMCMXCVI .. MMMM
    "roman_3999": (2, [0, D(S=N.R, St=3998)]),
    # Past Z the PDF format repeats the letter (AA, BB, ...) while qpdf counts
    # in base 26 (AA, AB); the unit tests hold the doubled letters.
    "letters": (2, [0, D(S=N.A, St=25)]),
    "lower_letters": (3, [0, D(S=N.a)]),
    "letters_after_roman": (5, [0, D(S=N.R), 2, D(S=N.a, P=S("app-"))]),
    "prefix_only": (3, [0, D(P=S("Cover"))]),
    "prefix_and_style": (5, [0, D(S=N.D, P=S("A-"), St=10), 2, D(S=N.r, P=S("x."))]),
    "typed_ranges": (4, [0, D(Type=N.PageLabel, S=N.D, St=100), 3, D(Type=N.PageLabel, S=N.A)]),
    "unicode_prefix": (2, [0, D(S=N.D, P=S("Seite \u00e4\u2013"))]),
}

# name -> (page count, leaves of a number tree under /Kids, each a /Nums
# list; a leaf that is itself a list of leaves is an intermediate node)
KIDS_CASES = {
    "kids_two_leaves": (6, [[0, D(S=N.r)], [3, D(S=N.D, P=S("B-"))]]),
    "kids_two_levels": (7, [[[0, D(S=N.A)], [2, D(S=N.D, St=5)]], [[5, D(P=S("end"))]]]),
}


def number_tree_node(pdf, leaves):
    """An intermediate node with /Limits over its leaves (or nodes)."""
    kids = []
    keys = []
    for leaf in leaves:
        if isinstance(leaf[0], list):
            kid, low, high = number_tree_node(pdf, leaf)
        else:
            kid = D(Nums=pikepdf.Array(leaf), Limits=pikepdf.Array([leaf[0], leaf[-2]]))
            low, high = leaf[0], leaf[-2]
        kids.append(pdf.make_indirect(kid))
        keys += [low, high]
    node = D(Kids=pikepdf.Array(kids), Limits=pikepdf.Array([min(keys), max(keys)]))
    return node, min(keys), max(keys)


def make(path, pages, nums=None, leaves=None):
    pdf = pikepdf.new()
    for _ in range(pages):
        pdf.add_blank_page(page_size=(200, 200))
    if leaves is None:
        pdf.Root.PageLabels = pdf.make_indirect(D(Nums=pikepdf.Array(nums)))
    else:
        root, _, _ = number_tree_node(pdf, leaves)
        del root["/Limits"]
        pdf.Root.PageLabels = pdf.make_indirect(root)
    pdf.save(path)
    with pikepdf.open(path) as saved:
        return [page.label for page in saved.pages]


def main():
    probe, directory = sys.argv[1], sys.argv[2]
    failures = 0
    cases = [(name, pages, nums, None) for name, (pages, nums) in CASES.items()]
    cases += [(name, pages, None, leaves) for name, (pages, leaves) in KIDS_CASES.items()]
    for name, pages, nums, leaves in cases:
        path = f"{directory}/{name}.pdf"
        expected = make(path, pages, nums, leaves)
        run = subprocess.run([probe, "labels", path], capture_output=True, text=True)
        got = run.stdout.splitlines()
        if run.returncode != 0 or got != expected:
            failures += 1
            print(f"{name}: pikepdf {expected} pdfprobe {got} (exit {run.returncode}) {run.stderr}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
