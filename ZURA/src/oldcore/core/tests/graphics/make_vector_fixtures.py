#!/usr/bin/python3
"""Writes vector-only PDFs into a folder: paths, clips, dashes, colours,
ExtGStates (transparency, blend modes, a soft mask, line styles), shading
uses and marked content, each page drawing over a white page.

  make_vector_fixtures.py DIR"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

PAGES = {
    "paths": b"""
1 0 0 RG 4 w 10 10 m 190 10 l 190 190 l h S
0 0 1 rg 20 20 60 40 re f
0 .5 0 rg 100 100 m 150 180 170 120 190 100 c 150 40 120 60 v 110 90 100 80 y h f*
q 2 0 0 2 50 100 cm 0 0 0 1 k 0 0 20 10 re B Q
1 J 2 j 8 w 0 1 0 RG 30 150 m 80 170 l 60 190 l s
""",
    "clips": b"""
q 20 20 100 100 re W n
1 0 0 rg 0 0 200 200 re f
q 50 50 m 150 50 l 100 150 l h W* n 0 0 1 rg 0 0 200 200 re f Q
0 1 0 rg 120 120 60 60 re f
Q
q 1 0 0 1 100 100 cm 0 0 40 40 re W n 1 0 0 1 -100 -100 cm .5 g 0 0 200 200 re f Q
0 0 0 rg 150 10 30 30 re f
""",
    "dashes": b"""
3 w [6 3] 0 d 10 20 m 190 20 l S
[2 4 8] 5 d 10 40 m 190 40 l S
[] 0 d 10 60 m 190 60 l S
/Perceptual ri 2 i 10 80 m 190 80 l S
""",
    "extgstates": b"""
0 0 1 rg 20 20 100 100 re f
/G1 gs 1 0 0 rg 60 60 100 100 re f
/G2 gs 0 1 0 rg 40 100 100 60 re f
/G3 gs 10 180 m 190 180 l S
q /G4 gs 0 0 0 rg 0 0 200 50 re f Q
0 .5 .5 rg 150 150 40 40 re f
""",
    "marked": b"""
/Artifact BMC 0 0 1 rg 10 10 50 50 re f EMC
/Span <</MCID 0>> BDC q 1 0 0 rg 70 10 50 50 re f Q EMC
/Tag MP /Tag /P0 DP
/OC /P0 BDC 0 1 0 rg 10 70 50 50 re f EMC
/Artifact BMC q 20 130 60 60 re W n .2 g 0 0 200 200 re f Q EMC
""",
    "shading": b"""
q 20 20 160 160 re W n /Sh0 sh Q
q 0.5 0 0 0.5 0 0 cm /Sh0 sh Q
""",
}


def resources(pdf):
    function = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([1, 0, 0]), C1=Array([0, 0, 1]), N=1)
    group = Stream(pdf, b"0 g 0 0 100 100 re f 1 g 50 50 100 100 re f")
    group.Type = Name.XObject
    group.Subtype = Name.Form
    group.BBox = Array([0, 0, 200, 200])
    group.Group = Dictionary(S=Name.Transparency, CS=Name.DeviceGray)
    mask = Dictionary(Type=Name.Mask, S=Name.Luminosity, G=pdf.make_indirect(group))
    return Dictionary(
        ExtGState=Dictionary(
            G1=Dictionary(ca=0.5, BM=Name.Multiply),
            G2=pdf.make_indirect(Dictionary(ca=0.6, CA=0.3, BM=Array([Name.Screen, Name.Normal]))),
            G3=Dictionary(LW=6, LC=1, D=Array([Array([10, 5]), 0]), CA=1, ca=1, BM=Name.Normal),
            G4=Dictionary(SMask=mask, ca=1),
        ),
        Shading=Dictionary(Sh0=Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=Array([0, 0, 200, 200]),
                                          Function=function, Extend=Array([True, True]))),
        Properties=Dictionary(P0=pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("Layer")))),
    )


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for name, content in PAGES.items():
        pdf = pikepdf.new()
        pdf.add_blank_page(page_size=(200, 200))
        page = pdf.pages[0]
        page.Resources = resources(pdf)
        page.Contents = pdf.make_stream(content)
        ocg = page.Resources.Properties.P0
        pdf.Root.OCProperties = Dictionary(OCGs=Array([ocg]), D=Dictionary(ON=Array([ocg])))
        pdf.save(os.path.join(argv[1], name + ".pdf"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
