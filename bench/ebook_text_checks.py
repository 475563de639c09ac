#!/usr/bin/python3
"""Text checks of an e-book converted to PDF, for bench/ebook-convert-bench.sh.

  ebook_text_checks.py info FILE.info.gz OUT.html   an HTML book made from an
      info manual in the texinfo manner: paragraphs keep the two spaces after
      a sentence, indented blocks become <pre>
  ebook_text_checks.py judge BOOK.html OUT.pdf      prints the share of the
      book's words that pdftotext finds (in order, by a word diff), and the
      share of consecutive text lines on a page whose boxes overlap
"""
import difflib
import gzip
import html
import re
import subprocess
import sys


def make_info_book(info, out):
    with gzip.open(info, "rt", errors="replace") as f:
        text = f.read()
    parts = ["<html><head><title>manual</title></head><body>"]
    for block in text.split("\n\n"):
        if not block.strip() or "\x1f" in block:
            continue
        # Index entries carry info's own control codes.
        block = re.sub(r"\x00\x08\[index\x00\x08\]|[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]", "", block)
        tag = "pre" if block.startswith("     ") else "p"
        parts.append("<%s>%s</%s>" % (tag, html.escape(block), tag))
    parts.append("</body></html>")
    with open(out, "w") as f:
        f.write("\n".join(parts))


def words(text):
    return re.findall(r"[A-Za-z0-9]+", text)


def judge(book, pdf):
    with open(book, errors="replace") as f:
        source = words(html.unescape(re.sub(r"<[^>]+>", " ", re.sub(r"<title>.*?</title>", "", f.read()))))
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
    got = words(out)
    matcher = difflib.SequenceMatcher(None, source, got, autojunk=False)
    kept = sum(block.size for block in matcher.get_matching_blocks())
    # Lines from pdftotext's boxes: words of one line share their top.
    bbox = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    pairs = overlapping = 0
    for page in bbox.split("<page ")[1:]:
        lines = {}
        for m in re.finditer(r'yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)"', page):
            top, bottom = float(m.group(1)), float(m.group(2))
            key = round(top, 1)
            lines[key] = max(lines.get(key, bottom), bottom)
        tops = sorted(lines)
        for a, b in zip(tops, tops[1:]):
            pairs += 1
            if b < lines[a] - 0.5:
                overlapping += 1
    print("words kept %.4f (%d of %d); overlapping line pairs %.2f%% (%d of %d)"
          % (kept / max(len(source), 1), kept, len(source), 100.0 * overlapping / max(pairs, 1), overlapping, pairs))


if __name__ == "__main__":
    if sys.argv[1] == "info":
        make_info_book(sys.argv[2], sys.argv[3])
    else:
        judge(sys.argv[2], sys.argv[3])
