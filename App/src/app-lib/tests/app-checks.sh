#!/usr/bin/env bash
# The program `app` as a user runs it: help and command-line errors, the
# message-sending action, and the desktop kind's whole start-up and shutdown
# over the stand-in UI (uistub), judged by its log of calls and events, the
# product's log and the settings file (jq, sha256sum).
#   app-checks.sh APP MODULES_DIR TEST_MODULES_DIR BUILD_DIR
set -uo pipefail
app=$(realpath "$1") modules=$(realpath "$2") stubs=$(realpath "$3") build=$(realpath "$4")
work=$(mktemp -d)
here=$(dirname "$(realpath "$0")")
# A run that ends on the critical path leaves its instance's shared memory.
cleanup() {
    for folder in "$work"/runs/*/run/ZURA; do
        [ -d "$folder" ] || continue
        for kind in MDI-APP SDI-APP; do
            rm -f "$(/usr/bin/python3 "$here/read-instance-record.py" --path "$folder" "ZURA - $kind - S0000")"
        done
    done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The provider unloads the modules at the end of a run; what the libraries
# they loaded (fontconfig, glib, the script engine) still hold then has no
# owner LeakSanitizer can see.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# A modules root of links to the built modules plus the stand-ins; the
# modules' run path ($ORIGIN/../lib) finds the build's libraries through the
# link beside it. Arguments: folder, then the stand-ins, and "-name" to leave
# a built module out.
make_root() {
    local root=$1; shift
    mkdir -p "$root"
    ln -sfn "$build/lib" "$(dirname "$root")/lib"
    for module in "$modules"/*.so; do ln -s "$module" "$root/"; done
    ln -s "$modules/resources" "$root/resources"
    for extra in "$@"; do
        case $extra in
            -*) rm -f "$root/${extra#-}.so" ;;
            *) ln -s "$stubs/$extra.so" "$root/" ;;
        esac
    done
}
# The recording "BLService" stand-in takes the built one's place.
make_root "$work/roots/ui" uistub blstub -blservice
make_root "$work/roots/recording" uistub blstub pluginstub -plugins -blservice
make_root "$work/roots/noui" blstub -blservice

# Each run gets its own user folders and stand-in log.
run() {
    local name=$1; shift
    local home=$work/runs/$name
    mkdir -p "$home/run" && chmod 700 "$home/run"
    # A runtime folder of its own: no run meets another as a running
    # instance.
    XDG_SESSION_ID= XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
        XDG_CACHE_HOME=$home/cache UISTUB_LOG=$home/ui.log \
        "$app" "$@" > "$home/out" 2> "$home/err"
    echo $? > "$home/rc"
}
rc() { cat "$work/runs/$1/rc"; }
calls() { awk -F'\t' '$1 == "call" { print $2 }' "$work/runs/$1/ui.log" 2>/dev/null | tr '\n' ' '; }
# The same without the splash's "Loading NAME.so ..." lines: how many modules
# load while the splash shows depends on the modules the build has.
steps() {
    awk -F'\t' '$1 == "call" && !($2 == "SplashTitle" && $3 ~ /^Loading .*\.so \.\.\.$/) { print $2 }' \
        "$work/runs/$1/ui.log" 2>/dev/null | tr '\n' ' '
}
events() { awk -F'\t' '$1 == "event" { print $2 }' "$work/runs/$1/ui.log" 2>/dev/null | tr '\n' ' '; }
option() { awk -F'\t' -v k="$2" '$1 == "option" && $2 == k { print $3 }' "$work/runs/$1/ui.log"; }
log_count() { grep -c -- "$2" "$work/runs/$1/state/ZURA/ZURA.log" 2>/dev/null; }

# Help: the seven documented groups in order, every option with its text,
# never the undocumented group; nothing starts.
run help --help --sp-base-dir "$work/roots/ui"
[ "$(rc help)" = 0 ] || fail "help: exit $(rc help)"
captions=$(grep -E '^[A-Za-z].*:$' "$work/runs/help/out" | tr '\n' '|')
[ "$captions" = "Application Options:|General Options:|PDF Application Options:|PDF Application UI Options:|PDF Application Paintkit Options:|PDF Edit Tool Options:|Commands options:|" ] \
    || fail "help: captions $captions"
for option in help desktop update update-silent getting-started edit-pdf command sp-base-dir locale no-faultcatch \
    default-path file new-document no-plugins ui-res-fs-mode ui-res-root-dir ui-res-reset no-splash doc-interface \
    doc-view page-view disable-gpu disable-ca disable-if def-render source destination force attach associate \
    unassociate; do
    grep -q -- "^  --$option\\b" "$work/runs/help/out" || fail "help: no --$option"
done
for text in "Produce help message" "Run application without crash handler" "Specify file path to attach in pdf" \
    "3 - FacingContinuous," "Revert previous .pdf files association" "\"AppDir/ui-src\" by default"; do
    grep -qF -- "$text" "$work/runs/help/out" || fail "help: no text '$text'"
done
! grep -qE 'Undocumented|sendmessage|sm-hwnd' "$work/runs/help/out" || fail "help: shows the undocumented group"
[ ! -s "$work/runs/help/ui.log" ] || fail "help: started the UI"

# Command-line errors start nothing and exit 64.
for args in "--doc-view abc" "--sm-hwnd 0x5 --sendmessage" "--help=1" "--source" $'--password \xff'; do
    name=error-$(echo "$args" | tr -c 'a-z0-9' '_')
    # shellcheck disable=SC2086
    run "$name" --sp-base-dir "$work/roots/ui" $args
    [ "$(rc "$name")" = 64 ] || fail "'$args': exit $(rc "$name")"
    grep -q '^command line error: ' "$work/runs/$name/err" || fail "'$args': $(cat "$work/runs/$name/err")"
    [ ! -s "$work/runs/$name/ui.log" ] || fail "'$args': started the UI"
done

# File names are byte strings: names that are not UTF-8 (Latin-1, a lone
# continuation byte, an overlong form), accents and a newline reach the main
# frame with their bytes unchanged, as bare tokens and after --file.
names=($'caf\xe9.pdf' $'stray\x80.pdf' $'over\xc0\xaf.pdf' $'r\xc3\xa9sum\xc3\xa9.pdf' $'two\nlines.pdf')
run bytenames "${names[0]}" "${names[1]}" --file "${names[2]}" --file "${names[3]}" --file "${names[4]}" \
    --sp-base-dir "$work/roots/ui"
[ "$(rc bytenames)" = 0 ] || fail "byte names: exit $(rc bytenames): $(tail -3 "$work/runs/bytenames/err")"
want=$(printf 'call\tCreateMainFrame\tmain new=0 files=%s|%s|%s|%s|%s' "${names[@]}")
# Compared as a whole, not by line: one name holds a newline.
[[ "$(cat "$work/runs/bytenames/ui.log")" == *"$want"* ]] \
    || fail "byte names: $(grep -a -A1 CreateMainFrame "$work/runs/bytenames/ui.log" | od -c | head -5)"

# The message-sending action: E_INVALIDARG's low byte for each problem.
for case in "--sm-hwnd 5 --sm-msg 1|\"sm-msg\" param is incorrect!" "--sm-hwnd 5|\"sm-msg\" param is missing!" \
    "--sm-msg 1|\"sm-hwnd\" param is missing!"; do
    args=${case%%|*} text=${case#*|}
    # shellcheck disable=SC2086
    run sendmessage --sendmessage $args
    [ "$(rc sendmessage)" = 87 ] || fail "sendmessage $args: exit $(rc sendmessage)"
    grep -qxF -- "$text" "$work/runs/sendmessage/out" || fail "sendmessage $args: $(cat "$work/runs/sendmessage/out")"
done

# The commands kind alone does nothing and starts no UI; a misspelt option
# is refused.
run command --command --sp-base-dir "$work/roots/ui"
[ "$(rc command)" = 0 ] || fail "--command: exit $(rc command)"
[ ! -s "$work/runs/command/ui.log" ] || fail "--command: started the UI"
run command-typo --command --asociate --sp-base-dir "$work/roots/ui"
[ "$(rc command-typo)" = 64 ] || fail "--command --asociate: exit $(rc command-typo)"

# The desktop kind: splash, core, main frame with the command line's files and
# the new-document flag, show, splash closed, loop, then the eight events in
# order; the core started and ended once. The preload announces the modules
# that sort after the UI stand-in (the lookup of "UIService" loaded the others
# already); those titles are left out of the comparison.
run desktop a.pdf --file b.pdf --new-document --sp-base-dir "$work/roots/ui"
[ "$(rc desktop)" = 0 ] || fail "desktop: exit $(rc desktop): $(tail -3 "$work/runs/desktop/err")"
expected="Factory CreateFrame ShowFrame RootFrame GetModel SplashBegin SplashTitle SplashTitle StartJavaScript"
expected+=" SplashTitle SplashTitle SplashTitle Factory CreateMainFrame ShowFrame SplashTitle SplashFinish RootFrame"
expected+=" Close MessageLoop "
[ "$(steps desktop)" = "$expected" ] || fail "desktop: calls $(calls desktop)"
grep -qxF $'call\tCreateMainFrame\tmain new=1 files=a.pdf|b.pdf' "$work/runs/desktop/ui.log" \
    || fail "desktop: main frame $(grep CreateMainFrame "$work/runs/desktop/ui.log")"
grep -qxF $'call\tClose\tsplash 1' "$work/runs/desktop/ui.log" || fail "desktop: the splash frame is not closed"
all_events="UIIsInitialized UIIsFinished PluginsDeinitializing PluginsDeinitialized UIAppIsCleaningUp"
all_events+=" AppIsCleaningUp PluginsUnloading PluginsUnloaded "
[ "$(events desktop)" = "$all_events" ] || fail "desktop: events $(events desktop)"
[ "$(log_count desktop 'ZURA initialized successfully')" = 1 ] || fail "desktop: core started $(log_count desktop 'ZURA initialized successfully') times"
[ "$(log_count desktop 'Terminating ZURA')" = 1 ] || fail "desktop: core ended $(log_count desktop 'Terminating ZURA') times"

# Neither files nor a new document: the main frame from the factory alone;
# without a splash no splash call at all.
run plain --no-splash --sp-base-dir "$work/roots/ui"
[ "$(calls plain)" = "StartJavaScript Factory CreateFrame ShowFrame MessageLoop " ] || fail "plain: calls $(calls plain)"
grep -qxF $'call\tCreateFrame\tmain' "$work/runs/plain/ui.log" || fail "plain: no main frame"

# The saved overrides change the settings file, a reset wins over the
# file-system mode (and leaves the root as stored); the overrides kept in
# memory are clamped and leave the file as it was.
settings_of() { find "$work/runs/$1/config" -name settings.json | head -1; }
stored() { jq -r --arg key "$2" '.. | objects | .[$key]? // empty' "$(settings_of "$1")" | head -1; }
run fs --no-splash --ui-res-fs-mode --ui-res-root-dir /opt/ui --sp-base-dir "$work/roots/ui"
[ -n "$(settings_of fs)" ] || fail "fs: no settings file"
for case in "fs|true|1|/opt/ui" "reset|false|0|/opt/ui"; do
    IFS='|' read -r name mode stored_mode root <<< "$case"
    if [ "$name" = reset ]; then
        mkdir -p "$work/runs/reset" && cp -r "$work/runs/fs/config" "$work/runs/reset/"
        run reset --no-splash --ui-res-reset --ui-res-fs-mode --ui-res-root-dir /elsewhere --sp-base-dir "$work/roots/ui"
    fi
    [ "$(option "$name" UIResources_UseFilesystem)" = "$mode" ] || fail "$name: mode $(option "$name" UIResources_UseFilesystem)"
    [ "$(stored "$name" "Use filesystem resources storage")" = "$stored_mode" ] || fail "$name: stored mode $(stored "$name" "Use filesystem resources storage")"
    [ "$(stored "$name" "UI resources root directory")" = "$root" ] || fail "$name: stored root $(stored "$name" "UI resources root directory")"
done
mkdir -p "$work/runs/overrides" && cp -r "$work/runs/fs/config" "$work/runs/overrides/"
before=$(sha256sum < "$(settings_of overrides)")
run overrides --no-splash --doc-interface 5 --doc-view -3 --page-view 7 --def-render -1 --disable-gpu \
    --sp-base-dir "$work/roots/ui"
for pair in DocInterface=1 ViewState=0 PageView=2 NumDeferredRenderThreads=-1 UseGPUAcceleratedGraphics=false \
    ImageFiltering=true UIResources_RootDir=/opt/ui; do
    [ "$(option overrides "${pair%=*}")" = "${pair#*=}" ] || fail "overrides: ${pair%=*} is $(option overrides "${pair%=*}")"
done
[ "$(sha256sum < "$(settings_of overrides)")" = "$before" ] || fail "overrides: the settings file changed"

# Plug-ins through a recording manager: nothing pending, so nothing loads;
# with --no-plugins no call at all, yet all four plug-in events.
run plugins --no-splash --sp-base-dir "$work/roots/recording"
[ "$(calls plugins)" = "StartJavaScript PluginsPending PluginsInitialize Factory CreateFrame ShowFrame MessageLoop PluginsDeinitialize PluginsUnload " ] \
    || fail "plugins: calls $(calls plugins)"
PLUGINSTUB_PENDING=7 run pending --no-splash --sp-base-dir "$work/roots/recording"
grep -qxF $'call\tPluginsLoad\t7' "$work/runs/pending/ui.log" || fail "pending: no load of the pending value"
run noplugins --no-plugins --no-splash --sp-base-dir "$work/roots/recording"
! grep -q $'^call\tPlugins' "$work/runs/noplugins/ui.log" || fail "no-plugins: $(grep $'^call\tPlugins' "$work/runs/noplugins/ui.log")"
[ "$(events noplugins)" = "$all_events" ] || fail "no-plugins: events $(events noplugins)"
for line in "Plug-in modules have been deinitialized" "Plug-in modules have been unloaded"; do
    [ "$(log_count noplugins "$line")" = 1 ] || fail "no-plugins: '$line' not logged once"
done

# A modules root that does not exist is ignored: the built modules serve.
# Without a UI service each desktop kind ends on the critical path (the
# lookup's own error): one line on standard error, no cleanup event, exit
# 69, and neither its lock file nor its shared memory left behind.
leftovers() {
    local home=$work/runs/$1 kind
    find "$home/run" -mindepth 1 2>/dev/null
    for kind in MDI-APP SDI-APP GettingStarted CheckUpdates; do
        ls "$(/usr/bin/python3 "$here/read-instance-record.py" --path "$home/run/ZURA" "ZURA - $kind - S0000")" \
            2>/dev/null
    done
}
run noroot --no-splash --sp-base-dir "$work/missing"
grep -q '^Application critical error: Fail to query UIService' "$work/runs/noroot/err" \
    || fail "missing root: $(grep -m1 critical "$work/runs/noroot/err")"
for case in "noui|--no-splash" "noui-file|$work/a.pdf" "noui-alone|" "noui-start|--getting-started" \
    "noui-update|--update" "nocatch|--no-faultcatch --no-splash"; do
    name=${case%%|*} args=${case#*|}
    # shellcheck disable=SC2086
    run "$name" $args --sp-base-dir "$work/roots/noui"
    grep -q '^Application critical error: Fail to query UIService' "$work/runs/$name/err" \
        || fail "$name: $(cat "$work/runs/$name/err")"
    [ "$(wc -l < "$work/runs/$name/err")" = 1 ] || fail "$name: $(cat "$work/runs/$name/err")"
    [ "$(rc "$name")" = 69 ] || fail "$name: exit $(rc "$name")"
    [ -z "$(events "$name")" ] || fail "$name: events $(events "$name")"
    [ -z "$(leftovers "$name")" ] || fail "$name: left $(leftovers "$name")"
done
# The crash handler stays for real signals; what the killed instance left
# (its lock file and shared memory) is removed by the next start, which finds
# that nobody uses it.
mkdir -p "$work/runs/signal/run" && chmod 700 "$work/runs/signal/run"
XDG_SESSION_ID= XDG_RUNTIME_DIR=$work/runs/signal/run XDG_CONFIG_HOME=$work/runs/signal/config \
    XDG_STATE_HOME=$work/runs/signal/state UISTUB_LOOP=wait UISTUB_LOG=$work/runs/signal/ui.log \
    "$app" --no-splash --sp-base-dir "$work/roots/ui" > /dev/null 2> "$work/runs/signal/err" &
pid=$!
for _ in $(seq 100); do grep -q MessageLoop "$work/runs/signal/ui.log" 2>/dev/null && break; sleep 0.1; done
kill -SEGV "$pid"; wait "$pid"
grep -q 'ZURA Desktop: fatal signal 11' "$work/runs/signal/err" || fail "signal: the crash handler did not report"
[ -n "$(leftovers signal)" ] || fail "signal: a killed instance left nothing (the check sees nothing)"
XDG_SESSION_ID= XDG_RUNTIME_DIR=$work/runs/signal/run XDG_STATE_HOME=$work/runs/signal/state \
    "$app" --no-splash --sp-base-dir "$work/roots/noui" > /dev/null 2>&1
[ $? = 69 ] || fail "after the signal: exit $?"
[ -z "$(leftovers signal)" ] || fail "after the signal: left $(leftovers signal)"

# An option no kind knows is a command-line error in every kind, never a
# document name; after "--" a name beginning with "-" is a document.
for args in "--bogus" "-x.pdf" "--getting-started --bogus" "--update -q" "--edit-pdf --source a.pdf --destinaton b.pdf" \
    "--command --asociate"; do
    name=unknown-$(echo "$args" | tr -c 'a-z0-9' '_')
    # shellcheck disable=SC2086
    run "$name" $args --sp-base-dir "$work/roots/ui"
    [ "$(rc "$name")" = 64 ] || fail "'$args': exit $(rc "$name")"
    grep -q "^command line error: unrecognised option '-" "$work/runs/$name/err" \
        || fail "'$args': $(cat "$work/runs/$name/err")"
    [ ! -s "$work/runs/$name/ui.log" ] || fail "'$args': started the UI"
done
run dashed --no-splash --sp-base-dir "$work/roots/ui" -- -x.pdf
grep -qxF $'call\tCreateMainFrame\tmain new=0 files=-x.pdf' "$work/runs/dashed/ui.log" \
    || fail "-- -x.pdf: $(grep CreateMainFrame "$work/runs/dashed/ui.log")"
run version --version
[ "$(rc version)" = 0 ] && grep -qE '^ZURA [0-9]+\.[0-9]+' "$work/runs/version/out" \
    || fail "--version: exit $(rc version): $(cat "$work/runs/version/out")"

[ "$failures" = 0 ] && echo "app checks passed"
exit $((failures > 0))
