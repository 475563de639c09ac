"""Forms written and read by pdfprobe, judged by qpdf, pikepdf and poppler.

  - the field list (full name, type, value) equals qpdf's --json acroform
    for each fixture;
  - an unchanged incremental save keeps the field list and passes
    qpdf --check;
  - setfield on a nested single-line field reads back through pikepdf and,
    flattened by qpdf, pdftotext places the text inside the widget;
  - a value with a character beyond Latin-1 is stored as UTF-16BE;
  - (traced by mutool) a long multiline value wraps to baselines one line
    apart inside the box, a single-line overflow shrinks to fit, and a
    comb of 4 cells centres each glyph in its 25-unit cell;
  - buttons take a state name (a check box turned off, a radio group
    switched), read back by pikepdf and qpdf;
  - a password field stores no value and shows asterisks;
  - a widget rotated by 90 gets BBox [0 0 20 100] and Matrix
    [0 1 -1 0 0 20], and its background and border render inside and on
    the edge;
  - a field whose page was never opened keeps its widget on its page;
  - a radio group whose widgets hang below a node without /T is one field
    (as qpdf lists it), and setfield switches every widget.
Files named after WORKDIR (forms made by other programs) get the first
two checks too.
Usage: forms_oracle.py PDFPROBE WORKDIR [FILE...]; exit status 0 when all
hold.
"""
import json
import os
import subprocess
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_form_fixtures  # noqa: E402

PROBE = sys.argv[1]
WORK = sys.argv[2]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def probe_fields(path):
    result = run(PROBE, "fields", path)
    check(result.returncode == 0, f"fields {path}: {result.stderr}")
    rows = set()
    for line in result.stdout.splitlines():
        name, kind, _flags, value = line.split("\t")
        rows.add((name, kind, "" if value == "-" else value))
    return rows


def qpdf_fields(path):
    data = json.loads(run("qpdf", "--json", "--json-key=acroform", path).stdout)
    rows = set()
    for field in data["acroform"]["fields"]:
        value = field["value"]
        if isinstance(value, str) and value.startswith("u:"):
            value = value[2:]
        elif isinstance(value, str) and value.startswith("/"):
            value = value[1:]
        elif value is None:
            value = ""
        elif not isinstance(value, str):
            value = json.dumps(value)
        rows.add((field["fullname"], field["fieldtype"].lstrip("/"), value))
    return rows


def words(path, page=1):
    """(text, x0, y0, x1, y1) of each word, in PDF coordinates."""
    out = run("pdftotext", "-bbox", "-f", str(page), "-l", str(page), path, "-").stdout
    height = None
    found = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("<page "):
            height = float(line.split('height="')[1].split('"')[0])
        if line.startswith("<word "):
            attrs = {}
            for key in ("xMin", "yMin", "xMax", "yMax"):
                attrs[key] = float(line.split(key + '="')[1].split('"')[0])
            text = line.split(">", 1)[1].rsplit("<", 1)[0]
            found.append((text, attrs["xMin"], height - attrs["yMax"], attrs["xMax"], height - attrs["yMin"]))
    return found


def widget_of(pdf, name):
    for field in pdf.Root.AcroForm.Fields:
        stack = [(field, "")]
        while stack:
            node, prefix = stack.pop()
            full = prefix + str(node.get("/T", ""))
            if full == name:
                return node
            for kid in node.get("/Kids", []):
                stack.append((kid, full + "."))
    return None


def inside(word, rect, slack=0.5):
    _, x0, y0, x1, y1 = word
    return x0 >= rect[0] - slack and x1 <= rect[2] + slack and y0 >= rect[1] - slack and y1 <= rect[3] + slack


def traced_glyphs(path, page_height):
    """(size, unicode, x, y, advance) of each glyph of page 1, in PDF page
    coordinates (mutool's device space grows downwards)."""
    out = run("mutool", "trace", path, "1").stdout
    glyphs = []
    origin = (0.0, 0.0)
    size = 0.0
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("<fill_text"):
            t = [float(v) for v in line.split('transform="')[1].split('"')[0].split()]
            origin = (t[4], t[5])
        elif line.startswith("<span"):
            size = float(line.split('trm="')[1].split()[0])
        elif line.startswith("<g "):
            a = {k: line.split(k + '="')[1].split('"')[0] for k in ("unicode", "x", "y", "adv")}
            glyphs.append((size, a["unicode"], origin[0] + float(a["x"]),
                           page_height - origin[1] + float(a["y"]), float(a["adv"])))
    return glyphs


def pixel(ppm_path, x, y):
    with open(ppm_path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    body = parts[4]
    offset = (y * width + x) * 3
    return tuple(body[offset:offset + 3]), width, height


def main():
    os.makedirs(WORK, exist_ok=True)
    make_form_fixtures.main_into(WORK)
    reportlab = os.path.join(WORK, "reportlab.pdf")
    rotated = os.path.join(WORK, "rotated.pdf")
    loops = os.path.join(WORK, "loops.pdf")
    unnamed = os.path.join(WORK, "unnamed.pdf")

    for index, path in enumerate([reportlab, rotated, unnamed] + sys.argv[3:]):
        ours = probe_fields(path)
        theirs = qpdf_fields(path)
        check(ours == theirs, f"{path}: fields differ\n ours - qpdf {sorted(ours - theirs)}\n"
              f" qpdf - ours {sorted(theirs - ours)}")
        # An unchanged incremental save.
        same = os.path.join(WORK, f"same{index}.pdf")
        result = run(PROBE, "save", path, same, "--incremental")
        check(result.returncode == 0, f"save {path}: {result.stderr}")
        check(probe_fields(same) == ours, f"{path}: an unchanged save changed the fields")
        check(run("qpdf", "--check", same).returncode == 0, f"{path}: qpdf --check fails on the unchanged save")

    # Hello on a nested single-line field.
    hello = os.path.join(WORK, "hello.pdf")
    result = run(PROBE, "setfield", reportlab, hello, "person.name", "Hello")
    check(result.returncode == 0, f"setfield: {result.stderr}")
    check(run("qpdf", "--check", hello).returncode == 0, "qpdf --check fails after setfield")
    with pikepdf.open(hello) as pdf:
        widget = widget_of(pdf, "person.name")
        check(str(widget.V) == "Hello", "pikepdf does not read Hello back")
        check("/NeedAppearances" not in pdf.Root.AcroForm, "NeedAppearances was written")
        rect = [float(v) for v in widget.Rect]
        da = bytes(widget.DA).decode("latin-1")
        font = da.split("/")[1].split()[0]
        check("/" + font in pdf.Root.AcroForm.DR.Font, f"the DA's font {font} is not in /DR")
    flat = os.path.join(WORK, "hello-flat.pdf")
    run("qpdf", "--flatten-annotations=all", hello, flat)
    placed = [w for w in words(flat) if w[0] == "Hello"]
    check(len(placed) == 1 and inside(placed[0], rect), f"Hello is not inside {rect}: {placed}")

    # A value beyond Latin-1 is stored as UTF-16BE.
    omega = os.path.join(WORK, "omega.pdf")
    run(PROBE, "setfield", reportlab, omega, "person.city", "\u03a9mega")
    with pikepdf.open(omega) as pdf:
        value = widget_of(pdf, "person.city").V
        check(str(value) == "\u03a9mega", f"read back {str(value)!r}")
        check(bytes(value).startswith(b"\xfe\xff"), "the value is not UTF-16BE")

    # Layouts traced by mutool after flattening.
    with pikepdf.open(reportlab) as pdf:
        rects = {name: [float(v) for v in widget_of(pdf, name).Rect] for name in ("notes", "person.city", "pin4")}
    long_text = " ".join(["wrapping"] * 40)
    for name, value in (("notes", long_text), ("person.city", "a single line far too long for its box"),
                        ("pin4", "1234")):
        out = os.path.join(WORK, f"trace-{name}.pdf")
        run(PROBE, "setfield", reportlab, out, name, value)
        flat = os.path.join(WORK, f"trace-{name}-flat.pdf")
        run("qpdf", "--flatten-annotations=all", out, flat)
        rect = rects[name]
        glyphs = [g for g in traced_glyphs(flat, 400)
                  if rect[0] - 1 <= g[2] <= rect[2] + 1 and rect[1] - 1 <= g[3] <= rect[3] + 1]
        check(glyphs, f"{name}: no text traced inside {rect}")
        if not glyphs:
            continue
        size = glyphs[0][0]
        if name == "notes":
            baselines = sorted({round(g[3], 3) for g in glyphs}, reverse=True)
            check(len(baselines) > 2, f"notes did not wrap: {baselines}")
            steps = [a - b for a, b in zip(baselines, baselines[1:])]
            check(all(abs(step - size) < 0.01 for step in steps), f"notes baselines {baselines} step {size}")
            check(all(g[2] + g[4] * size <= rect[2] + 0.01 for g in glyphs), "a wrapped line runs past the box")
        elif name == "person.city":
            right = max(g[2] + g[4] * size for g in glyphs)
            check(size < 0.7058823 * 20 - 0.01, f"the overflowing line kept size {size}")
            check(right <= rect[2] + 0.01, f"the shrunk line ends at {right}, past {rect[2]}")
        else:
            centres = [g[2] + g[4] * size / 2 - rect[0] - 2 for g in glyphs]
            check(len(centres) == 4 and all(abs(c - (12.5 + 25 * i)) < 0.05 for i, c in enumerate(centres)),
                  f"comb glyph centres {centres}")

    # Buttons take a state name: a check box turned off, a radio group
    # switched to its other button.
    buttons = os.path.join(WORK, "buttons.pdf")
    run(PROBE, "setfield", reportlab, buttons, "agree", "Off")
    buttons2 = os.path.join(WORK, "buttons2.pdf")
    result = run(PROBE, "setfield", buttons, buttons2, "size", "small")
    check(result.returncode == 0, f"setfield on a radio group: {result.stderr}")
    with pikepdf.open(buttons2) as pdf:
        agree = widget_of(pdf, "agree")
        check(agree.get("/V") == "/Off" and agree.get("/AS") == "/Off", "the check box is not off")
        size = widget_of(pdf, "size")
        states = sorted(str(kid.get("/AS")) for kid in size.Kids)
        check(size.get("/V") == "/small" and states == ["/Off", "/small"], f"radio states {states}")
    check(("size", "Btn", "small") in qpdf_fields(buttons2), "qpdf does not read the radio group's new state")

    # A password field.
    secret = os.path.join(WORK, "secret.pdf")
    run(PROBE, "setfield", reportlab, secret, "secret", "abc")
    with pikepdf.open(secret) as pdf:
        field = widget_of(pdf, "secret")
        check("/V" not in field and "/DV" not in field, "a password field stored its value")
        rect = [float(v) for v in field.Rect]
    flat = os.path.join(WORK, "secret-flat.pdf")
    run("qpdf", "--flatten-annotations=all", secret, flat)
    stars = [w for w in words(flat) if w[0] == "***"]
    check(len(stars) == 1 and inside(stars[0], rect), f"no asterisks inside {rect}: {words(flat)}")

    # A rotated widget.
    turned = os.path.join(WORK, "turned.pdf")
    run(PROBE, "setfield", rotated, turned, "turned", "Hi")
    with pikepdf.open(turned) as pdf:
        ap = pdf.Root.AcroForm.Fields[0].AP.N
        check([float(v) for v in ap.BBox] == [0, 0, 20, 100], f"BBox {list(ap.BBox)}")
        check([float(v) for v in ap.Matrix] == [0, 1, -1, 0, 0, 20], f"Matrix {list(ap.Matrix)}")
    flat = os.path.join(WORK, "turned-flat.pdf")
    run("qpdf", "--flatten-annotations=all", turned, flat)
    run("pdftoppm", "-r", "72", "-f", "1", "-l", "1", flat, os.path.join(WORK, "turned"))
    ppm = os.path.join(WORK, "turned-1.ppm")
    # The widget spans x 50..150, y 50..70 on a 300 high page: its inside
    # is yellow, its edge blue.
    inner, _, height = pixel(ppm, 140, 300 - 60)
    edge, _, _ = pixel(ppm, 100, 300 - 70)
    check(inner[0] > 200 and inner[1] > 200 and inner[2] < 80, f"background pixel {inner}")
    check(edge[2] > 150 and edge[0] < 120, f"border pixel {edge}")

    # A field whose page was never opened.
    later = os.path.join(WORK, "later.pdf")
    run(PROBE, "setfield", reportlab, later, "page2", "Later", "--incremental")
    check(run("qpdf", "--check", later).returncode == 0, "qpdf --check fails after setting page2")
    with pikepdf.open(later) as pdf:
        annots = pdf.pages[1].Annots
        check(len(annots) == 1, "page 2 lost its widget")
        widget = annots[0]
        check(widget.get("/Subtype") == "/Widget" and "/Rect" in widget and "/AP" in widget,
              "the widget of page 2 lost its entries")
        check(str(widget.get("/V")) == "Later", "page2 value not stored")

    # Loops and a malformed action: the other fields still read and save.
    good = os.path.join(WORK, "good.pdf")
    result = run(PROBE, "setfield", loops, good, "good", "New")
    check(result.returncode == 0, f"setfield on the looping form: {result.stderr}")
    check(("good", "Tx", "New") in probe_fields(good), "the good field was not set")
    check(run("qpdf", "--check", good).returncode == 0, "qpdf --check fails on the looping form")

    # A radio group below a node without /T: one field, every widget set.
    switched = os.path.join(WORK, "unnamed-3.pdf")
    result = run(PROBE, "setfield", unnamed, switched, "r1", "3")
    check(result.returncode == 0, f"setfield on the group with a nameless node: {result.stderr}")
    check(run("qpdf", "--check", switched).returncode == 0, "qpdf --check fails on the switched group")
    check(qpdf_fields(switched) == {("r1", "Btn", "3")}, f"qpdf reads {sorted(qpdf_fields(switched))}")
    data = json.loads(run("qpdf", "--json", "--json-key=acroform", switched).stdout)
    states = sorted(field["annotation"]["appearancestate"] for field in data["acroform"]["fields"])
    check(states == ["/3", "/Off", "/Off"], f"widget states {states}")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
