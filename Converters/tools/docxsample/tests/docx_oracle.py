#!/usr/bin/python3
"""Outside readers judge docxsample's documents: zip tools and Python's
zipfile the archive, xmllint every part, python-docx the package and
LibreOffice (when installed) the layout of both dialects."""
import html
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77
PARAGRAPHS = [
    "Sample heading in bold",
    "Plain, italic and coloured text.",
    "Left\t\tMiddle\tRight",
    "First line\nsecond line",
    "Fitted text",
    "Visit www.example.com. today",
    "Annotated link",
    "Column paragraph 1 of the second section.",
    "Column paragraph 2 of the second section.",
    "Column paragraph 3 of the second section.",
]
LINKS = {"http://www.example.com", "https://example.org/annotated?a=1&b=2"}
PART_ORDER = ["[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
              "word/settings.xml", "word/_rels/document.xml.rels", "word/styles.xml", "word/document.xml"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL", message)


def run(*command, **options):
    return subprocess.run(list(command), capture_output=True, text=True, **options)


def local_header(data, offset):
    (signature, _, flags, method, _, _, crc, compressed, size, name_length, extra_length) = struct.unpack(
        "<IHHHHHIIIHH", data[offset:offset + 30])
    return {"signature": signature, "flags": flags, "method": method, "crc": crc, "compressed": compressed,
            "size": size, "extra": extra_length, "data": offset + 30 + name_length + extra_length}


def check_archive(path):
    check(run("unzip", "-t", path).returncode == 0, "unzip -t " + path)
    check(run("zip", "-T", path).returncode == 0, "zip -T " + path)
    info = run("zipinfo", "-v", path).stdout
    entries = info.split("Central directory entry #")[1:]
    for entry in entries:
        name = next(line.strip() for line in entry.splitlines()[2:] if line.strip())
        if name.endswith(".zip"):
            check("compression method:                             none (stored)" in entry, "stored " + name)
        else:
            check("compression method:                             deflated" in entry, "deflated " + name)
            check("compression sub-type (deflation):               maximum" in entry, "maximum " + name)
        check("extended local header:                          no" in entry, "no descriptor " + name)
        check("length of extra field:                          9 bytes" in entry, "9-byte extra " + name)
        check("UT extra field modtime" in entry, "UT timestamp " + name)
    data = open(path, "rb").read()
    check(b"PK\x07\x08" not in data, "no data descriptor in " + path)
    with zipfile.ZipFile(path) as archive:
        for item in archive.infolist():
            check(item.flag_bits in (0, 2), f"flags of {item.filename}: {item.flag_bits}")
            check(item.create_system == 11, f"create_system of {item.filename}")
            check(item.create_version == 0x17, f"create_version of {item.filename}")
            check(item.external_attr == 0x81800020, f"external_attr of {item.filename}: {item.external_attr:#x}")
            local = local_header(data, item.header_offset)
            check(local["extra"] == 17, f"local extra of {item.filename}")
            check((local["crc"], local["compressed"], local["size"]) == (item.CRC, item.compress_size,
                                                                         item.file_size),
                  f"local sizes of {item.filename}")
        check(archive.testzip() is None, "zipfile CRCs of " + path)
        return archive.namelist(), data


def check_xml_part(name, data):
    check(data[:4] == b"\xff\xfe<\x00", f"{name} starts with FF FE 3C 00")
    with tempfile.NamedTemporaryFile(suffix=".xml") as part:
        part.write(data)
        part.flush()
        result = run("xmllint", "--noout", part.name)
        check(result.returncode == 0, f"xmllint {name}: {result.stderr.strip()}")


def paragraph_texts(document):
    from docx.oxml.ns import qn
    texts = []
    for paragraph in document.paragraphs:
        text = ""
        for element in paragraph._p.iter():
            if element.tag == qn("w:t"):
                text += element.text or ""
            elif element.tag == qn("w:tab") and element.getparent().tag == qn("w:r"):
                text += "\t"
            elif element.tag == qn("w:br") and element.get(qn("w:type")) is None:
                text += "\n"
        if text:
            texts.append(text)
    return texts


def check_python_docx(path):
    try:
        import docx
    except ImportError:
        print("python-docx not installed: package check left out")
        return
    document = docx.Document(path)
    texts = paragraph_texts(document)
    check(texts == PARAGRAPHS, f"python-docx paragraphs {texts!r}")
    external = {rel._target for rel in document.part.rels.values()
                if rel.reltype.endswith("/hyperlink") and rel.is_external}
    check(external == LINKS, f"hyperlink relationships {external!r}")


def squeeze(text):
    return re.sub(r"\s+", "", text)


def check_libreoffice(path, work, name, page_sizes):
    soffice = shutil.which("soffice")
    if soffice is None or shutil.which("pdftotext") is None:
        print("LibreOffice or poppler not installed: layout check left out")
        return
    profile = "file://" + os.path.join(work, "profile-" + name)
    out = os.path.join(work, "pdf-" + name)
    result = run(soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", out,
                 path, timeout=300)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pdf")
    check(os.path.exists(pdf), f"LibreOffice converts {name}: {result.stderr.strip()}")
    if not os.path.exists(pdf):
        return
    text = squeeze(run("pdftotext", "-layout", pdf, "-").stdout)
    at = 0
    for paragraph in PARAGRAPHS:
        found = text.find(squeeze(paragraph), at)
        check(found >= 0, f"{name}: paragraph {paragraph!r} in order")
        at = max(at, found)
    info = run("pdfinfo", "-f", "1", "-l", str(len(page_sizes)), pdf).stdout
    sizes = [tuple(map(float, m)) for m in re.findall(r"size:\s+([\d.]+) x ([\d.]+) pts", info)]
    for page, (expected, got) in enumerate(zip(page_sizes, sizes), 1):
        check(abs(expected[0] - got[0]) <= 1 and abs(expected[1] - got[1]) <= 1,
              f"{name}: page {page} size {got} for {expected}")
    check(len(sizes) >= len(page_sizes), f"{name}: {len(sizes)} pages")
    # The hyperlinks survive the import as links of the text.
    run(soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "odt", "--outdir", out, path,
        timeout=300)
    odt = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".odt")
    hrefs = set()
    if os.path.exists(odt):
        with zipfile.ZipFile(odt) as document:
            content = document.read("content.xml").decode("utf-8")
        hrefs = {html.unescape(h).rstrip("/") for h in re.findall(r'<text:a [^>]*xlink:href="([^"]*)"', content)}
    check(hrefs == {link.rstrip("/") for link in LINKS}, f"{name}: LibreOffice's links {hrefs!r}")


OBJECT_TEXTS = ["Frame text at three and four centimetres", "00 01", "11 12", "20 21 22"]
# The clipped triangle of the sample: its right corner cut at x = 9 cm.
DRAWING_PATH = "m3000,20000 l9000,20000 l7000,23000 l3000,20000 e "


def body_text(data):
    return data.decode("utf-16")


def check_objects(sample, work):
    """The page of floating objects in both dialects."""
    docx_path = os.path.join(work, "objects.docx")
    wordml_path = os.path.join(work, "objects.xml")
    check(run(sample, "objects", docx_path, "--dialect", "docx").returncode == 0, "objects docx")
    check(run(sample, "objects", wordml_path, "--dialect", "2003").returncode == 0, "objects 2003")
    if not os.path.exists(docx_path) or not os.path.exists(wordml_path):
        return
    with zipfile.ZipFile(docx_path) as archive:
        names = archive.namelist()
        check("word/media/image1.jpeg" in names and "word/media/image2.png" in names, f"media parts {names!r}")
        document = body_text(archive.read("word/document.xml"))
        check_xml_part("objects body", archive.read("word/document.xml"))
        jpeg = archive.read("word/media/image1.jpeg") if "word/media/image1.jpeg" in names else b""
        rels = body_text(archive.read("word/_rels/document.xml.rels"))
    check(document.count("<v:path v=") == 1, "one drawing path")
    check('<v:path v="' + DRAWING_PATH + '"/>' in document, "the clipped drawing's path")
    check(document.count("<w:pict>") == 7, "each object in a picture run of its own")
    check(document.count('<v:shapetype id="_x0000_word_art_shapetype"') == 1, "one WordArt shape type")
    check('Target="media/image1.jpeg"' in rels, "the JPEG's relationship")
    wordml = open(wordml_path, "rb").read()
    check_xml_part("objects 2003 body", wordml)
    wordml_text = body_text(wordml)
    bins = re.findall(r'<w:binData w:name="wordml://([^"]+)">([^<]*)</w:binData>', wordml_text)
    check(len(bins) == 2, f"two w:binData elements, {len(bins)}")
    for name, data in bins:
        # Padded to whole groups: LibreOffice's 2003 import drops a last group
        # cut short, and with it the picture's last bytes.
        check(len(data) % 4 == 0 and "=" not in data.rstrip("="), "Base64 padded to whole groups")
        check(wordml_text.find('src="wordml://' + name + '"') > wordml_text.find(name), "binData before its image")
    if bins:
        import base64
        first = bins[0][1]
        check(base64.b64decode(first + "=" * (-len(first) % 4)) == jpeg, "the 2003 JPEG equals the media part")
    try:
        import docx
        from docx.table import Table
    except ImportError:
        print("python-docx not installed: its check is left out")
    else:
        opened = docx.Document(docx_path)
        tables = [Table(t, opened) for t in opened.element.body.xpath(".//w:tbl")]
        check(len(tables) == 1, f"python-docx finds {len(tables)} tables")
        if tables:
            rows = [[cell.text for cell in row.cells] for row in tables[0].rows]
            # The first column's first two cells are merged (w:vMerge): python-docx
            # gives the merged cell's text in both rows.
            check(rows == [["00", "01", "01"], ["00", "11", "12"], ["20", "21", "22"]], f"table cells {rows!r}")
    soffice = shutil.which("soffice")
    if soffice is None or shutil.which("pdfimages") is None:
        print("LibreOffice or poppler not installed: the objects' layout check is left out")
        return
    out = os.path.join(work, "pdf-objects")
    run(soffice, "-env:UserInstallation=file://" + os.path.join(work, "profile-objects"), "--headless",
        "--convert-to", "pdf", "--outdir", out, docx_path, timeout=300)
    pdf = os.path.join(out, "objects.pdf")
    check(os.path.exists(pdf), "LibreOffice converts the objects")
    if not os.path.exists(pdf):
        return
    text = re.sub(r"\s+", " ", run("pdftotext", "-layout", pdf, "-").stdout)
    for expected in OBJECT_TEXTS:
        check(expected in text, f"objects: {expected!r} in LibreOffice's PDF")
    images = run("pdfimages", "-list", pdf).stdout.splitlines()[2:]
    sizes = sorted((int(line.split()[3]), int(line.split()[4])) for line in images)
    check(sizes == [(4, 3), (16, 8)], f"objects: images {sizes!r}")


def main():
    sample = sys.argv[1]
    for tool in ("unzip", "zip", "zipinfo", "xmllint"):
        if shutil.which(tool) is None:
            print(tool, "not installed")
            return SKIP
    with tempfile.TemporaryDirectory() as work:
        docx_path = os.path.join(work, "sample.docx")
        wordml_path = os.path.join(work, "sample.xml")
        check(run(sample, "write", docx_path, "--dialect", "docx").returncode == 0, "write docx")
        check(run(sample, "write", wordml_path, "--dialect", "2003").returncode == 0, "write 2003")
        names, _ = check_archive(docx_path)
        check(names == PART_ORDER, f"part order {names!r}")
        with zipfile.ZipFile(docx_path) as archive:
            for name in names:
                check_xml_part(name, archive.read(name))
        wordml = open(wordml_path, "rb").read()
        check_xml_part("2003 body", wordml)
        check(b"\r\n\x00" not in wordml, "2003 body lines end in a single line feed")

        # A stored ".zip" entry and the two-byte body of an empty source.
        empty = os.path.join(work, "empty")
        open(empty, "wb").close()
        inner = os.path.join(work, "inner.zip")
        shutil.copy(docx_path, inner)
        zipped = os.path.join(work, "files.zip")
        check(run(sample, "zip", zipped, "a/inner.zip=" + inner, "empty.txt=" + empty,
                  "word\\styles.xml=" + empty).returncode == 0, "docxsample zip")
        names, data = check_archive(zipped)
        check(names == ["a/inner.zip", "empty.txt", "word/styles.xml"], f"zip names {names!r}")
        with zipfile.ZipFile(zipped) as archive:
            check(archive.getinfo("a/inner.zip").compress_type == zipfile.ZIP_STORED, "a .zip entry is stored")
            item = archive.getinfo("empty.txt")
            local = local_header(data, item.header_offset)
            check(data[local["data"]:local["data"] + item.compress_size] == b"\x03\x00", "empty body is 03 00")
        check(run(sample, "zip", os.path.join(work, "missing", "x.zip"), "a=" + empty).returncode == 1,
              "an archive in a missing folder fails")
        bad = os.path.join(work, "bad.zip")
        check(run(sample, "zip", bad, "a=" + os.path.join(work, "nothing")).returncode == 1, "a missing source fails")

        check_objects(sample, work)
        check_python_docx(docx_path)
        check_libreoffice(docx_path, work, "docx", [(612, 792), (595.3, 841.9)])
        # LibreOffice 7.4 lays a WordprocessingML 2003 file out on its own
        # default page whatever the section says, so only the text is judged.
        check_libreoffice(wordml_path, work, "2003", [])
    print("FAILED" if failures else "PASSED", len(failures), "failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
