"""Button and choice fields set by pdfprobe, judged by pikepdf, qpdf,
poppler and mupdf:

  - reportlab's check box set to Yes has /AS /Yes and /V /Yes, and mutool
    draws its mark inside the box; a copy without /AP gets a mark drawn
    here, which mutool draws too, and nothing once set Off;
  - a radio group set to B has the states Off, B, Off; "b" turns all off;
  - a combo box set to an option's display text, or to its export value,
    shows that option's display text once qpdf flattens it, and its /Opt
    pairs keep their order;
  - a 20-option list box at 12 pt in a box 100 high, set to o13, shows o6 to
    o13 and a clipped o14, with o13's row highlighted in red;
  - a push button with /H /P given the caption OK has /N and /R
    appearances and no /D; a beveled one also has /D;
  - every saved file passes qpdf --check.
Usage: button_choice_oracle.py PDFPROBE WORKDIR; exit status 0 when all hold.
"""
import os
import subprocess
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_button_choice_fixtures  # noqa: E402

PROBE = sys.argv[1]
WORK = sys.argv[2]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def setfield(source, name, value, out):
    target = os.path.join(WORK, out)
    result = run(PROBE, "setfield", source, target, name, value)
    check(result.returncode == 0, f"setfield {name} {value}: {result.stderr}")
    checked = run("qpdf", "--check", target)
    check(checked.returncode == 0, f"qpdf --check {out}: {checked.stdout}{checked.stderr}")
    return target


def field(pdf, name):
    for f in pdf.Root.AcroForm.Fields:
        if str(f.get("/T", "")) == name:
            return f
    raise KeyError(name)


def render(path, dpi=72):
    """Page 1 as (width, height, rgb bytes), mupdf drawing annotations."""
    out = os.path.join(WORK, os.path.basename(path) + ".ppm")
    run("mutool", "draw", "-r", str(dpi), "-o", out, path, "1")
    with open(out, "rb") as f:
        data = f.read()
    magic, width, height, _maxval, pixels = data.split(maxsplit=4)
    check(magic == b"P6", f"mutool wrote {magic} for {path}")
    return int(width), int(height), pixels


def dark_pixels(image, rect, page_height):
    """Dark pixels strictly inside the PDF rectangle (72 dpi)."""
    width, _height, pixels = image
    x0, y0, x1, y1 = rect
    count = 0
    for y in range(int(page_height - y1) + 1, int(page_height - y0) - 1):
        for x in range(int(x0) + 1, int(x1) - 1):
            r, g, b = pixels[3 * (y * width + x):3 * (y * width + x) + 3]
            count += r < 100 and g < 100 and b < 100
    return count


def rgb(image, x, y, page_height):
    width, _height, pixels = image
    row = int(page_height - y)
    return tuple(pixels[3 * (row * width + int(x)):3 * (row * width + int(x)) + 3])


def words(path):
    """(text, x0, y0, x1, y1) of each word, in PDF coordinates."""
    out = run("pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-").stdout
    height = None
    found = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("<page "):
            height = float(line.split('height="')[1].split('"')[0])
        elif line.startswith("<word "):
            attrs = {k: float(line.split(k + '="')[1].split('"')[0]) for k in ("xMin", "yMin", "xMax", "yMax")}
            text = line.split(">", 1)[1].rsplit("</word>", 1)[0]
            found.append((text, attrs["xMin"], height - attrs["yMax"], attrs["xMax"], height - attrs["yMin"]))
    return found


def flattened(path):
    out = path[:-4] + "-flat.pdf"
    run("qpdf", "--flatten-annotations=all", path, out)
    return out


def main():
    make_button_choice_fixtures.buttons(os.path.join(WORK, "buttons.pdf"))
    make_button_choice_fixtures.choices(os.path.join(WORK, "choices.pdf"))
    buttons = os.path.join(WORK, "buttons.pdf")
    choices = os.path.join(WORK, "choices.pdf")

    # Check boxes: reportlab's appearance and one drawn here.
    on = setfield(setfield(buttons, "agree", "Yes", "agree.pdf"), "bare", "Yes", "checked.pdf")
    with pikepdf.open(on) as pdf:
        for name in ("agree", "bare"):
            box = field(pdf, name)
            check(box.get("/AS") == "/Yes" and box.get("/V") == "/Yes",
                  f"{name}: /AS {box.get('/AS')} /V {box.get('/V')}")
        bare_rect = [float(v) for v in field(pdf, "bare").Rect]
        agree_rect = [float(v) for v in field(pdf, "agree").Rect]
        states = sorted(str(k) for k in field(pdf, "bare").AP.N.keys())
        check(states == ["/Off", "/Yes"], f"bare's states {states}")
        fonts = [str(font.get("/BaseFont")) for _name, font in field(pdf, "bare").AP.N.Yes.Resources.Font.items()]
        check(fonts == ["/ZapfDingbats"], f"bare's mark is drawn in {fonts}")
    image = render(on)
    inner = lambda r: (r[0] + 3, r[1] + 3, r[2] - 3, r[3] - 3)  # noqa: E731
    check(dark_pixels(image, inner(agree_rect), 300) > 10, "no check mark drawn in agree")
    check(dark_pixels(image, inner(bare_rect), 300) > 10, "no check mark drawn in bare")
    off = setfield(on, "bare", "Off", "unchecked.pdf")
    with pikepdf.open(off) as pdf:
        check(field(pdf, "bare").get("/AS") == "/Off", "bare is not off")
    check(dark_pixels(render(off), inner(bare_rect), 300) == 0, "a mark drawn in bare once off")

    # A radio group in unison; a state name that no button has.
    radio = setfield(buttons, "abc", "B", "radio.pdf")
    with pikepdf.open(radio) as pdf:
        group = field(pdf, "abc")
        states = [str(kid.get("/AS")) for kid in group.Kids]
        check(states == ["/Off", "/B", "/Off"] and group.get("/V") == "/B", f"radio B: {states} {group.get('/V')}")
    radio = setfield(radio, "abc", "b", "radio-none.pdf")
    with pikepdf.open(radio) as pdf:
        states = [str(kid.get("/AS")) for kid in field(pdf, "abc").Kids]
        check(states == ["/Off", "/Off", "/Off"], f"radio b: {states}")

    # A combo box by display text and by export value.
    for value, shown in (("Blue", "Blue"), ("g", "Green")):
        combo = setfield(choices, "combo", value, f"combo-{value}.pdf")
        with pikepdf.open(combo) as pdf:
            box = field(pdf, "combo")
            rect = [float(v) for v in box.Rect]
            check(str(box.get("/V")) == shown, f"combo {value}: /V {box.get('/V')}")
            pairs = [[str(e), str(d)] for e, d in box.Opt]
            check(pairs == [["r", "Red"], ["g", "Green"], ["b", "Blue"]], f"combo /Opt {pairs}")
        inside = [w[0] for w in words(flattened(combo))
                  if rect[0] <= w[1] and w[3] <= rect[2] and rect[1] <= w[2] and w[4] <= rect[3]]
        check(inside == [shown], f"combo {value} shows {inside}")

    # A list box scrolled to its selection.
    listed = setfield(choices, "list", "o13", "list.pdf")
    with pikepdf.open(listed) as pdf:
        rect = [float(v) for v in field(pdf, "list").Rect]
    flat = flattened(listed)
    items = [w for w in words(flat) if w[0].startswith("o") and rect[0] <= w[1] <= rect[2]]
    names = [w[0] for w in items]
    check(names == [f"o{i}" for i in range(6, 15)], f"list items {names}")
    whole = [w[0] for w in items if w[2] >= rect[1] - 0.5 and w[4] <= rect[3] + 0.5]
    check(whole == [f"o{i}" for i in range(6, 14)], f"whole items {whole}")
    if len(items) == 9:
        last = items[-1]
        # Drawn one line below the eighth, it runs past the box's bottom,
        # where the clip cuts it.
        check(last[2] < rect[1] and abs((items[-2][2] - last[2]) - 12) < 0.01,
              f"the ninth item {last} is not one line below the eighth and past the bottom {rect[1]}")
        image = render(flat)
        row = lambda w: (w[2] + w[4]) / 2  # noqa: E731
        selected = rgb(image, rect[2] - 20, row(items[7]), 300)
        above = rgb(image, rect[2] - 20, row(items[6]), 300)
        check(selected[0] > 200 and selected[1] < 200 and selected[2] < 200, f"o13's row is {selected}")
        check(above == (255, 255, 255), f"o12's row is {above}")

    # Push buttons: rollover always, down only with a beveled border.
    pushed = setfield(setfield(choices, "push", "OK", "push.pdf"), "bevel", "OK", "pushed.pdf")
    with pikepdf.open(pushed) as pdf:
        for name, kinds in (("push", ["/N", "/R"]), ("bevel", ["/D", "/N", "/R"])):
            button = field(pdf, name)
            found = sorted(str(k) for k in button.AP.keys())
            check(found == kinds, f"{name} appearances {found}")
            check(str(button.MK.CA) == "OK", f"{name} caption {button.MK.get('/CA')}")
    captions = [w[0] for w in words(flattened(pushed)) if w[0] == "OK"]
    check(len(captions) == 2, f"captions after flattening: {captions}")

    if failures:
        print(f"{len(failures)} failure(s)")
        sys.exit(1)
    print("all checks passed")


main()
