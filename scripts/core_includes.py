"""What the PDF core's files include: shared by include-graph.py and
check-layers.py.

The core's areas are the folders of ZURA/src/oldcore/core/ (its tests folder
aside); its layers, their sub-layers and their areas are listed in that
folder's layers.txt. An #include is resolved as the compiler resolves it: a
quoted name first against the including file's folder, then every name
against the include roots that the core's CMakeLists.txt gives its layers.
Whatever the spelling, an include that reaches a core header counts for the
area that header is in.
"""
import collections
import os
import re

DEFAULT_CORE = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "ZURA", "src", "oldcore", "core")
# Where the core lies below the repository root (${CMAKE_SOURCE_DIR}).
CORE_FROM_ROOT = os.path.join("ZURA", "src", "oldcore", "core")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".inl")
_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# An include named by a macro: the check cannot tell where it leads, so only
# FreeType's own header macros (FT_FREETYPE_H ...), which name its public
# headers, are taken.
_MACRO_INCLUDE = re.compile(r"^\s*#\s*include\s+([A-Za-z_]\w*)")
_OUTSIDE_MACROS = re.compile(r"^FT_\w+_H$")
# The function tables' public headers, which sit above the core.
TABLES_FROM_ROOT = os.path.join("ZURA", "include")
_ROOTS = re.compile(r"\b(?:target_include_directories\(\s*zura_core[\w${}]*|include_directories\()([^)]*)\)")

Include = collections.namedtuple("Include", "area path number spelling target header fault")
Include.__doc__ = """One #include of a core header: the including file's area, path and
line number, the name as written (with its brackets or quotes), the area of
the header it reaches and that header's path, and what is wrong with the
spelling (None when it is the usual one)."""


def areas(core):
    return sorted(d for d in os.listdir(core)
                  if os.path.isdir(os.path.join(core, d)) and d != "tests")


def include_roots(core):
    """The folders the core's layers put on the include path, as its
    CMakeLists.txt names them."""
    core = os.path.abspath(core)
    root = core[:-len(CORE_FROM_ROOT)] if core.endswith(CORE_FROM_ROOT) else None
    with open(os.path.join(core, "CMakeLists.txt"), encoding="utf-8") as cmake:
        text = re.sub(r"#[^\n]*", "", cmake.read())
    folders = []
    for match in _ROOTS.finditer(text):
        for word in match.group(1).split():
            if word in ("PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"):
                continue
            word = word.replace("${CMAKE_CURRENT_SOURCE_DIR}", core)
            if "${CMAKE_SOURCE_DIR}" in word:
                if root is None:
                    continue
                word = word.replace("${CMAKE_SOURCE_DIR}", root.rstrip(os.sep))
            if "$" in word:
                continue  # a generated folder: no core header is there
            folders.append(os.path.normpath(os.path.join(core, word)))
    return folders


def _resolve(including, bracket, name, roots):
    """The file an #include reaches, or None (a system or outside header)."""
    candidates = [os.path.dirname(including)] if bracket == '"' else []
    for folder in candidates + roots:
        path = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(path):
            return path
    return None


def _named_header(core, known, name):
    """A core header that the name ends with, as "area/...": what an include
    reaches under an include root that is not the core's own."""
    parts = os.path.normpath(name).split(os.sep)
    for start in range(len(parts) - 1):
        if parts[start] in known and os.path.isfile(os.path.join(core, *parts[start:])):
            return os.path.join(core, *parts[start:])
    return None


def _spelling_fault(core, including, bracket, name, header):
    """Core headers are named in quotes from the include root ("area/Name.h"),
    or by their bare name from their own folder."""
    usual = os.path.relpath(header, core).replace(os.sep, "/")
    own_folder = os.path.dirname(including) == os.path.dirname(header) and name == os.path.basename(header)
    if bracket == '"' and (name == usual or own_folder):
        return None
    return f'spell it "{usual}"'


def _sources(core):
    known = set(areas(core))
    for area in sorted(known):
        for folder, _, files in sorted(os.walk(os.path.join(core, area))):
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield area, os.path.join(folder, name)


def includes(core, every=False):
    """Yields an Include for every #include of another area's header in the
    core's sources (every=True: of any core header, its own area's too)."""
    core = os.path.normpath(os.path.abspath(core))
    known = set(areas(core))
    roots = include_roots(core)
    for area, path in _sources(core):
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = _INCLUDE.match(line)
                if not match:
                    continue
                bracket, written = match.groups()
                header = _resolve(path, bracket, written, roots)
                if header is None or os.path.commonpath([header, core]) != core:
                    # Not found, or outside the core: a name that still ends
                    # in a core header's path reaches it once some root
                    # leads there.
                    header = _named_header(core, known, written)
                if header is None:
                    continue
                target = os.path.relpath(header, core).split(os.sep, 1)[0]
                if target not in known:
                    continue
                if target == area and not every:
                    continue
                spelling = f"<{written}>" if bracket == "<" else f'"{written}"'
                yield Include(area, path, number, spelling, target, header,
                              _spelling_fault(core, path, bracket, written, header))


def upward_faults(core):
    """Includes that no layer rule can place or that leave the core
    upwards: an include named by a macro (other than an outside library's
    own header macros), and one that reaches the function tables' public
    headers, however it is spelt. Yields (path, line number, fault)."""
    core = os.path.normpath(os.path.abspath(core))
    root = core[:-len(CORE_FROM_ROOT)] if core.endswith(CORE_FROM_ROOT) else None
    tables = os.path.join(root, TABLES_FROM_ROOT) if root else None
    roots = include_roots(core)
    for _, path in _sources(core):
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                macro = _MACRO_INCLUDE.match(line)
                if macro:
                    if not _OUTSIDE_MACROS.match(macro.group(1)):
                        yield path, number, f"includes {macro.group(1)}: name the header, not a macro"
                    continue
                match = _INCLUDE.match(line)
                if not match or tables is None:
                    continue
                bracket, written = match.groups()
                header = _resolve(path, bracket, written, roots)
                if header is None and os.path.isfile(os.path.join(tables, written)):
                    header = os.path.join(tables, written)
                if header and os.path.commonpath([os.path.abspath(header), tables]) == tables:
                    yield path, number, (f"includes {written}: the function tables' public headers are "
                                         "above the core")


def edges(core):
    """area -> Counter of the areas it includes."""
    graph = collections.defaultdict(collections.Counter)
    for include in includes(core):
        graph[include.area][include.target] += 1
    return graph


def levels(core):
    """The layers and sub-layers lowest first, as (level, layer, [areas])
    triples: a layer split into sub-layers gives one triple per sub-layer,
    named "layer/sub-layer"; any other gives one named after the layer."""
    result = []
    with open(os.path.join(core, "layers.txt"), encoding="utf-8") as listing:
        for line in listing:
            line = line.split("#", 1)[0].strip()
            if line:
                name, _, members = line.partition(":")
                name = name.strip()
                result.append((name, name.split("/", 1)[0], members.split()))
    return result


def layers(core):
    """The layers lowest first, as (name, [areas]) pairs."""
    result = []
    for _, layer, members in levels(core):
        if result and result[-1][0] == layer:
            result[-1][1].extend(members)
        else:
            result.append((layer, list(members)))
    return result
