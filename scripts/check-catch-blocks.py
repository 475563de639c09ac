#!/usr/bin/python3
"""Checks that no caught error vanishes without a word.

Every catch block in the product's sources (tests, fuzz targets and
benchmarks aside) must do one of:
- raise: rethrow, or throw another error (also through a raising macro or
  helper: CORE_THROW, Throw...);
- return an error code: a named status constant (PD_FAILED, kFailed,
  SO_STD_EXCEPTION ...) or the caught error's own code;
- record it: a diagnostic of the file (RecordSkippedError,
  RecordCurrentError, ReportDiagnostic, Report...), a log line at a module
  boundary (DOCGRAPH_LOG, LogCaughtFailure, LoggerClient, Log...), the
  service-object framework's last error (SaveCaught...), the exception
  itself kept for later (std::current_exception), or a tool's message on
  std::cerr;
- hand the caught error on: the body uses the caught object (its message or
  code goes to the caller);
- say why the error is dropped, by calling IgnoreError("reason").
A destructor may keep an empty catch: nothing can be reported from there.

Prints every other catch block, as "file:line: what is wrong", and exits 1
when there is any.

  scripts/check-catch-blocks.py [repository-root]
  scripts/check-catch-blocks.py --self-test
With --self-test the check runs on small planted sources: each kind of catch
block it must flag fails it, and each kind it must accept passes.
"""
import os
import re
import subprocess
import sys
import tempfile

SOURCE = re.compile(r"\.(cpp|cc|h|hpp|inc|mm)$")
# Folders whose code is not the product's: tests, fuzz targets, benchmarks,
# build output.
SKIPPED = re.compile(r"^(tests?|fuzz|bench|cmake|Testing|build.*|\..*)$")

# throw, or a raising macro or helper (CORE_THROW, ThrowStoreError ...).
RAISES = re.compile(r"\bthrow\b|\b[A-Z]+_THROW\b|\bThrow\w*\s*\(")
RECORDS = re.compile(
    r"\b(Record\w*|Report\w*|\w*_LOG|Log\w*|\w+::Log\w*|platform_log::\w+|LoggerClient|"
    r"SaveCaught\w*|SaveEntryException\w*|SaveAsLastError|current_exception|"
    r"DescribeCaughtFailure)\s*[(:]"
    r"|\bstd::cerr\b")
IGNORES = re.compile(r'\bIgnoreError\s*\(\s*"[^"\s][^"]*"')
# A named status constant that says a failure (PD_FAILED, kFDFBadFDF,
# SO_NO_FACTORY ...), or the caught error's own code. Any other constant
# (kMaxCount, INT_MAX) is a default, not a status.
ERROR_CODE = re.compile(
    r"\breturn\s+[^;]*(\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|\bk[A-Z]\w*|\.(Get)?Code\s*\(\))")
FAILURE_WORD = re.compile(r"fail|error|err$|bad|exception|out_?of_?memory|not_?found|invalid|denied|cancel|abort|"
                          r"unsupported|damaged|refused|^k?no[A-Z_]|_no_", re.I)
SUCCESS = re.compile(r"\b([A-Z][A-Z0-9]*_OK|kOk|kSuccess)\b")


def returns_error_code(body):
    for match in ERROR_CODE.finditer(body):
        if SUCCESS.search(match.group(0)):
            continue
        if match.group(1).endswith(")"):
            return True
        name = match.group(1)
        if FAILURE_WORD.search(name) or (name.startswith("k") and FAILURE_WORD.search(name[1:])):
            return True
    return False


def strip(text):
    """The text with comments blanked and the contents of string and
    character literals blanked, keeping every offset and line break."""
    out = []
    i, n = 0, len(text)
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
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            match = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + match.group(1) + '"', i) if match else -1
            if end < 0:
                out.append(c)
                i += 1
                continue
            end += len(match.group(1)) + 2
            out.append('R"' + re.sub(r"[^\n]", " ", text[i + 2:end - 1]) + '"')
            i = end
        elif c == "'" and i > 0 and text[i - 1].isalnum() and text[i - 1] not in "uUL8":
            out.append(c)  # a digit separator: 1'000
            i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(text, start, opening, closing):
    """The offset of the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


def in_destructor(code, offset):
    """Whether the innermost function around offset is a destructor."""
    depth = 0
    for i in range(offset - 1, -1, -1):
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            if depth:
                depth -= 1
                continue
            header = code[max(0, i - 300):i]
            header = re.split(r"[;{}]", header)[-1]
            if re.search(r"~\s*\w+\s*\(\s*\)\s*(noexcept|override|final|\s)*$", header):
                return True
            if re.search(r"\)\s*(const|noexcept|override|final|->\s*[\w:<>*& ]+|\s)*$", header) \
                    and not re.search(r"\b(if|for|while|switch|catch)\s*\(", header):
                return False
    return False


def faults_of(path, text):
    code = strip(text)
    for match in re.finditer(r"\bcatch\s*\(", code):
        close = matching(code, match.end() - 1, "(", ")")
        caught = code[match.end():close]
        brace = code.find("{", close)
        if brace < 0:
            continue
        end = matching(code, brace, "{", "}")
        body, raw = code[brace + 1:end], text[brace + 1:end]
        line = code.count("\n", 0, match.start()) + 1
        where = f"{path}:{line}"
        name = re.search(r"(\w+)\s*$", caught)
        name = name.group(1) if name and caught.strip() != "..." else None
        if not body.strip():
            if in_destructor(code, match.start()):
                continue
            kind = "holds only a comment" if raw.strip() else "is empty"
            yield f"{where}: the catch block {kind}"
            continue
        if RAISES.search(body) or RECORDS.search(body) or IGNORES.search(raw):
            continue
        if returns_error_code(body):
            continue
        # "(void)error;" silences the compiler, it hands nothing on.
        used = re.sub(rf"\(\s*void\s*\)\s*{name}\s*;", "", body) if name else body
        if name and name not in ("const", "std", "exception") and re.search(rf"\b{name}\b", used):
            continue
        what = "returns a default" if re.search(r"\breturn\b", body) else "goes on"
        yield f"{where}: the catch block {what} without recording the error"


def sources(root):
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if not SKIPPED.match(f))
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.join(folder, name)


# Planted sources for --self-test: (name, body of a function, whether the
# check must flag it).
PLANTED = [
    ("empty", "try { f(); } catch (...) {}", "is empty"),
    ("comment-only", "try { f(); } catch (const std::exception&) {\n    // never mind\n}", "holds only a comment"),
    ("silent default", "try { return f(); } catch (...) {\n    return nullptr;\n}", "returns a default"),
    ("silent fallback", "try { f(); } catch (const std::exception&) { g(); }", "goes on"),
    ("success code", "try { f(); } catch (...) { return PD_OK; }", "returns a default"),
    ("a named default", "try { return f(); } catch (...) { return kAnything; }", "returns a default"),
    ("a limit as a default", "try { return f(); } catch (...) { return INT_MAX; }", "returns a default"),
    ("a silenced error", "try { f(); } catch (const std::exception& e) { (void)e; }", "goes on"),
    ("a status named as a failure", "try { f(); } catch (...) { return kFDFBadParameter; }", None),
    ("no such status", "try { f(); } catch (...) { return PD_NO_SYSTEM_FONT; }", None),
    ("empty reason", 'try { f(); } catch (...) { IgnoreError(""); }', "goes on"),
    ("a catch in a string", 'const char* s = "catch (...) { }"; try { f(); } catch (...) { throw; }', None),
    ("rethrow", "try { f(); } catch (...) {\n    cleanup();\n    throw;\n}", None),
    ("translated", "try { f(); } catch (const X& e) { throw Y(e.what()); }", None),
    ("raised by a helper", 'try { f(); } catch (...) { ThrowStoreError(3, "bad name"); }', None),
    ("error code", "try { f(); } catch (...) { return PD_FAILED; }", None),
    ("own code", "try { f(); } catch (const Core::CCore_Exception& e) { return e.GetCode(); }", None),
    ("recorded", "try { f(); } catch (const std::exception& error) {\n    RecordSkippedError({}, error);\n}", None),
    ("logged", 'try { f(); } catch (...) { LogCaughtFailure("entry"); return nullptr; }', None),
    ("handed on", "try { f(); } catch (const std::exception& error) { *message = error.what(); }", None),
    ("dropped with a reason", 'try { f(); } catch (...) {\n    IgnoreError("the cache is only a hint");\n}', None),
]


def self_test():
    script = os.path.abspath(__file__)
    failures = []
    with tempfile.TemporaryDirectory() as root:
        def check(folder):
            result = subprocess.run([sys.executable, script, folder], capture_output=True, text=True)
            return result.returncode, result.stdout + result.stderr

        for number, (name, body, flagged) in enumerate(PLANTED):
            folder = os.path.join(root, f"case{number}")
            os.makedirs(os.path.join(folder, "src"))
            with open(os.path.join(folder, "src", "Planted.cpp"), "w", encoding="utf-8") as out:
                out.write(f"// A planted {name} catch.\nint Planted()\n{{\n    {body}\n    return 0;\n}}\n")
            code, output = check(folder)
            if flagged and (code != 1 or "src/Planted.cpp:4: the catch block " + flagged not in output):
                failures.append(f"{name}: wanted exit 1 and {flagged!r}, got exit {code}:\n{output}")
            if not flagged and code != 0:
                failures.append(f"{name}: wanted exit 0, got exit {code}:\n{output}")

        # A destructor may swallow; a test folder is not the product's.
        folder = os.path.join(root, "allowed")
        os.makedirs(os.path.join(folder, "tests"))
        with open(os.path.join(folder, "Holder.cpp"), "w", encoding="utf-8") as out:
            out.write("Holder::~Holder()\n{\n    try {\n        Close();\n    } catch (...) {\n    }\n}\n")
        with open(os.path.join(folder, "tests", "test_x.cpp"), "w", encoding="utf-8") as out:
            out.write("void T() { try { f(); } catch (...) {} }\n")
        code, output = check(folder)
        if code != 0:
            failures.append(f"a destructor's and a test's empty catch: wanted exit 0, got {code}:\n{output}")
        # ... but not an ordinary function named after one.
        with open(os.path.join(folder, "Holder.cpp"), "a", encoding="utf-8") as out:
            out.write("void Holder::Close()\n{\n    try {\n        f();\n    } catch (...) {\n    }\n}\n")
        code, output = check(folder)
        if code != 1 or "Holder.cpp:12: the catch block is empty" not in output:
            failures.append(f"an empty catch after a destructor: wanted exit 1, got {code}:\n{output}")
    for failure in failures:
        print("FAILED", failure)
    if not failures:
        print(f"catch-block check: {len(PLANTED) + 2} planted cases judged right")
    return 1 if failures else 0


def main():
    if sys.argv[1:2] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = []
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        faults.extend(faults_of(os.path.relpath(path, root), text))
    if faults:
        print(f"{len(faults)} catch block(s) let an error vanish:")
        for fault in faults:
            print(f"  {fault}")
        return 1
    print("catch blocks: every caught error is raised, returned, recorded or dropped with a reason")
    return 0


if __name__ == "__main__":
    sys.exit(main())
