#!/usr/bin/python3
"""Draws the first page of a varied corpus with docprobe, pdftocairo and
mutool draw, and tells how often ours is more than 1 % off both peers on the
pages where the peers agree with each other (target: never).

  bench/render_agreement.py DOCPROBE [--limit N] [--dpi N] [--list]

The corpus: the renderer's peer fixtures (App/src/page-rendering/tests/
make-peer-fixtures.py), the render-* reproducers of /work/shared/repro when
present, the files bench/first_page_bench.py makes with LibreOffice,
reportlab, ghostscript, pandoc, img2pdf and pikepdf (its cache), and
Debian's documentation PDFs. Two drawings agree when at most 1 % of their
pixels differ by 10 % or more in some channel, a pixel matching anything
within one pixel of it (edges one pixel apart are forgiven). Printed: the
files drawn, the pages where the peers agree, how many of those ours is
within 1 % of each peer, and the pages where ours is off both (with
--list, every page's figures). Each program gets 60 s a page.
"""
import glob
import importlib.util
import os
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "App", "src", "page-rendering", "tests")
FUZZ = 0.1 * 255
LIMIT = 1.0


def load_module(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def corpus(work):
    fixtures = os.path.join(work, "fixtures")
    subprocess.run(["/usr/bin/python3", os.path.join(TESTS, "make-peer-fixtures.py"), fixtures],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    files = sorted(glob.glob(os.path.join(fixtures, "*.pdf")))
    # The reproducers that only cost time or memory are left to their own tests.
    files += sorted(f for f in glob.glob("/work/shared/repro/render-*.pdf")
                    if not any(word in f for word in ("1e6", "GB", "MB", "fanout")))
    first_page = load_module("first_page_bench", os.path.join(HERE, "first_page_bench.py"))
    return files + first_page.made_files() + first_page.real_files()


def draw(command, out):
    try:
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    pages = sorted(glob.glob(out))
    if not pages:
        return None
    image = Image.open(pages[0])
    if image.mode in ("RGBA", "LA", "P"):
        image = image.convert("RGBA")
        white = Image.new("RGBA", image.size, (255, 255, 255, 255))
        image = Image.alpha_composite(white, image)
    return numpy.asarray(image.convert("RGB"), dtype=numpy.int16)


def near_misses(a, b):
    """Pixels of a that no pixel of b within one pixel matches."""
    h, w = a.shape[:2]
    padded = numpy.pad(b, ((1, 1), (1, 1), (0, 0)), mode="edge")
    best = None
    for dy in (0, 1, 2):
        for dx in (0, 1, 2):
            d = numpy.abs(a - padded[dy:dy + h, dx:dx + w]).max(axis=2)
            best = d if best is None else numpy.minimum(best, d)
    return best >= FUZZ


def percent_apart(a, b):
    if a is None or b is None:
        return None
    h = min(a.shape[0], b.shape[0])
    w = min(a.shape[1], b.shape[1])
    a, b = a[:h, :w], b[:h, :w]
    differing = near_misses(a, b) & near_misses(b, a)
    return 100.0 * numpy.count_nonzero(differing) / (h * w) if h * w else 0.0


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    docprobe, limit, dpi, listing = os.path.abspath(argv[0]), 0, 72, False
    rest = argv[1:]
    while rest:
        option = rest.pop(0)
        if option == "--limit":
            limit = int(rest.pop(0))
        elif option == "--dpi":
            dpi = int(rest.pop(0))
        elif option == "--list":
            listing = True
        else:
            print(f"unknown option {option}", file=sys.stderr)
            return 2
    with tempfile.TemporaryDirectory() as work:
        files = corpus(work)
        if limit:
            files = files[:limit]
        drawn = agree = within = 0
        off = []
        for n, path in enumerate(files):
            out = os.path.join(work, str(n))
            os.makedirs(out)
            ours = draw([docprobe, "render", path, "1", "--dpi", str(dpi), "--out", out, "--annots"],
                        os.path.join(out, "page-1.png"))
            cairo = draw(["pdftocairo", "-png", "-cropbox", "-singlefile", "-f", "1", "-l", "1", "-r", str(dpi),
                          path, os.path.join(out, "cairo")], os.path.join(out, "cairo.png"))
            mutool = draw(["mutool", "draw", "-q", "-r", str(dpi), "-o", os.path.join(out, "mutool.png"), path, "1"],
                          os.path.join(out, "mutool.png"))
            for name in glob.glob(os.path.join(out, "*.png")):
                os.remove(name)
            peers = percent_apart(cairo, mutool)
            to_cairo = percent_apart(ours, cairo)
            to_mutool = percent_apart(ours, mutool)
            if ours is None or peers is None:
                if listing:
                    print(f"not drawn by all three: {path}")
                continue
            drawn += 1
            if listing:
                print(f"{to_cairo:7.3f} {to_mutool:7.3f} {peers:7.3f} {path}")
            if peers > LIMIT:
                continue
            agree += 1
            if to_cairo <= LIMIT or to_mutool <= LIMIT:
                within += 1
            if to_cairo > LIMIT and to_mutool > LIMIT:
                off.append((min(to_cairo, to_mutool), path))
    print(f"files drawn by all three: {drawn}")
    print(f"first pages where the peers agree (within {LIMIT} %): {agree}")
    print(f"  ours within {LIMIT} % of a peer: {within}")
    print(f"  ours more than {LIMIT} % off both: {len(off)} (target 0)")
    for share, path in sorted(off, reverse=True):
        print(f"    {share:7.3f} % {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
