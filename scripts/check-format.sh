#!/usr/bin/env bash
# Checks that the C and C++ lines changed since a base commit follow
# .clang-format; lines a change does not touch are left as they are, so old
# files are never forced through the formatter.
#   scripts/check-format.sh [BASE]
# BASE is, in this order: the argument, $ZURA_FORMAT_BASE, the merge base
# with main (or origin/main) when HEAD is a branch off it, else the previous
# commit. Uncommitted changes are checked too. `git clang-format-14 BASE`
# applies the fixes.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "git-$formatter" >/dev/null; then
  echo "check-format: git-$formatter is missing (bash scripts/install-deps.sh)" >&2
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

# git clang-format prints a diff of what it would change, or one of its
# "nothing to do" lines; it exits 0 either way.
output=$(git "$formatter" --binary "$formatter" --style file --diff "$base")
case "$output" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "check-format: changed lines since $(git rev-parse --short "$base") follow .clang-format"
    ;;
  *)
    echo "$output"
    echo "check-format: the lines above, changed since $(git rev-parse --short "$base"), do not follow" \
      ".clang-format; run: git $formatter $(git rev-parse --short "$base")" >&2
    exit 1
    ;;
esac
