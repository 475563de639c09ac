#!/usr/bin/python3
# Counts, for pairs of page images, the pixels that differ by more than 10 %
# in some colour channel: the figure ImageMagick's
#   compare -metric AE -fuzz 10% OURS REF null:
# prints, after both are cut to the smaller size and the reference is laid
# on white. One process for a whole file's pages, where compare-pages.sh
# starts five programs a page.
#   page-diff.py OURS_DIR REF_DIR
# OURS_DIR holds page-N.png (docprobe render), REF_DIR ref-N.png with N
# zero-padded (pdftocairo). Prints "PAGE DIFFERING TOTAL PERCENT" per page of
# OURS_DIR, or "PAGE no reference page". With --ink, TOTAL counts only the
# pixels that either image paints (off white by the same 10 %): the share
# of a drawing's own pixels, which a large white page would dilute. With
# --blur R both images are first blurred by a Gaussian of R pixels, so that
# glyphs hinted or smoothed otherwise by another rasterizer count alike and
# a wrong face, a missing glyph or a shifted line still count.
#   page-diff.py [--ink] [--blur R] OURS_DIR REF_DIR
import os
import re
import sys

import numpy
from PIL import Image, ImageFilter

# ImageMagick counts a channel as differing when its difference reaches the
# fuzz, 10 % of the full range.
FUZZ = 0.1 * 255


def load(path, on_white, blur=0.0):
    image = Image.open(path)
    if on_white and image.mode in ("RGBA", "LA", "P"):
        image = image.convert("RGBA")
        background = Image.new("RGBA", image.size, (255, 255, 255, 255))
        image = Image.alpha_composite(background, image)
    image = image.convert("RGB")
    if blur:
        image = image.filter(ImageFilter.GaussianBlur(blur))
    return numpy.asarray(image, dtype=numpy.int16)


def numbered(folder, prefix):
    pages = {}
    for name in os.listdir(folder):
        match = re.fullmatch(prefix + r"-0*(\d+)\.png", name)
        if match:
            pages[int(match.group(1))] = os.path.join(folder, name)
    return pages


def main():
    args = sys.argv[1:]
    ink = bool(args) and args[0] == "--ink"
    if ink:
        args = args[1:]
    blur = 0.0
    if len(args) > 1 and args[0] == "--blur":
        blur = float(args[1])
        args = args[2:]
    if len(args) != 2:
        print("usage: page-diff.py [--ink] [--blur R] OURS_DIR REF_DIR", file=sys.stderr)
        return 2
    ours = numbered(args[0], "page")
    refs = numbered(args[1], "ref")
    for page in sorted(ours):
        if page not in refs:
            print(f"{page} no reference page")
            continue
        a = load(ours[page], False, blur)
        b = load(refs[page], True, blur)
        h = min(a.shape[0], b.shape[0])
        w = min(a.shape[1], b.shape[1])
        differs = numpy.abs(a[:h, :w] - b[:h, :w]) >= FUZZ
        differing = int(numpy.count_nonzero(differs.any(axis=2)))
        total = w * h
        if ink:
            inked = (255 - a[:h, :w] >= FUZZ).any(axis=2) | (255 - b[:h, :w] >= FUZZ).any(axis=2)
            total = int(numpy.count_nonzero(inked))
        print(f"{page} {differing} {total} {100.0 * differing / total if total else 0:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
