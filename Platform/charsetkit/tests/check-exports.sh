#!/usr/bin/env bash
# check-exports.sh LIBRARY SYMBOL...
# Fails unless the library's dynamic symbol table defines exactly the given
# functions (sanitizer run-time hooks and linker-made symbols aside).
set -euo pipefail
lib=$1; shift
expected=$(printf '%s\n' "$@" | sort -u)
# Sanitized builds add interceptor hooks and the _init/_fini, _edata/_end
# family; none of those are ours.
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' \
  | grep -Ev '^(_init|_fini|_edata|_end|__bss_start|__asan_.*|__ubsan_.*|__tsan_.*|__sanitizer_.*|__lsan_.*)$' \
  | sed 's/@.*//' | sort -u)
if [ "$actual" != "$expected" ]; then
  echo "exports of $lib differ from the expected set" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
echo "exports of $(basename "$lib"): $(echo $actual)"
