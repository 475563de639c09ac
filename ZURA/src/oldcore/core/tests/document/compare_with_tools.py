#!/usr/bin/python3
"""Compares what pdfprobe reads from a document with qpdf and pdfinfo.

    compare_with_tools.py PDFPROBE FILE [--password PW] [--pages-only]

Page count against `qpdf --show-npages` (when qpdf reads the file without
having to recover it) and pdfinfo; per page the effective MediaBox,
CropBox and rotation against `pdfinfo -box`; the information entries against
`pdfinfo -isodates -custom`. Prints every difference and exits 1 when there
is one.
"""
import re
import subprocess
import sys


def run(args):
    return subprocess.run(args, check=True, capture_output=True).stdout.decode("utf-8")


def probe_pages(probe, path, password):
    out = run([probe, "pages", path] + password).splitlines()
    count = int(out[0].split()[1])
    pages = []
    for line in out[1:]:
        f = line.split()
        pages.append({"media": f[2:6], "crop": f[7:11], "rot": f[12]})
    return count, pages


def pdfinfo_pages(path, password, count):
    opw = ["-upw", password[1]] if password else []
    out = run(["pdfinfo", "-box", "-f", "1", "-l", str(count)] + opw + [path])
    pages = {}
    for line in out.splitlines():
        m = re.match(r"Page\s+(\d+)\s+(rot|MediaBox|CropBox):\s+(.*)", line)
        if not m:
            continue
        page = pages.setdefault(int(m.group(1)), {})
        values = m.group(3).split()
        if m.group(2) == "rot":
            page["rot"] = values[0]
        else:
            page["media" if m.group(2) == "MediaBox" else "crop"] = values
    return [pages[i] for i in sorted(pages)]


def qpdf_count(path, password):
    """qpdf's count, or None when qpdf had to recover the file (exit 3 with
    warnings: it then reports the root's /Count, e.g. 0 for a /Pages entry
    that names a page) or gave up."""
    args = ["qpdf", "--show-npages"] + (["--password=" + password[1]] if password else []) + [path]
    result = subprocess.run(args, capture_output=True)
    if result.returncode != 0:
        return None
    return int(result.stdout.decode().split()[0])


def pdfinfo_count(path, password):
    opw = ["-upw", password[1]] if password else []
    result = subprocess.run(["pdfinfo"] + opw + [path], capture_output=True)
    m = re.search(r"^Pages:\s+(\d+)", result.stdout.decode("utf-8", "replace"), re.M)
    return int(m.group(1)) if result.returncode == 0 and m else None


def iso_date(text):
    """D:YYYYMMDDHHmmSS+HH'00' or ...Z as pdfinfo -isodates prints it."""
    m = re.match(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(.*)", text)
    if not m:
        return text
    zone = m.group(7)
    zone = "Z" if zone == "Z" else zone[:3]
    return "%s-%s-%sT%s:%s:%s%s" % (m.group(1), m.group(2), m.group(3), m.group(4), m.group(5), m.group(6), zone)


def probe_info(probe, path, password):
    entries = {}
    for line in run([probe, "info", path] + password).splitlines():
        key, _, value = line.partition("=")
        entries[key] = iso_date(value) if key in ("CreationDate", "ModDate") else value
    return entries


# pdfinfo's own lines after its information entries.
PDFINFO_FACTS = {"Custom Metadata", "Metadata Stream", "Tagged", "UserProperties", "Suspects", "Form",
                 "JavaScript", "Pages", "Encrypted", "Page size", "Page rot", "File size", "Optimized",
                 "PDF version"}


def pdfinfo_info(path, password):
    opw = ["-upw", password[1]] if password else []
    entries = {}
    for line in run(["pdfinfo", "-isodates", "-custom", "-enc", "UTF-8"] + opw + [path]).splitlines():
        key, _, value = line.partition(":")
        if key in PDFINFO_FACTS or not _:
            continue
        entries[key] = value.strip()
    return entries


def main():
    probe, path = sys.argv[1], sys.argv[2]
    password = []
    if "--password" in sys.argv:
        password = ["--password", sys.argv[sys.argv.index("--password") + 1]]
    differences = []
    count, pages = probe_pages(probe, path, password)
    theirs = qpdf_count(path, password)
    if theirs is not None and theirs != count:
        differences.append("page count %d, qpdf %d" % (count, theirs))
    poppler_count = pdfinfo_count(path, password)
    if poppler_count is not None and poppler_count != count:
        differences.append("page count %d, pdfinfo %d" % (count, poppler_count))
    if theirs is None and poppler_count is None:
        differences.append("neither qpdf nor pdfinfo reads the file")
    if "--pages-only" not in sys.argv:
        for index, (ours, poppler) in enumerate(zip(pages, pdfinfo_pages(path, password, count))):
            for key in ("media", "crop", "rot"):
                if ours[key] != poppler.get(key):
                    differences.append("page %d %s: %s, pdfinfo %s" % (index + 1, key, ours[key], poppler.get(key)))
        ours, poppler = probe_info(probe, path, password), pdfinfo_info(path, password)
        if ours != poppler:
            differences.append("info: %s, pdfinfo %s" % (ours, poppler))
    for line in differences:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
