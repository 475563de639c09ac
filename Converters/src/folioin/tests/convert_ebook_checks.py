#!/usr/bin/python3
"""docprobe convert-ebook judged by outside tools.

One markdown source (three chapters, a table, an internal and an external
link, a PNG with alpha and a 200 x 100 JPEG) becomes an EPUB 3, a FictionBook,
an HTML and a plain-text book through pandoc; each is converted and the PDF
is checked with qpdf, pdfinfo, pdftotext (its words against `pandoc -t
plain`), pdffonts, and with --links-images also pdfimages and pikepdf. Then
one and three workers, the saves of a 650-page book, cancellation, an
encrypted EPUB, random bytes, and hostile books.

  convert_ebook_checks.py DOCPROBE [--links-images]
"""
import difflib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from PIL import Image

DOCPROBE = sys.argv[1]
LINKS_IMAGES = "--links-images" in sys.argv[2:]
APP = "Folioin Check"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*command, **kw):
    return subprocess.run(command, capture_output=True, text=True, **kw)


def convert(book, out, *options, temp=None):
    args = [DOCPROBE, "convert-ebook", book, out, "--app-name", APP]
    if temp:
        args += ["--temp", temp]
    result = run(*args, *options)
    lines = result.stdout.splitlines()
    code = lines[-1] if lines and lines[-1].startswith("result ") else "none"
    return code, lines, result.stderr


def words(text):
    return re.findall(r"\w+", text.lower())


MARKDOWN = """# Chapter One {#chapter-one}

The first chapter opens the book. It points ahead to [the third chapter](#chapter-three)
and out to [the example site](https://example.org/caf\u00e9).

![A picture with alpha](alpha.png)

| Name  | Value |
|-------|-------|
| north | 12    |
| south | 34    |

# Chapter Two {#chapter-two}

The second chapter carries a photograph.

![A photograph](photo.jpg)

PARAGRAPHS

# Chapter Three {#chapter-three}

The third chapter closes the book with a few last words.
"""


def make_source(folder):
    filler = "\n\n".join(
        "Paragraph %d of the middle chapter says a little more, so that the book runs over several pages." % i
        for i in range(1, 60))
    with open(os.path.join(folder, "book.md"), "w") as f:
        f.write(MARKDOWN.replace("PARAGRAPHS", filler))
    alpha = Image.new("RGBA", (200, 100), (200, 30, 30, 255))
    for x in range(200):
        for y in range(50, 100):
            alpha.putpixel((x, y), (30, 30, 200, x))
    alpha.save(os.path.join(folder, "alpha.png"), dpi=(96, 96))
    photo = Image.new("RGB", (200, 100), (40, 160, 40))
    photo.save(os.path.join(folder, "photo.jpg"), dpi=(96, 96), quality=90)


def make_books(folder):
    md = os.path.join(folder, "book.md")
    books = {}
    for name, fmt, extra in (("book.epub", "epub3", []), ("book.fb2", "fb2", []),
                             ("book.html", "html", ["--standalone", "--metadata", "title=Book"]),
                             ("book.txt", "plain", [])):
        path = os.path.join(folder, name)
        result = run("pandoc", md, "-f", "markdown", "-t", fmt, "-o", path, *extra, cwd=folder)
        check(result.returncode == 0, "pandoc %s: %s" % (fmt, result.stderr))
        books[name] = path
    plain = run("pandoc", md, "-f", "markdown", "-t", "plain", cwd=folder).stdout
    return books, plain


def check_pdf(name, pdf, plain):
    qpdf = run("qpdf", "--check", pdf)
    check(qpdf.returncode == 0 and "WARNING" not in qpdf.stdout + qpdf.stderr, "%s: qpdf --check: %s" %
          (name, qpdf.stdout[-300:] + qpdf.stderr[-300:]))
    info = run("pdfinfo", pdf).stdout
    check("Page size:       612 x 792 pts" in info, "%s: page size: %s" % (name, info))
    user = run("id", "-un").stdout.strip()
    check(re.search(r"^Author:\s+%s$" % re.escape(user), info, re.M), "%s: Author is not %s" % (name, user))
    for key in ("Creator", "Producer"):
        check(re.search(r"^%s:\s+%s$" % (key, APP), info, re.M), "%s: %s is not %s" % (name, key, APP))
    text = run("pdftotext", pdf, "-").stdout
    ratio = difflib.SequenceMatcher(None, words(plain), words(text), autojunk=False).ratio()
    print("%s: words ratio %.3f" % (name, ratio))
    check(ratio >= 0.95, "%s: the words match pandoc's plain text at %.3f" % (name, ratio))
    fonts = run("pdffonts", pdf).stdout.splitlines()[2:]
    check(fonts and all(line.split()[-5] == "yes" for line in fonts), "%s: a font not embedded:\n%s" %
          (name, "\n".join(fonts)))
    if LINKS_IMAGES and not name.endswith(".txt"):
        check_images_and_links(name, pdf)


def check_images_and_links(name, pdf):
    rows = [line.split() for line in run("pdfimages", "-list", pdf).stdout.splitlines()[2:]]
    # page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    images = [r for r in rows if r[2] == "image"]
    masks = [r for r in rows if r[2] == "smask"]
    check(any(r[3] == "200" and r[4] == "100" for r in images), "%s: no 200 x 100 image: %s" % (name, rows))
    check(len(masks) == 1 and masks[0][3] == "200", "%s: one soft mask expected: %s" % (name, rows))
    check(all(r[12] == "96" and r[13] == "96" for r in images), "%s: images not at 96 ppi: %s" % (name, rows))
    import pikepdf
    with pikepdf.open(pdf) as doc:
        pages = [p.objgen for p in doc.pages]
        uris, targets = [], []
        for page in doc.pages:
            for annot in page.get("/Annots", []):
                if annot.get("/Subtype") != "/Link" or "/A" not in annot:
                    continue
                action = annot.A
                if action.S == "/URI":
                    uris.append(str(action.URI))
                elif action.S == "/GoTo":
                    target = action.D[0]
                    check(isinstance(target, pikepdf.Dictionary), "%s: a go-to names a page number" % name)
                    if isinstance(target, pikepdf.Dictionary):
                        targets.append(pages.index(target.objgen))
        check("https://example.org/caf%C3%A9" in uris, "%s: the URI link: %s" % (name, uris))
        check(targets, "%s: no go-to link" % name)
        for index in targets:
            text = run("pdftotext", "-f", str(index + 1), "-l", str(index + 1), pdf, "-").stdout
            check(text.lstrip().startswith("Chapter Three"), "%s: the go-to's page begins %r" % (name, text[:40]))


def main():
    work = tempfile.mkdtemp(prefix="convert-ebook-")
    try:
        make_source(work)
        books, plain = make_books(work)
        for name, book in books.items():
            temp = os.path.join(work, "temp-" + name)
            os.mkdir(temp)
            pdf = os.path.join(work, name + ".pdf")
            code, lines, errors = convert(book, pdf, temp=temp)
            check(code == "result 0x0", "%s: %s %s" % (name, code, errors[-500:]))
            check(lines.count("end 0") == 1, "%s: End not once" % name)
            if code == "result 0x0":
                check_pdf(name, pdf, plain)
            check(os.listdir(temp) == [], "%s: left in the temporary folder: %s" % (name, os.listdir(temp)))

        # One and three workers write the same text.
        texts = []
        for workers in ("1", "3"):
            pdf = os.path.join(work, "workers-%s.pdf" % workers)
            code, _, _ = convert(books["book.epub"], pdf, "--workers", workers)
            check(code == "result 0x0", "--workers %s: %s" % (workers, code))
            texts.append(run("pdftotext", pdf, "-").stdout)
        check(texts[0] == texts[1] and texts[0].strip(), "one and three workers differ")

        # 650 pages of numbered lines on one worker: saved at 300, 600 and
        # at the end, in order.
        long_book = os.path.join(work, "long.txt")
        lines_per_page = 61
        with open(long_book, "w") as f:
            for i in range(1, 650 * lines_per_page + 1):
                f.write("Numbered line %d\n" % i)
        pdf = os.path.join(work, "long.pdf")
        code, lines, _ = convert(long_book, pdf, "--workers", "1", "--trace-saves")
        check(code == "result 0x0", "650 pages: %s" % code)
        saves = [line for line in lines if line.startswith("save ")]
        pages = int(re.search(r"^Pages:\s+(\d+)", run("pdfinfo", pdf).stdout, re.M).group(1))
        print("long book: %d pages, saves %s" % (pages, saves))
        check(pages >= 601, "the long book has %d pages" % pages)
        check(saves[:3] == ["save 0 300", "save 0 600", "save 0 %d" % pages], "saves: %s" % saves)
        numbers = [int(n) for n in re.findall(r"Numbered line (\d+)", run("pdftotext", pdf, "-").stdout)]
        check(numbers == list(range(1, 650 * lines_per_page + 1)), "the numbered lines are not all in order")

        # Failures.
        locked = os.path.join(work, "locked.epub")
        shutil.copy(books["book.epub"], locked)
        with zipfile.ZipFile(locked, "a") as z:
            z.writestr("META-INF/encryption.xml",
                       '<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" '
                       'xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData>'
                       '<enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes256-cbc"/>'
                       '<enc:CipherData><enc:CipherReference URI="EPUB/text/ch001.xhtml"/></enc:CipherData>'
                       '</enc:EncryptedData></encryption>')
        noise = os.path.join(work, "noise.txt")
        with open(noise, "wb") as f:
            f.write(random.Random(7).randbytes(65536))
        temp = os.path.join(work, "temp-failures")
        os.mkdir(temp)
        for label, book, out, options, expected in (
                ("encrypted EPUB", locked, os.path.join(work, "locked.pdf"), [], "result 0xD0003"),
                ("random bytes", noise, os.path.join(work, "noise.pdf"), [], "result 0xD0002"),
                ("cancel at 2", books["book.epub"], os.path.join(work, "cancel.pdf"), ["--cancel-at", "2"],
                 "result 0xD0002"),
                ("missing folder", books["book.epub"], os.path.join(work, "no", "such", "out.pdf"), [],
                 "result 0xD0002")):
            code, lines, _ = convert(book, out, *options, temp=temp)
            check(code == expected, "%s: %s, not %s" % (label, code, expected))
            check(lines.count("end 0") == 1 and lines[-2] == "end 0", "%s: End not once and last" % label)
            check(os.listdir(temp) == [], "%s: left in the temporary folder: %s" % (label, os.listdir(temp)))
        check(not os.path.exists(os.path.join(work, "no")), "a missing output folder was made")

        # Cancelled at every question: after each page, after the workers
        # and after the final save; every run fails and ends once.
        pdf = os.path.join(work, "stages.pdf")
        pages = int(re.search(r"^Pages:\s+(\d+)", run("pdfinfo", os.path.join(work, "book.html.pdf")).stdout,
                              re.M).group(1))
        for stage in range(1, pages + 3):
            code, lines, _ = convert(books["book.html"], pdf, "--workers", "3", "--cancel-at", str(stage), temp=temp)
            check(code == "result 0xD0002", "cancel at %d: %s" % (stage, code))
            check(lines.count("end 0") == 1, "cancel at %d: End not once" % stage)
            check(os.listdir(temp) == [], "cancel at %d: left %s" % (stage, os.listdir(temp)))
        code, _, _ = convert(books["book.html"], pdf, "--workers", "3", "--cancel-at", str(pages + 3), temp=temp)
        check(code == "result 0x0", "asked %d times, never cancelled: %s" % (pages + 2, code))

        check_hostile_books(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("convert-ebook checks passed")
    return 0


def check_hostile_books(work):
    """Corrupt and huge images, a font FreeType rejects, a 10 KB href and a
    link to a missing id: converted without a crash."""
    folder = os.path.join(work, "hostile")
    os.mkdir(folder)
    with open(os.path.join(folder, "corrupt.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 8)
    # 30000 x 30000 pixels declared, a few bytes stored.
    Image.new("1", (30000, 30000)).save(os.path.join(folder, "huge.png"), optimize=True)
    href = "https://example.org/" + "a" * 10240
    page = ('<html><head><style>@font-face { font-family: "Broken"; src: url(broken.ttf); }\n'
            'p.broken { font-family: "Broken"; }</style></head><body>'
            '<h1>Hostile</h1><p><img src="corrupt.png"/> corrupt image</p>'
            '<p><img src="huge.png"/> huge image</p>'
            '<p class="broken">text in a rejected font</p>'
            '<p><a href="%s">a long address</a> and <a href="#nowhere">a missing target</a></p>'
            '</body></html>' % href)
    epub = os.path.join(folder, "hostile.epub")
    with zipfile.ZipFile(epub, "w") as z:
        z.writestr("mimetype", "application/epub+zip", zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml",
                   '<?xml version="1.0"?><container version="1.0" '
                   'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                   '<rootfile full-path="content.opf" media-type="application/oebps-package+xml"/>'
                   '</rootfiles></container>')
        z.writestr("content.opf",
                   '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0">'
                   '<metadata/><manifest><item id="c" href="page.xhtml" media-type="application/xhtml+xml"/>'
                   '<item id="f" href="broken.ttf" media-type="font/ttf"/></manifest>'
                   '<spine><itemref idref="c"/></spine></package>')
        z.writestr("page.xhtml", page.replace("<html>", '<html xmlns="http://www.w3.org/1999/xhtml">'))
        z.writestr("broken.ttf", b"\x00\x01\x00\x00" + bytes(range(256)) * 4)
        z.write(os.path.join(folder, "corrupt.png"), "corrupt.png")
        z.write(os.path.join(folder, "huge.png"), "huge.png")
    html = os.path.join(folder, "hostile.html")
    with open(html, "w") as f:
        f.write(page)
    for book in (epub, html):
        pdf = book + ".pdf"
        code, lines, errors = convert(book, pdf)
        check(code == "result 0x0", "%s: %s %s" % (os.path.basename(book), code, errors[-300:]))
        if code == "result 0x0":
            text = run("pdftotext", pdf, "-").stdout
            check("text in a rejected font" in " ".join(text.split()), "%s: text lost: %r" % (book, text[:200]))
            check(run("qpdf", "--check", pdf).returncode == 0, "%s: qpdf --check" % book)


if __name__ == "__main__":
    sys.exit(main())
