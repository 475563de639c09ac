#!/usr/bin/env bash
# docprobe against outside tools: its table sizes, a save with AES-256 read
# by qpdf, its exit codes.  docprobe-checks.sh DOCPROBE PDFPROBE
set -uo pipefail
docprobe=$1; pdfprobe=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1" >&2; fail=1; fi; }

tables=$("$docprobe" tables)
check "tables sizes" '[ "$(cut -d" " -f1,2 <<<"$tables")" = "DocgraphHFT 318
PDEReadHFT 271
PDEWriteHFT 176
AcroFormHFT 162" ]'

# Two blank pages of different sizes, the second turned.
/usr/bin/python3 - "$work/in.pdf" <<'PY'
import sys, pikepdf
pdf = pikepdf.new()
for n in (1, 2):
    pdf.add_blank_page(page_size=(300 + n, 400))
pdf.pages[1].Rotate = 90
pdf.save(sys.argv[1])
PY
check "pages as pdfprobe" '[ "$("$docprobe" pages "$work/in.pdf")" = "$("$pdfprobe" pages "$work/in.pdf")" ]'
check "secured save" '"$docprobe" save "$work/in.pdf" "$work/secured.pdf" --security 4 user owner'
check "revision 6" 'qpdf --password=user --show-encryption "$work/secured.pdf" | grep "R = 6" >/dev/null'
check "password opens" '"$docprobe" pages "$work/secured.pdf" --password user | sed -n 1p | grep -x "pages 2" >/dev/null'
"$docprobe" pages "$work/secured.pdf" >/dev/null 2>&1; status=$?
check "no password: exit 3" '[ $status -eq 3 ]'
"$docprobe" pages "$work/secured.pdf" --password wrong >/dev/null 2>&1; status=$?
check "wrong password: exit 3" '[ $status -eq 3 ]'
message=$("$docprobe" pages "$work/missing.pdf" 2>&1 >/dev/null); status=$?
check "missing file: exit 1, said so" '[ $status -eq 1 ] && [ "$message" = "zura debug tables pages: $work/missing.pdf: the file does not exist" ]'
"$docprobe" pages >/dev/null 2>&1; status=$?
check "usage: exit 2" '[ $status -eq 2 ]'
# Both drivers parse their words with zura's command line: one --password,
# options of several values, and a wrong command line exits 2 naming what
# is wrong.
check "one --password in both" '[ "$("$docprobe" pages "$work/secured.pdf" --password user)" = "$("$pdfprobe" pages "$work/secured.pdf" --password=user)" ]'
while IFS='|' read -r name wrong words; do
  message=$(eval "$words" 2>&1 >/dev/null); status=$?
  check "$name: exit 2 naming $wrong" '[ $status -eq 2 ] && grep -qF -- "$wrong" <<<"$message"'
done <<EOF2
unknown option|--bogus|"\$docprobe" save "\$work/in.pdf" "\$work/x.pdf" --bogus
unknown option to pdfprobe|--bogus|"\$pdfprobe" objects "\$work/in.pdf" --bogus
a value short|--security|"\$docprobe" save "\$work/in.pdf" "\$work/x.pdf" --security 4 user
a corner short|--rect|"\$pdfprobe" addannot "\$work/in.pdf" "\$work/x.pdf" --page 1 --type Square --rect 1 2 3
half a point|--points|"\$pdfprobe" addannot "\$work/in.pdf" "\$work/x.pdf" --page 1 --type Ink --rect 0 0 9 9 --points 1 2 3 --text t
a flag given a value|--incremental|"\$pdfprobe" setfield "\$work/in.pdf" "\$work/x.pdf" a b --incremental=yes
EOF2
check "negative corners are values" '"$pdfprobe" addannot "$work/in.pdf" "$work/neg.pdf" --page 1 --type Square --rect -10 -20 50 60 && "$pdfprobe" annots "$work/neg.pdf" | grep -q -- "-10"'
check "incremental info" '"$docprobe" save "$work/in.pdf" "$work/titled.pdf" --incremental --set-info "Title=Straße" && "$docprobe" info "$work/titled.pdf" | grep "^Title=Straße$" >/dev/null'
# Boxes written larger than the medium: every box is cut to the media box
# (a crop box over every edge, one over two edges with bleed and trim boxes
# past the medium, an art box across an edge, a medium away from the origin),
# as pdfinfo cuts them, and a page renders at the size of its visible part,
# as pdftocairo renders it. (Where a box is wider or taller than the medium
# without covering it, Poppler takes the medium's extent on that axis
# instead of the overlap; MuPDF and Ghostscript take the overlap, as we do.
# No box here is such a one.)
/usr/bin/python3 - "$work/boxes.pdf" <<'PY'
import sys, pikepdf
from pikepdf import Array
pdf = pikepdf.new()
for _ in range(4):
    pdf.add_blank_page(page_size=(200, 300))
p = [page.obj for page in pdf.pages]
p[0].CropBox = Array([-50, -50, 400, 500])
p[1].CropBox = Array([100, 150, 300, 400])
p[1].BleedBox = Array([-10, -10, 210, 310])
p[1].TrimBox = Array([120, 160, 180, 250])
p[2].ArtBox = Array([150, -20, 250, 100])
p[3].MediaBox = Array([50, 50, 250, 350])
p[3].CropBox = Array([0, 0, 300, 400])
p[3].TrimBox = Array([0, 0, 100, 100])
pdf.save(sys.argv[1])
PY
check "boxes cut as pdfinfo cuts them" 'diff <(pdfinfo -box -f 1 -l 4 "$work/boxes.pdf" | grep -a -E "^Page +[0-9]+ +[A-Za-z]+Box:") <("$docprobe" boxes "$work/boxes.pdf")'
mkdir -p "$work/ours" "$work/theirs"
"$docprobe" render "$work/boxes.pdf" all --dpi 72 --out "$work/ours" >/dev/null 2>&1
pdftocairo -png -r 72 -cropbox "$work/boxes.pdf" "$work/theirs/page"
for n in 1 2 3 4; do
  check "page $n rendered at pdftocairo's size" \
    '[ "$(identify -format "%w %h" "$work/ours/page-$n.png")" = "$(identify -format "%w %h" "$work/theirs/page-$n.png")" ]'
done
# A page taller than one band of the PNG writer (1,024 rows), in stripes of
# colour that cross the bands' edges: the bands joined make the one picture
# pdftocairo draws, pixel for pixel.
/usr/bin/python3 - "$work/tall.pdf" <<'PY'
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(60, 4500))
ops = []
for i in range(45):
    ops.append("%d %d %d rg 0 %d 60 %d re f" % (i % 2, i // 2 % 2, i // 4 % 2, i * 100, 37 + i))
pdf.pages[0].Contents = pdf.make_stream(" ".join(ops).encode())
pdf.save(sys.argv[1])
PY
mkdir -p "$work/tall-ours" "$work/tall-theirs"
"$docprobe" render "$work/tall.pdf" 1 --dpi 72 --out "$work/tall-ours" >/dev/null 2>&1
pdftocairo -png -r 72 "$work/tall.pdf" "$work/tall-theirs/page"
check "a page of several bands written whole" \
  '[ "$(compare -metric AE "$work/tall-ours/page-1.png" "$work/tall-theirs/page-1.png" null: 2>&1)" = 0 ]'
exit $fail
