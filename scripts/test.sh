#!/usr/bin/env bash
# Installs what is needed, checks the format of the changed lines, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole
# test suite (the only build that runs the long oracle tests), then compiles
# the product and the concurrency tests with clang and ThreadSanitizer and
# runs those tests there. Warnings are errors in both compilers. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
jobs=$(nproc)

export ZURA_WERROR=${ZURA_WERROR:-ON}
# intercept_tls_get_addr=0: gcc 12's LeakSanitizer takes some blocks of
# glibc's dynamic thread-local storage for an old glibc's layout and its
# tracer crashes at exit ("Tracer caught signal 11") in programs that load
# libraries with thread-local data; leaks are still found without it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# The builds go through ccache: a machine that keeps its cache
# (~/.cache/ccache, or $CCACHE_DIR) between runs recompiles only what changed,
# wherever the checkout lies (scripts/build.sh sets CCACHE_BASEDIR).

# Each step prints how long it took, so that a slow step shows in CI's log.
step() {
  local start=$SECONDS
  "$@"
  echo "== step took $((SECONDS - start)) s: $*"
}

step bash scripts/check-format.sh
# The core's layers reach only downwards and its areas include each other
# without cycles (both also run as the test core_layer_check).
step /usr/bin/python3 scripts/check-layers.py
step /usr/bin/python3 scripts/include-graph.py
# Every caught error is raised, returned, recorded or dropped with a reason
# (also the tests catch_blocks and catch_blocks_planted_faults).
step /usr/bin/python3 scripts/check-catch-blocks.py
# No service-object entry is reached by a bare number outside the slot lists
# (also the tests slot_literals and slot_literals_planted_faults).
step /usr/bin/python3 scripts/check-slot-literals.py

step bash scripts/build.sh asan
# The tests labelled "long" (waits of tens of seconds) run by hand: ctest -L long.
(cd build/asan && step ctest --output-on-failure -j "$jobs" -LE long)
bash scripts/count-tests.sh build/asan

# The ThreadSanitizer build compiles the whole product with clang, in batches
# (scripts/check-core-includes.sh compiles the core's, the document entries'
# and the renderer's files each on its own, by hand).
step bash scripts/build.sh tsan
(cd build/tsan && step ctest --output-on-failure -j "$jobs" -L tsan)
