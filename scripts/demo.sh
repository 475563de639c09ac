#!/usr/bin/env bash
# Installs, builds and runs the main job on a sample: the service provider
# loads every module of the modules directory and lists the service objects
# each one offers; then the PDF core opens a sample document, prints its
# pages, information and fonts, the operators of its first page's content
# and the text they show, adds a line of text in an installed font
# (embedded as a subset), inserts a page, saves the result encrypted with
# AES-256 and opens the saved file again with its password; the pages are
# drawn into PNG files; finally the program `app` lists its options and its
# edit tool attaches a file to the sample, which pdfdetach lists; the sample
# is converted to a Word document and to an Excel workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what the demo runs: the modules, modlist, pdfprobe, docprobe and app.
bash scripts/build.sh release all-modules modlist pdfprobe docprobe app
build/release/bin/modlist build/release/modules

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
probe=build/release/bin/pdfprobe

# A two-page sample: written by hand without a cross-reference table, which
# qpdf rebuilds.
cat > "$work/draft.pdf" <<'PDF'
%PDF-1.7
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 6 0 R >> >> >> endobj
4 0 obj << /Type /Page /Parent 2 0 R /Rotate 90 /Contents 5 0 R /Resources << /Font << /F1 6 0 R >> >> >> endobj
5 0 obj << /Length 44 >> stream
BT /F1 24 Tf 72 720 Td (Hello, PDF!) Tj ET
endstream endobj
6 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj
7 0 obj << /Title (Sample document) /Author (Demo) >> endobj
trailer << /Root 1 0 R /Info 7 0 R >>
%%EOF
PDF
qpdf "$work/draft.pdf" "$work/sample.pdf" 2>/dev/null || [ $? -eq 3 ]

# sed, not grep -v: a command that prints nothing must not fail the pipeline.
run() { echo; echo "== pdfprobe $*"; "$probe" "$@" | sed '/^key=/d'; }
run pages "$work/sample.pdf"
run info "$work/sample.pdf"
run fonts "$work/sample.pdf"
run content "$work/sample.pdf" 1
run text "$work/sample.pdf" 1
run addtext "$work/sample.pdf" "$work/added.pdf" --family "DejaVu Sans" --size 18 --at 72 650 \
  --page 1 --text "Grüße ☃ 123"
run text "$work/added.pdf" 1
echo
echo "== pdffonts of the file with the added text"
pdffonts "$work/added.pdf"
run addnote "$work/sample.pdf" "$work/noted.pdf" --page 1 --at 72 600 --text "A note" --author "Demo"
run addannot "$work/noted.pdf" "$work/highlighted.pdf" --page 1 --type Highlight --rect 70 715 210 745 \
  --color 255 230 0 --author "Demo"
run annots "$work/highlighted.pdf"
run insert-blank "$work/sample.pdf" "$work/edited.pdf" 1 300 400
run save "$work/edited.pdf" "$work/secured.pdf" --set-info Title=Edited --security 4 user owner
run encryption "$work/secured.pdf" --password user
run pages "$work/secured.pdf" --password user
run info "$work/secured.pdf" --password owner
echo
echo "== qpdf --check of the saved file"
qpdf --check --password=user "$work/secured.pdf" | tail -1
echo
echo "== docprobe render: the sample's pages with their annotations drawn through \"PaintkitService\" as PNG files"
build/release/bin/docprobe render "$work/sample.pdf" all --dpi 100 --out "$work/pages" --annots
for png in "$work"/pages/*.png; do
  echo "${png##*/}: $(file -b "$png" | cut -d, -f2)"
done
echo
echo "== app --help"
build/release/bin/app --help
echo
echo "== app --edit-pdf: the sample with a file attached, opened and saved through \"BLService\""
printf 'Notes that travel with the sample.\n' > "$work/notes.txt"
# Its progress lines go to standard output; of its log, on standard error,
# only the steps are shown.
build/release/bin/app --edit-pdf --source "$work/sample.pdf" --destination "$work/attached.pdf" \
  --attach "$work/notes.txt" 2> "$work/edit.log"
sed -n 's/^.* \(Begin task .*\|Moving .*\|Done\)$/\1/p' "$work/edit.log"
echo
echo "== pdfdetach -list of the edited file"
pdfdetach -list "$work/attached.pdf"
echo
echo "== docprobe convert-word and convert-excel: the sample to a Word document and an XML Spreadsheet 2003 workbook"
build/release/bin/docprobe convert-word "$work/sample.pdf" "$work/sample.docx" | tail -1
echo "sample.docx: $(file -b "$work/sample.docx")"
build/release/bin/docprobe convert-excel "$work/sample.pdf" "$work/sample.xml" | tail -1
echo "sample.xml: $(file -b "$work/sample.xml")"
