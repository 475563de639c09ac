#!/usr/bin/env bash
# One desktop instance per user and login session, as a user meets it: two
# real `app` processes over the stand-in UI (uistub, its loop waiting for
# SIGTERM), judged by the first one's log of handed-over files and
# navigation, the record in shared memory (read by read-instance-record.py)
# and the second one's exit and frames.
#   instance-checks.sh APP MODULES_DIR TEST_MODULES_DIR BUILD_DIR [timeout]
# With "timeout" only the case of a first instance that never signals runs
# (it waits the full 30 s).
set -uo pipefail
app=$(realpath "$1") modules=$(realpath "$2") stubs=$(realpath "$3") build=$(realpath "$4")
only=${5:-}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    # The shared-memory objects of the scenarios' instance folders.
    for folder in "$work"/*/run/ZURA; do
        for name in "${instance_names[@]}"; do
            rm -f "$(/usr/bin/python3 "$here/read-instance-record.py" --path "$folder" "$name")"
        done
    done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export XDG_SESSION_ID=7 LC_ALL=C.UTF-8
instance_name="ZURA - MDI-APP - S0007"
instance_names=("$instance_name" "ZURA - SDI-APP - S0007" "ZURA - GettingStarted - S0007" "ZURA - CheckUpdates - S0007")
unset XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID UISTUB_REFUSE UISTUB_NO_SIGNAL

root=$work/root
mkdir -p "$root"
ln -sfn "$build/lib" "$work/lib"
for module in "$modules"/*.so; do ln -s "$module" "$root/"; done
ln -s "$modules/resources" "$root/resources"
for extra in uistub blstub; do ln -s "$stubs/$extra.so" "$root/"; done

# Each scenario has its own runtime folder and user folders; each process
# its own stand-in log.
scenario() {
    home=$work/$1
    mkdir -p "$home/run" && chmod 700 "$home/run"
    export XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
        XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
}
# start NAME ARGS...: a first instance whose loop waits; returns once its
# main frame exists (the stand-in logged the loop).
start() {
    local name=$1; shift
    rm -f "$home/$name.log"
    UISTUB_LOOP=wait UISTUB_LOG=$home/$name.log "$app" --no-splash --sp-base-dir "$root" "$@" \
        > "$home/$name.out" 2> "$home/$name.err" &
    pids+=($!)
    eval "pid_$name=$!"
    for _ in $(seq 200); do
        grep -q $'^call\tMessageLoop' "$home/$name.log" 2> /dev/null && return 0
        sleep 0.1
    done
    fail "$name never reached its loop: $(tail -3 "$home/$name.err")"
}
# run NAME ARGS...: a later instance, to its end; its time in ms in NAME.ms.
run() {
    local name=$1; shift
    local begin end
    begin=$(date +%s%N)
    UISTUB_LOG=$home/$name.log "$app" --no-splash --sp-base-dir "$root" "$@" > "$home/$name.out" 2> "$home/$name.err"
    echo $? > "$home/$name.rc"
    end=$(date +%s%N)
    echo $(((end - begin) / 1000000)) > "$home/$name.ms"
}
stop() {
    local pid
    pid=$(eval echo "\$pid_$1")
    kill "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
}
rc() { cat "$home/$1.rc"; }
lines() { awk -F'\t' -v k="$2" '$1 == k { print $2 }' "$home/$1.log" 2> /dev/null; }
frames() { cat "$home/$1.log" 2> /dev/null | grep -c $'^call\tCreate'; }
shm_of() { /usr/bin/python3 "$here/read-instance-record.py" --path "$XDG_RUNTIME_DIR/ZURA" "$1"; }
record() { /usr/bin/python3 "$here/read-instance-record.py" "$XDG_RUNTIME_DIR/ZURA" "$1"; }
field() { record "$1" | sed -n "s/^$2=//p"; }

if [ "$only" = timeout ]; then
    # The first instance never signals: the second waits the full 30 s,
    # reports the time-out and runs as an instance of its own.
    scenario timeout
    UISTUB_NO_SIGNAL=1 start first
    run second a.pdf
    [ "$(rc second)" = 0 ] || fail "timeout: exit $(rc second)"
    [ "$(cat "$home/second.ms")" -ge 29500 ] || fail "timeout: waited only $(cat "$home/second.ms") ms"
    grep -q "The time-out interval elapsed" "$home/second.err" || fail "timeout: $(cat "$home/second.err")"
    grep -q $'^call\tCreateMainFrame\tmain new=0 files=a.pdf' "$home/second.log" || fail "timeout: no own frame"
    [ -z "$(lines first handover)" ] || fail "timeout: a file was handed over"
    stop first
    [ "$failures" = 0 ] && echo "instance time-out check passed"
    exit $((failures > 0))
fi

# The first instance's record: private, tagged, this process, this year,
# completed by the UI with the user's name; its started word set.
scenario mdi
start first
[ "$(field "$instance_name" mode)" = 600 ] || fail "record: mode $(field "$instance_name" mode)"
[ "$(field "$instance_name" tag)" = AMDI ] || fail "record: tag $(field "$instance_name" tag)"
[ "$(field "$instance_name" pid)" = "$pid_first" ] || fail "record: pid $(field "$instance_name" pid), not $pid_first"
[ "$(field "$instance_name" session)" = 7 ] || fail "record: session $(field "$instance_name" session)"
[ "$(field "$instance_name" year)" = "$(date -u +%Y)" ] || fail "record: year $(field "$instance_name" year)"
[ "$(field "$instance_name" user)" = "$(id -un)" ] || fail "record: user $(field "$instance_name" user)"
[ "$(field "$instance_name" started)" = 1 ] || fail "record: not started"

# A second instance with two files hands both over (as absolute paths) and
# brings the first forward, in this order, and ends without a frame.
XDG_ACTIVATION_TOKEN=token-42 run second a.pdf b.pdf
[ "$(rc second)" = 0 ] || fail "second: exit $(rc second): $(tail -3 "$home/second.err")"
[ "$(cat "$home/second.ms")" -lt 2000 ] || fail "second: took $(cat "$home/second.ms") ms"
[ "$(frames second)" = 0 ] || fail "second: made a frame"
order=$(awk -F'\t' '$1 == "handover" || $1 == "navigate" { print $1 " " $2 }' "$home/first.log" | tr '\n' '|')
[ "$order" = "handover $PWD/a.pdf|handover $PWD/b.pdf|navigate token-42|" ] || fail "second: first saw $order"

# A path of 1500 UTF-16 units arrives whole.
long=/$(printf 'd%.0s' $(seq 200))
while [ ${#long} -lt 1490 ]; do long=$long/$(printf 'é%.0s' $(seq 100)); done
long=${long:0:1496}.pdf
run longpath "$long"
[ "$(rc longpath)" = 0 ] || fail "long path: exit $(rc longpath)"
[ "$(lines first handover | tail -1)" = "$long" ] || fail "long path: $(lines first handover | tail -1 | wc -c) bytes arrived"
[ "$(lines first handover | tail -1 | tr -d "\n" | iconv -f utf-8 -t utf-16le | wc -c)" = 3000 ] || fail "long path: not 1500 units"

# A forged record (another process id) never receives the user's paths: the
# second instance runs on its own.
/usr/bin/python3 - "$(shm_of "$instance_name")" << 'PY'
import struct, sys
with open(sys.argv[1], "r+b") as memory:
    memory.seek(8)
    memory.write(struct.pack("<I", 1))
PY
before=$(lines first handover | wc -l)
run forged c.pdf
[ "$(lines first handover | wc -l)" = "$before" ] || fail "forged: a path was sent"
grep -q $'^call\tCreateMainFrame\tmain new=0 files=c.pdf' "$home/forged.log" || fail "forged: no own frame"
# Nor does a record of another tag, even one that names the right process.
/usr/bin/python3 - "$(shm_of "$instance_name")" "$pid_first" << 'PY'
import struct, sys
with open(sys.argv[1], "r+b") as memory:
    memory.seek(0)
    memory.write(b"XXXX")
    memory.seek(8)
    memory.write(struct.pack("<I", int(sys.argv[2])))
PY
run tagged h.pdf
[ "$(lines first handover | wc -l)" = "$before" ] || fail "tag: a path was sent"
grep -q $'^call\tCreateMainFrame\tmain new=0 files=h.pdf' "$home/tagged.log" || fail "tag: no own frame"
grep -q "is not a desktop instance's" "$home/state/ZURA/ZURA.log" || fail "tag: the refusal is not logged"
stop first

# The first instance refuses one file: the second opens both itself.
scenario refuse
UISTUB_REFUSE=b.pdf start first
run second a.pdf b.pdf
[ "$(rc second)" = 0 ] || fail "refuse: exit $(rc second)"
grep -q $'^call\tCreateMainFrame\tmain new=0 files=a.pdf|b.pdf' "$home/second.log" || fail "refuse: $(grep Create "$home/second.log")"
[ "$(lines first refused)" = "$PWD/b.pdf" ] || fail "refuse: first refused $(lines first refused)"
[ -z "$(lines first navigate)" ] || fail "refuse: navigated"
grep -q "Fail to redirect \"$PWD/b.pdf\" file to existing MDI application instance" "$home/state/ZURA/ZURA.log" \
    || fail "refuse: the failed hand-over is not logged"
stop first

# kill -9 of the first instance releases the name (the lock dies with it);
# the next instance is first, replaces the stale socket and serves later ones.
scenario crash
start first
kill -9 "$pid_first"
wait "$pid_first" 2> /dev/null
start next
[ "$(field "$instance_name" pid)" = "$pid_next" ] || fail "crash: the record names $(field "$instance_name" pid)"
run later d.pdf
[ "$(lines next handover)" = "$PWD/d.pdf" ] || fail "crash: the next instance got $(lines next handover)"
stop next

# Another user beside the first instance is a first instance of its own and
# hands nothing over.
scenario users
start first
# The build tree must be open to that user (a checkout under a private
# folder is not), or the case is skipped.
if [ "$(id -u)" = 0 ] && runuser -u nobody -- test -x "$app" 2> /dev/null; then
    other=$work/nobody
    mkdir -p "$other" && chown nobody "$other" && chmod 755 "$work"
    runuser -u nobody -- env -u XDG_RUNTIME_DIR HOME="$other" XDG_CONFIG_HOME="$other/config" \
        XDG_STATE_HOME="$other/state" XDG_DATA_HOME="$other/data" XDG_CACHE_HOME="$other/cache" \
        TMPDIR="$other" UISTUB_LOG="$other/ui.log" "$app" --no-splash --sp-base-dir "$root" e.pdf \
        > "$other/out" 2> "$other/err"
    [ $? = 0 ] || fail "nobody: exit: $(tail -3 "$other/err")"
    grep -q $'^call\tCreateMainFrame\tmain new=0 files=e.pdf' "$other/ui.log" || fail "nobody: no frame of its own"
    [ -z "$(lines first handover)" ] || fail "nobody: handed over $(lines first handover)"
    # Its instance folder was its own, and went with it.
    [ ! -e "$other/ZURA-$(id -u nobody)" ] || fail "nobody: left its instance folder"
    rm -f "/dev/shm/$instance_name - U$(id -u nobody)-"*
else
    echo "skipped: a second user (needs root, runuser and a build tree that user can run)"
fi
stop first

# Untrusted objects: the instance logs why, runs on its own and sends no
# path. A record of the wrong size left behind is replaced by the first
# instance; one of another owner, or an instance folder of another user, is
# refused.
scenario bad
mkdir -p "$home/run/ZURA" && chmod 700 "$home/run/ZURA"
shm=$(shm_of "$instance_name")
head -c 100 /dev/zero > "$shm" && chmod 600 "$shm"
start first
[ "$(field "$instance_name" size)" = 168 ] || fail "bad size: not replaced"
stop first
if [ "$(id -u)" = 0 ]; then
    start first
    chown nobody "$shm"
    run owner f.pdf
    grep -q "belongs to another user" "$home/owner.err" || fail "bad owner: $(cat "$home/owner.err")"
    grep -q $'^call\tCreateMainFrame\tmain new=0 files=f.pdf' "$home/owner.log" || fail "bad owner: no own frame"
    [ -z "$(lines first handover)" ] || fail "bad owner: handed over"
    stop first
    rm -f "$shm"
    # (The last instance took the emptied folder along.)
    mkdir -p "$home/run/ZURA" && chmod 700 "$home/run/ZURA" && chown nobody "$home/run/ZURA"
    run folder g.pdf
    [ "$(rc folder)" = 0 ] || fail "bad folder: exit $(rc folder)"
    grep -q "belongs to another user" "$home/folder.err" || fail "bad folder: $(cat "$home/folder.err")"
    grep -q $'^call\tCreateMainFrame\tmain new=0 files=g.pdf' "$home/folder.log" || fail "bad folder: no own frame"
    chown root "$home/run/ZURA"
fi

# The single-document form: a document another instance shows brings that
# instance forward and ends this one; with one unshown document more, this
# instance opens both.
scenario sdi
start first --doc-interface 1 x.pdf
[ "$(lines first registered)" = x.pdf ] || fail "sdi: registered $(lines first registered)"
[ "$(field "ZURA - SDI-APP - S0007" tag)" = ASDI ] || fail "sdi: tag $(field "ZURA - SDI-APP - S0007" tag)"
run shown --doc-interface 1 x.pdf
[ "$(rc shown)" = 0 ] || fail "sdi shown: exit $(rc shown)"
[ "$(frames shown)" = 0 ] || fail "sdi shown: made a frame"
[ "$(lines first navigate | wc -l)" = 1 ] || fail "sdi shown: navigated $(lines first navigate | wc -l) times"
run more --doc-interface 1 x.pdf y.pdf
grep -q $'^call\tCreateMainFrame\tmain new=0 files=x.pdf|y.pdf' "$home/more.log" || fail "sdi more: $(grep Create "$home/more.log")"
stop first

# The start page runs once per session: a second one while the first shows
# its window ends at once, without a frame or an error. The updater pushes
# "silent-mode" only when asked to be silent.
scenario kinds
start page --getting-started
grep -q $'^call\tCreateFrame\tstart-page' "$home/page.log" || fail "start page: no frame"
[ "$(field "ZURA - GettingStarted - S0007" tag)" = A.GS ] || fail "start page: tag $(field "ZURA - GettingStarted - S0007" tag)"
# The page is the welcomepane module's: it came up headless and published
# its own window and process.
grep -qxF $'start-page\tinit 0' "$home/page.log" || fail "start page: not the module's page: $(grep start-page "$home/page.log")"
[ "$(field "ZURA - GettingStarted - S0007" window)" != 0 ] || fail "start page: no window in the record"
[ "$(field "ZURA - GettingStarted - S0007" pid)" = "$pid_page" ] || fail "start page: process $(field "ZURA - GettingStarted - S0007" pid)"
run page2 --getting-started
[ "$(rc page2)" = 0 ] || fail "second start page: exit $(rc page2)"
[ "$(cat "$home/page2.ms")" -lt 2000 ] || fail "second start page: took $(cat "$home/page2.ms") ms"
[ "$(frames page2)" = 0 ] || fail "second start page: made a frame"
[ ! -s "$home/page2.err" ] || ! grep -q "Critical Error" "$home/page2.err" || fail "second start page: $(cat "$home/page2.err")"
stop page
# Alone, the page comes up, is closed when the loop ends, and the program
# ends.
run alone --getting-started
[ "$(rc alone)" = 0 ] || fail "start page alone: exit $(rc alone)"
grep -qxF $'start-page\tclose 0' "$home/alone.log" || fail "start page alone: $(grep start-page "$home/alone.log")"
run silent --update-silent
grep -qxF $'call\tPushParam\tsilent-mode=1' "$home/silent.log" || fail "update-silent: $(grep PushParam "$home/silent.log")"
grep -q $'^call\tCreateFrame\tupdater' "$home/silent.log" || fail "update-silent: no updater frame"
run update --update
! grep -q $'^call\tPushParam' "$home/update.log" || fail "update: pushed $(grep PushParam "$home/update.log")"
grep -q $'^call\tCreateFrame\tupdater' "$home/update.log" || fail "update: no updater frame"

echo "second instance: $(cat "$work/mdi/second.ms") ms for 2 files"
[ "$failures" = 0 ] && echo "instance checks passed"
exit $((failures > 0))
