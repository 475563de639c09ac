#!/usr/bin/python3
"""Checks that the framework side's layers only reach downwards.

Lowest first: Platform (our layers of outside components and the interface
headers of the services), Support (the service-object framework and the
support library), Services (the service modules built on the framework),
App (the modules) and, beside App, Converters (the converter framework and
modules). The PDF core stands beside Support; the modules of Services and App
may use only its public interface (ZURA/include), never its internals. The
converters carry the core compiled in: they may include and link all of it.

Faults, for files under Platform/, Support/, Services/, App/ and Converters/:
- a file includes a header of a layer above its own (Support's test helpers,
  Support/tests, count as Support);
- any file outside Support includes a header under Support/src, which is
  private to Support's own targets;
- a Platform file includes a core header, or a Services or App file one
  outside the core's public interface;
- a CMake target reaches upwards by its links in the same way, or adds a
  src/ folder to its public include path.
Prints every fault and exits 1 when there is any.

  scripts/check-framework-layers.py [repository-root]
  scripts/check-framework-layers.py --self-test [repository-root]
With --self-test the check runs on a copy of the tree, first as it is (it
must pass), then with one upward reach planted at a time (each must fail).
"""
import contextlib
import io
import os
import re
import shutil
import sys
import tempfile

# The core's public interface: a folder of headers meant for modules (the
# function tables' C headers).
CORE_PUBLIC = "ZURA/include"
CORE_PUBLIC_TARGETS = {"zura_core_public"}
CORE_ROOTS = ("ZURA/src/oldcore/core",)

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
# An include line, found in a whole file's text.
INCLUDE_LINE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.M)
LAYERS = ("Platform", "Support", "Services", "App", "Converters", "ZURA")
# The rank of each kind of header classify() tells apart: a file includes
# only headers of its own rank or below. ZURA/ outside the core (the
# document-model module and the function tables' headers) stands beside
# Support, over the core; its programs (ZURA/tools: zura and the core's
# driver) stand above every layer and may use each one's public headers.
RANK = {"Platform": 0, "Support": 1, "SupportTests": 1, "SupportPrivate": 1, "ZURA": 1, "Services": 2, "App": 3,
        "Converters": 3, "Tools": 4}


def area_of(relative):
    relative = relative.replace(os.sep, "/")
    top = relative.split("/", 1)[0]
    if top == "ZURA":
        if relative.startswith("ZURA/tools/"):
            return "Tools"
        if any(relative.startswith(core + "/") or relative == core for core in CORE_ROOTS):
            return None  # the core's own layers are scripts/check-layers.py's
        return "ZURA"
    return top if top in LAYERS else None


def include_roots(root):
    """The public include folders of each layer, and Support's private ones."""
    roots = {"Platform": [], "Support": [], "Services": [], "App": [], "Converters": [], "SupportPrivate": [],
             "SupportTests": []}
    for layer in ("Platform", "Services"):
        top = os.path.join(root, layer)
        for name in sorted(os.listdir(top)) if os.path.isdir(top) else ():
            for sub in ("include", "tests/include"):
                folder = os.path.join(top, name, sub)
                if os.path.isdir(folder):
                    roots[layer].append(folder)
    roots["Support"].append(os.path.join(root, "Support/include"))
    roots["SupportPrivate"].append(os.path.join(root, "Support/src"))
    for folder, _, _ in os.walk(os.path.join(root, "Support/src")):
        roots["SupportPrivate"].append(folder)
    roots["SupportTests"].append(os.path.join(root, "Support/tests"))
    roots["App"].append(os.path.join(root, "App/include"))
    roots["Converters"].append(os.path.join(root, "Converters/include"))
    return roots


def core_areas(root):
    names = {"core", "oldcore"}
    core = os.path.join(root, CORE_ROOTS[0])
    if os.path.isdir(core):
        names.update(n for n in os.listdir(core) if os.path.isdir(os.path.join(core, n)))
    return names


def place_of(root, path):
    """Which kind of header a file is, by where it lies."""
    found = os.path.relpath(path, root).replace(os.sep, "/")
    if found.startswith(CORE_PUBLIC + "/"):
        return "CorePublic"
    if any(found.startswith(core + "/") for core in CORE_ROOTS):
        return "Core"
    if found.startswith("Support/src/"):
        return "SupportPrivate"
    if found.startswith("Support/tests/"):
        return "SupportTests"
    return area_of(found)


def classify(root, roots, areas, including, target):
    """Which layer's header an include names: a key of roots, "Core",
    "CorePublic", or None (its own folder, the system, an outside library)."""
    key = (os.path.dirname(including), target)
    if key not in _KIND_FROM_FOLDER:
        _KIND_FROM_FOLDER[key] = classify_from_folder(root, roots, areas, including, target)
    return _KIND_FROM_FOLDER[key]


_KIND_FROM_FOLDER = {}


def classify_from_folder(root, roots, areas, including, target):
    if os.path.isfile(os.path.join(os.path.dirname(including), target)):
        # A name found from the including file's folder counts for the
        # folder it lands in, so "../../Support/include/..." is judged as
        # the Support header it reaches.
        return place_of(root, os.path.normpath(os.path.join(os.path.dirname(including), target)))
    key = (root, target)
    if key not in _KIND_OF_TARGET:
        _KIND_OF_TARGET[key] = classify_by_name(root, roots, areas, target)
    return _KIND_OF_TARGET[key]


# What a name on the include paths reaches depends only on the name: looked
# up once per name rather than once per include line (the tree has thousands
# of include lines and a few hundred folders on the paths).
_KIND_OF_TARGET = {}


def classify_by_name(root, roots, areas, target):
    if os.path.isfile(os.path.join(root, CORE_PUBLIC, target)):
        return "CorePublic"
    for kind in ("Platform", "Support", "Services", "App", "Converters", "SupportTests", "SupportPrivate"):
        for folder in roots[kind]:
            if os.path.isfile(os.path.join(folder, target)):
                return kind
    first = target.split("/", 1)[0]
    if "/" in target and first in areas:
        return "Core"
    for core in CORE_ROOTS:
        if os.path.isfile(os.path.join(root, core, target)):
            return "Core"
    return None


def include_faults(root):
    faults = []
    roots = include_roots(root)
    areas = core_areas(root)
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                own = area_of(relative)
                if own is None:
                    continue
                for number, target in includes_of(path):
                    kind = classify(root, roots, areas, path, target)
                    fault = include_fault(own, relative, kind)
                    if fault:
                        faults.append(f"{relative}:{number}: includes {target}: {fault}")
    return faults


# A file's includes, read again only when the file changed (the self-test
# checks one copy of the tree once per planted line).
_INCLUDES_OF = {}


def includes_of(path):
    status = os.stat(path)
    key = (path, status.st_size, status.st_mtime_ns)
    if key not in _INCLUDES_OF:
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        _INCLUDES_OF[key] = [(text.count("\n", 0, match.start()) + 1, match.group(2))
                             for match in INCLUDE_LINE.finditer(text)]
    return _INCLUDES_OF[key]


def include_fault(layer, relative, kind):
    if kind is None or kind == "CorePublic":
        return None
    if kind == "SupportPrivate" and layer != "Support":
        return "a private header of Support (Support/src)"
    if kind == "Core":
        if layer == "Platform":
            return "Platform is below the core"
        if layer in ("Services", "App"):
            return f"{layer} modules use only the core's public interface ({CORE_PUBLIC})"
        return None
    if RANK[kind] > RANK[layer]:
        return f"{layer} is below {kind.replace('Tests', '').replace('Private', '')}"
    return None


# --- CMake ---

DEFINE = re.compile(r"\b(add_library|add_executable|zura_add_module|zura_add_test|zura_add_fuzzer)\(\s*([A-Za-z0-9_]+)")
LINK = re.compile(r"\btarget_link_libraries\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)
HELPER = re.compile(r"\b(zura_add_module|zura_add_test|zura_add_fuzzer)\(\s*([A-Za-z0-9_${}]+)([^)]*)\)", re.S)
INCLUDES = re.compile(r"\btarget_include_directories\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)
KEYWORD = {"PUBLIC", "PRIVATE", "INTERFACE", "SOURCES", "LIBS", "LABELS", "DEPENDS", "ISOLATE", "SHARDS",
           "CORPUS", "TSAN"}


def cmake_files(root, layer):
    for folder, _, files in os.walk(os.path.join(root, layer)):
        for name in sorted(files):
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(folder, name)


def read_cmake(path):
    with open(path, encoding="utf-8") as cmake:
        return re.sub(r"#[^\n]*", "", cmake.read())


def links_of(text):
    """(target, [linked names]) for every link statement of a CMake file."""
    for match in LINK.finditer(text):
        yield match.group(1), match.group(2).split()
    for match in HELPER.finditer(text):
        words = match.group(3).split()
        if "LIBS" in words:
            libs = []
            for word in words[words.index("LIBS") + 1:]:
                if word in KEYWORD:
                    break
                libs.append(word)
            yield match.group(2), libs


def cmake_faults(root):
    faults = []
    layer_of_target = {}
    texts = {}
    for top in LAYERS:
        for path in cmake_files(root, top):
            layer = area_of(os.path.relpath(path, root))
            if layer is None:
                continue
            text = read_cmake(path)
            texts[path] = (layer, text)
            for _, name in DEFINE.findall(text):
                layer_of_target[name] = layer
    for path, (layer, text) in texts.items():
        where = os.path.relpath(path, root)
        for target, libs in links_of(text):
            for lib in libs:
                other = layer_of_target.get(lib)
                if lib.startswith("zura_core") and lib not in CORE_PUBLIC_TARGETS:
                    other = "Core"
                if other == "Core":
                    if layer == "Platform":
                        faults.append(f"{where}: {target} links {lib}: Platform is below the core")
                    elif layer in ("Services", "App"):
                        faults.append(f"{where}: {target} links {lib}: {layer} modules link only the core's "
                                      f"public interface")
                elif other is not None and RANK[other] > RANK[layer]:
                    faults.append(f"{where}: {target} links {lib}: {layer} is below {other}")
        for match in INCLUDES.finditer(text):
            scope = None
            for word in match.group(2).split():
                if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                    scope = word
                elif scope in ("PUBLIC", "INTERFACE") and re.search(r"(^|/)src(/|$)", word):
                    faults.append(f"{where}: {match.group(1)} puts {word} on its users' include path")
    return faults


def check(root):
    faults = include_faults(root) + cmake_faults(root)
    if faults:
        print(f"{len(faults)} upward reach(es) in the framework's layers:")
        for fault in faults:
            print(f"  {fault}")
        return 1
    print("framework layers: Platform < Support < Services < App and Converters, Services and App over the "
          "core's public interface; nothing reaches upwards")
    return 0


# --- Self-test ---

# (file to change, line to add, text the report must hold)
PLANTED = (
    ("Platform/charsetkit/src/Utf.cpp", "#include <service-common/ServiceObject.h>",
     "Platform/charsetkit/src/Utf.cpp:"),
    ("Platform/atom/src/Atoms.cpp", "#include <task/Task.h>", "Platform/atom/src/Atoms.cpp:"),
    ("Services/services/src/KnownFolders.cpp", "#include <support-proxy/SingletonStorage.h>",
     "a private header of Support"),
    ("Platform/graphics/src/Bitmap.cpp", "#include <service-common/ServiceObject.h>",
     "Platform/graphics/src/Bitmap.cpp:"),
    ("Platform/settings/include/settings/SLSettings.h", "#include <services/Xdg.h>", "Platform is below Services"),
    ("Support/src/support-proxy/Settings.cpp", "#include <services/ServiceSupport.h>", "Support is below Services"),
    ("Services/logger/src/LoggerServiceImpl.cpp", "#include <task/Task.h>", "Services is below App"),
    ("Services/graphics/src/GraphicsService.cpp", '#include "cos/PDFObject.h"', "core's public interface"),
    ("App/src/jobrunner/src/WorkerPool.cpp", '#include "support-proxy/SingletonStorage.h"',
     "a private header of Support"),
    ("Support/src/service-common/Registration.cpp", "#include <commands-manager/details/Command.h>",
     "Support is below App"),
    ("App/src/jobbuilder/src/TasksRepositoryImpl.cpp", '#include "cos/PDFObject.h"',
     "core's public interface"),
    ("Platform/charsetkit/CMakeLists.txt", "target_link_libraries(charsetkit PRIVATE service_common)",
     "charsetkit links service_common"),
    ("Support/CMakeLists.txt", "target_link_libraries(service_common PUBLIC app_interfaces)",
     "service_common links app_interfaces"),
    ("Platform/graphics/CMakeLists.txt", "target_link_libraries(graphics PRIVATE service_common)",
     "graphics links service_common"),
    ("Support/src/support-proxy/CMakeLists.txt", "target_link_libraries(support_proxy PRIVATE settings_store)",
     "support_proxy links settings_store"),
    ("App/src/jobrunner/CMakeLists.txt", "target_link_libraries(jobrunner_core PRIVATE zura_core_model)",
     "jobrunner_core links zura_core_model"),
    ("App/src/actionstack/CMakeLists.txt",
     "target_include_directories(actionstack_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)",
     "on its users' include path"),
    ("Support/src/support-proxy/Settings.cpp", "#include <converter/BaseConverter.h>", "Support is below Converters"),
    ("Services/graphics/CMakeLists.txt", "target_link_libraries(graphics_service PRIVATE converter_framework)",
     "graphics_service links converter_framework"),
    ("Platform/charsetkit/src/Utf.cpp", '#include "../../../Support/include/service-common/ServiceObject.h"',
     "Platform is below Support"),
    ("ZURA/src/Docgraph/Module.cpp", "#include <folioin/FolioinConverterService.h>", "ZURA is below Converters"),
    ("ZURA/src/Docgraph/Module.cpp", "#include <task/Task.h>", "ZURA is below App"),
    ("ZURA/include/ZURA/HFTSlots.h", "#include <services/Xdg.h>", "ZURA is below Services"),
    ("Services/logger/src/LoggerServiceImpl.cpp", '#include "../../../App/include/task/Task.h"',
     "Services is below App"),
)


def copy_tree(root, copy):
    core_top = os.path.join(root, CORE_ROOTS[0])
    for layer in LAYERS:
        # The core's own folder is copied below, headers only.
        shutil.copytree(os.path.join(root, layer), os.path.join(copy, layer), ignore=lambda folder, names: [
            n for n in names if os.path.join(folder, n) == core_top or n == "build"])
    # The core's headers tell its includes apart; its sources are not read.
    for core in CORE_ROOTS[:1]:
        shutil.copytree(os.path.join(root, core), os.path.join(copy, core),
                        ignore=lambda folder, names: [n for n in names if os.path.isfile(os.path.join(folder, n))
                                                      and not n.endswith(".h")])


def run(copy):
    # In this process: what a name on the include paths reaches is looked up
    # once for the copy and holds for every planted line (a plant changes a
    # file's text, not which files exist).
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        code = check(copy)
    return code, output.getvalue()


def self_test(root):
    failures = []
    with tempfile.TemporaryDirectory(prefix="framework-layers-") as temp:
        copy = os.path.join(temp, "tree")
        copy_tree(root, copy)
        code, output = run(copy)
        if code != 0:
            print("the unchanged tree fails the check:\n" + output)
            return 1
        for relative, line, expected in PLANTED:
            path = os.path.join(copy, relative)
            with open(path, encoding="utf-8") as original:
                kept = original.read()
            with open(path, "w", encoding="utf-8") as planted:
                planted.write(line + "\n" + kept)
            code, output = run(copy)
            with open(path, "w", encoding="utf-8") as restored:
                restored.write(kept)
            if code != 1 or expected not in output:
                failures.append(f"{relative} with '{line}': exit {code}, expected exit 1 naming "
                                f"'{expected}'\n{output}")
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"self-test: the tree passes; each of {len(PLANTED)} planted upward reaches fails")
    return 0


def main(argv):
    args = [a for a in argv if a != "--self-test"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    if "--self-test" in argv:
        return self_test(root)
    return check(root)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
