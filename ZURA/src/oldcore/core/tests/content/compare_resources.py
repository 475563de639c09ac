#!/usr/bin/python3
"""Compares `pdfprobe resources` with qpdf --json: every name of every page's
Resources (inherited ones included) with the object number it refers to (0
for a direct object), and checks that a shared object has one ID throughout
and that different objects have different IDs. Prints one line per file and
exits 1 when any file differs.

  compare_resources.py PDFPROBE FILE..."""
import json
import re
import subprocess
import sys

KINDS = ["ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font", "Properties"]
REFERENCE = re.compile(r"^(\d+) (\d+) R$")


def qpdf_names(path):
    result = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages", path],
                            capture_output=True, check=False)
    data = json.loads(result.stdout)
    objects = data["qpdf"][1]

    def resolve(value):
        seen = 0
        while isinstance(value, str) and REFERENCE.match(value) and seen < 100:
            entry = objects.get("obj:" + value, {})
            value = entry.get("value", entry.get("stream", {}).get("dict"))
            seen += 1
        return value

    names = {}
    for number, page in enumerate(data["pages"], start=1):
        node = resolve(page["object"])
        resources = None
        for _ in range(100):
            if not isinstance(node, dict):
                break
            if "/Resources" in node:
                resources = resolve(node["/Resources"])
                break
            node = resolve(node.get("/Parent"))
        if not isinstance(resources, dict):
            continue
        for kind in KINDS:
            category = resolve(resources.get("/" + kind))
            if not isinstance(category, dict):
                continue
            for key, value in category.items():
                match = REFERENCE.match(value) if isinstance(value, str) else None
                names[(number, kind, key[1:])] = int(match.group(1)) if match else 0
    return names


def probe_names(probe, path):
    result = subprocess.run([probe, "resources", path], capture_output=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(result.stderr.decode(errors="replace").strip())
    names, ids = {}, {}
    for line in result.stdout.decode("latin-1").splitlines():
        page, kind, name, number, resource = line.split(" ")
        names[(int(page), kind, name)] = int(number)
        ids[(int(page), kind, name)] = int(resource)
    return names, ids


def decode_name(name):
    return re.sub(r"#([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def compare_file(probe, path):
    expected = qpdf_names(path)
    try:
        actual, ids = probe_names(probe, path)
    except RuntimeError as error:
        return "pdfprobe failed: %s" % error
    actual = {(page, kind, decode_name(name)): number for (page, kind, name), number in actual.items()}
    ids = {(page, kind, decode_name(name)): resource for (page, kind, name), resource in ids.items()}
    for key, number in sorted(actual.items()):
        if key not in expected:
            return "pdfprobe lists %s, qpdf does not" % (key,)
        if expected[key] != number:
            return "%s: pdfprobe object %d, qpdf %d" % (key, number, expected[key])
    missing = sorted(set(expected) - set(actual))
    if missing:
        return "qpdf lists %s, pdfprobe does not" % (missing[0],)
    by_object = {}
    for key, number in actual.items():
        if number:
            by_object.setdefault(number, set()).add(ids[key])
    for number, resources in by_object.items():
        if len(resources) != 1:
            return "object %d has IDs %s" % (number, sorted(resources))
    owners = {}
    for number, resources in by_object.items():
        resource = next(iter(resources))
        if owners.setdefault(resource, number) != number:
            return "ID %d stands for objects %d and %d" % (resource, owners[resource], number)
    return "ok %d names" % len(actual)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    failed = False
    for path in argv[2:]:
        verdict = compare_file(argv[1], path)
        failed = failed or not verdict.startswith("ok")
        print("%s: %s" % (path, verdict))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
