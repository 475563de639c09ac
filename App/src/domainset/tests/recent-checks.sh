#!/usr/bin/env bash
# The recent-documents list through blprobe, judged by jq on the settings
# file: the last files opened, most recent first within the capacity,
# stored as "000", "001", ...; a new run reloads them and drops a file that
# was deleted meanwhile, with a log line.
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
ls "$TMPDIR" | grep -q '^_recent_thumbnail_' && fail "a thumbnail file was left"

echo "recent documents checks: $failures failure(s)"
[ "$failures" = 0 ]
