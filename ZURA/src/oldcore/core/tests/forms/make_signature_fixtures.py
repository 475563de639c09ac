"""Writes the unsigned forms the signature tests sign into FOLDER:

nested.pdf  a signature field "kid" under a plain field "parent" (the
            signature field and its widget are one dictionary);
two.pdf     two top-level signature fields, "first" and "second", each with
            its widget on the page.

Run with Debian's python3 (pikepdf): make_signature_fixtures.py FOLDER
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def new_document():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    return pdf, pdf.pages[0]


def signature_widget(pdf, page, name, rect, parent=None):
    widget = Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Sig, T=String(name),
                        Rect=Array(rect), F=4, P=page.obj)
    if parent is not None:
        widget.Parent = parent
    return pdf.make_indirect(widget)


def nested(path):
    pdf, page = new_document()
    parent = pdf.make_indirect(Dictionary(T=String("parent")))
    kid = signature_widget(pdf, page, "kid", [20, 20, 220, 80], parent)
    parent.Kids = Array([kid])
    page.obj.Annots = Array([kid])
    pdf.Root.AcroForm = Dictionary(Fields=Array([parent]))
    pdf.save(path)


def two(path):
    pdf, page = new_document()
    first = signature_widget(pdf, page, "first", [20, 20, 220, 80])
    second = signature_widget(pdf, page, "second", [20, 120, 220, 180])
    page.obj.Annots = Array([first, second])
    pdf.Root.AcroForm = Dictionary(Fields=Array([first, second]))
    pdf.save(path)


def main():
    folder = sys.argv[1]
    nested(folder + "/nested.pdf")
    two(folder + "/two.pdf")
    pdf, _ = new_document()
    pdf.save(folder + "/plain.pdf")


if __name__ == "__main__":
    main()
