#!/usr/bin/python3
"""compare_with_tools.py PDFPROBE MODE FILE [WORKDIR]: compares what pdfprobe
reads with qpdf, poppler and pikepdf. Exit status 0 when they agree; the
differences are printed otherwise.

  outline      pdfprobe outline      vs qpdf --json=2 --json-key=outlines
  attachments  pdfprobe attachments and extract vs pdfdetach -list / -saveall
  ocgs         pdfprobe ocgs         vs the default configuration (pikepdf)
               and what pdftoppm draws for each group's square"""
import json
import os
import subprocess
import sys


def probe(probe_path, *args):
    return subprocess.run([probe_path, *args], check=True, capture_output=True).stdout.decode()


def compare(ours, theirs, what):
    if ours == theirs:
        return 0
    print(f"{what} differ:\n ours:   {ours}\n theirs: {theirs}")
    return 1


def outline(probe_path, path):
    ours = [line.split("\t") for line in probe(probe_path, "outline", path).splitlines()]
    data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", path], check=True,
                                     capture_output=True).stdout)
    theirs = []

    def walk(items, depth):
        for item in items:
            page = item.get("destpageposfrom1") or 0
            theirs.append([str(depth), item["title"], "open" if item["open"] else "closed",
                           str(page) if page else "-"])
            walk(item.get("kids", []), depth + 1)

    walk(data["outlines"], 0)
    return compare(ours, theirs, "outline items")


def attachments(probe_path, path, work):
    listed = [line.split("\t") for line in probe(probe_path, "attachments", path).splitlines()]
    tool = subprocess.run(["pdfdetach", "-list", path], check=True, capture_output=True).stdout.decode()
    names = [line.split(": ", 1)[1] for line in tool.splitlines()[1:]]
    failures = compare([name for name, _ in listed], names, "attachment names")
    saved = os.path.join(work, "saved")
    os.makedirs(saved, exist_ok=True)
    subprocess.run(["pdfdetach", "-saveall", "-o", saved, path], check=True, capture_output=True)
    for name, size in listed:
        with open(os.path.join(saved, name), "rb") as f:
            expected = f.read()
        failures += compare(int(size), len(expected), f"size of {name}")
        target = os.path.join(work, "ours-" + name)
        probe(probe_path, "extract", path, name, target)
        with open(target, "rb") as f:
            failures += compare(f.read() == expected, True, f"extracted bytes of {name}")
    return failures


def drawn(path, work):
    """Whether the red (left) and blue (right) squares are drawn."""
    base = os.path.join(work, "page")
    subprocess.run(["pdftoppm", "-r", "36", "-singlefile", path, base], check=True)
    with open(base + ".ppm", "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]

    def pixel(x_pt, y_pt):
        x = int(x_pt / 200 * width)
        y = int((200 - y_pt) / 200 * height)
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])

    return {"Red square": pixel(50, 110) != (255, 255, 255), "Blue square": pixel(150, 110) != (255, 255, 255)}


def ocgs(probe_path, path, work):
    import pikepdf
    ours = {name: state for name, state in (line.split("\t") for line in probe(probe_path, "ocgs", path).splitlines())}
    with pikepdf.open(path) as pdf:
        oc = pdf.Root.OCProperties
        off = {str(g.Name) for g in oc.D.get("/OFF", [])}
        theirs = {str(g.Name): "OFF" if str(g.Name) in off else "ON" for g in oc.OCGs}
    failures = compare(ours, theirs, "default states")
    shown = {name: "ON" if visible else "OFF" for name, visible in drawn(path, work).items()}
    return failures + compare(ours, shown, "states against pdftoppm")


def main():
    probe_path, mode, path = sys.argv[1:4]
    work = sys.argv[4] if len(sys.argv) > 4 else os.path.dirname(path)
    if mode == "outline":
        return outline(probe_path, path)
    if mode == "attachments":
        return attachments(probe_path, path, work)
    if mode == "ocgs":
        return ocgs(probe_path, path, work)
    print("unknown mode", mode)
    return 2


if __name__ == "__main__":
    sys.exit(1 if main() else 0)
