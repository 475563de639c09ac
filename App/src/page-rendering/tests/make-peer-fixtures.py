#!/usr/bin/python3
"""Writes pages that pdftocairo and mutool draw alike and that show faults
the renderer once had: marked content nested deeper than forms may nest,
DeviceN spaces of many colorants, fonts with an odd or missing entry,
annotations without appearance streams, groups and masks, images that ask
to be smoothed. A file FILE.limit beside a fixture gives the share of
differing pixels allowed for its pages in place of the test's own.

  make-peer-fixtures.py OUTDIR [FIXTURE...]
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

FIXTURES = []


def fixture(function):
    FIXTURES.append(function)
    return function


def new_page(pdf, width, height, content, resources=None):
    page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, width, height],
                                   Resources=resources or Dictionary(),
                                   Contents=Stream(pdf, content.encode("latin-1"))))
    pdf.pages.append(page)
    return pdf.pages[-1]


@fixture
def marked_content_nesting(out):
    """Sections nested 60 deep (device drawings reach 50), and 5,000 deep:
    every level draws."""
    pdf = pikepdf.new()
    parts = []
    for level in range(60):
        parts.append("/Span <</MCID %d>> BDC %.3f 0 0 rg %d %d 10 10 re f" % (level, level / 60, 10 + 3 * level,
                                                                             10 + 3 * level))
    content = " ".join(parts) + " EMC" * 60
    new_page(pdf, 200, 200, content)
    # 5,000 deep, past what the walk takes by recursion: still drawn.
    depth = 5000
    new_page(pdf, 200, 200, "/Span BMC " * depth + "1 0 0 rg 10 10 100 100 re f" + " EMC" * depth
             + " 0 0 1 rg 120 10 50 50 re f")
    pdf.save(os.path.join(out, "marked-content-60.pdf"))


@fixture
def devicen_colorants(out):
    """DeviceN spaces of 9 and 32 colorants, each a square per colorant."""
    pdf = pikepdf.new()
    for count in (9, 32):
        names = Array([Name("/c%d" % i) for i in range(count)])
        tint = pdf.make_stream(simple_devicen_program(count).encode())
        tint.FunctionType = 4
        tint.Domain = Array([0, 1] * count)
        tint.Range = Array([0, 1] * 4)
        space = Array([Name.DeviceN, names, Name.DeviceCMYK, tint])
        parts = []
        for i in range(count):
            tints = ["0"] * count
            tints[i] = "1"
            x = 10 + (i % 8) * 45
            y = 10 + (i // 8) * 45
            parts.append("/CS0 cs %s scn %d %d 40 40 re f" % (" ".join(tints), x, y))
        new_page(pdf, 380, 200, " ".join(parts), Dictionary(ColorSpace=Dictionary(CS0=space)))
    pdf.save(os.path.join(out, "devicen-many-colorants.pdf"))


def simple_devicen_program(count):
    """A calculator program of `count` inputs giving C M Y K: cyan from the
    first input, magenta from the second, yellow from the last, black from
    the sum of the others."""
    # Inputs c0 .. c(n-1) on the stack, c(n-1) on top.
    steps = []
    # Sum c2 .. c(n-2): bring each up and add.
    steps.append("0")
    for i in range(2, count - 1):
        # the stack holds c0..c(n-1) and the running sum; c_i is at depth
        # (count - 1 - i) + 1 below the sum.
        steps.append("%d index add" % (count - i))
    # stack: c0 .. c(n-1) k
    steps.append("dup 1 gt { pop 1 } if")
    steps.append("%d index %d index 3 index 4 -1 roll" % (count, count))
    # stack: c0 .. c(n-1) c0 c1 c(n-1) k
    steps.append("%d 4 roll" % (count + 4))
    steps.append("pop " * count)
    return "{ " + " ".join(steps) + " }"



# ---------------------------------------------------------------- fonts

SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
CFF = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
TEXT = "Hamburgefonstiv 0123"


def font_program(path, text, **options):
    """The font at `path` cut to the glyphs of `text` (a subset as writers
    embed them), as bytes."""
    import io

    from fontTools import subset
    from fontTools.ttLib import TTFont

    font = TTFont(path)
    settings = subset.Options()
    settings.glyph_names = True
    settings.notdef_outline = True
    for key, value in options.items():
        setattr(settings, key, value)
    subsetter = subset.Subsetter(settings)
    subsetter.populate(text=text)
    subsetter.subset(font)
    data = io.BytesIO()
    font.save(data)
    return data.getvalue(), font


def descriptor(pdf, name, flags=32, program=None, key="FontFile2", subtype=None):
    entries = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + name), Flags=flags,
                         FontBBox=[-200, -300, 1200, 1000], ItalicAngle=0, Ascent=900, Descent=-200,
                         CapHeight=700, StemV=80)
    if program is not None:
        stream = Stream(pdf, program)
        if subtype:
            stream.Subtype = Name("/" + subtype)
        entries[Name("/" + key)] = stream
    return entries


def text_page(pdf, font, codes=None, size=28, width=420, height=90):
    shown = codes if codes is not None else "(" + TEXT + ")"
    new_page(pdf, width, height, "BT /F1 %d Tf 10 30 Td %s Tj ET" % (size, shown),
             Dictionary(Font=Dictionary(F1=font)))


def hex_codes(values, digits=4):
    return "<" + "".join("%0*X" % (digits, v) for v in values) + ">"


def truetype_widths(font, first=32, last=126):
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    widths = []
    for code in range(first, last + 1):
        glyph = cmap.get(code)
        widths.append(round(font["hmtx"][glyph][0] * scale) if glyph else 0)
    return widths


@fixture
def fonts_kept(out):
    """Font dictionaries with one odd or missing entry, whose text the
    peers draw in the font's own program or a sans:
    1 an embedded TrueType whose /BaseFont is a string;
    2 an embedded TrueType "Arial" without /Widths (the program's widths);
    3 an embedded CID TrueType of a collection no reader knows;
    4 a TrueType "Arial" without /Widths, not embedded."""
    pdf = pikepdf.new()
    program, font = font_program(SANS, TEXT)
    text_page(pdf, Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=pikepdf.String("LiberationSans"),
                              Encoding=Name.WinAnsiEncoding, FirstChar=32, LastChar=126,
                              Widths=truetype_widths(font),
                              FontDescriptor=descriptor(pdf, "LiberationSans", 32, program)))

    # Wider than Arial: standard widths in its place would squeeze the line.
    program, _ = font_program("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", TEXT)
    text_page(pdf, Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name.Arial,
                              Encoding=Name.WinAnsiEncoding,
                              FontDescriptor=descriptor(pdf, "Arial", 32, program)))

    program, font = font_program(SANS, TEXT, retain_gids=False)
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    gids = [order.index(cmap[ord(c)]) for c in TEXT]
    scale = 1000.0 / font["head"].unitsPerEm
    w = Array()
    for gid in sorted(set(gids)):
        w.extend([gid, Array([round(font["hmtx"][order[gid]][0] * scale)])])
    cid_font = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/GHIJKL+LiberationSans"),
                          CIDSystemInfo=Dictionary(Registry=pikepdf.String("Acme"),
                                                   Ordering=pikepdf.String("Private"), Supplement=0),
                          FontDescriptor=descriptor(pdf, "GHIJKL+LiberationSans", 32, program),
                          CIDToGIDMap=Name.Identity, DW=1000, W=w)
    text_page(pdf, Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/GHIJKL+LiberationSans"),
                              Encoding=Name("/Identity-H"), DescendantFonts=Array([cid_font])),
              hex_codes(gids))

    text_page(pdf, Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name.Arial,
                              Encoding=Name.WinAnsiEncoding,
                              FontDescriptor=descriptor(pdf, "Arial", 32)))
    pdf.save(os.path.join(out, "fonts-kept.pdf"))



def with_cmaps(font, tables):
    """Replaces the font's character maps by `tables`: (platform, encoding,
    {code: glyph name})."""
    from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

    subtables = []
    for platform, encoding, mapping in tables:
        table = CmapSubtable.newSubtable(4 if platform != 1 else 0)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = dict(mapping)
        subtables.append(table)
    font["cmap"].tables = subtables
    return font


def saved(font):
    import io

    data = io.BytesIO()
    font.save(data)
    return data.getvalue()


def simple_truetype(pdf, name, program, flags, widths, encoding=None, first=32):
    entries = Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + name), FirstChar=first,
                         LastChar=first + len(widths) - 1, Widths=widths,
                         FontDescriptor=descriptor(pdf, name, flags, program))
    if encoding is not None:
        entries.Encoding = encoding
    return entries


@fixture
def glyphs_right(out):
    """Fonts whose glyphs are found by a road less taken:
    1 a CIDFontType0 whose program is OpenType CFF, its CIDs mapped to
      glyphs by a /CIDToGIDMap stream;
    2 a subset TrueType with WinAnsiEncoding whose only map is a (1, 0)
      Macintosh one;
    3 a subset TrueType with WinAnsiEncoding, symbolic by its flags, with a
      (3, 1) Unicode map;
    4 an embedded TrueType with a /Differences encoding of codes 1 to n, as
      subsetting writers number the glyphs;
    5 a CID TrueType whose /W widths are wider than its program's advances;
    6 a symbolic TrueType (a barcode font) whose (3, 0) map lists the codes
      themselves, not F0xx;
    7 the same with its codes at F0xx and a (1, 0) map beside;
    8 a symbolic TrueType whose only map is a (3, 1) one listing the codes
      at F0xx (barcode fonts are written so);
    9 a symbolic TrueType without any map: its glyphs found by name."""
    import io

    from fontTools.ttLib import TTFont

    pdf = pikepdf.new()
    # 1: the CFF glyphs in program order; CID 100 + i shows the i-th letter.
    program, font = font_program(CFF, TEXT)
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    letters = [order.index(cmap[ord(c)]) for c in TEXT]
    cids = [100 + i for i in range(len(TEXT))]
    gid_map = bytearray(2 * (max(cids) + 1))
    for cid, gid in zip(cids, letters):
        gid_map[2 * cid:2 * cid + 2] = gid.to_bytes(2, "big")
    scale = 1000.0 / font["head"].unitsPerEm
    w = Array()
    for cid, gid in zip(cids, letters):
        w.extend([cid, Array([round(font["hmtx"][order[gid]][0] * scale)])])
    cid_font = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType0, BaseFont=Name("/MNOPQR+NimbusSans-Regular"),
                          CIDSystemInfo=Dictionary(Registry=pikepdf.String("Adobe"),
                                                   Ordering=pikepdf.String("Identity"), Supplement=0),
                          FontDescriptor=descriptor(pdf, "MNOPQR+NimbusSans-Regular", 32, program, "FontFile3",
                                                    "OpenType"),
                          CIDToGIDMap=Stream(pdf, bytes(gid_map)), DW=1000, W=w)
    text_page(pdf, Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/MNOPQR+NimbusSans-Regular"),
                              Encoding=Name("/Identity-H"), DescendantFonts=Array([cid_font])), hex_codes(cids))

    # 2 and 3: subsets with their maps replaced.
    _, font = font_program(SANS, TEXT)
    widths = truetype_widths(font)
    unicode_map = font.getBestCmap()
    mac = with_cmaps(TTFont(io.BytesIO(saved(font))), [(1, 0, unicode_map)])
    text_page(pdf, simple_truetype(pdf, "STUVWX+LiberationSans", saved(mac), 32, widths, Name.WinAnsiEncoding))
    text_page(pdf, simple_truetype(pdf, "STUVWY+LiberationSans", saved(font), 4, widths, Name.WinAnsiEncoding))

    # 4: codes 1 .. n name the glyphs of the text in their order.
    names = []
    for c in TEXT:
        if unicode_map[ord(c)] not in names:
            names.append(unicode_map[ord(c)])
    codes = [names.index(unicode_map[ord(c)]) + 1 for c in TEXT]
    differences = Array([1] + [Name("/" + n) for n in names])
    hmtx = font["hmtx"]
    scale = 1000.0 / font["head"].unitsPerEm
    custom_widths = [round(hmtx[n][0] * scale) for n in names]
    text_page(pdf, simple_truetype(pdf, "Arial,Bold", saved(font), 32, custom_widths,
                                   Dictionary(Type=Name.Encoding, Differences=differences), first=1),
              hex_codes(codes, 2))

    # 5: /W a third wider than the program: the glyphs spread out.
    program, font = font_program(SANS, TEXT, retain_gids=False)
    order = font.getGlyphOrder()
    cmap = font.getBestCmap()
    gids = [order.index(cmap[ord(c)]) for c in TEXT]
    scale = 1000.0 / font["head"].unitsPerEm
    w = Array()
    for gid in sorted(set(gids)):
        w.extend([gid, Array([round(font["hmtx"][order[gid]][0] * scale * 4 / 3)])])
    cid_font = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/YZABCD+LiberationSans"),
                          CIDSystemInfo=Dictionary(Registry=pikepdf.String("Adobe"),
                                                   Ordering=pikepdf.String("Identity"), Supplement=0),
                          FontDescriptor=descriptor(pdf, "YZABCD+LiberationSans", 32, program),
                          CIDToGIDMap=Name.Identity, DW=1000, W=w)
    text_page(pdf, Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/YZABCD+LiberationSans"),
                              Encoding=Name("/Identity-H"), DescendantFonts=Array([cid_font])), hex_codes(gids))

    # 6 and 7: a symbolic font read by its codes.
    _, font = font_program(SANS, TEXT)
    codes_map = {ord(c): unicode_map[ord(c)] for c in TEXT}
    plain = with_cmaps(TTFont(io.BytesIO(saved(font))), [(3, 0, codes_map)])
    text_page(pdf, simple_truetype(pdf, "Barcode", saved(plain), 4, widths))
    high = with_cmaps(TTFont(io.BytesIO(saved(font))),
                      [(1, 0, codes_map), (3, 0, {0xF000 + k: v for k, v in codes_map.items()})])
    text_page(pdf, simple_truetype(pdf, "Barcode2", saved(high), 4, widths))
    moved = with_cmaps(TTFont(io.BytesIO(saved(font))),
                       [(3, 1, {0xF000 + k: v for k, v in codes_map.items()})])
    text_page(pdf, simple_truetype(pdf, "Barcode3", saved(moved), 4, widths))
    bare = TTFont(io.BytesIO(saved(font)))
    del bare["cmap"]
    text_page(pdf, simple_truetype(pdf, "Bare", saved(bare), 4, widths))
    pdf.save(os.path.join(out, "glyphs-right.pdf"))




@fixture
def widths_as_given(out):
    """Widths the file gives, 0 included, as the peers take them: the word
    "ArialBold" in an embedded TrueType ("Arial,Bold") whose /Differences
    number its glyphs from 1:
    1 the "B" given width 0 (it is drawn over the "o");
    2 a code named /space of width 0 inside the word (no gap: it drew as
      "Arial Bold");
    3 codes past /LastChar, whose /MissingWidth is 0."""
    pdf = pikepdf.new()
    word = "ArialBold"
    _, font = font_program(SANS, word + " ")
    unicode_map = font.getBestCmap()
    names = []
    for c in word:
        if unicode_map[ord(c)] not in names:
            names.append(unicode_map[ord(c)])
    codes = [names.index(unicode_map[ord(c)]) + 1 for c in word]
    scale = 1000.0 / font["head"].unitsPerEm
    widths = [round(font["hmtx"][n][0] * scale) for n in names]
    differences = Array([1] + [Name("/" + n) for n in names] + [Name.space])
    encoding = Dictionary(Type=Name.Encoding, Differences=differences)
    zero_b = list(widths)
    zero_b[names.index(unicode_map[ord("B")])] = 0
    text_page(pdf, simple_truetype(pdf, "Arial,Bold", saved(font), 32, zero_b, encoding, first=1),
              hex_codes(codes, 2))
    text_page(pdf, simple_truetype(pdf, "Arial,Bold", saved(font), 32, widths + [0], encoding, first=1),
              hex_codes(codes[:5] + [len(names) + 1] + codes[5:], 2))
    text_page(pdf, simple_truetype(pdf, "Arial,Bold", saved(font), 32, [0] + widths[:3], encoding, first=0),
              hex_codes(codes, 2))
    pdf.save(os.path.join(out, "widths-as-given.pdf"))


# ---------------------------------------------------------------- annotations


@fixture
def annotations_without_appearances(out):
    """Annotations without /AP, which the peers draw from their entries:
    a highlight and a strike-out over text, a square with an interior
    colour, a circle, a polygon, a line and an ink drawing. (Underline and
    Squiggly are left out: their builder strokes the quadrilateral's bottom
    edge, where the peers draw a thicker line above it or a wave.)"""
    pdf = pikepdf.new()
    words = "BT /F1 20 Tf 20 350 Td (Highlighted) Tj 0 -40 Td (Struck out) Tj ET"
    page = new_page(pdf, 400, 400, words,
                    Dictionary(Font=Dictionary(F1=Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                                             BaseFont=Name.Helvetica))))
    annots = Array()

    def add(**entries):
        entries.setdefault("Type", Name.Annot)
        entries.setdefault("F", 4)
        annots.append(pdf.make_indirect(Dictionary(**entries)))

    for i, (kind, colour) in enumerate([("Highlight", [1, 1, 0]), ("StrikeOut", [0, 0.6, 0])]):
        y = 345 - 40 * i
        add(Subtype=Name("/" + kind), Rect=[18, y - 2, 150, y + 20], C=colour,
            QuadPoints=[18, y + 20, 150, y + 20, 18, y - 2, 150, y - 2])
    add(Subtype=Name.Square, Rect=[200, 300, 300, 370], C=[1, 0, 0], IC=[0.8, 0.8, 1],
        BS=Dictionary(W=1))
    add(Subtype=Name.Circle, Rect=[200, 200, 300, 280], C=[0, 0, 1], BS=Dictionary(W=1))
    add(Subtype=Name.Polygon, Rect=[20, 20, 140, 160], C=[0, 0.5, 0], BS=Dictionary(W=1),
        Vertices=[30, 30, 130, 40, 80, 150])
    add(Subtype=Name.Line, Rect=[150, 20, 390, 100], C=[0.5, 0, 0.5], BS=Dictionary(W=1),
        L=[160, 30, 380, 90])
    add(Subtype=Name.Ink, Rect=[300, 120, 390, 280], C=[1, 0.5, 0], BS=Dictionary(W=1),
        InkList=[[310, 130, 350, 270, 380, 140], [320, 200, 370, 210]])
    page.obj.Annots = annots
    path = os.path.join(out, "annotations-without-appearances.pdf")
    pdf.save(path)
    # The builders' own shapes differ from the peers' in detail: a
    # highlight's ends bow out within its quadrilateral where the peers'
    # round beyond it, a square's outline lies inside the box by its full
    # width, not half (some 2 % of the pixels drawn); a missing annotation
    # costs far more (each some 10 %, all of them 86 %).
    with open(path + ".limit", "w") as limit:
        limit.write("3\n")



# ---------------------------------------------------------------- images


@fixture
def large_soft_mask(out):
    """A 2 x 2 image under a 1-bit soft mask of 34,860 x 4,320 pixels (a
    checker of 500-pixel squares), as scanning writers give a small picture
    its cut-out: the mask is averaged down as it is decoded (it was decoded
    whole: 200 MB and more). It is drawn at 1/60 of its size, so that the
    blocks averaged fill it exactly. pdftocairo leaves it out (past cairo's
    largest image); mutool draws it."""
    import zlib

    width, height = 34860, 4320
    row_bytes = (width + 7) // 8
    rows = []
    for y in range(0, height, 500):
        row = bytearray(row_bytes)
        for x in range(width):
            if ((x // 500) + (y // 500)) % 2 == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row) * min(500, height - y))
    pdf = pikepdf.new()
    mask = Stream(pdf, zlib.compress(b"".join(rows), 6), Type=Name.XObject, Subtype=Name.Image, Width=width,
                  Height=height, ColorSpace=Name.DeviceGray, BitsPerComponent=1, Filter=Name.FlateDecode)
    image = Stream(pdf, bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]), Type=Name.XObject,
                   Subtype=Name.Image, Width=2, Height=2, ColorSpace=Name.DeviceRGB, BitsPerComponent=8,
                   SMask=mask)
    new_page(pdf, 600, 300, "q 581 0 0 72 10 100 cm /Im0 Do Q", Dictionary(XObject=Dictionary(Im0=image)))
    pdf.save(os.path.join(out, "large-soft-mask.pdf"))



@fixture
def interpolated_images(out):
    """A 4 x 4 colour image drawn 50 times its size, with /Interpolate true
    (the peers smooth it) and without (hard pixel steps), and a 1-bit grey
    one with /Interpolate true."""
    pdf = pikepdf.new()
    samples = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255,
                     0, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 255,
                     128, 128, 128, 255, 128, 0, 0, 128, 255, 64, 64, 64,
                     255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255])
    for interpolate in (True, False):
        image = Stream(pdf, samples, Type=Name.XObject, Subtype=Name.Image, Width=4, Height=4,
                       ColorSpace=Name.DeviceRGB, BitsPerComponent=8, Interpolate=interpolate)
        new_page(pdf, 220, 220, "q 200 0 0 200 10 10 cm /Im0 Do Q", Dictionary(XObject=Dictionary(Im0=image)))
    grey = Stream(pdf, bytes([0b10100000, 0b01010000, 0b10100000, 0b01010000]), Type=Name.XObject,
                  Subtype=Name.Image, Width=4, Height=4, ColorSpace=Name.DeviceGray, BitsPerComponent=1,
                  Interpolate=True)
    new_page(pdf, 220, 220, "q 200 0 0 200 10 10 cm /Im0 Do Q", Dictionary(XObject=Dictionary(Im0=grey)))
    pdf.save(os.path.join(out, "interpolated-images.pdf"))



# ---------------------------------------------------------------- groups and masks


def form(pdf, bbox, content, resources=None, group=None, matrix=None):
    entries = dict(Type=Name.XObject, Subtype=Name.Form, BBox=bbox)
    if resources is not None:
        entries["Resources"] = resources
    if group is not None:
        entries["Group"] = group
    if matrix is not None:
        entries["Matrix"] = matrix
    return Stream(pdf, content.encode("latin-1"), **entries)


@fixture
def groups_and_masks(out):
    """1 a knockout group inside a knockout group: the inner group's two
    half-transparent squares knock each other out where they overlap;
    2 a luminosity mask whose group is a form with a /Matrix over a unit
    /BBox painting a shading: a gradient from shown to hidden;
    3 a luminosity mask of an empty CMYK group with a white backdrop: all
    shown; 4 the same group with its default (black) backdrop: all hidden."""
    pdf = pikepdf.new()
    half = Dictionary(GS0=Dictionary(Type=Name.ExtGState, ca=0.5, CA=0.5))
    inner = form(pdf, [0, 0, 200, 200],
                 "/GS0 gs 1 0 0 rg 20 20 100 100 re f 0 0 1 rg 70 70 100 100 re f",
                 Dictionary(ExtGState=half), Dictionary(S=Name.Transparency, K=True, I=True))
    outer = form(pdf, [0, 0, 200, 200], "0 1 0 rg 0 150 200 20 re f /Inner Do",
                 Dictionary(XObject=Dictionary(Inner=inner)), Dictionary(S=Name.Transparency, K=True))
    new_page(pdf, 200, 200, "0.8 g 0 0 200 200 re f /Outer Do", Dictionary(XObject=Dictionary(Outer=outer)))

    shading = Dictionary(ShadingType=2, ColorSpace=Name.DeviceGray, Coords=[0, 0, 1, 0], Extend=[True, True],
                         Function=Dictionary(FunctionType=2, Domain=[0, 1], C0=[1], C1=[0], N=1))
    gradient = form(pdf, [0, 0, 1, 1], "/Sh0 sh", Dictionary(Shading=Dictionary(Sh0=shading)),
                    Dictionary(S=Name.Transparency, CS=Name.DeviceGray), [180, 0, 0, 160, 10, 20])
    masked = Dictionary(ExtGState=Dictionary(M0=Dictionary(
        Type=Name.ExtGState, SMask=Dictionary(Type=Name.Mask, S=Name.Luminosity, G=gradient))))
    new_page(pdf, 200, 200, "q /M0 gs 1 0 0 rg 0 0 200 200 re f Q", masked)

    for backdrop in ([0, 0, 0, 0], None):
        empty = form(pdf, [0, 0, 200, 200], "", None, Dictionary(S=Name.Transparency, CS=Name.DeviceCMYK))
        mask = Dictionary(Type=Name.Mask, S=Name.Luminosity, G=empty)
        if backdrop is not None:
            mask.BC = backdrop
        resources = Dictionary(ExtGState=Dictionary(M0=Dictionary(Type=Name.ExtGState, SMask=mask)))
        new_page(pdf, 200, 200, "0 0 1 rg 0 0 200 40 re f q /M0 gs 1 0 0 rg 20 20 160 160 re f Q", resources)
    pdf.save(os.path.join(out, "groups-and-masks.pdf"))



# ---------------------------------------------------------------- JBIG2


@fixture
def jbig2_intermediate_regions(out):
    """JBIG2 pages built on an intermediate generic region (MMR coded),
    which the installed jbig2dec leaves unimplemented (it ends the page
    there: white, mutool's too), and refinements of it with arithmetic data
    of no meaning (any data decodes, and the decoders must agree on it):
    1 the intermediate region alone (shown nowhere: a white page);
    2 an immediate refinement of it; 3 an intermediate refinement of it,
    refined again and combined by XOR; 4 the same combined by REPLACE.
    Typical prediction (TPGRON) is left off: there pdftocairo's decoder and
    jbig2dec disagree on the same data whatever the page holds."""
    import io
    import random
    import struct

    from PIL import Image, ImageDraw

    width, height = 64, 32
    picture = Image.new("1", (width, height), 1)
    draw = ImageDraw.Draw(picture)
    draw.rectangle((8, 4, 40, 20), fill=0)
    draw.ellipse((44, 6, 60, 28), fill=0)
    tiff = io.BytesIO()
    picture.save(tiff, format="TIFF", compression="group4")
    coded = Image.open(io.BytesIO(tiff.getvalue()))
    offset, count = coded.tag_v2[273][0], coded.tag_v2[279][0]
    mmr = tiff.getvalue()[offset:offset + count]

    def segment(number, kind, referred, data):
        return (struct.pack(">IB", number, kind) + bytes([len(referred) << 5]) + bytes(referred) + bytes([1])
                + struct.pack(">I", len(data)) + data)

    def region(combination):
        return struct.pack(">IIIIB", width, height, 0, 0, combination)

    at_pixels = bytes([0xFF, 0xFF, 0xFF, 0xFF])
    noise = random.Random(5)
    data = bytes(noise.randrange(256) for _ in range(40)) + b"\xff\xac"
    page = segment(0, 48, [], struct.pack(">IIIIBH", width, height, 0, 0, 0, 0))
    intermediate = segment(1, 36, [], region(0) + bytes([1]) + mmr)
    bodies = [page + intermediate,
              page + intermediate + segment(2, 42, [1], region(0) + bytes([0]) + at_pixels + data)]
    for combination in (2, 4):
        bodies.append(page + intermediate + segment(2, 40, [1], region(0) + bytes([0]) + at_pixels + data)
                      + segment(3, 42, [2], region(combination) + bytes([0]) + at_pixels + data[::-1]))
    pdf = pikepdf.new()
    for body in bodies:
        image = Stream(pdf, body, Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                       ColorSpace=Name.DeviceGray, BitsPerComponent=1, Filter=Name.JBIG2Decode)
        new_page(pdf, width * 4, height * 4, "q %d 0 0 %d 0 0 cm /Im Do Q" % (width * 4, height * 4),
                 Dictionary(XObject=Dictionary(Im=image)))
    pdf.save(os.path.join(out, "jbig2-intermediate-regions.pdf"))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])
    for make in FIXTURES:
        if not only or make.__name__ in only:
            make(out)


if __name__ == "__main__":
    main()
