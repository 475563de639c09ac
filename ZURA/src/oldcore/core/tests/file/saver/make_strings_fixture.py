#!/usr/bin/python3
"""Writes a one-page PDF whose strings a save must keep: a title with
characters beyond ASCII, an annotation's /Contents (which qpdf writes in
hex once it encrypts the file) and a signature dictionary, whose /Contents
stays plain in every encrypted file.

    make_strings_fixture.py OUT
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def main():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    pdf.docinfo["/Title"] = "Zahlen f\u00fcr M\u00e4rz \u2014 \u00bd"
    pdf.docinfo["/Subject"] = String(b"bytes \x00\x01\xfe\xff and (parens)")
    note = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Text, Rect=Array([10, 10, 30, 30]),
        Contents=String("A note on the figures"), NM=String("note-1")))
    pdf.pages[0].Annots = Array([note])
    signature = pdf.make_indirect(Dictionary(
        Type=Name.Sig, Filter=Name("/Adobe.PPKLite"), SubFilter=Name("/adbe.pkcs7.detached"),
        ByteRange=Array([0, 10, 20, 30]), Contents=String(bytes(range(48, 80))),
        Name=String("Signer")))
    pdf.Root.Extra = Dictionary(Signature=signature)
    pdf.save(sys.argv[1])


if __name__ == "__main__":
    main()
