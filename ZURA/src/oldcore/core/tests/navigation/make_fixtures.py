#!/usr/bin/python3
"""Writes the navigation fixtures into the folder given as the argument:
outline.pdf (nested and closed items; explicit destinations, names in /Dests
and in the destination name tree, a GoTo action), attachments.pdf (plain,
Flate with a PNG predictor, and a two-filter chain; also AES-256 encrypted) and ocgs.pdf (two
optional-content groups, the second OFF in the default configuration, each
drawing a square of its own)."""
import os
import sys
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name, String


def pages(pdf, count):
    for _ in range(count):
        pdf.add_blank_page(page_size=(200, 200))


def outline(path):
    pdf = pikepdf.new()
    pages(pdf, 5)
    p = [page.obj for page in pdf.pages]
    pdf.Root.Dests = Dictionary(chapter=Array([p[3], Name.Fit]))
    tree = pdf.make_indirect(Dictionary(Names=Array([String("intro"), Array([p[1], Name.XYZ, 0, 200, 0])])))
    pdf.Root.Names = Dictionary(Dests=tree)

    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))

    def items(parent, specs):
        made = []
        for title, target, count, kids in specs:
            item = pdf.make_indirect(Dictionary(Title=String(title), Parent=parent))
            kind, value = target
            if kind == "dest":
                item.Dest = Array([p[value], Name.Fit])
            elif kind == "name":
                item.Dest = Name("/" + value)
            elif kind == "string":
                item.Dest = String(value)
            elif kind == "action":
                item.A = Dictionary(S=Name.GoTo, D=Array([p[value], Name.FitH, 0]))
            made.append(item)
            if kids:
                children = items(item, kids)
                item.First = children[0]
                item.Last = children[-1]
                item.Count = count
        for a, b in zip(made, made[1:]):
            a.Next = b
            b.Prev = a
        return made

    top = items(root, [
        ("Cover", ("dest", 0), 0, []),
        ("Part one", ("string", "intro"), 2, [
            ("Section 1.1", ("dest", 1), 0, []),
            ("Section 1.2", ("action", 2), -1, [
                ("Deep closed", ("dest", 4), 0, []),
            ]),
        ]),
        ("Part two (closed)", ("name", "chapter"), -2, [
            ("Section 2.1", ("dest", 3), 0, []),
            ("Unicode \u00e9\u4e2d", ("dest", 4), 0, []),
        ]),
        ("No target", ("none", None), 0, []),
    ])
    root.First = top[0]
    root.Last = top[-1]
    root.Count = 6
    pdf.Root.Outlines = root
    pdf.save(path)


def png_up(data, columns):
    rows = [data[i:i + columns] for i in range(0, len(data), columns)]
    out = bytearray()
    previous = bytes(columns)
    for row in rows:
        row = row.ljust(columns, b"\0")
        out.append(2)
        out.extend((row[i] - previous[i]) & 0xFF for i in range(columns))
        previous = row
    return bytes(out)


def attachments(path):
    pdf = pikepdf.new()
    pages(pdf, 1)

    def spec(name, stream):
        return pdf.make_indirect(Dictionary(Type=Name.Filespec, F=String(name), UF=String(name),
                                            EF=Dictionary(F=stream)))

    plain = b"plain attachment\n" * 3
    s1 = pikepdf.Stream(pdf, zlib.compress(plain))
    s1.Filter = Name.FlateDecode
    s1.Type = Name.EmbeddedFile
    s1.Params = Dictionary(Size=len(plain))

    predicted = bytes(range(256)) * 8 + b"tail"
    columns = 16
    padded = predicted + bytes((-len(predicted)) % columns)
    s2 = pikepdf.Stream(pdf, zlib.compress(png_up(padded, columns)))
    s2.Filter = Name.FlateDecode
    s2.DecodeParms = Dictionary(Predictor=12, Columns=columns)
    s2.Type = Name.EmbeddedFile
    s2.Params = Dictionary(Size=len(padded))

    chained = b"two filters, one after the other"
    s3 = pikepdf.Stream(pdf, zlib.compress(chained).hex().encode() + b">")
    s3.Filter = Array([Name.ASCIIHexDecode, Name.FlateDecode])
    s3.Type = Name.EmbeddedFile
    s3.Params = Dictionary(Size=len(chained))

    names = Array([String("chain.txt"), spec("chain.txt", s3), String("plain.txt"), spec("plain.txt", s1),
                   String("predicted.bin"), spec("predicted.bin", s2)])
    pdf.Root.Names = Dictionary(EmbeddedFiles=pdf.make_indirect(Dictionary(Names=names)))
    # Streams are written as built, so that the two-filter chain survives.
    pdf.save(path, compress_streams=False, stream_decode_level=pikepdf.StreamDecodeLevel.none)
    # The same attachments in an AES-256 document that opens without a password.
    pdf.save(path.replace(".pdf", "_aes256.pdf"), compress_streams=False,
             encryption=pikepdf.Encryption(owner="owner", user="", R=6))


def ocgs(path):
    pdf = pikepdf.new()
    pages(pdf, 1)
    g1 = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("Red square")))
    g2 = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("Blue square")))
    pdf.Root.OCProperties = Dictionary(OCGs=Array([g1, g2]), D=Dictionary(Order=Array([g1, g2]), OFF=Array([g2])))
    page = pdf.pages[0]
    page.Resources = Dictionary(Properties=Dictionary(R=g1, B=g2))
    page.Contents = pdf.make_stream(
        b"/OC /R BDC 1 0 0 rg 20 80 60 60 re f EMC\n/OC /B BDC 0 0 1 rg 120 80 60 60 re f EMC\n")
    pdf.save(path)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    outline(os.path.join(folder, "outline.pdf"))
    attachments(os.path.join(folder, "attachments.pdf"))
    ocgs(os.path.join(folder, "ocgs.pdf"))


if __name__ == "__main__":
    main()
