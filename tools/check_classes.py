#!/usr/bin/env python3
"""One class per name in one program: no two files define a class (or struct, union) of the same
qualified name outside an anonymous namespace when both reach one program. Two such definitions
break the one-definition rule: the linker keeps one copy of each inline member and of the type's
vtable and type information, so one of the classes silently runs the other's code.

    check_classes.py <source root> <build folder>

The programs and what goes into them are read from the build's build.ninja (Ninja generator):
every executable and loadable module with its own objects and the static libraries it links, each
library with its objects, each object with its source. A source compiled through a unity batch
(<build>/unity/*.cpp) stands for the sources the batch includes. The files of a program are those
sources and the headers in the folders of those sources. Paths of the source folder the build was
configured from are read under <source root> instead, so a copy of the tree can be checked against
an existing build. Generated sources (moc, resources) are left alone.

A definition is "class|struct|union [[attributes]] [alignas(…)] <name> [final] [: bases] {" at namespace scope, named by its
namespaces; definitions inside an anonymous namespace, a class or a function, forward
declarations, enum classes and template specialisations are not counted. Each name defined in two
files that reach one program is printed as
  "<name>: defined in <file>:<line> and <file>:<line>, both linked into <program>[ and N more]"
and the exit code is 1. Run by CTest (classes.*, tests/cmake/CMakeLists.txt).
"""
import collections
import os
import re
import sys

TOKEN = re.compile(r"[A-Za-z_]\w*|::|[{}();:<>,=\[\]]|\S")
RAW_STRING = re.compile(r'\bR"([^ ()\\\t\n]{0,16})\(')
UNITY_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
MACRO_NAME = re.compile(r"^[A-Z][A-Z0-9_]*_[A-Z0-9_]+$")


def strip_code(text):
    """The text with comments, string and character literals and preprocessor lines blanked;
    newlines are kept so that line numbers stay right."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            out.append(c)
            i += 1
            at_line_start = True
            continue
        if at_line_start and c == "#":
            # a preprocessor line, with its continuations
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c in " \t\r":
            out.append(c)
            i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
            continue
        m = RAW_STRING.match(text, i) if c == "R" and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) else None
        if m:
            close = ")" + m.group(1) + '"'
            end = text.find(close, m.end())
            end = n if end < 0 else end + len(close)
            out.append(" __string__ " + "\n" * text.count("\n", i, end))
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" __string__ ")
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def class_definitions(text):
    """The namespace-scope class definitions of a source text as (qualified name, line)."""
    code = strip_code(text)
    tokens = []
    for number, line in enumerate(code.split("\n"), 1):
        tokens.extend((t, number) for t in TOKEN.findall(line))
    found = []
    stack = []  # ("ns", name or None) | ("extern", None) | ("class", name) | ("other", None)
    pending = None  # what the next "{" opens
    i, n = 0, len(tokens)
    while i < n:
        tok, number = tokens[i]
        if tok == "namespace":
            j = i + 1
            names = []
            while j < n and (tokens[j][0] == "::" or re.match(r"[A-Za-z_]", tokens[j][0])):
                if tokens[j][0] != "::":
                    names.append(tokens[j][0])
                j += 1
            if j < n and tokens[j][0] == "{":
                pending = ("ns", "::".join(names) if names else None)
                i = j
                continue
            i = j
            continue
        if tok in ("class", "struct", "union") and not (i > 0 and tokens[i - 1][0] == "enum"):
            j = i + 1
            # before the name: attributes "[[…]]", "alignas(…)" and upper-case macros (an export
            # or alignment macro), in any order
            while j < n:
                if tokens[j][0] == "[" and j + 1 < n and tokens[j + 1][0] == "[":
                    k = j + 2
                    while k + 1 < n and not (tokens[k][0] == "]" and tokens[k + 1][0] == "]"):
                        k += 1
                    j = k + 2
                elif tokens[j][0] in ("alignas", "__attribute__", "__declspec") and j + 1 < n and tokens[j + 1][0] == "(":
                    depth, k = 0, j + 1
                    while k < n:
                        if tokens[k][0] == "(":
                            depth += 1
                        elif tokens[k][0] == ")":
                            depth -= 1
                            if depth == 0:
                                break
                        k += 1
                    j = k + 1
                elif j + 1 < n and MACRO_NAME.match(tokens[j][0]) and re.match(r"[A-Za-z_]", tokens[j + 1][0]):
                    j += 1
                else:
                    break
            if j < n and re.match(r"[A-Za-z_]", tokens[j][0]):
                name, line = tokens[j]
                k = j + 1
                if k < n and tokens[k][0] == "final":
                    k += 1
                if k < n and tokens[k][0] == ":" and not (k + 1 < n and tokens[k + 1][0] == ":"):
                    # the base clause, up to the body; anything else ends the look
                    depth = 0
                    k += 1
                    while k < n:
                        t = tokens[k][0]
                        if t == "<":
                            depth += 1
                        elif t == ">":
                            depth -= 1
                        elif t == "{" and depth <= 0:
                            break
                        elif t in (";", "(", ")", "}", "=") and depth <= 0:
                            break
                        k += 1
                if k < n and tokens[k][0] == "{":
                    pending = ("class", name)
                    if all(kind in ("ns", "extern") and (kind == "extern" or scope) for kind, scope in stack):
                        spaces = [scope for kind, scope in stack if kind == "ns"]
                        found.append(("::".join(spaces + [name]), line))
                    i = k
                    continue
            i = j
            continue
        if tok == "{":
            if pending is not None:
                stack.append(pending)
            elif i > 0 and tokens[i - 1][0] == "__string__" and i > 1 and tokens[i - 2][0] == "extern":
                stack.append(("extern", None))
            else:
                stack.append(("other", None))
            pending = None
        elif tok == "}":
            if stack:
                stack.pop()
            pending = None
        elif tok == ";":
            pending = None
        i += 1
    return found


LINK_RULE = re.compile(r"^build (\S+)(?: (?:\$:|[^:])*?)?: (CXX|C)_(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|STATIC_LIBRARY)_LINKER__\S+(.*)$")
COMPILE_RULE = re.compile(r"^build ([^:|]+?): (?:CXX|C)_COMPILER__\S+ (\S+)")


def read_build(build):
    """From build.ninja: {program: (objects, static libraries)}, {library: objects} and
    {object: source}, every path as written there (relative to the build folder or absolute)."""
    programs, libraries, sources = {}, {}, {}
    current = None
    with open(os.path.join(build, "build.ninja"), encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = COMPILE_RULE.match(line)
            if m:
                sources[m.group(1)] = m.group(2)
                current = None
                continue
            m = LINK_RULE.match(line)
            if m:
                out, kind = m.group(1), m.group(3)
                objects = [p for p in m.group(4).split("|")[0].split() if p.endswith(".o")]
                if kind == "STATIC_LIBRARY":
                    libraries[out] = objects
                    current = None
                else:
                    programs[out] = (objects, [])
                    current = out
                continue
            if current is not None and line.startswith("  LINK_LIBRARIES = "):
                programs[current][1].extend(p for p in line.split("=", 1)[1].split() if p.endswith(".a"))
            elif not line.startswith("  "):
                current = None
    return programs, libraries, sources


def configured_source_root(build):
    path = os.path.join(build, "source-dir.txt")
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            return os.path.normpath(f.read().strip())
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return os.path.normpath(line.split("=", 1)[1].strip())
    return None


# The definitions of a file by its path, modification time and size: the planted-fault test checks
# one tree many times.
_DEFINITIONS = {}


def duplicates(root, build):
    """The duplicate definitions as (name, [(file, line), ...], [program, ...]), files relative
    to root."""
    root = os.path.abspath(root)
    build = os.path.abspath(build)
    configured = configured_source_root(build) or root
    programs, libraries, sources = read_build(build)

    def tree_file(path):
        """A source of the tree as a path relative to the root, or None for a generated one."""
        path = os.path.normpath(path if os.path.isabs(path) else os.path.join(build, path))
        for base in (configured, root):
            if path.startswith(base + os.sep) and not path.startswith(build + os.sep):
                return os.path.relpath(path, base)
        return None

    unity_cache = {}

    def object_sources(obj):
        source = sources.get(obj)
        if source is None:
            return []
        path = os.path.normpath(source if os.path.isabs(source) else os.path.join(build, source))
        if path.startswith(os.path.join(build, "unity") + os.sep):
            if path not in unity_cache:
                with open(path, encoding="utf-8") as f:
                    unity_cache[path] = [os.path.normpath(p) for p in UNITY_INCLUDE.findall(f.read())]
            return unity_cache[path]
        rel = tree_file(path)
        return [rel] if rel else []

    def definitions(rel):
        path = os.path.join(root, rel)
        try:
            st = os.stat(path)
        except FileNotFoundError:
            return []
        key = (path, st.st_mtime_ns, st.st_size)
        if key not in _DEFINITIONS:
            with open(path, encoding="utf-8", errors="replace") as f:
                _DEFINITIONS[key] = class_definitions(f.read())
        return _DEFINITIONS[key]

    headers_cache = {}

    def folder_headers(folder):
        if folder not in headers_cache:
            full = os.path.join(root, folder)
            names = sorted(os.listdir(full)) if os.path.isdir(full) else []
            headers_cache[folder] = [os.path.join(folder, n) for n in names if n.endswith((".h", ".hpp"))]
        return headers_cache[folder]

    library_files = {}

    def files_of(objects):
        files = set()
        for obj in objects:
            for rel in object_sources(obj):
                files.add(rel)
                files.update(folder_headers(os.path.dirname(rel)))
        return files

    program_files = {}
    for program, (objects, libs) in programs.items():
        files = files_of(objects)
        for lib in libs:
            if lib not in library_files:
                library_files[lib] = frozenset(files_of(libraries.get(lib, [])))
            files |= library_files[lib]
        program_files[program] = files
    # Only a name defined in two files anywhere can be defined twice in one program.
    defined_in = collections.defaultdict(set)
    for rel in sorted(set().union(*program_files.values()) if program_files else ()):
        for name, line in definitions(rel):
            defined_in[name].add((rel, line))
    candidates = {name: places for name, places in defined_in.items() if len({p for p, _ in places}) > 1}
    found = collections.OrderedDict()
    for program in sorted(program_files):
        files = program_files[program]
        for name in sorted(candidates):
            places = [(p, l) for p, l in candidates[name] if p in files]
            if len({p for p, _ in places}) > 1:
                found.setdefault((name, tuple(sorted(places))), []).append(program)
    return [(name, list(places), progs) for (name, places), progs in found.items()]


def describe(name, places, progs):
    files = " and ".join(f"{p}:{l}" for p, l in places)
    more = f" and {len(progs) - 1} more" if len(progs) > 1 else ""
    return f"{name}: defined in {files}, both linked into {progs[0]}{more}"


def main(argv):
    if len(argv) != 3:
        print("usage: check_classes.py <source root> <build folder>", file=sys.stderr)
        return 2
    found = duplicates(argv[1], argv[2])
    for name, places, progs in found:
        print(describe(name, places, progs))
    if found:
        print(f"{len(found)} class name(s) defined twice in one program; rename one or put it in its "
              "subsystem's namespace")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
