#!/usr/bin/env bash
# Times a full save with `pdfprobe save IN OUT` against `qpdf IN OUT` and
# `mutool clean IN OUT` on a generated 2,000-page file, on a large
# image-heavy file and on a real 2,415-page manual whose objects sit in
# object streams (Debian's r-doc-pdf, installed here when missing), and
# prints the ratios (ours / theirs) and the peak resident memory of each.
# Targets: at most 1.0x qpdf on the generated files; on the manual at most
# 0.5x qpdf and 1.5x mutool.
# Run by hand on a release build:
#   bash scripts/build.sh release pdfprobe && bash bench/saver_bench.sh [IMAGE_MB]
# IMAGE_MB: size of the image-heavy file (default 200).
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${PDFPROBE:-build/release/bin/pdfprobe}
image_mb=${1:-200}
manual=/usr/share/R/doc/manual/fullrefman.pdf
if [ ! -f "$manual" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-doc-pdf >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$image_mb" <<'PY'
import os, random, subprocess, sys, zlib
work, image_mb = sys.argv[1], int(sys.argv[2])

# 2,000 pages, each with its own content stream and a shared font.
pages = 2000
objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
           3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
kids = []
for i in range(pages):
    page, content = 4 + 2 * i, 5 + 2 * i
    text = zlib.compress(b"BT /F1 12 Tf 72 720 Td (Page %d of the benchmark) Tj ET\n" % (i + 1) * 20)
    objects[content] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(text) + text + b"\nendstream"
    objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                     b" /Resources << /Font << /F1 3 0 R >> >> >>" % content)
    kids.append(b"%d 0 R" % page)
objects[2] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(kids))
out = bytearray(b"%PDF-1.4\n")
offsets = {}
for n in sorted(objects):
    offsets[n] = len(out)
    out += b"%d 0 obj\n" % n + objects[n] + b"\nendobj\n"
xref = len(out)
size = max(objects) + 1
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for n in range(1, size):
    out += b"%010d 00000 n \n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(os.path.join(work, "pages2000.pdf"), "wb").write(out)

# Noise images do not compress: the file is about the sum of the pixels.
from PIL import Image
width, height = 1600, 1400
count = max(1, image_mb * 1024 * 1024 // (width * height * 3))
names = []
for i in range(count):
    name = os.path.join(work, "noise%03d.png" % i)
    Image.frombytes("RGB", (width, height), os.urandom(width * height * 3)).save(name, compress_level=1)
    names.append(name)
subprocess.run(["img2pdf", "-o", os.path.join(work, "images.pdf")] + names, check=True)
for name in names:
    os.remove(name)
PY

source bench/measure.sh
cp "$manual" "$work/fullrefman.pdf"

printf '%-12s %6s %7s %7s %6s %7s %6s %8s %8s %8s\n' file MB ours_s qpdf_s /qpdf mutool_s /mutool ours_MB qpdf_MB mutool_MB
for f in pages2000 images fullrefman; do
  in="$work/$f.pdf"
  read -r ot om < <(measure 3 "$probe" save "$in" "$work/out_ours.pdf")
  read -r qt qm < <(measure 3 qpdf "$in" "$work/out_qpdf.pdf")
  read -r mt mm < <(measure 3 mutool clean "$in" "$work/out_mutool.pdf")
  mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$in") / 1048576}")
  printf '%-12s %6s %7s %7s %6s %7s %6s %8s %8s %8s\n' "$f" "$mb" "$ot" "$qt" "$(ratio "$ot" "$qt")" \
    "$mt" "$(ratio "$ot" "$mt")" "$(mib "$om")" "$(mib "$qm")" "$(mib "$mm")"
done
