#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [release|asan|tsan|clang|fuzz] [extra ninja targets...]
# release -> build/release, asan -> build/asan (Address + UndefinedBehavior
# sanitizers; every target's files compiled eight at a time as one unit,
# which halves the cold build: what they share is parsed and generated once),
# tsan -> build/tsan (clang with ThreadSanitizer: compiles every source file
# outside the test folders, so that clang's warnings cover the whole product,
# in batches as the asan build does; with ZURA_CORE_STANDALONE=ON
# (scripts/check-core-includes.sh) the core's, the document entries' and the
# renderer's files each on its own, and each core header that no source file
# begins with in a file of its own, so that a missing #include shows; builds
# and registers the concurrency tests only, the other
# tests are compiled by g++ in the asan build, and by clang in the clang
# build), clang -> build/clang (everything built with clang, no sanitizers),
# fuzz -> build/fuzz (clang, libFuzzer, Address + UndefinedBehavior
# sanitizers, assertions and the standard library's checks on whatever the
# build type; name the fuzz targets to build, e.g. core_fuzz_tokenizer).
# --compile-only in place of the targets compiles every source file and
# links nothing. ZURA_WERROR=ON in the environment turns warnings into errors
# (CI does). ZURA_JOBS sets the number of parallel jobs (default: the number
# of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths below the checkout reach ccache relative to it, so that clones and
# worktrees in other folders reuse each other's compiled objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# The tests share precompiled headers; the cache may reuse objects built
# with them. A cache that holds every build kind of a few checkouts.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
if command -v ccache >/dev/null && [ -z "${CCACHE_MAXSIZE:-}" ]; then
  ccache --max-size=20G >/dev/null
fi
kind=${1:-release}; shift || true
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug "-DZURA_SANITIZE=address,undefined"
                  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8) ;;
  tsan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  -DZURA_SANITIZE=thread -DZURA_TSAN_ONLY=ON
                  # Batched as the asan build is (a quarter less compile
                  # time); with ZURA_CORE_STANDALONE=ON (check-core-includes.sh)
                  # the core, the document entries and the renderer file by file.
                  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8
                  "-DZURA_CORE_STANDALONE_CHECK=${ZURA_CORE_STANDALONE:-OFF}") ;;
  clang)   flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  -DZURA_LIBFUZZER=ON "-DZURA_SANITIZE=address,undefined") ;;
  *) echo "usage: $0 [release|asan|tsan|clang|fuzz] [targets...]" >&2; exit 2 ;;
esac
flags+=("-DZURA_WERROR=${ZURA_WERROR:-OFF}")
# The sanitizer builds keep line tables only: enough for the sanitizers'
# stack traces, and much less to compile and link than full debug data.
# The AddressSanitizer build optimises for debugging (-Og): its tests run
# more than twice as fast as unoptimised and about a tenth slower than at
# -O1, while the product's files compile in about two thirds of -O1's time
# (the sanitizers' checks are the same at each level); gcc warns there of
# maybe-uninitialised members inside std::variant and std::optional that are
# not, so that warning is off (the release and clang builds keep it).
case "$kind" in
  asan) flags+=(-DCMAKE_C_FLAGS_DEBUG="-g1 -Og"
                "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -Og -Wno-maybe-uninitialized") ;;
  tsan) flags+=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1) ;;
esac
dir=build/$kind
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
jobs=${ZURA_JOBS:-$(nproc)}
objects() { ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p'; }
if [ "${1:-}" = --compile-only ]; then
  mapfile -t objects < <(objects)
  ninja -C "$dir" -j "$jobs" "${objects[@]}"
elif [ $# -gt 0 ]; then
  ninja -C "$dir" -j "$jobs" "$@"
elif [ "$kind" = tsan ]; then
  mapfile -t objects < <(objects | grep -vE '(^|/)tests?/')
  ninja -C "$dir" -j "$jobs" tsan-tests "${objects[@]}"
else
  ninja -C "$dir" -j "$jobs"
fi
