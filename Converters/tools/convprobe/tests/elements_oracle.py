#!/usr/bin/python3
"""convprobe elements (the page-element extraction) against mutool trace.

- Page 89 of the ReportLab user guide (python-reportlab-doc): the two logo
  images' boxes lie within 0.5 pt of the image transforms mutool trace shows.
- A hand-written page of images, text, marked content, drawings, a shading
  and elements their clip hides: the indices follow mutool trace's order of
  painted elements minus the clipped-out ones.
- The run rules: two images in a row make one run, text between them two,
  marked content (MP or DP) between them one.
- Type 3 text forms a Type 3 run; a run of more than 10 overlapping images
  becomes one image group, a run of separate ones stays single images; a run
  with a blend mode other than Normal is one group.
- Bad input: a /Rotate 90 page with ruled text, images whose data is shorter
  than their size, hundreds of overlapping drawings: results, never a crash
  (the tests run the AddressSanitizer build). `convprobe run` extracts every
  page of a file.

  elements_oracle.py CONVPROBE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

import pikepdf

GUIDE = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def elements(convprobe, path, page=1):
    result = subprocess.run([convprobe, "elements", path, str(page)], capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        failures.append("%s page %d: convprobe ended with %d: %s" % (os.path.basename(path), page,
                                                                    result.returncode, result.stderr[-2000:]))
        return [], []
    entries, runs = [], []
    for line in result.stdout.splitlines():
        words = line.split()
        if words[0] == "run":
            runs.append((words[1], [int(w) for w in words[2:]]))
        else:
            entries.append((words[0], int(words[1]), line))
    return entries, runs


def trace(path, page=1):
    out = subprocess.run(["mutool", "trace", path, str(page)], capture_output=True, text=True, check=True).stdout
    return ET.fromstring(out)


def page_height(root):
    box = [float(v) for v in root.find("page").get("mediabox").split()]
    return box[3]


def image_boxes(root):
    """The page-space boxes of the images mutool trace draws, in order."""
    height = page_height(root)
    boxes = []
    for node in root.iter("fill_image"):
        a, b, c, d, e, f = [float(v) for v in node.get("transform").split()]
        xs = [e, e + a, e + c, e + a + c]
        ys = [height - y for y in (f, f + b, f + d, f + b + d)]
        boxes.append((min(xs), min(ys), max(xs), max(ys)))
    return boxes


def painted(root):
    """The painting operations of mutool trace in order, as (kind, node)."""
    kinds = {"fill_image": "image", "fill_text": "phrase", "fill_path": "vector", "stroke_path": "vector",
             "fill_shade": "shading"}
    return [(kinds[node.tag], node) for node in root.iter() if node.tag in kinds]


def guide_logos(convprobe):
    if not os.path.exists(GUIDE):
        print("the ReportLab user guide is missing: its check is skipped")
        return
    entries, _ = elements(convprobe, GUIDE, 89)
    ours = [tuple(float(v) for v in line.split()[2:6]) for kind, _, line in entries if kind == "image"]
    theirs = image_boxes(trace(GUIDE, 89))
    check(len(theirs) == 2, "user guide p. 89: mutool trace shows %d images" % len(theirs))
    check(len(ours) == len(theirs), "user guide p. 89: %d images against %d" % (len(ours), len(theirs)))
    for got, want in zip(ours, theirs):
        check(all(abs(g - w) <= 0.5 for g, w in zip(got, want)), "user guide p. 89: image %s against %s" % (got, want))
    check(any(kind == "table" for kind, _, _ in entries), "user guide p. 89: no table")


def new_pdf():
    pdf = pikepdf.new()
    data = pikepdf.Stream(pdf, zlib.compress(bytes([0, 255, 128, 64])))
    data.Type = pikepdf.Name.XObject
    data.Subtype = pikepdf.Name.Image
    data.Width = data.Height = 2
    data.BitsPerComponent = 8
    data.ColorSpace = pikepdf.Name.DeviceGray
    data.Filter = pikepdf.Name.FlateDecode
    short = pikepdf.Stream(pdf, zlib.compress(bytes([1, 2, 3])))
    short.Type = pikepdf.Name.XObject
    short.Subtype = pikepdf.Name.Image
    short.Width = short.Height = 500
    short.BitsPerComponent = 8
    short.ColorSpace = pikepdf.Name.DeviceRGB
    short.Filter = pikepdf.Name.FlateDecode
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
    shading = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[0, 0, 100, 0],
                                 Function=pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0, 0],
                                                             C1=[0, 0, 1], N=1))
    # A Type 3 font of one glyph, a filled square, for "a".
    glyph = pdf.make_stream(b"1000 0 0 0 750 750 d1 0 0 750 750 re f")
    type3 = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontBBox=[0, 0, 750, 750],
                               FontMatrix=[0.001, 0, 0, 0.001, 0, 0], CharProcs=pikepdf.Dictionary(sq=glyph),
                               Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding,
                                                           Differences=[97, pikepdf.Name.sq]),
                               FirstChar=97, LastChar=97, Widths=[1000], Resources=pikepdf.Dictionary())
    resources = pikepdf.Dictionary(
        XObject=pikepdf.Dictionary(Im0=pdf.make_indirect(data), Short=pdf.make_indirect(short)),
        Font=pikepdf.Dictionary(F1=pdf.make_indirect(font), T3=pdf.make_indirect(type3)),
        Shading=pikepdf.Dictionary(Sh0=pdf.make_indirect(shading)),
        ExtGState=pikepdf.Dictionary(Mul=pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, BM=pikepdf.Name.Multiply)))
    return pdf, resources


def add_page(pdf, resources, content, **extra):
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792], Resources=resources,
                              Contents=pdf.make_stream(content.encode()), **extra)
    pdf.pages.append(pikepdf.Page(page))


def image_at(x, y, size=20, name="Im0"):
    return "q %d 0 0 %d %d %d cm /%s Do Q\n" % (size, size, x, y, name)


HAND = (image_at(10, 700)
        + "BT /F1 12 Tf 50 700 Td (Hello) Tj ET\n"
        + image_at(100, 700)
        + "/Tag MP\n"
        + image_at(130, 700)
        + "0 0 1 rg 10 600 m 60 650 l 110 600 l f\n"
        # Hidden by its clip: a green triangle and the word "Hidden".
        + "q 300 300 10 10 re W n 0 1 0 rg 10 500 m 60 550 l 110 500 l f Q\n"
        + "q 0 0 0 RG 2 w 10 400 m 50 450 100 450 140 400 c S Q\n"
        + "q 200 200 100 100 re W n /Sh0 sh Q\n"
        + "q 400 100 10 10 re W n BT /F1 12 Tf 50 50 Td (Hidden) Tj ET Q\n"
        + "q 0.5 0 0 0.5 0 0 cm 1 0 0 RG 300 300 m 400 380 l S Q\n"
        + "BT /F1 12 Tf 50 80 Td (World) Tj ET\n")


def hand_page(convprobe, tmp):
    pdf, resources = new_pdf()
    add_page(pdf, resources, HAND)
    path = os.path.join(tmp, "hand.pdf")
    pdf.save(path)
    expected = []
    for kind, node in painted(trace(path)):
        text = "".join(g.get("unicode", "") for g in node.iter("g"))
        if node.get("color") == "0 1 0" or text == "Hidden":
            continue
        expected.append(kind)
    entries, runs = elements(convprobe, path)
    check([kind for kind, _, _ in entries] == expected,
          "hand page: kinds %s against mutool's %s" % ([k for k, _, _ in entries], expected))
    check([index for _, index, _ in entries] == list(range(len(entries))),
          "hand page: indices %s are not 0..%d" % ([i for _, i, _ in entries], len(entries) - 1))
    check(runs == [("image", [0]), ("image", [2, 3]), ("vector", [4, 5]), ("vector", [7])],
          "hand page: runs %s" % runs)


def run_rules(convprobe, tmp):
    cases = [
        ("two images in a row", image_at(10, 10) + image_at(40, 10), [("image", [0, 1])]),
        ("text between them", image_at(10, 10) + "BT /F1 9 Tf 10 50 Td (x) Tj ET\n" + image_at(40, 10),
         [("image", [0]), ("image", [2])]),
        ("an MP between them", image_at(10, 10) + "/Tag MP\n" + image_at(40, 10), [("image", [0, 1])]),
        ("a DP between them", image_at(10, 10) + "/Tag <<>> DP\n" + image_at(40, 10), [("image", [0, 1])]),
        ("a drawing between them", image_at(10, 10) + "10 100 m 20 120 l 30 100 l f\n" + image_at(40, 10),
         [("image", [0]), ("image", [2]), ("vector", [1])]),
        ("Type 3 text", "BT /T3 12 Tf 10 300 Td (aa) Tj (a) Tj ET\n" + image_at(10, 10), None),
    ]
    pdf, resources = new_pdf()
    for _, content, _ in cases:
        add_page(pdf, resources, content)
    path = os.path.join(tmp, "runs.pdf")
    pdf.save(path)
    for page, (name, _, want) in enumerate(cases, start=1):
        entries, runs = elements(convprobe, path, page)
        if want is not None:
            check(runs == want, "%s: runs %s against %s" % (name, runs, want))
            continue
        # Type 3 text: one run of its phrases (however the core splits
        # them), then the image's run; no phrase collected.
        check(len(runs) == 2 and runs[1][0] == "type3" and runs[1][1] == list(range(len(runs[1][1])))
              and runs[0] == ("image", [len(runs[1][1])]), "Type 3 text: runs %s" % runs)
        check(not any(kind == "phrase" for kind, _, _ in entries), "Type 3 text: collected as phrases")


def groups(convprobe, tmp):
    overlapping = "".join(image_at(10 + 5 * i, 10 + 5 * i) for i in range(12))
    separate = "".join(image_at(10 + 40 * (i % 6), 10 + 40 * (i // 6)) for i in range(12))
    blended = image_at(10, 10) + "q /Mul gs " + image_at(200, 200) + "Q\n"
    # Lens shapes of two curves each: drawings table detection leaves whole.
    drawings = "".join("%d %d m %d %d %d %d %d %d c %d %d %d %d %d %d c f\n"
                       % (x, y, x + 10, y + 30, x + 20, y + 30, x + 30, y, x + 20, y - 30, x + 10, y - 30, x, y)
                       for x, y in ((100 + i % 40, 100 + (i // 40) * 3) for i in range(600)))
    pdf, resources = new_pdf()
    for content in (overlapping, separate, blended, drawings):
        add_page(pdf, resources, content)
    path = os.path.join(tmp, "groups.pdf")
    pdf.save(path)
    entries, _ = elements(convprobe, path, 1)
    check([line.split()[-1] for kind, _, line in entries if kind == "imagegroup"] == ["12"]
          and len(entries) == 1, "overlapping images: %s" % [line for _, _, line in entries])
    entries, _ = elements(convprobe, path, 2)
    check([kind for kind, _, _ in entries] == ["image"] * 12, "separate images: %s" % [e[2] for e in entries])
    entries, _ = elements(convprobe, path, 3)
    check([(kind, index) for kind, index, _ in entries] == [("imagegroup", 0)]
          and entries[0][2].split()[-1] == "2", "blended run: %s" % [e[2] for e in entries])
    entries, _ = elements(convprobe, path, 4)
    check([kind for kind, _, _ in entries] == ["imagegroup"] and entries[0][2].split()[-1] == "600",
          "600 overlapping drawings: %s" % [e[2] for e in entries][:5])


def bad_input(convprobe, tmp):
    pdf, resources = new_pdf()
    ruled = "".join("0 0 0 RG 0.5 w 100 %d m 300 %d l S\n" % (100 + 20 * i, 100 + 20 * i) for i in range(6))
    ruled += "".join("0 0 0 RG 0.5 w %d 100 m %d 200 l S\n" % (100 + 50 * i, 100 + 50 * i) for i in range(5))
    ruled += "".join("BT /F1 8 Tf 0 1 -1 0 %d %d Tm (cell%d) Tj ET\n" % (110 + 50 * (i % 4), 105 + 20 * (i // 4), i)
                     for i in range(20))
    add_page(pdf, resources, ruled, Rotate=90)
    add_page(pdf, resources, image_at(10, 10, 300, "Short") + image_at(50, 50, 100, "Short"))
    path = os.path.join(tmp, "bad.pdf")
    pdf.save(path)
    for page in (1, 2):
        elements(convprobe, path, page)
    result = subprocess.run([convprobe, "run", path], capture_output=True, text=True, timeout=600)
    check(result.returncode == 0 and result.stdout.count("\npage ") == 2,
          "run over the bad pages: %d %s %s" % (result.returncode, result.stdout[-300:], result.stderr[-1000:]))


def main():
    convprobe = sys.argv[1]
    if not shutil.which("mutool"):
        print("mutool is missing")
        return 77
    guide_logos(convprobe)
    with tempfile.TemporaryDirectory() as tmp:
        hand_page(convprobe, tmp)
        run_rules(convprobe, tmp)
        groups(convprobe, tmp)
        bad_input(convprobe, tmp)
    for failure in failures:
        print(failure)
    print("elements oracle: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
