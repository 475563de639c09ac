#!/usr/bin/python3
"""Checks that the PDF core's layers only reach downwards.

The core's layers, lowest first, and the area folders of each are listed in
ZURA/src/oldcore/core/layers.txt. A file may include the headers of its own
layer and of the layers below it; the layers' OBJECT libraries may link only
lower layers. Prints every file and CMake line that reaches upwards, and
every area folder missing from the list, and exits 1 when there is any.

  scripts/check-layers.py [core-folder]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import core_includes  # noqa: E402

core = sys.argv[1] if len(sys.argv) > 1 else core_includes.DEFAULT_CORE
faults = []

layer_of_area, rank = {}, {}
for position, (layer, members) in enumerate(core_includes.layers(core)):
    rank[layer] = position
    for area in members:
        if area in layer_of_area:
            faults.append(f"layers.txt: area {area} is listed in two layers")
        layer_of_area[area] = layer
for area in core_includes.areas(core):
    if area not in layer_of_area:
        faults.append(f"layers.txt: area {area} is in no layer")
for area in layer_of_area:
    if not os.path.isdir(os.path.join(core, area)):
        faults.append(f"layers.txt: area {area} has no folder")

for area, path, number, target in core_includes.includes(core):
    if area in layer_of_area and target in layer_of_area:
        own, other = layer_of_area[area], layer_of_area[target]
        if rank[other] > rank[own]:
            faults.append(f"{os.path.relpath(path, core)}:{number}: the {own} layer "
                          f"includes {target}/, which is in the higher {other} layer")

# The CMake links between the layers' libraries (zura_core_<layer>).
link = re.compile(r"target_link_libraries\(\s*zura_core_([a-z]+)\b([^)]*)\)")
layer_name = re.compile(r"\bzura_core_([a-z]+)\b")
below = re.compile(r"zura_core_layer\(\s*([a-z]+)\s+BELOW\s+([a-z]+)\s*\)")
for folder, _, files in os.walk(core):
    for name in files:
        if name != "CMakeLists.txt" and not name.endswith(".cmake"):
            continue
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as cmake:
            text = cmake.read()
        where = os.path.relpath(path, core)
        for match in link.finditer(text):
            own = match.group(1)
            if own not in rank:
                continue
            for other in layer_name.findall(match.group(2)):
                if other in rank and rank[other] >= rank[own]:
                    faults.append(f"{where}: zura_core_{own} links zura_core_{other}, "
                                  f"which is not below it")
        for own, other in below.findall(text):
            if own in rank and other in rank and rank[other] >= rank[own]:
                faults.append(f"{where}: layer {own} is declared below {other}")

if faults:
    print(f"{len(faults)} upward reach(es) in the core's layers:")
    for fault in faults:
        print(f"  {fault}")
    sys.exit(1)
print("layers: " + " < ".join(rank) + "; nothing reaches upwards")
