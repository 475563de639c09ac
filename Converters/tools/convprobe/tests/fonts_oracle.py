#!/usr/bin/python3
"""convprobe font against fontconfig's installed families.

For each family of `fc-list : family` (the first name of a line that lists
several: the others are the same family's names in other languages, which a
PDF's font names do not use), the PDF name "ABCDEF+" followed by the family without blanks and
hyphens must map to that family or to an installed family of the same key
(the name without punctuation). A symbolic "Symbol" gives the fallback by the
serif flag, and a five-letter prefix is kept.

  fonts_oracle.py CONVPROBE
"""
import string
import subprocess
import sys

PUNCTUATION = set(c for c in string.printable[:95] if not c.isalnum())


def key(name):
    return "".join(c for c in name if c not in PUNCTUATION)


def convprobe_font(convprobe, names, *flags):
    result = subprocess.run([convprobe, "font", *names, *flags], capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


def main(convprobe):
    listed = subprocess.run(["fc-list", ":", "family"], capture_output=True, text=True, check=True).stdout
    families = sorted({line.split(",")[0].strip() for line in listed.splitlines() if line.strip()})
    if not families:
        print("FAIL fontconfig lists no family")
        return 1
    keys = {}
    for family in families:
        keys.setdefault(key(family), set()).add(family)
    names = ["ABCDEF+" + family.replace(" ", "").replace("-", "") for family in families]
    failures = []
    for family, name, answer in zip(families, names, convprobe_font(convprobe, names)):
        if answer != family and key(answer) != key(family):
            failures.append(f"{name} maps to {answer!r}, not {family!r} or a family of its key")
    cases = [
        (["Symbol"], ["--symbolic", "--serif"], "Times New Roman"),
        (["Symbol"], ["--symbolic"], "Arial"),
        (["ABCDEF+Symbol"], ["--symbolic", "--serif"], "Times New Roman"),
    ]
    for names_given, flags, expected in cases:
        answer = convprobe_font(convprobe, names_given, *flags)
        if answer != [expected]:
            failures.append(f"{names_given} {flags}: {answer}, not {expected!r}")
    # A five-letter prefix is part of the name: it finds no installed font.
    answer = convprobe_font(convprobe, ["ABCDE+Foo"], "--serif")
    if answer != ["Times New Roman"]:
        failures.append(f"ABCDE+Foo --serif: {answer}")
    print(f"{len(families)} families checked")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
