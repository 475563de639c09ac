#!/usr/bin/python3
"""Where convprobe tables puts the page's text, against pdftotext.

- ReportLab user guide, pages 86-89: of the table cells (and sub-cells)
  whose text holds a "rc" word ("00" to "34"), at least all but two hold
  exactly that word; every word pdftotext finds on those pages is in a cell
  text or the page text (recall at least 98%).
- Unruled controls: a groff table without rules, a ReportLab table without
  style and pages 1-20 of R's fullrefman.pdf give no table, and their words
  match pdftotext's (bag F1 at least 0.98).
- ReportLab grids of 63 and 64 columns: the first stays a table, the second
  becomes page text, all of its words.
- Averaging on hand-written pages (positions from pdftotext -bbox): an
  invisible boundary between texts ending at x = 100 and starting at 140
  moves to 120; with a drawn edge of another row at 130, to 130.
- Hand-written pages: a picture drawn over a cell's text (before the grid)
  moves that text to the page text; text drawn before a filled cell
  background stays out of that cell, text drawn after it goes in; the
  text of a table nested in a cell goes to the nested table's cells.
- Odd pages give results or nothing and never fail: a /Rotate 90 page with
  turned cell text, Type 3 text in a table, hundreds of text objects drawn
  over each other in one cell.

  pagetext_oracle.py CONVPROBE
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

USERGUIDE = "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"
REFMAN = "/usr/share/R/doc/manual/fullrefman.pdf"
RC = re.compile(r"^[0-4][0-4]$")


def probe_pages(convprobe, path, first, last):
    """{page: its tables, cell texts (cells and sub-cells) and page texts}
    for pages first to last, read in one run (each line names its page):
    the sanitizer build's start-up and the opening of a large file cost
    more than a page's tables."""
    pages = str(first) if first == last else f"{first}-{last}"
    out = subprocess.run([convprobe, "tables", path, pages], capture_output=True, check=True,
                         text=True).stdout.splitlines()
    results = {}
    for line in out:
        kind, page = line.split(" ", 2)[:2]
        result = results.setdefault(int(page), {"tables": 0, "cells": [], "pagetext": []})
        text = line.split(" | ", 1)[1] if " | " in line else ""
        if kind == "table":
            result["tables"] += 1
        elif kind in ("cell", "sub"):
            result["cells"].append(text)
        elif kind == "pagetext":
            result["pagetext"].append(text)
    if sorted(results) != list(range(first, last + 1)):
        raise SystemExit(f"{path}: convprobe tables {pages} gave pages {sorted(results)}")
    return results


def probe(convprobe, path, page):
    """Tables, cell texts (cells and sub-cells) and page texts of one page."""
    return probe_pages(convprobe, path, page, page)[page]


def pdftotext_words(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"], capture_output=True,
                          check=True, text=True).stdout.split()


def bag_f1(ours, theirs):
    common = sum((ours & theirs).values())
    precision = common / max(1, sum(ours.values()))
    recall = common / max(1, sum(theirs.values()))
    return 0 if common == 0 else 2 * precision * recall / (precision + recall)


def words_of(result):
    return collections.Counter(w for t in result["cells"] + result["pagetext"] for w in t.split())


def user_guide(convprobe):
    holding = exact = 0
    found = collections.Counter()
    wanted = collections.Counter()
    for page, result in sorted(probe_pages(convprobe, USERGUIDE, 86, 89).items()):
        for text in result["cells"]:
            if any(RC.match(w) for w in text.split()):
                holding += 1
                exact += bool(RC.match(text))
        found += words_of(result)
        wanted += collections.Counter(pdftotext_words(USERGUIDE, page))
    recall = sum((found & wanted).values()) / sum(wanted.values())
    print(f"user guide 86-89: {exact} of {holding} cells with rc words exact, token recall {recall:.4f}")
    if exact < holding - 2 or holding < 100:
        raise SystemExit("user guide: rc cells")
    if recall < 0.98:
        raise SystemExit("user guide: token recall below 0.98")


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


def reportlab_files(folder):
    from reportlab.lib import colors
    from reportlab.lib.pagesizes import letter
    from reportlab.lib.styles import getSampleStyleSheet
    from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle

    plain = os.path.join(folder, "plain.pdf")
    data = [[f"r{r}c{c}" for c in range(5)] for r in range(12)]
    SimpleDocTemplate(plain, pagesize=letter).build(
        [Paragraph("A table without style follows.", getSampleStyleSheet()["Normal"]), Table(data)])
    grids = {}
    for n in (63, 64):
        path = os.path.join(folder, f"grid{n}.pdf")
        cells = [[f"{chr(65 + c % 26)}{r}" for c in range(n)] for r in range(3)]
        table = Table(cells, colWidths=[16] * n)
        table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black),
                                   ("FONTSIZE", (0, 0), (-1, -1), 5)]))
        SimpleDocTemplate(path, pagesize=(n * 16 + 80, 400), leftMargin=20, rightMargin=20).build([table])
        grids[n] = path
    return plain, grids


def unruled(convprobe, folder, plain):
    controls = [(groff(folder, "none", ".TS\ntab(;);\nl l l.\nName;Kind;Size\nalpha;file;120\n"
                       "beta;directory;4096\ngamma;link;7\n.TE\n.PP\nSome text after the table.\n"), 1, 1),
                (plain, 1, 1)]
    if os.path.exists(REFMAN):
        controls.append((REFMAN, 1, 20))
    else:
        print("fullrefman.pdf not installed: not checked")
    for path, first, last in controls:
        ours = collections.Counter()
        theirs = collections.Counter()
        for page, result in sorted(probe_pages(convprobe, path, first, last).items()):
            if result["tables"]:
                raise SystemExit(f"{os.path.basename(path)} page {page}: {result['tables']} tables")
            ours += words_of(result)
            theirs += collections.Counter(pdftotext_words(path, page))
        f1 = bag_f1(ours, theirs)
        print(f"{os.path.basename(path)} pages {first}-{last}: no table, bag F1 {f1:.4f}")
        if f1 < 0.98:
            raise SystemExit(f"{os.path.basename(path)}: bag F1 below 0.98")


def column_limit(convprobe, grids):
    for n, path in grids.items():
        result = probe(convprobe, path, 1)
        if result["tables"] != (1 if n <= 63 else 0):
            raise SystemExit(f"{n} columns: {result['tables']} tables")
        words = collections.Counter(pdftotext_words(path, 1))
        if words_of(result) != words:
            raise SystemExit(f"{n} columns: the words differ from pdftotext's")
    print("63 columns: a table; 64 columns: page text")


def write_pdf(path, content, image=False):
    resources = "/Font << /F1 3 0 R /T3 7 0 R >>"
    if image:
        resources += " /XObject << /Im1 6 0 R >>"
    glyph = "1000 0 0 0 750 750 d1 0 0 750 750 re f"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] %s /Resources << %s >> /Contents 5 0 R >>"
        % ("/Rotate 90" if "ROTATE" in content else "", resources),
        "<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Length 4 >>\nstream\n\x00\x80\x80\xff\nendstream",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /sq 8 0 R >> /Encoding << /Type /Encoding /Differences [65 /sq] >> "
        "/FirstChar 65 /LastChar 65 /Widths [1000] >>",
        "<< /Length %d >>\nstream\n%s\nendstream" % (len(glyph), glyph),
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i + 1, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "w", encoding="latin-1") as f:
        f.write(out)


def text(s, x, y, size=10, font="F1"):
    return "BT /%s %g Tf %g %g Td (%s) Tj ET\n" % (font, size, x, y, s)


def grid():
    """A ruled 2 x 2 grid: cells [40,140] and [140,240] over [190,220] and [160,190]."""
    out = "0.5 w\n"
    for y in (160, 190, 220):
        out += "40 %g m 240 %g l S\n" % (y, y)
    for x in (40, 140, 240):
        out += "%g 160 m %g 220 l S\n" % (x, x)
    return out


def hand_written(convprobe, folder):
    bottom = text("c", 50, 170) + text("d", 150, 170)
    picture = os.path.join(folder, "picture.pdf")
    write_pdf(picture, text("covered", 50, 200) + text("free", 150, 200) + "q 60 0 0 20 45 195 cm /Im1 Do Q\n"
              + grid() + bottom, image=True)
    result = probe(convprobe, picture, 1)
    if result["tables"] != 1 or result["pagetext"] != ["covered"] or result["cells"] != ["", "free", "c", "d"]:
        raise SystemExit(f"picture over cell text: {result}")
    background = os.path.join(folder, "background.pdf")
    write_pdf(background, text("before", 50, 205) + "0.9 0.9 1 rg 40 190 100 30 re f 0 g\n" + text("after", 50, 195)
              + text("free", 150, 200) + grid() + bottom)
    result = probe(convprobe, background, 1)
    if result["tables"] != 1 or result["pagetext"] != ["before"] or result["cells"] != ["after", "free", "c", "d"]:
        raise SystemExit(f"text before a cell background: {result}")
    nested = os.path.join(folder, "nested.pdf")
    rules = "0.5 w\n"
    for y in (50, 250):
        rules += "0 %g m 300 %g l S\n" % (y, y)
    for x in (0, 100, 300):
        rules += "%g 50 m %g 250 l S\n" % (x, x)
    for y in (100, 150, 200):
        rules += "150 %g m 250 %g l S\n" % (y, y)
    for x in (150, 200, 250):
        rules += "%g 100 m %g 200 l S\n" % (x, x)
    write_pdf(nested, rules + text("outer", 10, 150) + text("n1", 160, 170) + text("n2", 210, 170)
              + text("n3", 160, 120) + text("n4", 210, 120))
    result = probe(convprobe, nested, 1)
    if result["tables"] != 2 or result["cells"] != ["outer", "", "n1", "n2", "n3", "n4"]:
        raise SystemExit(f"a table nested in a cell: {result}")
    print("picture over cell text, text before a background, a nested table's text: ok")


def word_boxes(path):
    out = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, check=True, text=True).stdout
    return {m.group(5): (float(m.group(1)), float(m.group(3))) for m in re.finditer(
        r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', out)}


def cell_boxes(convprobe, path):
    out = subprocess.run([convprobe, "tables", path, "1"], capture_output=True, check=True, text=True).stdout
    return {line.split(" | ", 1)[1]: [float(v) for v in line.split()[3:7]]
            for line in out.splitlines() if line.startswith("cell ")}


def averaging(convprobe, folder):
    """An invisible column boundary between "Left" (ending at x = 100) and
    "Right" (starting at 140): the top rule is drawn in two pieces that meet
    at 130, so the grid has a column there that no ruling draws. Alone, the
    boundary moves to the middle of the free space; below a row whose box
    draws an edge at 130, it stays there."""
    cases = {
        "middle": "0.5 w\n40 220 m 130 220 l S\n130 220 m 260 220 l S\n260 190 m 260 220 l S\n",
        "drawn": "0.5 w\n40 160 90 30 re S\n40 190 m 260 190 l S\n260 190 m 260 220 l S\n",
    }
    for name, rules in cases.items():
        path = os.path.join(folder, "average-" + name + ".pdf")
        # "Left" ends at 100: it is 16.68 pt wide in Helvetica at 10 pt.
        write_pdf(path, rules + text("Left", 100 - 16.68, 200) + text("Right", 140, 200)
                  + (text("x", 60, 170) if name == "drawn" else ""))
        words = word_boxes(path)
        if abs(words["Left"][1] - 100) > 0.05 or abs(words["Right"][0] - 140) > 0.05:
            raise SystemExit(f"averaging {name}: pdftotext puts the words at {words}")
        expected = (words["Left"][1] + words["Right"][0]) / 2 if name == "middle" else 130
        cells = cell_boxes(convprobe, path)
        if "Left" not in cells or "Right" not in cells:
            raise SystemExit(f"averaging {name}: cells {cells}")
        if abs(cells["Left"][2] - expected) > 0.05 or abs(cells["Right"][0] - expected) > 0.05:
            raise SystemExit(f"averaging {name}: the boundary is at {cells['Left'][2]}, not {expected:.2f}")
    print("averaging: the boundary moves to 120 alone, stays at a drawn edge at 130")


def odd_pages(convprobe, folder):
    pages = {
        "rotated": "%ROTATE\n" + grid() + "BT /F1 8 Tf 0 1 -1 0 130 162 Tm (turned) Tj ET\n"
        + "BT /F1 8 Tf 0.7 0.7 -0.7 0.7 190 162 Tm (slant) Tj ET\n" + text("plain", 50, 200),
        "type3": grid() + text("AAA", 50, 200, 10, "T3") + text("x", 150, 200),
        "stacked": grid() + "".join(text("over", 50 + (i % 7) * 0.5, 195 + (i % 5) * 0.5) for i in range(400)),
    }
    for name, content in pages.items():
        path = os.path.join(folder, name + ".pdf")
        write_pdf(path, content)
        run = subprocess.run([convprobe, "tables", path, "1"], capture_output=True, text=True)
        if run.returncode != 0:
            raise SystemExit(f"{name}: exit {run.returncode}: {run.stderr[-2000:]}")
    print("odd pages: ok")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("pdftotext", "groff", "ps2pdf"):
        if not shutil.which(tool):
            print(f"{tool} not installed")
            return 77
    try:
        import reportlab  # noqa: F401
    except ImportError:
        print("python3-reportlab not installed")
        return 77
    convprobe = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="pagetext-oracle-")
    try:
        if os.path.exists(USERGUIDE):
            user_guide(convprobe)
        else:
            print("reportlab-userguide.pdf not installed: not checked")
        plain, grids = reportlab_files(folder)
        unruled(convprobe, folder, plain)
        column_limit(convprobe, grids)
        hand_written(convprobe, folder)
        averaging(convprobe, folder)
        odd_pages(convprobe, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
