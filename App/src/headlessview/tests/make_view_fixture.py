#!/usr/bin/python3
"""Builds the headless view's check document: a three-page groff document
(ps2pdf) to which pikepdf adds, on page 1, a URI link, a /Dest link to page
3, a GoTo link whose Next tree is A -> [B, C], B -> A (A to page 2, B to page
3, C to page 1), two /Text notes with popups
(the second without /C), a Stamp with an appearance, a hidden Square, a
Launch link to a relative file and a NoZoom stamp.

  make_view_fixture.py OUT.pdf [BAD.pdf]

BAD.pdf, when named, is a page of hostile links: a 10,000-deep Next chain,
a cycle over three actions, a link without /Rect, a /Dest to no page, a 1 MB
URI and a Launch without /F; and an empty second page.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

import pikepdf
from pikepdf import Array, Dictionary, Name, String

ROFF = """Page one of the check document.
.bp
Page two of the check document.
.bp
Page three of the check document.
"""

URI = "https://example.org/view-check"


def rect(*values):
    return Array([float(v) for v in values])


def stamp_appearance(pdf, width, height):
    stream = pikepdf.Stream(pdf, f"0 0 0 rg 0 0 {width} {height} re f".encode())
    stream["/Type"] = Name.XObject
    stream["/Subtype"] = Name.Form
    stream["/BBox"] = rect(0, 0, width, height)
    return stream


def main():
    out = Path(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        ps = Path(work) / "doc.ps"
        pdf_path = Path(work) / "doc.pdf"
        ps.write_bytes(subprocess.run(["groff", "-Tps"], input=ROFF.encode(), check=True,
                                      capture_output=True).stdout)
        subprocess.run(["ps2pdf", str(ps), str(pdf_path)], check=True)
        pdf = pikepdf.open(pdf_path)
    pages = pdf.pages
    page1 = pages[0]
    annots = []

    def add(annot):
        ref = pdf.make_indirect(annot)
        annots.append(ref)
        return ref

    def goto(page):
        return Dictionary(Type=Name.Action, S=Name.GoTo, D=Array([pages[page].obj, Name.Fit]))

    # 0: URI link.
    add(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(72, 700, 200, 720), Border=Array([0, 0, 0]),
                   A=Dictionary(Type=Name.Action, S=Name.URI, URI=String(URI))))
    # 1: /Dest link to page 3.
    add(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(72, 650, 200, 670), Border=Array([0, 0, 0]),
                   Dest=Array([pages[2].obj, Name.Fit])))
    # 2: GoTo link with a cyclic Next tree: A -> [B, C], B -> A.
    a = pdf.make_indirect(goto(1))
    b = pdf.make_indirect(goto(2))
    c = pdf.make_indirect(goto(0))
    a.Next = Array([b, c])
    b.Next = a
    add(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(72, 600, 200, 620), Border=Array([0, 0, 0]), A=a))
    # 3, 4: a note with /C and its popup.
    note = add(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=rect(300, 700, 320, 720),
                          Contents=String("first note"), T=String("Reviewer"), C=Array([1, 1, 0]),
                          M=String("D:20200101000000Z")))
    popup = add(Dictionary(Type=Name.Annot, Subtype=Name.Popup, Rect=rect(320, 600, 480, 700), Parent=note))
    note.Popup = popup
    # 5, 6: a note without /C and its popup.
    plain = add(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=rect(300, 650, 320, 670),
                           Contents=String("second note"), T=String("Reviewer"),
                           M=String("D:20200101000000Z")))
    popup2 = add(Dictionary(Type=Name.Annot, Subtype=Name.Popup, Rect=rect(320, 550, 480, 650), Parent=plain))
    plain.Popup = popup2
    # 7: a stamp with an appearance.
    add(Dictionary(Type=Name.Annot, Subtype=Name.Stamp, Rect=rect(100, 400, 200, 450), F=4,
                   AP=Dictionary(N=stamp_appearance(pdf, 100, 50))))
    # 8: a hidden square with an appearance.
    add(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=rect(300, 400, 400, 450), F=2,
                   AP=Dictionary(N=stamp_appearance(pdf, 100, 50))))
    # 9: a Launch link to a file beside the document.
    add(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(72, 550, 200, 570), Border=Array([0, 0, 0]),
                   A=Dictionary(Type=Name.Action, S=Name.Launch, F=String("notes.txt"))))
    # 10: a NoZoom stamp.
    add(Dictionary(Type=Name.Annot, Subtype=Name.Stamp, Rect=rect(100, 200, 140, 220), F=4 | 8,
                   AP=Dictionary(N=stamp_appearance(pdf, 40, 20))))
    # 11: a chain with an action no handler serves: GoTo page 3, SubmitForm,
    # GoTo page 1.
    submit = pdf.make_indirect(Dictionary(Type=Name.Action, S=Name.SubmitForm, F=String("https://example.org/")))
    first = pdf.make_indirect(goto(2))
    first.Next = Array([submit, pdf.make_indirect(goto(0))])
    add(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(72, 500, 200, 520), Border=Array([0, 0, 0]),
                   A=first))
    page1.obj.Annots = Array(annots)
    pdf.save(out)


def bad(out):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(612, 792))
    pdf.add_blank_page(page_size=(612, 792))
    page = pdf.pages[0]

    def goto():
        return pdf.make_indirect(Dictionary(Type=Name.Action, S=Name.GoTo, D=Array([page.obj, Name.Fit])))

    deep = goto()
    at = deep
    for _ in range(10000):
        following = goto()
        at.Next = following
        at = following
    ring = [goto() for _ in range(3)]
    for i, action in enumerate(ring):
        action.Next = ring[(i + 1) % 3]
    annots = [
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(10, 700, 100, 720), A=deep),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(10, 650, 100, 670), A=ring[0]),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, A=goto()),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(10, 600, 100, 620), Dest=Array([42, Name.Fit])),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(10, 550, 100, 570),
                   A=Dictionary(S=Name.URI, URI=String("https://example.org/" + "a" * (1 << 20)))),
        Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect(10, 500, 100, 520), A=Dictionary(S=Name.Launch)),
    ]
    page.obj.Annots = Array([pdf.make_indirect(a) for a in annots])
    pdf.save(out)


if __name__ == "__main__":
    main()
    if len(sys.argv) > 2:
        bad(sys.argv[2])
