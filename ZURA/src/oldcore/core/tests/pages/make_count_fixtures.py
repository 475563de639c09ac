#!/usr/bin/python3
"""Writes documents whose page tree holds 12 pages, 4 under each of three
nodes, with the tree's /Count entries true or lying:

  sound.pdf             every /Count true
  root_too_high.pdf     the root says 13
  node_too_high.pdf     the first node says 5 and the root 13, as if it held 5
  node_too_low.pdf      the first node holds 4 pages and a node of 2 more but
                        says 5 (its kids' number) and the root 13, as if
                        that node held 1

  make_count_fixtures.py OUT_DIR

Each page shows its number. Object streams hold the objects (as pdfTeX and
qpdf write them), so that reading a page means inflating a stream.
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name


def page(pdf, number, font):
    content = pdf.make_stream(b"BT /F1 36 Tf 72 700 Td (Page %d) Tj ET" % number)
    return pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]), Contents=content,
                                        Resources=Dictionary(Font=Dictionary(F1=font))))


def build(variant, path):
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    root = pdf.make_indirect(Dictionary(Type=Name.Pages))
    numbers = iter(range(1, 100))
    nodes = []
    for _ in range(3):
        node = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=root))
        kids = [page(pdf, next(numbers), font) for _ in range(4)]
        node.Kids = Array(kids)
        node.Count = 4
        for kid in kids:
            kid.Parent = node
        nodes.append(node)
    root.Kids = Array(nodes)
    root.Count = 12
    first = nodes[0]
    if variant == "root_too_high":
        root.Count = 13
    elif variant == "node_too_high":
        first.Count = 5
        root.Count = 13
    elif variant == "node_too_low":
        inner = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=first))
        inner.Kids = Array([page(pdf, 90, font), page(pdf, 91, font)])
        inner.Count = 2
        for kid in inner.Kids:
            kid.Parent = inner
        first.Kids = Array(list(first.Kids) + [inner])
        first.Count = 5
        root.Count = 13
    pdf.Root.Pages = root
    pdf.save(path, object_stream_mode=pikepdf.ObjectStreamMode.generate, compress_streams=True)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for variant in ("sound", "root_too_high", "node_too_high", "node_too_low"):
        build(variant, os.path.join(out, variant + ".pdf"))


if __name__ == "__main__":
    main()
