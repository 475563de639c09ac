#!/usr/bin/env bash
# The commands kind as a user runs it, with HOME, XDG_DATA_HOME and
# XDG_CONFIG_HOME in a scratch folder and, as on any desktop, another viewer
# installed for PDF files in a scratch system folder (XDG_DATA_DIRS):
# `--command --associate` makes the program the desktop's handler of PDF and
# WWF files (judged by xdg-mime, desktop-file-validate and the MIME
# database), a second one says so and changes nothing, `--unassociate` puts
# back the default it replaced, `--command` alone touches no file. Without a
# user-interface service the program cannot show a document, and refuses to
# be associated.
#   commands-checks.sh APP MODULES_DIR TEST_MODULES_DIR BUILD_DIR
set -uo pipefail
app=$(realpath "$1") modules=$(realpath "$2") stubs=$(realpath "$3") build=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
    XDG_STATE_HOME=$work/home/state XDG_RUNTIME_DIR=$work/run
unset XDG_CURRENT_DESKTOP
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The stand-in viewer the system has for PDF files, and the system's MIME
# database for the types it knows.
# (The machine's own /etc/xdg defaults are left out; /usr/share stays for its
# MIME database.)
export XDG_DATA_DIRS=$work/system:/usr/share XDG_CONFIG_DIRS=$work/system-config
mkdir -p "$work/system/applications"
printf '[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=/bin/true %%f\nMimeType=application/pdf;\n' \
    > "$work/system/applications/otherviewer.desktop"
printf '[Default Applications]\napplication/pdf=otherviewer.desktop;\n' > "$work/system/applications/mimeapps.list"
# The stand-in UI serves the desktop kind.
root=$work/modules
mkdir -p "$root"
ln -sfn "$build/lib" "$work/lib"
for module in "$modules"/*.so; do ln -s "$module" "$root/"; done
ln -s "$modules/resources" "$root/resources"
ln -s "$stubs/uistub.so" "$root/"
run() {
    local name=$1; shift
    "$app" "$@" --sp-base-dir "$root" > "$work/$name.out" 2> "$work/$name.err"
    echo $? > "$work/$name.rc"
}
rc() { cat "$work/$1.rc"; }
# Every file under the scratch home with its digest, the state of the user's
# desktop files.
files() { (cd "$HOME" && find . -type f \( -path './data/*' -o -path './config/*' \) ! -path './config/ZURA/*' \
    -exec sha256sum {} + | sort); }

[ "$(xdg-mime query default application/pdf)" = otherviewer.desktop ] \
    || fail "the stand-in viewer is not the default: '$(xdg-mime query default application/pdf)'"
run alone --command
[ "$(rc alone)" = 0 ] || fail "--command: exit $(rc alone)"
[ -z "$(files)" ] || fail "--command: wrote $(files)"
# Quiet on success: the log file keeps the progress lines, -v shows them.
[ ! -s "$work/alone.out" ] && [ ! -s "$work/alone.err" ] \
    || fail "--command printed: $(head -3 "$work/alone.out" "$work/alone.err")"
run verbose --command -v
grep -q "cleaning up" "$work/verbose.err" || fail "--command -v: no log lines on stderr: $(head -3 "$work/verbose.err")"
[ "$("$app" --version 2>&1)" = "$("$app" --version 2>/dev/null)" ] || fail "--version: printed on stderr"
grep -Exq "ZURA [0-9]+\.[0-9]+\.[0-9]+" <<< "$("$app" --version)" || fail "--version: '$("$app" --version)'"

# Without a user-interface service: refused, nothing written.
"$app" --command --associate > "$work/noui.out" 2> "$work/noui.err"
[ $? = 69 ] || fail "no UI: exit not 69"
grep -q "The PDFs are not associated with the application: it cannot show documents" "$work/noui.err" \
    || fail "no UI: $(cat "$work/noui.err")"
[ -z "$(files)" ] || fail "no UI: wrote $(files)"
[ "$(xdg-mime query default application/pdf)" = otherviewer.desktop ] || fail "no UI: the default changed"

# A handler the user chose for another type stays through both.
mkdir -p "$XDG_CONFIG_HOME"
printf '[Default Applications]\ntext/plain=editor.desktop;\n' > "$XDG_CONFIG_HOME/mimeapps.list"
run associate --command --associate
[ "$(rc associate)" = 0 ] || fail "associate: exit $(rc associate): $(tail -3 "$work/associate.err")"
[ ! -s "$work/associate.err" ] || fail "associate: printed on stderr: $(head -3 "$work/associate.err")"
grep -q "Done" "$XDG_STATE_HOME"/ZURA/ZURA.log || fail "associate: no 'Done' in the log"
[ "$(xdg-mime query default application/pdf)" = zura.desktop ] \
    || fail "associate: the default is '$(xdg-mime query default application/pdf)'"
for desktop in zura zura-wwf; do
    file=$XDG_DATA_HOME/applications/$desktop.desktop
    [ -f "$file" ] || { fail "associate: no $desktop.desktop"; continue; }
    desktop-file-validate "$file" > "$work/validate" 2>&1 || fail "associate: $desktop.desktop: $(cat "$work/validate")"
    # Quoted only where the format needs it (this build's path needs none).
    grep -qx "Exec=$app %F" "$file" || fail "associate: $desktop.desktop runs $(grep ^Exec "$file")"
    [ -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/$desktop.svg" ] || fail "associate: no icon $desktop"
done
: > "$work/x.wwf"
[ "$(xdg-mime query filetype "$work/x.wwf")" = application/x-wwf ] \
    || fail "associate: x.wwf is $(xdg-mime query filetype "$work/x.wwf")"
[ "$(xdg-mime query default application/x-wwf)" = zura-wwf.desktop ] || fail "associate: no WWF default"

# A second association changes nothing and says why.
associated=$(files)
run again --command --associate
[ "$(rc again)" = 0 ] || fail "again: exit $(rc again)"
grep -q "The PDFs are already associated with the application." "$work/again.err" || fail "again: $(cat "$work/again.err")"
[ "$(files)" = "$associated" ] || fail "again: changed files"

run unassociate --command --unassociate
[ "$(rc unassociate)" = 0 ] || fail "unassociate: exit $(rc unassociate)"
[ "$(xdg-mime query default application/pdf)" = otherviewer.desktop ] \
    || fail "unassociate: the default is $(xdg-mime query default application/pdf)"
[ ! -e "$XDG_DATA_HOME/applications/zura.desktop" ] || fail "unassociate: zura.desktop stays"
# (shared-mime-info also knows application/x-wwf: only our package goes.)
[ ! -e "$XDG_DATA_HOME/mime/packages/application-x-wwf.xml" ] || fail "unassociate: our WWF type stays"
[ -z "$(xdg-mime query default application/x-wwf)" ] || fail "unassociate: WWF default stays"
grep -qx "text/plain=editor.desktop;" "$XDG_CONFIG_HOME/mimeapps.list" || fail "unassociate: the text handler is gone"
run notassociated --command --unassociate
grep -q "The PDFs are not associated with the application." "$work/notassociated.err" \
    || fail "unassociate twice: $(cat "$work/notassociated.err")"

# The user's own choice of viewer comes back after an association.
printf '[Desktop Entry]\nType=Application\nName=Mine\nExec=/bin/true %%f\nMimeType=application/pdf;\n' \
    > "$XDG_DATA_HOME/applications/myviewer.desktop"
xdg-mime default myviewer.desktop application/pdf
run associate2 --command --associate
[ "$(xdg-mime query default application/pdf)" = zura.desktop ] || fail "associate over the user's: $(xdg-mime query default application/pdf)"
run unassociate2 --command --unassociate
[ "$(xdg-mime query default application/pdf)" = myviewer.desktop ] \
    || fail "unassociate: the user's default is $(xdg-mime query default application/pdf)"

[ "$failures" = 0 ] && echo "commands checks passed"
exit $((failures > 0))
