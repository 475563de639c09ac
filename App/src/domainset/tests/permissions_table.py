"""Compares blprobe's permission lines ("TYPE OP 0|1") with the document's
permission table applied to the P of the file's security settings.
   permissions_table.py P BLPROBE-OUTPUT"""
import sys


def single(mask):
    return lambda p: p & mask == mask


def any_of(mask):
    return lambda p: p & mask != 0


NEVER = lambda p: False
TABLE = {
    1: {5: single(0x8), 8: single(0x8000), 9: any_of(0x804), 10: single(0x800), 12: single(0x40)},
    2: {**{op: any_of(0x408) for op in range(1, 6)}, 6: single(0x408)},
    3: {**{op: single(0x8) for op in range(1, 6)}, 6: single(0x10), 7: single(0x200)},
    4: {**{op: single(0x20) for op in range(1, 6)}, 6: single(0x10), 7: single(0x200)},
    5: {**{op: single(0x28) for op in range(1, 6)}, 6: single(0x10), 7: single(0x200), 11: any_of(0x120)},
    6: {**{op: any_of(0x408) for op in (1, 2, 3, 5)}, 6: single(0x10), 7: single(0x200)},
    7: {**{op: single(0x8) for op in (1, 2, 5)}, 6: single(0x10), 7: single(0x200)},
}

p = int(sys.argv[1]) & 0xFFFFFFFF
rows = {}
with open(sys.argv[2]) as output:
    for line in output:
        parts = line.split()
        if len(parts) == 3 and parts[0].isdigit():
            rows[(int(parts[0]), int(parts[1]))] = int(parts[2])
bad = 0
for kind in range(1, 8):
    for op in range(1, 13):
        want = 1 if TABLE[kind].get(op, NEVER)(p) else 0
        got = rows.get((kind, op))
        if got != want:
            print(f"type {kind} operation {op}: {got} != {want}")
            bad += 1
if len(rows) != 84:
    print(f"{len(rows)} rows")
    bad += 1
sys.exit(1 if bad else 0)
