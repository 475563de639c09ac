"""Form fixtures for the form tests, written into the folder given:

  reportlab.pdf  reportlab's fields: single-line, multiline, password, combs,
                 check box, radio group and choice, with nested names (the
                 person.* fields hang under one parent field, person.address.*
                 one level lower), a second page holding one field;
  rotated.pdf    one text field merged with its widget, 100 x 20, /MK /R 90;
  loops.pdf      a /Kids chain that leads back to its own root, a /Parent
                 loop, a field with a malformed additional action and a good
                 field beside them;
  unnamed.pdf    a radio group holding one widget itself and two below a
                 node without /T, which inherit its FT, Ff and V.
Usage: make_form_fixtures.py OUTDIR
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String
from reportlab.lib.colors import black, white, lightgrey
from reportlab.pdfgen import canvas


def reportlab_form(path):
    c = canvas.Canvas(path, pagesize=(400, 400))
    form = c.acroForm
    form.textfield(name="person_name", x=20, y=340, width=200, height=24, value="Ann", borderColor=black,
                   fillColor=white, fontName="Helvetica", fontSize=12)
    form.textfield(name="person_city", x=20, y=300, width=200, height=24, value="Lyon", borderColor=black,
                   fontName="Helvetica", fontSize=0)
    form.textfield(name="person_zip", x=20, y=260, width=100, height=24, value="69001", maxlen=5,
                   fieldFlags="comb", borderColor=black, fontName="Helvetica", fontSize=12)
    form.textfield(name="notes", x=20, y=140, width=200, height=100, value="", fieldFlags="multiline",
                   borderColor=black, fillColor=lightgrey, fontName="Helvetica", fontSize=0)
    form.textfield(name="secret", x=240, y=340, width=120, height=24, value="", fieldFlags="password",
                   borderColor=black, fontName="Helvetica", fontSize=12)
    form.textfield(name="pin4", x=240, y=180, width=104, height=24, value="", maxlen=4, fieldFlags="comb",
                   borderColor=black, borderWidth=1, fontName="Helvetica", fontSize=12)
    form.checkbox(name="agree", x=240, y=300, size=16, checked=True, buttonStyle="check")
    form.radio(name="size", value="small", selected=False, x=240, y=260, size=14)
    form.radio(name="size", value="large", selected=True, x=270, y=260, size=14)
    form.choice(name="colour", options=["red", "green", "blue"], value="green", x=240, y=220, width=100,
                height=20, fontName="Helvetica", fontSize=10)
    c.showPage()
    c.acroForm.textfield(name="page2", x=20, y=300, width=200, height=24, value="second", borderColor=black,
                         fontName="Helvetica", fontSize=12)
    c.showPage()
    c.save()

    # Nest person_* under "person" and person_zip one level lower, under
    # "person.address", as forms made by other programs do.
    pdf = pikepdf.open(path, allow_overwriting_input=True)
    acro = pdf.Root.AcroForm
    fields = list(acro.Fields)
    person = pdf.make_indirect(Dictionary(T=String("person"), Kids=Array()))
    address = pdf.make_indirect(Dictionary(T=String("address"), Kids=Array(), Parent=person))
    kept = Array()
    for field in fields:
        name = str(field.get("/T", ""))
        if name in ("person_name", "person_city"):
            field.T = String(name.split("_", 1)[1])
            field.Parent = person
            person.Kids.append(field)
        elif name == "person_zip":
            field.T = String("zip")
            field.Parent = address
            address.Kids.append(field)
        else:
            kept.append(field)
    person.Kids.append(address)
    acro.Fields = Array([person] + list(kept))
    if "/NeedAppearances" in acro:
        del acro["/NeedAppearances"]
    pdf.save(path)


def page_with(pdf, annots):
    page = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 300, 300]), Annots=Array(annots),
                                        Resources=Dictionary()))
    for annot in annots:
        annot.P = page
    return page


def helv(pdf):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))


def rotated_form(path):
    pdf = pikepdf.new()
    font = helv(pdf)
    field = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("turned"), Rect=Array([50, 50, 150, 70]),
        F=4, DA=String("/Helv 0 Tf 0 g"), MK=Dictionary(R=90, BC=Array([0, 0, 1]), BG=Array([1, 1, 0])),
        BS=Dictionary(W=1, S=Name.S)))
    page = page_with(pdf, [field])
    pdf.pages.append(pikepdf.Page(page))
    pdf.Root.AcroForm = Dictionary(Fields=Array([field]), DR=Dictionary(Font=Dictionary(Helv=font)),
                                   DA=String("/Helv 0 Tf 0 g"))
    pdf.save(path)


def loops_form(path):
    pdf = pikepdf.new()
    font = helv(pdf)
    good = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("good"), V=String("kept"),
        Rect=Array([10, 10, 110, 30]), DA=String("/Helv 12 Tf 0 g")))
    root = pdf.make_indirect(Dictionary(T=String("loop"), Kids=Array()))
    middle = pdf.make_indirect(Dictionary(T=String("middle"), Kids=Array([root]), Parent=root))
    root.Kids.append(middle)
    bad_action = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("badaction"), V=String("still here"),
        Rect=Array([10, 40, 110, 60]), DA=String("/Helv 12 Tf 0 g"), AA=Dictionary(K=42)))
    # A widget whose /Parent chain loops without reaching a field.
    orphan_a = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array([10, 70, 110, 90])))
    orphan_b = pdf.make_indirect(Dictionary(Parent=orphan_a))
    orphan_a.Parent = orphan_b
    page = page_with(pdf, [good, bad_action, orphan_a])
    pdf.pages.append(pikepdf.Page(page))
    pdf.Root.AcroForm = Dictionary(Fields=Array([root, bad_action, good]),
                                   DR=Dictionary(Font=Dictionary(Helv=font)))
    pdf.save(path)


def unnamed_node_form(path):
    pdf = pikepdf.new()
    look = pdf.make_stream(b"0 0 1 rg 2 2 8 8 re f", Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 12, 12]))
    group = pdf.make_indirect(Dictionary(T=String("r1"), FT=Name.Btn, Ff=49152, V=Name("/1"), Kids=Array()))
    node = pdf.make_indirect(Dictionary(Parent=group, Kids=Array()))

    def radio(parent, on, state, y):
        return pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.Widget, Parent=parent, Rect=Array([20, y, 32, y + 12]), AS=Name(state),
            AP=Dictionary(N=Dictionary({on: look, "/Off": look}))))
    first = radio(group, "/1", "/1", 150)
    second = radio(node, "/2", "/Off", 120)
    third = radio(node, "/3", "/Off", 90)
    group.Kids.extend([first, node])
    node.Kids.extend([second, third])
    pdf.pages.append(pikepdf.Page(page_with(pdf, [first, second, third])))
    pdf.Root.AcroForm = Dictionary(Fields=Array([group]))
    pdf.save(path)


def main_into(out):
    os.makedirs(out, exist_ok=True)
    reportlab_form(os.path.join(out, "reportlab.pdf"))
    rotated_form(os.path.join(out, "rotated.pdf"))
    loops_form(os.path.join(out, "loops.pdf"))
    unnamed_node_form(os.path.join(out, "unnamed.pdf"))


if __name__ == "__main__":
    main_into(sys.argv[1])
