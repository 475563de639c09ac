#!/usr/bin/python3
"""Page edits of pdfprobe judged by qpdf, poppler and pikepdf.

usage: page_edit_oracle.py PDFPROBE DIR
Makes the fixtures in DIR, runs pdfprobe's insert-blank, remove-page and
copy-pages and checks the results. Exit 0 when every check holds.
"""
import json
import subprocess
import sys

import pikepdf

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*command):
    return subprocess.run(list(command), capture_output=True, text=True)


def text_page(pdf, number, extra=None):
    # Helvetica text naming the page, so that pdftotext tells pages apart.
    content = f"BT /F1 24 Tf 72 700 Td (Page {number} of the source) Tj ET".encode()
    page = pikepdf.Dictionary(
        Type=pikepdf.Name.Page,
        MediaBox=[0, 0, 400, 800],
        Contents=pdf.make_stream(content),
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)))))
    return pdf.make_indirect(page)


def make_fixtures(d):
    a = pikepdf.new()
    for i in range(3):
        a.add_blank_page(page_size=(300 + i, 400))
    a.save(f"{d}/a.pdf")

    b = pikepdf.new()
    for n in range(1, 6):
        b.pages.append(pikepdf.Page(text_page(b, n)))
    link = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link, Rect=[0, 0, 100, 100],
                              Border=[0, 0, 0], Dest=[b.pages[1].obj, pikepdf.Name.Fit])
    b.pages[4].obj.Annots = b.make_indirect(pikepdf.Array([b.make_indirect(link)]))
    b.save(f"{d}/b.pdf")

    # A catalog key nobody knows, a page-tree node's /Rotate that its pages
    # inherit and a page without any media box.
    c = pikepdf.new()
    c.add_blank_page(page_size=(300, 300))
    c.add_blank_page(page_size=(300, 300))
    del c.pages[1].obj["/MediaBox"]
    c.Root.ZZCustomKey = pikepdf.String("kept")
    c.Root.Pages.Rotate = 90
    c.save(f"{d}/c.pdf")


def pdftotext(path, page):
    return run("pdftotext", "-f", str(page), "-l", str(page), path, "-").stdout


def main():
    probe, d = sys.argv[1], sys.argv[2]
    make_fixtures(d)

    # Blank page after page 1.
    r = run(probe, "insert-blank", f"{d}/a.pdf", f"{d}/a_blank.pdf", "1", "200", "250")
    check(r.returncode == 0, f"insert-blank: {r.stderr}")
    check(run("qpdf", "--show-npages", f"{d}/a_blank.pdf").stdout.strip() == "4", "insert-blank: page count")
    check(run("qpdf", "--check", f"{d}/a_blank.pdf").returncode == 0, "insert-blank: qpdf --check")
    boxes = run("pdfinfo", "-box", "-f", "1", "-l", "4", f"{d}/a_blank.pdf").stdout
    check("Page    2 MediaBox:      0.00     0.00   200.00   250.00" in boxes, f"insert-blank: box\n{boxes}")
    check("Page    3 MediaBox:      0.00     0.00   301.00   400.00" in boxes, f"insert-blank: order\n{boxes}")

    # Removing page 2.
    r = run(probe, "remove-page", f"{d}/a.pdf", f"{d}/a_removed.pdf", "2")
    check(r.returncode == 0, f"remove-page: {r.stderr}")
    check(run("qpdf", "--show-npages", f"{d}/a_removed.pdf").stdout.strip() == "2", "remove-page: page count")
    check(run("qpdf", "--check", f"{d}/a_removed.pdf").returncode == 0, "remove-page: qpdf --check")
    boxes = run("pdfinfo", "-box", "-f", "1", "-l", "2", f"{d}/a_removed.pdf").stdout
    check("302.00" in boxes and "301.00" not in boxes, f"remove-page: wrong page removed\n{boxes}")

    # Pages 2 and 5 of B after A's last page.
    out = f"{d}/a_copied.pdf"
    r = run(probe, "copy-pages", f"{d}/a.pdf", out, f"{d}/b.pdf", "2", "5")
    check(r.returncode == 0, f"copy-pages: {r.stderr}")
    check(run("qpdf", "--check", out).returncode == 0, "copy-pages: qpdf --check")
    check(run("qpdf", "--show-npages", out).stdout.strip() == "5", "copy-pages: page count")
    for copied, original in ((4, 2), (5, 5)):
        got, want = pdftotext(out, copied), pdftotext(f"{d}/b.pdf", original)
        check(want.strip() != "" and got == want, f"copy-pages: text of page {copied}: {got!r} != {want!r}")
    with pikepdf.open(out) as pdf:
        dest = pdf.pages[4].obj.Annots[0].Dest[0]
        check(dest.objgen == pdf.pages[3].obj.objgen, "copy-pages: the link of copied page 5 misses the copy")

    # A save keeps unknown catalog keys and node attributes.
    r = run(probe, "insert-blank", f"{d}/c.pdf", f"{d}/c_saved.pdf", "2", "100", "100")
    check(r.returncode == 0, f"save: {r.stderr}")
    check(run("qpdf", "--check", f"{d}/c_saved.pdf").returncode == 0, "save: qpdf --check")
    # Judged on qpdf's JSON of the objects, as written (pikepdf would push
    # inherited attributes down to the pages on reading).
    objects = json.loads(run("qpdf", "--json=2", "--json-key=qpdf", f"{d}/c_saved.pdf").stdout)["qpdf"][1]
    root = objects["obj:" + objects["trailer"]["value"]["/Root"]]["value"]
    check(root.get("/ZZCustomKey") == "u:kept", f"save: unknown catalog key lost: {root}")
    node = objects["obj:" + root["/Pages"]]["value"]
    check(node.get("/Rotate") == 90, f"save: the node's /Rotate lost: {node}")
    for key, value in objects.items():
        entry = value.get("value")
        if isinstance(entry, dict) and entry.get("/Type") == "/Page":
            check(entry.get("/MediaBox") != [0, 0, 0, 0], f"save: {key} has a [0 0 0 0] media box")

    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
