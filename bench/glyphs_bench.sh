#!/usr/bin/env bash
# Times one page that shows a glyph a million times (`(a) Tj` repeated, one
# phrase per glyph; the count is the first argument after the build folder)
# through the text model: its words (`pdfprobe words FILE 1`) and its drawing
# at 72 dpi (`docprobe render`), next to `mutool draw -F txt`, `pdftotext`
# and `mutool draw -r 72`, with the peak memory of each and what the model
# spends per glyph (the peak over that of the same page with no glyphs, over
# the glyph count). Target: within 1.5x the faster peer's time and 4x its
# memory. Run by hand on a release build:
#   bash scripts/build.sh release pdfprobe docprobe
#   bash bench/glyphs_bench.sh [build/release] [GLYPHS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/measure.sh
build=${1:-build/release}
glyphs=${2:-1000000}
for tool in pdfprobe docprobe; do
  [ -x "$build/bin/$tool" ] || { echo "no $build/bin/$tool: build it first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work XDG_CONFIG_HOME=$work/config

# A one-page file whose content is "BT /F1 12 Tf" and COUNT times "(a) Tj".
make_page() {
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import sys, zlib
path, count = sys.argv[1], int(sys.argv[2])
content = zlib.compress(b"BT /F1 12 Tf " + b"(a) Tj " * count + b"ET")
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
    b" /Resources << /Font << /F1 5 0 R >> >> >>",
    b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
]
out = bytearray(b"%PDF-1.4\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(path, "wb").write(out)
EOF
}
make_page "$work/glyphs.pdf" "$glyphs"
make_page "$work/empty.pdf" 0
file=$work/glyphs.pdf

read -r words words_kb < <(measure 1 "$build/bin/pdfprobe" words "$file" 1)
read -r _ empty_kb < <(measure 1 "$build/bin/pdfprobe" words "$work/empty.pdf" 1)
read -r draw draw_kb < <(measure 1 "$build/bin/docprobe" render "$file" 1 --dpi 72 --out "$work/out")
read -r mtxt mtxt_kb < <(measure 1 mutool draw -q -F txt -o /dev/null "$file")
read -r ptxt ptxt_kb < <(measure 1 pdftotext "$file" /dev/null)
read -r mdraw mdraw_kb < <(measure 1 mutool draw -q -r 72 -o "$work/m.png" "$file")

echo "one page of $glyphs glyphs, one phrase each"
printf '%-28s %9s %12s\n' tool seconds "peak MiB"
printf '%-28s %9s %12s\n' "pdfprobe words" "$words" "$(mib "$words_kb")"
printf '%-28s %9s %12s\n' "docprobe render 72 dpi" "$draw" "$(mib "$draw_kb")"
printf '%-28s %9s %12s\n' "mutool draw -F txt" "$mtxt" "$(mib "$mtxt_kb")"
printf '%-28s %9s %12s\n' "pdftotext" "$ptxt" "$(mib "$ptxt_kb")"
printf '%-28s %9s %12s\n' "mutool draw -r 72" "$mdraw" "$(mib "$mdraw_kb")"
awk -v p="$words_kb" -v e="$empty_kb" -v n="$glyphs" 'BEGIN { printf "text model: %.0f bytes per glyph\n", (p - e) * 1024 / n }'
faster=$(awk -v a="$mtxt" -v b="$ptxt" 'BEGIN { print (a < b ? a : b) }')
echo "words: $(ratio "$words" "$faster")x the faster text peer's time (target at most 1.5x)," \
  "$(ratio "$words_kb" "$mtxt_kb")x mutool's memory (target at most 4x)"
echo "draw: $(ratio "$draw" "$mdraw")x mutool's time (target at most 1.5x)," \
  "$(ratio "$draw_kb" "$mdraw_kb")x its memory (target at most 4x)"
