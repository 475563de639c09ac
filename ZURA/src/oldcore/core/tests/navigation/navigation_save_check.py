"""Checks a saved file's outline or optional-content state with qpdf and pikepdf.

usage: navigation_save_check.py outline FILE EXPECTED
         qpdf --check passes and pikepdf's open_outline() walk, written as
         "DEPTH:TITLE" items joined by spaces, equals EXPECTED.
       navigation_save_check.py oc FILE ON OFF
         the default configuration's /ON and /OFF arrays, read from
         qpdf --json=2 --json-key=qpdf, name the groups in ON and OFF
         (comma-separated group names, any order).
Exit status 0 when the file passes; otherwise the difference is printed.
"""
import json
import subprocess
import sys

import pikepdf


def outline(path, expected):
    check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    if check.returncode != 0:
        print("qpdf --check failed:", check.stdout[-600:], check.stderr[-600:])
        return 1
    items = []

    def walk(children, depth):
        for item in children:
            items.append(f"{depth}:{item.title}")
            walk(item.children, depth + 1)

    with pikepdf.open(path) as pdf, pdf.open_outline() as tree:
        walk(tree.root, 0)
    got = " ".join(items)
    if got != expected:
        print(f"outline: got {got!r}, expected {expected!r}")
        return 1
    return 0


def oc(path, on, off):
    result = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], capture_output=True, text=True)
    if result.returncode not in (0, 3):
        print("qpdf --json failed:", result.stderr[-600:])
        return 1
    objects = json.loads(result.stdout)["qpdf"][1]

    def value(item):
        if isinstance(item, str) and item.endswith(" R"):
            return objects["obj:" + item]["value"]
        return item

    root = value(objects["trailer"]["value"]["/Root"])
    properties = value(root["/OCProperties"])
    default = value(properties["/D"])

    def names(key):
        return sorted(value(value(group)["/Name"]).removeprefix("u:") for group in value(default.get(key, [])))

    got_on, got_off = names("/ON"), names("/OFF")
    want_on = sorted(filter(None, on.split(",")))
    want_off = sorted(filter(None, off.split(",")))
    if (got_on, got_off) != (want_on, want_off):
        print(f"oc: ON {got_on} OFF {got_off}, expected ON {want_on} OFF {want_off}")
        return 1
    return 0


def main():
    if sys.argv[1] == "outline":
        return outline(sys.argv[2], sys.argv[3])
    return oc(sys.argv[2], sys.argv[3], sys.argv[4])


if __name__ == "__main__":
    sys.exit(main())
