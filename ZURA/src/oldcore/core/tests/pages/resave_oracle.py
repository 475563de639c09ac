#!/usr/bin/env python3
"""pdfprobe resave judged by outside tools.

  resave_oracle.py PDFPROBE FILE...

Each file (and a small fixture made here with pikepdf) has every page's
content read into elements and written anew by `pdfprobe resave`. The result
must pass `qpdf --check`, each page's /Contents must be one Flate stream (or
an empty one; except for pages whose content could not be read, which keep
theirs), and
poppler's 72 dpi rendering of each page may differ from the source's in at
most 1 % of its pixels. Only the first pages of long files are rendered, to
keep the test short.
"""
import os
import subprocess
import sys
import tempfile

import pikepdf
from PIL import Image, ImageChops

MAX_RENDERED_PAGES = 8
# A pixel differs when one of its channels moves by more than this: the
# numbers written back are rounded, which shifts anti-aliased edges a little.
CHANNEL_TOLERANCE = 48
MAX_DIFFERING_FRACTION = 0.01


def make_fixture(path):
    """Two streams that split an operator's operands, a page without /Contents, a page
    with a clip, a shading and marked content, a page with a soft mask."""
    pdf = pikepdf.new()
    first = pdf.make_stream(b"q 0 0 1 rg 10 10")
    second = pdf.make_stream(b" 100 80 re f Q")
    pdf.add_blank_page(page_size=(200, 200))
    pdf.pages[0].obj.Contents = pikepdf.Array([first, second])
    pdf.add_blank_page(page_size=(200, 200))
    shading = pikepdf.Dictionary(
        ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[0, 0, 200, 0], Extend=[True, True],
        Function=pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0, 0], C1=[0, 0, 1], N=1))
    pdf.add_blank_page(page_size=(200, 200))
    third = pdf.pages[2].obj
    third.Resources = pikepdf.Dictionary(Shading=pikepdf.Dictionary(Sh1=pdf.make_indirect(shading)))
    third.Contents = pdf.make_stream(
        b"/Art <</MCID 0>> BDC q 20 20 160 160 re W n /Sh1 sh Q EMC\n"
        b"1 0 0 RG 4 w 30 30 m 170 170 l S\n")
    # A soft mask set under a translation, as TikZ draws its shadows: the
    # mask's group lies where the matrix at "gs" puts it, not where the
    # stream starts, so only the square at 100,100 shows red.
    group = pdf.make_stream(b"1 g 0 0 50 50 re f")
    group.Type = pikepdf.Name.XObject
    group.Subtype = pikepdf.Name.Form
    group.BBox = [0, 0, 200, 200]
    group.Group = pikepdf.Dictionary(S=pikepdf.Name.Transparency, CS=pikepdf.Name.DeviceGray)
    mask = pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, SMask=pikepdf.Dictionary(
        Type=pikepdf.Name.Mask, S=pikepdf.Name.Luminosity, G=group))
    pdf.add_blank_page(page_size=(200, 200))
    fourth = pdf.pages[3].obj
    fourth.Resources = pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(M1=pdf.make_indirect(mask)))
    fourth.Contents = pdf.make_stream(
        b"q 1 0 0 1 100 100 cm /M1 gs 1 0 0 1 -100 -100 cm 1 0 0 rg 0 0 200 200 re f Q\n")
    pdf.save(path)


def render(path, folder, stem):
    subprocess.run(["pdftoppm", "-r", "72", "-l", str(MAX_RENDERED_PAGES), path, os.path.join(folder, stem)],
                   check=True, stderr=subprocess.DEVNULL)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.startswith(stem + "-"))


def differing_fraction(source, result):
    a = Image.open(source).convert("RGB")
    b = Image.open(result).convert("RGB")
    if a.size != b.size:
        return 1.0
    difference = ImageChops.difference(a, b).split()
    mask = None
    for channel in difference:
        over = channel.point(lambda value: 255 if value > CHANNEL_TOLERANCE else 0)
        mask = over if mask is None else ImageChops.lighter(mask, over)
    return mask.histogram()[255] / float(a.size[0] * a.size[1])


def check(probe, source, folder):
    failures = []
    output = os.path.join(folder, "out.pdf")
    run = subprocess.run([probe, "resave", source, output], capture_output=True, text=True)
    if run.returncode != 0:
        return ["resave failed: " + run.stderr.strip()]
    kept = {int(line.split()[0]) for line in run.stdout.splitlines() if line.endswith(" kept")}
    checked = subprocess.run(["qpdf", "--check", output], capture_output=True, text=True)
    if checked.returncode != 0:
        failures.append("qpdf --check: " + (checked.stdout + checked.stderr).strip()[-400:])
    with pikepdf.open(source) as original, pikepdf.open(output) as written:
        if len(original.pages) != len(written.pages):
            failures.append("page count %d became %d" % (len(original.pages), len(written.pages)))
        for number, page in enumerate(written.pages, 1):
            if number in kept:
                continue
            contents = page.obj.get("/Contents")
            # Empty content is an empty stream without a filter (zero bytes
            # are no Flate stream).
            if not isinstance(contents, pikepdf.Stream) or (
                contents.get("/Filter") != pikepdf.Name.FlateDecode and contents.read_raw_bytes() != b""
            ):
                failures.append("page %d: /Contents is not one Flate stream" % number)
    before = render(source, folder, "source")
    after = render(output, folder, "result")
    if len(before) != len(after):
        failures.append("rendered %d pages, then %d" % (len(before), len(after)))
    for number, (a, b) in enumerate(zip(before, after), 1):
        fraction = differing_fraction(a, b)
        if fraction > MAX_DIFFERING_FRACTION:
            failures.append("page %d: %.2f %% of the pixels differ" % (number, 100 * fraction))
    if kept:
        print("%s: content kept on pages %s" % (source, sorted(kept)))
    return failures


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    probe = sys.argv[1]
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        fixture = os.path.join(folder, "fixture.pdf")
        make_fixture(fixture)
        for source in [fixture] + sys.argv[2:]:
            if not os.path.exists(source):
                print("%s: not installed, skipped" % source)
                continue
            with tempfile.TemporaryDirectory() as work:
                failures = check(probe, source, work)
            for failure in failures:
                print("%s: %s" % (source, failure))
            failed = failed or bool(failures)
            if not failures:
                print("%s: ok" % source)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
