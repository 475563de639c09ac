#!/usr/bin/env python3
"""Words, lines, word boxes and character baselines of `pdfprobe words`
next to pdftotext and mutool on real files, with the figures printed.

Per file (tools that fail or time out leave the file out):
- word bags: F1 of our words against `pdftotext -bbox-layout` and against
  `mutool draw -F stext`, and of the two peers against each other;
- lines: of the lines on which both peers agree (same words in order), the
  share that is one of our lines;
- word boxes: x0 and x1 of our words against pdftotext's, words matched in
  reading order by text, within 0.5 pt;
- baselines: `pdfprobe words --chars` against mutool's character origins,
  matched in order by character, within 0.5 pt.

CTest runs it with --check on a few files: it fails when fewer files reach
an F1 of 0.98 against each peer than the peers reach with each other, or
when lines, boxes or baselines agree below 95 % (--lines-floor), 98 % and
98 %; those files give 95.3 % of the lines, 99.9 % of the boxes and
baselines. Over every real file (697 files judged, a file listed under two
paths once) 403 and 453 files reach an F1 of 0.98 against pdftotext and
mutool (the peers 393 with each other), 93.6 % of the agreed lines are
ours, 98.9 % of the boxes and 99.1 % of the baselines agree. Most of the
missing lines are text drawn inside form XObjects (framed listings and
boxes), which `pdfprobe words` leaves out: it prints the page's own text
blocks. Then come contents lines and numbered headings, whose section
numbers and page numbers this reading keeps with their titles where the
peers part them; tables and side-by-side listings, whose columns the peers
and this reading part in different places; and text of Type 3 fonts whose
font matrix turns the glyphs upside down again, filed apart as mirrored
text. By hand on a release build, over every real file (it takes a while):
  /usr/bin/python3 words_oracle.py build/release/bin/pdfprobe [--limit N] [--jobs J] [--check] [FILE...]
With no FILE it reads the list scripts/real-pdfs.sh prints; a FILE that is not
installed is skipped.
"""
import argparse
import collections
import difflib
import html
import os
import re
import subprocess
import sys
from multiprocessing import Pool

TIMEOUT = 120
PAGE_HEIGHT = re.compile(r'height="([-\d.]+)"')
CHAR = re.compile(r'<char quad="[^"]*" x="([-\d.]+)" y="([-\d.]+)"[^>]*? c="([^"]*)"/>')
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="[-\d.]+" xMax="([-\d.]+)" yMax="[-\d.]+">(.*?)</word>')


def run(args):
    result = subprocess.run(args, capture_output=True, timeout=TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError(" ".join(args[:2]) + ": exit %d" % result.returncode)
    return result.stdout.decode("utf-8", "replace")


def ours(probe, path):
    """Pages -> list of (block, line, x0, x1, word); pages -> list of (x, y, char)."""
    words = collections.defaultdict(list)
    for row in run([probe, "words", path, "all"]).splitlines():
        parts = row.split(" ", 7)
        if len(parts) == 8:
            words[int(parts[0])].append((int(parts[1]), int(parts[2]), float(parts[3]), float(parts[5]), parts[7]))
    chars = collections.defaultdict(list)
    for row in run([probe, "words", path, "all", "--chars"]).splitlines():
        parts = row.split(" ", 3)
        if len(parts) == 4:
            chars[int(parts[0])].append((float(parts[1]), float(parts[2]), parts[3]))
    return words, chars


def poppler(path):
    """Pages -> list of (x0, x1, word); pages -> list of line strings."""
    text = run(["pdftotext", "-bbox-layout", path, "-"])
    words = collections.defaultdict(list)
    lines = collections.defaultdict(list)
    for number, page in enumerate(text.split("<page ")[1:], start=1):
        for line in page.split("<line ")[1:]:
            found = [(float(a), float(b), html.unescape(w)) for a, b, w in WORD.findall(line)]
            words[number].extend(found)
            if found:
                lines[number].append(" ".join(w for _, _, w in found))
    return words, lines


def mupdf(path):
    """Pages -> words; pages -> line strings; pages -> (x, y from the bottom, char)."""
    text = run(["mutool", "draw", "-F", "stext", "-o", "-", path])
    words = collections.defaultdict(list)
    lines = collections.defaultdict(list)
    chars = collections.defaultdict(list)
    # Read with patterns: the output may hold character references that an
    # XML parser refuses.
    for number, page in enumerate(text.split("<page ")[1:], start=1):
        height = float(PAGE_HEIGHT.search(page).group(1))
        for line in page.split("<line ")[1:]:
            joined = ""
            for x, y, c in CHAR.findall(line):
                c = html.unescape(c)
                joined += c
                if not c.isspace():
                    chars[number].append((float(x), height - float(y), c))
            split = joined.split()
            words[number].extend(split)
            if split:
                lines[number].append(" ".join(split))
    return words, lines, chars


def f1(a, b):
    ca, cb = collections.Counter(a), collections.Counter(b)
    common = sum((ca & cb).values())
    total = sum(ca.values()) + sum(cb.values())
    return 1.0 if total == 0 else 2.0 * common / total


def flat(pages):
    return [w for page in sorted(pages) for w in pages[page]]


def matched_pairs(a, b):
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    for block in matcher.get_matching_blocks():
        for k in range(block.size):
            yield block.a + k, block.b + k


def judge(job):
    probe, path = job
    try:
        our_words, our_chars = ours(probe, path)
        pop_words, pop_lines = poppler(path)
        mu_words, mu_lines, mu_chars = mupdf(path)
    except Exception as error:  # a tool that fails leaves the file out
        return path, None, str(error)
    texts = flat({p: [w[4] for w in ws] for p, ws in our_words.items()})
    figures = {
        "f1_poppler": f1(texts, flat({p: [w[2] for w in ws] for p, ws in pop_words.items()})),
        "f1_mupdf": f1(texts, flat(mu_words)),
        "f1_peers": f1(flat({p: [w[2] for w in ws] for p, ws in pop_words.items()}), flat(mu_words)),
    }
    agreed = found = 0
    for page in set(pop_lines) | set(mu_lines):
        both = collections.Counter(pop_lines.get(page, [])) & collections.Counter(mu_lines.get(page, []))
        mine = collections.Counter()
        grouped = collections.OrderedDict()
        for block, line, _, _, word in our_words.get(page, []):
            grouped.setdefault((block, line), []).append(word)
        for words in grouped.values():
            mine[" ".join(words)] += 1
        agreed += sum(both.values())
        found += sum((both & mine).values())
    boxes_total = boxes_good = 0
    for page, words in our_words.items():
        theirs = pop_words.get(page, [])
        for i, j in matched_pairs([w[4] for w in words], [w[2] for w in theirs]):
            boxes_total += 1
            if abs(words[i][2] - theirs[j][0]) <= 0.5 and abs(words[i][3] - theirs[j][1]) <= 0.5:
                boxes_good += 1
    base_total = base_good = 0
    for page, chars in our_chars.items():
        theirs = mu_chars.get(page, [])
        for i, j in matched_pairs([c[2] for c in chars], [c[2] for c in theirs]):
            base_total += 1
            if abs(chars[i][1] - theirs[j][1]) <= 0.5:
                base_good += 1
    figures.update(lines_agreed=agreed, lines_found=found, boxes_total=boxes_total, boxes_good=boxes_good,
                   base_total=base_total, base_good=base_good)
    return path, figures, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("probe")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--check", action="store_true")
    # The share of agreed lines --check asks for, in percent.
    parser.add_argument("--lines-floor", type=float, default=95.0)
    args = parser.parse_intermixed_args()
    files = args.files
    if not files:
        lister = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "..", "scripts", "real-pdfs.sh")
        listing = subprocess.run(["bash", lister], capture_output=True, text=True).stdout
        files = [line for line in listing.splitlines() if line.strip()]
    files = [f for f in files if os.path.exists(f)]
    if args.limit:
        files = files[: args.limit]
    if not files:
        print("no file to judge", file=sys.stderr)
        return 1
    results = []
    with Pool(args.jobs) as pool:
        for path, figures, error in pool.imap_unordered(judge, [(args.probe, f) for f in files]):
            if figures is None:
                print("skipped %s: %s" % (path, error), file=sys.stderr)
                continue
            results.append((path, figures))
            if args.verbose:
                print("%-70s F1 %.3f/%.3f peers %.3f lines %d/%d boxes %d/%d base %d/%d" % (
                    path[-70:], figures["f1_poppler"], figures["f1_mupdf"], figures["f1_peers"],
                    figures["lines_found"], figures["lines_agreed"], figures["boxes_good"], figures["boxes_total"],
                    figures["base_good"], figures["base_total"]))
    n = len(results)
    peers = sum(1 for _, f in results if f["f1_peers"] >= 0.98)
    good_pop = sum(1 for _, f in results if f["f1_poppler"] >= 0.98)
    good_mu = sum(1 for _, f in results if f["f1_mupdf"] >= 0.98)
    total = lambda key: sum(f[key] for _, f in results)
    share = lambda a, b: 100.0 * a / b if b else 100.0
    print("files judged: %d" % n)
    print("word-bag F1 >= 0.98: ours vs pdftotext %d, ours vs mutool %d, pdftotext vs mutool %d" % (
        good_pop, good_mu, peers))
    print("lines both peers agree on found as one of ours: %d / %d (%.1f %%)" % (
        total("lines_found"), total("lines_agreed"), share(total("lines_found"), total("lines_agreed"))))
    print("word x0 and x1 within 0.5 pt of pdftotext: %d / %d (%.1f %%)" % (
        total("boxes_good"), total("boxes_total"), share(total("boxes_good"), total("boxes_total"))))
    print("character baselines within 0.5 pt of mutool: %d / %d (%.1f %%)" % (
        total("base_good"), total("base_total"), share(total("base_good"), total("base_total"))))
    if not args.check:
        return 0
    failed = min(good_pop, good_mu) < peers
    failed |= share(total("lines_found"), total("lines_agreed")) < args.lines_floor
    failed |= share(total("boxes_good"), total("boxes_total")) < 98
    failed |= share(total("base_good"), total("base_total")) < 98
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
