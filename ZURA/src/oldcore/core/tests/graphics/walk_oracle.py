#!/usr/bin/python3
"""Judges how pdfprobe fonts, images, shadings and text walk the places a
page draws from, on a fixture made here:

    walk_oracle.py PDFPROBE WORKDIR

The page draws a form XObject, fills with a tiling pattern, shows text in a
Type 3 font and paints through a soft mask; it has a shown FreeText
annotation and a hidden one. Each of
the form, the pattern, the glyph procedure and the shown appearance draws an
image, a shading and text in a font of its own resources; the hidden
appearance shows text in one more font. Then:
  - pdfprobe fonts lists what pdffonts lists (the hidden appearance's font
    among them) and the font of the Type 3 font's own resources;
  - pdfprobe images lists the rows pdfimages -list lists (the images of the
    form, the soft mask's group and the shown appearance);
  - pdfprobe shadings lists the four shadings;
  - pdfprobe text gives every line pdftotext gives (the form's text, the
    Type 3 text, the shown annotation's), and not the hidden annotation's
    text nor the pattern's.
Prints each difference; exits 1 when there is one."""
import collections
import os
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

problems = []


def make_fixture(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    page = pdf.pages[0]
    def image(key, size, value):
        return pdf.make_stream(bytes([value]) * (size * size), Type=Name.XObject, Subtype=Name.Image, Width=size,
                               Height=size, ColorSpace=Name.DeviceGray, BitsPerComponent=8)

    def font(key, base):
        return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name(base)))

    def shading(key, grey):
        return pdf.make_indirect(Dictionary(
            ShadingType=2, ColorSpace=Name.DeviceGray, Coords=[0, 0, 10, 0],
            Function=Dictionary(FunctionType=2, Domain=[0, 1], C0=[0], C1=[grey], N=1)))

    def resources(key, base, size, grey):
        return Dictionary(XObject=Dictionary(Im=image(key, size, int(grey * 250))), Font=Dictionary(F=font(key, base)),
                          Shading=Dictionary(Sh=shading(key, grey)))

    form = pdf.make_stream(b"q /Im Do Q BT /F 12 Tf 10 10 Td (Form text) Tj ET /Sh sh", Type=Name.XObject,
                           Subtype=Name.Form, BBox=[0, 0, 200, 200], Resources=resources("form", "/Helvetica", 2, 0.2))
    pattern = pdf.make_stream(b"q /Im Do Q BT /F 5 Tf 0 0 Td (Pattern text) Tj ET /Sh sh", PatternType=1,
                              PaintType=1, TilingType=1, BBox=[0, 0, 10, 10], XStep=10, YStep=10,
                              Resources=resources("pattern", "/Courier", 3, 0.4))
    glyph = pdf.make_stream(b"1000 0 d0 q 1000 0 0 1000 0 0 cm /Im Do Q /Sh sh BT /F 1 Tf (Glyph text) Tj ET")
    type3 = pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 1000, 1000], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        CharProcs=Dictionary(a=glyph), Encoding=Dictionary(Differences=[97, Name.a]), FirstChar=97, LastChar=97,
        Widths=[1000], Resources=resources("type3", "/Times-Roman", 4, 0.6)))
    shown = pdf.make_stream(b"q /Im Do Q BT /F 10 Tf 2 2 Td (Shown note) Tj ET /Sh sh", Type=Name.XObject,
                            Subtype=Name.Form, BBox=[0, 0, 100, 20], Resources=resources("shown", "/Helvetica-Bold", 5, 0.8))
    hidden = pdf.make_stream(b"BT /F 10 Tf 2 2 Td (Hidden note) Tj ET", Type=Name.XObject, Subtype=Name.Form,
                             BBox=[0, 0, 100, 20], Resources=Dictionary(Font=Dictionary(F=font("hidden", "/Courier-Bold"))))
    annotations = []
    for rect, flags, appearance in (([10, 150, 110, 170], 4, shown), ([10, 120, 110, 140], 2, hidden)):
        annotations.append(pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.FreeText, Rect=rect, F=flags, DA=pikepdf.String("/Helv 10 Tf"),
            AP=Dictionary(N=appearance))))
    page.obj.Annots = Array(annotations)
    group = pdf.make_stream(b"q 10 0 0 10 0 0 cm /Im Do Q", Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 10, 10],
                            Group=Dictionary(S=Name.Transparency, CS=Name.DeviceGray),
                            Resources=Dictionary(XObject=Dictionary(Im=image("mask", 6, 250))))
    soft = Dictionary(SMask=Dictionary(S=Name.Luminosity, G=group))
    page.obj.Resources = Dictionary(XObject=Dictionary(Fm=form), Pattern=Dictionary(P=pattern),
                                    Font=Dictionary(T3=type3), ExtGState=Dictionary(Soft=soft))
    page.obj.Contents = pdf.make_stream(b"/Fm Do /Pattern cs /P scn 0 0 50 50 re f BT /T3 20 Tf 100 100 Td (aa) Tj ET"
                                        b" q /Soft gs 0 0 10 10 re f Q")
    pdf.save(path)
    # Saving renumbers the objects: find them again by what they hold.
    saved = pikepdf.open(path)
    numbers = {}
    for obj in saved.objects:
        if not isinstance(obj, pikepdf.Dictionary):
            continue
        if obj.get("/BaseFont") is not None:
            numbers["font " + str(obj.BaseFont)] = obj.objgen[0]
        if obj.get("/ShadingType") is not None:
            numbers["shading %g" % float(obj.Function.C1[0])] = obj.objgen[0]
    return numbers


def run(*args):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        problems.append("%s failed: %s" % (" ".join(args[:2]), done.stderr.decode(errors="replace")))
    return done.stdout.decode("utf-8", "replace")


def main():
    pdfprobe, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)
    path = os.path.join(workdir, "walk.pdf")
    numbers = make_fixture(path)

    ours = {int(line.split()[0]) for line in run(pdfprobe, "fonts", path).splitlines()}
    theirs = {int(line.split()[-2]) for line in run("pdffonts", path).splitlines()[2:]}
    expected = theirs | {numbers["font /Times-Roman"]}
    if ours != expected:
        problems.append("fonts: pdfprobe %s, pdffonts and the Type 3 font's own %s" % (sorted(ours), sorted(expected)))

    ours = collections.Counter(" ".join(line.split()[:6]) for line in run(pdfprobe, "images", path).splitlines())
    theirs = collections.Counter()
    for line in run("pdfimages", "-list", path).splitlines()[2:]:
        f = line.split()
        theirs[" ".join([f[0], f[10], f[3], f[4], f[6], f[7]])] += 1
    if ours != theirs or not theirs:
        problems.append("images: pdfprobe %s, pdfimages %s" % (sorted(ours.elements()), sorted(theirs.elements())))

    ours = {int(line.split()[1]) for line in run(pdfprobe, "shadings", path).splitlines()}
    expected = {numbers["shading %g" % grey] for grey in (0.2, 0.4, 0.6, 0.8)}
    if ours != expected:
        problems.append("shadings: pdfprobe %s, expected %s" % (sorted(ours), sorted(expected)))

    ours = run(pdfprobe, "text", path, "1").splitlines()
    theirs = [line for line in run("pdftotext", path, "-").splitlines() if line.strip()]
    for line in theirs:
        if line not in ours:
            problems.append("text: pdftotext gives %r, pdfprobe does not (%r)" % (line, ours))
    for line in ("Hidden note", "Pattern text"):
        if line in ours:
            problems.append("text: pdfprobe gives %r, which no viewer shows" % line)

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
