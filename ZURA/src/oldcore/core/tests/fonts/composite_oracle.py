#!/usr/bin/python3
"""Composite fonts read by pdfprobe, judged by poppler and MuPDF on fixtures
made here.

    composite_oracle.py PDFPROBE FOLDER

cjk-text: a Type 0 font over a non-embedded CIDFontType0 (Adobe-Japan1),
    /Encoding /UniJIS-UCS2-H, no ToUnicode, showing <30423044>: pdfprobe
    text gives the collection's Unicode "\u3042\u3044", as pdftotext does.
identity-h: text that python3-cairo sets in an embedded CID TrueType font
    under Identity-H (and a simple TrueType font for the Latin letters):
    every glyph's id and origin equal `mutool trace` within 0.05 pt.
vertical: DejaVu Sans as a CID TrueType font under Identity-V: pdfprobe
    reports vertical writing, the glyphs' ids and origins equal mutool's
    (less the vertical position vector), and each glyph moves only down, by
    the default vertical advance of 1000 units.
installed-cid: Type 0 fonts (90ms-RKSJ-H, Adobe-Japan1) over CID fonts
    without a program: one named IPAGothic with a descriptor, one without a
    descriptor: pdfprobe text equals pdftotext, and the glyph ids of the
    first are those fontTools gives for the characters in IPAGothic (the
    installed font stands in; the CIDs are not its glyph ids).
fonts: on each fixture, pdfprobe fonts lists the Type 0 fonts with their
    descendants' embedding as pdffonts does.
huge-range: an embedded encoding CMap whose cidrange (or a ToUnicode map
    whose bfrange) spans <00000000> <FFFFFFFF>: pdfprobe text ends within
    seconds and its peak memory stays within 100 MB more than the same file
    with a one-code range needs.

Prints each difference; exits 1 when there is one.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content"))
import fonts_oracle  # noqa: E402
import text_oracle  # noqa: E402

TOLERANCE = text_oracle.TOLERANCE
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

problems = []


def write_pdf(path, objects, content, fonts):
    """A one-page PDF: objects maps numbers from 5 up to their text (bytes
    for a stream's data go in as (dictionary, data)); fonts maps resource
    names to object numbers."""
    body = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << /Font << "
            + " ".join("/%s %d 0 R" % (name, number) for name, number in fonts.items())
            + " >> >> >>").encode(),
        4: (b"", content),
    }
    body.update(objects)
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(body):
        offsets[number] = len(out)
        value = body[number]
        if isinstance(value, str):
            value = value.encode()
        if isinstance(value, tuple):
            dictionary, data = value
            if isinstance(dictionary, str):
                dictionary = dictionary.encode()
            value = b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        out += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    xref = len(out)
    size = max(body) + 1
    out += b"xref\n0 %d\n0000000000 65535 f\r\n" % size
    for number in range(1, size):
        out += b"%010d 00000 n\r\n" % offsets[number] if number in offsets else b"0000000000 65535 f\r\n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


def cjk_text(probe, folder):
    path = os.path.join(folder, "unijis-ucs2-h.pdf")
    write_pdf(path, {
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light-UniJIS-UCS2-H /Encoding /UniJIS-UCS2-H"
           " /DescendantFonts [6 0 R] >>",
        6: "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light"
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 0 R"
           " /DW 1000 >>",
        7: "<< /Type /FontDescriptor /FontName /Ryumin-Light /Flags 6 /FontBBox [-170 -331 1024 903]"
           " /ItalicAngle 0 /Ascent 723 /Descent -241 /CapHeight 709 /StemV 69 >>",
    }, b"BT /F1 24 Tf 20 200 Td <30423044> Tj ET", {"F1": 5})
    ours = probe_run(probe, "text", path, "1").strip()
    poppler = subprocess.run(["pdftotext", path, "-"], capture_output=True, check=True).stdout.decode().strip()
    if ours != "\u3042\u3044" or ours != poppler:
        problems.append("cjk-text: pdfprobe %r, pdftotext %r, expected %r" % (ours, poppler, "\u3042\u3044"))


def probe_run(probe, *args):
    result = subprocess.run([probe, *args], capture_output=True)
    if result.returncode != 0:
        problems.append("pdfprobe %s: exit %d %s" % (" ".join(args), result.returncode, result.stderr.decode().strip()))
    return result.stdout.decode("utf-8", "replace")


def probe_glyphs(probe, path):
    out = []
    for line in probe_run(probe, "glyphs", path, "1", "--ids").splitlines():
        text, x, y, glyph, wmode = line.rsplit(" ", 4)
        out.append((text, float(x), float(y), int(glyph), int(wmode)))
    return out


def mutool_glyphs(path, glyph_id=int):
    """The trace's glyphs with their glyph indices: the trace names a glyph
    by its name where the font has names; glyph_id turns the name into the
    index."""
    return [(text, x, y, glyph_id(glyph), wmode) for text, x, y, glyph, wmode in text_oracle.mutool_glyphs(path, 1)]


def compare_glyphs(name, ours, theirs):
    if len(ours) != len(theirs):
        problems.append("%s: %d glyphs, mutool %d" % (name, len(ours), len(theirs)))
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a[3] != b[3] or a[4] != b[4] or abs(a[1] - b[1]) > TOLERANCE or abs(a[2] - b[2]) > TOLERANCE:
            problems.append("%s: glyph %d pdfprobe %s, mutool %s" % (name, i, a, b))
            break


def identity_h(probe, folder):
    import cairo
    path = os.path.join(folder, "cairo-identity-h.pdf")
    surface = cairo.PDFSurface(path, 300, 300)
    context = cairo.Context(surface)
    context.select_font_face("DejaVu Sans")
    context.set_font_size(14)
    context.move_to(20, 50)
    context.show_text("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u03a9\u03bc\u03ad\u03b3\u03b1 AVAT")
    context.set_font_size(9.5)
    context.move_to(30.3, 120.7)
    context.show_text("Kerning \u0416 123 \u00c6\u00d8 \u2211\u222b")
    context.translate(150, 200)
    context.rotate(0.3)
    context.scale(1.5, 1)
    context.move_to(0, 0)
    context.show_text("\u0436\u0436 \u05e9\u05dc\u05d5\u05dd")
    surface.finish()
    fonts = subprocess.run(["pdffonts", path], capture_output=True, check=True).stdout.decode()
    if "Identity-H" not in fonts:
        problems.append("identity-h: cairo made no Identity-H font:\n" + fonts)
    ours = probe_glyphs(probe, path)
    compare_glyphs("identity-h", ours, mutool_glyphs(path))
    if not ours:
        problems.append("identity-h: no glyphs")


def vertical(probe, folder):
    path = os.path.join(folder, "identity-v.pdf")
    with open(DEJAVU, "rb") as f:
        program = f.read()
    from fontTools.ttLib import TTFont
    font = TTFont(DEJAVU, lazy=True)
    cmap = font.getBestCmap()
    text = "\u0416\u0410\u0411W"
    glyphs = [font.getGlyphID(cmap[ord(c)]) for c in text]
    shown = "".join("%04X" % g for g in glyphs)
    write_pdf(path, {
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V /DescendantFonts [6 0 R] >>",
        6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans"
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R"
           " /CIDToGIDMap /Identity /DW 1000 >>",
        7: "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232]"
           " /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>",
        8: ("/Length1 %d" % len(program), program),
    }, b"BT /F1 20 Tf 150 250 Td <" + shown.encode() + b"> Tj 0 -20 Td <" + shown[:8].encode() + b"> Tj ET",
        {"F1": 5})
    ours = probe_glyphs(probe, path)
    theirs = mutool_glyphs(path, lambda name: int(name) if name.isdigit() else font.getGlyphID(name))
    # MuPDF gives where a vertical glyph's horizontal origin lies: the text
    # position less the position vector (half of DW across, the default
    # DW2's 880 up), at 20 pt.
    shifted = [(g[0], g[1] - 10.0, g[2] - 17.6, g[3], g[4]) for g in ours]
    compare_glyphs("vertical", shifted, theirs)
    if len(ours) != len(text) + 2:
        problems.append("vertical: %d glyphs, expected %d" % (len(ours), len(text) + 2))
        return
    if any(g[4] != 1 for g in ours):
        problems.append("vertical: not reported as vertical writing: %s" % ours)
    first = ours[:len(text)]
    for i, (before, after) in enumerate(zip(first, first[1:])):
        if abs(after[1] - before[1]) > 0.005 or abs((before[2] - after[2]) - 20) > 0.005:
            problems.append("vertical: glyph %d moves from %s to %s, expected 20 pt down only" % (i, before, after))
    if abs(ours[len(text)][1] - first[0][1]) > 0.005 or abs(first[0][2] - 20 - ours[len(text)][2]) > 0.005:
        problems.append("vertical: the second line starts at %s" % (ours[len(text)],))
    if [g[3] for g in first] != glyphs:
        problems.append("vertical: glyph ids %s, expected %s" % ([g[3] for g in first], glyphs))


def peak_of(probe, path):
    """Runs pdfprobe text; answers its exit status, seconds and peak RSS in
    MB."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(probe, [probe, "text", path, "1"])
    _, status, usage = os.wait4(pid, 0)
    return os.waitstatus_to_exitcode(status), time.monotonic() - start, usage.ru_maxrss / 1024.0


def huge_range(probe, folder):
    def cmap(ranges):
        return ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Huge def"
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def"
                " 1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange " + ranges
                + " endcmap CMapName currentdict /CMap defineresource pop end end").encode()

    with open(DEJAVU, "rb") as f:
        program = f.read()
    cases = {
        "cidrange": (cmap("1 begincidrange <00000000> <FFFFFFFF> 0 endcidrange"), None),
        "bfrange": (None, cmap("1 beginbfrange <00000000> <FFFFFFFF> <0000> endbfrange")),
    }
    small = (cmap("1 begincidrange <00000024> <00000024> 36 endcidrange"),
             cmap("1 beginbfrange <00000024> <00000024> <0041> endbfrange"))
    baseline = None
    for name, (encoding, tounicode) in [("one-code", small)] + list(cases.items()):
        path = os.path.join(folder, "huge-%s.pdf" % name)
        objects = {
            5: "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding %s /DescendantFonts [6 0 R]%s >>"
               % ("9 0 R" if encoding else "/Identity-H", " /ToUnicode 10 0 R" if tounicode else ""),
            6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans"
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R"
               " /CIDToGIDMap /Identity >>",
            7: "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232]"
               " /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>",
            8: ("/Length1 %d" % len(program), program),
        }
        if encoding:
            objects[9] = ("/Type /CMap /CMapName /Huge", encoding)
        if tounicode:
            objects[10] = ("", tounicode)
        write_pdf(path, objects, b"BT /F1 20 Tf 20 200 Td <00000024> Tj ET", {"F1": 5})
        status, seconds, peak = peak_of(probe, path)
        print("%s: exit %d, %.2f s, peak %.1f MB" % (name, status, seconds, peak))
        if status not in (0, 1):
            problems.append("huge-range %s: pdfprobe exit %d" % (name, status))
        if baseline is None:
            baseline = peak
            continue
        if seconds > 10:
            problems.append("huge-range %s: %.1f s" % (name, seconds))
        if peak - baseline > 100:
            problems.append("huge-range %s: peak %.1f MB, %.1f MB over the one-code range" % (name, peak, peak - baseline))


IPA_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"


def installed_cid(probe, folder):
    from fontTools.ttLib import TTFont
    if not os.path.exists(IPA_GOTHIC):
        print("installed-cid: skipped, IPAGothic is not installed")
        return
    path = os.path.join(folder, "installed-cid.pdf")
    system_info = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>"
    write_pdf(path, {
        5: "<< /Type /Font /Subtype /Type0 /BaseFont /IPAGothic /Encoding /90ms-RKSJ-H /DescendantFonts [6 0 R] >>",
        6: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /IPAGothic " + system_info
           + " /FontDescriptor 7 0 R /DW 1000 /W [231 [500 500]] >>",
        7: "<< /Type /FontDescriptor /FontName /IPAGothic /Flags 4 /FontBBox [0 -141 1000 859]"
           " /ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>",
        8: "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /90ms-RKSJ-H /DescendantFonts [9 0 R] >>",
        9: "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /HeiseiMin-W3 " + system_info + " /DW 1000 >>",
    }, b"BT /F1 24 Tf 20 200 Td <93fa967b8cea836583588367> Tj /F2 24 Tf 0 -40 Td <82a082a282a482a682a8> Tj ET",
        {"F1": 5, "F2": 8})
    ours = probe_run(probe, "text", path, "1").split()
    poppler = subprocess.run(["pdftotext", path, "-"], capture_output=True, check=True).stdout.decode().split()
    expected = ["\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8", "\u3042\u3044\u3046\u3048\u304a"]
    if ours != expected or poppler != expected:
        problems.append("installed-cid text: pdfprobe %r, pdftotext %r, expected %r" % (ours, poppler, expected))
    face = TTFont(IPA_GOTHIC, fontNumber=0)
    cmap = face.getBestCmap()
    glyphs = probe_glyphs(probe, path)
    named = [(text, glyph) for text, _, _, glyph, _ in glyphs[:6]]
    theirs = [(text, face.getGlyphID(cmap[ord(text)])) for text in expected[0]]
    if named != theirs:
        problems.append("installed-cid glyphs: pdfprobe %r, fontTools %r" % (named, theirs))
    if len(glyphs) != 11 or any(glyph == 0 for _, _, _, glyph, _ in glyphs):
        problems.append("installed-cid: glyphs without a glyph id: %r" % glyphs)


def fonts(probe, folder):
    for name in ("unijis-ucs2-h.pdf", "cairo-identity-h.pdf", "identity-v.pdf"):
        fonts_oracle.check_fonts(probe, os.path.join(folder, name))
    problems.extend(fonts_oracle.problems)


def main():
    probe, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for check in (cjk_text, identity_h, vertical, installed_cid, fonts, huge_range):
        check(probe, folder)
    for problem in problems[:60]:
        print(problem)
    print("%d differences" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
