#!/usr/bin/env bash
# The form commands of docprobe, which go through the forms table only,
# judged by outside tools: pikepdf reads the saved /AS and /V, pdftoppm
# shows the edited widget, pdftk fills from and generates FDF, pdfsig checks
# a signature made with a key from the openssl command line.
#   forms-checks.sh DOCPROBE
set -uo pipefail
docprobe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
py=/usr/bin/python3

# The form: text "name" (MaxLen 5, abcde), check box "check" (Off, Yes),
# radio group "radio" (kids with A and B, A on), signature "sig", and /DR.
"$py" - "$work/form.pdf" <<'EOF'
import sys
def stream(d, data):
    return "<< %s /Length %d >>\nstream\n%s\nendstream" % (d, len(data), data)
on = stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "0 g 2 2 11 11 re f")
off = stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "")
objects = [
    "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 9 0 R 10 0 R 11 0 R] >>",
    "<< /Fields [6 0 R 7 0 R 8 0 R 11 0 R] /DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 0 Tf 0 g) >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (abcde) /MaxLen 5 /Rect [20 250 200 270] /P 3 0 R "
    "/F 4 /DA (/Helv 12 Tf 0 g) /MK << /BG [1 1 1] >> >>",
    "<< /Type /Annot /Subtype /Widget /FT /Btn /T (check) /V /Off /AS /Off /Rect [20 220 35 235] /P 3 0 R /F 4 "
    "/AP << /N << /Yes 12 0 R /Off 13 0 R >> >> >>",
    "<< /FT /Btn /Ff 49152 /T (radio) /V /A /Kids [9 0 R 10 0 R] >>",
    "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /AS /A /Rect [20 190 35 205] /P 3 0 R /F 4 "
    "/AP << /N << /A 12 0 R /Off 13 0 R >> >> >>",
    "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /AS /Off /Rect [40 190 55 205] /P 3 0 R /F 4 "
    "/AP << /N << /B 12 0 R /Off 13 0 R >> >> >>",
    "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [0 0 0 0] /P 3 0 R /F 4 >>",
    on,
    off,
]
out = "%PDF-1.7\n"
offsets = []
for i, body in enumerate(objects):
    offsets.append(len(out))
    out += "%d 0 obj\n%s\nendobj\n" % (i + 1, body)
xref = len(out)
out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += "".join("%010d 00000 n \n" % o for o in offsets)
out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "w").write(out)
EOF

# What pikepdf reads back: the field's /V and its first widget's /AS.
state() {
  "$py" - "$1" "$2" <<'EOF'
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for field in pdf.Root.AcroForm.Fields:
    if str(field.get("/T", "")) == sys.argv[2]:
        widget = field.Kids[0] if "/Kids" in field else field
        print(str(field.get("/V", "-")).lstrip("/"), str(widget.get("/AS", "-")).lstrip("/"))
EOF
}

# A check box toggles Off -> Yes -> Off; /V follows /AS.
for step in "form.pdf t1.pdf Yes" "t1.pdf t2.pdf Off"; do
  set -- $step
  printed=$("$docprobe" toggle "$work/$1" "$work/$2" check 2>&1) || fail "toggle $1: $printed"
  [ "$printed" = "$3" ] || fail "toggle $1 printed '$printed', expected $3"
  read -r value appearance < <(state "$work/$2" check)
  [ "$value" = "$3" ] && [ "$appearance" = "$3" ] || fail "after toggle to $3 pikepdf reads /V $value /AS $appearance"
done
# A radio button stays on.
printed=$("$docprobe" toggle "$work/form.pdf" "$work/r.pdf" radio 2>&1) || fail "toggle radio: $printed"
read -r value appearance < <(state "$work/r.pdf" radio)
[ "$printed" = A ] && [ "$value" = A ] && [ "$appearance" = A ] \
  || fail "radio after toggle: printed $printed, /V $value, /AS $appearance"

# A text widget with MaxLen 5 and abcde: replacing [1,2) with XYZ gives
# aXcde; the value reads back and the widget's area is drawn anew.
printed=$("$docprobe" edittext "$work/form.pdf" "$work/e.pdf" name 1 2 XYZ 2>&1) || fail "edittext: $printed"
[ "$printed" = aXcde ] || fail "edittext printed '$printed'"
read -r value _ < <(state "$work/e.pdf" name)
[ "$value" = aXcde ] || fail "pikepdf reads /V $value after the edit"
"$docprobe" fields "$work/e.pdf" | grep -qP '^name\tTx\t0\taXcde$' || fail "docprobe fields does not show aXcde"
pdftoppm -r 72 -png -singlefile "$work/form.pdf" "$work/before" && pdftoppm -r 72 -png -singlefile "$work/e.pdf" "$work/after" \
  || fail "pdftoppm failed"
changed=$("$py" - "$work/before.png" "$work/after.png" <<'EOF'
import sys
from PIL import Image, ImageChops
box = (20, 30, 200, 50)  # the widget at 72 dpi, y from the top
a = Image.open(sys.argv[1]).convert("L").crop(box)
b = Image.open(sys.argv[2]).convert("L").crop(box)
print(sum(1 for p in ImageChops.difference(a, b).getdata() if p > 64))
EOF
)
[ "${changed:-0}" -gt 20 ] || fail "the widget's area shows no change after the edit ($changed pixels)"

# FDF through the table round-trips with pdftk: pdftk fills from our FDF,
# and we import what pdftk generates.
"$docprobe" exportfdf "$work/e.pdf" "$work/out.fdf" || fail "exportfdf"
pdftk "$work/form.pdf" fill_form "$work/out.fdf" output "$work/filled.pdf" 2>/dev/null || fail "pdftk fill_form refused our FDF"
pdftk "$work/filled.pdf" dump_data_fields_utf8 2>/dev/null | grep -q '^FieldValue: aXcde$' \
  || fail "pdftk did not fill the value from our FDF"
"$docprobe" setfield "$work/form.pdf" "$work/s.pdf" name Hello || fail "setfield"
pdftk "$work/s.pdf" generate_fdf output "$work/pdftk.fdf" 2>/dev/null || fail "pdftk generate_fdf"
"$docprobe" importfdf "$work/form.pdf" "$work/pdftk.fdf" "$work/imported.pdf" || fail "importfdf of pdftk's FDF"
"$docprobe" fields "$work/imported.pdf" | grep -qP '^name\tTx\t0\tHello$' || fail "the imported value is not Hello"
"$docprobe" importfdf "$work/form.pdf" "$work/none.fdf" "$work/x.pdf" 2>/dev/null
[ $? -eq 1 ] && [ ! -e "$work/x.pdf" ] || fail "importfdf of a missing file did not fail"

# Signing through the host-signer adapter with a key made by openssl.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -subj /CN=Tester -days 2 \
  >/dev/null 2>&1 || fail "openssl could not make a key"
"$docprobe" sign "$work/form.pdf" "$work/signed.pdf" --key "$work/key.pem" --cert "$work/cert.pem" --field sig \
  --reason Testing || fail "sign"
grep -q "Signature Validation: Signature is Valid" <<< "$(pdfsig "$work/signed.pdf" 2>&1)" || fail "pdfsig does not find the signature valid"
line=$("$docprobe" signatures "$work/signed.pdf")
[ "$line" = "$(printf 'sig\t1\t0\t1')" ] || fail "signatures after signing: '$line'"
# An incremental edit after signing: still valid, now modified.
"$docprobe" setfield "$work/signed.pdf" "$work/edited.pdf" name Later --incremental || fail "incremental setfield"
line=$("$docprobe" signatures "$work/edited.pdf" --signed-version sig "$work/copy.pdf")
[ "$line" = "$(printf 'sig\t1\t1\t1')" ] || fail "signatures after the edit: '$line'"
grep -q "Signature Validation: Signature is Valid" <<< "$(pdfsig "$work/edited.pdf" 2>&1)" || fail "pdfsig after the edit"
# The signed version is the file's prefix: the signed file itself.
cmp -s "$work/copy.pdf" "$work/signed.pdf" || fail "the signed-version copy differs from the signed file"
size=$(stat -c %s "$work/copy.pdf")
cmp -s -n "$size" "$work/copy.pdf" "$work/edited.pdf" || fail "the signed-version copy is not the edited file's prefix"

if [ "$failures" -eq 0 ]; then
  echo "forms checks: all passed"
fi
[ "$failures" -eq 0 ]
