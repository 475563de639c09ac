#!/usr/bin/env bash
# Text selection and copying on a headless view, through viewprobe, over
# documents made at test time with groff and ps2pdf: drags with the text
# select tool copied by the text copy tool, the selection's place against
# pdftotext's word boxes (character centres from mutool's stext), select-all
# against pdftotext -raw, documents that forbid copying (qpdf), the context
# menus, and the X11 clipboard under xvfb-run when xvfb and xclip are there.
#   text-checks.sh VIEWPROBE
set -euo pipefail
probe=$(realpath -s "$1") # the link itself: its name chooses what zura runs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { # expect FILE LINE: the journal holds the line
  grep -qxF -- "$2" "$1" || fail "$1 lacks '$2' (has: $(tr '\n' '|' < "$1"))"
}
run() { # run NAME FILE [options] <<< script
  local name=$1 file=$2; shift 2
  "$probe" "$file" "$@" > "$name.out" 2> "$name.err" || fail "$name: viewprobe failed: $(head -3 "$name.err")"
}
# No adjustment: the words stand one space apart, as typed.
make_pdf() { # make_pdf OUT < roff
  groff -Tps > "$1.ps"
  ps2pdf "$1.ps" "$1"
}
printf '.na\nThe quick brown fox jumps over the lazy dog.\n' | make_pdf line.pdf
printf '.na\nPage one holds these words.\n.bp\nPage two holds other words here.\n.bp\nPage three ends the text.\n' |
  make_pdf three.pdf
printf '.na\n.bp\n' | make_pdf blank.pdf || true

# Page-space centres of the first letter of "quick" and the last of "brown".
read -r qx qy nx ny < <(/usr/bin/python3 - <<'PY'
import re, subprocess
height = float(re.search(r"Page size:\s+[\d.]+ x ([\d.]+)",
                         subprocess.run(["pdfinfo", "line.pdf"], capture_output=True, text=True).stdout).group(1))
stext = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", "line.pdf"], capture_output=True, text=True).stdout
chars = re.findall(r'<char quad="([^"]+)"[^>]* c="(.)"', stext)
text = "".join(c for _, c in chars)
def centre(i):
    v = [float(x) for x in chars[i][0].split()]
    return (v[0] + v[2]) / 2, height - (v[1] + v[5]) / 2
q = text.index("quick")
n = text.index("brown") + 4
print(*centre(q), *centre(n))
PY
)

run forward line.pdf <<SCRIPT
tool TextSelect
down @1 $qx $qy
move @1 $nx $ny
up @1 $nx $ny
selection
tool TextCopy
command 0
clipboard
SCRIPT
expect forward.out "clipboard text quick brown"
# NQUADS is the copied text's length; L..R within 1 pt of the two words.
/usr/bin/python3 - <<'PY' || fail "forward: the selection does not cover the two words: $(grep selection forward.out)"
import re, subprocess
line = [l for l in open("forward.out").read().splitlines() if l.startswith("selection ")][0].split()
page, quads, left, bottom, right, top = int(line[1]), int(line[2]), *map(float, line[3:])
bbox = subprocess.run(["pdftotext", "-bbox", "line.pdf", "-"], capture_output=True, text=True).stdout
boxes = {w: (float(a), float(b)) for a, b, w in re.findall(r'xMin="([\d.]+)"[^>]*xMax="([\d.]+)"[^>]*>(\w+)<', bbox)}
assert page == 1 and quads == len("quick brown"), line
assert abs(left - boxes["quick"][0]) <= 1 and abs(right - boxes["brown"][1]) <= 1, (line, boxes)
PY

# Backward: from the character under the pointer through the anchor's, as
# the forward drag over the same two characters.
run backward line.pdf <<SCRIPT
tool TextSelect
down @1 $nx $ny
move @1 $qx $qy
up @1 $qx $qy
tool TextCopy
command 0
clipboard
SCRIPT
expect backward.out "clipboard text quick brown"

# A drag within one letter selects nothing.
run within line.pdf <<SCRIPT
tool TextSelect
down @1 $qx $qy
move @1 $(python3 -c "print($qx + 0.5)") $qy
up @1 $(python3 -c "print($qx + 0.5)") $qy
tool TextCopy
command 0
clipboard
SCRIPT
expect within.out "clipboard empty"

# Menus: the copy tool's inside the selection (1), a press outside ends it;
# the select tool's anywhere (0).
run menus line.pdf <<SCRIPT
tool TextSelect
down @1 $qx $qy
move @1 $nx $ny
up @1 $nx $ny
tool TextCopy
click @1 $qx $qy right
click @1 300 300 right
tool TextSelect
click @1 300 300 right
SCRIPT
grep -q "^menu Text [0-9-]* [0-9-]* 1$" menus.out || fail "menus: no copy-tool menu: $(tr '\n' '|' < menus.out)"
expect menus.out "finished TextCopy"
grep -q "^menu Text [0-9-]* [0-9-]* 0$" menus.out || fail "menus: no select-tool menu"

# Select-all of three pages against pdftotext -raw: the words in order
# (Ghostscript sets the gap in "two holds" as character spacing), and the
# word bags' F1.
run all three.pdf <<'SCRIPT'
selectall
tool TextCopy
command 0
clipboard
SCRIPT
/usr/bin/python3 - <<'PY' || fail "all: the words differ from pdftotext -raw: $(grep clipboard all.out)"
import collections, subprocess
line = [l for l in open("all.out").read().splitlines() if l.startswith("clipboard text ")][0]
ours = line[len("clipboard text "):].replace("\\n", " ").split()
theirs = subprocess.run(["pdftotext", "-raw", "three.pdf", "-"], capture_output=True, text=True).stdout.split()
assert ours[0] == theirs[0] and ours[-1] == theirs[-1], (ours, theirs)
assert ours == theirs, (ours, theirs)
common = sum((collections.Counter(ours) & collections.Counter(theirs)).values())
f1 = 2 * common / (len(ours) + len(theirs))
print("select-all word F1", round(f1, 3))
assert f1 >= 0.8, (f1, ours, theirs)
PY

# A page without text: select-all sets nothing, a press selects nothing.
if [ -s blank.pdf ]; then
  run blank blank.pdf <<'SCRIPT'
selectall
selection
tool TextSelect
down 10 10
move 200 200
up 200 200
selection
SCRIPT
  [ "$(grep -c '^selection none$' blank.out)" = 2 ] || fail "blank: a selection was made: $(tr '\n' '|' < blank.out)"
fi

# Ligatures (groff sets "fi" and "fl" as one glyph each, named /fi and
# /fl) are copied as their letters, as pdftotext -raw reads them.
printf '.na\nThe office staff filed fifty fluffy affidavits.\n' | make_pdf ligatures.pdf
run ligatures ligatures.pdf <<'SCRIPT'
selectall
tool TextCopy
command 0
clipboard
SCRIPT
expect ligatures.out "clipboard text $(pdftotext -raw ligatures.pdf - | head -1)"

# Drags off every page leave the range as it was.
run offpage line.pdf <<SCRIPT
tool TextSelect
down @1 $qx $qy
move @1 $nx $ny
move -50 -50
move 100000 100000
up 100000 100000
tool TextCopy
command 0
clipboard
SCRIPT
expect offpage.out "clipboard text quick brown"

# Copying only when the document allows it.
# (An empty user password: the files open without asking.)
qpdf --encrypt "" o 256 --extract=n -- line.pdf closed.pdf
qpdf --encrypt "" o 256 --extract=y -- line.pdf open.pdf
for kind in closed open; do
  run "$kind" "$kind.pdf" <<'SCRIPT'
selectall
tool TextCopy
command 0
clipboard
SCRIPT
done
expect closed.out "clipboard empty"
grep -q "^clipboard text The quick brown fox" open.out || fail "open: nothing copied: $(tr '\n' '|' < open.out)"

# A file with a user password opens with --password, the user's or the
# owner's; a wrong one or none opens nothing.
qpdf --encrypt user owner 256 -- three.pdf locked.pdf
for password in user owner; do
  run "locked-$password" locked.pdf --password "$password" <<'SCRIPT'
selectall
tool TextCopy
command 0
clipboard
SCRIPT
  grep -q "^clipboard text Page one holds these words" "locked-$password.out" ||
    fail "locked-$password: nothing copied: $(tr '\n' '|' < "locked-$password.out")"
done
for password in wrong ""; do
  if printf 'selectall\n' | "$probe" locked.pdf ${password:+--password "$password"} > locked-bad.out 2>&1; then
    fail "locked: opened with the password '$password'"
  fi
done

# Snapshot at zoom 1: a 200 x 100 area against pdftoppm at 72 dpi (best of
# the one-pixel shifts); a 3 x 50 drag and a cancelled drag copy nothing.
run snapshot line.pdf <<'SCRIPT'
tool Snapshot
down 60 0
move 160 10
move 260 100
up 260 100
clipboard snap.png
SCRIPT
expect snapshot.out "clipboard image 200 100"
[ "$(grep -c '^message The selected area has been copied. | ' snapshot.out)" = 1 ] ||
  fail "snapshot: not one copy message: $(tr '\n' '|' < snapshot.out)"
pdftoppm -r 72 -x 60 -y 0 -W 200 -H 100 -png -singlefile line.pdf snapref
/usr/bin/python3 - <<'PY' || fail "snapshot: the picture differs from pdftoppm's"
import numpy as np
from PIL import Image
ours = np.asarray(Image.open("snap.png").convert("L")).astype(int)
theirs = np.asarray(Image.open("snapref.png").convert("L")).astype(int)
assert ours.shape == theirs.shape == (100, 200), (ours.shape, theirs.shape)
best = max((abs(ours[1:99, 1:199] - theirs[1 + dy:99 + dy, 1 + dx:199 + dx]) <= 40).mean()
           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
print("snapshot agreement", round(best, 4))
assert best >= 0.98, best
PY
run nosnapshot line.pdf <<'SCRIPT'
tool Snapshot
down 10 10
move 13 60
up 13 60
clipboard
down 10 10
move 100 100
cancel
up 100 100
clipboard
SCRIPT
[ "$(grep -c '^clipboard empty$' nosnapshot.out)" = 2 ] || fail "nosnapshot: something was copied: $(tr '\n' '|' < nosnapshot.out)"
grep -q '^message' nosnapshot.out && fail "nosnapshot: a copy message"

# The X11 clipboard.
if command -v xvfb-run > /dev/null && command -v xclip > /dev/null; then
  cat > x11.sh <<EOF2
set -e
printf 'tool TextSelect\ndown @1 $qx $qy\nmove @1 $nx $ny\nup @1 $nx $ny\ntool TextCopy\ncommand 0\n' |
  "$probe" line.pdf --clipboard x11 > x11.out
xclip -o -selection clipboard
EOF2
  got=$(timeout 60 xvfb-run -a bash x11.sh 2> x11.err || true)
  [ "$got" = "quick brown" ] || fail "x11: xclip prints '$got' ($(head -3 x11.err))"
else
  echo "SKIP: xvfb-run or xclip missing"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all text checks passed"
