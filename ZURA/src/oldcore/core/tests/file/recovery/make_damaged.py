#!/usr/bin/python3
"""Builds damaged PDF files from one small, valid base file.

    make_damaged.py OUTDIR [NAME...]

The base file has four pages under two intermediate nodes, a content
stream, a font, document information and page labels. Each fixture breaks
one thing in it by byte surgery (a stray byte in a trailer, a page tree
loop, a cross-reference section with wrong ranges, ...); what the outside
readers make of each file is the judge. With names, only those fixtures are
written. The files are small (a few kilobytes); nothing else is read.
"""
import os
import sys
import zlib

CONTENT = b"BT /F1 24 Tf 72 700 Td (Hello, recovery) Tj ET\n"
PAGES = (5, 6, 7, 8)


def base_objects():
    """The objects of the base file: {number: value bytes}."""
    return {
        1: b"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) >>] >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /MediaBox [0 0 612 792] >>",
        3: b"<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
        4: b"<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>",
        5: page(3),
        6: page(3),
        7: page(4),
        8: page(4),
        9: stream(b"", CONTENT),
        10: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        11: b"<< /Title (Recovery base) /Producer (make_damaged.py) >>",
    }


def page(parent, extra=b""):
    return (b"<< /Type /Page /Parent %d 0 R /Contents 9 0 R /Resources << /Font << /F1 10 0 R >> >>%s >>"
            % (parent, extra))


def stream(entries, data, length=None):
    """A stream object's value; length overrides the true /Length."""
    length = len(data) if length is None else length
    return b"<< /Length %d%s >>\nstream\n" % (length, entries) + data + b"\nendstream"


def body(objects, header=b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"):
    """Header and objects in number order; answers the bytes and offsets."""
    out = bytearray(header)
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    return out, offsets


def xref_lines(offsets, size):
    lines = bytearray(b"0000000000 65535 f \n")
    for number in range(1, size):
        if number in offsets:
            lines += b"%010d 00000 n \n" % offsets[number]
        else:
            lines += b"0000000000 00000 f \n"
    return bytes(lines)


def classic(objects, trailer=None, header=b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"):
    """A complete file with one classic section; trailer replaces the
    trailer dictionary's bytes."""
    out, offsets = body(objects, header)
    size = max(objects) + 1
    if trailer is None:
        trailer = b"<< /Size %d /Root 1 0 R /Info 11 0 R >>" % size
    xref = len(out)
    out += b"xref\n0 %d\n" % size + xref_lines(offsets, size)
    out += b"trailer\n" + trailer + b"\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def with_object(number, value, objects=None):
    objects = dict(base_objects() if objects is None else objects)
    objects[number] = value
    return objects


def trailer_with(junk):
    return b"<< /Size 12 " + junk + b" /Root 1 0 R /Info 11 0 R >>"


def wrong_ranges():
    """The first subsection says it starts at 1 but holds the line of
    object 0, so every number is off by one."""
    objects = base_objects()
    out, offsets = body(objects)
    xref = len(out)
    out += b"xref\n1 12\n" + xref_lines(offsets, 12)
    out += b"trailer\n<< /Size 12 /Root 1 0 R /Info 11 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def prev_loop():
    """An update whose section names itself as /Prev, and an older section
    whose /Prev points to the update: the chain is a loop."""
    objects = base_objects()
    out, offsets = body(objects)
    first = len(out)
    update_at = None
    # The older section's /Prev is patched once the update's offset is known.
    out += b"xref\n0 12\n" + xref_lines(offsets, 12)
    out += b"trailer\n<< /Size 12 /Root 1 0 R /Info 11 0 R /Prev PPPPPPPPPP >>\nstartxref\n%d\n%%%%EOF\n" % first
    offset11 = len(out)
    out += b"11 0 obj\n<< /Title (Updated) >>\nendobj\n"
    update_at = len(out)
    out += b"xref\n11 1\n%010d 00000 n \n" % offset11
    out += b"trailer\n<< /Size 12 /Root 1 0 R /Info 11 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (first, update_at)
    return bytes(out).replace(b"PPPPPPPPPP", b"%10d" % update_at)


def xrefstm_nowhere():
    objects = base_objects()
    size = 12
    return classic(objects, b"<< /Size %d /Root 1 0 R /Info 11 0 R /XRefStm 999999 >>" % size)


def object_stream_file(damage, held=(10, 11)):
    """The objects held (10 and 11 unless told) in object stream 12; a
    cross-reference stream 13 lists every object. damage: None, "data" (the
    compressed data broken) or "self" (the entries place object stream 12
    inside itself)."""
    objects = base_objects()
    inside = {n: objects.pop(n) for n in held}
    pairs = bytearray()
    data = bytearray()
    for number, value in inside.items():
        pairs += b"%d %d " % (number, len(data))
        data += value + b"\n"
    packed = zlib.compress(bytes(pairs) + bytes(data))
    if damage == "data":
        packed = packed[:6] + bytes(b ^ 0x5A for b in packed[6:14]) + packed[14:]
    objects[12] = stream(b" /Type /ObjStm /N %d /First %d /Filter /FlateDecode" % (len(inside), len(pairs)), packed)
    out, offsets = body(objects, b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    rows = bytearray(bytes([0, 0, 0, 0xFF]))
    for number in range(1, 14):
        if number in inside:
            rows += bytes([2]) + (12).to_bytes(2, "big") + bytes([list(inside).index(number)])
        elif number == 12 and damage == "self":
            rows += bytes([2]) + (12).to_bytes(2, "big") + bytes([0])
        elif number == 13:
            rows += bytes([1]) + len(out).to_bytes(2, "big") + bytes([0])
        else:
            rows += bytes([1]) + offsets[number].to_bytes(2, "big") + bytes([0])
    xref = len(out)
    out += b"13 0 obj\n" + stream(b" /Type /XRef /Size 14 /W [1 2 1] /Root 1 0 R /Info 11 0 R", bytes(rows))
    out += b"\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def deep_tree(depth):
    """The four pages sit at the bottom of a chain of nodes `depth` deep."""
    objects = base_objects()
    first = 100
    objects[2] = b"<< /Type /Pages /Kids [%d 0 R] /Count 4 /MediaBox [0 0 612 792] >>" % first
    for level in range(depth):
        number = first + level
        parent = 2 if level == 0 else number - 1
        kids = b"%d 0 R" % (number + 1) if level + 1 < depth else b"3 0 R 4 0 R"
        objects[number] = b"<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count 4 >>" % (parent, kids)
    last = first + depth - 1
    objects[3] = objects[3].replace(b"/Parent 2 0 R", b"/Parent %d 0 R" % last)
    objects[4] = objects[4].replace(b"/Parent 2 0 R", b"/Parent %d 0 R" % last)
    return classic(objects, b"<< /Size %d /Root 1 0 R /Info 11 0 R >>" % (last + 1))


def without_pages(root):
    """The base file with the page tree's root replaced and its pages gone."""
    objects = with_object(2, root)
    for number in (3, 4) + PAGES:
        del objects[number]
    return objects


def unterminated_stream():
    """Page 2's own content stream, the last object before the table, has a
    /Length past the end of the file and neither "endstream" nor "endobj"."""
    objects = with_object(6, page(3).replace(b"9 0 R", b"12 0 R"))
    objects[12] = b"<< /Length 5000 >>\nstream\nBT /F1 24 Tf 72 700 Td (cut) Tj ET\n"
    data = classic(objects)
    cut = data.replace(b"ET\n\nendobj\n", b"ET\n")
    xref = int(data[data.rindex(b"startxref") + 10:].split()[0])
    shift = len(data) - len(cut)
    return cut.replace(b"startxref\n%d\n" % xref, b"startxref\n%d\n" % (xref - shift))


def nested_forms(depth):
    """Page 2 draws form 100, which draws form 101, ... `depth` forms deep;
    the last one shows text."""
    objects = with_object(6, page(3).replace(b"9 0 R", b"12 0 R").replace(
        b"/Font << /F1 10 0 R >>", b"/Font << /F1 10 0 R >> /XObject << /X 100 0 R >>"))
    objects[12] = stream(b"", b"/X Do\n")
    for level in range(depth):
        number = 100 + level
        if level + 1 < depth:
            resources, content = b"/XObject << /X %d 0 R >>" % (number + 1), b"/X Do\n"
        else:
            resources, content = b"/Font << /F1 10 0 R >>", b"BT /F1 24 Tf 72 650 Td (Deep) Tj ET\n"
        objects[number] = stream(b" /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << %s >>"
                                 % resources, content)
    return classic(objects, b"<< /Size %d /Root 1 0 R /Info 11 0 R >>" % (100 + depth))


def without_startxref(data):
    """The file with its startxref pointing nowhere: readers must scan."""
    return data[:data.rindex(b"startxref")] + b"startxref\n999999\n%%EOF\n"


def no_endobj():
    """Object 6 lost its "endobj" and the table is unusable: the scan must
    go on with object 7."""
    data = classic(base_objects())
    start = data.index(b"6 0 obj")
    end = data.index(b"endobj", start)
    return without_startxref(data[:end] + data[end + 6:])


def huge_object_number():
    """A scan finds object 2147483647 (the table is gone)."""
    objects = with_object(2147483647, b"<< /Junk true >>")
    out, _ = body(objects)
    return bytes(out) + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"


def fixtures():
    objects = base_objects()
    f = {}
    # Stray bytes that start no token, in the trailer and in objects.
    f["trailer_stray_paren.pdf"] = classic(objects, trailer_with(b")"))
    f["trailer_stray_braces.pdf"] = classic(objects, trailer_with(b"{ }"))
    f["trailer_high_byte.pdf"] = classic(objects, trailer_with(b"\xe9"))
    f["object_stray_paren.pdf"] = classic(with_object(6, page(3, b" ) /Rotate 90")))
    f["object_stray_braces.pdf"] = classic(with_object(4, objects[4][:-2] + b"{ /X } >>"))
    f["object_high_byte.pdf"] = classic(with_object(1, objects[1][:-2] + b"\x80 >>"))
    # Dictionaries: an unbalanced ">>", a key that is no name, a keyword.
    f["dict_extra_end.pdf"] = classic(with_object(7, page(4) + b" >>"))
    f["dict_missing_end.pdf"] = classic(with_object(3, objects[3][:-2]))
    f["dict_nonname_key.pdf"] = classic(with_object(5, page(3, b" 12 (key) /Rotate 90")))
    f["dict_unknown_keyword.pdf"] = classic(with_object(8, page(4, b" /Foo bar /Rotate 180")))
    f["hex_invalid.pdf"] = classic(with_object(11, b"<< /Title <52G56Z> /Producer (x) >>"),
                                   b"<< /Size 12 /Root 1 0 R /Info 11 0 R /ID [<0123XY> <0123>] >>")
    # Names with a stray '#', kept as they are written.
    f["name_stray_hash.pdf"] = classic(with_object(
        5, b"<< /Im#1 /A# /Type /Page /Parent 3 0 R /Contents 9 0 R /Resources << /Font << /F#1 10 0 R >> >> >>"))
    # Catalog trouble.
    f["trailer_no_root.pdf"] = classic(objects, b"<< /Size 12 /Info 11 0 R >>")
    f["trailer_root_not_catalog.pdf"] = classic(objects, b"<< /Size 12 /Root 11 0 R /Info 11 0 R >>")
    f["trailer_no_root_scan.pdf"] = without_startxref(f["trailer_no_root.pdf"])
    f["catalog_misspelled_type.pdf"] = classic(with_object(1, objects[1].replace(b"/Catalog", b"/Catalgg")))
    f["catalog_wrong_entries.pdf"] = classic(with_object(
        1, objects[1][:-2] + b"/Version 1.4 /Outlines 5 /Metadata << >> /NeedsRendering 1 /Threads 7 >>"))
    f["root_direct.pdf"] = classic(objects, b"<< /Size 12 /Root " + objects[1] + b" /Info 11 0 R >>")
    # An object with nothing between "obj" and "endobj", named by the catalog.
    f["empty_object.pdf"] = classic(with_object(12, b"", with_object(1, objects[1][:-2] + b"/X 12 0 R >>")))
    # Documents without pages: an empty tree, and a root with neither /Kids
    # nor a true /Count.
    f["zero_pages.pdf"] = classic(without_pages(b"<< /Type /Pages /Kids [] /Count 0 >>"))
    f["zero_pages_no_kids.pdf"] = classic(without_pages(b"<< /Type /Pages /Count 2 >>"))
    # Cross-reference trouble.
    f["xref_wrong_ranges.pdf"] = wrong_ranges()
    f["xref_prev_loop.pdf"] = prev_loop()
    f["xrefstm_nowhere.pdf"] = xrefstm_nowhere()
    f["objstm_damaged.pdf"] = object_stream_file("data")
    f["objstm_self.pdf"] = object_stream_file("self")
    # Catalog and page tree nodes inside an object stream, and the only
    # trailer a cross-reference stream that startxref no longer finds.
    f["xref_stream_lost.pdf"] = without_startxref(object_stream_file(None, (1, 2, 3, 4, 10, 11)))
    f["no_endobj.pdf"] = no_endobj()
    f["huge_object_number.pdf"] = huge_object_number()
    # Page trees.
    f["tree_node_no_type.pdf"] = classic(with_object(4, objects[4].replace(b"/Type /Pages ", b"")))
    f["tree_direct_kids.pdf"] = classic(with_object(
        4, b"<< /Type /Pages /Parent 2 0 R /Kids [7 0 R " + page(4) + b"] /Count 2 >>"))
    f["tree_kids_loop.pdf"] = classic(with_object(4, objects[4].replace(b"8 0 R]", b"8 0 R 2 0 R 3 0 R]")))
    f["tree_deep.pdf"] = deep_tree(1000)
    f["tree_count_wrong.pdf"] = classic(with_object(2, objects[2].replace(b"/Count 4", b"/Count 3")))
    # A page whose own content stream cannot be decoded (data that is not
    # Flate), or ends the file without "endstream" under a /Length past the
    # end; the other pages share the sound stream.
    f["stream_bad_filter.pdf"] = classic(with_object(
        12, stream(b" /Filter /FlateDecode", b"this is not flate data"), with_object(6, page(3).replace(b"9 0 R", b"12 0 R"))))
    f["stream_no_endstream.pdf"] = unterminated_stream()
    # Page 2's content nests past the limits: arrays inside arrays, and
    # forms that draw forms, the text at the bottom of the chain.
    f["content_nesting_deep.pdf"] = classic(with_object(
        12, stream(b"", b"BT /F1 24 Tf 72 700 Td (Before) Tj ET " + b"[" * 150 + b"]" * 150
                   + b" pop BT /F1 24 Tf 72 650 Td (After) Tj ET\n"),
        with_object(6, page(3).replace(b"9 0 R", b"12 0 R"))))
    f["forms_nesting_deep.pdf"] = nested_forms(40)
    # Damage no reader gets past: the page tree's /Kids or /Count of the
    # wrong type, a tree that is nothing but a loop, a root that is no
    # dictionary, bytes that are no PDF.
    f["fatal_kids_not_array.pdf"] = classic(with_object(2, objects[2].replace(b"/Kids [3 0 R 4 0 R]", b"/Kids 5")))
    f["fatal_count_not_number.pdf"] = classic(with_object(2, objects[2].replace(b"/Count 4", b"/Count (four)")))
    f["fatal_tree_loop.pdf"] = classic(with_object(2, objects[2].replace(b"/Kids [3 0 R 4 0 R]", b"/Kids [2 0 R]")))
    f["fatal_pages_not_dictionary.pdf"] = classic(with_object(2, b"[1 2 3]"))
    f["fatal_not_pdf.pdf"] = b"This is a letter, not a PDF file.\n" * 8
    # Streams whose /Length is wrong.
    f["stream_length_short.pdf"] = classic(with_object(9, stream(b"", CONTENT, len(CONTENT) - 10)))
    f["stream_length_long.pdf"] = classic(with_object(9, stream(b"", CONTENT, len(CONTENT) + 30)))
    return f


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_damaged.py OUTDIR [NAME...]")
    outdir = sys.argv[1]
    wanted = set(sys.argv[2:])
    os.makedirs(outdir, exist_ok=True)
    for name, data in fixtures().items():
        if wanted and name not in wanted:
            continue
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
    with open(os.path.join(outdir, "base.pdf"), "wb") as f:
        f.write(classic(base_objects()))


if __name__ == "__main__":
    main()
