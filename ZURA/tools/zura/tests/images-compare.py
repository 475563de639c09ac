#!/usr/bin/python3
"""Compares the images docprobe walk sees with `pdfimages -list`.

images-compare.py DOCPROBE FILE

Per page, in drawing order: width, height, bits per component and colour
family of every image and stencil mask (inline ones too; soft masks, which
pdfimages lists beside their image, are left out). Prints each differing
page and a last line `images agree A of B` (pages with images)."""
import subprocess
import sys

# The colour-space family numbers of the tables as pdfimages names them.
FAMILIES = {"0": "gray", "1": "rgb", "2": "cmyk", "3": "gray", "4": "rgb", "5": "lab", "6": "icc", "7": "index",
            "9": "sep", "10": "devn"}


def listed(path):
    out = subprocess.run(["pdfimages", "-list", path], capture_output=True, timeout=600).stdout.decode()
    pages = {}
    for line in out.splitlines()[2:]:
        f = line.split()
        if len(f) < 8 or f[2] == "smask":
            continue
        colour = "mask" if f[2] == "stencil" else f[5]
        pages.setdefault(int(f[0]), []).append((int(f[3]), int(f[4]), int(f[7]), colour))
    return pages


def walked(docprobe, path, page):
    out = subprocess.run([docprobe, "walk", path, str(page)], capture_output=True, timeout=600)
    if out.returncode != 0:
        return None
    images = []
    for line in out.stdout.decode().splitlines():
        f = line.split()
        if f and f[0] == "image":
            colour = "mask" if f[4] == "mask" else FAMILIES.get(f[4], "?")
            images.append((int(f[1]), int(f[2]), int(f[3]), colour))
    return images


def main():
    docprobe, path = sys.argv[1], sys.argv[2]
    theirs = listed(path)
    agree = 0
    for page in sorted(theirs):
        ours = walked(docprobe, path, page)
        if ours == theirs[page]:
            agree += 1
        else:
            print("page %d differs: %s, pdfimages %s" % (page, ours, theirs[page]))
    print("images agree %d of %d" % (agree, len(theirs)))


if __name__ == "__main__":
    main()
