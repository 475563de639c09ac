#!/usr/bin/python3
"""Writes a one-page PDF with two layers A (red square, left) and B (blue
square, middle) in one radio-button set, A on and B off, and a green square
(right) whose membership is /VE [/Not A]: shown exactly when A is off."""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

pdf = pikepdf.new()
a = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("A")))
b = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("B")))
not_a = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=Array([a]), VE=Array([Name.Not, a])))
pdf.Root.OCProperties = Dictionary(
    OCGs=Array([a, b]),
    D=Dictionary(Order=Array([String("Colours"), a, b]), ON=Array([a]), OFF=Array([b]), RBGroups=Array([Array([a, b])])),
)
content = (
    b"/OC /a BDC 1 0 0 rg 10 10 80 80 re f EMC\n"
    b"/OC /b BDC 0 0 1 rg 110 10 80 80 re f EMC\n"
    b"/OC /n BDC 0 1 0 rg 210 10 80 80 re f EMC\n"
)
page = pikepdf.Page(
    Dictionary(
        Type=Name.Page,
        MediaBox=Array([0, 0, 300, 100]),
        Resources=Dictionary(Properties=Dictionary(a=a, b=b, n=not_a)),
        Contents=pdf.make_stream(content),
    )
)
pdf.pages.append(page)
pdf.save(sys.argv[1])
