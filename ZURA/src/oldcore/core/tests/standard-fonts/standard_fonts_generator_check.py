#!/usr/bin/python3
"""Checks that generate_widths.py refuses AFM files other than Adobe's: an
altered width, a missing file. Usage: <generator> <jar> <scratch folder>."""

import os
import subprocess
import sys
import zipfile

AFM = "org/apache/pdfbox/resources/afm/"


def copy_jar(source, target, change):
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w") as dst:
        for name in src.namelist():
            if name.startswith(AFM):
                data = change(name, src.read(name))
                if data is not None:
                    dst.writestr(name, data)


def run(generator, jar, folder):
    result = subprocess.run([sys.executable, generator, "--jar", jar,
                             "--out-cpp", os.path.join(folder, "w.cpp"),
                             "--out-facts", os.path.join(folder, "f.h")],
                            capture_output=True, text=True)
    return result.returncode, result.stderr


def main(generator, jar, folder):
    os.makedirs(folder, exist_ok=True)
    failures = []
    cases = [
        ("unchanged", lambda n, d: d, 0, ""),
        ("one width altered",
         lambda n, d: d.replace(b"WX 250 ; N space", b"WX 251 ; N space") if n.endswith("Times-Roman.afm") else d,
         1, "SHA-256"),
        ("Symbol missing", lambda n, d: None if n.endswith("Symbol.afm") else d, 1, "Symbol.afm"),
        ("notice missing", lambda n, d: None if n.endswith("MustRead.html") else d, 1, "MustRead"),
    ]
    for label, change, expected_code, expected_text in cases:
        target = os.path.join(folder, "case.jar")
        copy_jar(jar, target, change)
        code, stderr = run(generator, target, folder)
        if code != expected_code or expected_text not in stderr:
            failures.append("%s: exit %d, stderr %r" % (label, code, stderr))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
