#!/usr/bin/python3
"""Writes the content fixtures into a folder:
  operators.pdf   pages made with pikepdf whose content uses every content
                  operator, inline images of several shapes, marked content
                  with property dictionaries, and content split over several
                  streams; resources shared between pages, given directly and
                  inherited from the page tree;
  ghostscript.pdf a PostScript page with paths, text, an image and a shading
                  converted by Ghostscript (when gs is installed).

  make_content_fixtures.py FOLDER"""
import os
import shutil
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

PAGE_CONTENT = [
    # Graphics state, paths and painting.
    b"q 1 0 0 1 10 20 cm 2 w 1 J 2 j 4 M [3 1] 0 d /RelativeColorimetric ri 0.5 i /GS0 gs\n"
    b"0 0 m 10 10 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 0 0 5 5 re S s f F f* B B* b b* n W n W* n Q\n",
    # Text.
    b"BT /F1 12 Tf 1 0 0 1 72 700 Tm 2 Tc 1 Tw 90 Tz 14 TL 0 Tr 1 Ts 10 0 Td 0 -14 TD T*\n"
    b"(Hello) Tj [(W) 120 (orld) -50 <414243>] TJ (next) ' 1 2 (spaced) \" ET\n",
    # Colour.
    b"/CS0 cs /CS0 CS 0.5 sc 0.25 SC 0.5 scn 0.25 SCN /Pattern cs /P0 scn /Pattern CS 0.1 0.2 0.3 /P0 SCN\n"
    b"0.5 g 0.5 G 1 0 0 rg 0 1 0 RG 0 0 0 1 k 1 0 0 0 K /Sh0 sh\n",
    # XObjects, marked content, compatibility sections.
    b"q 100 0 0 100 0 0 cm /Im0 Do Q /Fm0 Do /Tag MP /Tag /MC0 DP /Tag <</MCID 1>> DP\n"
    b"/Span <</ActualText (x) /Nested <</A [1 2 3]>>>> BDC /OC /MC0 BDC EMC EMC /P BMC EMC BX EX\n",
]

INLINE_IMAGES = (
    b"q 10 0 0 10 0 0 cm\n"
    b"BI /W 2 /H 2 /BPC 8 /CS /G ID \x00\xff\x10\x20 EI\n"
    b"BI /W 1 /H 1 /BPC 1 /IM true /D [1 0] ID \x80 EI\n"
    b"BI /W 4 /H 1 /BPC 8 /CS /RGB /F /AHx ID 00112233445566778899AABB> EI\n"
    b"BI /W 2 /H 1 /BPC 8 /CS /CS0 ID\n\x01\x02\nEI Q\n"
)


def content(pdf, data):
    return pdf.make_stream(data)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    image = Stream(pdf, b"\x00\xff\x00\xff", Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                   BitsPerComponent=8, ColorSpace=Name.DeviceGray)
    image = pdf.make_indirect(image)
    form = Stream(pdf, b"0 0 m 1 1 l S /Im0 Do", Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 1, 1],
                  Resources=Dictionary(XObject=Dictionary(Im0=image)))
    form = pdf.make_indirect(form)
    shading = pdf.make_indirect(Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[0, 0, 1, 0],
                                           Function=Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0],
                                                               C1=[1, 1, 1], N=1)))
    pattern = pdf.make_indirect(Dictionary(PatternType=2, Shading=shading))
    gstate = pdf.make_indirect(Dictionary(Type=Name.ExtGState, LW=2))
    layer = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("Layer")))
    resources = Dictionary(
        Font=Dictionary(F1=font),
        XObject=Dictionary(Im0=image, Fm0=form),
        ColorSpace=Dictionary(CS0=Array([Name.Indexed, Name.DeviceRGB, 1, pikepdf.String(b"\x00\x00\x00\xff\xff\xff")])),
        Pattern=Dictionary(P0=pattern),
        Shading=Dictionary(Sh0=shading),
        ExtGState=Dictionary(GS0=gstate),
        Properties=Dictionary(MC0=layer),
    )
    for chunk in PAGE_CONTENT + [INLINE_IMAGES]:
        page = pdf.add_blank_page(page_size=(200, 200))
        page.obj.Resources = resources
        page.obj.Contents = content(pdf, chunk)
    # Content split over several streams, the split falling between tokens
    # (the streams are joined with nothing between them).
    page = pdf.add_blank_page(page_size=(200, 200))
    page.obj.Resources = Dictionary(Font=Dictionary(F2=font), XObject=Dictionary(Other=image))
    page.obj.Contents = Array([content(pdf, b"q 1 0 0 1 5 5 cm\n"), content(pdf, b"BT /F2 9 Tf (a) Tj ET\n"),
                               content(pdf, b"/Other Do Q\n")])
    # A page that inherits its resources from the page tree.
    page = pdf.add_blank_page(page_size=(200, 200))
    del page.obj["/Resources"]
    pdf.Root.Pages.Resources = Dictionary(Font=Dictionary(F9=font))
    page.obj.Contents = content(pdf, b"BT /F9 10 Tf (inherited) Tj ET")
    pdf.save(os.path.join(folder, "operators.pdf"))

    if shutil.which("gs"):
        postscript = os.path.join(folder, "ghostscript.ps")
        with open(postscript, "w") as out:
            out.write("%!PS\n"
                      "/Helvetica findfont 24 scalefont setfont 72 700 moveto (Ghostscript page) show\n"
                      "newpath 72 600 moveto 300 650 lineto 200 500 200 400 100 450 curveto closepath\n"
                      "gsave 0.2 0.4 0.8 setrgbcolor fill grestore 2 setlinewidth stroke\n"
                      "gsave 100 200 translate 64 64 scale 8 8 8 [8 0 0 8 0 0]\n"
                      "{<00204060 80a0c0e0 00204060 80a0c0e0 00204060 80a0c0e0 00204060 80a0c0e0>} image grestore\n"
                      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [300 100 500 100]\n"
                      "   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill\n"
                      "showpage\n")
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                        "-sOutputFile=" + os.path.join(folder, "ghostscript.pdf"), postscript], check=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
