#!/usr/bin/python3
"""Compares the words of every page of the corpus bench/render_agreement.py
draws with the words pdftotext and mutool give, and tells on how many of the
pages where those two agree ours agrees with both (target: 98 %).

  bench/words_agreement.py ZURA [--pages N] [--limit N] [--jobs N] [--list]

ZURA is the zura program (best a release build's). For each page P of each
file (the first N pages, 5 unless told), the words of `pdftotext -f P -l P`,
`mutool draw -F txt FILE P` and `zura text FILE -p P` are taken as bags of
words: the text in Unicode's compatibility form (NFKC, so that a ligature
glyph and its letters count alike), split at white space. Two bags agree
when their word F1 is at least 0.95. Printed: the files read, the pages
read by all three, the pages with words where the peers agree, how many of
those ours agrees with both, and those where it does not with both F1s;
then the pages where neither peer finds a word but ours does (with --list,
every page's figures). Each program gets 60 s a page; --jobs pages are read
at once (3 unless told). The exit status is 0 whatever the figures.
"""
import collections
import concurrent.futures
import importlib.util
import os
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
AGREE = 0.95


def load_module(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def page_count(path):
    try:
        out = subprocess.run(["pdfinfo", path], capture_output=True, text=True, errors="replace",
                             timeout=60).stdout
    except subprocess.TimeoutExpired:
        return 0
    for line in out.splitlines():
        if line.startswith("Pages:"):
            try:
                return int(line.split()[1])
            except (IndexError, ValueError):
                return 0
    return 0


def words(command):
    """The bag of words a program prints, or None when it fails."""
    try:
        done = subprocess.run(command, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    if done.returncode != 0:
        return None
    text = unicodedata.normalize("NFKC", done.stdout.decode("utf-8", errors="replace"))
    return collections.Counter(text.split())


def f1(a, b):
    if not a and not b:
        return 1.0
    common = sum((a & b).values())
    if not common:
        return 0.0
    precision = common / sum(b.values())
    recall = common / sum(a.values())
    return 2 * precision * recall / (precision + recall)


def read_page(zura, path, page):
    p = str(page)
    poppler = words(["pdftotext", "-q", "-f", p, "-l", p, path, "-"])
    mupdf = words(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path, p])
    ours = words([zura, "text", path, "-p", p, "-q"])
    if poppler is None or mupdf is None or ours is None:
        return None
    return f1(poppler, mupdf), f1(poppler, ours), f1(mupdf, ours), sum(poppler.values()), sum(mupdf.values()), \
        sum(ours.values())


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    zura, pages, limit, jobs, listing = os.path.abspath(argv[0]), 5, 0, 3, False
    rest = argv[1:]
    while rest:
        option = rest.pop(0)
        if option in ("--pages", "--limit", "--jobs") and not rest:
            print(f"{option} needs a number", file=sys.stderr)
            return 2
        if option == "--pages":
            pages = int(rest.pop(0))
        elif option == "--limit":
            limit = int(rest.pop(0))
        elif option == "--jobs":
            jobs = max(1, int(rest.pop(0)))
        elif option == "--list":
            listing = True
        else:
            print(f"unknown option {option}", file=sys.stderr)
            return 2
    render = load_module("render_agreement", os.path.join(HERE, "render_agreement.py"))
    with tempfile.TemporaryDirectory() as work:
        files = render.corpus(work)
        if limit:
            files = files[:limit]
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            counts = list(pool.map(page_count, files))
            tasks = [(path, page) for path, count in zip(files, counts) for page in range(1, min(count, pages) + 1)]
            results = list(pool.map(lambda task: read_page(zura, *task), tasks))
    read = agree = within = 0
    below, blank = [], []
    for (path, page), result in zip(tasks, results):
        if result is None:
            if listing:
                print(f"not read by all three: {path} page {page}")
            continue
        read += 1
        peers, to_poppler, to_mupdf, count, mupdf_count, ours_count = result
        if listing:
            print(f"{to_poppler:6.3f} {to_mupdf:6.3f} {peers:6.3f} {count:6d} {path} page {page}")
        if peers < AGREE:
            continue
        if not count and not mupdf_count:
            # Neither peer finds a word: the page is left out of the share,
            # but ours finding words there is told.
            if ours_count:
                blank.append((ours_count, path, page))
            continue
        agree += 1
        if to_poppler >= AGREE and to_mupdf >= AGREE:
            within += 1
        else:
            below.append((min(to_poppler, to_mupdf), to_poppler, to_mupdf, count, path, page))
    share = 100.0 * within / agree if agree else 0.0
    print(f"files read: {sum(1 for c in counts if c)} of {len(files)}")
    print(f"pages read by all three: {read}")
    print(f"pages with words where the peers agree (word F1 >= {AGREE}): {agree}")
    print(f"  ours F1 >= {AGREE} against both: {within} ({share:.1f} %, target 98 %)")
    print(f"  below it: {len(below)}  (F1 to pdftotext, to mutool, pdftotext's words)")
    for _, to_poppler, to_mupdf, count, path, page in sorted(below):
        print(f"    {to_poppler:6.3f} {to_mupdf:6.3f} {count:6d} {path} page {page}")
    print(f"pages without words for both peers where ours finds words: {len(blank)}")
    for count, path, page in blank:
        print(f"    {count:6d} {path} page {page}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
