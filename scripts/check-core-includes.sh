#!/usr/bin/env bash
# Compiles each source file of the core, the document module's entries and
# the renderer on its own rather than in batches, and each core header that
# no source file begins with in a file of its own, with clang and warnings as
# errors, so that an #include a file lacks shows. Run by hand (CI compiles
# them in batches to stay within its time).
#   scripts/check-core-includes.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ZURA_WERROR=ON ZURA_CORE_STANDALONE=ON bash scripts/build.sh tsan
