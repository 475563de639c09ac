#!/usr/bin/python3
"""Prints the PDF core's area-to-area include graph and the cycles in it.

Each area is a folder of ZURA/src/oldcore/core/; an edge A -> B (with the
number of #include lines behind it) means a file of A includes a header of B.
Cycles are the strongly connected groups of two or more areas, each shown
with one path around it. Exits 1 when there is a cycle, so that a check can
use it.

  scripts/include-graph.py [core-folder]
"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import core_includes  # noqa: E402

core = sys.argv[1] if len(sys.argv) > 1 else core_includes.DEFAULT_CORE
areas = core_includes.areas(core)
edges = core_includes.edges(core)

print("include graph (area -> areas it includes, with the number of #include lines):")
for area in areas:
    targets = ", ".join(f"{t} {n}" for t, n in sorted(edges[area].items()))
    print(f"  {area} -> {targets or '(nothing)'}")

# Tarjan's strongly connected components.
index, low, stack, on_stack, groups = {}, {}, [], set(), []
def visit(node):
    index[node] = low[node] = len(index)
    stack.append(node)
    on_stack.add(node)
    for target in edges[node]:
        if target not in index:
            visit(target)
            low[node] = min(low[node], low[target])
        elif target in on_stack:
            low[node] = min(low[node], index[target])
    if low[node] == index[node]:
        group = []
        while True:
            member = stack.pop()
            on_stack.discard(member)
            group.append(member)
            if member == node:
                break
        if len(group) > 1:
            groups.append(sorted(group))
sys.setrecursionlimit(10000)
for area in areas:
    if area not in index:
        visit(area)

def path_around(group):
    """One cycle through the group's first area, found breadth-first."""
    start, members = group[0], set(group)
    previous, queue = {start: None}, collections.deque([start])
    while queue:
        node = queue.popleft()
        for target in sorted(edges[node]):
            if target == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if target in members and target not in previous:
                previous[target] = node
                queue.append(target)
    return group

if not groups:
    print("cycles: none")
    sys.exit(0)
print(f"cycles: {len(groups)} group(s) of areas that reach each other")
for group in groups:
    print(f"  {len(group)} areas: {', '.join(group)}")
    print(f"    for example: {' -> '.join(path_around(group))}")
sys.exit(1)
