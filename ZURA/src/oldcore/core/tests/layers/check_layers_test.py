#!/usr/bin/python3
"""The layer check passes on the core as it is, and fails, naming the
culprit, when a file or a CMake link reaches a higher layer or sub-layer,
however the include is spelt.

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

# The second include root the core once had: with it, "core/area/Name.h"
# compiles.
OLD_ROOT = "\ntarget_include_directories(zura_core_base PUBLIC ${CMAKE_SOURCE_DIR}/ZURA/src/oldcore)\n"
HIGHER = "which is in the higher model/document layer"

with tempfile.TemporaryDirectory() as work:
    def planted(name, *edits):
        # The copy keeps the core's place below a repository root, where
        # the CMake file's ${CMAKE_SOURCE_DIR} leads.
        tree = os.path.join(work, name, "ZURA", "src", "oldcore", "core")
        shutil.copytree(core, tree, ignore=shutil.ignore_patterns("tests", "*.py", "*.txt.in"))
        # The function tables' public headers, which sit above the core.
        tables = os.path.join(core, "..", "..", "..", "include")
        shutil.copytree(tables, os.path.join(work, name, "ZURA", "include"))
        for edit in edits:
            edit(tree)
        return tree

    def append(relative, text):
        def edit(tree):
            with open(os.path.join(tree, relative), "a", encoding="utf-8") as out:
                out.write(text)
        return edit

    def header(relative, include):
        return append(relative, f"#pragma once\n#include {include}\n")

    # (case, planted edits, text the report must hold)
    upward = (
        ("quoted from the root", [header("base/Planted.h", '"document/Document.h"')],
         'base/Planted.h:2: the base layer includes "document/Document.h", ' + HIGHER),
        ("in angle brackets", [header("base/Planted.h", "<document/Document.h>")],
         "base/Planted.h:2: the base layer includes <document/Document.h>, " + HIGHER),
        ("from the including folder", [header("base/Planted.h", '"../document/Document.h"')],
         'base/Planted.h:2: the base layer includes "../document/Document.h", ' + HIGHER),
        ("from the core's parent folder", [header("base/Planted.h", '"core/document/Document.h"')],
         'base/Planted.h:2: the base layer includes "core/document/Document.h", ' + HIGHER),
        ("from the core's parent folder on the include path",
         [header("base/Planted.h", '"core/document/Document.h"'), append("CMakeLists.txt", OLD_ROOT)],
         'base/Planted.h:2: the base layer includes "core/document/Document.h", ' + HIGHER),
        ("pages into document", [header("pages/Planted.h", '"document/Document.h"')],
         'pages/Planted.h:2: the model/pages layer includes "document/Document.h", ' + HIGHER),
        ("graphics into objects", [header("content/Planted.h", '"annots/Annotation.h"')],
         "the model/graphics layer includes \"annots/Annotation.h\", which is in the higher model/objects"),
        ("from a .hpp header", [header("base/Planted.hpp", '"document/Document.h"')],
         'base/Planted.hpp:2: the base layer includes "document/Document.h", ' + HIGHER),
        ("from an .inl file", [header("base/Planted.inl", '"document/Document.h"')],
         'base/Planted.inl:2: the base layer includes "document/Document.h", ' + HIGHER),
    )
    for number, (case, edits, text) in enumerate(upward):
        tree = planted(f"upward{number}", *edits)
        expect(f"an upward include {case}", check, tree, 1, text)
        expect(f"an upward include {case} makes a cycle", graph, tree, 1, "cycles: 1")

    # A downward include spelt otherwise than "area/Name.h" fails too.
    spelt = (
        ("<cos/PDFObject.h>", 'spell it "cos/PDFObject.h"'),
        ('"../cos/PDFObject.h"', 'spell it "cos/PDFObject.h"'),
        ('"core/cos/PDFObject.h"', 'spell it "cos/PDFObject.h"'),
        ('"../pages/Page.h"', 'spell it "pages/Page.h"'),
    )
    for number, (include, text) in enumerate(spelt):
        tree = planted(f"spelt{number}", header("pages/Planted.h", include))
        expect(f"a downward include spelt {include}", check, tree, 1, f"pages/Planted.h:2: includes {include}: {text}")

    # Includes the rules cannot place, or that leave the core upwards.
    elsewhere = (
        ("by a macro", "#define PLANTED_HEADER \"document/Document.h\"\n#include PLANTED_HEADER\n",
         "base/Planted.h:3: includes PLANTED_HEADER: name the header, not a macro"),
        ("the tables' header in brackets", "#include <ZURA/HFTSlots.h>\n",
         "document/Planted.h:2: includes ZURA/HFTSlots.h: the function tables' public headers are above"),
        ("the tables' header by a relative path", '#include "../../../../include/ZURA/HFTSlots.h"\n',
         "includes ../../../../include/ZURA/HFTSlots.h: the function tables' public headers are above"),
    )
    for number, (case, text, report) in enumerate(elsewhere):
        where = "base/Planted.h" if "macro" in case else "document/Planted.h"
        tree = planted(f"elsewhere{number}", append(where, "#pragma once\n" + text))
        expect(f"an include {case}", check, tree, 1, report)

    tree = planted("link", append("CMakeLists.txt", "\ntarget_link_libraries(zura_core_codec PUBLIC zura_core_model)\n"))
    expect("an upward link", check, tree, 1, "zura_core_codec links zura_core_model")

    def unlisted(t):
        os.mkdir(os.path.join(t, "stray"))
        header("stray/Stray.h", "<vector>")(t)
    expect("an area in no layer", check, planted("stray", unlisted), 1, "area stray is in no layer")

    expect("an area in two sub-layers", check, planted("twice", append("layers.txt", "model/extra: text\n")), 1,
           "area text is listed in two layers")

for failure in failures:
    print("FAILED", failure)
sys.exit(1 if failures else 0)
