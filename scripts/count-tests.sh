#!/usr/bin/env bash
# Counts the test cases a build tree registers with CTest: the GoogleTest
# cases of each test program (a program split into shards counts once) and
# the other CTest entries (scripts, replays), so that reshaping how tests are
# grouped into programs can be checked to keep every case.
#   scripts/count-tests.sh [build-dir] [ctest options, e.g. -L tsan]
set -euo pipefail
dir=${1:-build/asan}
shift || true
cd "$dir"
ctest --show-only=json-v1 "$@" | /usr/bin/python3 -c '
import json, subprocess, sys
tests = json.load(sys.stdin)["tests"]
seen, cases, others = set(), 0, 0
for test in tests:
    command = tuple(test.get("command") or [])
    if command in seen:
        continue  # another shard of a program already counted
    seen.add(command)
    listed = None
    try:
        with open(command[0], "rb") as program:
            googletest = b"gtest_list_tests" in program.read()
        if googletest:
            out = subprocess.run(list(command) + ["--gtest_list_tests"], capture_output=True, text=True,
                                 timeout=120).stdout
            listed = sum(1 for line in out.splitlines() if line.startswith("  "))
    except (OSError, IndexError, subprocess.TimeoutExpired):
        pass
    if listed is None:
        others += 1
    else:
        cases += listed
print(f"CTest entries: {len(tests)}; GoogleTest cases: {cases}; other tests: {others}; "
      f"test cases in all: {cases + others}")
'
