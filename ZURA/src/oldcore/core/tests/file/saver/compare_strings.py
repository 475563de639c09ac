#!/usr/bin/python3
"""Compares the strings of PDF files as qpdf reads them, decrypted.

    compare_strings.py REFERENCE PASSWORD FILE PASSWORD [FILE PASSWORD]...

PASSWORD is "-" for a file without one. Every string of every object is
collected from `qpdf --json` (the trailer, cross-reference streams and the
encryption dictionary aside: /ID and the security entries differ from file
to file by design);
the files match when the sorted lists are equal. Prints what differs and
exits 1 when a file does not match the reference, 2 when qpdf cannot read
a file.
"""
import json
import subprocess
import sys


def strings_of(value, out):
    if isinstance(value, str):
        # qpdf's JSON v2: "u:text" for text strings, "b:hex" for the others.
        if value.startswith(("u:", "b:")):
            out.append(value)
    elif isinstance(value, list):
        for item in value:
            strings_of(item, out)
    elif isinstance(value, dict):
        for item in value.values():
            strings_of(item, out)


def strings(path, password):
    command = ["qpdf", "--json=2", "--json-key=qpdf", "--decode-level=none"]
    if password != "-":
        command.append("--password=" + password)
    result = subprocess.run(command + [path], capture_output=True)
    if result.returncode not in (0, 3):
        print("qpdf cannot read %s: %s" % (path, result.stderr.decode(errors="replace")))
        sys.exit(2)
    objects = json.loads(result.stdout)["qpdf"][1]
    trailer = objects.get("trailer", {}).get("value", {})
    encrypt = trailer.get("/Encrypt")
    found = []
    for key, value in objects.items():
        if key == "trailer" or (encrypt and key == "obj:" + encrypt):
            continue
        # A cross-reference stream is the trailer of its file: a save that
        # writes a classic table moves its /ID to the trailer.
        if value.get("stream", {}).get("dict", {}).get("/Type") == "/XRef":
            continue
        strings_of(value, found)
    return sorted(found)


def main():
    args = sys.argv[1:]
    if len(args) < 4 or len(args) % 2:
        print(__doc__)
        sys.exit(2)
    reference = strings(args[0], args[1])
    failed = False
    for i in range(2, len(args), 2):
        other = strings(args[i], args[i + 1])
        if other != reference:
            failed = True
            missing = [s for s in reference if s not in other]
            extra = [s for s in other if s not in reference]
            print("%s: missing %s, unexpected %s" % (args[i], missing[:8], extra[:8]))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
