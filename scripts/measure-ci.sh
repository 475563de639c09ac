#!/usr/bin/env bash
# Times CI's run as CI starts it: a fresh clone of the current commit, an
# empty compiler cache, limited to the given processors (default: two).
#   scripts/measure-ci.sh [cpu-list] [ci|demo]
# ci runs .ci/run (the whole suite), demo runs the README's demo command.
# Prints each step's time and the total; the log stays in the printed folder.
set -euo pipefail
cpus=${1:-0,1}
what=${2:-ci}
src=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d /tmp/zura-measure-XXXXXX)
git clone -q "$src" "$work/repo"
export CCACHE_DIR=$work/ccache
case "$what" in
  ci) command=(bash .ci/run) ;;
  demo) command=(bash scripts/demo.sh) ;;
  *) echo "usage: $0 [cpu-list] [ci|demo]" >&2; exit 2 ;;
esac
cd "$work/repo"
start=$SECONDS
status=0
taskset -c "$cpus" "${command[@]}" >"$work/run.log" 2>&1 || status=$?
total=$((SECONDS - start))
grep '^== step took' "$work/run.log" || true
grep -E 'tests passed|^CTest entries' "$work/run.log" || true
echo "$what on processors $cpus, empty cache: $total s ($((total / 60)) min $((total % 60)) s), exit $status"
echo "log: $work/run.log"
exit "$status"
