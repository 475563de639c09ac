#!/usr/bin/env bash
# A link whose script never ends, through viewprobe: the click comes back
# within the scripts' time bound with the bound's message in the log, and
# the view goes on (the next link leads to its page, the next script runs).
# With RUNNER (the installed tree's check), the view must start that runner:
# while it is missing, a script's failure names it.
#   script-checks.sh VIEWPROBE [RUNNER]
set -uo pipefail
probe=$(realpath -s "$1") # the link itself: its name chooses what zura runs
runner=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
cd "$work"
/usr/bin/python3 - <<'PY'
import pikepdf
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
for _ in range(2):
    pdf.add_blank_page(page_size=(612, 792))
def link(y, action):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([72, y, 200, y + 20]),
                                        Border=Array([0, 0, 0]), A=action))
def script(text):
    return Dictionary(S=Name.JavaScript, JS=String(text))
pdf.pages[0].Annots = Array([
    link(700, script("while (true) {}")),
    link(650, Dictionary(S=Name.GoTo, D=Array([pdf.pages[1].obj, Name.Fit]))),
    link(600, script("throw new TypeError('after the loop');")),
])
pdf.save("loop.pdf")
PY
start=$(date +%s%N)
"$probe" loop.pdf > loop.out 2> loop.err <<'SCRIPT'
click @1 100 710
page 1
click @1 100 660
page 1
click @1 100 610
SCRIPT
status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" = 0 ] || fail "viewprobe exit $status: $(head -3 loop.err)"
grep -q "^log 1 RangeError: the script ran longer than 2000 ms and was stopped" loop.out || fail "no bound message: $(cat loop.out)"
grep -qx "goto 2" loop.out || fail "the link after the loop did not lead to page 2: $(cat loop.out)"
grep -q "^log 1 TypeError: after the loop" loop.out || fail "the script after the loop did not run: $(cat loop.out)"
# The bound, and what a loaded machine or a sanitizer's start adds to it.
[ "$took" -lt 12000 ] || fail "the loop took $took ms"
if [ -n "$runner" ]; then
  mv "$runner" "$runner.away"
  "$probe" loop.pdf > missing.out 2>&1 <<< "click @1 100 610"
  mv "$runner.away" "$runner"
  grep -qF "the script runner \"$runner\" could not be started (No such file or directory)" missing.out \
    || fail "not the runner $runner: $(cat missing.out)"
fi
[ "$failures" = 0 ] || { echo "script checks: $failures failure(s)"; exit 1; }
echo "script checks: the loop came back in $took ms"
