#!/usr/bin/python3
"""Makes the PDFs of the main-flow checks: a two-column page, a page of
paragraphs, a heading and indented lines, and three pages each with a
number too narrow for the flow.

  make_flow_fixtures.py OUTDIR
"""
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.pdfgen import canvas
from reportlab.platypus import BaseDocTemplate, Frame, PageTemplate, Paragraph, SimpleDocTemplate

WORDS = ("alpha beta gamma delta epsilon zeta theta iota kappa lambda omicron sigma tau upsilon phi chi psi "
         "omega").split()


def text(seed, count):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] + str((seed + i) % 10) for i in range(count))


def two_columns(path):
    styles = getSampleStyleSheet()
    width, height = A4
    gap = 36
    column = (width - 2 * 72 - gap) / 2
    frames = [Frame(72, 72, column, height - 144, id="left"),
              Frame(72 + column + gap, 72, column, height - 144, id="right")]
    doc = BaseDocTemplate(path, pagesize=A4, pageTemplates=[PageTemplate(frames=frames)])
    story = [Paragraph("left%d " % i + text(i, 40), styles["BodyText"]) for i in range(6)]
    story += [Paragraph("right%d " % i + text(i + 50, 40), styles["BodyText"]) for i in range(6)]
    doc.build(story)


def paragraphs(path):
    styles = getSampleStyleSheet()
    doc = SimpleDocTemplate(path, pagesize=A4)
    story = [Paragraph("Heading of the page", styles["Heading1"])]
    for i in range(8):
        story.append(Paragraph(text(i, 30 + i * 5), styles["BodyText"]))
    doc.build(story)


def numbered(path):
    """A number narrower than half an inch is floating, not flow text: each
    page holds a block of floating objects before its flow."""
    c = canvas.Canvas(path, pagesize=A4)
    for page in range(3):
        c.setFont("Helvetica", 10)
        c.drawString(72, 790, "Page %d begins with this line, and its number stands alone" % page)
        c.drawString(72, 770, "under it, narrower than half an inch:")
        c.drawString(300, 770, "%d" % (page + 1))
        c.drawString(72, 750, "and the text goes on after the number of page %d" % page)
        c.showPage()
    c.save()


if __name__ == "__main__":
    two_columns(sys.argv[1] + "/two-columns.pdf")
    paragraphs(sys.argv[1] + "/paragraphs.pdf")
    numbered(sys.argv[1] + "/numbered.pdf")
