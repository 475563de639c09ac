#!/usr/bin/python3
"""What the page writer's tests read back from a saved page.

  page_report.py links PDF [N]  one line per link annotation of page N
                                (from 0, the first by default): rect,
                                border width and action
  page_report.py ink PDF R G B  the box (x0 y0 x1 y1, pixels from the top
                                left at 72 dpi) of the pixels near that colour
  page_report.py pixel PDF X Y  the colour of one pixel at 72 dpi
  page_report.py image PNG W H A  writes a W x H PNG, blue on its left half,
                                its right half of alpha A
  page_report.py jpeg JPG W H   writes a red W x H JPEG
"""
import subprocess
import sys
import tempfile

import pikepdf
from PIL import Image


def number(value):
    return f"{round(float(value), 2):g}"


def destination_page(pdf, value):
    if isinstance(value, pikepdf.Dictionary):
        for index, page in enumerate(pdf.pages):
            if page.obj.objgen == value.objgen:
                return f"page-object-{index}"
        return "unknown-object"
    return f"number-{int(value)}"


def links(path, page):
    with pikepdf.open(path) as pdf:
        for annot in pdf.pages[page].obj.get("/Annots", []):
            if annot.get("/Subtype") != "/Link":
                continue
            rect = " ".join(number(v) for v in annot.Rect)
            border = number(annot.BS.W) if "/BS" in annot else "none"
            action = annot.get("/A")
            if action is None:
                text = "no-action"
            elif action.S == "/URI":
                text = "URI " + bytes(action.URI).decode("latin-1")
            elif action.S == "/GoTo":
                d = action.D
                text = "GoTo " + destination_page(pdf, d[0]) + " " + str(d[1]) + " "
                text += " ".join(number(v) for v in list(d)[2:])
            else:
                text = str(action.S)
            print(f"link [{rect}] border {border} {text}")


def render(path):
    folder = tempfile.mkdtemp()
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", path, folder + "/page"], check=True)
    return Image.open(folder + "/page.png").convert("RGB")


def ink(path, colour):
    image = render(path)
    xs, ys = [], []
    for y in range(image.height):
        for x in range(image.width):
            pixel = image.getpixel((x, y))
            if all(abs(a - b) <= 40 for a, b in zip(pixel, colour)):
                xs.append(x)
                ys.append(y)
    if not xs:
        print("none")
    else:
        print(min(xs), min(ys), max(xs) + 1, max(ys) + 1)


command = sys.argv[1]
if command == "links":
    links(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 0)
elif command == "ink":
    ink(sys.argv[2], tuple(int(v) for v in sys.argv[3:6]))
elif command == "pixel":
    print(*render(sys.argv[2]).getpixel((int(sys.argv[3]), int(sys.argv[4]))))
elif command == "image":
    width, height, alpha = (int(v) for v in sys.argv[3:6])
    image = Image.new("RGBA", (width, height), (0, 0, 255, 255))
    image.paste((0, 0, 255, alpha), (width // 2, 0, width, height))
    image.save(sys.argv[2])
elif command == "jpeg":
    Image.new("RGB", (int(sys.argv[3]), int(sys.argv[4])), (255, 0, 0)).save(sys.argv[2], quality=95)
