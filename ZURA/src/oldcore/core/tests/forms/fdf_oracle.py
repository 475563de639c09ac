"""FDF files written and read by pdfprobe, judged by pdftk.

  - export: a form filled by pdfprobe (a text, a choice and a check box
    changed) exported by pdfprobe and filled into the blank form by pdftk
    fill_form gives the values pdfprobe's own field list shows (pdftk
    dump_data_fields_utf8), "Ωmega" included;
  - import: an FDF that pdftk generate_fdf writes (no cross-reference
    table, buttons as names) from a form pdftk filled (text, check box,
    radio group and choice changed), with a name no
    field has added, imports into the blank form with every value applied,
    as pdftk reads them back, and the saved file passes qpdf --check;
  - a Required field left empty makes exportfdf fail and write nothing; a
    missing or corrupt FDF makes importfdf fail and write nothing.
Usage: fdf_oracle.py PDFPROBE WORKDIR; exit status 0 when all hold.
"""
import os
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_form_fixtures  # noqa: E402
# The checks, the command runner and pdfprobe's field list of the forms
# oracle, over the same command line.
from forms_oracle import PROBE, WORK, check, failures, probe_fields, run  # noqa: E402


def pdftk_values(path):
    """{full name: value} of pdftk's dump; buttons and choices included."""
    result = run("pdftk", path, "dump_data_fields_utf8")
    check(result.returncode == 0, f"pdftk dump of {path}: {result.stderr}")
    values, name = {}, None
    for line in result.stdout.splitlines():
        if line == "---":
            name = None
        elif line.startswith("FieldName: "):
            name = line[len("FieldName: "):]
            values[name] = ""
        elif line.startswith("FieldValue: ") and name is not None:
            values[name] = line[len("FieldValue: "):]
    return values


def probe_values(path):
    return {name: value for name, _kind, value in probe_fields(path)}


XFDF = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/">
<fields>
<field name="person"><field name="name"><value>\u03a9mega</value></field>
<field name="city"><value>Paris (left bank)</value></field>
<field name="address"><field name="zip"><value>75005</value></field></field></field>
<field name="notes"><value>two words</value></field>
<field name="page2"><value>back</value></field>
<field name="agree"><value>Off</value></field>
<field name="size"><value>small</value></field>
<field name="colour"><value>blue</value></field>
</fields>
</xfdf>
"""


def main():
    os.makedirs(WORK, exist_ok=True)
    blank = os.path.join(WORK, "reportlab.pdf")
    make_form_fixtures.reportlab_form(blank)

    # Export: fill with pdfprobe, export, let pdftk fill the blank form.
    filled = blank
    for step, (name, value) in enumerate((("person.name", "\u03a9mega"), ("colour", "blue"), ("agree", "Off"))):
        target = os.path.join(WORK, f"filled{step}.pdf")
        result = run(PROBE, "setfield", filled, target, name, value)
        check(result.returncode == 0, f"setfield {name}: {result.stderr}")
        filled = target
    ours = os.path.join(WORK, "ours.fdf")
    result = run(PROBE, "exportfdf", filled, ours)
    check(result.returncode == 0, f"exportfdf: {result.stderr}")
    via_pdftk = os.path.join(WORK, "via-pdftk.pdf")
    result = run("pdftk", blank, "fill_form", ours, "output", via_pdftk)
    check(result.returncode == 0, f"pdftk fill_form of our FDF: {result.stderr}")
    expected = probe_values(filled)
    got = pdftk_values(via_pdftk)
    check(got.get("person.name") == "\u03a9mega", f"person.name after pdftk: {got.get('person.name')!r}")
    for name, value in expected.items():
        check(got.get(name) == value, f"export: {name} is {got.get(name)!r} after pdftk, {value!r} in ours")

    # Import: pdftk fills the form and writes its FDF; pdfprobe imports it.
    xfdf = os.path.join(WORK, "values.xfdf")
    with open(xfdf, "w", encoding="utf-8") as out:
        out.write(XFDF)
    source = os.path.join(WORK, "pdftk-filled.pdf")
    check(run("pdftk", blank, "fill_form", xfdf, "output", source).returncode == 0, "pdftk fill_form xfdf failed")
    theirs = os.path.join(WORK, "theirs.fdf")
    check(run("pdftk", source, "generate_fdf", "output", theirs).returncode == 0, "pdftk generate_fdf failed")
    with open(theirs, "rb") as fdf:
        data = fdf.read()
    check(b"xref" not in data, "pdftk's FDF has a cross-reference table: the repair path is not exercised")
    check(b"/V /small" in data or b"/V/small" in data, "pdftk's FDF gives the radio state otherwise than as a name")
    # A field no form has, which the import must skip.
    data = data.replace(b"/Fields [", b"/Fields [\n<<\n/T (nobody)\n/V (x)\n>> ", 1)
    with open(theirs, "wb") as fdf:
        fdf.write(data)
    imported = os.path.join(WORK, "imported.pdf")
    result = run(PROBE, "importfdf", blank, theirs, imported)
    check(result.returncode == 0, f"importfdf: {result.stderr}")
    check(run("qpdf", "--check", imported).returncode == 0, "qpdf --check fails on the imported form")
    wanted = pdftk_values(source)
    got = pdftk_values(imported)
    for name, value in wanted.items():
        check(got.get(name) == value, f"import: {name} is {got.get(name)!r}, pdftk filled {value!r}")
    check(probe_values(imported).get("person.name") == "\u03a9mega", "import: person.name read back by pdfprobe")

    # Failures write nothing.
    required = os.path.join(WORK, "required.pdf")
    with pikepdf.open(blank) as pdf:
        for field in pdf.Root.AcroForm.Fields:
            if str(field.get("/T", "")) == "notes":
                field.Ff = int(field.get("/Ff", 0)) | 2
        pdf.save(required)
    none = os.path.join(WORK, "none.fdf")
    result = run(PROBE, "exportfdf", required, none)
    check(result.returncode == 1 and "notes" in result.stderr, f"empty Required field: {result.returncode} {result.stderr}")
    check(not os.path.exists(none), "an FDF was written despite the empty Required field")
    corrupt = os.path.join(WORK, "corrupt.fdf")
    with open(corrupt, "wb") as out:
        out.write(data[:40])
    for fdf in (corrupt, os.path.join(WORK, "absent.fdf")):
        out = os.path.join(WORK, "not-written.pdf")
        result = run(PROBE, "importfdf", blank, fdf, out)
        check(result.returncode == 1 and "FDF result" in result.stderr, f"importfdf {fdf}: {result.stderr}")
        check(not os.path.exists(out), f"importfdf {fdf} wrote a file")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
