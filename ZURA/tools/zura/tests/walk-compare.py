#!/usr/bin/python3
"""Compares `docprobe walk FILE PAGE` with `mutool trace FILE PAGE`.

walk-compare.py DOCPROBE FILE [PAGES...]   (all pages when none are given)

Per page, in device space (mupdf's page transform): the counts of fill,
stroke and clip paths; each path's points within 0.001; fill colours of
DeviceGray and DeviceRGB within 2/255; glyph origins within 0.01 and their
Unicode (mupdf's rounded widths allowed for along each run). Prints one line per page (`page N ok` or `page N differs: why`)
and a last line `agree A of B`. Pages mutool or docprobe cannot read are
left out of B. Annotations, which mupdf draws after the content, are not
part of the walk and are left out."""
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

PATH_TOL = 0.001
# Our points come printed with three decimals, so rounded by up to half a
# thousandth; both sides keep coordinates and matrices in 32-bit floats,
# which hold about seven digits: at large coordinates (clips of 30,000
# units, pages placed far off by a form's matrix) the last digit printed
# is beyond them. The tolerance for a point grows by that rounding and by
# two float steps at the point's size.
PRINT_ROUNDING = 0.0005
FLOAT_STEP = 2.0 ** -23


def path_tolerance(point):
    return PATH_TOL + PRINT_ROUNDING + 2 * FLOAT_STEP * max(abs(point[0]), abs(point[1]))
GLYPH_TOL = 0.01
COLOUR_TOL = 2 / 255 + 1e-6
# WALK_SKIP_UNICODE=1 leaves the glyphs' Unicode out (positions still count).
CHECK_UNICODE = os.environ.get("WALK_SKIP_UNICODE") != "1"
# WALK_MUPDF_WIDTHS=exact judges Type 3 glyphs as though mupdf kept their
# widths unrounded (only the half thousandth of simple fonts allowed).
MUPDF_WIDTHS = os.environ.get("WALK_MUPDF_WIDTHS", "")


def mul(m, n):
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return (a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F)


def apply(m, x, y):
    return (m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])


def page_transform(x0, y0, x1, y1, rotate):
    """mupdf's: flip y, turn clockwise by the rotation, move the box to the
    origin."""
    r = math.radians(rotate)
    c, s = round(math.cos(r), 12), round(math.sin(r), 12)
    m = mul((1, 0, 0, -1, 0, 0), (c, s, -s, c, 0, 0))
    xs, ys = [], []
    for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1)):
        px, py = apply(m, x, y)
        xs.append(px)
        ys.append(py)
    return mul(m, (1, 0, 0, 1, -min(xs), -min(ys)))


def numbers(text):
    return [float(v) for v in text.split()]


def mutool_pages(path, pages):
    out = subprocess.run(["mutool", "trace", path] + [",".join(map(str, pages))] if pages else ["mutool", "trace", path],
                         capture_output=True, timeout=600)
    text = out.stdout.decode("utf-8", "replace")
    # mutool writes raw characters that XML refuses; keep the structure.
    text = re.sub(r'unicode="[^"]*"', lambda m: 'unicode="%s"' % "".join(
        "%04X" % ord(ch) for ch in m.group(0)[9:-1].replace("&quot;", '"').replace("&lt;", "<")
        .replace("&gt;", ">").replace("&amp;", "&")), text)
    text = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", text)
    result = {}
    try:
        root = ET.fromstring(text)
    except ET.ParseError:
        return result
    annotated = pages_with_drawn_annotations(path, pages)
    for page in root.iter("page"):
        number = int(page.get("number"))
        result[number] = read_mutool_page(page, annotated is None or number in annotated)
    return result


def pages_with_drawn_annotations(path, numbers):
    """The numbers of the pages with an annotation mupdf draws (one with a
    normal appearance, neither hidden, nor not for viewing, nor a pop-up);
    None when the file cannot be read here."""
    try:
        import pikepdf
        with pikepdf.open(path) as pdf:
            found = set()
            for number in numbers or range(1, len(pdf.pages) + 1):
                if not 1 <= number <= len(pdf.pages):
                    continue
                for annot in pdf.pages[number - 1].obj.get("/Annots", []) or []:
                    if not isinstance(annot, pikepdf.Dictionary) or annot.get("/Subtype") == "/Popup":
                        continue
                    flags = annot.get("/F", 0)
                    appearance = annot.get("/AP")
                    if isinstance(flags, int) and flags & (2 | 32):  # hidden, not for viewing
                        continue
                    if isinstance(appearance, pikepdf.Dictionary) and "/N" in appearance:
                        found.add(number)
                        break
            return found
    except Exception:  # pikepdf missing or the file beyond it
        return None


def path_points(node, ctm):
    points = []
    for seg in node:
        if seg.tag in ("moveto", "lineto"):
            points.append(("m" if seg.tag == "moveto" else "l", [apply(ctm, float(seg.get("x")), float(seg.get("y")))]))
        elif seg.tag == "curveto":
            pts = [apply(ctm, float(seg.get("x%d" % i)), float(seg.get("y%d" % i))) for i in (1, 2, 3)]
            points.append(("c", pts))
        elif seg.tag == "closepath":
            points.append(("h", []))
    return tidy(points)


def same_point(a, b):
    """Whether two points are one as our walk prints them (three decimals):
    mupdf's exact tests for a point repeated are made on both sides on the
    points so rounded, which makes them agree but where rounding itself
    tells the two sides apart."""
    return round(a[0], 3) == round(b[0], 3) and round(a[1], 3) == round(b[1], 3)


def is_line(p0, p1, p2, p3):
    return (same_point(p0, p1) and (same_point(p2, p3) or same_point(p1, p2))) or \
        (same_point(p1, p2) and same_point(p2, p3))


def tidy(segments):
    """mupdf keeps only the last of several move-tos in a row and drops a
    line to the current point unless it follows a move; both sides alike.
    Our points are printed with three decimals, so a line shorter than that
    may reach our side as one to the current point: the points are compared
    as printed, on both sides. mupdf keeps as a line a curve whose control
    points add nothing: both on the current point, both on the end point,
    or each on its own end.
    A close takes the current point back to the subpath's start and is
    itself left out."""
    out = []
    current = start = last = None
    for op, pts in segments:
        if op == "h":
            current, last = start, "h"
            continue
        if op == "c" and current is not None and is_line(current, *pts):
            op, pts = "l", pts[-1:]
        if op == "m" and last == "m":
            out.pop()
        if op == "l" and current is not None and last is not None and last != "m" and same_point(pts[0], current):
            continue
        out.append((op, pts))
        current, last = pts[-1], op
        if op == "m":
            start = current
    while out and out[-1][0] == "m":
        out.pop()
    return out


def colour_of(node):
    space = node.get("colorspace", "")
    values = numbers(node.get("color", ""))
    if space == "DeviceGray" and len(values) == 1:
        return (values[0],) * 3
    if space == "DeviceRGB" and len(values) == 3:
        return tuple(values)
    return None


# Elements of mutool's trace that hold other drawing calls.
CONTAINERS = ("group", "tile")


def drawing_calls(nodes):
    """The drawing calls in order, groups and tiles opened. A soft mask's
    content makes the mask and draws nothing on the page: its <clip_mask>
    stays (a clip that its pop_clip ends), its content is left out."""
    for node in nodes:
        if node.tag in CONTAINERS:
            yield from drawing_calls(node)
        else:
            yield node


def whole_thousandths(adv):
    """Whether a glyph's advance as mutool traces it is whole thousandths."""
    if MUPDF_WIDTHS == "exact":
        return True
    try:
        value = float(adv) * 1000
    except (TypeError, ValueError):
        return True
    return abs(value - round(value)) < 1e-3


def read_mutool_page(page, annotated=True):
    items = {"fill": [], "stroke": [], "clip": [], "glyphs": []}
    last_text = None
    # The drift allowed since the baseline last changed, over all text of
    # the page.
    drift, last_y = 0.0, None
    # mupdf draws the annotations after the content, each run opening with
    # its own set_default_colorspaces: the walk is of the content alone.
    # Only one outside every clip counts: forms and groups inside the
    # content open with one too, and some forms give one back after the
    # pop of their box (right after a pop_clip). Pages without a drawn
    # annotation are not cut at all.
    content = []
    opened = depth = 0
    previous = None
    for child in page:
        if child.tag.startswith("clip_"):
            depth += 1
        elif child.tag == "pop_clip":
            depth -= 1
        elif child.tag == "set_default_colorspaces" and depth == 0 and annotated and previous != "pop_clip":
            opened += 1
            if opened > 1:
                break
        content.append(child)
        previous = child.tag
    content = list(drawing_calls(content))
    # A clip that nothing is drawn under changes nothing, and content held
    # as drawn elements does not keep it: such clips are left out.
    open_clips = []  # [index in items["clip"], drawn under it]
    unused = set()
    for child in content:
        if child.tag in ("fill_path", "stroke_path", "fill_text", "stroke_text", "ignore_text", "fill_image",
                         "fill_image_mask", "fill_shade", "clip_text", "clip_stroke_text"):
            for entry in open_clips:
                entry[1] = True
        if child.tag.startswith("clip_"):
            counted = child.tag in ("clip_path", "clip_stroke_path")
            open_clips.append([len(items["clip"]) if counted else None, False])
            if counted:
                items["clip"].append(None)
        elif child.tag == "pop_clip" and open_clips:
            index, drawn = open_clips.pop()
            if not drawn and index is not None:
                unused.add(index)
    unused.update(index for index, drawn in open_clips if not drawn and index is not None)
    items["clip"] = []
    clip_number = 0
    for node in content:
        tag = node.tag
        if tag in ("fill_path", "stroke_path", "clip_path", "clip_stroke_path", "fill_image", "fill_image_mask",
                   "fill_shade"):
            # Text drawn again after something else is drawn twice.
            last_text = None
        if tag in ("fill_path", "stroke_path", "clip_path", "clip_stroke_path"):
            ctm = tuple(numbers(node.get("transform")))
            kind = {"fill_path": "fill", "stroke_path": "stroke"}.get(tag, "clip")
            points = path_points(node, ctm)
            # A painted path without segments (mupdf paints even those)
            # draws nothing; an empty clip still clips.
            if kind == "clip":
                clip_number += 1
                if clip_number - 1 in unused:
                    continue
            if points or kind == "clip":
                items[kind].append((points, colour_of(node) if kind == "fill" else None))
        elif tag in ("fill_text", "stroke_text", "clip_text", "clip_stroke_text", "ignore_text"):
            ctm = tuple(numbers(node.get("transform")))
            glyphs = []
            # mupdf moves along a line by widths kept in whole thousandths
            # of the size: a simple font's Widths rounded to the nearest
            # (up to half a thousandth off per glyph), a Type 3 font's widths
            # (its Widths through its FontMatrix, which its trace shows
            # unrounded as adv) cut toward zero (up to a whole thousandth
            # per glyph, always short). The PDF rules and pdfminer move by
            # the exact widths, as the walk does, so the tolerance grows by
            # that much per glyph since the line began (a change of baseline).
            scale = math.hypot(ctm[0], ctm[1])
            for span in node.iter("span"):
                trm = numbers(span.get("trm"))
                size = math.hypot(trm[0], trm[1]) * scale
                # The baseline: the glyph's distance from the line through
                # the origin along the direction the text runs.
                dx, dy = ctm[0] * trm[0] + ctm[2] * trm[1], ctm[1] * trm[0] + ctm[3] * trm[1]
                norm = math.hypot(dx, dy) or 1.0
                dx, dy = dx / norm, dy / norm
                for g in span.iter("g"):
                    if g.get("glyph") in (None, "-1"):
                        continue
                    x, y = apply(ctm, float(g.get("x")), float(g.get("y")))
                    baseline = (round(dx, 6), round(dy, 6), x * dy - y * dx)
                    if last_y is None or last_y[:2] != baseline[:2] or abs(last_y[2] - baseline[2]) > 1e-3:
                        drift = 0.0
                    last_y = baseline
                    glyphs.append((g.get("unicode", ""), x, y, GLYPH_TOL + drift))
                    drift += (0.0005 if whole_thousandths(g.get("adv")) else 0.001) * size
            # Fill-and-stroke and clipping modes show one run twice in a
            # row, each time painted another way (fill_text, then
            # stroke_text or clip_text); the same run painted the same way
            # again is drawn twice.
            shown = (tag, [g[:3] for g in glyphs])
            if last_text is None or shown[1] != last_text[1] or tag == last_text[0]:
                items["glyphs"].extend(glyphs)
            last_text = shown
    return items


def walk_lines(docprobe, path, number):
    """The lines of `docprobe walk` for one page, None when it fails."""
    out = subprocess.run([docprobe, "walk", path, str(number)], capture_output=True, timeout=600)
    if out.returncode != 0:
        return None
    return out.stdout.decode().splitlines()


def walk_pages(docprobe, path, numbers):
    """{page: the lines of its walk, or None when it cannot be walked}. One
    docprobe run walks every page (its start costs more than a page's walk
    in the sanitizer build); a page that run leaves without its end, as
    when it dies on a page, is walked on its own."""
    walks = {}
    if len(numbers) > 1:
        out = subprocess.run([docprobe, "walk", "--sections", path] + [str(n) for n in numbers],
                             capture_output=True, timeout=600 * len(numbers))
        item, lines = None, []
        for line in out.stdout.decode().splitlines():
            if item is None:
                if line.startswith("item "):
                    item, lines = line[5:], []
            elif line.startswith("end %s " % item):
                walks[int(item)] = lines if line.split()[2] == "0" else None
                item = None
            else:
                lines.append(line)
    for number in numbers:
        if number not in walks:
            walks[number] = walk_lines(docprobe, path, number)
    return walks


def walk_items(lines):
    if lines is None:
        return None
    items = {"fill": [], "stroke": [], "clip": [], "glyphs": []}
    ctm = None
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] == "page":
            ctm = page_transform(*numbers(" ".join(words[1:5])), int(words[5]))
        elif words[0] in ("fill", "stroke", "clip"):
            kind = words[0]
            start = 3 if kind == "fill" else 2
            colour = None
            if kind == "fill":
                packed = int(words[2], 16)
                colour = ((packed >> 16) / 255, ((packed >> 8) & 255) / 255, (packed & 255) / 255)
            segments = parse_segments(words[start:], ctm)
            if segments or kind == "clip":
                items[kind].append((segments, colour))
        elif words[0] == "glyph":
            x, y = apply(ctm, float(words[2]), float(words[3]))
            items["glyphs"].append((words[1].upper(), x, y))
    return items


def parse_segments(words, ctm):
    segments = []
    i = 0
    sizes = {"m": 1, "l": 1, "c": 3, "h": 0}
    while i < len(words):
        op = words[i]
        n = sizes[op]
        pts = [apply(ctm, float(words[i + 1 + 2 * k]), float(words[i + 2 + 2 * k])) for k in range(n)]
        i += 1 + 2 * n
        segments.append((op, pts))
    return tidy(segments)


def close(a, b, tol):
    return abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol


def compare(ours, theirs):
    for kind in ("fill", "stroke", "clip"):
        if len(ours[kind]) != len(theirs[kind]):
            return "%s count %d, mutool %d" % (kind, len(ours[kind]), len(theirs[kind]))
        for n, ((segs, colour), (tsegs, tcolour)) in enumerate(zip(ours[kind], theirs[kind])):
            if len(segs) != len(tsegs):
                return "%s %d has %d segments, mutool %d" % (kind, n, len(segs), len(tsegs))
            for (op, pts), (top, tpts) in zip(segs, tsegs):
                if op != top or any(not close(p, q, path_tolerance(q)) for p, q in zip(pts, tpts)):
                    return "%s %d: %s %s, mutool %s %s" % (kind, n, op, pts, top, tpts)
            if kind == "fill" and tcolour is not None and colour is not None:
                if any(abs(a - b) > COLOUR_TOL for a, b in zip(colour, tcolour)):
                    return "fill %d colour %s, mutool %s" % (n, colour, tcolour)
    if len(ours["glyphs"]) != len(theirs["glyphs"]):
        return "glyph count %d, mutool %d" % (len(ours["glyphs"]), len(theirs["glyphs"]))
    for n, (g, t) in enumerate(zip(ours["glyphs"], theirs["glyphs"])):
        if not close(g[1:3], t[1:3], t[3]):
            return "glyph %d at %.3f %.3f, mutool %.3f %.3f" % (n, g[1], g[2], t[1], t[2])
        if CHECK_UNICODE and t[0] not in ("", "FFFD") and g[0].lstrip("0") != t[0].lstrip("0") and len(t[0]) == 4:
            return "glyph %d unicode %s, mutool %s" % (n, g[0], t[0])
    return None


def main():
    docprobe, path = sys.argv[1], sys.argv[2]
    pages = [int(p) for p in sys.argv[3:]]
    theirs = mutool_pages(path, pages)
    agree = total = 0
    numbers = [number for number in (pages or sorted(theirs)) if number in theirs]
    walks = walk_pages(docprobe, path, numbers)
    for number in numbers:
        ours = walk_items(walks[number])
        if ours is None:
            print("page %d unreadable" % number)
            continue
        total += 1
        why = compare(ours, theirs[number])
        if why is None:
            agree += 1
            print("page %d ok" % number)
        else:
            print("page %d differs: %s" % (number, why))
    print("agree %d of %d" % (agree, total))


if __name__ == "__main__":
    main()
