#!/usr/bin/python3
"""Compiles one object target's source as the build would, by its entry in
the build tree's compile_commands.json, and passes on the compiler's output
and exit status.
  compile-probe.py BUILD_DIR TARGET

The typed-slot probes use it: each planted fault is a target of its own whose
compile is expected to fail. Running the compiler directly rather than the
build tool lets the probes run side by side (two build-tool runs on one tree
would contend for its lock) and skips reading the whole build graph."""
import json
import os
import shlex
import subprocess
import sys


def main():
    if len(sys.argv) != 3:
        print("usage: compile-probe.py BUILD_DIR TARGET", file=sys.stderr)
        return 2
    build, target = sys.argv[1], sys.argv[2]
    path = os.path.join(build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
    except (OSError, ValueError) as error:
        print(f"{path}: cannot read the compile commands: {error}", file=sys.stderr)
        return 2
    marker = f"/CMakeFiles/{target}.dir/"
    found = [e for e in entries if marker in e.get("command", "")]
    if len(found) != 1:
        print(f"{path}: {len(found)} compile commands for the target {target}, one expected",
              file=sys.stderr)
        return 2
    entry = found[0]
    done = subprocess.run(shlex.split(entry["command"]), cwd=entry["directory"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sys.stdout.buffer.write(done.stdout)
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
