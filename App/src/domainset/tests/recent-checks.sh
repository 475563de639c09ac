#!/usr/bin/env bash
# The recent-documents list through blprobe, judged by jq on the settings
# file: the last files opened, most recent first within the capacity,
# stored as "000", "001", ...; a new run reloads them and drops a file that
# was deleted meanwhile, with a log line; the thumbnails of first pages.
#   recent-checks.sh BLPROBE
set -uo pipefail
blprobe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/config
mkdir -p "$TMPDIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
/usr/bin/python3 - "$work" <<'PY'
import sys
from reportlab.pdfgen import canvas
for name in "abcd":
    page = canvas.Canvas(f"{sys.argv[1]}/{name}.pdf")
    page.setTitle(f"Title {name}")
    page.setAuthor(f"Author {name}")
    page.drawString(72, 720, f"Document {name}")
    page.showPage()
    page.save()
PY
settings=$work/config/ZURA/settings.json
entries() { awk -F'\t' '$1 ~ /^[0-9]+$/ { print $1, $2, $4, $5 }' "$1"; }
stored() { jq -r '.Options.RecentDocuments.List | to_entries[] | "\(.key) \(.value.Path)"' "$settings"; }

"$blprobe" recent "$work"/{a,b,c,d}.pdf --capacity 3 > "$work/first.txt" || fail "first run: exit $?"
expected="0 $work/d.pdf Title d Author d
1 $work/c.pdf Title c Author c
2 $work/b.pdf Title b Author b"
[ "$(entries "$work/first.txt")" = "$expected" ] || fail "first run: $(cat "$work/first.txt")"
[ "$(stored)" = "000 $work/d.pdf
001 $work/c.pdf
002 $work/b.pdf" ] || fail "stored: $(stored)"
[ "$(jq '.Options.RecentDocuments.Capacity' "$settings")" = 3 ] || fail "capacity not stored"
size=$(stat -c %s "$work/d.pdf")
[ "$(awk -F'\t' '$1 == "0" { print $3 }' "$work/first.txt")" = "$size" ] || fail "size of d.pdf"
[ "$(awk -F'\t' '$1 == "0" { print $8 }' "$work/first.txt")" = "$(id -un)" ] || fail "owner of d.pdf"

# A new run starts from the stored list: opening its front entry keeps the order.
"$blprobe" recent "$work/d.pdf" > "$work/second.txt" || fail "second run: exit $?"
[ "$(entries "$work/second.txt")" = "$expected" ] || fail "reload: $(cat "$work/second.txt")"

rm "$work/c.pdf"
BLPROBE_CONSOLE_LOG=1 "$blprobe" recent "$work/d.pdf" > "$work/third.txt" 2> "$work/third.log" ||
    fail "third run: exit $?"
[ "$(entries "$work/third.txt")" = "0 $work/d.pdf Title d Author d
1 $work/b.pdf Title b Author b" ] || fail "deleted file: $(cat "$work/third.txt")"
grep -q "Fail to load recent document info!" "$work/third.log" || fail "deleted file not logged"
grep -q '^_recent_thumbnail_' <<< "$(ls "$TMPDIR")" && fail "a thumbnail file was left"

# Thumbnails: page 1 drawn on white into at most 256x256, aspect kept, as a
# PNG that pngcheck passes and that looks like pdftoppm's drawing of it
# (mean difference at most 8 of 255). Portrait, landscape and rotated pages.
/usr/bin/python3 - "$work" <<'PY'
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.pagesizes import A4, landscape
def shapes(c, w, h):
    c.setFillColorRGB(0.9, 0.1, 0.1); c.rect(w * 0.1, h * 0.5, w * 0.4, h * 0.3, fill=1)
    c.setFillColorRGB(0.1, 0.2, 0.8); c.circle(w * 0.7, h * 0.3, min(w, h) * 0.2, fill=1)
    c.setFillColorRGB(0, 0, 0); c.setFont("Helvetica-Bold", 40); c.drawString(w * 0.1, h * 0.9, "Thumb")
for name, size, rotate in (("portrait", A4, 0), ("wide", landscape(A4), 0), ("turned", A4, 90)):
    c = canvas.Canvas(f"{sys.argv[1]}/{name}.pdf", pagesize=size)
    c.setPageRotation(rotate)
    shapes(c, *size); c.showPage()
    c.drawString(72, 72, "second page"); c.showPage()
    c.save()
PY
# judge LIST DIR: each entry of a `recent --thumbs DIR` run against
# pdftoppm's drawing of its first page.
judge() {
    local list=$1 dir=$2 index name png verdict
    for index in $(awk -F'\t' '$1 ~ /^[0-9]+$/ { print $1 }' "$list"); do
        name=$(awk -F'\t' -v i=$index '$1 == i { print $2 }' "$list")
        png=$dir/$index.png
        [ -f "$png" ] || { fail "no thumbnail for $name"; continue; }
        pngcheck -q "$png" > /dev/null || fail "pngcheck: $name"
        pdftoppm -scale-to 256 -f 1 -l 1 -png "$name" "$dir/ref$index"
        verdict=$(/usr/bin/python3 - "$png" "$dir"/ref$index*.png \
            "$(awk -F'\t' -v i=$index '$1 == i { print $6 "x" $7 }' "$list")" <<'PY'
import sys
from PIL import Image, ImageChops, ImageStat
ours = Image.open(sys.argv[1]).convert("RGB")
theirs = Image.open(sys.argv[2]).convert("RGB")
w, h = ours.size
problems = []
if max(w, h) != 256 or min(w, h) < 1:
    problems.append(f"size {w}x{h}")
if sys.argv[3] != f"{w}x{h}":
    problems.append(f"listed {sys.argv[3]}, file {w}x{h}")
if abs(w / h - theirs.size[0] / theirs.size[1]) > 0.02:
    problems.append(f"aspect {w}x{h} against {theirs.size}")
if theirs.size != ours.size:
    theirs = theirs.resize(ours.size)
mean = sum(ImageStat.Stat(ImageChops.difference(ours, theirs)).mean) / 3
if mean > 8:
    problems.append(f"mean difference {mean:.2f}")
print("; ".join(problems) or "ok")
PY
)
        [ "$verdict" = ok ] || fail "thumbnail of $name: $verdict"
    done
}
mkdir -p "$work/thumbs"
# A list of their own: only these entries are judged.
XDG_CONFIG_HOME=$work/config-thumbs "$blprobe" recent "$work"/{portrait,wide,turned}.pdf --thumbs "$work/thumbs" \
    > "$work/thumbs.txt" ||
    fail "thumbnails run: exit $?"
[ "$(grep -c '^[0-9]' "$work/thumbs.txt")" = 3 ] || fail "thumbnails run: $(cat "$work/thumbs.txt")"
judge "$work/thumbs.txt" "$work/thumbs"

# Real files (Debian's R manuals, ReportLab's and LaTeX packages' guides),
# those of them that are installed.
real=()
for file in /usr/share/R/doc/manual/{R-intro,R-admin,R-FAQ}.pdf \
    /usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf \
    /usr/share/doc/texlive-doc/latex/{beamer/beameruserguide,microtype/microtype,booktabs/booktabs}.pdf; do
    [ -f "$file" ] && real+=("$file")
done
if [ "${#real[@]}" -gt 0 ]; then
    mkdir -p "$work/real"
    XDG_CONFIG_HOME=$work/config-real "$blprobe" recent "${real[@]}" --thumbs "$work/real" > "$work/real.txt" ||
        fail "real files: exit $?"
    [ "$(grep -c '^[0-9]' "$work/real.txt")" = "${#real[@]}" ] || fail "real files: $(cat "$work/real.txt")"
    judge "$work/real.txt" "$work/real"
fi
grep -q '^_recent_thumbnail_' <<< "$(ls "$TMPDIR")" && fail "a thumbnail file was left"

echo "recent documents checks: $failures failure(s)"
[ "$failures" = 0 ]
