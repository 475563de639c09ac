#!/usr/bin/python3
"""Compares `pdfprobe objects` (and optionally `pdfprobe trailer`) output
with `qpdf --json=1 --json-key=objects` of a file.

    compare_objects.py PROBE_OBJECTS QPDF_JSON [--trailer PROBE_TRAILER]
                       [--objects-only]

Both sides are brought to one form: numbers as numbers (reals compared with
a tolerance, since the core keeps single precision), names with #xx escapes
decoded, strings as text (UTF-16 with a byte-order mark, else
PDFDocEncoding, the way qpdf shows them), references as "N G R", streams as
their dictionary, and dictionary entries whose value is null dropped (a null
value is the same as an absent key). Exit 0 when equal; otherwise the
differences are printed and the exit status is 1.
"""
import json
import math
import re
import sys

PDFDOC_HIGH = {
    0x18: 0x02D8, 0x19: 0x02C7, 0x1A: 0x02C6, 0x1B: 0x02D9, 0x1C: 0x02DD, 0x1D: 0x02DB, 0x1E: 0x02DA, 0x1F: 0x02DC,
    0x80: 0x2022, 0x81: 0x2020, 0x82: 0x2021, 0x83: 0x2026, 0x84: 0x2014, 0x85: 0x2013, 0x86: 0x0192, 0x87: 0x2044,
    0x88: 0x2039, 0x89: 0x203A, 0x8A: 0x2212, 0x8B: 0x2030, 0x8C: 0x201E, 0x8D: 0x201C, 0x8E: 0x201D, 0x8F: 0x2018,
    0x90: 0x2019, 0x91: 0x201A, 0x92: 0x2122, 0x93: 0xFB01, 0x94: 0xFB02, 0x95: 0x0141, 0x96: 0x0152, 0x97: 0x0160,
    0x98: 0x0178, 0x99: 0x017D, 0x9A: 0x0131, 0x9B: 0x0142, 0x9C: 0x0153, 0x9D: 0x0161, 0x9E: 0x017E, 0xA0: 0x20AC,
}
UNDEFINED = {0x7F, 0x9F, 0xAD}


def text_of(data):
    """A PDF string's bytes as the text qpdf shows."""
    if data[:2] == b"\xfe\xff":
        return data[2:len(data) - (len(data) % 2)].decode("utf-16-be", errors="replace")
    if data[:2] == b"\xff\xfe":
        return data[2:len(data) - (len(data) % 2)].decode("utf-16-le", errors="replace")
    return "".join("\ufffd" if b in UNDEFINED else chr(PDFDOC_HIGH.get(b, b)) for b in data)


class Ref(str):
    pass


class Stream(dict):
    pass


DELIMS = b"()<>[]{}/%"
WHITE = b"\x00\t\n\x0c\r "


class Parser:
    """Reads the core's own PDF syntax as pdfprobe prints it."""

    def __init__(self, data):
        self.d = data
        self.i = 0

    def ws(self):
        while self.i < len(self.d) and self.d[self.i] in WHITE:
            self.i += 1

    def value(self):
        self.ws()
        c = self.d[self.i:self.i + 1]
        if c == b"/":
            return self.name()
        if c == b"(":
            return self.literal()
        if self.d.startswith(b"<<", self.i):
            return self.dictionary()
        if c == b"<":
            return self.hexstring()
        if c == b"[":
            self.i += 1
            items = []
            while True:
                self.ws()
                if self.d[self.i:self.i + 1] == b"]":
                    self.i += 1
                    return items
                items.append(self.value())
        return self.atom()

    def atom(self):
        m = re.compile(rb"(-?\d+) (\d+) R(?![A-Za-z])").match(self.d, self.i)
        if m:
            self.i = m.end()
            return Ref("%d %d R" % (int(m.group(1)), int(m.group(2))))
        m = re.compile(rb"[^\x00\t\n\x0c\r ()<>\[\]{}/%]+").match(self.d, self.i)
        if not m:
            raise ValueError("cannot parse at %d: %r" % (self.i, self.d[self.i:self.i + 20]))
        self.i = m.end()
        word = m.group(0).decode()
        if word in ("true", "false"):
            return word == "true"
        if word == "null":
            return None
        if re.fullmatch(r"[+-]?\d+", word):
            return int(word)
        return float(word)

    def name(self):
        self.i += 1
        start = self.i
        while self.i < len(self.d) and self.d[self.i] not in WHITE and self.d[self.i] not in DELIMS:
            self.i += 1
        return "/" + decode_name(self.d[start:self.i])

    def literal(self):
        self.i += 1
        out = bytearray()
        depth = 1
        while True:
            c = self.d[self.i]
            self.i += 1
            if c == 0x5C:
                e = self.d[self.i]
                self.i += 1
                if 0x30 <= e <= 0x37:
                    value = e - 0x30
                    for _ in range(2):
                        if 0x30 <= self.d[self.i] <= 0x37:
                            value = value * 8 + self.d[self.i] - 0x30
                            self.i += 1
                    out.append(value & 0xFF)
                else:
                    out.append({ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}.get(e, e))
                continue
            if c == 0x28:
                depth += 1
            elif c == 0x29:
                depth -= 1
                if depth == 0:
                    return text_of(bytes(out))
            out.append(c)

    def hexstring(self):
        end = self.d.index(b">", self.i)
        digits = re.sub(rb"\s", b"", self.d[self.i + 1:end])
        self.i = end + 1
        if len(digits) % 2:
            digits += b"0"
        return text_of(bytes.fromhex(digits.decode()))

    def dictionary(self):
        self.i += 2
        result = {}
        while True:
            self.ws()
            if self.d.startswith(b">>", self.i):
                self.i += 2
                return result
            key = self.name()
            result[key] = self.value()


def decode_name(raw):
    return re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), raw).decode("latin-1")


def normalise(value):
    """Our parsed value or qpdf's JSON value, in the common form."""
    if isinstance(value, Ref):
        return ("ref", str(value))
    if isinstance(value, dict):
        out = {}
        for key, item in value.items():
            if item is None:
                continue
            out[decode_qpdf_name(key)] = normalise(item)
        return out
    if isinstance(value, list):
        return [normalise(v) for v in value]
    if isinstance(value, str):
        if re.fullmatch(r"\d+ \d+ R", value):
            return ("ref", value)
        if value.startswith("/"):
            return QpdfName(("name", decode_qpdf_name(value)), value)
        return ("str", value)
    return value


class QpdfName(tuple):
    """A qpdf JSON v1 value starting with '/': a name, or a string whose text
    starts with '/' (JSON v1 does not tell them apart). `raw` is the JSON text."""

    def __new__(cls, tagged, raw):
        self = super().__new__(cls, tagged)
        self.raw = raw
        return self


def decode_qpdf_name(name):
    return "/" + decode_name(name[1:].encode("latin-1", errors="replace")) if name.startswith("/") else name


def ours_to_json(value):
    """Our parsed values use Ref for references and plain str for both
    names and strings; mark strings so that normalise tells them apart."""
    if isinstance(value, Ref):
        return value
    if isinstance(value, dict):
        return {k: ours_to_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [ours_to_json(v) for v in value]
    return value


def equal(a, b, path, diffs):
    if isinstance(a, bool) or isinstance(b, bool):
        if a is not b:
            diffs.append("%s: %r != %r" % (path, a, b))
        return
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if not math.isclose(a, b, rel_tol=1e-5, abs_tol=1e-4):
            diffs.append("%s: %r != %r" % (path, a, b))
        return
    if isinstance(a, dict) and isinstance(b, dict):
        for key in sorted(set(a) | set(b)):
            if key not in a or key not in b:
                diffs.append("%s%s: only in %s" % (path, key, "ours" if key in a else "qpdf"))
                continue
            equal(a[key], b[key], path + key, diffs)
        return
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            diffs.append("%s: %d items != %d" % (path, len(a), len(b)))
            return
        for n, (x, y) in enumerate(zip(a, b)):
            equal(x, y, "%s[%d]" % (path, n), diffs)
        return
    if isinstance(b, QpdfName) and a == ("str", b.raw):
        return
    if a != b:
        diffs.append("%s: %r != %r" % (path, a, b))


def read_probe(path):
    objects = {}
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if not line:
                continue
            m = re.match(rb"(\d+) (\d+) ", line)
            number, generation = int(m.group(1)), int(m.group(2))
            body = line[m.end():]
            s = re.search(rb" stream (\d+)$", body)
            if s:
                body = body[:s.start()]
            parser = Parser(body)
            objects["%d %d R" % (number, generation)] = normalise_ours(parser.value())
    return objects


def normalise_ours(value):
    """Ours: names come back as '/x', strings as text; tag them before the
    common normalisation so that a string starting with '/' stays a string."""
    if isinstance(value, Ref):
        return ("ref", str(value))
    if isinstance(value, dict):
        return {k: normalise_ours(v) for k, v in value.items() if v is not None}
    if isinstance(value, list):
        return [normalise_ours(v) for v in value]
    if isinstance(value, str):
        return ("name", value) if value.startswith("/") and isinstance(value, NameStr) else ("str", value)
    return value


class NameStr(str):
    pass


# Names parsed by the Parser are NameStr so that they stay apart from strings.
_orig_name = Parser.name


def _name(self):
    return NameStr(_orig_name(self))


Parser.name = _name


def main():
    args = sys.argv[1:]
    trailer_path = None
    objects_only = False
    if "--trailer" in args:
        at = args.index("--trailer")
        trailer_path = args[at + 1]
        del args[at:at + 2]
    if "--objects-only" in args:
        args.remove("--objects-only")
        objects_only = True
    ours = read_probe(args[0])
    with open(args[1], encoding="utf-8") as f:
        theirs_all = json.load(f)["objects"]
    theirs = {k: normalise(v) for k, v in theirs_all.items() if k != "trailer"}
    diffs = []
    equal(ours, theirs, "", diffs)
    if trailer_path and not objects_only:
        with open(trailer_path, "rb") as f:
            our_trailer = normalise_ours(Parser(f.read()).value())
        their_trailer = normalise(theirs_all["trailer"])
        # /ID is taken from an older trailer when the newest has none, so it
        # is compared only where qpdf's (newest) trailer has one.
        for key in ("/Root", "/Info", "/ID", "/Encrypt"):
            if key == "/ID" and key not in their_trailer:
                continue
            if key in our_trailer or key in their_trailer:
                equal(our_trailer.get(key), their_trailer.get(key), "trailer" + key, diffs)
    for d in diffs[:50]:
        print(d)
    sys.exit(1 if diffs else 0)


if __name__ == "__main__":
    main()
