#!/usr/bin/env bash
# Installs what building and running need (no test tool), builds the
# product, installs it into a prefix and runs the main job with the
# INSTALLED zura on a document from Debian's documentation: its facts, a
# page drawn as PNG, its text, a search; a form made here filled, signed
# and verified; the document converted to Word and to Excel; an EPUB that
# pandoc writes turned into a PDF; a file attached and listed.
#   bash scripts/demo.sh            (ZURA_DEMO_PREFIX=DIR installs elsewhere)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --demo

build=build/product
prefix=${ZURA_DEMO_PREFIX:-$PWD/build/demo-install}
export CCACHE_BASEDIR=$PWD
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURA_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" -j "${ZURA_JOBS:-$(nproc)}" | tail -n 1
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
zura=$prefix/bin/zura
echo "installed into $prefix: $(ls "$prefix/bin" | tr '\n' ' ')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
say() { echo; echo "== zura $*"; }

# A PDF every machine with the build's packages has: Little CMS's tutorial.
source=$(ls /usr/share/doc/liblcms2-dev/*tutorial*.pdf* 2>/dev/null | sed -n 1,1p)
case "$source" in
  *.gz) gunzip -c "$source" > manual.pdf ;;
  *) cp "$source" manual.pdf ;;
esac

say info manual.pdf
"$zura" info manual.pdf
say render manual.pdf -p 1 -r 100 -o page-1.png
"$zura" render manual.pdf -p 1 -r 100 -o page-1.png
echo "page-1.png: $(file -b page-1.png | cut -d, -f2)"
say text manual.pdf -p 1
"$zura" text manual.pdf -p 1 | sed -n 1,15p
say search manual.pdf profile -i
"$zura" search manual.pdf profile -i | sed -n 1,5p

# A form written here: a text field and a check box.
cat > form.pdf <<'PDF'
%PDF-1.7
1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 7 0 R >> >> >> >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595 842] >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> /Annots [5 0 R 6 0 R] >> endobj
4 0 obj << /Length 88 >> stream
BT /F1 16 Tf 72 760 Td (Name:) Tj 0 -40 Td (I agree:) Tj ET
endstream endobj
5 0 obj << /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [160 752 400 776] /DA (/Helv 12 Tf 0 g) /P 3 0 R /F 4 >> endobj
6 0 obj << /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /Rect [160 712 176 728] /V /Off /AS /Off /P 3 0 R /F 4
  /AP << /N << /Yes 8 0 R /Off 9 0 R >> >> >> endobj
7 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj
8 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length 22 >> stream
0 g 3 3 10 10 re f
endstream endobj
9 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length 0 >> stream

endstream endobj
trailer << /Root 1 0 R >>
%%EOF
PDF
say fields form.pdf
"$zura" fields form.pdf
say fill form.pdf name="Ada Lovelace" agree=Yes -o filled.pdf
"$zura" fill form.pdf name="Ada Lovelace" agree=Yes -o filled.pdf
"$zura" fields filled.pdf
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -subj "/CN=Demo signer" -days 30 2>/dev/null
say sign filled.pdf -o signed.pdf --key key.pem --cert cert.pem --reason "Demo"
"$zura" sign filled.pdf -o signed.pdf --key key.pem --cert cert.pem --reason "Demo"
say verify signed.pdf
"$zura" verify signed.pdf

say convert manual.pdf -p 1-3 manual.docx
"$zura" convert manual.pdf -p 1-3 manual.docx
echo "manual.docx: $(file -b manual.docx)"
# .xlsx is saved through LibreOffice's Calc, which the package recommends;
# without it the workbook is written as XML Spreadsheet 2003.
if command -v soffice >/dev/null; then workbook=manual.xlsx; else workbook=manual.xml; fi
say convert manual.pdf -p 1-3 $workbook
"$zura" convert manual.pdf -p 1-3 $workbook
echo "$workbook: $(file -b $workbook)"

printf '%% A small book\n\n# The first chapter\n\nText of the book, turned into a PDF.\n\n# The second chapter\n\nMore text.\n' > book.md
pandoc book.md -o book.epub
say convert book.epub book.pdf
"$zura" convert book.epub book.pdf
"$zura" info book.pdf | sed -n 1,2p

printf 'Notes that travel with the document.\n' > notes.txt
say attach manual.pdf notes.txt -o with-notes.pdf
"$zura" attach manual.pdf notes.txt -o with-notes.pdf
say detach with-notes.pdf
"$zura" detach with-notes.pdf

echo
echo "== the desktop program needs the outside user-interface service (not part of the suite); its options:"
"$prefix/bin/app" --help 2>/dev/null | sed -n '/Options/,$p' | sed -n 1,12p
echo
echo "demo done"
