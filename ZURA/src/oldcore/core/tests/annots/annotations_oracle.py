#!/usr/bin/python3
"""Page annotations of pdfprobe judged by pikepdf, qpdf and poppler.

usage: annotations_oracle.py PDFPROBE DIR
Makes the fixtures in DIR with pikepdf, runs pdfprobe's annots, addnote and
rmannot and checks the results: the listing against pikepdf's reading, a new
note's dictionary and popup (and its icon drawn by pdftoppm when the note has
an appearance), removals that keep every other /Annots element, unknown
subtypes included, updates that append no unchanged annotation, reply
threads that keep their /IRT links, and hostile threads that end at once.
Exit 0 when every check holds.
"""
import re
import subprocess
import sys

import pikepdf

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*command, timeout=60):
    try:
        return subprocess.run(list(command), capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        failures.append(f"timed out: {' '.join(command)}")
        return subprocess.CompletedProcess(command, 124, "", "")


def annot(pdf, subtype, rect, label, flags=4, **entries):
    dictionary = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name(subtype), Rect=rect,
                                    Contents=pikepdf.String(label), F=flags, **entries)
    return pdf.make_indirect(dictionary)


def with_popup(pdf, parent, rect):
    popup = annot(pdf, "/Popup", rect, "", flags=28, Parent=parent)
    parent.Popup = popup
    return popup


def make_fixtures(d):
    pdf = pikepdf.new()
    for _ in range(3):
        pdf.add_blank_page(page_size=(400, 400))
    p1, p2, p3 = (page.obj for page in pdf.pages)

    # Page 1: a thread A <- B <- C listed C, B, A (popups just before
    # their notes), a link, a FreeText with its popup, an unknown subtype, a
    # stamp, a direct circle and a trap network.
    a = annot(pdf, "/Text", [10, 10, 30, 30], "A")
    b = annot(pdf, "/Text", [40, 10, 60, 30], "B", IRT=a, RT=pikepdf.Name.R)
    c = annot(pdf, "/Text", [70, 10, 90, 30], "C", IRT=b)
    pa = with_popup(pdf, a, [100, 100, 200, 160])
    link = annot(pdf, "/Link", [0, 300, 100, 320], "link", Border=[0, 0, 0])
    free = annot(pdf, "/FreeText", [200, 200, 300, 250], "free", DA=pikepdf.String("/Helv 12 Tf 0 g"))
    pfree = annot(pdf, "/Popup", [250, 250, 350, 300], "", flags=28, Parent=free)
    free.Popup = pfree
    foo = annot(pdf, "/FooBar", [5.5, 6.25, 1, 2], "unknown", flags=0)
    stamp = annot(pdf, "/Stamp", [300, 10, 380, 40], "stamp", Name=pikepdf.Name.Approved)
    circle = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Circle, Rect=[10, 350, 40, 380],
                                Contents=pikepdf.String("circle"), F=4)
    trap = annot(pdf, "/TrapNet", [0, 0, 400, 400], "trap", flags=0)
    p1.Annots = pdf.make_indirect(pikepdf.Array([c, b, pa, a, link, free, pfree, foo, stamp, circle, trap]))

    # Page 2: one note in an indirect array.
    n = annot(pdf, "/Text", [300, 300, 320, 320], "page two")
    pn = with_popup(pdf, n, [200, 200, 300, 260])
    p2.Annots = pdf.make_indirect(pikepdf.Array([pn, n]))

    # Page 3: hostile threads, in a direct array.
    selfish = annot(pdf, "/Text", [10, 10, 30, 30], "self")
    selfish.IRT = selfish
    m1 = annot(pdf, "/Text", [40, 10, 60, 30], "m1")
    m2 = annot(pdf, "/Text", [70, 10, 90, 30], "m2", IRT=m1)
    m1.IRT = m2
    g1 = annot(pdf, "/Text", [100, 10, 120, 30], "g1", RT=pikepdf.Name.Group)
    g2 = annot(pdf, "/Text", [130, 10, 150, 30], "g2", RT=pikepdf.Name.Group, IRT=g1)
    g1.IRT = g2
    p3.Annots = pikepdf.Array([selfish, m1, m2, g1, g2])
    pdf.save(f"{d}/in.pdf")


def expected_listing(path):
    """The lines pdfprobe annots prints, as pikepdf reads the file."""
    lines = []
    with pikepdf.open(path) as pdf:
        for number, page in enumerate(pdf.pages, 1):
            for element in page.obj.get("/Annots", pikepdf.Array()):
                if not isinstance(element, pikepdf.Dictionary):
                    continue
                rect = element.get("/Rect")
                if not isinstance(rect, pikepdf.Array) or len(rect) != 4:
                    continue
                x = sorted([float(rect[0]), float(rect[2])])
                y = sorted([float(rect[1]), float(rect[3])])
                objnum = element.objgen[0] if element.is_indirect else 0
                subtype = str(element.get("/Subtype", "-")).lstrip("/")
                flags = int(element.get("/F", 0))
                lines.append(f"{number} {objnum} {subtype} {x[0]:.2f} {y[0]:.2f} {x[1]:.2f} {y[1]:.2f} {flags}")
    return lines


def listing(probe, path):
    result = run(probe, "annots", path)
    check(result.returncode == 0, f"annots {path}: exit {result.returncode}: {result.stderr}")
    return result.stdout.splitlines()


def describe(element):
    """An /Annots element told apart independently of its number."""
    if not isinstance(element, pikepdf.Dictionary):
        return repr(element)
    return f"{element.get('/Subtype')}:{element.get('/Contents', '')}" + ("" if element.is_indirect else "(direct)")


def annots_of(path, page):
    with pikepdf.open(path) as pdf:
        return [describe(e) for e in pdf.pages[page].obj.get("/Annots", pikepdf.Array())]


def qpdf_check(path):
    result = run("qpdf", "--check", path)
    check(result.returncode == 0, f"qpdf --check {path}: exit {result.returncode}: {result.stdout[-400:]}")


def appended_objects(original, updated):
    """The object numbers an update appends."""
    with open(original, "rb") as f:
        before = f.read()
    with open(updated, "rb") as f:
        after = f.read()
    if not after.startswith(before):
        failures.append(f"{updated} does not start with {original}")
        return set()
    return {int(m.group(1)) for m in re.finditer(rb"(?:^|[\r\n])(\d+) \d+ obj", after[len(before):])}


def check_note(path, page, rect, text, author):
    with pikepdf.open(path) as pdf:
        notes = [a for a in pdf.pages[page].obj.get("/Annots", pikepdf.Array())
                 if a.get("/Subtype") == "/Text" and str(a.get("/Contents", "")) == text]
        check(len(notes) == 1, f"{path}: {len(notes)} notes {text!r}")
        if not notes:
            return None
        note = notes[0]
        check([float(v) for v in note.Rect] == rect, f"{path}: note /Rect {list(note.Rect)}")
        check(str(note.get("/T", "")) == author, f"{path}: note /T {note.get('/T')}")
        colour = [float(v) for v in note.get("/C", [])]
        check(len(colour) == 3 and all(abs(x - y) < 1e-4 for x, y in zip(colour, [0.407843, 0.780392, 1])),
              f"{path}: note /C {colour}")
        popup = note.get("/Popup")
        check(isinstance(popup, pikepdf.Dictionary) and popup.get("/Subtype") == "/Popup",
              f"{path}: note without a popup")
        if isinstance(popup, pikepdf.Dictionary):
            check(popup.get("/Parent") is not None and popup.Parent.objgen == note.objgen,
                  f"{path}: the popup's /Parent is not the note")
            listed = [e.objgen for e in pdf.pages[page].obj.Annots if e.is_indirect]
            check(popup.objgen in listed and listed.index(popup.objgen) + 1 == listed.index(note.objgen),
                  f"{path}: the popup is not listed just before its note")
        return "/AP" in note and "/N" in note.AP


def icon_drawn(path, page, rect, height, d):
    """pdftoppm draws something inside the note's rectangle and nothing
    just outside it."""
    out = f"{d}/render"
    result = run("pdftoppm", "-r", "72", "-gray", "-f", str(page + 1), "-l", str(page + 1), path, out)
    check(result.returncode == 0, f"pdftoppm {path}: {result.stderr}")
    import glob
    files = glob.glob(f"{out}*.pgm")
    if not files:
        failures.append("pdftoppm wrote nothing")
        return
    with open(files[0], "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, rows = int(parts[1]), int(parts[2])
    pixels = parts[4]

    def dark(x0, y0, x1, y1):
        count = 0
        for y in range(int(height - y1), int(height - y0)):
            for x in range(int(x0), int(x1)):
                if 0 <= x < width and 0 <= y < rows and pixels[y * width + x] < 200:
                    count += 1
        return count

    x0, y0, x1, y1 = rect
    check(dark(x0, y0, x1, y1) > 20, "the note's icon is not drawn inside its rectangle")
    check(dark(x0 - 10, y0 - 10, x0 - 2, y1 + 10) == 0 and dark(x1 + 2, y0 - 10, x1 + 10, y1 + 10) == 0,
          "the note's icon is drawn outside its rectangle")


def main():
    probe, d = sys.argv[1], sys.argv[2]
    make_fixtures(d)
    src = f"{d}/in.pdf"

    # The listing agrees with pikepdf (popups are listed before their notes
    # in the fixture, as pdfprobe lists them).
    check(listing(probe, src) == expected_listing(src), f"annots listing differs:\n{listing(probe, src)}\n"
          f"{expected_listing(src)}")

    # A new note, in full and as an update.
    for incremental in (False, True):
        out = f"{d}/note{'_inc' if incremental else ''}.pdf"
        args = [probe, "addnote", src, out, "--page", "2", "--at", "100", "200", "--text", "Hello there",
                "--author", "Alice"]
        if incremental:
            args.append("--incremental")
        result = run(*args)
        check(result.returncode == 0, f"addnote: exit {result.returncode}: {result.stderr}")
        qpdf_check(out)
        has_appearance = check_note(out, 1, [100, 200, 120, 220], "Hello there", "Alice")
        check(annots_of(out, 1)[:2] == ["/Popup:", "/Text:page two"], f"{out}: page 2 lost its note")
        check(listing(probe, out) == expected_listing(out), f"{out}: annots listing differs")
        if incremental:
            # The update holds the new note, its popup and the page's array;
            # the page's old note and popup and page 1 are not written again.
            appended = appended_objects(src, out)
            with pikepdf.open(src) as pdf:
                old = {e.objgen[0] for e in pdf.pages[1].obj.Annots}
                old |= {e.objgen[0] for e in pdf.pages[0].obj.Annots if e.is_indirect}
                old.add(pdf.pages[0].obj.Annots.objgen[0])
                array = pdf.pages[1].obj.Annots.objgen[0]
            check(not (appended & old), f"the update appends unchanged annotations {sorted(appended & old)}")
            check(array in appended, "the update does not hold the page's rebuilt /Annots")
        elif has_appearance:
            icon_drawn(out, 1, [100, 200, 120, 220], 400, d)

    # Removals keep every other element, unknown subtypes included.
    before = annots_of(src, 0)
    lines = listing(probe, src)
    page1 = [line for line in lines if line.startswith("1 ")]
    for index, line in enumerate(page1):
        subtype = line.split()[2]
        if subtype == "Popup" and index + 1 < len(page1) and page1[index + 1].split()[2] == "Text":
            continue
        out = f"{d}/rm{index}.pdf"
        result = run(probe, "rmannot", src, out, "--page", "1", "--index", str(index), "--incremental")
        check(result.returncode == 0, f"rmannot {index}: exit {result.returncode}: {result.stderr}")
        qpdf_check(out)
        after = annots_of(out, 0)
        expected = list(before)
        # pdfprobe lists the page in /Annots order: element `index` goes, a
        # note with its popup.
        gone = [expected[index]]
        if subtype == "Text" and index > 0 and expected[index - 1] == "/Popup:":
            gone.append(expected[index - 1])
            del expected[index - 1:index + 1]
        else:
            del expected[index]
        check(after == expected, f"rmannot {index} ({gone}): {after} != {expected}")
        # Only the array is rewritten; no annotation object is.
        with pikepdf.open(src) as pdf:
            numbers = {e.objgen[0] for e in pdf.pages[0].obj.Annots if e.is_indirect}
        appended = appended_objects(src, out)
        check(not (appended & numbers), f"rmannot {index} rewrote annotations {sorted(appended & numbers)}")

    # The reply thread keeps its links after a rebuild (a note added to the
    # page), and every other element stays.
    out = f"{d}/thread.pdf"
    result = run(probe, "addnote", src, out, "--page", "1", "--at", "50", "50", "--text", "new")
    check(result.returncode == 0, f"addnote page 1: {result.stderr}")
    qpdf_check(out)
    check(annots_of(out, 0)[:len(before)] == before, f"{out}: {annots_of(out, 0)} does not start with {before}")
    with pikepdf.open(out) as pdf:
        by_label = {str(e.get("/Contents", "")): e for e in pdf.pages[0].obj.Annots}
        check(by_label["B"].IRT.objgen == by_label["A"].objgen, "B no longer answers A")
        check(by_label["C"].IRT.objgen == by_label["B"].objgen, "C no longer answers B")

    # Hostile threads: listing and a rebuild end at once and keep everything.
    hostile = annots_of(src, 2)
    result = run(probe, "annots", src, timeout=20)
    check(result.returncode == 0, "annots over hostile threads failed")
    out = f"{d}/hostile.pdf"
    result = run(probe, "addnote", src, out, "--page", "3", "--at", "200", "200", "--text", "calm", timeout=20)
    check(result.returncode == 0, f"addnote over hostile threads: {result.stderr}")
    qpdf_check(out)
    check(annots_of(out, 2)[:len(hostile)] == hostile, f"{out}: {annots_of(out, 2)} lost {hostile}")
    with pikepdf.open(out) as pdf:
        by_label = {str(e.get("/Contents", "")): e for e in pdf.pages[2].obj.Annots}
        check(by_label["self"].IRT.objgen == by_label["self"].objgen, "the self reply lost its /IRT")
        check(by_label["m1"].IRT.objgen == by_label["m2"].objgen, "m1 lost its /IRT")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
