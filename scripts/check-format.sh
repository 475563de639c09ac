#!/usr/bin/env bash
# Checks that the C and C++ lines changed since a base commit follow
# .clang-format; lines a change does not touch are left as they are, so old
# files are never forced through the formatter.
#   scripts/check-format.sh [BASE]
# BASE is, in this order: the argument, $ZURA_FORMAT_BASE, the merge base
# with main (or origin/main) when HEAD is a branch off it, else the previous
# commit. Uncommitted changes are checked too. `git clang-format-14 BASE`
# applies the fixes (to a file moved since BASE, `git diff -U0 BASE |
# clang-format-diff-14 -p1 -i`, which leaves its unchanged lines alone).
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "git-$formatter" >/dev/null || ! command -v "clang-format-diff-${formatter#clang-format-}" >/dev/null; then
  echo "check-format: git-$formatter or clang-format-diff is missing (bash scripts/install-deps.sh --test)" >&2
  exit 1
fi

base=${1:-${ZURA_FORMAT_BASE:-}}
if [ -z "$base" ]; then
  for main in main origin/main; do
    git rev-parse -q --verify "$main^{commit}" >/dev/null || continue
    fork=$(git merge-base HEAD "$main" 2>/dev/null) || continue
    if [ "$fork" != "$(git rev-parse HEAD)" ]; then
      base=$fork
    fi
    break
  done
fi
if [ -z "$base" ]; then
  if ! git rev-parse -q --verify HEAD~1 >/dev/null; then
    echo "check-format: no previous commit to compare with; nothing checked"
    exit 0
  fi
  base=HEAD~1
fi

# The lines changed since BASE as clang-format-diff reads them: a file moved
# counts by its content, so one moved unchanged has no changed line. It
# prints a diff of what it would change, or nothing.
output=$(git diff --find-renames -U0 --no-color "$base" |
  "clang-format-diff-${formatter#clang-format-}" -p1 -binary "$formatter" -style file \
    -iregex '.*\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc)')
if [ -z "$output" ]; then
  echo "check-format: changed lines since $(git rev-parse --short "$base") follow .clang-format"
else
  echo "$output"
  echo "check-format: the lines above, changed since $(git rev-parse --short "$base"), do not follow" \
    ".clang-format; run: git diff -U0 $(git rev-parse --short "$base") | clang-format-diff-14 -p1 -i" >&2
  exit 1
fi
