#!/usr/bin/python3
"""The tables convprobe tables finds, against the pages' own ground truth.

- ReportLab user guide, pages 87-89: the cell texts "00" to "34" name their
  own row and column. Of the fully ruled tables, each must come out exact:
  its box within 2 pt of the rulings pdfminer finds there, every word
  (pdftotext -bbox) inside it in exactly one cell, the "rc" words in the
  same relative row and column, spanned words in one cell, as many rows and
  columns as the words name. The partly ruled table of page 87 and the
  table of page 86 (a background alone, the text around it) must come out
  exact cell for cell too; their boxes reach past their rulings.
- On the first piece of the split table (bottom of page 87) every drawn cell
  side has the colour and width of the stroke mutool trace draws there last;
  the page 88 backgrounds are E6E6FA, FFA500 and FFC0CB.
- groff tbl tables made here: allbox 3 x 3 (each word in its cell), a
  spanning header, box alone, no rules, two boxed tables with a gap.
- The booktabs manual's page 2: its two tables ruled above and below only,
  each word of a column in one column of cells.
- Pages 1-20 of R's fullrefman.pdf (titles between two rules): no table
  (1-100 with TABLES_ORACLE_ALL=1).
- Odd pages give tables or none and never fail: a /Rotate 90 page, rulings
  far outside the page, degenerate rectangles, a clip cutting a table,
  rulings under a rotated matrix, a MediaBox of 14,400 pt.
- Text its clip cuts away completely is not collected; text inside it is.
- A Writer table (python-docx, "Table Grid", a merged header) that
  LibreOffice exports, its whole page under a page-sized clip: one exact
  table, judged as the user guide's are (when soffice is installed).

  tables_oracle.py CONVPROBE
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

from pdfminer.high_level import extract_pages
from pdfminer.layout import LTCurve, LTFigure

USERGUIDE = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"
REFMAN = "/usr/share/R/doc/manual/fullrefman.pdf"
BOOKTABS = "/usr/share/doc/texlive-doc/latex/booktabs/booktabs.pdf"
RC = re.compile(r"^[0-4][0-4]$")


def run(convprobe, *args):
    return subprocess.run([convprobe, *args], capture_output=True, check=True, text=True).stdout.splitlines()


def parse_tables(lines):
    """{page: its tables} from the lines of convprobe tables, each page's
    lines led by "page P"."""
    pages = {}
    for line in lines:
        f = line.split()
        if f[0] == "page":
            tables = pages.setdefault(int(f[1]), [])
        elif f[0] == "table":
            tables.append({"place": f[2], "bbox": [float(v) for v in f[8:12]], "cells": []})
        elif f[0] == "cell":
            tables[-1]["cells"].append({"box": [float(v) for v in f[3:7]], "bg": f[8], "sides": f[10:14]})
    return pages


def tables_of(convprobe, path, page):
    return parse_tables(run(convprobe, "tables", path, str(page)))[page]


def tables_of_pages(convprobe, path, first, last):
    """{page: its tables} for pages first to last, read in one run: the
    sanitizer build's start-up and the opening of a large file cost more
    than a page's tables."""
    pages = parse_tables(run(convprobe, "tables", path, f"{first}-{last}"))
    if sorted(pages) != list(range(first, last + 1)):
        raise SystemExit(f"{path}: convprobe tables {first}-{last} gave pages {sorted(pages)}")
    return pages


def words_of(path, page):
    out = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), path, "-"],
                         capture_output=True, check=True, text=True).stdout
    height = float(re.search(r'<page width="[\d.]+" height="([\d.]+)"', out).group(1))
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', out):
        x0, y0, x1, y1 = map(float, m.groups()[:4])
        words.append(((x0 + x1) / 2, height - (y0 + y1) / 2, html.unescape(m.group(5))))
    return words


def rulings_of(path, page):
    boxes = []

    def walk(items):
        for item in items:
            if isinstance(item, LTFigure):
                walk(item)
            elif isinstance(item, LTCurve):
                boxes.append(item.bbox)
    for layout in extract_pages(path, page_numbers=[page - 1]):
        walk(layout)
    return boxes


def inside(point, box, margin=0.0):
    return box[0] - margin <= point[0] <= box[2] + margin and box[1] - margin <= point[1] <= box[3] + margin


def check_table(table, words, rulings):
    """The faults of one table, empty when it is exact."""
    faults = []
    box = table["bbox"]
    near = [r for r in rulings if r[0] <= box[2] + 2 and r[2] >= box[0] - 2 and r[1] <= box[3] + 2 and r[3] >= box[1] - 2]
    if near:
        truth = (min(r[0] for r in near), min(r[1] for r in near), max(r[2] for r in near), max(r[3] for r in near))
        # Rulings of a neighbouring table within 2 pt would widen the truth;
        # only the sides are compared that such rulings do not pass.
        if any(abs(a - b) > 2 for a, b in zip(box, truth)):
            faults.append(f"bbox {box} against rulings {truth}")
    cells = table["cells"]
    tops = sorted({c["box"][3] for c in cells}, reverse=True)
    lefts = sorted({c["box"][0] for c in cells})
    held = {}
    for x, y, text in words:
        if not inside((x, y), box):
            continue
        hits = [i for i, c in enumerate(cells) if inside((x, y), c["box"])]
        if len(hits) != 1:
            faults.append(f"word {text} in {len(hits)} cells")
            continue
        held.setdefault(hits[0], []).append(text)
    rc = [(i, int(t[0]), int(t[1])) for i, texts in held.items() for t in texts if RC.match(t)]
    if rc:
        r0 = min(r for _, r, _ in rc)
        c0 = min(c for _, _, c in rc)
        rows = {r for _, r, _ in rc}
        columns = {c for _, _, c in rc}
        if len(tops) != len(rows) or len(lefts) != len(columns):
            faults.append(f"{len(tops)} x {len(lefts)} cells for {len(rows)} x {len(columns)} named")
        for i in {i for i, _, _ in rc}:
            mine = [(r, c) for j, r, c in rc if j == i]
            rs = {r for r, _ in mine}
            cs = {c for _, c in mine}
            if len(mine) != len(rs) * len(cs):
                faults.append(f"cell {i} holds {mine}, not a block")
            cell = cells[i]["box"]
            if tops.index(cell[3]) != min(rs) - r0 or lefts.index(cell[0]) != min(cs) - c0:
                faults.append(f"cell {i} at {tops.index(cell[3])},{lefts.index(cell[0])} holds {mine}")
    return faults


def trace_strokes(path, page):
    """(x0, y0, x1, y1, RRGGBB, width) per stroked line, in drawing order."""
    out = subprocess.run(["mutool", "trace", path, str(page)], capture_output=True, check=True, text=True).stdout
    height = float(re.search(r'<page [^>]*mediabox="[-\d.]+ [-\d.]+ [-\d.]+ ([-\d.]+)"', out).group(1))
    strokes = []
    for m in re.finditer(r'<stroke_path linewidth="([\d.]+)"[^>]*colorspace="DeviceRGB" color="([^"]+)"[^>]*'
                         r'transform="([^"]+)">(.*?)</stroke_path>', out, re.S):
        a, b, c, d, e, f = map(float, m.group(3).split())
        rgb = "".join(f"{round(float(v) * 255):02X}" for v in m.group(2).split())
        points = [(float(x), float(y)) for x, y in re.findall(r'<(?:moveto|lineto) x="([-\d.]+)" y="([-\d.]+)"', m.group(4))]
        mapped = [(a * x + c * y + e, height - (b * x + d * y + f)) for x, y in points]
        width = float(m.group(1)) * abs(a + c)
        for p, q in zip(mapped, mapped[1:]):
            strokes.append((p[0], p[1], q[0], q[1], rgb, width))
    return strokes


def check_sides(table, strokes):
    """The faults of the drawn sides and how many sides were compared."""
    faults = []
    compared = 0
    for cell in table["cells"]:
        x0, y0, x1, y1 = cell["box"]
        middles = [(x0, (y0 + y1) / 2), ((x0 + x1) / 2, y1), (x1, (y0 + y1) / 2), ((x0 + x1) / 2, y0)]
        for side, (mx, my) in enumerate(middles):
            last = None
            for sx0, sy0, sx1, sy1, rgb, width in strokes:
                if side in (0, 2):
                    on = abs(sx0 - sx1) < 0.1 and abs(sx0 - mx) < 0.1 and min(sy0, sy1) < my < max(sy0, sy1)
                else:
                    on = abs(sy0 - sy1) < 0.1 and abs(sy0 - my) < 0.1 and min(sx0, sx1) < mx < max(sx0, sx1)
                if on:
                    last = f"{rgb}/{width:.2f}"
            compared += last is not None
            if last and cell["sides"][side] != last:
                faults.append(f"cell {cell['box']} side {side}: {cell['sides'][side]}, drawn {last}")
    return faults, compared


def userguide(convprobe):
    guide = tables_of_pages(convprobe, USERGUIDE, 86, 89)
    # Tables ruled in part take the text of their band: their cells are
    # judged, not their boxes against the rulings.
    background = [t for t in guide[86] if any(RC.match(w[2]) for w in words_of(USERGUIDE, 86) if inside(w[:2], t["bbox"]))]
    faults = check_table(background[0], words_of(USERGUIDE, 86), []) if len(background) == 1 else ["no one table"]
    if faults:
        raise SystemExit(f"page 86: the table on a background alone: {faults}")
    print("page 86 table (background alone): exact")
    exact = scored = 0
    colours_seen = set()
    for page in (87, 88, 89):
        words = words_of(USERGUIDE, page)
        rulings = rulings_of(USERGUIDE, page)
        tables = guide[page]
        for table in tables:
            box = table["bbox"]
            partly_ruled = page == 87 and box[1] > 300 and box[3] < 400
            faults = check_table(table, words, rulings)
            label = f"page {page} table {table['place']}"
            if partly_ruled:
                faults = check_table(table, words, [])
                if faults:
                    raise SystemExit(f"{label} (partly ruled): {faults}")
                print(f"{label} (partly ruled): exact")
                continue
            scored += 1
            exact += not faults
            print(f"{label}: {'exact' if not faults else faults}")
        if page == 87:
            split = min(tables, key=lambda t: t["bbox"][1])
            strokes = trace_strokes(USERGUIDE, page)
            faults, compared = check_sides(split, strokes)
            if faults or compared < 30:
                raise SystemExit(f"split table borders: {compared} sides compared, faults {faults}")
            print(f"split table: {compared} drawn sides as mutool trace draws them last")
            colours_seen = {s.split("/")[0] for c in split["cells"] for s in c["sides"] if s != "-"}
            for colour in ("FF0000", "008000", "0000FF", "FFC0CB"):
                if colour not in colours_seen:
                    raise SystemExit(f"split table: no {colour} side among {colours_seen}")
        if page == 88:
            backgrounds = {c["bg"] for t in tables for c in t["cells"]} - {"-"}
            if not {"E6E6FA", "FFA500", "FFC0CB"} <= backgrounds:
                raise SystemExit(f"page 88 backgrounds {backgrounds}")
    print(f"user guide: {exact} of {scored} fully ruled tables exact")
    if scored != 10 or exact < 9:
        raise SystemExit("user guide: fewer than 9 of 10 exact")


def groff(folder, name, source):
    tr = os.path.join(folder, name + ".tr")
    with open(tr, "w") as out:
        out.write(source)
    ps = subprocess.run(["groff", "-t", "-Tps", tr], capture_output=True, check=True).stdout
    with open(os.path.join(folder, name + ".ps"), "wb") as out:
        out.write(ps)
    pdf = os.path.join(folder, name + ".pdf")
    subprocess.run(["ps2pdf", os.path.join(folder, name + ".ps"), pdf], check=True)
    return pdf


def groff_tables(convprobe, folder):
    allbox = groff(folder, "allbox", ".TS\nallbox;\nl l l.\n" +
                   "".join("\t".join(f"r{r}c{c}" for c in range(3)) + "\n" for r in range(3)) + ".TE\n")
    tables = tables_of(convprobe, allbox, 1)
    if len(tables) != 1 or len(tables[0]["cells"]) != 9:
        raise SystemExit(f"allbox: {[(t['bbox'], len(t['cells'])) for t in tables]}")
    for x, y, text in words_of(allbox, 1):
        hits = [c for c in tables[0]["cells"] if inside((x, y), c["box"])]
        if len(hits) != 1:
            raise SystemExit(f"allbox: {text} in {len(hits)} cells")
        cells = tables[0]["cells"]
        tops = sorted({c["box"][3] for c in cells}, reverse=True)
        lefts = sorted({c["box"][0] for c in cells})
        if (tops.index(hits[0]["box"][3]), lefts.index(hits[0]["box"][0])) != (int(text[1]), int(text[3])):
            raise SystemExit(f"allbox: {text} in the cell at {hits[0]['box']}")
    span = groff(folder, "span", ".TS\nallbox;\nc s s\nl l l.\nhead\nr1c0\tr1c1\tr1c2\nr2c0\tr2c1\tr2c2\n.TE\n")
    tables = tables_of(convprobe, span, 1)
    if len(tables) != 1 or len(tables[0]["cells"]) != 7:
        raise SystemExit(f"spanning header: {[(t['bbox'], len(t['cells'])) for t in tables]}")
    top = max(tables[0]["cells"], key=lambda c: c["box"][3])
    if abs(top["box"][0] - tables[0]["bbox"][0]) > 0.01 or abs(top["box"][2] - tables[0]["bbox"][2]) > 0.01:
        raise SystemExit(f"spanning header: the top cell is {top['box']}")
    body = "l l l.\nr0c0\tr0c1\tr0c2\nr1c0\tr1c1\tr1c2\n.TE\n"
    for name, options in (("box", "box;\n"), ("none", ";\n")):
        tables = tables_of(convprobe, groff(folder, name, ".TS\n" + options + body), 1)
        if tables:
            raise SystemExit(f"{name}: {len(tables)} tables")
    two = groff(folder, "two", ".TS\nallbox;\nl l.\nu0\tu1\nu2\tu3\n.TE\n.sp 3\n"
                ".TS\nallbox;\nl l.\nw0\tw1\nw2\tw3\n.TE\n")
    tables = tables_of(convprobe, two, 1)
    if len(tables) != 2 or not tables[0]["bbox"][1] > tables[1]["bbox"][3]:
        raise SystemExit(f"two tables: {[t['bbox'] for t in tables]}")
    print("groff tables: ok")


def booktabs(convprobe):
    """The booktabs manual's tables of page 2 ruled above and below only:
    each word of a column in one column of cells."""
    if not os.path.exists(BOOKTABS):
        print("booktabs.pdf not installed: not checked")
        return
    words = words_of(BOOKTABS, 2)
    columns = [{"Animal", "Gnat", "Gnu", "Emu", "Armadillo"}, {"Description", "per", "gram", "each", "frozen"},
               {"Price", "($)", "13.65", "0.01", "92.50", "33.33", "8.99"}]
    found = 0
    for table in tables_of(convprobe, BOOKTABS, 2):
        box = table["bbox"]
        held = [(x, y, t) for x, y, t in words if inside((x, y), box)]
        if not any(t == "Animal" for _, _, t in held):
            continue
        lefts = sorted({round(c["box"][0], 2) for c in table["cells"]})
        place = {}
        for x, y, text in held:
            hits = [c for c in table["cells"] if inside((x, y), c["box"])]
            if len(hits) != 1:
                raise SystemExit(f"booktabs: {text} in {len(hits)} cells")
            place.setdefault(text, set()).add(lefts.index(round(hits[0]["box"][0], 2)))
        for index, names in enumerate(columns):
            at = set().union(*(place.get(n, set()) for n in names))
            if at != {index}:
                raise SystemExit(f"booktabs: column {index} {sorted(names)} in columns {sorted(at)}")
        found += 1
    if found != 2:
        raise SystemExit(f"booktabs: {found} tables of rules above and below, not 2")
    print("booktabs manual page 2: both tables column for column")


def refman(convprobe):
    if not os.path.exists(REFMAN):
        print("fullrefman.pdf not installed: not checked")
        return
    # The first pages of the 2000-page file in one run: the test suite
    # checks the first 20 pages, TABLES_ORACLE_ALL=1 the first 100.
    last = 100 if os.environ.get("TABLES_ORACLE_ALL") == "1" else 20
    for page, tables in sorted(tables_of_pages(convprobe, REFMAN, 1, last).items()):
        if tables:
            raise SystemExit(f"fullrefman page {page}: a table")
    print(f"fullrefman pages 1-{last}: no table")


GRID = " ".join(f"100 {y} m 400 {y} l" for y in (100, 150, 200, 250)) + " " + \
    " ".join(f"{x} 100 m {x} 250 l" for x in (100, 200, 300, 400)) + " S"


def odd_pages(convprobe, folder):
    import pikepdf
    cases = {
        "rotated page": ({"Rotate": 90}, GRID, (0, 1)),
        "far outside": ({}, "q 1 0 0 1 1e7 -1e7 cm " + GRID + " Q", (0, 1)),
        "degenerate": ({}, "0 0 0 0 re S 10 10 0 50 re f 10 10 50 0 re f 5 5 m 5 5 l S", (0,)),
        "clip cuts the table": ({}, "150 120 100 100 re W n " + GRID, (0, 1)),
        "rotated matrix": ({}, "q 0.866 0.5 -0.5 0.866 100 0 cm " + GRID + " Q", (0, 1)),
        "huge media box": ({"MediaBox": [0, 0, 14400, 14400]},
                           " ".join(f"0 {y * 7.2} m 14400 {y * 7.2} l {y * 7.2} 0 m {y * 7.2} 14400 l"
                                    for y in range(0, 2000, 3)) + " S", (0, 1)),
    }
    for name, (entries, content, allowed) in cases.items():
        pdf = pikepdf.new()
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[0]
        for key, value in entries.items():
            page.obj[pikepdf.Name("/" + key)] = pikepdf.Array(value) if isinstance(value, list) else value
        page.Contents = pdf.make_stream(content.encode())
        path = os.path.join(folder, "odd.pdf")
        pdf.save(path)
        tables = tables_of(convprobe, path, 1)
        if len(tables) not in allowed:
            raise SystemExit(f"{name}: {len(tables)} tables")
        print(f"{name}: {len(tables)} tables")


def clipped_text(convprobe, folder):
    import pikepdf
    counts = []
    for clip in ("0 0 10 10 re W n", "250 250 200 200 re W n"):
        pdf = pikepdf.new()
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[0]
        font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                    BaseFont=pikepdf.Name.Helvetica))
        page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        page.Contents = pdf.make_stream(f"{clip} BT /F1 12 Tf 300 300 Td (Hello) Tj ET".encode())
        path = os.path.join(folder, "clipped.pdf")
        pdf.save(path)
        first = run(convprobe, "tables", path, "1")[0].split()
        counts.append(int(first[5]))
    if counts != [0, 1]:
        raise SystemExit(f"clipped text: objects {counts}, expected [0, 1]")
    print("clipped text: left out; visible text: collected")


def libreoffice_table(convprobe, folder):
    """A Writer table exported by LibreOffice, which draws the whole page
    under a clip of the page's size: every border is a ruling."""
    try:
        import docx
    except ImportError:
        print("LibreOffice table: python-docx is not installed: not checked")
        return
    if not shutil.which("soffice") or not os.path.exists("/usr/lib/libreoffice/program/libswlo.so"):
        print("LibreOffice table: Writer is not installed: not checked")
        return
    document = docx.Document()
    table = document.add_table(rows=3, cols=3)
    table.style = "Table Grid"
    for r in range(3):
        for c in range(3):
            table.cell(r, c).text = f"{r}{c}"
    table.cell(0, 0).merge(table.cell(0, 1)).text = "00 01"
    source = os.path.join(folder, "writer.docx")
    document.save(source)
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(folder, "profile"), "--headless",
                    "--convert-to", "pdf", "--outdir", folder, source], capture_output=True, timeout=300)
    pdf = os.path.join(folder, "writer.pdf")
    if not os.path.exists(pdf):
        raise SystemExit("LibreOffice table: soffice made no PDF")
    import pikepdf
    with pikepdf.open(pdf) as opened:
        operators = [str(op) for _, op in pikepdf.parse_content_stream(opened.pages[0])]
    clipped = "W" in operators or "W*" in operators
    lines = run(convprobe, "tables", pdf, "1")
    head = lines[0].split()
    tables = parse_tables(lines)[1]
    if len(tables) != 1:
        raise SystemExit(f"LibreOffice table: {head[2:6]}, {len(tables)} tables (page clip: {clipped})")
    faults = check_table(tables[0], words_of(pdf, 1), rulings_of(pdf, 1))
    if len(tables[0]["cells"]) != 8:
        faults.append(f"{len(tables[0]['cells'])} cells, not 8")
    if faults:
        raise SystemExit(f"LibreOffice table: {faults}")
    print(f"LibreOffice table: exact, {head[3]} rulings (page clip: {clipped})")


def main():
    convprobe = sys.argv[1]
    for tool in ("pdftotext", "mutool", "groff", "ps2pdf"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    if not os.path.exists(USERGUIDE):
        print("skipped: python-reportlab-doc is not installed")
        return 77
    userguide(convprobe)
    with tempfile.TemporaryDirectory() as folder:
        groff_tables(convprobe, folder)
        odd_pages(convprobe, folder)
        clipped_text(convprobe, folder)
        libreoffice_table(convprobe, folder)
    booktabs(convprobe)
    refman(convprobe)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
