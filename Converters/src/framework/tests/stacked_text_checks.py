#!/usr/bin/python3
"""Thousands of words shown at one spot, between two short paragraphs, through
the words of the page and the Word and Excel converters (`docprobe`).

  stacked_text_checks.py DOCPROBE

Every command must finish within its time limit, and none may lose or repeat
text: the words of the page are the words drawn, each once, and the
characters of the document and of the workbook are those drawn. The pile
itself is one text frame in the document and one cell in the workbook, whose
text is the stacked words whole, in the order drawn (not their glyphs
interleaved). The fixture is made at test time with pikepdf."""

import collections
import re
import subprocess
import sys
import tempfile
import time
import zipfile

import pikepdf

STACKED = 4000
ABOVE = "the text above them"
BELOW = "lines under the pile"
# Each command, even under the sanitizers; the quadratic line search took
# minutes on this page before.
LIMIT = 60
FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        FAILURES.append(what)


def make_fixture(path):
    lines = ["BT /F 11 Tf 72 %d Td (%s) Tj ET" % (700 - 14 * i, ABOVE) for i in range(3)]
    lines += ["BT /F 10 Tf 100 400 Td (word%d) Tj ET" % i for i in range(STACKED)]
    lines += ["BT /F 11 Tf 72 %d Td (%s) Tj ET" % (200 - 14 * i, BELOW) for i in range(3)]
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792], Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F=font)),
        Contents=pdf.make_stream("\n".join(lines).encode()))))
    pdf.save(path)


def drawn_words():
    return [w for _ in range(3) for w in ABOVE.split()] + ["word%d" % i for i in range(STACKED)] + \
        [w for _ in range(3) for w in BELOW.split()]


def characters(texts):
    return collections.Counter(c for text in texts for c in text if not c.isspace())


def pile_words_in_order(texts, what):
    found = [w for w in " ".join(texts).split() if re.fullmatch(r"word\d+", w)]
    check(found == ["word%d" % i for i in range(STACKED)],
          "%s holds the %d stacked words whole, in the order drawn (got %d)" % (what, STACKED, len(found)))


def run(what, command):
    start = time.monotonic()
    try:
        result = subprocess.run(command, capture_output=True, timeout=LIMIT)
    except subprocess.TimeoutExpired:
        check(False, "%s finishes within %d s" % (what, LIMIT))
        return None
    seconds = time.monotonic() - start
    check(result.returncode == 0, "%s succeeds (exit %d) in %.1f s" % (what, result.returncode, seconds))
    return result if result.returncode == 0 else None


def xml_text(data, pattern):
    text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8")
    return [re.sub(r"<[^>]*>", "", m) for m in re.findall(pattern, text, re.S)]


def main():
    docprobe = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        pdf = work + "/stacked.pdf"
        make_fixture(pdf)
        expected = drawn_words()

        words = run("words", [docprobe, "words", pdf, "1"])
        if words:
            found = [line.split(" ", 7)[7] for line in words.stdout.decode().splitlines() if line.count(" ") >= 7]
            check(collections.Counter(found) == collections.Counter(expected),
                  "the page's words are the %d drawn, each once (got %d)" % (len(expected), len(found)))

        if run("convert-word", [docprobe, "convert-word", pdf, work + "/stacked.docx", "--temp", work]):
            with zipfile.ZipFile(work + "/stacked.docx") as docx:
                data = docx.read("word/document.xml")
                body = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8")
                texts = xml_text(data, r"<w:t(?:\s[^>]*)?>(.*?)</w:t>")
            check(characters(texts) == characters(expected), "the document holds the characters drawn, each once")
            pile_words_in_order(texts, "the document")
            check(body.count("<v:shape ") <= 3, "the pile is not a frame per word (%d frames)" % body.count("<v:shape "))

        if run("convert-excel", [docprobe, "convert-excel", pdf, work + "/stacked.xml", "--temp", work]):
            with open(work + "/stacked.xml", "rb") as sheet:
                texts = xml_text(sheet.read(), r"<ss:Data[^>]*>(.*?)</ss:Data>")
            check(characters(texts) == characters(expected), "the workbook holds the characters drawn, each once")
            pile_words_in_order(texts, "the workbook")
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
