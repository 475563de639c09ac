#!/usr/bin/env bash
# The installed product as a new user gets it: `cmake --install` into an
# empty prefix, the prefix moved elsewhere (the tree is relocatable), then
# no test module or driver in it, RUNPATHs relative to the files, stripped
# programs, a man page per program that man reads, valid desktop entries,
# and the user's checks (zura-checks.sh) run with the installed zura.
#   check-install.sh BUILD-DIR
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1" >&2; fail=1; fi; }

cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
mv "$work/first" "$work/p"
p=$work/p
for program in zura app browserpeek shellverb hostwatch; do
  check "bin/$program installed" '[ -x "$p/bin/$program" ]'
  check "man page of $program" 'man -l "$p/share/man/man1/$program.1" 2>/dev/null | grep "^NAME" >/dev/null'
done
check "no test module or driver" '[ -z "$(find "$p" -name "*test*" -o -name "*probe*" -o -name docprobe)" ]'
check "the modules" '[ -f "$p/lib/zura/modules/docgraph.so" ] && [ -f "$p/lib/zura/modules/docxout.so" ]'
# The script runner lies beside the script engine's module, which starts it
# from there; it runs a script sent over its socket, and its alarm ends a run
# that never finishes.
check "the script runner beside the script engine" '[ -f "$p/lib/zura/modules/jsengine.so" ] && [ -x "$p/lib/zura/modules/zura-js-runner" ]'
check "the script runner runs scripts" '/usr/bin/python3 - "$p/lib/zura/modules/zura-js-runner" <<"PY"
import socket, struct, subprocess, sys
ours, theirs = socket.socketpair()
runner = subprocess.Popen([sys.argv[1], "1"], stdin=theirs)
theirs.close()
ours.settimeout(20)
def ask(text):
    ours.sendall(struct.pack("=I", len(text)) + text)
    size = struct.unpack("=I", ours.recv(4, socket.MSG_WAITALL))[0]
    return ours.recv(size, socket.MSG_WAITALL) if size else b""
assert ours.recv(1) == b"R"
assert ask(b"var x = 6;") == b""
assert ask(b"if (x * 7 !== 42) throw new Error(\x22lost\x22);") == b""
assert ask(b"throw new TypeError(\x22plain\x22);") == b"TypeError: plain"
ours.sendall(struct.pack("=I", 13) + b"while(true){}")
assert runner.wait(timeout=20) == -14, runner.returncode
PY'
# The installed modules, driven by the build's view driver, start the
# installed runner and bound a link's script that never ends.
if [ -x "$build/bin/viewprobe" ]; then
  check "a looping script of the installed modules" 'ZURA_MODULES_DIR="$p/lib/zura/modules" bash "$here/App/src/headlessview/tests/script-checks.sh" "$build/bin/viewprobe" "$p/lib/zura/modules/zura-js-runner" > "$work/script-checks.log" || { cat "$work/script-checks.log" >&2; false; }'
fi
check "the resources" '[ -d "$p/share/zura/resources/CMap" ] && [ -d "$p/share/zura/resources/Color" ]'
check "bash completion" 'bash -n "$p/share/bash-completion/completions/zura"'
if command -v desktop-file-validate >/dev/null; then
  check "desktop entries" 'desktop-file-validate "$p"/share/applications/*.desktop'
fi
while IFS= read -r file; do
  runpath=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*RUNPATH.*\[\(.*\)\]/\1/p')
  # An empty entry would be the current folder.
  check "$file: RUNPATH relative, no empty entry ($runpath)" \
    '[ -z "$runpath" ] || { [[ $runpath == \$ORIGIN* ]] && [[ ":$runpath:" != *::* ]]; }'
  check "$file: no debug information" '! readelf -S "$file" | grep "\.debug_info" >/dev/null'
done < <(find "$p/bin" "$p/lib" -type f \( -perm -u+x -o -name "*.so" \))
check "zura --version" '"$p/bin/zura" --version | grep "^zura " >/dev/null'
bash "$here/ZURA/tools/zura/tests/zura-checks.sh" "$p/bin/zura" || fail=1
exit $fail
