#!/usr/bin/python3
"""Every element and attribute of a DOCX body against the types the
WordprocessingML transitional schema gives them.

  schema_types.py DOCXSAMPLE DOCPROBE

Writes docxsample's two documents and converts a small PDF (paragraphs in
two fonts, a table with rules and shading, a turned text) with the Word
converter, then checks every w: element of word/document.xml: its name is
one the DOCX dialect has (no 2003 names such as w:i-cs or w:vmerge), each
attribute is one the schema gives the element, and its value has the
schema's type (integers where the schema has integers, hexadecimal colours
without "#", the enumerations' values). Required attributes must be there.
An element or attribute missing from the table below is a fault too: the
table grows with what the writer emits. Exit 77 when reportlab is missing.
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

SKIP = 77
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"

ON_OFF = r"(on|off|true|false|0|1)"
INT = r"-?\d+"
UINT = r"\d+"
HEX = r"([0-9A-Fa-f]{6}|auto)"
TEXT = r".*"


def enum(*values):
    return "(" + "|".join(values) + ")"


# Element -> {attribute: (type pattern, required)}. Only the attributes the
# writer emits are listed; their types are the schema's simple types
# (ST_TwipsMeasure unsigned, ST_SignedTwipsMeasure signed, ST_HpsMeasure
# unsigned half points, ST_DecimalNumber integer, ST_TextScale percent...).
SCHEMA = {
    "document": {}, "body": {}, "p": {}, "pPr": {}, "r": {}, "rPr": {}, "t": {}, "tabs": {}, "sectPr": {},
    "pict": {}, "txbxContent": {}, "tbl": {}, "tblPr": {}, "tblGrid": {}, "tblBorders": {}, "tr": {},
    "trPr": {}, "tc": {}, "tcPr": {}, "tcBorders": {}, "tcMar": {}, "cols": {"num": (UINT, False),
                                                                                  "equalWidth": (ON_OFF, False)},
    "b": {"val": (ON_OFF, False)}, "bCs": {"val": (ON_OFF, False)},
    "i": {"val": (ON_OFF, False)}, "iCs": {"val": (ON_OFF, False)},
    "strike": {"val": (ON_OFF, False)}, "dstrike": {"val": (ON_OFF, False)},
    "sz": {"val": (UINT, True)}, "szCs": {"val": (UINT, True)},
    "position": {"val": (INT, True)},
    "spacing": {"val": (INT, False), "before": (UINT, False), "after": (UINT, False),
                "beforeLines": (INT, False), "afterLines": (INT, False), "line": (INT, False),
                "lineRule": (enum("auto", "exact", "atLeast"), False),
                "beforeAutospacing": (ON_OFF, False), "afterAutospacing": (ON_OFF, False)},
    "fitText": {"val": (UINT, True), "id": (INT, False)},
    "w": {"val": (r"([1-9]\d?|[1-5]\d\d|600)", True)},
    "color": {"val": (HEX, True)},
    "rFonts": {"ascii": (TEXT, False), "hAnsi": (TEXT, False), "eastAsia": (TEXT, False), "cs": (TEXT, False),
               "hint": (enum("default", "eastAsia", "cs"), False)},
    "ind": {"left": (INT, False), "right": (INT, False), "hanging": (UINT, False), "firstLine": (UINT, False),
            "leftChars": (INT, False), "rightChars": (INT, False), "hangingChars": (INT, False),
            "firstLineChars": (INT, False)},
    "jc": {"val": (enum("left", "center", "right", "both", "start", "end"), True)},
    "textAlignment": {"val": (enum("top", "center", "baseline", "bottom", "auto"), True)},
    "textDirection": {"val": (enum("lrTb", "tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"), True)},
    "bidi": {"val": (ON_OFF, False)},
    "tab": {"val": (enum("left", "center", "right", "decimal", "bar", "clear", "num"), True),
            "pos": (INT, True)},
    "br": {"type": (enum("page", "column", "textWrapping"), False)},
    "type": {"val": (enum("nextPage", "nextColumn", "continuous", "evenPage", "oddPage"), True)},
    "pgSz": {"w": (UINT, True), "h": (UINT, True)},
    "pgMar": {"top": (INT, True), "bottom": (INT, True), "left": (UINT, True), "right": (UINT, True),
              "header": (UINT, True), "footer": (UINT, True), "gutter": (UINT, True)},
    "col": {"w": (UINT, False), "space": (UINT, False)},
    "vAlign": {"val": (enum("top", "center", "both", "bottom"), True)},
    "hyperlink": {"id": (TEXT, False)},
    "tblW": {"w": (INT, False), "type": (enum("nil", "pct", "dxa", "auto"), False)},
    "tblpPr": {"vertAnchor": (enum("text", "margin", "page"), False),
               "horzAnchor": (enum("text", "margin", "page"), False),
               "tblpX": (INT, False), "tblpY": (INT, False)},
    "gridCol": {"w": (UINT, False)},
    "tblInd": {"w": (INT, False), "type": (enum("nil", "pct", "dxa", "auto"), False)},
    "tblLayout": {"type": (enum("fixed", "autofit"), False)},
    "tblCellMar": {},
    "trHeight": {"val": (UINT, False), "hRule": (enum("auto", "exact", "atLeast"), False)},
    "tcW": {"w": (INT, False), "type": (enum("nil", "pct", "dxa", "auto"), False)},
    "gridSpan": {"val": (INT, True)},
    "vMerge": {"val": (enum("restart", "continue"), False)},
    "shd": {"val": (enum("clear", "nil", "solid"), True), "color": (HEX, False), "fill": (HEX, False)},
    "top": {"val": (enum("nil", "none", "single"), True), "sz": (UINT, False), "space": (UINT, False),
            "color": (HEX, False)},
    "left": {"val": (enum("nil", "none", "single"), False), "sz": (UINT, False), "space": (UINT, False),
             "color": (HEX, False), "w": (INT, False), "type": (enum("nil", "pct", "dxa", "auto"), False)},
    "bottom": {"val": (enum("nil", "none", "single"), True), "sz": (UINT, False), "space": (UINT, False),
               "color": (HEX, False)},
    "right": {"val": (enum("nil", "none", "single"), False), "sz": (UINT, False), "space": (UINT, False),
              "color": (HEX, False), "w": (INT, False), "type": (enum("nil", "pct", "dxa", "auto"), False)},
}

failures = []


def check_part(name, data):
    root = ET.fromstring(data)
    parents = {child: parent for parent in root.iter() for child in parent}
    seen = set()
    for element in root.iter():
        if not element.tag.startswith(W):
            continue
        local = element.tag[len(W):]
        # In a run w:tab is the tab character, empty; in w:tabs a stop.
        if local == "tab" and element in parents and parents[element].tag == W + "r":
            if element.attrib:
                failures.append("%s: a run's w:tab has attributes" % name)
            continue
        if local not in SCHEMA:
            key = (local, None)
            if key not in seen:
                failures.append("%s: element w:%s is not in the table" % (name, local))
                seen.add(key)
            continue
        allowed = SCHEMA[local]
        names = set()
        for attribute, value in element.attrib.items():
            if attribute.startswith(R):
                continue
            if not attribute.startswith(W):
                continue
            attribute = attribute[len(W):]
            names.add(attribute)
            if attribute not in allowed:
                key = (local, attribute)
                if key not in seen:
                    failures.append("%s: w:%s has no attribute w:%s" % (name, local, attribute))
                    seen.add(key)
                continue
            pattern = allowed[attribute][0]
            if not re.fullmatch(pattern, value):
                key = (local, attribute, "value")
                if key not in seen:
                    failures.append("%s: w:%s/@w:%s=%r is not of its type" % (name, local, attribute, value))
                    seen.add(key)
        for attribute, (_, required) in allowed.items():
            if required and attribute not in names and (local, attribute, "missing") not in seen:
                failures.append("%s: w:%s lacks w:%s" % (name, local, attribute))
                seen.add((local, attribute, "missing"))


def make_pdf(path):
    from reportlab.lib import colors
    from reportlab.lib.pagesizes import A4
    from reportlab.lib.styles import getSampleStyleSheet
    from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle
    styles = getSampleStyleSheet()
    story = [Paragraph("A heading over the table", styles["Heading1"]),
             Paragraph("Body text in Times, <i>italic</i> and <b>bold</b>, with <font face='Courier'>code"
                       "</font> beside it, long enough to wrap onto a second line of the page.", styles["BodyText"])]
    table = Table([["Name", "Value", "Unit"], ["alpha", "12", "kg"], ["beta", "7", "m"]], colWidths=[120, 80, 60])
    table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black),
                               ("BACKGROUND", (0, 0), (-1, 0), colors.lightblue),
                               ("SPAN", (1, 2), (2, 2))]))
    story.append(table)
    SimpleDocTemplate(path, pagesize=A4).build(story)


def main():
    docxsample, docprobe = sys.argv[1], sys.argv[2]
    try:
        import reportlab  # noqa: F401
    except ImportError:
        print("reportlab is missing")
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        outputs = []
        for command in ("write", "objects"):
            out = os.path.join(work, command + ".docx")
            subprocess.run([docxsample, command, out, "--dialect", "docx"], check=True, capture_output=True)
            outputs.append(out)
        pdf = os.path.join(work, "table.pdf")
        make_pdf(pdf)
        converted = os.path.join(work, "table.docx")
        subprocess.run([docprobe, "convert-word", pdf, converted], check=True, capture_output=True)
        outputs.append(converted)
        for out in outputs:
            check_part(os.path.basename(out), zipfile.ZipFile(out).read("word/document.xml"))
    for failure in failures:
        print("FAIL", failure)
    print("%d faults" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
