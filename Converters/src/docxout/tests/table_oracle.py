#!/usr/bin/python3
"""python-docx judges the tables of a converted document whose table cells
read "rc" (the digit of their row, then of their column), as the tables
chapter of the ReportLab user guide does.

  table_oracle.py OUT.docx [--min-share S]

Every w:tbl of the body is read (those inside text boxes too). A cell that
reads two digits counts once, however many grid columns it spans, and sits
right when its column is c and its row is r counted from the table's first
row. Parts of a table that the source itself splits across pages or places
start at a later row, which is why rows are counted from the first one.
Prints both shares: strict (row r of its own table) and from the first row.
"""
import argparse
import re
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("docx")
    parser.add_argument("--min-share", type=float, default=0.95)
    args = parser.parse_args()
    try:
        import docx
        from docx.table import Table
    except ImportError:
        print("python-docx not installed")
        return 77
    document = docx.Document(args.docx)
    strict = placed = total = 0
    tables = document.element.body.xpath(".//w:tbl")
    for element in tables:
        offset = None
        for r, row in enumerate(Table(element, document).rows):
            seen = set()
            for c, cell in enumerate(row.cells):
                text = cell.text.strip()
                if not re.fullmatch(r"\d\d", text) or id(cell._tc) in seen:
                    continue
                seen.add(id(cell._tc))
                total += 1
                if offset is None:
                    offset = int(text[0]) - r
                strict += int(text[0]) == r and int(text[1]) == c
                placed += int(text[0]) == r + offset and int(text[1]) == c
    if total == 0:
        print("no rc cells in", len(tables), "tables")
        return 1
    print("tables %d rc cells %d strict %.3f from first row %.3f" % (len(tables), total, strict / total,
                                                                      placed / total))
    return 0 if placed / total >= args.min_share else 1


if __name__ == "__main__":
    sys.exit(main())
