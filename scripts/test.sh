#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite, then builds the
# concurrency tests with ThreadSanitizer and runs them. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

bash scripts/build.sh asan
(cd build/asan && ctest --output-on-failure -j "$jobs")

bash scripts/build.sh tsan
(cd build/tsan && ctest --output-on-failure -j "$jobs" -L tsan)
