#!/usr/bin/env bash
# Checks of the start page and the viewer through uiprobe, against the real
# tools: unzip and xmllint on the archive, pdfinfo on the opened file, the
# published record read back from the instance's shared memory.
#   uiprobe-checks.sh UIPROBE MODULES STUBS BUILD [BRIDGEPROBE]
# The viewer runs over a modules folder of links to the built modules, the
# viewer module among them, plus the stand-in of the UI service (STUBS).
set -euo pipefail
probe=$1 modules=$2 stubs=$3 build=$4
bridgeprobe=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"
fail=0
expect() { # LABEL OUTPUT LINE...
  local label=$1 out=$2; shift 2
  for line in "$@"; do
    if ! grep -qxF -- "$line" <<<"$out"; then
      echo "FAIL $label: no line '$line' in:"; echo "$out"; fail=1
    fi
  done
}

out=$("$probe" startpage --initialize-twice)
expect init "$out" "init 0" "init 8" "panel panel-default" "compact no" "checkbox clear" \
  "option ShowGettingStartedatStart true" "window 560 220 800 600" "title ZURA - Getting Started" "closed yes"
grep -q '^published /ZURA - GettingStarted - S' <<<"$out" || { echo "FAIL published: $out"; fail=1; }
out=$("$probe" startpage --no-brand)
expect no-brand "$out" "init 2"

# A runtime folder of another user: the page comes up, unpublished, with
# one level-1 line (needs root to hand the folder to another user).
if [ "$(id -u)" = 0 ]; then
  foreign=$(mktemp -d); chown nobody "$foreign"; chmod 700 "$foreign"
  out=$(XDG_RUNTIME_DIR=$foreign "$probe" startpage 2>"$work/foreign.txt")
  expect foreign "$out" "init 0"
  [ "$(grep -c '^welcomepane: ' "$work/foreign.txt")" = 1 ] || { echo "FAIL foreign log"; cat "$work/foreign.txt"; fail=1; }
  ! grep -q '^published ' <<<"$out" || { echo "FAIL foreign published"; fail=1; }
  rmdir "$foreign"
fi

# Placement.
out=$("$probe" startpage --position "10;20;1290;980" --workarea 1280x1024)
expect placement-saved "$out" "window 240 212 800 600"
out=$("$probe" startpage --position "10;20;1290" --workarea 1024x600)
expect placement-three "$out" "window 112 0 800 600"
# A saved position past 32 bits: the rectangle saturates, the nearest
# monitor is the primary one, the page is centred on it.
out=$("$probe" startpage --position "99999999999;1;2;3")
expect placement-huge "$out" "init 0" "window 560 220 800 600"
out=$("$probe" startpage --position "99999999999;-99999999999;99999999999;-99999999999" --workarea 1024x600)
expect placement-huge-corners "$out" "init 0" "window 112 0 800 600"

# Navigation and the check box, which the settings file keeps.
args=(); for i in $(seq 10); do args+=(--click '#next'); done
out=$("$probe" startpage "${args[@]}")
expect ten-next "$out" "panel panel-default" "compact no"
out=$("$probe" startpage --click '#previous')
expect previous "$out" "panel panel-ocr" "compact yes"
out=$("$probe" startpage --expand panel-edit --click '#home')
expect home "$out" "panel panel-default" "compact no"
out=$("$probe" startpage --expand panel-edit)
expect expand "$out" "panel panel-edit" "compact yes"
out=$("$probe" startpage --click '#DonotShowWindow')
expect checkbox "$out" "checkbox checked" "option ShowGettingStartedatStart false"
grep -q '"Show getting started at start": 0' "$XDG_CONFIG_HOME"/*/settings.json || { echo "FAIL settings file"; fail=1; }
out=$("$probe" startpage)
expect checkbox-kept "$out" "checkbox checked" "option ShowGettingStartedatStart false"
# A text changed on the page comes back from its source token when the
# language changes: the translation ran again, over the same elements.
out=$("$probe" startpage --locale de)
expect locale "$out" "locale de" "retranslated yes"
[ "$(grep '^translated ' <<<"$out" | sort -u | wc -l)" = 1 ] || { echo "FAIL locale counts: $out"; fail=1; }
# Every click of the navigation reaches the page; the check box cleared
# again gives the option back.
args=(); for i in $(seq 3); do args+=(--click '#next'); done
out=$("$probe" startpage "${args[@]}" --click '#home' --click '#DonotShowWindow')
expect home-after-next "$out" "panel panel-default" "compact no" "checkbox clear" "option ShowGettingStartedatStart true"
! grep -q '^missing ' <<<"$out" || { echo "FAIL clicks: $out"; fail=1; }

# The published record while the page is up: its 164 bytes, then the
# started word.
"$probe" startpage --hold 3 >"$work/hold.txt" &
holder=$!
for _ in $(seq 50); do grep -q '^published ' "$work/hold.txt" 2>/dev/null && break; sleep 0.1; done
name=$(sed -n 's/^published \///p' "$work/hold.txt")
/usr/bin/python3 - "/dev/shm/$name" "$(id -un)" <<'PY' || fail=1
import struct, sys, datetime
data = open(sys.argv[1], "rb").read()
rec = data[:164]
assert rec[:4] == b"\x41\x2e\x47\x53", rec[:4]
pid = struct.unpack_from("<I", rec, 8)[0]
assert pid > 0
y, mo, d, h, mi, s, ms = struct.unpack_from("<7H", rec, 20)
t = datetime.datetime(y, mo, d, h, mi, s, tzinfo=datetime.timezone.utc)
assert abs((datetime.datetime.now(datetime.timezone.utc) - t).total_seconds()) < 120 and ms == 0
user = rec[34:162].decode("utf-16-le").rstrip("\0")
assert user == sys.argv[2], user
PY
# The same record through the background service's kernel bridge, which
# hands out the instance's section by its name: the record, then the
# started word.
if [ -n "$bridgeprobe" ]; then
  instance=$(sed -n 's/^published \/\(.*\) - U[0-9]*-[0-9a-f]*$/\1/p' "$work/hold.txt")
  mapped=$("$bridgeprobe" map "$instance" 164 --read 168 --hex 2>&1 || true)
  /usr/bin/python3 - "$mapped" "$holder" "$(id -un)" <<'PY' || { echo "FAIL bridge record: $mapped"; fail=1; }
import struct, sys, datetime
lines = sys.argv[1].splitlines()
assert lines[0].startswith("hr 0x00000000 err 0 size 168"), lines
data = bytes.fromhex(lines[1].split(" ", 1)[1])
rec, started = data[:164], struct.unpack_from("<I", data, 164)[0]
assert started == 1 and rec[:4] == bytes.fromhex("412e4753"), data[:8]
assert struct.unpack_from("<I", rec, 8)[0] == int(sys.argv[2])
y, mo, d, h, mi, s, ms = struct.unpack_from("<7H", rec, 20)
t = datetime.datetime(y, mo, d, h, mi, s, tzinfo=datetime.timezone.utc)
assert abs((datetime.datetime.now(datetime.timezone.utc) - t).total_seconds()) < 120
assert rec[34:162].decode("utf-16-le").rstrip("\0") == sys.argv[3]
PY
fi
wait "$holder"

# The archive.
"$probe" archive "$work/a.zip"
unzip -tq "$work/a.zip" >/dev/null || { echo "FAIL unzip -t"; fail=1; }
! unzip -Z1 "$work/a.zip" | grep -qE '(^|/)\.\.(/|$)|^/' || { echo "FAIL archive names climb out"; fail=1; }
unzip -qd "$work/a" "$work/a.zip"
page=$work/a/getting-started/getting-started.htm
xmllint --html --noout "$page" 2>/dev/null || { echo "FAIL xmllint --html"; fail=1; }
for id in minimize close previous home next TabsMenu DonotShowWindow start customize; do
  [ -n "$(xmllint --html --xpath "//*[@id='$id']" "$page" 2>/dev/null)" ] || { echo "FAIL id $id"; fail=1; }
done
for xp in "//div[@class='strip']" "//*[@localize]" "//nobr[@dvar='ProductName']" "//button[@type='checkbox']" \
    "//*[@action='CustomizeAppLink']" "//div[@panel='panel-default']" "//body" "//head/title" \
    "//button[@id='DonotShowWindow' and @type='checkbox']" "//div[@id='TabsMenu']/div[@class='strip']/*[@panel]" \
    "//div[@id='TabsMenu']/div[@class='strip']/*[@panel='panel-default' and @selected]" \
    "//*[@id='start']/*[@localize]" "//*[@id='start']/nobr[@dvar='ProductName']"; do
  [ -n "$(xmllint --html --xpath "$xp" "$page" 2>/dev/null)" ] || { echo "FAIL xpath $xp"; fail=1; }
done
for p in view create convert edit insert review forms secure ocr; do
  [ -n "$(xmllint --html --xpath "//div[@panel='panel-$p']" "$page" 2>/dev/null)" ] || { echo "FAIL panel $p"; fail=1; }
  [ -n "$(xmllint --html --xpath "//div[@name='panel-$p']" "$page" 2>/dev/null)" ] || { echo "FAIL name $p"; fail=1; }
done

# The viewer: olepane.so loaded by path from a folder that also offers a UI
# service; the modules' run path finds the build's libraries through the
# link beside the folder.
root=$work/viewer/modules
mkdir -p "$root"
ln -sfn "$build/lib" "$work/viewer/lib"
for module in "$modules"/*.so; do ln -s "$module" "$root/"; done
# The script engine runs document scripts in its runner, found beside it.
ln -s "$modules/zura-js-runner" "$root/"
ln -s "$modules/resources" "$root/resources"
ln -s "$stubs/uistub.so" "$root/"
# The provider unloads nothing while the viewer lives; what the libraries
# the modules loaded still hold at exit has no owner LeakSanitizer can see.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
viewer() { timeout 120 "$probe" viewer --module "$root/olepane.so" "$@"; }

/usr/bin/python3 -c "
from reportlab.pdfgen import canvas
c = canvas.Canvas('$work/doc.pdf')
for i in range(4):
    c.drawString(100, 700, 'page %d' % i); c.showPage()
c.save()"
pages=$(pdfinfo "$work/doc.pdf" | sed -n 's/^Pages: *//p')
out=$(viewer --controls 2 --open-early "$work/doc.pdf" --unload 2>/dev/null)
expect viewer "$out" "early 0x00000000" "mode 1" "mode 2" "opened $work/doc.pdf $pages" "startups 1" "state 2" \
  "canunload no" "canunload yes" "state 4" "startups 2"
[ "$(sed -n '/^mode 1$/,$p' <<<"$out" | grep -m1 -E '^mode ')" = "mode 1" ] && \
  [ "$(grep -E '^mode ' <<<"$out" | head -2 | tr '\n' ' ')" = "mode 1 mode 2 " ] || { echo "FAIL modes: $out"; fail=1; }
# Each control's early path opens once its frame is ready.
[ "$(grep -c '^opened ' <<<"$out")" = 2 ] || { echo "FAIL opens: $out"; fail=1; }
[ "$(sed -n '1,/canunload no/p' <<<"$out" | grep -c '^event UIIsInitialized$')" = 2 ] || { echo "FAIL UIIsInitialized"; fail=1; }
order=$(sed -n '/canunload no/,/canunload yes/p' <<<"$out" | sed -n 's/^event //p' | tr '\n' ' ')
[ "$order" = "UIIsFinished PluginsDeinitializing PluginsDeinitialized UIAppIsCleaningUp AppIsCleaningUp PluginsUnloading PluginsUnloaded " ] \
  || { echo "FAIL cleanup order: $order"; fail=1; }
# The new start runs its own whole cycle.
[ "$(sed -n '/^state 4$/,$p' <<<"$out" | grep -c '^event UIIsInitialized$')" = 2 ] || { echo "FAIL second start: $out"; fail=1; }

# Open requests once ready: accepted, empty, refused by the model, and a
# path longer than 260 characters, which reaches the document manager whole.
long=$work/$(printf 'folder-with-a-long-name-%02d/' $(seq 12) | tr -d ' ')
mkdir -p "$long" && cp "$work/doc.pdf" "$long/doc.pdf"
[ ${#long} -gt 260 ] || { echo "FAIL long path too short"; fail=1; }
for case in "$work/doc.pdf|0x00000000" "|0x80070057" "$work/missing.pdf|0x80097013" "$long/doc.pdf|0x00000000"; do
  path=${case%|*} want=${case#*|}
  out=$(viewer --open "$path" 2>/dev/null)
  expect "open '$path'" "$out" "mode 1" "open $want"
  if [ "$want" = 0x00000000 ]; then expect "opened '$path'" "$out" "opened $path $pages"; fi
done
# Paths kept before the control is ready: an empty one and one over 8192
# characters are refused, not cut.
out=$(viewer --open-early "" 2>/dev/null)
expect early-empty "$out" "early 0x80070057"
huge=/tmp/$(head -c 9000 /dev/zero | tr '\0' a)
out=$(viewer --open-early "$huge" 2>/dev/null)
expect early-huge "$out" "early 0x80070057" "mode 1"
! grep -q '^opened ' <<<"$out" || { echo "FAIL huge path opened"; fail=1; }
# A 100,000-character path once ready: refused, no crash.
out=$(viewer --open "/tmp/$(head -c 100000 /dev/zero | tr '\0' b)" 2>/dev/null)
expect open-huge "$out" "open 0x80097013"

# A start-up that fails releases the waiting control, whose creation fails
# with its message.
out=$(viewer --fail-startup --open-early "$work/doc.pdf" 2>"$work/err.txt")
expect fail-startup "$out" "create 0x80004005"
grep -q "Fail to initialize olepane!" "$work/err.txt" || { echo "FAIL fail-startup message"; fail=1; }
grep -q "PDFViewer Application critical error" "$work/err.txt" || { echo "FAIL fail-startup report"; fail=1; }

# Another program that loads every module of the folder meets the viewer
# module quietly: it carries the module exports and offers nothing.
"$build/bin/modlist" "$root" >"$work/modlist.txt" 2>&1 || true
! grep -i "olepane.*\(warn\|not a service\|error\)" "$work/modlist.txt" || { echo "FAIL modlist"; cat "$work/modlist.txt"; fail=1; }
grep -q "UIMainFrameFactoryAx" "$work/modlist.txt" || { echo "FAIL modlist factory"; cat "$work/modlist.txt"; fail=1; }
exit $fail
