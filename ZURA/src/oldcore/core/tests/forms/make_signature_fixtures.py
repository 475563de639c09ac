"""Writes the unsigned forms the signature tests sign into FOLDER:

nested.pdf  a signature field "kid" under a plain field "parent" (the
            signature field and its widget are one dictionary);
text.pdf    a text field "name" and no signature field;
two.pdf     two top-level signature fields, "first" and "second", each with
            its widget on the page;
openssl-signed.pdf (with KEY and CERT given) a field signed by another
            program: pikepdf writes the placeholders, `openssl cms -sign`
            (SHA-512) signs the ranges.

Run with Debian's python3 (pikepdf):
    make_signature_fixtures.py FOLDER [KEY CERT]
"""
import re
import subprocess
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


def text(path):
    pdf, page = new_document()
    field = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("name"),
                                         Rect=Array([20, 200, 200, 230]), F=4, P=page.obj,
                                         DA=String("/Helv 12 Tf 0 g")))
    page.obj.Annots = Array([field])
    helvetica = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
    pdf.Root.AcroForm = Dictionary(Fields=Array([field]), DR=Dictionary(Font=Dictionary(Helv=helvetica)))
    pdf.save(path)


def signed_by_openssl(path, key, cert):
    pdf, page = new_document()
    placeholder = b"\x00" * 4096
    value = pdf.make_indirect(Dictionary(
        Type=Name.Sig, Filter=Name("/Adobe.PPKLite"), SubFilter=Name("/adbe.pkcs7.detached"),
        ByteRange=Array([0, 9999999999, 9999999999, 9999999999]), Contents=String(placeholder)))
    field = signature_widget(pdf, page, "outside", [20, 20, 220, 80])
    field.V = value
    page.obj.Annots = Array([field])
    pdf.Root.AcroForm = Dictionary(Fields=Array([field]), SigFlags=3)
    pdf.save(path, compress_streams=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    data = bytearray(open(path, "rb").read())
    hole = re.search(rb"<(00){4096}>", data)
    start, end = hole.start(), hole.end()
    ranges = re.search(rb"\[ *0 9999999999 9999999999 9999999999 *\]", data)
    text = b"0 %d %d %d" % (start, end, len(data) - end)
    width = ranges.end() - ranges.start() - 2
    data[ranges.start() + 1:ranges.end() - 1] = text.ljust(width)
    signed = bytes(data[:start] + data[end:])
    der = subprocess.run(["openssl", "cms", "-sign", "-binary", "-nosmimecap", "-outform", "DER", "-md", "sha512",
                          "-signer", cert, "-inkey", key], input=signed, check=True, capture_output=True).stdout
    data[start + 1:start + 1 + 2 * len(der)] = der.hex().encode()
    open(path, "wb").write(bytes(data))


def main():
    folder = sys.argv[1]
    nested(folder + "/nested.pdf")
    two(folder + "/two.pdf")
    text(folder + "/text.pdf")
    pdf, _ = new_document()
    pdf.save(folder + "/plain.pdf")
    if len(sys.argv) == 4:
        signed_by_openssl(folder + "/openssl-signed.pdf", sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
