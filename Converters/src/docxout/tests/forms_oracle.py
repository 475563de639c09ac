#!/usr/bin/python3
"""The Word converter over pages drawn by form XObjects.

  forms_oracle.py DOCPROBE

Fixtures made here with reportlab and pikepdf:
- forms.pdf: a form that draws a grey box and eight lines of text (used
  under a translation), a form that draws only a circle and a bar, and a
  line of page text. The DOCX holds every line of the text form as text
  and exactly one picture (the graphics-only form), whose pixels are
  opaque where it paints.
- nested.pdf: a form scaled by one half inside a form moved by a matrix of
  its own: its text is text, at its place once LibreOffice lays the DOCX
  out (each word within 1 cm of pdftotext's place for it).
- layers.pdf: a red square form on a visible layer, a blue square form
  and a form of text on a layer the default configuration turns off: the
  DOCX's pictures show red and no blue (as pdftocairo draws the page) and
  its text lacks the hidden layer's.
Exit 77 when reportlab or pikepdf is missing.
"""
import html
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77
CM = 72 / 2.54
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def make_forms(path):
    from reportlab.lib import colors
    from reportlab.pdfgen import canvas
    c = canvas.Canvas(path, pagesize=(612, 792))
    c.beginForm("textform")
    c.setFillColor(colors.lightgrey)
    c.rect(60, 560, 300, 160, fill=1, stroke=0)
    c.setFillColor(colors.black)
    t = c.beginText(72, 700)
    t.setFont("Times-Roman", 11)
    for i in range(8):
        t.textLine("Line %d of text painted inside a form XObject." % (i + 1))
    c.drawText(t)
    c.endForm()
    c.beginForm("art")
    c.setFillColor(colors.red)
    c.circle(450, 300, 60, fill=1, stroke=0)
    c.setFillColor(colors.blue)
    c.rect(380, 200, 140, 30, fill=1, stroke=0)
    c.endForm()
    c.saveState()
    c.translate(20, -30)
    c.doForm("textform")
    c.restoreState()
    c.doForm("art")
    c.setFont("Helvetica", 11)
    c.drawString(72, 100, "Direct page text outside the forms.")
    c.save()


def make_nested(path):
    import pikepdf
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    lines = b"".join(b"BT /F1 20 Tf 40 %d Td (Inner form line %d says hello) Tj ET\n" % (400 - 30 * i, i + 1)
                     for i in range(5))
    inner = pikepdf.Stream(pdf, lines)
    inner.Type = pikepdf.Name.XObject
    inner.Subtype = pikepdf.Name.Form
    inner.BBox = [0, 0, 600, 500]
    inner.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    inner = pdf.make_indirect(inner)
    outer = pikepdf.Stream(pdf, b"q 0.5 0 0 0.5 0 0 cm /In Do Q\nBT /F1 12 Tf 0 300 Td (Outer form line) Tj ET\n")
    outer.Type = pikepdf.Name.XObject
    outer.Subtype = pikepdf.Name.Form
    outer.BBox = [0, 0, 600, 600]
    outer.Matrix = [1, 0, 0, 1, 100, 200]
    outer.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(In=inner), Font=pikepdf.Dictionary(F1=font))
    outer = pdf.make_indirect(outer)
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792]))
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Out=outer))
    page.obj.Contents = pdf.make_stream(b"q 1 0 0 1 20 40 cm /Out Do Q\n")
    pdf.pages.append(page)
    pdf.save(path)


def make_layers(path):
    import pikepdf
    pdf = pikepdf.new()
    visible = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name="Visible layer"))
    hidden = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name="Hidden layer"))
    pdf.Root.OCProperties = pikepdf.Dictionary(OCGs=[visible, hidden],
                                               D=pikepdf.Dictionary(ON=[visible], OFF=[hidden]))
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))

    def form(content, layer, resources=None):
        stream = pikepdf.Stream(pdf, content)
        stream.Type = pikepdf.Name.XObject
        stream.Subtype = pikepdf.Name.Form
        stream.BBox = [0, 0, 612, 792]
        stream.OC = layer
        stream.Resources = resources or pikepdf.Dictionary()
        return pdf.make_indirect(stream)

    red = form(b"1 0 0 rg 100 500 150 150 re f", visible)
    blue = form(b"0 0 1 rg 300 500 150 150 re f", hidden)
    secret = form(b"BT /F 14 Tf 100 300 Td (Secret text on the hidden layer) Tj ET", hidden,
                  pikepdf.Dictionary(Font=pikepdf.Dictionary(F=font)))
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792]))
    page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(R=red, B=blue, S=secret),
                                            Font=pikepdf.Dictionary(F=font))
    page.obj.Contents = pdf.make_stream(b"/R Do /B Do /S Do BT /F 12 Tf 100 200 Td (Plain page text) Tj ET")
    pdf.pages.append(page)
    pdf.save(path)


def colour_counts(images):
    """Pixels clearly red and clearly blue over the images."""
    red = blue = 0
    for image in images:
        for p in image.convert("RGBA").getdata():
            if p[3] > 0 and p[0] > 200 and p[2] < 60:
                red += 1
            elif p[3] > 0 and p[2] > 200 and p[0] < 60:
                blue += 1
    return red, blue


def body_text(docx):
    body = zipfile.ZipFile(docx).read("word/document.xml").decode("utf-16")
    return html.unescape("".join(re.findall(r"<w:t>([^<]*)</w:t>", body)))


def media(docx):
    return [n for n in zipfile.ZipFile(docx).namelist() if n.startswith("word/media/")]


def words_with_places(pdf):
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    return [(html.unescape(m.group(5)), (float(m.group(1)) + float(m.group(3))) / 2,
             (float(m.group(2)) + float(m.group(4))) / 2)
            for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>',
                                 out)]


def convert(docprobe, pdf, docx):
    result = subprocess.run([docprobe, "convert-word", pdf, docx], capture_output=True, text=True)
    check("result 0x0" in result.stdout, "convert-word %s: %s" % (os.path.basename(pdf), result.stdout[-200:]))


def main():
    docprobe = sys.argv[1]
    try:
        import pikepdf  # noqa: F401
        import reportlab  # noqa: F401
    except ImportError:
        print("reportlab or pikepdf is missing")
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        forms = os.path.join(work, "forms.pdf")
        make_forms(forms)
        docx = os.path.join(work, "forms.docx")
        convert(docprobe, forms, docx)
        text = body_text(docx)
        for i in range(8):
            check("Line %d of text painted inside a form XObject." % (i + 1) in text, "form line %d as text" % (i + 1))
        check("Direct page text outside the forms." in text, "the page's own text")
        pictures = media(docx)
        check(len(pictures) == 1, "one picture (the graphics-only form), not %d" % len(pictures))
        try:
            from PIL import Image
        except ImportError:
            print("PIL is missing: the picture's pixels are not looked at")
        else:
            if pictures:
                image = Image.open(io.BytesIO(zipfile.ZipFile(docx).read(pictures[0]))).convert("RGBA")
                opaque = sum(1 for p in image.getdata() if p[3] == 255)
                check(opaque > image.width * image.height // 3, "the form's picture is opaque where it paints")

        nested = os.path.join(work, "nested.pdf")
        make_nested(nested)
        docx = os.path.join(work, "nested.docx")
        convert(docprobe, nested, docx)
        text = body_text(docx)
        check("Outer form line" in text, "the outer form's text")
        for i in range(5):
            check("Inner form line %d says hello" % (i + 1) in text, "the nested form's line %d" % (i + 1))
        check(not media(docx), "no picture for forms that draw text")
        if shutil.which("soffice") and shutil.which("pdftotext"):
            profile = os.path.join(work, "profile")
            laid_out = os.path.join(work, "laid-out")
            subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                            "--outdir", laid_out, docx], capture_output=True, timeout=120)
            result_pdf = os.path.join(laid_out, "nested.pdf")
            source = words_with_places(nested)
            placed = words_with_places(result_pdf)
            near = 0
            for word, x, y in source:
                if any(w == word and ((x - u) ** 2 + (y - v) ** 2) ** 0.5 <= CM for w, u, v in placed):
                    near += 1
            check(near == len(source), "%d of %d words of the nested forms within 1 cm" % (near, len(source)))
        else:
            print("LibreOffice or poppler missing: the places are not checked")
        layers = os.path.join(work, "layers.pdf")
        make_layers(layers)
        docx = os.path.join(work, "layers.docx")
        convert(docprobe, layers, docx)
        text = body_text(docx)
        check("Plain page text" in text, "the page's own text beside the layers")
        check("Secret" not in text, "no text of the hidden layer")
        try:
            from PIL import Image
        except ImportError:
            print("PIL is missing: the layers' pictures are not looked at")
        else:
            archive = zipfile.ZipFile(docx)
            red, blue = colour_counts(Image.open(io.BytesIO(archive.read(n))) for n in media(docx))
            check(red > 10000 and blue == 0, "the DOCX's pictures: %d red, %d blue pixels" % (red, blue))
            if shutil.which("pdftocairo"):
                subprocess.run(["pdftocairo", "-png", "-singlefile", "-r", "72", layers,
                                os.path.join(work, "layers")], check=True)
                red, blue = colour_counts([Image.open(os.path.join(work, "layers.png"))])
                check(red > 10000 and blue == 0, "pdftocairo draws the layers otherwise: %d red, %d blue" % (red, blue))
    print("%d faults" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
