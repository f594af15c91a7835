#!/usr/bin/env python3
"""The layers of src/ look down only: no source includes a header of a subsystem above its own,
and the program starts the subsystems as one line each, in the layer order.

    check_layers.py <source root>

Walks every '#include "…"' line of the .h/.cpp files under <root>/src and finds the header it
names: beside the including file first (a path relative to it), else every header of src/ whose
path ends with the name. An include of which every candidate lies in a higher subsystem is
printed as "<file>:<line>: includes <header> of <subsystem> above <own subsystem>" and the exit
code is 1. Names found nowhere under src/ (Qt, the system, generated headers) are left alone.

src/app/main.cpp holds one registration line ("    Register<Folder>();") per subsystem folder of
src/ other than app, in the order of LAYERS; a missing, extra, repeated or misplaced line is
printed with what was expected.

The CMakeLists.txt files under src/ are held to the same order: a library of a subsystem names
(links, reads properties of) only libraries of its own or lower subsystems; an upward name is
printed as "<file>:<line>: names <library> of <subsystem> above <own subsystem>".

A subsystem is the first folder below src/ (documents, marking and reports hold several libraries
of one layer); their order is LAYERS below. Run by CTest (layers.*, tests/cmake/CMakeLists.txt).
"""
import collections
import os
import re
import sys

# Lowest first: each subsystem may include its own headers and those of the subsystems before it.
LAYERS = (
    "foundation data grids channels core scripting printing charts shell references goods "
    "settlements marking registers purchasing reports documents exchange stock retail clients app"
).split()

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def subsystem(src, path):
    return os.path.relpath(path, src).split(os.sep)[0]


def upward_includes(root):
    """The upward includes under root/src as (file, line number, header, its subsystem, own)."""
    src = os.path.join(root, "src")
    rank = {name: i for i, name in enumerate(LAYERS)}
    by_name = collections.defaultdict(list)
    sources = []
    for folder, _, names in os.walk(src):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith((".h", ".hpp")):
                by_name[name].append(path)
            if name.endswith(SOURCE_SUFFIXES):
                sources.append(path)
    found = []
    for path in sorted(sources):
        own = subsystem(src, path)
        if own not in rank:
            found.append((os.path.relpath(path, root), 0, "", own, "a folder outside the layer order"))
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1)
                beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
                if os.path.isfile(beside):
                    targets = [beside]
                else:
                    suffix = os.sep + os.path.normpath(header)
                    targets = [t for t in by_name.get(os.path.basename(header), []) if t.endswith(suffix)]
                layers = {subsystem(src, t) for t in targets}
                if layers and all(rank.get(l, -1) > rank[own] for l in layers):
                    found.append((os.path.relpath(path, root), number, header, "/".join(sorted(layers)), own))
    return found


LIBRARY_DEFINITION = re.compile(r"\b(vex_add_subsystem|add_library)\(\s*(\w+)")
LIBRARY_NAME = re.compile(r"\bvex_\w+")


def upward_links(root):
    """The upward library names of the CMakeLists.txt under root/src as (file, line, library,
    its subsystem, own subsystem)."""
    src = os.path.join(root, "src")
    rank = {name: i for i, name in enumerate(LAYERS)}
    files = []
    for folder, _, names in os.walk(src):
        if "CMakeLists.txt" in names:
            path = os.path.join(folder, "CMakeLists.txt")
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = [line.split("#", 1)[0] for line in f]
            files.append((path, subsystem(src, path), lines))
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
                if theirs is not None and own in rank and rank.get(theirs, -1) > rank[own]:
                    found.append((os.path.relpath(path, root), number, name, theirs, own))
    return found


REGISTRATION = re.compile(r"^    (Register\w*)\(\);$", re.MULTILINE)


def startup_problems(root):
    """What is wrong with the registration lines of src/app/main.cpp, as texts."""
    src = os.path.join(root, "src")
    folders = {name for name in os.listdir(src) if os.path.isdir(os.path.join(src, name))}
    expected = ["Register" + name.capitalize() for name in LAYERS if name in folders and name != "app"]
    with open(os.path.join(src, "app", "main.cpp"), encoding="utf-8") as f:
        actual = REGISTRATION.findall(f.read())
    if actual == expected:
        return []
    return [f"src/app/main.cpp: registration lines {actual}, expected one per subsystem folder in layer "
            f"order: {expected}"]


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py <source root>", file=sys.stderr)
        return 2
    found = upward_includes(argv[1])
    for path, number, header, theirs, own in found:
        if number == 0:
            print(f"{path}: subsystem {theirs} is not in the layer order of tools/check_layers.py")
        else:
            print(f"{path}:{number}: includes {header} of {theirs} above {own}")
    if found:
        print(f"{len(found)} include(s) run upward; move the shared piece down or pass it through an "
              "interface of the foundation", file=sys.stderr)
    links = upward_links(argv[1])
    for path, number, name, theirs, own in links:
        print(f"{path}:{number}: names {name} of {theirs} above {own}")
    startup = startup_problems(argv[1])
    for problem in startup:
        print(problem)
    return 1 if found or links or startup else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
