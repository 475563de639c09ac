#!/usr/bin/python3
"""Checks that the PDF core's layers only reach downwards.

The core's layers, lowest first, and the area folders of each are listed in
ZURA/src/oldcore/core/layers.txt; a layer may be split there into sub-layers,
lowest first. A file may include the headers of its own layer (or sub-layer)
and of the ones below it; the layers' OBJECT libraries may link only lower
layers. Includes are resolved against the core's include roots, so a header
counts for its area however the name is written; the usual spelling is
"area/Name.h" (or the bare name from the header's own folder), and any
other, such as <area/Name.h>, "../area/Name.h" or "core/area/Name.h", is a
fault too. Prints every file and CMake line that reaches upwards or spells
an include otherwise, and every area folder missing from the list, and
exits 1 when there is any.

  scripts/check-layers.py [core-folder]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import core_includes  # noqa: E402

core = sys.argv[1] if len(sys.argv) > 1 else core_includes.DEFAULT_CORE
faults = []

# rank: the layers, for the CMake links; level_rank: the layers and
# sub-layers, for the includes.
level_of_area, level_rank, rank = {}, {}, {}
split_layers, whole_layers = set(), set()
for position, (level, layer, members) in enumerate(core_includes.levels(core)):
    if level in level_rank:
        faults.append(f"layers.txt: {level} is listed twice")
    level_rank[level] = position
    rank.setdefault(layer, len(rank))
    if list(rank)[-1] != layer:
        faults.append(f"layers.txt: the sub-layers of {layer} are not listed together")
    (split_layers if "/" in level else whole_layers).add(layer)
    for area in members:
        if area in level_of_area:
            faults.append(f"layers.txt: area {area} is listed in two layers")
        level_of_area[area] = level
for layer in split_layers & whole_layers:
    faults.append(f"layers.txt: {layer} is listed both whole and in sub-layers")
for area in core_includes.areas(core):
    if area not in level_of_area:
        faults.append(f"layers.txt: area {area} is in no layer")
for area in level_of_area:
    if not os.path.isdir(os.path.join(core, area)):
        faults.append(f"layers.txt: area {area} has no folder")

for include in core_includes.includes(core, every=True):
    where = f"{os.path.relpath(include.path, core)}:{include.number}"
    if include.fault:
        faults.append(f"{where}: includes {include.spelling}: {include.fault}")
    if include.area in level_of_area and include.target in level_of_area:
        own, other = level_of_area[include.area], level_of_area[include.target]
        if level_rank[other] > level_rank[own]:
            faults.append(f"{where}: the {own} layer includes {include.spelling}, "
                          f"which is in the higher {other} layer")

for path, number, fault in core_includes.upward_faults(core):
    faults.append(f"{os.path.relpath(path, core)}:{number}: {fault}")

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
    print(f"{len(faults)} fault(s) in the core's layers:")
    for fault in faults:
        print(f"  {fault}")
    sys.exit(1)
print("layers: " + " < ".join(level_rank) + "; nothing reaches upwards")
