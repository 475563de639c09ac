#!/usr/bin/python3
"""pdfprobe addannot and setannot judged by qpdf, pikepdf, poppler and MuPDF.

usage: addannot_oracle.py PDFPROBE DIR
On a page of Helvetica text made here with pikepdf:
- every kind addannot makes passes qpdf --check and reads back in pikepdf
  with its subtype, colour, popup (markup kinds) and normal appearance; at
  72 dpi pdftoppm and mutool draw both draw something, and only inside the
  annotation's rectangle (the popup stays closed and undrawn);
- mutool trace places the ink stroke and the line with its open arrow where
  the points put them, and the rectangles hold what is drawn;
- a highlight over the text leaves the glyphs dark;
- a stamp flattened by qpdf shows its text, author and date to pdftotext
  inside its rectangle;
- addannot --repeat fills successive cells of the page;
- setannot recolours annotations made by MuPDF without moving them;
- a new link carries its URI action.
Exit 0 when every check holds.
"""
import datetime
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import numpy
import pikepdf
from PIL import Image

PAGE_WIDTH, PAGE_HEIGHT = 612, 792
TEXT = "Hello annotations"
# The text's glyphs, Helvetica 36 pt at 72 600, lie within this box.
TEXT_BOX = (70, 590, 352, 630)
# A pixel is drawn by the annotation when a channel moves by more than this
# from the page rendered without it.
CHANNEL_TOLERANCE = 8
# Pixels an edge may spill over the rectangle through anti-aliasing.
EDGE_PIXELS = 2
# Geometry read back from the trace must match to this.
GEOMETRY_TOLERANCE = 0.01

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*command, timeout=60):
    try:
        return subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        failures.append(f"timed out: {' '.join(map(str, command))}")
        return subprocess.CompletedProcess(command, 124, "", "")


def make_base(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(PAGE_WIDTH, PAGE_HEIGHT))
    page = pdf.pages[0].obj
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.Contents = pdf.make_stream(f"BT /F1 36 Tf 72 600 Td ({TEXT}) Tj ET".encode())
    pdf.save(path)


URI = "https://example.org/zura?q=1&r=2"
# What addannot is asked for, one new annotation on the base page each:
# kind, rectangle, colour (0-255), extra options.
KINDS = [
    ("Square", (100, 400, 200, 480), (255, 0, 0), ["--width", "2"]),
    ("Circle", (250, 400, 350, 480), (0, 128, 0), ["--width", "2"]),
    ("Ink", (100, 300, 200, 350), (0, 0, 255), ["--width", "1", "--points", "100", "300", "150", "350", "200", "300"]),
    ("Line", (100, 90, 200, 110), (0, 0, 255), ["--width", "1", "--points", "100", "100", "200", "100"]),
    ("Polygon", (300, 100, 400, 180), (255, 0, 255), ["--width", "2", "--points", "300", "100", "400", "100",
                                                      "350", "180"]),
    ("PolyLine", (420, 100, 520, 180), (0, 128, 128), ["--width", "2", "--points", "420", "100", "520", "100",
                                                       "470", "180"]),
    ("Highlight", TEXT_BOX, (255, 255, 0), []),
    ("Underline", TEXT_BOX, (255, 0, 0), []),
    ("StrikeOut", TEXT_BOX, (0, 0, 255), []),
    ("Squiggly", TEXT_BOX, (0, 160, 0), []),
    ("Redact", (400, 300, 550, 350), (255, 0, 0), []),
    ("Stamp", (300, 200, 500, 280), (0, 0, 200), ["--text", "APPROVED", "--author", "Alice"]),
    ("Link", (400, 650, 550, 700), (0, 0, 255), ["--uri", URI]),
]


def add(probe, base, out, kind, rect, color, extra):
    result = run(probe, "addannot", base, out, "--page", "1", "--type", kind, "--rect", *rect, "--color", *color,
                 *extra)
    return check(result.returncode == 0, f"addannot {kind}: exit {result.returncode}: {result.stderr.strip()}")


def qpdf_check(path, what):
    result = run("qpdf", "--check", path)
    check(result.returncode == 0, f"{what}: qpdf --check exit {result.returncode}: {result.stdout[-400:]}")


def numbers(array):
    return [float(v) for v in array]


def same_numbers(a, b, tolerance=1e-3):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def normalised(rect):
    x0, y0, x1, y1 = numbers(rect)
    return (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))


def annotations_of(path, subtype=None):
    """The open file and its page's annotations other than popups (optionally
    of one subtype); the caller closes the file."""
    pdf = pikepdf.open(path)
    found = [a for a in pdf.pages[0].obj.get("/Annots", pikepdf.Array())
             if a.get("/Subtype") != "/Popup" and (not subtype or a.get("/Subtype") == subtype)]
    return pdf, found


def render(path, tool, folder, stem):
    """The page at 72 dpi as an array of RGB rows."""
    if tool == "pdftoppm":
        out = os.path.join(folder, stem)
        result = run("pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, out)
        out += ".ppm"
    else:
        out = os.path.join(folder, stem + ".ppm")
        result = run("mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out, path, "1")
    if not check(result.returncode == 0 and os.path.exists(out), f"{tool} {path}: exit {result.returncode}"):
        return None
    return numpy.asarray(Image.open(out).convert("RGB"), dtype=numpy.int16)


def differing(base, image):
    """A mask of the pixels the annotation changed."""
    return (numpy.abs(image - base) > CHANNEL_TOLERANCE).any(axis=2)


def pixel_box(rect, spill=0):
    """The pixel rows and columns a page rectangle covers at 72 dpi, with
    spill pixels more on each side."""
    x0, y0, x1, y1 = rect
    return (int(numpy.floor(x0)) - spill, int(numpy.floor(PAGE_HEIGHT - y1)) - spill,
            int(numpy.ceil(x1)) + spill, int(numpy.ceil(PAGE_HEIGHT - y0)) + spill)


def outside(mask, rect):
    """How many changed pixels lie outside the rectangle and its spill."""
    left, top, right, bottom = pixel_box(rect, EDGE_PIXELS)
    inside = numpy.zeros_like(mask)
    inside[max(top, 0):max(bottom, 0), max(left, 0):max(right, 0)] = True
    return int((mask & ~inside).sum())


def inside_count(mask, rect):
    left, top, right, bottom = pixel_box(rect)
    return int(mask[max(top, 0):max(bottom, 0), max(left, 0):max(right, 0)].sum())


def check_dictionary(kind, path, color):
    """The new annotation's dictionary and its popup's as pikepdf reads
    them; their rectangles (the popup's None for a link)."""
    pdf, found = annotations_of(path)
    with pdf:
        if not check(len(found) == 1, f"{kind}: {len(found)} annotations besides popups, expected 1"):
            return None
        a = found[0]
        check(a.get("/Subtype") == "/" + kind, f"{kind}: /Subtype is {a.get('/Subtype')}")
        c = numbers(a.get("/C", []))
        check(same_numbers(c, [v / 255 for v in color], 0.002), f"{kind}: /C is {c}, expected {color} / 255")
        ap = a.get("/AP")
        check(isinstance(ap, pikepdf.Dictionary) and isinstance(ap.get("/N"), pikepdf.Stream),
              f"{kind}: no /AP /N stream")
        popup = a.get("/Popup")
        if kind == "Link":
            check(popup is None, f"{kind}: a link has a /Popup")
            action = a.get("/A")
            check(isinstance(action, pikepdf.Dictionary) and action.get("/S") == "/URI"
                  and str(action.get("/URI", "")) == URI,
                  f"Link: /A is {action!r}, expected a URI action to {URI}")
        elif check(isinstance(popup, pikepdf.Dictionary), f"{kind}: markup annotation without /Popup"):
            check(popup.get("/Subtype") == "/Popup", f"{kind}: /Popup has /Subtype {popup.get('/Subtype')}")
            check(popup.get("/Parent") is not None and popup.Parent.objgen == a.objgen,
                  f"{kind}: the popup's /Parent is not the annotation")
            check(not bool(popup.get("/Open", False)), f"{kind}: the popup is open")
            popup_ap = popup.get("/AP")
            check(popup_ap is None or isinstance(popup_ap.get("/N"), (pikepdf.Stream, pikepdf.Dictionary)),
                  f"{kind}: the popup has an /AP dictionary without /N (an appearance dictionary needs its "
                  f"normal appearance)")
        return normalised(a.Rect), (normalised(popup.Rect) if isinstance(popup, pikepdf.Dictionary) else None)


def check_kinds(probe, work, base):
    renders = {tool: render(base, tool, work, "base-" + tool) for tool in ("pdftoppm", "mutool")}
    made = {}
    for kind, rect, color, extra in KINDS:
        out = os.path.join(work, kind + ".pdf")
        if not add(probe, base, out, kind, rect, color, extra):
            continue
        made[kind] = out
        qpdf_check(out, kind)
        found = check_dictionary(kind, out, color)
        if not found:
            continue
        annot_rect, popup_rect = found
        for tool, base_image in renders.items():
            image = render(out, tool, work, f"{kind}-{tool}")
            if base_image is None or image is None:
                continue
            if kind == "Highlight":
                check_highlight_multiplies(base_image, image, tool)
            mask = differing(base_image, image)
            drawn = inside_count(mask, annot_rect)
            # MuPDF keeps links out of a page's annotations and draws none,
            # whatever their appearance.
            if not (kind == "Link" and tool == "mutool"):
                check(drawn > 0, f"{kind}: {tool} draws nothing inside /Rect {annot_rect}")
            stray = outside(mask, annot_rect)
            if stray and popup_rect and inside_count(mask, popup_rect):
                failures.append(f"{kind}: {tool} draws the popup at {popup_rect}")
            check(stray == 0, f"{kind}: {tool} changes {stray} pixels outside /Rect {annot_rect}")
    return made


def trace(path):
    """The page's stroked paths from mutool trace, each a list of
    subpaths of page points; a closed subpath repeats its first point."""
    result = run("mutool", "trace", path, "1")
    if not check(result.returncode == 0, f"mutool trace {path}: exit {result.returncode}"):
        return []
    paths = []
    for element in ElementTree.fromstring(result.stdout).iter("stroke_path"):
        a, b, c, d, e, f = (float(v) for v in element.get("transform").split())
        subpaths = []
        for op in element:
            x, y = float(op.get("x", 0)), float(op.get("y", 0))
            # Device space has its origin at the top left; back to the page's.
            point = (a * x + c * y + e, PAGE_HEIGHT - (b * x + d * y + f))
            if op.tag == "moveto":
                subpaths.append([point])
            elif op.tag == "lineto" and subpaths:
                subpaths[-1].append(point)
            elif op.tag == "closepath" and subpaths:
                # A closed subpath ends where it starts.
                subpaths[-1].append(subpaths[-1][0])
        paths.append(subpaths)
    return paths


def near(p, q):
    return abs(p[0] - q[0]) <= GEOMETRY_TOLERANCE and abs(p[1] - q[1]) <= GEOMETRY_TOLERANCE


def same_polyline(a, b):
    return len(a) == len(b) and all(near(p, q) for p, q in zip(a, b))


def check_geometry(made):
    if "Ink" in made:
        pdf, found = annotations_of(made["Ink"])
        with pdf:
            rect = numbers(found[0].Rect) if found else []
        check(same_numbers(rect, [88, 288, 212, 362]), f"Ink: /Rect is {rect}, expected [88 288 212 362]")
        strokes = [s for path in trace(made["Ink"]) for s in path]
        expected = [(100, 300), (150, 350), (200, 300)]
        check(any(same_polyline(s, expected) for s in strokes),
              f"Ink: mutool trace strokes {strokes}, expected the polyline {expected}")
    if "Line" in made:
        pdf, found = annotations_of(made["Line"])
        with pdf:
            line = found[0] if found else pikepdf.Dictionary()
            rect = numbers(line.get("/Rect", []))
            ends = numbers(line.get("/L", []))
            leader = float(line.get("/LL", 0))
            endings = [str(n) for n in line.get("/LE", [])]
        print(f"Line: /Rect {rect} /L {ends} /LL {leader} /LE {endings}")
        check(same_numbers(ends, [100, 100, 200, 100]), f"Line: /L is {ends}, expected [100 100 200 100]")
        check(endings == ["/None", "/OpenArrow"], f"Line: /LE is {endings}, expected [/None /OpenArrow]")
        strokes = [s for path in trace(made["Line"]) for s in path]
        print(f"Line: mutool trace subpaths {strokes}")
        # The line is drawn through /L; /LL is the length of the arrow head's
        # strokes and part of the margin to /Rect, not a leader line.
        check(any(same_polyline(s, [(100, 100), (200, 100)]) for s in strokes),
              f"Line: the line is not drawn through /L; mutool trace strokes {strokes}")
        at_start = [(109.659, 102.588), (100, 100), (109.659, 97.412)]
        at_end = [(190.341, 102.588), (200, 100), (190.341, 97.412)]
        arrows = [s for s in strokes if any(same_polyline(s, head) or same_polyline(s, head[::-1])
                                            for head in (at_start, at_end))]
        check(len(arrows) == 1, f"Line: no open arrow head {at_start} or {at_end} among {strokes}")
        if rect:
            everything = [p for s in strokes for p in s]
            check(all(rect[0] <= x <= rect[2] and rect[1] <= y <= rect[3] for x, y in everything),
                  f"Line: /Rect {rect} does not hold every drawn point {everything}")


def check_vertices(made):
    """A polygon is drawn closed through its /Vertices, a polyline open
    through them."""
    for kind in ("Polygon", "PolyLine"):
        if kind not in made:
            continue
        pdf, found = annotations_of(made[kind])
        with pdf:
            values = numbers(found[0].get("/Vertices", [])) if found else []
        vertices = list(zip(values[0::2], values[1::2]))
        check(len(vertices) == 3, f"{kind}: /Vertices is {values}, expected the three points given")
        strokes = [s for path in trace(made[kind]) for s in path]
        print(f"{kind}: /Vertices {values}; mutool trace subpaths {strokes}")
        if not check(len(strokes) == 1, f"{kind}: mutool trace strokes {len(strokes)} subpaths, expected one"):
            continue
        stroke = strokes[0]
        closed = len(stroke) > 1 and near(stroke[0], stroke[-1])
        check(closed == (kind == "Polygon"),
              f"{kind}: drawn {'closed' if closed else 'open'}, a {kind} is drawn "
              f"{'closed' if kind == 'Polygon' else 'open'}: {stroke}")
        drawn = stroke[:-1] if closed else stroke
        # The shape is fitted into /Rect inset by its border width (2 here),
        # so that the stroke stays inside the rectangle.
        inset = 2 + GEOMETRY_TOLERANCE
        check(len(drawn) == len(vertices)
              and all(abs(p[0] - q[0]) <= inset and abs(p[1] - q[1]) <= inset for p, q in zip(drawn, vertices)),
              f"{kind}: drawn through {drawn}, not within the border width of /Vertices {vertices}")


def check_highlight_multiplies(base_image, image, tool):
    """The glyphs under the highlight stay dark and the paper between them
    takes the highlight's yellow."""
    left, top, right, bottom = pixel_box(TEXT_BOX)
    before = base_image[top:bottom, left:right]
    after = image[top:bottom, left:right]
    glyphs = (before < 40).all(axis=2)
    paper = (before > 245).all(axis=2)
    dark = (after[glyphs] < 60).all(axis=1)
    yellow = after[paper]
    check(glyphs.sum() > 500, f"Highlight: only {glyphs.sum()} glyph pixels in the {tool} rendering")
    check(dark.mean() > 0.98, f"Highlight: {tool} leaves {dark.mean():.1%} of glyph pixels dark, expected them "
                              f"all under the multiplied highlight")
    tinted = ((yellow[:, 0] > 200) & (yellow[:, 1] > 200) & (yellow[:, 2] < 80)).mean()
    check(tinted > 0.9, f"Highlight: {tool} tints {tinted:.1%} of the paper yellow")
    print(f"Highlight ({tool}): {int(glyphs.sum())} glyph pixels, {dark.mean():.1%} stay dark, "
          f"{tinted:.1%} of the paper yellow")


def check_stamp(work, made):
    if "Stamp" not in made:
        return
    flat = os.path.join(work, "Stamp-flat.pdf")
    result = run("qpdf", "--flatten-annotations=all", made["Stamp"], flat)
    if not check(result.returncode in (0, 3), f"Stamp: qpdf --flatten-annotations exit {result.returncode}"):
        return
    result = run("pdftotext", "-bbox", flat, "-")
    x0, y0, x1, y1 = (300, 200, 500, 280)
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         result.stdout):
        left, top, right, bottom = (float(v) for v in m.groups()[:4])
        inside = (x0 - 1 <= left and right <= x1 + 1 and y0 - 1 <= PAGE_HEIGHT - bottom
                  and PAGE_HEIGHT - top <= y1 + 1)
        words.append((m.group(5), inside))
    print(f"Stamp: pdftotext words {words}")
    inside = [w for w, i in words if i]
    check("APPROVED" in inside, f"Stamp: APPROVED not found inside the stamp; words {words}")
    check(any("Alice" in w for w in inside), f"Stamp: Alice not found inside the stamp; words {words}")
    today = datetime.datetime.now(datetime.timezone.utc).date()
    dates = []
    for w in inside:
        m = re.fullmatch(r"(\d{4})[./-](\d{1,2})[./-](\d{1,2})", w) or re.fullmatch(r"(\d{1,2})/(\d{1,2})/(\d{4})", w)
        if m:
            parts = [int(v) for v in m.groups()]
            year, month, day = parts if parts[0] > 31 else (parts[2], parts[0], parts[1])
            try:
                dates.append(datetime.date(year, month, day))
            except ValueError:
                pass
    check(any(abs((d - today).days) <= 1 for d in dates),
          f"Stamp: no date of today ({today}) inside the stamp; words {words}")


# MuPDF's script makes, on page 1 of its input, each kind with its
# appearance. Its coordinates put the origin at the top left.
MUTOOL_SCRIPT = """
var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(0);
var H = %d;
function p(x, y) { return [x, H - y]; }
function make(type, color, set) { var a = page.createAnnotation(type); set(a); a.setColor(color); a.update(); }
make("Square", [1, 0, 0], function (a) { a.setRect([100, H - 480, 200, H - 400]); a.setBorder(2); });
make("Ink", [0, 0, 1], function (a) { a.setInkList([[p(100, 300), p(150, 350), p(200, 300)], [p(120, 320), p(180, 320)]]); });
make("Line", [0, 0, 1], function (a) { a.setLine(p(100, 100), p(200, 130)); });
make("Polygon", [1, 0, 1], function (a) { a.setVertices([p(300, 100), p(400, 100), p(350, 180)]); });
make("Highlight", [1, 1, 0], function (a) { a.setQuadPoints([[70, H - 630, 352, H - 630, 70, H - 590, 352, H - 590]]); });
doc.save(scriptArgs[1]);
""" % PAGE_HEIGHT

GEOMETRY_KEYS = {"/Square": [], "/Ink": ["/InkList"], "/Line": ["/L"], "/Polygon": ["/Vertices"],
                 "/Highlight": ["/QuadPoints"]}


def flat_numbers(value):
    if isinstance(value, pikepdf.Array):
        return [n for v in value for n in flat_numbers(v)]
    return [float(value)]


def check_repeat(probe, work, base):
    """--repeat makes that many annotations in one run, each with its
    appearance, in successive cells of the page: the second beside the
    first, and the row after a full row above it."""
    out = os.path.join(work, "repeat.pdf")
    columns = PAGE_WIDTH // 100
    count = columns + 1
    result = run(probe, "addannot", base, out, "--page", "1", "--type", "PolyLine", "--rect", 0, 0, 100, 80,
                 "--points", 0, 0, 100, 0, 50, 80, "--repeat", count)
    if not check(result.returncode == 0, f"addannot --repeat: exit {result.returncode}: {result.stderr.strip()}"):
        return
    qpdf_check(out, "addannot --repeat")
    pdf, found = annotations_of(out, "/PolyLine")
    with pdf:
        check(len(found) == count, f"addannot --repeat {count}: {len(found)} polylines")
        check(all(isinstance(a.get("/AP", {}).get("/N"), pikepdf.Stream) for a in found),
              "addannot --repeat: a polyline without /AP /N")
        corners = sorted((min(numbers(a.Vertices)[1::2]), min(numbers(a.Vertices)[0::2])) for a in found)
    expected = sorted([(0.0, 100.0 * c) for c in range(columns)] + [(80.0, 0.0)])
    check(corners == expected, f"addannot --repeat: the polylines' lowest vertices (y, x) are {corners}, "
                               f"expected {expected}")


def check_setannot(probe, work, base):
    script = os.path.join(work, "make.js")
    with open(script, "w") as f:
        f.write(MUTOOL_SCRIPT)
    made = os.path.join(work, "mupdf-made.pdf")
    result = run("mutool", "run", script, base, made)
    if not check(result.returncode == 0, f"mutool run: exit {result.returncode}: {result.stderr.strip()}"):
        return
    listing = run(probe, "annots", made)
    if not check(listing.returncode == 0, f"annots {made}: exit {listing.returncode}: {listing.stderr.strip()}"):
        return
    subtypes = [line.split()[2] for line in listing.stdout.splitlines()]
    check(sorted(subtypes) == sorted(s.lstrip("/") for s in GEOMETRY_KEYS),
          f"annots lists {subtypes} for MuPDF's file")
    green_base = render(made, "pdftoppm", work, "mupdf-made")
    for index, subtype in enumerate(subtypes):
        out = os.path.join(work, f"set-{index}-{subtype}.pdf")
        result = run(probe, "setannot", made, out, "--page", "1", "--index", index, "--color", 0, 255, 0)
        if not check(result.returncode == 0, f"setannot {subtype}: exit {result.returncode}: {result.stderr.strip()}"):
            continue
        qpdf_check(out, f"setannot {subtype}")
        with pikepdf.open(made) as before, pikepdf.open(out) as after:
            old = [a for a in before.pages[0].obj.Annots if a.get("/Subtype") == "/" + subtype][0]
            new = [a for a in after.pages[0].obj.Annots if a.get("/Subtype") == "/" + subtype]
            if not check(len(new) == 1, f"setannot {subtype}: {len(new)} such annotations after"):
                continue
            new = new[0]
            for key in ["/Rect"] + GEOMETRY_KEYS["/" + subtype]:
                was, now = flat_numbers(old.get(key, pikepdf.Array())), flat_numbers(new.get(key, pikepdf.Array()))
                check(was and same_numbers(was, now), f"setannot {subtype}: {key} was {was}, is {now}")
            c = numbers(new.get("/C", []))
            check(same_numbers(c, [0, 1, 0]), f"setannot {subtype}: /C is {c}, expected [0 1 0]")
            print(f"setannot {subtype}: /Rect {numbers(new.Rect)} /C {c}")
            rect = normalised(new.Rect)
        image = render(out, "pdftoppm", work, f"set-{index}")
        if image is None or green_base is None:
            continue
        left, top, right, bottom = pixel_box(rect, EDGE_PIXELS)
        region = image[max(top, 0):bottom, max(left, 0):right]
        green = ((region[..., 1] > 100) & (region[..., 0] < 80) & (region[..., 2] < 80)).sum()
        check(green > 0, f"setannot {subtype}: the appearance is not drawn again in green")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    probe, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    base = os.path.join(work, "base.pdf")
    make_base(base)
    made = check_kinds(probe, work, base)
    check_geometry(made)
    check_vertices(made)
    check_stamp(work, made)
    check_repeat(probe, work, base)
    check_setannot(probe, work, base)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
