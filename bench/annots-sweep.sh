#!/usr/bin/env bash
# Pages with visible annotations drawn with their annotations (`docprobe
# render --annots`, the annotation service's painter) against pdftocairo at
# 72 dpi. The sample: pages of the machine's real PDF files
# (scripts/real-pdfs.sh) whose annotations other than links and popup notes
# carry a normal appearance, and files made here with ReportLab (form
# widgets) and pikepdf (stamps, ink, notes, markup, hidden and NoView ones).
# A page agrees when, inside its annotations' rectangles, at most 2 % of the
# pixels differ from pdftocairo's by more than 25 in a channel (the bound the
# renderer's appearance tests use, with room for smoothing). Each line also
# gives the share against `mutool draw`, a second judge where poppler and
# MuPDF disagree: inside an annotation's rectangle where pdftocairo draws
# nothing and ours draws (poppler leaves out the widgets of some button
# fields), the pixels are judged against mutool's, with the same bound. Prints each page's share and the agreeing pages' percentage (the
# target is 95 %).
#   bench/annots-sweep.sh [--generated-only] [DOCPROBE]
# ANNOTS_SWEEP_PAGES limits the pages taken from real files (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
generated_only=0
if [ "${1:-}" = --generated-only ]; then
  generated_only=1
  shift
fi
probe=${1:-build/release/bin/docprobe}
limit=${ANNOTS_SWEEP_PAGES:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import sys
from pathlib import Path

import pikepdf
from pikepdf import Array, Dictionary, Name, String
from reportlab.lib.colors import blue, yellow
from reportlab.pdfgen import canvas

work = Path(sys.argv[1])

# Form widgets made by ReportLab: text fields, check boxes, radio buttons,
# a choice; each with its appearance.
c = canvas.Canvas(str(work / "forms.pdf"), pagesize=(612, 792))
c.drawString(72, 740, "Widgets")
form = c.acroForm
form.textfield(name="name", value="Ada Lovelace", x=72, y=680, width=200, height=24, borderColor=blue,
               fillColor=yellow)
form.checkbox(name="agree", x=72, y=630, size=20, checked=True)
form.checkbox(name="decline", x=110, y=630, size=20, checked=False)
form.radio(name="pick", value="a", selected=True, x=72, y=580, size=20)
form.radio(name="pick", value="b", selected=False, x=110, y=580, size=20)
form.choice(name="colour", value="red", options=["red", "green"], x=72, y=520, width=120, height=24)
c.showPage()
c.save()


def appearance(pdf, ops, box):
    stream = pikepdf.Stream(pdf, ops.encode())
    stream.Type = Name.XObject
    stream.Subtype = Name.Form
    stream.BBox = Array(box)
    return stream


# Markup made with pikepdf: appearances with their own BBox and Matrix,
# states chosen by /AS, hidden and NoView annotations that must not show.
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(612, 792))
annots = []
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Stamp, Rect=Array([72, 600, 272, 700]), F=4,
                         AP=Dictionary(N=appearance(pdf, "1 0 0 rg 0 0 50 25 re f 0 0 1 RG 4 w 5 5 40 15 re S",
                                                   [0, 0, 50, 25]))))
ink = appearance(pdf, "0 0.5 0 RG 3 w 1 J 10 10 m 60 90 l 110 10 l S", [0, 0, 120, 100])
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Ink, Rect=Array([300, 600, 420, 700]), F=4,
                         InkList=Array([Array([310, 610, 360, 690, 410, 610])]), AP=Dictionary(N=ink)))
highlight = appearance(pdf, "/GS gs 1 1 0 rg 0 0 100 20 re f", [0, 0, 100, 20])
highlight.Resources = Dictionary(ExtGState=Dictionary(GS=Dictionary(Type=Name.ExtGState, CA=0.5, ca=0.5)))
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Highlight, Rect=Array([72, 500, 172, 520]), F=4,
                         QuadPoints=Array([72, 520, 172, 520, 72, 500, 172, 500]), AP=Dictionary(N=highlight)))
rotated = appearance(pdf, "0 0 1 rg 0 0 40 20 re f", [0, 0, 40, 20])
rotated.Matrix = Array([0, 1, -1, 0, 0, 0])
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=Array([300, 450, 340, 530]), F=4,
                         AP=Dictionary(N=rotated)))
on = appearance(pdf, "0 0 0 rg 2 2 16 16 re f", [0, 0, 20, 20])
off = appearance(pdf, "0 0 0 RG 1 1 18 18 re S", [0, 0, 20, 20])
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Circle, Rect=Array([72, 400, 92, 420]), F=4,
                         AS=Name.On, AP=Dictionary(N=Dictionary(On=on, Off=off))))
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=Array([150, 400, 250, 440]), F=2,
                         AP=Dictionary(N=appearance(pdf, "1 0 0 rg 0 0 10 10 re f", [0, 0, 10, 10]))))
annots.append(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=Array([300, 400, 400, 440]), F=0x20,
                         AP=Dictionary(N=appearance(pdf, "1 0 0 rg 0 0 10 10 re f", [0, 0, 10, 10]))))
pdf.pages[0].obj.Annots = Array([pdf.make_indirect(a) for a in annots])
pdf.save(work / "markup.pdf")
PY

# The sample, one "file page" a line.
{
  for file in "$work/forms.pdf" "$work/markup.pdf"; do echo "$file 1"; done
  if [ "$generated_only" = 0 ]; then
    bash scripts/real-pdfs.sh > "$work/real"
    /usr/bin/python3 - "$limit" "$work/real" <<'PY'
import os
import sys
import pikepdf
limit = int(sys.argv[1])
skipped = {"/Link", "/Popup"}
taken = 0
seen = set()
for path in open(sys.argv[2]).read().splitlines():
    if taken >= limit:
        break
    real = os.path.realpath(path)
    if real in seen:
        continue
    seen.add(real)
    try:
        pdf = pikepdf.open(path)
    except Exception:
        continue
    with pdf:
        if pdf.is_encrypted:
            continue
        for number, page in enumerate(pdf.pages, 1):
            annots = page.obj.get("/Annots")
            if annots is None:
                continue
            visible = [a for a in annots if isinstance(a, pikepdf.Dictionary) and str(a.get("/Subtype")) not in skipped
                       and "/AP" in a and not int(a.get("/F", 0)) & 0x22]
            if visible:
                print(path, number)
                taken += 1
                if taken >= limit:
                    break
PY
  fi
} > "$work/sample"

total=0
agreeing=0
while read -r file page; do
  rm -rf "$work/ours" "$work/ref.png" "$work/mupdf.png"
  if ! "$probe" render "$file" "$page" --dpi 72 --out "$work/ours" --annots > /dev/null 2> "$work/err"; then
    echo "$(basename "$file") page $page: not drawn ($(head -1 "$work/err"))"
    total=$((total + 1))
    continue
  fi
  pdftocairo -png -r 72 -f "$page" -l "$page" -singlefile "$file" "$work/ref" 2> /dev/null
  mutool draw -q -r 72 -o "$work/mupdf.png" "$file" "$page" 2> /dev/null || true
  verdict=$(/usr/bin/python3 - "$file" "$page" "$work/ours/page-$page.png" "$work/ref.png" "$work/mupdf.png" <<'PY'
import os
import sys
import pikepdf
from PIL import Image, ImageChops
path, number, ours_path, ref_path, mupdf_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
ours = Image.open(ours_path).convert("RGB")
ref = Image.open(ref_path).convert("RGB")
if ours.size != ref.size:
    print(f"1.0000 sizes {ours.size} {ref.size}")
    sys.exit()
mupdf = Image.open(mupdf_path).convert("RGB") if os.path.exists(mupdf_path) else None
if mupdf is not None and mupdf.size != ours.size:
    mupdf = None
with pikepdf.open(path) as pdf:
    page = pdf.pages[number - 1]
    box = [float(v) for v in page.obj.get("/CropBox", page.mediabox)]
    rotate = int(page.obj.get("/Rotate", 0)) % 360
    rects = []
    for a in page.obj.get("/Annots", []):
        if str(a.get("/Subtype")) in ("/Link", "/Popup") or int(a.get("/F", 0)) & 0x22 or "/Rect" not in a:
            continue
        x0, y0, x1, y1 = [float(v) for v in a.Rect]
        rects.append((min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)))
left, bottom = min(box[0], box[2]), min(box[1], box[3])
right, top = max(box[0], box[2]), max(box[1], box[3])
def device(x, y):
    if rotate == 90:
        return y - bottom, x - left
    if rotate == 180:
        return right - x, y - bottom
    if rotate == 270:
        return top - y, right - x
    return x - left, top - y
w, h = ours.size
pixels = set()
# Annotations pdftocairo leaves out: nothing of theirs on its page (no pixel
# darker than paper inside the rectangle) where ours draws some. Their
# pixels are judged against mutool's drawing instead.
left_out = set()
count_left_out = 0
for x0, y0, x1, y1 in rects:
    (ax, ay), (bx, by) = device(x0, y0), device(x1, y1)
    inside = [(x, y) for y in range(max(0, int(min(ay, by))), min(h, int(max(ay, by)) + 1))
              for x in range(max(0, int(min(ax, bx))), min(w, int(max(ax, bx)) + 1))]
    pixels.update(inside)
    if (mupdf is not None and inside and all(min(ref.getpixel(p)) >= 250 for p in inside)
            and any(min(ours.getpixel(p)) < 200 for p in inside)):
        left_out.update(inside)
        count_left_out += 1
def share(judge_of):
    diffs = {}
    differing = 0
    for p in pixels:
        judge = judge_of(p)
        if id(judge) not in diffs:
            diffs[id(judge)] = ImageChops.difference(ours, judge)
        differing += max(diffs[id(judge)].getpixel(p)) > 25
    return differing / len(pixels) if pixels else 0.0, differing
cairo_share, differing = share(lambda p: ref)
mupdf_text = f", mutool {share(lambda p: mupdf)[0]:.4f}" if mupdf is not None else ""
if left_out:
    judged_share, judged = share(lambda p: mupdf if p in left_out else ref)
    print(f"{judged_share:.4f} {judged} of {len(pixels)} pixels, judged by mutool inside the {count_left_out} "
          f"annotation(s) pdftocairo leaves out; pdftocairo alone {cairo_share:.4f}{mupdf_text}")
else:
    print(f"{cairo_share:.4f} {differing} of {len(pixels)} pixels{mupdf_text}")
PY
)
  share=${verdict%% *}
  total=$((total + 1))
  if /usr/bin/python3 -c "import sys; sys.exit(0 if float('$share') <= 0.02 else 1)"; then
    agreeing=$((agreeing + 1))
    echo "$(basename "$file") page $page: agrees ($verdict)"
  else
    echo "$(basename "$file") page $page: differs ($verdict)"
  fi
done < "$work/sample"
echo "agreeing pages: $agreeing of $total ($(/usr/bin/python3 -c "print(f'{100 * $agreeing / max($total, 1):.1f}')") %)"
[ "$total" -gt 0 ] && [ $((agreeing * 100)) -ge $((total * 95)) ]
