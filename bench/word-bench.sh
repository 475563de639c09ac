#!/usr/bin/env bash
# The Word converter judged by LibreOffice, as a user of this platform sees
# its result: each file is converted with docprobe convert-word, the DOCX
# laid out again with soffice --convert-to pdf and compared with the source
# (bench/word_layout_judge.py: pages of source and result, word F1, share of
# the source's words within 1 cm of their place, page by page). The time and
# peak memory of the conversion are printed against LibreOffice's own PDF
# import (soffice --infilter=writer_pdf_import --convert-to docx) and, when
# installed, calibre's ebook-convert, in the same run.
# Targets: page counts equal; words within 1 cm at least 0.9 on the text
# documents; word F1 at least 0.98; time and memory at most 0.5x
# LibreOffice's import and at most calibre's.
# Run by hand on a release build:
#   bash scripts/build.sh release docprobe
#   bash bench/word-bench.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
docprobe=$build/bin/docprobe
[ -x "$docprobe" ] || { echo "no $docprobe: build docprobe first" >&2; exit 2; }
command -v soffice > /dev/null || { echo "LibreOffice (soffice) is needed as the judge" >&2; exit 2; }
source bench/measure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"

# The fixtures made here: a page drawn by a form XObject and a reportlab
# page of tables.
/usr/bin/python3 /work/shared/repro/converters-form-text.py "$work/form-xobject.pdf" 2> /dev/null \
  || /usr/bin/python3 - "$work/form-xobject.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.beginForm("body")
t = c.beginText(72, 700)
t.setFont("Times-Roman", 11)
for i in range(12):
    t.textLine("Line %d of the paragraph painted inside a form XObject, words alpha beta gamma." % (i + 1))
c.drawText(t)
c.endForm()
c.doForm("body")
c.setFont("Helvetica", 11)
c.drawString(72, 400, "Direct page text outside the form.")
c.save()
PY
/usr/bin/python3 - "$work/form.pdf" <<'PY'
import sys
from reportlab.lib import colors
from reportlab.lib.pagesizes import letter
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.platypus import Paragraph, SimpleDocTemplate, Spacer, Table, TableStyle
styles = getSampleStyleSheet()
story = [Paragraph("Application form", styles["Title"])]
rows = [["Field", "Value", "Notes"]] + [["Item %d" % i, "%d.%02d" % (i * 7, i), "checked on %d May" % i]
                                        for i in range(1, 16)]
table = Table(rows, colWidths=[150, 100, 200])
table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 0.5, colors.black),
                           ("BACKGROUND", (0, 0), (-1, 0), colors.lightgrey)]))
story += [table, Spacer(1, 20),
          Paragraph("Sign and date the form below. " * 6, styles["BodyText"])]
SimpleDocTemplate(sys.argv[1], pagesize=letter).build(story)
PY

guide=/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf
files=(
  "/usr/share/doc/r-doc-pdf/manual/R-intro.pdf|"
  "/usr/share/doc/texlive-doc/latex/booktabs/booktabs.pdf|"
  "/usr/share/doc/texlive-doc/etex/base/etex_man.pdf|"
  "$guide|86-89"
  "$work/form.pdf|"
  "$work/form-xobject.pdf|"
)
printf '%-22s %11s %7s %7s %8s %12s %12s %12s\n' file pages F1 "1 cm" "ours s" "ours MiB" "LO import" "calibre"
for entry in "${files[@]}"; do
  file=${entry%|*}
  range=${entry#*|}
  [ -f "$file" ] || { echo "$(basename "$file"): not installed, left out"; continue; }
  name=$(basename "$file" .pdf)
  source_pdf=$file
  pages=()
  if [ -n "$range" ]; then
    pages=(--pages "$range")
    # The page range on its own, for LibreOffice's import and the judge.
    qpdf "$file" --pages . "$range" -- "$work/$name-part.pdf"
    source_pdf=$work/$name-part.pdf
    name=$name-part
  fi
  read -r t kb < <(measure 1 "$docprobe" convert-word "$file" "$work/$name.docx" "${pages[@]}")
  mkdir -p "$work/laid-out"
  soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work/laid-out" \
    "$work/$name.docx" > /dev/null 2>&1
  judged=$(/usr/bin/python3 bench/word_layout_judge.py "$source_pdf" "$work/laid-out/$name.pdf" --json)
  read -r sp rp f1 near < <(/usr/bin/python3 -c "
import json, sys
r = json.loads(sys.argv[1])
print(r['source_pages'], r['result_pages'], r['f1'], r['within_1cm'])" "$judged")
  mkdir -p "$work/lo"
  read -r lt lkb < <(measure 1 soffice -env:UserInstallation="$profile" --headless --infilter=writer_pdf_import \
    --convert-to docx --outdir "$work/lo" "$source_pdf")
  calibre="-"
  if command -v ebook-convert > /dev/null; then
    read -r ct ckb < <(measure 1 ebook-convert "$source_pdf" "$work/$name-calibre.docx")
    calibre="${ct}s/$(mib "$ckb")M"
  fi
  printf '%-22s %5s->%-5s %7s %7s %8s %12s %12s %12s\n' "$name" "$sp" "$rp" "$f1" "$near" "$t" "$(mib "$kb")" \
    "${lt}s/$(mib "$lkb")M" "$calibre"
done
