#!/usr/bin/env python3
"""pdfprobe text and glyphs judged by MuPDF and poppler on real files.

glyphs: every shown character's origin (pdfprobe glyphs) against the glyph
origins of `mutool trace`, within 0.05 pt, in content order. The trace gives
each text's origins before its transform (the CTM and the page's flip to
device space); mapped through it and back out of the device space of an
unrotated page, they are in default user space. MuPDF keeps glyph widths as
whole units, so the files chosen give whole-number /Widths.
text: `pdfprobe text` against `pdftotext -raw` with all white space removed,
on single-column pages set in simple fonts, compared as the same characters
in any order: pdfprobe reads the page's text blocks in reading order, which
puts a list's marks, a table of contents' page numbers and displayed lines
elsewhere than the content order pdftotext -raw keeps.
Where the two peers read a glyph differently, our reading must be one of
theirs: pdftotext knows no character for some glyph names of TeX's fonts
(angbracketleft shows as the letter of its code, 'h') where mutool, and we,
read the name.

usage: text_oracle.py PDFPROBE FILE:PAGE...
A file that is not installed is skipped; none at all fails.
"""
import collections
import html
import os
import re
import subprocess
import sys
import unicodedata

TOLERANCE = 0.05
GLYPH = re.compile(r'<g unicode="([^"]*)" glyph="([^"]*)" x="([-0-9.e]+)" y="([-0-9.e]+)"')
SPAN = re.compile(r'<span [^>]*wmode="(\d)"')
TEXT = re.compile(r'<(?:fill|stroke|clip|stroke_clip|ignore)_text [^>]*transform="([^"]*)"')
PAGE = re.compile(r'<page number="\d+" mediabox="([^"]*)"')


def run(command):
    return subprocess.run(command, check=True, capture_output=True).stdout.decode("utf-8", "replace")


def mutool_glyphs(path, page):
    """Each glyph of the trace: its text, its origin in default user space,
    the trace's glyph (a name where the font has names, else the index) and
    the writing mode of its span."""
    out = []
    top = 0.0
    left = 0.0
    wmode = 0
    a, b, c, d, e, f = 1, 0, 0, 1, 0, 0
    for line in run(["mutool", "trace", path, str(page)]).splitlines():
        match = PAGE.search(line)
        if match:
            box = [float(v) for v in match.group(1).split()]
            left, top = box[0], box[3]
            continue
        match = TEXT.search(line)
        if match:
            a, b, c, d, e, f = (float(v) for v in match.group(1).split())
            continue
        match = SPAN.search(line)
        if match:
            wmode = int(match.group(1))
            continue
        match = GLYPH.search(line)
        if match:
            x, y = float(match.group(3)), float(match.group(4))
            dx, dy = a * x + c * y + e, b * x + d * y + f
            out.append((html.unescape(match.group(1)), dx + left, top - dy, match.group(2), wmode))
    return out


def probe_glyphs(probe, path, page):
    out = []
    for line in run([probe, "glyphs", path, str(page)]).splitlines():
        text, x, y = line.rsplit(" ", 2)
        out.append((text, float(x), float(y)))
    return out


def squeeze(text):
    # pdftotext writes ligatures as their letters.
    return re.sub(r"\s+", "", unicodedata.normalize("NFKC", text))


def check(probe, path, page):
    problems = []
    ours = probe_glyphs(probe, path, page)
    theirs = mutool_glyphs(path, page)
    if len(ours) != len(theirs):
        problems.append(f"{len(ours)} glyphs, mutool {len(theirs)}")
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if abs(a[1] - b[1]) > TOLERANCE or abs(a[2] - b[2]) > TOLERANCE:
            problems.append(f"glyph {i} {a} mutool {b}")
            break
    text = squeeze(run([probe, "text", path, str(page)]))
    poppler = squeeze(run(["pdftotext", "-raw", "-f", str(page), "-l", str(page), path, "-"]))
    ours_only = collections.Counter(text) - collections.Counter(poppler)
    theirs_only = collections.Counter(poppler) - collections.Counter(text)
    mutool = collections.Counter(squeeze("".join(glyph[0] for glyph in theirs)))
    # Characters that we read as mutool does where pdftotext reads others.
    if ours_only <= mutool - collections.Counter(poppler) and theirs_only <= collections.Counter(poppler) - mutool:
        ours_only = theirs_only = collections.Counter()
    if ours_only or theirs_only:
        ours_text = "".join(sorted(ours_only.elements()))
        theirs_text = "".join(sorted(theirs_only.elements()))
        problems.append(f"text differs: pdfprobe alone has {ours_text[:40]!r}, pdftotext alone {theirs_text[:40]!r}")
    return len(ours), problems


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    probe = sys.argv[1]
    checked = 0
    failed = False
    for spec in sys.argv[2:]:
        path, page = spec.rsplit(":", 1)
        if not os.path.exists(path):
            print(f"skip {path} (not installed)")
            continue
        count, problems = check(probe, path, int(page))
        checked += 1
        print(f"{'FAIL' if problems else 'ok'} {path} page {page}: {count} glyphs")
        for problem in problems:
            print("  " + problem)
        failed = failed or bool(problems)
    if checked == 0:
        print("no file to check")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
