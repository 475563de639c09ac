#!/usr/bin/python3
"""Judges `pdfprobe shadings` and the saving of shadings and patterns.

shadings_oracle.py PDFPROBE WORKDIR [FILE...]

Makes the ghostscript and cairo fixtures (make_shading_fixtures.py) and a
copy of the ghostscript one whose shadings and shading patterns are direct
objects, then for each file and any FILE given:
- the lines of `pdfprobe shadings` equal those computed here with pikepdf:
  type, bounding box and, for meshes, the vertices of the triangle strip or
  the patches, counted from the decoded stream and the bit sizes;
- after `pdfprobe redraw` (the content parsed and written back with its
  resources), every shading and pattern entry of every page names the same
  object, and `qpdf --show-object` shows each such object unchanged.
Prints what differs and exits 1 when anything does."""
import os
import subprocess
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_shading_fixtures  # noqa: E402

COMPONENTS = {"/DeviceGray": 1, "/G": 1, "/DeviceRGB": 3, "/RGB": 3, "/DeviceCMYK": 4, "/CMYK": 4,
              "/CalGray": 1, "/CalRGB": 3, "/Lab": 3, "/Indexed": 1, "/I": 1, "/Separation": 1}


def component_count(space):
    if space is None:
        return 1
    if isinstance(space, pikepdf.Name):
        return COMPONENTS.get(str(space), 0)
    family = str(space[0])
    if family == "/ICCBased":
        return int(space[1].get("/N", 0))
    if family == "/DeviceN":
        return len(space[1])
    return COMPONENTS.get(family, 0)


class Bits:
    def __init__(self, data):
        self.data = data
        self.position = 0

    def left(self):
        return len(self.data) * 8 - self.position

    def byte_position(self):
        return (self.position + 7) // 8

    def align(self):
        self.position = (self.position + 7) // 8 * 8

    def read(self, count):
        if count < 1 or count > 32 or count > self.left():
            return None
        value = 0
        for _ in range(count):
            byte = self.data[self.position // 8]
            value = (value << 1) | ((byte >> (7 - self.position % 8)) & 1)
            self.position += 1
        return value

    def skip(self, count):
        if count > self.left():
            return False
        self.position += count
        return True


def mesh_count(shading, kind):
    """The vertices of the strip (4, 5) or the patches (6, 7) the stream holds."""
    bpc = int(shading.BitsPerCoordinate)
    bpcomp = int(shading.BitsPerComponent)
    bpf = int(shading.get("/BitsPerFlag", 0))
    n = 1 if "/Function" in shading else component_count(shading.get("/ColorSpace"))
    bits = Bits(shading.read_bytes())
    vertex = 2 * bpc + n * bpcomp
    if kind == 4:
        strip, triangle = 0, False
        while bits.byte_position() < len(bits.data):
            bits.align()
            flag = bits.read(bpf)
            if flag is None:
                break
            if flag > 2:
                continue
            if flag and triangle:
                if not bits.skip(vertex):
                    break
                strip += 1 if flag == 1 else 4
                continue
            whole = bits.skip(vertex)
            for _ in range(2):
                bits.align()
                whole = whole and bits.read(bpf) is not None and bits.skip(vertex)
            if not whole:
                break
            strip += 5 if strip else 3
            triangle = True
        return strip
    if kind == 5:
        per_row = int(shading.VerticesPerRow)
        rows = 0
        while bits.byte_position() < len(bits.data):
            bits.align()
            if not bits.skip(per_row * vertex):
                break
            rows += 1
        return (rows - 1) * (2 * per_row + 2) if rows > 1 else 0
    patches = 0
    while bits.byte_position() < len(bits.data):
        bits.align()
        flag = bits.read(bpf)
        if flag is None:
            break
        if flag > 3 or patches == 0:
            flag = 0
        points = (12 if flag == 0 else 8) + (4 if kind == 7 else 0)
        colours = 4 if flag == 0 else 2
        if not bits.skip(points * 2 * bpc + colours * n * bpcomp):
            break
        patches += 1
    return patches


def number(value):
    return float(value)


def bounding_box(shading, kind):
    box = [0.0, 0.0, 0.0, 0.0]
    if "/BBox" in shading:
        x1, y1, x2, y2 = (number(v) for v in list(shading.BBox)[:4])
        box = [min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)]
    elif kind != 1:
        return box
    if kind == 1 and "/Matrix" in shading:
        a, b, c, d, e, f = (number(v) for v in shading.Matrix)
        corners = [(box[0], box[1]), (box[0], box[3]), (box[2], box[3]), (box[2], box[1])]
        xs = [a * x + c * y + e for x, y in corners]
        ys = [b * x + d * y + f for x, y in corners]
        box = [min(xs), min(ys), max(xs), max(ys)]
    return box


class Expected:
    def __init__(self, page_number):
        self.page = page_number
        self.lines = []
        self.printed = set()
        self.visited = set()

    def shading(self, shading):
        number = shading.objgen[0]
        if number and number in self.printed:
            return
        self.printed.add(number)
        kind = int(shading.ShadingType)
        fields = [self.page, number, kind] + bounding_box(shading, kind)
        if kind >= 4:
            fields.append(mesh_count(shading, kind))
        self.lines.append(fields)

    def walk(self, resources):
        if resources is None:
            return
        for _, shading in sorted(resources.get("/Shading", {}).items()):
            self.shading(shading)
        for _, pattern in sorted(resources.get("/Pattern", {}).items()):
            kind = int(pattern.get("/PatternType", 0))
            if kind == 2 and "/Shading" in pattern:
                self.shading(pattern.Shading)
            elif kind == 1 and self.first_visit(pattern):
                self.walk(pattern.get("/Resources"))
        for _, xobject in sorted(resources.get("/XObject", {}).items()):
            if xobject.get("/Subtype") == "/Form" and self.first_visit(xobject):
                self.walk(xobject.get("/Resources"))

    def first_visit(self, obj):
        number = obj.objgen[0]
        if number and number in self.visited:
            return False
        self.visited.add(number)
        return True


def expected_lines(path):
    lines = []
    with pikepdf.open(path) as pdf:
        for index, page in enumerate(pdf.pages):
            walker = Expected(index + 1)
            walker.walk(page.obj.get("/Resources"))
            lines.extend(walker.lines)
    return lines


def parse_probe(text):
    lines = []
    for line in text.splitlines():
        parts = line.split()
        fields = [int(parts[0]), int(parts[1]), int(parts[2])] + [float(v) for v in parts[3:7]]
        if len(parts) > 7:
            fields.append(int(parts[7]))
        lines.append(fields)
    return lines


def same_line(ours, theirs):
    if len(ours) != len(theirs) or ours[:3] != theirs[:3] or ours[7:] != theirs[7:]:
        return False
    return all(abs(a - b) <= 1e-3 * max(1.0, abs(b)) for a, b in zip(ours[3:7], theirs[3:7]))


def compare_listing(probe, path, problems):
    result = subprocess.run([probe, "shadings", path], capture_output=True, text=True)
    if result.returncode != 0:
        problems.append(f"{path}: pdfprobe shadings failed: {result.stderr}")
        return
    ours = sorted(parse_probe(result.stdout))
    theirs = sorted(expected_lines(path))
    if not theirs:
        problems.append(f"{path}: the fixture holds no shading")
    if len(ours) != len(theirs) or not all(same_line(a, b) for a, b in zip(ours, theirs)):
        problems.append(f"{path}: pdfprobe shadings\n  ours:   {ours}\n  pikepdf: {theirs}")


def resource_entries(path):
    """Per page, each shading and pattern name with its object number and
    the unparsed object (a direct object, or what qpdf shows for the
    number)."""
    entries = {}
    with pikepdf.open(path) as pdf:
        for index, page in enumerate(pdf.pages):
            resources = page.obj.get("/Resources", {})
            for category in ("/Shading", "/Pattern"):
                for name, value in resources.get(category, {}).items():
                    number = value.objgen[0]
                    shown = show_object(path, number) if number else bytes(value.unparse(resolved=True))
                    entries[(index, category, name)] = (number, shown)
    return entries


def show_object(path, number):
    result = subprocess.run(["qpdf", "--show-object=%d" % number, "--filtered-stream-data", path],
                            capture_output=True)
    dictionary = subprocess.run(["qpdf", "--show-object=%d" % number, path], capture_output=True)
    return dictionary.stdout + result.stdout


def compare_resave(probe, path, workdir, problems):
    out = os.path.join(workdir, "redrawn-" + os.path.basename(path))
    result = subprocess.run([probe, "redraw", path, out], capture_output=True, text=True)
    if result.returncode != 0:
        problems.append(f"{path}: pdfprobe redraw failed: {result.stderr}")
        return
    before = resource_entries(path)
    after = resource_entries(out)
    if not before:
        problems.append(f"{path}: no shading or pattern entries")
    for key, (number, shown) in before.items():
        if key not in after:
            problems.append(f"{path}: {key} lost on saving")
        elif after[key] != (number, shown):
            problems.append(f"{path}: {key} changed on saving: {after[key][0]} against {number}")


def make_direct_copy(source, target):
    """The fixture with every function-based shading and every shading
    pattern copied into the page's resources as direct objects."""
    with pikepdf.open(source) as pdf:
        for page in pdf.pages:
            resources = page.obj.Resources
            for category in ("/Shading", "/Pattern"):
                holder = resources.get(category)
                if holder is None:
                    continue
                for name in list(holder.keys()):
                    value = holder[name]
                    if isinstance(value, pikepdf.Dictionary) and not isinstance(value, pikepdf.Stream):
                        if category == "/Shading" and int(value.ShadingType) > 3:
                            continue
                        holder[name] = pikepdf.Dictionary(value)
        pdf.save(target)


def main():
    probe, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)
    make_shading_fixtures.main_into(workdir)
    direct = os.path.join(workdir, "gs-shfill-direct.pdf")
    make_direct_copy(os.path.join(workdir, "gs-shfill.pdf"), direct)
    files = [os.path.join(workdir, "gs-shfill.pdf"), os.path.join(workdir, "cairo-gradients.pdf"), direct]
    problems = []
    for path in files + sys.argv[3:]:
        compare_listing(probe, path, problems)
    for path in files:
        compare_resave(probe, path, workdir, problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
