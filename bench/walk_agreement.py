#!/usr/bin/python3
"""How often pdfprobe's resource listings agree with poppler's and MuPDF's on
real files, run by hand:

    walk_agreement.py PDFPROBE [FILE...]

FILEs default to the list scripts/real-pdfs.sh prints. Per file:
  fonts     the object numbers `pdfprobe fonts` lists equal those pdffonts
            lists (direct font dictionaries, which pdffonts does not number,
            left out);
  images    the rows `pdfprobe images` prints equal pdfimages -list's image
            and stencil rows (page, object, width, height, components,
            bits), compared as multisets;
  shadings  the (page, object) pairs `pdfprobe shadings` lists equal those
            a walk with pikepdf finds (see walked_shadings).
A file a tool fails on counts as a disagreement. Prints each file that
disagrees with the difference, then the share of files that agree."""
import collections
import os
import subprocess
import sys

TIMEOUT = 600


def run(*args):
    try:
        done = subprocess.run(args, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def probe_fonts(pdfprobe, path):
    out = run(pdfprobe, "fonts", path)
    if out is None:
        return None
    return {int(line.split(" ")[0]) for line in out.splitlines() if line and line.split(" ")[0] != "0"}


def pdffonts(path):
    out = run("pdffonts", path)
    if out is None:
        return None
    numbers = set()
    for line in out.splitlines()[2:]:
        words = line.split()
        if len(words) >= 7 and words[-2].isdigit() and words[-2] != "0":
            numbers.add(int(words[-2]))
    return numbers


def probe_images(pdfprobe, path):
    out = run(pdfprobe, "images", path)
    if out is None:
        return None
    return collections.Counter(" ".join(line.split(" ")[:6]) for line in out.splitlines() if line)


def pdfimages(path):
    out = run("pdfimages", "-list", path)
    if out is None:
        return None
    rows = collections.Counter()
    for line in out.splitlines()[2:]:
        f = line.split()
        if len(f) < 11 or f[2] not in ("image", "stencil"):
            continue
        rows[" ".join([f[0], "0" if f[10] == "[inline]" else f[10], f[3], f[4], f[6], f[7]])] += 1
    return rows


def probe_shadings(pdfprobe, path):
    out = run(pdfprobe, "shadings", path)
    if out is None:
        return None
    return collections.Counter(tuple(int(x) for x in line.split(" ")[:2]) for line in out.splitlines() if line)


def walked_shadings(path):
    """The shadings a viewer can paint on each page, found with pikepdf: those
    of the page's resources (directly or through shading patterns) and of the
    forms, tiling patterns, Type 3 fonts and annotation appearances it draws
    from, each resource dictionary once per page. MuPDF's `mutool info -S`
    walks no annotation and names a shading pattern's object in place of a
    direct shading, so it is not the judge here."""
    import pikepdf
    try:
        pdf = pikepdf.open(path)
    except Exception:
        return None
    found = collections.Counter()

    def key(obj):
        return obj.objgen[0] if obj.is_indirect else 0

    for number, page in enumerate(pdf.pages, 1):
        seen = set()
        printed = set()
        holders = [page.obj]
        for annotation in page.obj.get("/Annots", []):
            if isinstance(annotation, pikepdf.Dictionary) and "/AP" in annotation and "/N" in annotation.AP:
                normal = annotation.AP.N
                if isinstance(normal, pikepdf.Dictionary) and not isinstance(normal, pikepdf.Stream):
                    state = annotation.get("/AS")
                    if state is None and len(normal.keys()) == 1:
                        state = list(normal.keys())[0]
                    normal = normal.get(str(state)) if state is not None else None
                if isinstance(normal, pikepdf.Stream):
                    holders.append(normal)
        while holders:
            holder = holders.pop(0)
            resources = holder.get("/Resources")
            if not isinstance(resources, pikepdf.Dictionary):
                continue
            ident = key(resources) or id(resources)
            if resources.is_indirect and ident in seen:
                continue
            seen.add(ident)

            def note(shading):
                if shading.is_indirect and key(shading) in printed:
                    return
                printed.add(key(shading))
                found[(number, key(shading))] += 1

            for _, shading in (resources.get("/Shading") or {}).items():
                note(shading)
            for _, pattern in (resources.get("/Pattern") or {}).items():
                if pattern.get("/PatternType") == 2 and "/Shading" in pattern:
                    note(pattern.Shading)
                elif pattern.get("/PatternType") == 1:
                    holders.append(pattern)
            for _, xobject in (resources.get("/XObject") or {}).items():
                if isinstance(xobject, pikepdf.Stream) and xobject.get("/Subtype") == "/Form":
                    holders.append(xobject)
            for _, font in (resources.get("/Font") or {}).items():
                if isinstance(font, pikepdf.Dictionary) and font.get("/Subtype") == "/Type3":
                    holders.append(font)
    return found


def difference(ours, theirs):
    if ours is None or theirs is None:
        return "failed (pdfprobe %s, oracle %s)" % ("ok" if ours is not None else "failed",
                                                    "ok" if theirs is not None else "failed")
    if isinstance(ours, collections.Counter):
        only_ours, only_theirs = ours - theirs, theirs - ours
    else:
        only_ours, only_theirs = ours - theirs, theirs - ours
    if not only_ours and not only_theirs:
        return None
    return "only pdfprobe %s; only the oracle %s" % (sorted(only_ours)[:8], sorted(only_theirs)[:8])


def main():
    pdfprobe = sys.argv[1]
    files = sys.argv[2:]
    if not files:
        lister = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "real-pdfs.sh")
        listed = subprocess.run(["bash", lister], capture_output=True, text=True).stdout.split()
        files = sorted(set(listed))
    measures = {
        "fonts": (probe_fonts, pdffonts),
        "images": (probe_images, pdfimages),
        "shadings": (probe_shadings, walked_shadings),
    }
    agree = collections.Counter()
    for path in files:
        for name, (ours, theirs) in measures.items():
            problem = difference(ours(pdfprobe, path), theirs(path))
            if problem is None:
                agree[name] += 1
            else:
                print("%s %s: %s" % (name, path, problem))
        sys.stdout.flush()
    for name in measures:
        print("%-9s %d of %d files agree (%.1f%%)" % (name, agree[name], len(files), 100.0 * agree[name] / len(files)))


if __name__ == "__main__":
    main()
