#!/usr/bin/env bash
# The search engine's per-page word counts against pdfgrep on every R manual
# and five words (the test suite checks a sample of two words on two manuals).
#   bench/search-sweep.sh [BLPROBE]   (default: build/release/bin/blprobe)
set -euo pipefail
cd "$(dirname "$0")/.."
blprobe=${1:-build/release/bin/blprobe}
SEARCH_CHECKS_ALL=1 exec bash App/src/domainset/search/tests/search-checks.sh "$blprobe"
