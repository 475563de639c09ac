#!/usr/bin/python3
"""Prints a PDF's outline as docprobe outline does, read by pikepdf:
LEVEL COUNT PAGE TITLE per item, depth first. COUNT is the item's /Count
when it is a non-zero integer, else its number of children; PAGE is the
1-based page of its destination (direct, named, or a GoTo action's), "-"
when there is none. Control characters of titles read as spaces."""
import sys

import pikepdf


def named(pdf, name):
    root = pdf.Root
    key = str(name)
    if isinstance(name, pikepdf.Name) and "/Dests" in root:
        return root.Dests.get(name)
    if "/Names" in root and "/Dests" in root.Names:
        tree = pikepdf.NameTree(root.Names.Dests)
        if key in tree:
            return tree[key]
    return None


def page_of(pdf, item, pages):
    obj = item.obj
    dest = obj.get("/Dest")
    if dest is None and "/A" in obj:
        action = obj.A
        if action.get("/S") == "/GoTo":
            dest = action.get("/D")
    if isinstance(dest, (pikepdf.Name, pikepdf.String)):
        dest = named(pdf, dest)
    if isinstance(dest, pikepdf.Dictionary):
        dest = dest.get("/D")
    if not isinstance(dest, pikepdf.Array) or len(dest) == 0:
        return "-"
    target = dest[0]
    if isinstance(target, pikepdf.Dictionary) and target.is_indirect:
        return str(pages.get(target.objgen, -1) + 1) if target.objgen in pages else "-"
    if isinstance(target, int):
        return str(int(target))  # docprobe reads N as page N
    return "-"


def walk(pdf, items, level, pages):
    for item in items:
        obj = item.obj
        count = obj.get("/Count")
        if not isinstance(count, int) or int(count) == 0:
            count = len(item.children)
        title = "".join(" " if 1 <= ord(c) <= 31 else c for c in (item.title or ""))
        print(f"{level} {int(count)} {page_of(pdf, item, pages)} {title}")
        walk(pdf, item.children, level + 1, pages)


def main():
    with pikepdf.open(sys.argv[1]) as pdf:
        pages = {page.obj.objgen: i for i, page in enumerate(pdf.pages)}
        with pdf.open_outline() as outline:
            walk(pdf, outline.root, 1, pages)


main()
