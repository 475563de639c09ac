"""Fixtures of button and choice fields, written into the folder given:

  buttons.pdf  reportlab's check box "agree" (unchecked) and radio group
               "abc" (on states A, B and C, none selected); "bare" is a copy
               of the check box without /AP, so its marks are drawn by the
               program under test;
  choices.pdf  a combo box "combo" (options as [export display] pairs:
               r Red, g Green, b Blue), a list box "list" of 20 options
               o0 .. o19 at 12 pt in a box 100 high without a border, and
               two push buttons without captions: "push" (/H /P) and
               "bevel" (/H /P, beveled border).
Usage: make_button_choice_fixtures.py OUTDIR
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String
from reportlab.pdfgen import canvas


def buttons(path):
    c = canvas.Canvas(path, pagesize=(300, 300))
    form = c.acroForm
    form.checkbox(name="agree", x=20, y=240, size=20, checked=False, buttonStyle="check")
    form.checkbox(name="bare", x=60, y=240, size=20, checked=False, buttonStyle="check")
    for i, value in enumerate("ABC"):
        form.radio(name="abc", value=value, selected=False, x=20 + 30 * i, y=200, size=16)
    c.showPage()
    c.save()
    pdf = pikepdf.open(path, allow_overwriting_input=True)
    for field in pdf.Root.AcroForm.Fields:
        if str(field.get("/T", "")) == "bare":
            del field["/AP"]
            field.AS = Name.Off
    if "/NeedAppearances" in pdf.Root.AcroForm:
        del pdf.Root.AcroForm["/NeedAppearances"]
    pdf.save(path)


def choices(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    page = pdf.pages[0].obj
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))

    def widget(**entries):
        annot = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, P=page, F=4, **entries))
        return annot

    combo = widget(T=String("combo"), FT=Name.Ch, Ff=131072, Rect=Array([20, 250, 140, 270]),
                   DA=String("/Helv 10 Tf 0 g"), V=String("Red"),
                   Opt=Array([Array([String(e), String(d)]) for e, d in (("r", "Red"), ("g", "Green"),
                                                                         ("b", "Blue"))]))
    listbox = widget(T=String("list"), FT=Name.Ch, Rect=Array([20, 100, 120, 200]),
                     DA=String("/Helv 12 Tf 0 g"), BS=Dictionary(W=0),
                     Opt=Array([String(f"o{i}") for i in range(20)]))
    push = widget(T=String("push"), FT=Name.Btn, Ff=65536, Rect=Array([160, 250, 220, 270]), H=Name.P,
                  DA=String("/Helv 0 Tf 0 g"), MK=Dictionary(BC=Array([0]), BG=Array([0.9])))
    bevel = widget(T=String("bevel"), FT=Name.Btn, Ff=65536, Rect=Array([160, 220, 220, 240]), H=Name.P,
                   DA=String("/Helv 0 Tf 0 g"), MK=Dictionary(BC=Array([0]), BG=Array([0.9])),
                   BS=Dictionary(W=1, S=Name.B))
    fields = [combo, listbox, push, bevel]
    page.Annots = Array(fields)
    pdf.Root.AcroForm = Dictionary(Fields=Array(fields), DR=Dictionary(Font=Dictionary(Helv=helv)),
                                   DA=String("/Helv 0 Tf 0 g"))
    pdf.save(path)


if __name__ == "__main__":
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    buttons(os.path.join(out, "buttons.pdf"))
    choices(os.path.join(out, "choices.pdf"))
