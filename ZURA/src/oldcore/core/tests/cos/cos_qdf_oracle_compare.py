#!/usr/bin/python3
"""Compares the objects our parser read from a QDF file with qpdf's JSON
dump of the same file.

usage: cos_qdf_oracle_compare.py QPDF_JSON OURS_JSON

QPDF_JSON is `qpdf --json=2 --json-key=qpdf file`; OURS_JSON maps "obj:N G R"
to {"value": v} or {"stream": {"dict": d}}, where our values use qpdf's forms
for numbers, names ("/A#20B"), references ("N G R"), booleans and null, and
strings are {"bytes": hex, "text": [UTF-16 code units]}. A qpdf string "b:hex"
is compared with our bytes, "u:text" with our text. Dictionary entries whose
value is null count as absent. Prints every difference; exit status 1 when
there is one.
"""
import json
import re
import sys

REFERENCE = re.compile(r"^\d+ \d+ R$")


def name_bytes(name):
    if name.startswith("n:"):
        name = name[2:]
    if not name.startswith("/"):
        raise ValueError("not a name: %r" % name)
    raw = name[1:].encode("utf-8", "surrogateescape")
    return re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), raw)


def utf16_units(text):
    data = text.encode("utf-16-be")
    return [data[i] << 8 | data[i + 1] for i in range(0, len(data), 2)]


def without_nulls(dictionary):
    return {name_bytes(k): v for k, v in dictionary.items() if v is not None}


def compare(theirs, ours, path, errors):
    def fail(message):
        errors.append("%s: %s (qpdf %r, ours %r)" % (path, message, theirs, ours))

    if theirs is None:
        if ours is not None:
            fail("null expected")
    elif isinstance(theirs, bool):
        if ours is not theirs:
            fail("boolean differs")
    elif isinstance(theirs, int):
        if isinstance(ours, bool) or not isinstance(ours, int) or ours != theirs:
            fail("integer differs")
    elif isinstance(theirs, float):
        if not isinstance(ours, (int, float)) or abs(ours - theirs) > 1e-4 * max(1.0, abs(theirs)):
            fail("real differs")
    elif isinstance(theirs, str):
        if REFERENCE.match(theirs):
            if ours != theirs:
                fail("reference differs")
        elif theirs.startswith("/") or theirs.startswith("n:/"):
            if not isinstance(ours, str) or not ours.startswith("/") or name_bytes(ours) != name_bytes(theirs):
                fail("name differs")
        elif theirs.startswith("u:"):
            if not isinstance(ours, dict) or ours.get("text") != utf16_units(theirs[2:]):
                fail("text differs")
        elif theirs.startswith("b:"):
            if not isinstance(ours, dict) or ours.get("bytes") != theirs[2:].lower():
                fail("bytes differ")
        else:
            fail("unknown qpdf form")
    elif isinstance(theirs, list):
        if not isinstance(ours, list) or len(ours) != len(theirs):
            fail("array length differs")
            return
        for i, (t, o) in enumerate(zip(theirs, ours)):
            compare(t, o, "%s[%d]" % (path, i), errors)
    elif isinstance(theirs, dict):
        if not isinstance(ours, dict) or "bytes" in ours:
            fail("dictionary expected")
            return
        t, o = without_nulls(theirs), without_nulls(ours)
        if set(t) != set(o):
            fail("keys differ: %r vs %r" % (sorted(t), sorted(o)))
            return
        for key in sorted(t):
            compare(t[key], o[key], "%s/%s" % (path, key.decode("latin-1")), errors)
    else:
        fail("unexpected qpdf value")


def main():
    # qpdf writes the bytes of names as they are, UTF-8 or not.
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as f:
        qpdf = json.load(f)["qpdf"][1]
    with open(sys.argv[2], encoding="utf-8") as f:
        ours = json.load(f)
    errors = []
    theirs = {k: v for k, v in qpdf.items() if k.startswith("obj:")}
    if set(theirs) != set(ours):
        errors.append("objects differ: qpdf %r, ours %r" % (sorted(theirs), sorted(ours)))
    for key in sorted(set(theirs) & set(ours)):
        t, o = theirs[key], ours[key]
        if "stream" in t:
            if "stream" not in o:
                errors.append("%s: stream expected" % key)
                continue
            compare(t["stream"]["dict"], o["stream"]["dict"], key, errors)
        else:
            compare(t.get("value"), o.get("value"), key, errors)
    for error in errors:
        print(error)
    print("%d objects compared, %d differences" % (len(theirs), len(errors)))
    return 1 if errors or not theirs else 0


if __name__ == "__main__":
    sys.exit(main())
