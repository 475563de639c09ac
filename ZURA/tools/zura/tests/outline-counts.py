#!/usr/bin/python3
"""Checks every /Count of a PDF's outline: an item with children has
|Count| equal to the number of items shown below it when it is open (its
children, and the items shown below each open child); an open item's
Count is positive, a closed one's negative; the /Outlines count equals the
number of items shown. Prints each fault and exits 1 when there is one."""
import sys

import pikepdf


def children(node):
    kid = node.get("/First")
    seen = set()
    while kid is not None and kid.objgen not in seen:
        seen.add(kid.objgen)
        yield kid
        kid = kid.get("/Next")


def shown_when_open(node):
    total = 0
    for kid in children(node):
        total += 1
        count = kid.get("/Count")
        if isinstance(count, int) and int(count) > 0:
            total += shown_when_open(kid)
    return total


def check(node, path, faults, root=False):
    kids = list(children(node))
    count = node.get("/Count")
    count = int(count) if isinstance(count, int) else 0
    if kids:
        expected = shown_when_open(node)
        if root:
            if count != expected:
                faults.append(f"/Outlines Count {count}, {expected} shown")
        elif abs(count) != expected:
            faults.append(f"{path}: Count {count}, {expected} below it when open")
    for i, kid in enumerate(kids):
        check(kid, f"{path}.{i}" if path else str(i), faults)


def main():
    faults = []
    with pikepdf.open(sys.argv[1]) as pdf:
        if "/Outlines" in pdf.Root:
            check(pdf.Root.Outlines, "", faults, root=True)
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main()
