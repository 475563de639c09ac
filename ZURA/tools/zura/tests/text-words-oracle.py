#!/usr/bin/env python3
"""`zura text` and `zura search` on small pages made here with pikepdf, each
of a shape that once read wrong, against the words pdftotext and
`mutool draw -F txt` read on the same page (as bags of words):

- forms: text drawn inside form XObjects (a form used twice, at two places
  and through its own /Matrix, a form inside a form, a form inside marked
  content, a form drawn off the page) is read where each use draws it, as
  the page's own text is; `zura search` finds a word of a form.

usage: text-words-oracle.py ZURA WORKDIR
"""
import collections
import os
import subprocess
import sys

import pikepdf

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, timeout=120):
    result = subprocess.run(args, capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(args[:2]), result.returncode, result.stderr[:300]))
    return result.stdout.decode("utf-8", "replace")


def bags(zura, path, page=1):
    p = str(page)
    ours = collections.Counter(run([zura, "text", path, "-p", p, "-q"]).split())
    poppler = collections.Counter(run(["pdftotext", "-q", "-f", p, "-l", p, path, "-"]).split())
    mupdf = collections.Counter(run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path, p]).split())
    return ours, poppler, mupdf


def helvetica(pdf):
    return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica,
                                                Encoding=pikepdf.Name.WinAnsiEncoding))


def form(pdf, content, resources, matrix=None):
    stream = pdf.make_stream(content.encode("latin-1"))
    stream.Type = pikepdf.Name.XObject
    stream.Subtype = pikepdf.Name.Form
    stream.BBox = [0, 0, 1000, 1000]
    stream.Resources = resources
    if matrix:
        stream.Matrix = matrix
    return stream


def forms(zura, work):
    path = os.path.join(work, "forms.pdf")
    pdf = pikepdf.new()
    fonts = pikepdf.Dictionary(F1=helvetica(pdf))
    inner = form(pdf, "BT /F1 10 Tf 0 0 Td (nested inner words) Tj ET", pikepdf.Dictionary(Font=fonts))
    stamp = form(pdf, "BT /F1 12 Tf 0 0 Td (stamped twice) Tj ET 1 0 0 1 0 -30 cm /Inner Do",
                 pikepdf.Dictionary(Font=fonts, XObject=pikepdf.Dictionary(Inner=inner)), matrix=[1, 0, 0, 1, 10, 0])
    marked = form(pdf, "BT /F1 12 Tf 0 0 Td (marked form text) Tj ET", pikepdf.Dictionary(Font=fonts))
    away = form(pdf, "BT /F1 12 Tf 0 0 Td (never seen) Tj ET", pikepdf.Dictionary(Font=fonts))
    content = ("BT /F1 12 Tf 72 700 Td (The page's own line) Tj ET\n"
               "q 1 0 0 1 72 600 cm /Stamp Do Q\n"
               "q 1 0 0 1 300 400 cm /Stamp Do Q\n"
               "/Span << /MCID 0 >> BDC q 1 0 0 1 72 300 cm /Marked Do Q EMC\n"
               "q 1 0 0 1 900 300 cm /Away Do Q\n")
    page = pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
        Resources=pikepdf.Dictionary(Font=fonts, XObject=pikepdf.Dictionary(Stamp=stamp, Marked=marked, Away=away)),
        Contents=pdf.make_stream(content.encode("latin-1")))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)
    ours, poppler, mupdf = bags(zura, path)
    expected = collections.Counter("The page's own line stamped twice stamped twice nested inner words nested inner "
                                   "words marked form text".split())
    check(ours == expected, "forms: %s, not %s" % (sorted(ours.elements()), sorted(expected.elements())))
    check(poppler == expected and mupdf == expected,
          "forms: the peers read %s and %s" % (sorted(poppler.elements()), sorted(mupdf.elements())))
    found = run([zura, "search", path, "inner", "-q"])
    check(found.count("nested inner words") == 2, "forms: zura search for a form's word gives %r" % found)


def groff_spacing(zura, work):
    # groff through Ghostscript joins letters it kerns with text-positioning
    # moves and spacings: "Ke x" shown with -2.15 word and -0.25 character
    # spacing moves the pen 0.1 point across its space, and the next piece
    # starts where the last glyph ends, with the word spacing still set.
    # pdftotext reads one word each; a justified line's narrowed spaces
    # still part words.
    path = os.path.join(work, "groff-spacing.pdf")
    pdf = pikepdf.new()
    times = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                 BaseFont=pikepdf.Name("/Times-Roman"),
                                                 Encoding=pikepdf.Name.WinAnsiEncoding))
    content = ("BT /R7 10 Tf 72 700 Td -0.25 Tc -2.15 Tw (Ke x)Tj 0 Tc 16.2602 0 Td (Algorithms)Tj\n"
               "-16.2602 -12 Td (LogLe)Tj -0.15 Tc 26.4102 0 Td (ve)Tj 0 Tc 9.28984 0 Td (l)Tj\n"
               "-35.7 -12 Td -0.5 Tw (a justified line of words)Tj ET\n")
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(R7=times)),
                              Contents=pdf.make_stream(content.encode("latin-1")))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)
    ours, poppler, _ = bags(zura, path)
    expected = collections.Counter("KexAlgorithms LogLevel a justified line of words".split())
    check(ours == expected, "groff spacing: %s, not %s" % (sorted(ours.elements()), sorted(expected.elements())))
    check(poppler == expected, "groff spacing: pdftotext reads %s" % sorted(poppler.elements()))
    found = run([zura, "search", path, "KexAlgorithms", "-q"])
    check("KexAlgorithms" in found, "groff spacing: zura search for the joined word gives %r" % found)


def fanout(zura, work):
    # Forms 40 deep, each drawing the next twice: 2^40 uses if followed
    # all the way. The walk stops after as many uses as the page's drawing
    # makes, within seconds, with the text of the forms it reached.
    path = os.path.join(work, "fanout.pdf")
    pdf = pikepdf.new()
    fonts = pikepdf.Dictionary(F1=helvetica(pdf))
    inner = form(pdf, "BT /F1 10 Tf 0 0 Td (deepest) Tj ET", pikepdf.Dictionary(Font=fonts))
    for _ in range(40):
        inner = form(pdf, "q /Next Do Q q 1 0 0 1 1 0 cm /Next Do Q",
                     pikepdf.Dictionary(XObject=pikepdf.Dictionary(Next=pdf.make_indirect(inner))))
    content = "BT /F1 12 Tf 72 700 Td (top of the page) Tj ET q 1 0 0 1 72 600 cm /Top Do Q\n"
    page = pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
        Resources=pikepdf.Dictionary(Font=fonts, XObject=pikepdf.Dictionary(Top=pdf.make_indirect(inner))),
        Contents=pdf.make_stream(content.encode("latin-1")))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)
    text = run([zura, "text", path, "-q"], timeout=60)
    check(text.split()[:4] == "top of the page".split(), "fan-out: the page's own words first, not %r" % text[:80])


def main():
    zura, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for case in (forms, groff_spacing, fanout):
        try:
            case(zura, work)
        except Exception as error:  # a case that cannot run fails, the others still run
            check(False, "%s: %s" % (case.__name__, error))
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
