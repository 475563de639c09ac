#!/usr/bin/python3
"""Checks that no call reaches a service object's entry by a bare number.

A slot number is written once, in the interface's slot list or its named
constants; every call names the slot it means. This check reads the
product's sources (tests, fuzz targets and benchmarks aside) and flags each
call whose slot is an integer literal, or an expression of literals alone:

  SODetails::EntryAt<Fn>(object, 12)
  SODetails::CallEntry<Fn>(object, 3 + 1, ...)
  SODetails::CallEntryIfPresent<Fn>(object, 0x5, ...)
  SODetails::EntryProxy<Fn, 7>::Call

Prints each one as "file:line: the slot of <call> is the number <n>" and
exits 1 when there is any.

  scripts/check-slot-literals.py [repository-root]
  scripts/check-slot-literals.py --self-test
With --self-test the check runs on small planted sources: each literal slot
it must flag fails it, and each named slot passes.
"""
import os
import re
import subprocess
import sys
import tempfile

SOURCE = re.compile(r"\.(cpp|cc|h|hpp|inl|inc|mm)$")
# Folders whose code is not the product's: tests, fuzz targets, benchmarks,
# build output.
SKIPPED = re.compile(r"^(tests?|fuzz|bench|cmake|Testing|build.*|\..*)$")

CALL = re.compile(r"\b(EntryAt|CallEntryIfPresent|CallEntry|EntryProxy)\s*<")
# Only literals, operators and parentheses: 12, 0x1f, 3u, (4 + 1) * 2.
LITERAL_ONLY = re.compile(r"^[\s()+\-*/%<>|&~^]*(0[xX][0-9a-fA-F']+|[0-9][0-9']*)[uUlLzZ]*"
                          r"([\s()+\-*/%<>|&~^]+(0[xX][0-9a-fA-F']+|[0-9][0-9']*)[uUlLzZ]*)*[\s()]*$")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals blanked (line
    breaks kept, so that offsets keep their line numbers)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A digit separator (1'000) is not a character literal.
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def closing(text, start, opening, close):
    """The offset just past the bracket that closes the one at start."""
    depth = 0
    i = start
    while i < len(text):
        if text[i] == opening:
            depth += 1
        elif text[i] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        elif text[i] == ";":
            return -1
        i += 1
    return -1


def split_arguments(text, start, end):
    """The top-level arguments between start and end (no brackets of their own
    around them), split at commas outside parentheses, brackets and braces."""
    arguments = []
    depth = 0
    begin = start
    for i in range(start, end):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            arguments.append(text[begin:i])
            begin = i + 1
    arguments.append(text[begin:end])
    return arguments


def split_template_arguments(text, start, end):
    arguments = []
    depth = 0
    begin = start
    for i in range(start, end):
        c = text[i]
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            arguments.append(text[begin:i])
            begin = i + 1
    arguments.append(text[begin:end])
    return arguments


def literal_slots(text):
    """(offset, call, slot) for each call whose slot is a literal."""
    found = []
    for match in CALL.finditer(text):
        name = match.group(1)
        open_angle = match.end() - 1
        after_template = closing(text, open_angle, "<", ">")
        if after_template < 0:
            continue
        if name == "EntryProxy":
            arguments = split_template_arguments(text, open_angle + 1, after_template - 1)
            if len(arguments) == 2 and LITERAL_ONLY.match(arguments[1]):
                found.append((match.start(), name, arguments[1].strip()))
            continue
        rest = text[after_template:]
        stripped = rest.lstrip()
        if not stripped.startswith("("):
            continue
        open_paren = after_template + (len(rest) - len(stripped))
        after_call = closing(text, open_paren, "(", ")")
        if after_call < 0:
            continue
        arguments = split_arguments(text, open_paren + 1, after_call - 1)
        if len(arguments) >= 2 and LITERAL_ONLY.match(arguments[1]):
            found.append((match.start(), name, arguments[1].strip()))
    return found


def sources(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if not SKIPPED.match(f))
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.join(folder, name)


def check(root):
    faults = []
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            text = blank_comments_and_strings(source.read())
        for offset, name, slot in literal_slots(text):
            line = text.count("\n", 0, offset) + 1
            faults.append(f"{os.path.relpath(path, root)}:{line}: the slot of {name} is the number {slot}; "
                          "name it in the interface's slot list")
    return faults


# (what the case is, the planted line, whether the check must flag it)
PLANTED = [
    ("an entry by number", "auto equal = SODetails::EntryAt<HFTHandleEqualProc>(table, 91);", True),
    ("a call by number", "SODetails::CallEntry<DefaultNameFn>(manager.get(), 12, &name);", True),
    ("a hexadecimal slot", "SODetails::CallEntryIfPresent<Fn>(object, 0x1f, value);", True),
    ("a sum of numbers", "CallEntry<Fn>(object, (3 + 1), value);", True),
    ("a suffixed number", "EntryAt<Fn>(object, 4u);", True),
    ("a proxy by number", "inline constexpr auto& Open = SODetails::EntryProxy<OpenFn, 7>::Call;", True),
    ("a first argument with commas", "CallEntry<Fn>(Pick(a, b), 5, c);", True),
    ("a template argument with commas", "EntryAt<std::pair<int, int>(*)(ServiceObject*)>(object, 2);", True),
    ("a call over lines", "SODetails::CallEntry<Fn>(\n        object,\n        6);", True),
    ("a named slot", "SODetails::CallEntry<DefaultNameFn>(manager.get(), kDefaultName, &name);", False),
    ("a scoped slot", "SODetails::EntryAt<HFTHandleEqualProc>(table, Slot::PDEFontEqual);", False),
    ("a slot worked out", "SODetails::EntryAt<SubscribeFn>(source, K + 1);", False),
    ("a number after the slot", "SODetails::CallEntry<Fn>(object, kSet, 12);", False),
    ("a proxy by name", "inline constexpr auto& Open = SODetails::EntryProxy<OpenFn, kOpen>::Call;", False),
    ("a number in a comment", "// SODetails::EntryAt<Fn>(object, 12) reads slot 12\nint x = 0;", False),
    ("a number in a string", 'const char* s = "CallEntry<Fn>(object, 3)";', False),
]


def self_test():
    script = os.path.abspath(__file__)
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for number, (name, body, flagged) in enumerate(PLANTED):
            folder = os.path.join(root, f"case{number}")
            os.makedirs(os.path.join(folder, "src"))
            with open(os.path.join(folder, "src", "Planted.cpp"), "w", encoding="utf-8") as out:
                out.write(f"// A planted case: {name}.\nvoid Planted()\n{{\n    {body}\n}}\n")
            result = subprocess.run([sys.executable, script, folder], capture_output=True, text=True)
            output = result.stdout + result.stderr
            if flagged and (result.returncode != 1 or "src/Planted.cpp:4: the slot of " not in output):
                failures.append(f"{name}: wanted exit 1 and a fault at line 4, got exit {result.returncode}:\n{output}")
            if not flagged and result.returncode != 0:
                failures.append(f"{name}: wanted exit 0, got exit {result.returncode}:\n{output}")
        # A test may reach an entry by number: it probes the table itself.
        folder = os.path.join(root, "tests-only")
        os.makedirs(os.path.join(folder, "tests"))
        with open(os.path.join(folder, "tests", "test_table.cpp"), "w", encoding="utf-8") as out:
            out.write("void T() { SODetails::EntryAt<Fn>(object, 12); }\n")
        result = subprocess.run([sys.executable, script, folder], capture_output=True, text=True)
        if result.returncode != 0:
            failures.append(f"a test's numbered slot: wanted exit 0, got {result.returncode}:\n{result.stdout}")
    for failure in failures:
        print("FAILED", failure)
    if not failures:
        print(f"slot-literal check: {len(PLANTED) + 1} planted cases judged right")
    return 1 if failures else 0


def main():
    if sys.argv[1:2] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
