#!/usr/bin/env bash
# The trust of signatures through blprobe verify, judged by outside tools:
# signatures made with docprobe sign and keys from the openssl command line;
# integrity against pdfsig, the signer against openssl x509's subject, the
# identity against openssl verify with the trusted folder's authority, the
# user's own folder, and a forged certificate (python3-cryptography) that
# copies the issuer and serial number of an own one with another key.
#   signature-checks.sh BLPROBE DOCPROBE PRODUCT
set -uo pipefail
blprobe=$1
docprobe=$2
product=${3:-ZURA}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
py=/usr/bin/python3
export TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$TMPDIR"
trusted=$XDG_DATA_HOME/$product/trusted
own=$XDG_DATA_HOME/$product/certificates

# A one-page form with the text field "name" and the signature field "sig".
"$py" - "$work/form.pdf" <<'PY'
import sys
objects = [
    "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R] >>",
    "<< /Fields [6 0 R 7 0 R] /DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 0 Tf 0 g) >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (abc) /Rect [20 250 200 270] /P 3 0 R /F 4 "
    "/DA (/Helv 12 Tf 0 g) >>",
    "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [20 100 200 140] /P 3 0 R /F 4 >>",
]
out = bytearray(b"%PDF-1.7\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

# A throwaway authority, a leaf it issued, and a self-signed leaf.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" -days 2 -subj "/CN=Throwaway CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign >/dev/null 2>&1 \
  || fail "openssl could not make the authority"
openssl req -newkey rsa:2048 -nodes -keyout "$work/leaf.key" -out "$work/leaf.csr" \
  -subj "/O=Signers/CN=Leaf Signer é" -utf8 >/dev/null 2>&1 || fail "openssl could not make the leaf's request"
openssl x509 -req -in "$work/leaf.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -out "$work/leaf.pem" >/dev/null 2>&1 || fail "openssl could not issue the leaf"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/self.key" -out "$work/self.pem" -days 2 \
  -subj "/CN=Self Signer" >/dev/null 2>&1 || fail "openssl could not make the self-signed leaf"

sign() { "$docprobe" sign "$work/form.pdf" "$1" --key "$2" --cert "$3" --field sig >/dev/null || fail "sign $1"; }
sign "$work/leaf.pdf" "$work/leaf.key" "$work/leaf.pem"
sign "$work/self.pdf" "$work/self.key" "$work/self.pem"
cn=$(openssl x509 -in "$work/leaf.pem" -noout -subject -nameopt utf8,sep_multiline | sed -n 's/^ *CN=//p')
[ "$cn" = "Leaf Signer é" ] || fail "the leaf's common name reads '$cn'"
# verify prints NAME, INTEGRITY, IDENTITY, SIGNER.
verify() { "$blprobe" verify "$1" 2>"$work/err.txt" | awk -F'\t' '$1 == "sig"'; }
expect() {
  local what=$1 file=$2 wanted=$3 line
  line=$(verify "$file")
  [ "$line" = "$wanted" ] || fail "$what: '$line', expected '$wanted' ($(cat "$work/err.txt"))"
}

# Integrity against pdfsig: the whole document, a later incremental change,
# and a flipped byte inside the signed range.
grep -q "Total document signed" <<< "$(pdfsig "$work/leaf.pdf" 2>&1)" || fail "pdfsig: the signed file is not whole"
expect "untrusted leaf" "$work/leaf.pdf" "$(printf 'sig\t2\t0\t%s' "$cn")"
"$docprobe" setfield "$work/leaf.pdf" "$work/changed.pdf" name Later --incremental >/dev/null \
  || fail "incremental change"
grep -q "Not total document signed" <<< "$(pdfsig "$work/changed.pdf" 2>&1)" || fail "pdfsig: the change is not seen"
expect "changed after signing" "$work/changed.pdf" "$(printf 'sig\t1\t0\t%s' "$cn")"
"$py" - "$work/leaf.pdf" "$work/flipped.pdf" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"(abc)") + 1
data[at] ^= 0x01
open(sys.argv[2], "wb").write(data)
PY
grep -q "Signature Validation: Signature is Valid" <<< "$(pdfsig "$work/flipped.pdf" 2>&1)" && fail "pdfsig finds the flipped file valid"
expect "flipped byte" "$work/flipped.pdf" "$(printf 'sig\t0\t0\t%s' "$cn")"

# Identity: the authority in the trusted folder makes the leaf known exactly
# when openssl verify accepts it; the self-signed leaf stays unknown.
mkdir -p "$trusted"
cp "$work/ca.pem" "$trusted/"
grep -q ': OK$' <<< "$(openssl verify -CAfile "$work/ca.pem" "$work/leaf.pem" 2>&1)" || fail "openssl verify refuses the leaf"
expect "trusted authority" "$work/leaf.pdf" "$(printf 'sig\t2\t1\t%s' "$cn")"
expect "self-signed" "$work/self.pdf" "$(printf 'sig\t2\t0\tSelf Signer')"
openssl x509 -in "$work/ca.pem" -outform DER -out "$trusted/ca.pem"
expect "authority as DER" "$work/leaf.pdf" "$(printf 'sig\t2\t1\t%s' "$cn")"
rm -f "$trusted/ca.pem"
expect "authority removed" "$work/leaf.pdf" "$(printf 'sig\t2\t0\t%s' "$cn")"
chmod 000 "$XDG_DATA_HOME/$product/trusted"
expect "unreadable trusted folder" "$work/leaf.pdf" "$(printf 'sig\t2\t0\t%s' "$cn")"
chmod 755 "$XDG_DATA_HOME/$product/trusted"

# The user's own certificate, whatever its chain says; a forgery with the
# same issuer and serial number but another key is not one.
mkdir -p "$own"
cp "$work/self.pem" "$own/mine.pem"
expect "own certificate" "$work/self.pdf" "$(printf 'sig\t2\t2\tSelf Signer')"
"$py" - "$work/self.pem" "$work/forged.pem" "$work/forged.key" <<'PY' || fail "python3-cryptography could not forge"
import sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
real = x509.load_pem_x509_certificate(open(sys.argv[1], "rb").read())
key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
forged = (x509.CertificateBuilder().subject_name(real.subject).issuer_name(real.issuer)
          .serial_number(real.serial_number).public_key(key.public_key())
          .not_valid_before(real.not_valid_before).not_valid_after(real.not_valid_after)
          .sign(key, hashes.SHA256()))
open(sys.argv[2], "wb").write(forged.public_bytes(serialization.Encoding.PEM))
open(sys.argv[3], "wb").write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                serialization.NoEncryption()))
PY
sign "$work/forged.pdf" "$work/forged.key" "$work/forged.pem"
expect "forged issuer and serial" "$work/forged.pdf" "$(printf 'sig\t2\t0\tSelf Signer')"

# An unsigned signature field, and a text field given as a signature.
line=$("$blprobe" verify "$work/form.pdf" | awk -F'\t' '$1 == "sig"')
[ "$line" = "$(printf 'sig\t0\t0\t')" ] || fail "unsigned field: '$line'"
line=$("$blprobe" verify "$work/form.pdf" --field name)
[ $? -ne 0 ] || fail "a text field verified"
[ "$line" = "$(printf 'name\terror\t0x2000A\tThe argument must be a Signature form field')" ] \
  || fail "text field: '$line'"

if [ "$failures" -eq 0 ]; then
  echo "signature checks: all passed"
fi
[ "$failures" -eq 0 ]
