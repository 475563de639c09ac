#!/usr/bin/python3
"""Reads a CMap file with pdfminer and prints every one- and two-byte code
that pdfminer's decoding reads as one whole code, with its CID:  HEX CID

pdfminer reads predefined CMaps for CIDs only from pickles that Debian does
not ship, and its text reader hands CID mappings to the Unicode side. So the
reader's calls are captured here into pdfminer's own code-to-CID tree, which
its CMap.decode then walks: pdfminer's tokenizer, its range enumeration and
its decoding judge. Two gaps of the reader are filled the same way: its
cidchar entries are taken in the file's order (code, then CID), and notdef
ranges and chars are read like CID ranges and chars."""
import sys

from pdfminer.cmapdb import CMap, CMapParser
from pdfminer.psparser import KWD
from pdfminer.utils import choplist


class CapturingCMap(CMap):
    def add_cid2unichr(self, cid, code):
        if not isinstance(code, bytes) or not isinstance(cid, int) or not code:
            return
        d = self.code2cid
        for b in code[:-1]:
            d = d.setdefault(b, {})
            if not isinstance(d, dict):
                return
        d.setdefault(code[-1], cid)  # the first mapping of a code holds


class Parser(CMapParser):
    KEYWORD_ENDNOTDEFCHAR = KWD(b"endnotdefchar")

    def do_keyword(self, pos, token):
        if token is self.KEYWORD_ENDNOTDEFRANGE:
            token = self.KEYWORD_ENDCIDRANGE
        if self._in_cmap and token in (self.KEYWORD_ENDCIDCHAR, self.KEYWORD_ENDNOTDEFCHAR):
            objs = [obj for (_, obj) in self.popall()]
            for code, cid in choplist(2, objs):
                self.cmap.add_cid2unichr(cid, code)
            return
        super().do_keyword(pos, token)


def whole_code_cid(cmap, s):
    """The CID when the decoding walk ends exactly at the last byte of s."""
    d = cmap.code2cid
    for i, b in enumerate(s):
        x = d.get(b)
        if isinstance(x, int):
            return x if i == len(s) - 1 else None
        if x is None:
            return None
        d = x
    return None


def main():
    cmap = CapturingCMap()
    with open(sys.argv[1], "rb") as f:
        Parser(cmap, f).run()
    out = []
    strings = [bytes([a]) for a in range(256)] + [bytes([a, b]) for a in range(256) for b in range(256)]
    for s in strings:
        cid = whole_code_cid(cmap, s)
        if cid is not None:
            assert list(cmap.decode(s)) == [cid]
            out.append("%s %d" % (s.hex(), cid))
    sys.stdout.write("\n".join(out) + "\n")


main()
