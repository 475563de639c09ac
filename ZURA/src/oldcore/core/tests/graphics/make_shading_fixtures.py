#!/usr/bin/python3
"""Writes the shading fixtures into the folder given: one PDF made by
ghostscript from PostScript shfill with a page per ShadingType 1 to 7, and
one made by cairo with linear, radial and mesh gradients."""
import os
import subprocess
import sys

import cairo

POSTSCRIPT = r"""%!PS
<< /PageSize [200 200] >> setpagedevice
% 1: function-based, through a matrix
<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [150 0 0 100 20 30]
   /Function << /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>
   /BBox [0 0 1 1] >> pop
<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [150 0 0 100 20 30]
   /Function << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2]
                /BitsPerSample 8 /DataSource <ff0000 00ff00 0000ff ffff00> >> >> shfill
showpage
% 2: axial, extended at the start
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /BBox [10 10 190 190]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true false] >> shfill
showpage
% 3: radial
<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [100 100 0 100 100 80]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> shfill
showpage
% 4: free-form triangles, flags 0 1 2
<< /ShadingType 4 /ColorSpace /DeviceRGB /BBox [0 0 150 150]
   /DataSource [0 10 10 1 0 0  0 100 10 0 1 0  0 50 100 0 0 1  1 150 120 1 1 0  2 180 20 0 1 1
                0 20 150 1 0 0  0 60 190 0 1 0  0 20 190 0 0 1]
>> shfill
showpage
% 5: lattice of 3 rows of 4
<< /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 4
   /DataSource [0 0 0  50 0 0.5  100 0 1  150 0 0.3  0 50 1  50 50 0.5  100 50 0  150 50 0.7
                0 100 0  50 100 1  100 100 0.2  150 100 0.9]
>> shfill
showpage
% 6: two Coons patches, the second continuing the first (flag 1)
<< /ShadingType 6 /ColorSpace /DeviceRGB
   /DataSource [0  0 0 0 33 0 66 0 100  33 100 66 100 100 100  100 66 100 33 100 0  66 0 33 0
                1 0 0  0 1 0  0 0 1  1 1 0
                1  133 100 166 100 200 100  200 66 200 33 200 0  166 0 133 0  0 1 1  1 0 1 ]
>> shfill
showpage
% 7: a tensor-product patch
<< /ShadingType 7 /ColorSpace /DeviceRGB
   /DataSource [0  0 0 0 33 0 66 0 100  33 100 66 100 100 100  100 66 100 33 100 0  66 0 33 0
                40 40 40 60 60 60 60 40
                1 0 0  0 1 0  0 0 1  1 1 0 ]
>> shfill
showpage
"""


def ghostscript(folder):
    source = os.path.join(folder, "shfill.ps")
    with open(source, "w") as out:
        out.write(POSTSCRIPT)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + os.path.join(folder, "gs-shfill.pdf"), source], check=True)
    os.remove(source)


def cairo_gradients(folder):
    surface = cairo.PDFSurface(os.path.join(folder, "cairo-gradients.pdf"), 200, 200)
    context = cairo.Context(surface)

    linear = cairo.LinearGradient(0, 0, 200, 100)
    linear.add_color_stop_rgb(0, 1, 0, 0)
    linear.add_color_stop_rgb(0.5, 0, 1, 0)
    linear.add_color_stop_rgb(1, 0, 0, 1)
    context.rectangle(10, 10, 180, 80)
    context.set_source(linear)
    context.fill()

    radial = cairo.RadialGradient(100, 150, 5, 100, 150, 45)
    radial.add_color_stop_rgb(0, 1, 1, 0)
    radial.add_color_stop_rgb(1, 0, 0, 1)
    context.arc(100, 150, 45, 0, 6.3)
    context.set_source(radial)
    context.fill()
    context.show_page()

    mesh = cairo.MeshPattern()
    for origin, colours in ((0, ((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0))),
                            (100, ((0, 1, 1), (1, 0, 1), (1, 1, 1), (0, 0, 0)))):
        mesh.begin_patch()
        mesh.move_to(origin, 0)
        mesh.curve_to(origin + 30, -10, origin + 60, 20, origin + 100, 0)
        mesh.curve_to(origin + 60, 50, origin + 90, 80, origin + 100, 100)
        mesh.curve_to(origin + 60, 90, origin + 30, 110, origin, 100)
        mesh.curve_to(origin + 10, 60, origin - 10, 30, origin, 0)
        for corner, colour in enumerate(colours):
            mesh.set_corner_color_rgb(corner, *colour)
        mesh.end_patch()
    context.set_source(mesh)
    context.paint()
    context.show_page()
    surface.finish()


def main_into(folder):
    os.makedirs(folder, exist_ok=True)
    ghostscript(folder)
    cairo_gradients(folder)


if __name__ == "__main__":
    main_into(sys.argv[1])
