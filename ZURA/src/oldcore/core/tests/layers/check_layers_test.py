#!/usr/bin/python3
"""The layer check passes on the core as it is, and fails, naming the
culprit, when a file or a CMake link reaches a higher layer.

  check_layers_test.py <scripts folder> <core folder>
"""
import os
import shutil
import subprocess
import sys
import tempfile

scripts, core = sys.argv[1], sys.argv[2]
check = [sys.executable, os.path.join(scripts, "check-layers.py")]
graph = [sys.executable, os.path.join(scripts, "include-graph.py")]
failures = []


def run(command, tree):
    result = subprocess.run(command + [tree], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def expect(name, command, tree, code, text):
    got, output = run(command, tree)
    if got != code or text not in output:
        failures.append(f"{name}: exit {got} (wanted {code}), wanted {text!r} in:\n{output}")


expect("the core as it is", check, core, 0, "nothing reaches upwards")
expect("the core's area graph", graph, core, 0, "cycles: none")

with tempfile.TemporaryDirectory() as work:
    def planted(name, edit):
        tree = os.path.join(work, name)
        shutil.copytree(core, tree, ignore=shutil.ignore_patterns("tests", "*.py", "*.txt.in"))
        edit(tree)
        return tree

    def append(tree, relative, text):
        with open(os.path.join(tree, relative), "a", encoding="utf-8") as out:
            out.write(text)

    tree = planted("include", lambda t: append(t, "base/Planted.h",
                                                '#pragma once\n#include "document/Document.h"\n'))
    expect("an upward include", check, tree, 1, "base/Planted.h:2:")
    expect("an upward include makes a cycle", graph, tree, 1, "cycles: 1")

    tree = planted("link", lambda t: append(t, "CMakeLists.txt",
                                             "\ntarget_link_libraries(zura_core_codec PUBLIC zura_core_model)\n"))
    expect("an upward link", check, tree, 1, "zura_core_codec links zura_core_model")

    def unlisted(t):
        os.mkdir(os.path.join(t, "stray"))
        append(t, "stray/Stray.h", "#pragma once\n")
    expect("an area in no layer", check, planted("stray", unlisted), 1, "area stray is in no layer")

for failure in failures:
    print("FAILED", failure)
sys.exit(1 if failures else 0)
