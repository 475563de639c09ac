#!/usr/bin/python3
"""Writes pages that pdftocairo and mutool draw alike and that show faults
the renderer once had: marked content nested deeper than forms may nest,
DeviceN spaces of many colorants, fonts with an odd or missing entry,
annotations without appearance streams, groups and masks, images that ask
to be smoothed.

  make-peer-fixtures.py OUTDIR
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

FIXTURES = []


def fixture(function):
    FIXTURES.append(function)
    return function


def new_page(pdf, width, height, content, resources=None):
    page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, width, height],
                                   Resources=resources or Dictionary(),
                                   Contents=Stream(pdf, content.encode("latin-1"))))
    pdf.pages.append(page)
    return pdf.pages[-1]


@fixture
def marked_content_nesting(out):
    """Sections nested 60 deep (device drawings reach 50): every level draws."""
    pdf = pikepdf.new()
    parts = []
    for level in range(60):
        parts.append("/Span <</MCID %d>> BDC %.3f 0 0 rg %d %d 10 10 re f" % (level, level / 60, 10 + 3 * level,
                                                                             10 + 3 * level))
    content = " ".join(parts) + " EMC" * 60
    new_page(pdf, 200, 200, content)
    pdf.save(os.path.join(out, "marked-content-60.pdf"))


@fixture
def devicen_colorants(out):
    """DeviceN spaces of 9 and 32 colorants, each a square per colorant."""
    pdf = pikepdf.new()
    for count in (9, 32):
        names = Array([Name("/c%d" % i) for i in range(count)])
        tint = pdf.make_stream(simple_devicen_program(count).encode())
        tint.FunctionType = 4
        tint.Domain = Array([0, 1] * count)
        tint.Range = Array([0, 1] * 4)
        space = Array([Name.DeviceN, names, Name.DeviceCMYK, tint])
        parts = []
        for i in range(count):
            tints = ["0"] * count
            tints[i] = "1"
            x = 10 + (i % 8) * 45
            y = 10 + (i // 8) * 45
            parts.append("/CS0 cs %s scn %d %d 40 40 re f" % (" ".join(tints), x, y))
        new_page(pdf, 380, 200, " ".join(parts), Dictionary(ColorSpace=Dictionary(CS0=space)))
    pdf.save(os.path.join(out, "devicen-many-colorants.pdf"))


def simple_devicen_program(count):
    """A calculator program of `count` inputs giving C M Y K: cyan from the
    first input, magenta from the second, yellow from the last, black from
    the sum of the others."""
    # Inputs c0 .. c(n-1) on the stack, c(n-1) on top.
    steps = []
    # Sum c2 .. c(n-2): bring each up and add.
    steps.append("0")
    for i in range(2, count - 1):
        # the stack holds c0..c(n-1) and the running sum; c_i is at depth
        # (count - 1 - i) + 1 below the sum.
        steps.append("%d index add" % (count - i))
    # stack: c0 .. c(n-1) k
    steps.append("dup 1 gt { pop 1 } if")
    steps.append("%d index %d index 3 index 4 -1 roll" % (count, count))
    # stack: c0 .. c(n-1) c0 c1 c(n-1) k
    steps.append("%d 4 roll" % (count + 4))
    steps.append("pop " * count)
    return "{ " + " ".join(steps) + " }"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])
    for make in FIXTURES:
        if not only or make.__name__ in only:
            make(out)


if __name__ == "__main__":
    main()
