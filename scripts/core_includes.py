"""What the PDF core's files include: shared by include-graph.py and
check-layers.py.

The core's areas are the folders of ZURA/src/oldcore/core/ (its tests folder
aside); its layers and their areas are listed in that folder's layers.txt.
"""
import collections
import os
import re

DEFAULT_CORE = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "ZURA", "src", "oldcore", "core")
_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"')


def areas(core):
    return sorted(d for d in os.listdir(core)
                  if os.path.isdir(os.path.join(core, d)) and d != "tests")


def includes(core):
    """Yields (area, file path, line number, included area) for every
    #include of another area's header in the core's sources."""
    known = set(areas(core))
    for area in sorted(known):
        for folder, _, files in sorted(os.walk(os.path.join(core, area))):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = _INCLUDE.match(line)
                        if match and match.group(1) in known and match.group(1) != area:
                            yield area, path, number, match.group(1)


def edges(core):
    """area -> Counter of the areas it includes."""
    graph = collections.defaultdict(collections.Counter)
    for area, _, _, target in includes(core):
        graph[area][target] += 1
    return graph


def layers(core):
    """The layers lowest first, as (name, [areas]) pairs."""
    result = []
    with open(os.path.join(core, "layers.txt"), encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line:
                name, _, members = line.partition(":")
                result.append((name.strip(), members.split()))
    return result
