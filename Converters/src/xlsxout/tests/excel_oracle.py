#!/usr/bin/python3
"""Outside checks of the Excel converter through `docprobe convert-excel`.

  excel_oracle.py DOCPROBE checks   the XML Spreadsheet 2003 output, the result
                                    codes and bad input (no office needed)
  excel_oracle.py DOCPROBE office   XLSX and XLS through LibreOffice, read back
                                    with openpyxl and LibreOffice's CSV export

The ReportLab user guide's table pages (86-89) name every cell by its row
and column ("00" ... "34"); a converted cell must sit at one offset from
its (row, column) within its sheet (on a free-text sheet: keep their order). Fixtures are made at test time with
reportlab and pikepdf."""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.parsers.expat

GUIDE = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"
SS = "urn:schemas-microsoft-com:office:spreadsheet"
FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        FAILURES.append(what)


def convert(docprobe, pdf, out, *options, env=None, timeout=600):
    run = subprocess.run([docprobe, "convert-excel", pdf, out] + list(options), capture_output=True, text=True,
                         env=env, timeout=timeout)
    codes = re.findall(r"^result (0x[0-9A-F]+)$", run.stdout, re.M)
    return (codes[-1] if codes else "none"), run.stdout


def read_xml_sheets(path):
    """{sheet name: {(row, column): text}} and the merged ranges, by expat."""
    sheets = collections.OrderedDict()
    merged = []
    state = {"sheet": None, "row": 0, "col": 0, "text": None}

    def start(name, attrs):
        local = name.split(" ")[-1]
        if local == "Worksheet":
            state["sheet"] = attrs.get(SS + " Name")
            sheets[state["sheet"]] = {}
        elif local == "Row":
            state["row"] = int(attrs[SS + " Index"])
        elif local == "Cell":
            state["col"] = int(attrs[SS + " Index"])
            across = int(attrs.get(SS + " MergeAcross", "0"))
            down = int(attrs.get(SS + " MergeDown", "0"))
            if across or down:
                merged.append((state["sheet"], state["row"], state["col"], across, down))
        elif local == "Data":
            state["text"] = []

    def end(name):
        if name.split(" ")[-1] == "Data":
            sheets[state["sheet"]][(state["row"], state["col"])] = "".join(state["text"])
            state["text"] = None

    def chars(data):
        if state["text"] is not None:
            state["text"].append(data)

    parser = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = chars
    with open(path, "rb") as f:
        parser.Parse(f.read(), True)
    return sheets, merged


def rc_of(value):
    """(r, c) for a cell naming its row and column, else None."""
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        if value != int(value) or not 0 <= value <= 34:
            return None
        value = "%02d" % int(value)
    text = str(value).strip()
    if re.fullmatch(r"[0-3][0-4]", text):
        return int(text[0]), int(text[1])
    return None


def in_order(placements):
    """Whether cells keep the order of their (r, c): equal r on one row, a
    larger r on a lower row, and the same for columns."""
    for (row, col, r, c) in placements:
        for (row2, col2, r2, c2) in placements:
            if (r < r2) != (row < row2) or (r == r2) != (row == row2):
                return False
            if (c < c2) != (col < col2) or (c == c2) != (col == col2):
                return False
    return True


def offset_score(sheets):
    """Cells naming their (r, c), how many sit at their sheet's offset, and
    how many more sit in a sheet that keeps their order without one offset.
    A page with no detected table becomes one free-text sheet laid out by
    the page's own text grid, which may put empty rows and columns between
    the cells of a borderless table (page 86): there the cells must keep
    their order."""
    total = 0
    placed = 0
    ordered = 0
    for cells in sheets.values():
        offsets = collections.Counter()
        placements = []
        for (row, col), value in cells.items():
            rc = rc_of(value)
            if rc:
                offsets[(row - rc[0], col - rc[1])] += 1
                placements.append((row, col) + rc)
        if offsets:
            total += sum(offsets.values())
            best = offsets.most_common(1)[0][1]
            if best < 0.95 * len(placements) and in_order(placements):
                ordered += len(placements)
            else:
                placed += best
    return total, placed, ordered


def words(text):
    return re.findall(r"\w+", text)


def make_fixtures(folder):
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfgen import canvas
    import pikepdf

    paths = {}
    blank = os.path.join(folder, "blank.pdf")
    c = canvas.Canvas(blank, pagesize=A4)
    c.rect(100, 100, 200, 200)
    c.showPage()
    c.save()
    paths["blank"] = blank

    prose = os.path.join(folder, "prose.pdf")
    c = canvas.Canvas(prose, pagesize=A4)
    text = c.beginText(72, 770)
    text.setFont("Helvetica", 11)
    sentence = ("The quick brown fox jumps over the lazy dog while seven wizards quietly judge boxing "
                "matches near the river bank")
    for i in range(40):
        text.textLine("%d. %s" % (i + 1, sentence if i % 2 else sentence[::-1].title()))
    c.drawText(text)
    c.showPage()
    for page in range(2, 5):
        c.setFont("Times-Roman", 12)
        c.drawString(72, 700, "Page %d has a line of its own text" % page)
        c.showPage()
    c.save()
    paths["prose"] = prose

    wide = os.path.join(folder, "wide.pdf")
    c = canvas.Canvas(wide, pagesize=(6200, 300))
    for col in range(301):
        c.line(10 + col * 20, 50, 10 + col * 20, 250)
    for row in range(3):
        c.line(10, 50 + row * 100, 10 + 300 * 20, 50 + row * 100)
    c.setFont("Helvetica", 6)
    for col in range(300):
        for row in range(2):
            c.drawString(12 + col * 20, 60 + row * 100, str(col % 100))
    c.showPage()
    c.save()
    paths["wide"] = wide

    tiny = os.path.join(folder, "tiny.pdf")
    with pikepdf.new() as pdf:
        ops = ["BT /F1 1 Tf"]
        for i in range(100000):
            ops.append("1 0 0 1 %d %d Tm (%s) Tj" % (10 + (i % 500), 10 + (i // 500) * 3, "abcdefghij"[i % 10]))
        ops.append("ET")
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
        page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
                                               Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))))
        page.obj.Contents = pdf.make_stream("\n".join(ops).encode())
        pdf.pages.append(page)
        pdf.save(tiny)
    paths["tiny"] = tiny

    cycle = os.path.join(folder, "cycle.pdf")
    with pikepdf.new() as pdf:
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
        form = pdf.make_stream(b"BT /F1 12 Tf 72 700 Td (inside the form) Tj ET /X0 Do")
        form.Type = pikepdf.Name.XObject
        form.Subtype = pikepdf.Name.Form
        form.BBox = [0, 0, 612, 792]
        form.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font), XObject=pikepdf.Dictionary(X0=form))
        page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
                                               Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(X0=form))))
        page.obj.Contents = pdf.make_stream(b"/X0 Do")
        pdf.pages.append(page)
        pdf.save(cycle)
    paths["cycle"] = cycle

    # Forms 40 deep, each drawing a line of text and the next form twice:
    # 2^40 uses from a few kilobytes, walked within the page's form budget.
    dag = os.path.join(folder, "dag.pdf")
    with pikepdf.new() as pdf:
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
        below = None
        for level in range(40, 0, -1):
            content = b"BT /F1 9 Tf 20 %d Td (level %d) Tj ET" % (40 + level * 18, level)
            resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
            if below is not None:
                content += b" /X Do /X Do"
                resources.XObject = pikepdf.Dictionary(X=below)
            form = pdf.make_stream(content)
            form.Type = pikepdf.Name.XObject
            form.Subtype = pikepdf.Name.Form
            form.BBox = [0, 0, 612, 792]
            form.Resources = resources
            below = form
        page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
                                               Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=below))))
        page.obj.Contents = pdf.make_stream(b"/X Do")
        pdf.pages.append(page)
        pdf.save(dag)
    paths["dag"] = dag

    # Text only inside a form XObject, painted twice at two places.
    formonly = os.path.join(folder, "formonly.pdf")
    c = canvas.Canvas(formonly, pagesize=A4)
    c.beginForm("card")
    text = c.beginText(0, 0)
    text.setFont("Helvetica", 11)
    for i, line in enumerate(["Name of the applicant", "Street and number", "Postcode and town"]):
        text.setTextOrigin(0, -16 * i)
        text.textOut(line)
    c.drawText(text)
    c.endForm()
    for x, y in ((72, 700), (320, 400)):
        c.saveState()
        c.translate(x, y)
        c.doForm("card")
        c.restoreState()
    c.showPage()
    c.save()
    paths["formonly"] = formonly

    # A font whose name holds &"< (renamed with pikepdf).
    named = os.path.join(folder, "named.pdf")
    with pikepdf.open(prose) as pdf:
        for page in pdf.pages:
            for _, font in page.Resources.get("/Font", {}).items():
                font.BaseFont = pikepdf.Name("/Odd&\"<Font")
        pdf.save(named)
    paths["named"] = named

    secret = os.path.join(folder, "secret.pdf")
    with pikepdf.open(prose) as pdf:
        pdf.save(secret, encryption=pikepdf.Encryption(user="right", owner="owner"))
    paths["secret"] = secret

    truncated = os.path.join(folder, "truncated.pdf")
    with open(GUIDE, "rb") as f:
        data = f.read()
    with open(truncated, "wb") as f:
        f.write(data[: len(data) // 3])
    paths["truncated"] = truncated

    # A ruled table of two by two cells whose three lines are blocks of their
    # own (fonts, sizes and indents differ), drawn to read upright once the
    # page's /Rotate turns it ("turned") or drawn as on an upright page, so
    # that the turn shows it sideways ("unturned"), and a table of one-block
    # cells on a page turned by 270 degrees without turning its text.
    for rotation, kind in ((90, "turned"), (270, "turned"), (90, "unturned"), (270, "unturned")):
        turned = os.path.join(folder, "%s%d.pdf" % (kind, rotation))
        c = canvas.Canvas(turned, pagesize=(595, 842))
        if kind == "turned" and rotation == 90:
            c.translate(595, 0)
            c.rotate(90)
        elif kind == "turned":
            c.translate(0, 842)
            c.rotate(-90)
        for i in range(3):
            c.line(100, 500 - i * 150, 400, 500 - i * 150)
            c.line(100 + i * 150, 500, 100 + i * 150, 200)
        for r in range(2):
            for col in range(2):
                for line, font in enumerate(("Helvetica", "Times-Roman", "Courier")):
                    c.setFont(font, 10 + 2 * line)
                    c.drawString(105 + col * 150 + 10 * line, 480 - r * 150 - 40 * line,
                                 "c%d%d L%d" % (r, col, line + 1))
        c.showPage()
        c.save()
        with pikepdf.open(turned, allow_overwriting_input=True) as pdf:
            pdf.pages[0].Rotate = rotation
            pdf.save(turned)
        paths["%s%d" % (kind, rotation)] = turned
    sideways = os.path.join(folder, "sideways.pdf")
    c = canvas.Canvas(sideways, pagesize=A4)
    for i in range(4):
        c.line(100, 700 - i * 60, 400, 700 - i * 60)
    for j in range(3):
        c.line(100 + j * 150, 700, 100 + j * 150, 520)
    c.setFont("Helvetica", 11)
    for r in range(3):
        for col in range(2):
            c.drawString(105 + col * 150, 685 - r * 60, "cell%d%d" % (r, col))
    c.showPage()
    c.save()
    with pikepdf.open(sideways, allow_overwriting_input=True) as pdf:
        pdf.pages[0].Rotate = 270
        pdf.save(sideways)
    paths["sideways"] = sideways

    # Ruled two-by-two tables whose last cell holds one text turned by 180
    # or 45 degrees: the text stays in its cell, which spans two columns.
    upside = os.path.join(folder, "upside.pdf")
    c = canvas.Canvas(upside, pagesize=A4)
    for k, angle in enumerate((180, 45)):
        y = 600 - k * 300
        for i in range(3):
            c.line(100, y + i * 50, 400, y + i * 50)
            c.line(100 + i * 150, y, 100 + i * 150, y + 100)
        c.setFont("Helvetica", 12)
        for x, dy, name in ((110, 70, "a"), (260, 70, "b"), (110, 20, "c")):
            c.drawString(x, y + dy, "%s%d" % (name, k))
        c.saveState()
        c.translate(325, y + 25)
        c.rotate(angle)
        c.drawCentredString(0, -4, "turned%d" % angle)
        c.restoreState()
    c.showPage()
    c.save()
    paths["upside"] = upside
    return paths


def parses_everywhere(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        xml.parsers.expat.ParserCreate().Parse(data, True)
        expat_ok = True
    except xml.parsers.expat.ExpatError:
        expat_ok = False
    lint = subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode == 0
    return data[:2] == b"\xff\xfe", expat_ok, lint


def run_checks(docprobe, work):
    paths = make_fixtures(work)
    temp = os.path.join(work, "temp")
    os.makedirs(temp)

    ug = os.path.join(work, "ug.xml")
    code, _ = convert(docprobe, GUIDE, ug, "--pages", "86-89", "--temp", temp)
    check(code == "0x0", "user guide pages 86-89 convert (%s)" % code)
    bom, expat_ok, lint = parses_everywhere(ug)
    check(bom, "the workbook starts with ff fe")
    check(expat_ok and lint, "expat and xmllint parse the workbook")
    sheets, merged = read_xml_sheets(ug)
    check(list(sheets)[:2] == ["Table 0", "Table 1"], "sheets are named Table 0, Table 1, ...")
    total, placed, ordered = offset_score(sheets)
    # Every table of the four pages, the partly ruled ones included, cell
    # for cell: each "rc" cell at its sheet's one offset.
    check(total >= 140 and placed == total,
          "rc cells at one offset per sheet: %d of %d, in order on a free-text sheet: %d" % (placed, total, ordered))
    check(any(across or down for _, _, _, across, down in merged), "the span example has merged ranges")
    check(not os.listdir(temp), "no working file is left in the temporary folder")

    prose_out = os.path.join(work, "prose.xml")
    code, _ = convert(docprobe, paths["prose"], prose_out, "--pages", "1-1", "--temp", temp)
    sheets, _ = read_xml_sheets(prose_out) if code == "0x0" else ({}, [])
    check(code == "0x0" and len(sheets) == 1, "a prose page gives one worksheet (%s)" % code)
    if sheets:
        cells = next(iter(sheets.values()))
        found = collections.Counter(w for key in sorted(cells) for w in words(cells[key]))
        expected = collections.Counter(words(subprocess.run(["pdftotext", "-f", "1", "-l", "1", paths["prose"], "-"],
                                                            capture_output=True, text=True).stdout))
        covered = sum(min(n, found[w]) for w, n in expected.items())
        check(covered >= 0.95 * sum(expected.values()),
              "the prose sheet covers %d of %d words" % (covered, sum(expected.values())))

    # Turned pages: every cell keeps its lines in the order pdftotext reads
    # them, whether the text turns with the page or shows sideways, and text
    # along the page's axes adds no columns.
    for rotation, kind in ((90, "turned"), (270, "turned"), (90, "unturned"), (270, "unturned")):
        fixture = "%s%d" % (kind, rotation)
        out = os.path.join(work, fixture + ".xml")
        code, _ = convert(docprobe, paths[fixture], out, "--temp", temp)
        sheets, _ = read_xml_sheets(out) if code == "0x0" else ({}, [])
        cells = {}
        for value in (v for sheet in sheets.values() for v in sheet.values()):
            for name, line in re.findall(r"(c\d\d) L(\d)", value):
                cells.setdefault(name, []).append(line)
        layout = subprocess.run(["pdftotext", "-layout", paths[fixture], "-"], capture_output=True, text=True).stdout
        expected = {}
        for name, line in re.findall(r"(c\d\d) L(\d)", layout):
            expected.setdefault(name, []).append(line)
        check(code == "0x0" and len(expected) == 4 and cells == expected,
              "a page turned by %d, text %s: the cells' lines in reading order (%s, %s)" % (rotation, kind, code, cells))
    out = os.path.join(work, "sideways.xml")
    code, _ = convert(docprobe, paths["sideways"], out, "--temp", temp)
    sheets, _ = read_xml_sheets(out) if code == "0x0" else ({}, [])
    used = sorted({key for sheet in sheets.values() for key in sheet})
    check(code == "0x0" and used == [(r, c) for r in (1, 2) for c in (1, 2, 3)],
          "a table of upright text on a page turned by 270: 2 x 3 cells, no empty columns (%s, %s)" % (code, used))

    out = os.path.join(work, "upside.xml")
    code, _ = convert(docprobe, paths["upside"], out, "--temp", temp)
    sheets, merged = read_xml_sheets(out) if code == "0x0" else ({}, [])
    found = {v: key for sheet in sheets.values() for key, v in sheet.items()}
    spans = {(row, col): across for _, row, col, across, _ in merged}
    check(code == "0x0" and all(spans.get(found.get("turned%d" % a)) == 1 for a in (180, 45)),
          "one text turned by 180 or 45 degrees stays in its cell, split at the midpoint (%s, %s, %s)"
          % (code, found, spans))

    # Text painted by forms only, and a form that paints itself.
    out = os.path.join(work, "formonly.xml")
    code, _ = convert(docprobe, paths["formonly"], out, "--temp", temp)
    sheets, _ = read_xml_sheets(out) if code == "0x0" else ({}, [])
    found = collections.Counter(w for cells in sheets.values() for v in cells.values() for w in words(v))
    expected = collections.Counter(words(subprocess.run(["pdftotext", paths["formonly"], "-"], capture_output=True,
                                                        text=True).stdout))
    check(code == "0x0" and len(sheets) == 1 and found == expected,
          "text only in form XObjects gives one worksheet with every word (%s, %d of %d words)"
          % (code, sum(found.values()), sum(expected.values())))
    out = os.path.join(work, "cycle.xml")
    try:
        code, _ = convert(docprobe, paths["cycle"], out, "--temp", temp, timeout=120)
    except subprocess.TimeoutExpired:
        code = "timeout"
    sheets, _ = read_xml_sheets(out) if code == "0x0" else ({}, [])
    texts = [v for cells in sheets.values() for v in cells.values()]
    check(code == "0x0" and texts == ["inside the form"],
          "a form that paints itself is read once (%s, %s)" % (code, texts))

    out = os.path.join(work, "dag.xml")
    started = time.monotonic()
    try:
        code, _ = convert(docprobe, paths["dag"], out, "--temp", temp, timeout=120)
    except subprocess.TimeoutExpired:
        code = "timeout"
    seconds = time.monotonic() - started
    sheets, _ = read_xml_sheets(out) if code == "0x0" else ({}, [])
    levels = {w for cells in sheets.values() for v in cells.values() for w in re.findall(r"level (\d+)", v)}
    check(code == "0x0" and len(levels) >= 10 and seconds < 20,
          "forms that draw the next twice, 40 deep: within the form budget (%s, %.1f s, %d levels)"
          % (code, seconds, len(levels)))

    out = os.path.join(work, "none.xml")
    code, _ = convert(docprobe, paths["blank"], out, "--temp", temp)
    check(code == "0x70009" and not os.path.exists(out), "a page without text: 0x70009, no file (%s)" % code)

    out = os.path.join(work, "cancel.xml")
    with open(out, "w") as f:
        f.write("untouched")
    code, _ = convert(docprobe, paths["prose"], out, "--cancel-at", "2", "--partial", "no", "--temp", temp)
    check(code == "0x70006" and open(out).read() == "untouched", "cancel, partial no: 0x70006, untouched (%s)" % code)
    code, printed = convert(docprobe, paths["prose"], out, "--cancel-at", "2", "--partial", "yes", "--temp", temp)
    saved = read_xml_sheets(out)[0] if code == "0x70005" else {}
    check(code == "0x70005" and 1 <= len(saved) < 4 and "partial?" in printed,
          "cancel, partial yes: 0x70005 and %d sheets so far (%s)" % (len(saved), code))

    code, _ = convert(docprobe, paths["secret"], os.path.join(work, "s.xml"), "--password", "wrong", "--temp", temp)
    check(code == "0x70002", "a wrong password: 0x70002 (%s)" % code)
    code, _ = convert(docprobe, paths["secret"], os.path.join(work, "s.xml"), "--password", "right", "--temp", temp)
    check(code == "0x0", "the right password converts (%s)" % code)

    missing = os.path.join(work, "no-such-folder", "out.xml")
    before = set(os.listdir(temp))
    code, _ = convert(docprobe, paths["prose"], missing, "--pages", "2-2", "--temp", temp)
    kept = set(os.listdir(temp)) - before
    check(code == "0x7000A" and len(kept) == 1, "a missing output folder: 0x7000A, the XML kept (%s)" % code)
    for name in kept:
        os.remove(os.path.join(temp, name))
    if os.geteuid() != 0:
        locked = os.path.join(work, "locked")
        os.makedirs(locked)
        os.chmod(locked, 0o500)
        code, _ = convert(docprobe, paths["prose"], os.path.join(locked, "out.xml"), "--pages", "2-2", "--temp", temp)
        check(code == "0x7000A", "a read-only output folder: 0x7000A (%s)" % code)
        for name in os.listdir(temp):
            os.remove(os.path.join(temp, name))

    # The office missing from PATH: 0x7000B, the output untouched, the XML kept.
    bare = os.path.join(work, "bin")
    os.makedirs(bare)
    env = dict(os.environ, PATH=bare)
    out = os.path.join(work, "r.xlsx")
    with open(out, "w") as f:
        f.write("untouched")
    code, _ = convert(docprobe, paths["prose"], out, "--pages", "2-2", "--excel", "--temp", temp, env=env)
    kept = [n for n in os.listdir(temp) if n.endswith(".xml")]
    check(code == "0x7000B" and open(out).read() == "untouched" and len(kept) == 1,
          "--excel without soffice: 0x7000B, output untouched, XML kept (%s)" % code)
    for name in os.listdir(temp):
        os.remove(os.path.join(temp, name))

    # show-result with an office and a desktop opener that both fail.
    for tool in ("soffice", "xdg-open"):
        with open(os.path.join(bare, tool), "w") as f:
            f.write("#!/bin/sh\nexit 3\n")
        os.chmod(os.path.join(bare, tool), 0o755)
    run = subprocess.run([docprobe, "show-result", ug, "--excel"], capture_output=True, text=True,
                         env=dict(env, DISPLAY=":99"), timeout=60)
    check("result 0x70007" in run.stdout, "show-result with failing soffice and xdg-open: 0x70007")

    # Bad input: no crash, no hang, a code.
    for name, options, codes in (("truncated", [], None), ("wide", [], ("0x0",)), ("tiny", [], ("0x0",)),
                                 ("cycle", [], None), ("named", ["--pages", "1-1"], ("0x0",)),
                                 ("prose", ["--pages", "9-12"], None)):
        out = os.path.join(work, name + ".out.xml")
        try:
            code, _ = convert(docprobe, paths[name], out, "--temp", temp, *options, timeout=300)
        except subprocess.TimeoutExpired:
            code = "timeout"
        good = re.fullmatch(r"0x7000[0-9A-F]|0x0", code) is not None and (codes is None or code in codes)
        if good and code == "0x0":
            good = all(parses_everywhere(out)[1:])
        check(good, "bad input %s ends with a code (%s)" % (name, code))
    named_out = os.path.join(work, "named.out.xml")
    if os.path.exists(named_out):
        with open(named_out, "rb") as f:
            text = f.read().decode("utf-16")
        check("Odd&amp;&quot;&lt;Font" in text or "Times New Roman" in text, "a font name with &\"< is escaped")


def csv_sheets(paths, work):
    """LibreOffice's CSV export of every sheet of each workbook, in one run
    of the office: {path: {sheet file name: [[values]]}}. Each workbook is
    exported from a copy named by its place in the list, so that workbooks
    of one stem (r.xls, r.XLSX) keep their sheets apart; the sheet file
    names are given with the workbook's own stem."""
    out = os.path.join(work, "csv")
    copies = os.path.join(work, "csv-in")
    os.makedirs(out, exist_ok=True)
    os.makedirs(copies, exist_ok=True)
    named = []
    for index, path in enumerate(paths):
        copy = os.path.join(copies, "w%d-%s" % (index, os.path.basename(path)))
        shutil.copyfile(path, copy)
        named.append(copy)
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "--outdir", out] + named, capture_output=True, timeout=300)
    import csv
    results = {}
    names = sorted(os.listdir(out))
    for path, copy in zip(paths, named):
        stem = os.path.splitext(os.path.basename(copy))[0]
        own = os.path.splitext(os.path.basename(path))[0]
        result = {}
        for name in names:
            if name.startswith(stem) and name[len(stem)] in "-." and name.endswith(".csv"):
                with open(os.path.join(out, name), newline="", encoding="utf-8") as f:
                    result[own + name[len(stem):]] = list(csv.reader(f))
        results[path] = result
    shutil.rmtree(out)
    shutil.rmtree(copies)
    return results


def openpyxl_sheets(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = collections.OrderedDict()
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells[(cell.row, cell.column)] = cell.value
        sheets[sheet.title] = (cells, [str(r) for r in sheet.merged_cells.ranges])
    return sheets


def run_office(docprobe, work):
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    ug = os.path.join(work, "ug.xlsx")
    code, _ = convert(docprobe, GUIDE, ug, "--pages", "86-89", "--excel", "--temp", temp)
    check(code == "0x0", "user guide pages 86-89 to XLSX (%s)" % code)
    kind = subprocess.run(["file", ug], capture_output=True, text=True).stdout
    check("Microsoft Excel 2007+" in kind, "file says Microsoft Excel 2007+")
    sheets = openpyxl_sheets(ug)
    check(list(sheets)[:2] == ["Table 0", "Table 1"], "openpyxl reads sheets Table 0, Table 1, ...")
    total, placed, ordered = offset_score({name: cells for name, (cells, _) in sheets.items()})
    check(total >= 140 and placed == total,
          "XLSX rc cells at one offset per sheet: %d of %d, in order on a free-text sheet: %d" % (placed, total, ordered))
    numbers = [v for cells, _ in sheets.values() for v in cells.values() if isinstance(v, (int, float))]
    check(all(v <= 31 for v in numbers), "Number cells hold values up to 31 (%d of them)" % len(numbers))
    check(any(merged for _, merged in sheets.values()), "a merged range survives in the XLSX")
    # The workbooks LibreOffice reads back, exported to CSV in one run of
    # the office (each run starts it anew).
    readback = []
    for name, magic in (("r.xls", "Composite Document File"), ("r.XLSX", "Composite Document File")):
        out = os.path.join(work, name)
        code, _ = convert(docprobe, GUIDE, out, "--pages", "87-87", "--excel", "--temp", temp)
        kind = subprocess.run(["file", out], capture_output=True, text=True).stdout if os.path.exists(out) else ""
        check(code == "0x0" and magic in kind, "%s: %s (%s)" % (name, magic, code))
        readback.append((name, out))
    exported = csv_sheets([ug] + [out for _, out in readback if os.path.exists(out)], work)
    csvs = exported[ug]
    check(len(csvs) == len(sheets), "LibreOffice's CSV export has %d sheets of %d" % (len(csvs), len(sheets)))
    same = 0
    stem = os.path.splitext(os.path.basename(ug))[0]
    for name, (cells, _) in sheets.items():
        rows = csvs.get("%s-%s.csv" % (stem, name), [])
        values = {(r + 1, c + 1): v for r, row in enumerate(rows) for c, v in enumerate(row) if v != ""}

        def norm(v):
            text = str(v).replace("\n", " ").strip()
            return re.sub(r"\s+", " ", text[:-2] if text.endswith(".0") else text)
        same += all(norm(values.get(k, "")) == norm(v) for k, v in cells.items())
    check(same == len(sheets), "the CSV export gives the same values in %d of %d sheets" % (same, len(sheets)))

    for name, out in readback:
        back = exported.get(out, {})
        flat = [v for rows in back.values() for row in rows for v in row]
        check("00" in flat or "0" in flat or any("00" in v for v in flat), "LibreOffice reads %s back" % name)

    # Numbers, dates and codes of several shapes, and text with curly
    # quotes, in a ruled table: read back from the XLSX, every cell holds
    # the text the page shows, a Number only where its digits read the same.
    values = ["12,345", "1,5", "007", "00", "31", "32", "-40", "0.25", "0.50", "1 000", "+3", "1e1", "2026-12-27",
              "27.12.2026", "12/27/26", "0x1F", "A-0012", "3.14159", "\u201cquoted\u201d", "it\u2019s"]
    table_pdf = os.path.join(work, "values.pdf")
    from reportlab.lib import colors
    from reportlab.platypus import SimpleDocTemplate, Table, TableStyle
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    rows = [["cell%d" % i, v] for i, v in enumerate(values)]
    table = Table(rows, colWidths=[100, 120])
    table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black), ("FONT", (0, 0), (-1, -1), "DejaVu")]))
    SimpleDocTemplate(table_pdf).build([table])
    out = os.path.join(work, "values.xlsx")
    code, _ = convert(docprobe, table_pdf, out, "--excel", "--temp", temp)
    read = openpyxl_sheets(out) if code == "0x0" else {}
    cells = {}
    for sheet_cells, _ in read.values():
        by_row = collections.defaultdict(dict)
        for (row, col), v in sheet_cells.items():
            by_row[row][col] = v
        for row in by_row.values():
            labels = [v for v in row.values() if isinstance(v, str) and re.fullmatch(r"cell\d+", v)]
            others = [v for v in row.values() if not (isinstance(v, str) and re.fullmatch(r"cell\d+", v))]
            if labels and others:
                cells[int(labels[0][4:])] = others[0]
    changed = []
    for i, text in enumerate(values):
        v = cells.get(i)
        shown = v if isinstance(v, str) else ("%d" % v if isinstance(v, int) or float(v).is_integer() else repr(v))
        if v is None or shown.strip() != text or (not isinstance(v, str) and not re.fullmatch(r"-?\d+(\.\d+)?", text)):
            changed.append((text, v))
    check(code == "0x0" and not changed,
          "numbers, dates, codes and curly quotes keep their type and digits in the XLSX (%s, changed: %s)"
          % (code, changed))
    check(not os.listdir(temp), "no working file is left in the temporary folder")


def office_present():
    if shutil.which("soffice") is None or not os.path.exists("/usr/lib/libreoffice/program/libsclo.so"):
        return False
    probe = subprocess.run(["/usr/bin/python3", "-c", "import uno, openpyxl"], capture_output=True)
    return probe.returncode == 0


def main():
    docprobe, mode = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="excel-oracle-")
    try:
        if not os.path.exists(GUIDE):
            print("no ReportLab user guide here: skipped")
        elif mode == "checks":
            run_checks(docprobe, work)
        elif not office_present():
            print("no LibreOffice Calc with python3-uno and openpyxl here: skipped")
        else:
            run_office(docprobe, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
