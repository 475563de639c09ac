#!/usr/bin/python3
"""convprobe ebook-layout against books pandoc and ebooklib make from one source.

The markdown source becomes an EPUB 3, a FictionBook, a standalone HTML page
and plain text with pandoc, and an EPUB 2 with an embedded font and two
images of the same file name with ebooklib; epubcheck must accept the EPUBs.
Each book must load, read in page order like `pandoc -t plain` of the source,
print the same bytes twice, start every chapter on a page of its own, give
the table's header cells their grey background, send the internal link to
the page of its heading and the external one to its address, and keep its
images within the text area. An EPUB encrypted with AES loads with 2, a
truncated one with another non-zero result. A paragraph with "hyphenate" on
at a narrow width ends its lines inside words only where pyphen's en_US
dictionary allows a break."""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "ebook", "book.md")
CHAPTERS = ["First Chapter", "Second Chapter", "Third Chapter"]
TEXT_WIDTH, TEXT_HEIGHT = 562, 732
EPUBCHECK = "/usr/share/java/epubcheck.jar"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def layout(probe, book, *extra):
    run = subprocess.run([probe, "ebook-layout", book, *extra], capture_output=True, timeout=300)
    return run.returncode, run.stdout.decode("utf-8")


def pages_of(output):
    """Per page, its records as lists of fields (text keeps its tab)."""
    pages = []
    for line in output.splitlines():
        if line.startswith("page "):
            pages.append([])
        elif pages:
            pages[-1].append(line)
    return pages


def words(text):
    result = []
    for word in text.split():
        word = re.sub(r"^\W+|\W+$", "", word)
        if word:
            result.append(word.lower())
    return result


def page_words(text_output):
    """The words of --text output in page order, line-end hyphens joined."""
    lines = [l for l in text_output.splitlines() if not re.match(r"^(load|pages|page|font) ", l)]
    joined = ""
    for line in lines:
        if joined.endswith("-") and re.search(r"\w-$", joined):
            joined = joined[:-1] + line
        else:
            joined += "\n" + line
    return words(joined)


def make_images(folder):
    from PIL import Image
    Image.new("RGB", (800, 300), (200, 30, 30)).save(os.path.join(folder, "red.png"))
    Image.new("RGB", (300, 900), (30, 30, 200)).save(os.path.join(folder, "blue.jpg"))


def make_epub2(folder):
    """An EPUB 2 with an embedded font and two images both named pic.png."""
    from ebooklib import epub
    import io
    from PIL import Image
    book = epub.EpubBook()
    book.set_identifier("sample-epub2")
    book.set_title("Second Sample")
    book.set_language("en")
    font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    with open(font, "rb") as f:
        book.add_item(epub.EpubItem(uid="font", file_name="fonts/Embedded.ttf",
                                    media_type="application/x-font-truetype", content=f.read()))
    css = epub.EpubItem(uid="css", file_name="style/book.css", media_type="text/css",
                        content=b"@font-face { font-family: 'Embedded Sans'; src: url(../fonts/Embedded.ttf); }\n"
                                b"p { font-family: 'Embedded Sans'; }\n")
    book.add_item(css)
    for name, colour in (("a", (250, 200, 0)), ("b", (0, 160, 80))):
        data = io.BytesIO()
        Image.new("RGB", (120, 80), colour).save(data, "PNG")
        book.add_item(epub.EpubItem(uid="pic" + name, file_name=f"images/{name}/pic.png",
                                    media_type="image/png", content=data.getvalue()))
    chapters = []
    for i, (title, folder_name) in enumerate((("Opening Words", "a"), ("Closing Words", "b"))):
        chapter = epub.EpubHtml(title=title, file_name=f"chap{i}.xhtml", lang="en")
        chapter.content = (f"<html><head><link rel='stylesheet' type='text/css' href='style/book.css'/></head>"
                           f"<body><h1>{title}</h1><p>Words of the {title.lower()} chapter in an embedded face.</p>"
                           f"<p><img src='images/{folder_name}/pic.png' alt='picture'/></p></body></html>")
        chapter.add_item(css)
        book.add_item(chapter)
        chapters.append(chapter)
    book.toc = chapters
    book.spine = chapters
    book.add_item(epub.EpubNcx())
    made = os.path.join(folder, "made.epub")
    epub.write_epub(made, book, {"epub3_pages": False})
    # ebooklib writes an EPUB 3 package; its EPUB 2 form differs in the
    # package version, its EPUB 3 attributes and the XHTML 1.1 doctype.
    path = os.path.join(folder, "second.epub")
    doctype = '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">'
    with zipfile.ZipFile(made) as zin, zipfile.ZipFile(path, "w") as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename.endswith(".opf"):
                text = data.decode("utf-8").replace('version="3.0"', 'version="2.0"')
                text = re.sub(r' prefix="[^"]*"', "", text)
                text = re.sub(r'<meta (property|name)="[^"]*"[^>]*?(/>|>[^<]*</meta>)', "", text)
                data = text.encode("utf-8")
            elif item.filename.endswith(".xhtml"):
                text = data.decode("utf-8")
                text = re.sub(r' (epub:prefix|xmlns:epub)="[^"]*"', "", text)
                text = re.sub(r"<!DOCTYPE[^>]*>", "", text)
                text = re.sub(r"(<\?xml[^>]*\?>)", r"\1" + doctype, text, count=1)
                data = text.encode("utf-8")
            zout.writestr(item, data)
    return path


def encrypted_copy(source, target):
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w") as zout:
        for item in zin.infolist():
            zout.writestr(item, zin.read(item.filename))
        zout.writestr("META-INF/encryption.xml",
                      '<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" '
                      'xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData>'
                      '<enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes128-cbc"/>'
                      '<enc:CipherData><enc:CipherReference URI="EPUB/text/ch001.xhtml"/></enc:CipherData>'
                      '</enc:EncryptedData></encryption>')


HYPHENATED_TEXT = (
    "Internationalization considerations demonstrate extraordinary hyphenation possibilities throughout "
    "documentation, accompanied by unquestionably comprehensive characterizations of representative "
    "establishments, notwithstanding overwhelmingly bureaucratic responsibilities. ") * 3


def check_hyphenation(probe, folder):
    """Every line that ends inside a word splits it where pyphen's en_US
    dictionary allows."""
    import pyphen
    dictionary = pyphen.Pyphen(lang="en_US")
    path = os.path.join(folder, "hyphens.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"<html><body><p style='hyphenate: auto; width: 120px'>{HYPHENATED_TEXT}</p></body></html>")
    code, output = layout(probe, path, "--text")
    lines = [l for l in output.splitlines() if not re.match(r"^(load|pages|page) ", l)]
    splits = 0
    for line, following in zip(lines, lines[1:]):
        match = re.search(r"(\w+)-$", line)
        if not match or not following:
            continue
        tail = re.match(r"\w+", following)
        word = match.group(1) + (tail.group(0) if tail else "")
        splits += 1
        allowed = dictionary.positions(word.lower())
        check(len(match.group(1)) in allowed, f"hyphenation: {match.group(1)}-{word[len(match.group(1)):]} "
                                              f"is not a break pyphen allows ({allowed})")
    check(splits >= 5, f"hyphenation: only {splits} hyphenated line ends")
    check(page_words(output) == words(HYPHENATED_TEXT), "hyphenation: the words do not read back joined")


def check_book(probe, path, expected_words, structured):
    name = os.path.basename(path)
    code, output = layout(probe, path)
    check(code == 0 and output.startswith("load 0\n"), f"{name}: does not load: {output[:80]!r}")
    code2, output2 = layout(probe, path)
    check(output == output2, f"{name}: two runs print different bytes")
    _, text = layout(probe, path, "--text")
    ratio = difflib.SequenceMatcher(None, page_words(text), expected_words, autojunk=False).ratio()
    check(ratio >= 0.95, f"{name}: words in page order match pandoc's plain text by {ratio:.3f}")
    pages = pages_of(output)
    for records in pages:
        for record in records:
            if record.startswith("image "):
                x, y, w, h = map(int, record.split()[1:5])
                check(w <= TEXT_WIDTH and h <= TEXT_HEIGHT, f"{name}: image {w}x{h} does not fit the text area")
    if not structured:
        return pages
    heading_pages = {}
    for index, records in enumerate(pages):
        texts = [r.split("\t", 1)[1].strip() for r in records if r.startswith("text ")]
        for chapter in CHAPTERS:
            if chapter in texts:
                heading_pages[chapter] = index
                check(texts[0] == chapter, f"{name}: {chapter!r} is not the first text of page {index}")
    check(sorted(heading_pages) == sorted(CHAPTERS), f"{name}: chapter headings found: {sorted(heading_pages)}")
    check(any(r.startswith("rect ") and r.endswith(" ffdddddd") for p in pages for r in p),
          f"{name}: no header-cell rectangle")
    links = [r.split() for p in pages for r in p if r.startswith("link ")]
    internal = [l for l in links if l[2] == "1"]
    external = [l for l in links if l[2] == "2"]
    check(internal and all(int(l[5]) == heading_pages.get("Third Chapter") for l in internal),
          f"{name}: internal links {internal} do not name page {heading_pages.get('Third Chapter')}")
    check(external and all(l[5] == "https://example.com/page" for l in external), f"{name}: external links {external}")
    return pages


def main():
    probe = sys.argv[1]
    for tool in ("pandoc",):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    try:
        import ebooklib  # noqa: F401
        import PIL  # noqa: F401
        import pyphen  # noqa: F401
    except ImportError:
        print("skipped: python3-ebooklib, python3-pil or python3-pyphen is not installed")
        return 77
    folder = tempfile.mkdtemp(prefix="ebook-oracle-")
    try:
        shutil.copy(SOURCE, folder)
        make_images(folder)
        source = os.path.join(folder, "book.md")
        books = {}
        for fmt, suffix, extra in (("epub3", "epub", []), ("fb2", "fb2", []), ("html", "html", ["-s"]),
                                   ("plain", "txt", [])):
            books[suffix] = os.path.join(folder, "book." + suffix)
            subprocess.run(["pandoc", source, "-t", fmt, "-o", books[suffix], "--resource-path", folder, *extra],
                           check=True, cwd=folder, timeout=120)
        plain = subprocess.run(["pandoc", source, "-t", "plain", "-s"], check=True, capture_output=True,
                               cwd=folder, timeout=120).stdout.decode("utf-8")
        expected = words(plain)
        second = make_epub2(folder)
        # Debian's epubcheck is a jar that binfmt may not run directly. A
        # check of one book is over before the JVM's optimising compiler
        # pays off: its quick compiler alone and one garbage collector
        # thread take a third of the processor time, which the tests
        # running beside this one get back.
        if os.path.exists(EPUBCHECK) and shutil.which("java"):
            for epub_path in (books["epub"], second):
                run = subprocess.run(["java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-jar", EPUBCHECK,
                                      epub_path], capture_output=True, timeout=300)
                check(run.returncode == 0, f"epubcheck rejects {os.path.basename(epub_path)}: "
                                           f"{run.stdout.decode()[-400:]}")
        for suffix in ("epub", "fb2", "html"):
            check_book(probe, books[suffix], expected, True)
        check_book(probe, books["txt"], words(open(books["txt"], encoding="utf-8").read()), False)

        # The EPUB 2: its font taken out, its two pic.png images two files.
        code, output = layout(probe, second)
        check(code == 0, f"second.epub does not load: {output[:80]!r}")
        check(re.search(r"^font \S+", output, re.M), "second.epub: the embedded font is not taken out")
        images = re.findall(r"^image \d+ \d+ \d+ \d+ (\S+)$", output, re.M)
        check(len(images) == 2 and len(set(images)) == 2, f"second.epub: images {images} are not two files")
        check(re.search(r"^text( \S+){5} Embedded Sans\tWords", output, re.M),
              "second.epub: the paragraphs are not in the embedded face")

        check_hyphenation(probe, folder)

        encrypted = os.path.join(folder, "encrypted.epub")
        encrypted_copy(books["epub"], encrypted)
        code, output = layout(probe, encrypted)
        check(output.startswith("load 2\n") and code == 1, f"AES-encrypted EPUB: {output[:40]!r}, exit {code}")
        truncated = os.path.join(folder, "truncated.epub")
        with open(books["epub"], "rb") as f:
            data = f.read()
        with open(truncated, "wb") as f:
            f.write(data[: len(data) // 2])
        code, output = layout(probe, truncated)
        first = output.split("\n", 1)[0]
        check(code == 1 and first.startswith("load ") and first not in ("load 0", "load 2"),
              f"truncated EPUB: {first!r}, exit {code}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
