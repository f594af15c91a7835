#!/usr/bin/env python3
"""The layers of src/ look down only: no source includes a header of a subsystem above its own,
and the program starts the subsystems as one line each, in the layer order.

    check_layers.py <source root>

Walks every '#include "…"' and '#include <…>' line of the .h/.cpp files under <root>/src, sub-folders included, and
finds the header it names as the include path does: beside the including file first (a path
relative to it), else a header at that path in a folder of the including file's own layer (its
library's folders come first on its include path), else every header of src/ at that path in any
folder. Two headers of one name are so told apart by the including file's folder and by the
include's own path ("ui/ReadTableUnit.h"). An include of which every candidate lies in a higher
layer is printed as "<file>:<line>: includes <header> of <layer> above <own layer>" and the exit
code is 1. Names found nowhere under src/ (Qt, the system, generated headers) are left alone.

src/app/main.cpp holds one registration line ("    Register<Folder>();") per subsystem folder of
src/ other than app, in the order of LAYERS; a missing, extra, repeated or misplaced line is
printed with what was expected.

The CMakeLists.txt files under src/ are held to the same order: a library of a subsystem names
(links, reads properties of) only libraries of its own or lower subsystems; an upward name is
printed as "<file>:<line>: names <library> of <subsystem> above <own subsystem>".

The root CMakeLists.txt adds the subsystems' folders (VEX_FOLDERS) in the same order, every
folder of src/ with a CMakeLists.txt (app aside) once; a folder out of order, missing or repeated
is printed with the order expected.

A layer is the first folder below src/ (its subsystem), in the order of LAYERS below, except in
the subsystems of several libraries, where each folder of SUBLAYERS is a layer of its own inside
the subsystem ("documents/common", what both invoice kinds share, below "documents/incoming"
below "documents/outgoing"; "marking/client" below "marking/windows"; the four report folders in
their order) and the subsystem's own files outside them stand above them all. A folder outside
that order is printed as such.

The data module's header src/core/DM.h keeps to the module's connections, settings and session:
it includes only the headers of DATA_MODULE_HEADERS (and headers not ours, Qt's); the services
the module carries (devices, stock, numbering, lookups, marks …) have headers of their own that
their users include. Any other include of DM.h is printed as
"src/core/DM.h:<line>: includes <header>, not one of the data module's own headers". Those
services are the classes DM.h declares ahead; a source that defines one of them or its members
is handed what it uses and never includes DM.h, else "<file>:<line>: includes DM.h in a source of
<service>, a service of the data module …" is printed. Run by CTest (layers.*, tests/cmake/CMakeLists.txt).
"""
import collections
import functools
import os
import re
import sys

# Lowest first: each subsystem may include its own headers and those of the subsystems before it.
LAYERS = (
    "foundation data grids channels core scripting printing charts shell references goods "
    "settlements marking registers purchasing reports documents exchange stock retail clients app"
).split()

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


# Subsystems of several libraries, each its own layer inside the subsystem, lowest first; the
# subsystem's own files outside them (its start-up) stand above them all. A folder of such a
# subsystem that is not listed here is outside the layer order.
SUBLAYERS = {
    "documents": ["common", "incoming", "outgoing"],
    "marking": ["client", "windows"],
    "reports": ["summaries", "cross", "turnover_storages", "turnover_suppliers"],
}


def subsystem(src, path):
    return os.path.relpath(path, src).split(os.sep)[0]


@functools.lru_cache(maxsize=None)
def unit(src, path):
    """The layer a file under src belongs to: its subsystem, or "subsystem/folder" inside one of
    SUBLAYERS ("documents/outgoing"); None for a folder outside the layer order."""
    parts = (path[len(src) + 1:] if path.startswith(src + os.sep) else os.path.relpath(path, src)).split(os.sep)
    if parts[0] not in LAYERS:
        return None
    if parts[0] in SUBLAYERS and len(parts) > 2:
        if parts[1] not in SUBLAYERS[parts[0]]:
            return None
        return parts[0] + "/" + parts[1]
    return parts[0]


def unit_rank(name):
    """The place of a layer in the order, comparable across subsystems."""
    top, _, sub = name.partition("/")
    subs = SUBLAYERS.get(top, [])
    return (LAYERS.index(top), subs.index(sub) if sub else len(subs))


def resolve(src, path, header, by_name, files):
    """The headers of src/ an include of header in path may name, as the compiler's include path
    finds them: beside the including file; else a header at that path under a folder of the
    including file's own layer (its library's folders come first on its include path); else every
    header at that path under any folder of src/ (an include folder of some library). An empty
    list for a header that is not ours."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
    if beside in files:
        return [beside]
    rel = os.path.normpath(header)
    if rel.startswith("src" + os.sep) and os.path.join(os.path.dirname(src), rel) in files:
        return [os.path.join(os.path.dirname(src), rel)]
    suffix = os.sep + rel
    targets = [t for t in by_name.get(os.path.basename(header), []) if t.endswith(suffix)]
    own = unit(src, path)
    mine = [t for t in targets if unit(src, t) == own]
    return mine or targets


# The include lines of a file by its path, modification time and size: the planted-fault test
# checks one tree many times.
_INCLUDES = {}


def includes_of(path):
    """The '#include "…"' and '#include <…>' lines of a file as (line number, header): an angle
    include of a project path (<src/…> or a header of ours by name) is found like a quoted one."""
    st = os.stat(path)
    key = (path, st.st_mtime_ns, st.st_size)
    if key not in _INCLUDES:
        found = []
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    found.append((number, m.group(1) or m.group(2)))
        _INCLUDES[key] = found
    return _INCLUDES[key]


def upward_includes(root):
    """The upward includes under root/src as (file, line number, header, its layer, own layer);
    a file outside the layer order as (file, 0, "", its folder, "a folder outside the layer order")."""
    root = os.path.abspath(root)
    src = os.path.join(root, "src")
    by_name = collections.defaultdict(list)
    sources = []
    files = set()
    for folder, _, names in os.walk(src):
        for name in names:
            path = os.path.join(folder, name)
            files.add(path)
            if name.endswith((".h", ".hpp")):
                by_name[name].append(path)
            if name.endswith(SOURCE_SUFFIXES):
                sources.append(path)
    found = []
    for path in sorted(sources):
        own = unit(src, path)
        if own is None:
            parts = os.path.relpath(path, src).split(os.sep)
            folder = "/".join(parts[:2] if parts[0] in SUBLAYERS else parts[:1])
            found.append((os.path.relpath(path, root), 0, "", folder, "a folder outside the layer order"))
            continue
        for number, header in includes_of(path):
            layers = {unit(src, t) for t in resolve(src, path, header, by_name, files)}
            layers.discard(None)
            # Of several candidates the compiler takes one the file's libraries can reach:
            # upward only when every one lies above.
            if layers and all(unit_rank(l) > unit_rank(own) for l in layers):
                found.append((os.path.relpath(path, root), number, header, "/".join(sorted(layers)), own))
    return found


LIBRARY_DEFINITION = re.compile(r"\b(vex_add_subsystem|add_library)\(\s*(\w+)")
LIBRARY_NAME = re.compile(r"\bvex_\w+")


def upward_links(root):
    """The upward library names of the CMakeLists.txt under root/src as (file, line, library,
    its subsystem, own subsystem)."""
    root = os.path.abspath(root)
    src = os.path.join(root, "src")
    files = []
    for folder, _, names in os.walk(src):
        if "CMakeLists.txt" in names:
            path = os.path.join(folder, "CMakeLists.txt")
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = [line.split("#", 1)[0] for line in f]
            files.append((path, unit(src, path), lines))
    owner = {}
    for path, own, lines in files:
        for line in lines:
            for m in LIBRARY_DEFINITION.finditer(line):
                if m.group(1) == "vex_add_subsystem":
                    owner["vex_" + m.group(2)] = own
                    owner["vex_" + m.group(2) + "_ui"] = own
                else:
                    owner[m.group(2)] = own
    found = []
    for path, own, lines in sorted(files):
        for number, line in enumerate(lines, 1):
            for name in LIBRARY_NAME.findall(line):
                theirs = owner.get(name)
                if theirs is not None and own is not None and unit_rank(theirs) > unit_rank(own):
                    found.append((os.path.relpath(path, root), number, name, theirs, own))
    return found


REGISTRATION = re.compile(r"^    (Register\w*)\(\);$", re.MULTILINE)


def startup_problems(root):
    """What is wrong with the registration lines of src/app/main.cpp, as texts."""
    root = os.path.abspath(root)
    src = os.path.join(root, "src")
    folders = {name for name in os.listdir(src) if os.path.isdir(os.path.join(src, name))}
    expected = ["Register" + name.capitalize() for name in LAYERS if name in folders and name != "app"]
    with open(os.path.join(src, "app", "main.cpp"), encoding="utf-8") as f:
        actual = REGISTRATION.findall(f.read())
    if actual == expected:
        return []
    return [f"src/app/main.cpp: registration lines {actual}, expected one per subsystem folder in layer "
            f"order: {expected}"]


VEX_FOLDERS = re.compile(r"^set\(VEX_FOLDERS\b([^)]*)\)", re.MULTILINE)


def build_order_problems(root):
    """What is wrong with the order in which the root CMakeLists.txt adds the subsystems' folders
    (VEX_FOLDERS), as texts."""
    root = os.path.abspath(root)
    src = os.path.join(root, "src")
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = "\n".join(line.split("#", 1)[0] for line in f.read().splitlines())
    m = VEX_FOLDERS.search(text)
    listed = m.group(1).split() if m else []
    # The folders with a library: a subsystem's own, or its SUBLAYERS folders.
    present = []
    for top in LAYERS:
        if top == "app":
            continue
        for folder in [top] + [top + "/" + sub for sub in SUBLAYERS.get(top, [])]:
            if os.path.isfile(os.path.join(src, folder, "CMakeLists.txt")):
                present.append(folder)
    if listed == present:
        return []
    return [f"CMakeLists.txt: VEX_FOLDERS {listed}, expected every subsystem folder once in layer order: {present}"]


# What the data module's header may include: the light header of the one-line helpers, the
# connections, the settings, the session's user, the timers and the lists it keeps.
DATA_MODULE_HEADER = "src/core/DM.h"
DATA_MODULE_HEADERS = {
    "DMQueries.h", "DataModule.h", "DBThread.h", "HardDisconnect.h", "InterfaceUserProgram.h", "MyDBIniFile.h",
    "StringList.h", "UibHelpers.h",
}


def data_module_problems(root):
    """Includes of the data module's header that are not its own (see DATA_MODULE_HEADERS)."""
    src = os.path.join(root, "src")
    path = os.path.join(root, DATA_MODULE_HEADER)
    if not os.path.isfile(path):
        return []
    ours = {name for _, _, names in os.walk(src) for name in names if name.endswith(SOURCE_SUFFIXES)}
    problems = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1) or m.group(2)
            if os.path.basename(header) in ours and header not in DATA_MODULE_HEADERS:
                problems.append(f"{DATA_MODULE_HEADER}:{number}: includes {header}, not one of the data module's own headers")
    return problems


# The services the data module carries are the classes its header declares ahead ("class
# TStockService;"); a source of one (a file that defines the class or its members, "TStockService::…") is given
# what it uses in the service's constructor and never includes the module's header.
SERVICE_DECLARATION = re.compile(r"^(?:class|struct)\s+(T\w+)\s*;", re.MULTILINE)


def service_source_problems(root):
    """Includes of the data module's header in a source of one of its services."""
    root = os.path.abspath(root)
    src = os.path.join(root, "src")
    header = os.path.join(root, DATA_MODULE_HEADER)
    if not os.path.isfile(header):
        return []
    with open(header, encoding="utf-8", errors="replace") as f:
        services = sorted(set(SERVICE_DECLARATION.findall(f.read())))
    if not services:
        return []
    names = "|".join(services)
    # its class's definition, or a definition of one of its members
    member = re.compile(r"^(?:(?:class|struct)\s+(?:\w+\s+)?(" + names + r")\b[^;{]*\{|[^\s/#].*?\b(" + names
                        + r")::~?\w+\s*\()", re.MULTILINE)
    problems = []
    for folder, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            owned = sorted({a or b for a, b in member.findall(text)})
            if not owned:
                continue
            for number, included in includes_of(path):
                if os.path.basename(included) == os.path.basename(DATA_MODULE_HEADER):
                    problems.append(f"{os.path.relpath(path, root)}:{number}: includes {included} in a source of "
                                    f"{', '.join(owned)}, a service of the data module; hand the service what it uses")
    return problems


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py <source root>", file=sys.stderr)
        return 2
    found = upward_includes(argv[1])
    for path, number, header, theirs, own in found:
        if number == 0:
            print(f"{path}: folder {theirs} is not in the layer order of tools/check_layers.py")
        else:
            print(f"{path}:{number}: includes {header} of {theirs} above {own}")
    if found:
        print(f"{len(found)} include(s) run upward; move the shared piece down or pass it through an "
              "interface of the foundation", file=sys.stderr)
    links = upward_links(argv[1])
    for path, number, name, theirs, own in links:
        print(f"{path}:{number}: names {name} of {theirs} above {own}")
    startup = (startup_problems(argv[1]) + build_order_problems(argv[1]) + data_module_problems(argv[1])
               + service_source_problems(argv[1]))
    for problem in startup:
        print(problem)
    return 1 if found or links or startup else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
