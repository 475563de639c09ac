#!/usr/bin/env bash
# The Debian package on a clean Debian 12: a minimal system made with
# debootstrap (needs the network and root), the package installed with
# `dpkg -i` and its dependencies with `apt-get -f install` (without the
# recommended office suite and fonts, as the smallest install), then the
# user's main commands on a real document: info, render, text, search,
# fill, sign and verify, attach, convert to DOCX and an EPUB to PDF, and
# the message for a format that needs the office suite. Run by hand.
#   check-deb-clean.sh BUILD-DIR [ROOT-FOLDER]
set -euo pipefail
build=$(cd "$1" && pwd)
root=${2:-/tmp/zura-clean-bookworm}
command -v debootstrap >/dev/null || apt-get install -y debootstrap
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/zura_*_amd64.deb | head -n 1)
if [ ! -x "$root/bin/sh" ]; then
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
cp "$deb" "$root/tmp/zura.deb"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT

# The inputs are made on this machine, which has the tools.
document=/usr/share/doc/r-doc-pdf/manual/R-intro.pdf
[ -f "$document" ] || document=$(find /usr/share/doc -name '*.pdf' -size +100k | head -n 1)
cp "$document" "$root/tmp/doc.pdf"
/usr/bin/python3 - "$root/tmp/form.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.drawString(72, 750, "Name")
c.acroForm.textfield(name="name", x=250, y=740, width=200, height=20)
c.showPage()
c.save()
PY
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$root/tmp/key.pem" -out "$root/tmp/cert.pem" -days 2 \
  -subj "/CN=Check" 2>/dev/null
pandoc -o "$root/tmp/book.epub" --metadata title=Book <<<'Some text of the book.'
echo attached >"$root/tmp/note.txt"

chroot "$root" /bin/bash -euo pipefail -c '
dpkg -i /tmp/zura.deb >/dev/null 2>&1 || true
apt-get update -qq
apt-get -f install -y -qq --no-install-recommends >/dev/null
cd /tmp
zura --version
zura info doc.pdf | grep -q "^Pages:"
zura render doc.pdf -p 1 -r 72 -o page.png && [ -s page.png ]
zura text doc.pdf -p 1 | grep -q .
zura search doc.pdf the >/dev/null
zura fill form.pdf name=Alice -o filled.pdf
zura sign filled.pdf --key key.pem --cert cert.pem -o signed.pdf
zura verify signed.pdf | grep -q valid
zura attach signed.pdf note.txt -o attached.pdf
zura info attached.pdf | grep -q "^Attachments: *1"
zura convert doc.pdf doc.docx -p 1-2 && [ -s doc.docx ]
zura convert book.epub book.pdf && zura text book.pdf | grep -q "text of the book"
if zura convert doc.pdf doc.xlsx -p 1 2>message; then exit 1; fi
grep -q "LibreOffice, which is not installed" message
echo "the package works on a clean system"
'
