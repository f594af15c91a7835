#!/usr/bin/env python3
"""The class check of tools/check_classes.py on a copy of src/ and tests/ against the build's own
link lists, with one definition planted at a time: a second class of a name that one program
already has fails the check (named by both files and a program), while the same name in an
anonymous or another namespace, a forward declaration, or two definitions that never meet in one
program pass, and the unchanged copy passes.

    planted_test.py <source root> <build folder>
"""
import os
import shutil
import sys
import tempfile

root = os.path.abspath(sys.argv[1])
build = os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(root, "tools"))
import check_classes  # noqa: E402

GOODS_SCAN = "class TBadSeriesScan\n"  # the goods' lot scan, which the planted classes collide with

# (planted lines as (file, text), what the check must report: (name, files) or None)
CASES = [
    # the summary price list's scan back under the goods' name
    ([("src/purchasing/MultiPriceBadSeriesScan.h", "class TBadSeriesScan\n{\n    int Rows = 0;\n};")],
     ("TBadSeriesScan", ["src/goods/BadSeriesScan.h", "src/purchasing/MultiPriceBadSeriesScan.h"])),
    # the same with an attribute or an alignment before the name
    ([("src/purchasing/MultiPriceBadSeriesScan.h", "class [[nodiscard]] TBadSeriesScan\n{\n    int Rows = 0;\n};")],
     ("TBadSeriesScan", ["src/goods/BadSeriesScan.h", "src/purchasing/MultiPriceBadSeriesScan.h"])),
    ([("src/purchasing/MultiPriceBadSeriesScan.h", "struct alignas(16) TBadSeriesScan final : public QObject\n{\n};")],
     ("TBadSeriesScan", ["src/goods/BadSeriesScan.h", "src/purchasing/MultiPriceBadSeriesScan.h"])),
    # a helper struct of a source file, outside any namespace, under a name a header of a lower
    # library already has, with a base class
    ([("src/stock/InventorySheet.cpp", "struct TBadSeriesScanResult : public QObject { };")],
     ("TBadSeriesScanResult", ["src/goods/BadSeriesScan.h", "src/stock/InventorySheet.cpp"])),
    # a test's fixture named as a class of the library it tests, inside a named namespace each
    ([("src/goods/BadSeriesScan.h", "namespace vexgoods { struct TDuplicate {}; }"),
      ("tests/goods/CardsBrowserQueryTest.cpp", "namespace vexgoods {\nstruct TDuplicate final { int a; };\n}")],
     ("vexgoods::TDuplicate", ["src/goods/BadSeriesScan.h", "tests/goods/CardsBrowserQueryTest.cpp"])),
    # the same name in an anonymous namespace, in another namespace, declared only, or as an enum
    ([("src/purchasing/MultiPriceBadSeriesScan.cpp", "namespace {\nclass TBadSeriesScan { int a; };\n}")], None),
    ([("src/purchasing/MultiPriceBadSeriesScan.cpp", "namespace purchasing { class TBadSeriesScan { int a; }; }")], None),
    ([("src/purchasing/MultiPriceBadSeriesScan.h", "class TBadSeriesScan;\nenum class TBadSeriesScanResult { A };")], None),
    # a class inside a function, and one in a comment or a string
    ([("src/purchasing/MultiPriceBadSeriesScan.cpp",
       "static int Local() { struct TBadSeriesScan { int a; }; return 0; }\n// class TBadSeriesScan {};\n"
       "static const char *Text = R\"(class TBadSeriesScan {};)\";")], None),
    # one name in two programs that share no library: the program's start-up and vexctl's
    ([("src/app/main.cpp", "struct TOnlyOnePerProgram { int a; };"),
      ("tools/vexctl/main.cpp", "struct TOnlyOnePerProgram { int b; };")], None),
]


def copy_sources(dst):
    def skip(folder, names):
        return [n for n in names if not os.path.isdir(os.path.join(folder, n)) and not n.endswith((".h", ".hpp", ".cpp"))]
    for part in ("src", "tests", "tools", "bench"):
        if os.path.isdir(os.path.join(root, part)):
            shutil.copytree(os.path.join(root, part), os.path.join(dst, part), ignore=skip)


def line_of(path, text):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line == text:
                return number
    return None


failures = []
with tempfile.TemporaryDirectory() as tmp:
    copy_sources(tmp)
    found = check_classes.duplicates(tmp, build)
    if found or check_classes.main(["check_classes.py", tmp, build]) != 0:
        failures.append(f"the unchanged copy fails the check: {found}")
    if line_of(os.path.join(tmp, "src/goods/BadSeriesScan.h"), GOODS_SCAN) is None:
        failures.append("src/goods/BadSeriesScan.h no longer defines TBadSeriesScan; plant against another class")
    for planted, expected in CASES:
        saved = {}
        for path, text in planted:
            full = os.path.join(tmp, path)
            with open(full, encoding="utf-8") as f:
                saved[full] = f.read()
            with open(full, "a", encoding="utf-8") as f:
                f.write("\n" + text + "\n")
        try:
            found = check_classes.duplicates(tmp, build)
            rc = check_classes.main(["check_classes.py", tmp, build])
        finally:
            for full, text in saved.items():
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
        if expected is None:
            if found or rc != 0:
                failures.append(f"{planted}: expected nothing, got exit {rc} and {found}")
            continue
        name, files = expected
        ok = (rc == 1 and len(found) == 1 and found[0][0] == name
              and sorted(p for p, _ in found[0][1]) == files and found[0][2])
        if not ok:
            failures.append(f"{planted}: expected exit 1 and {name} in {files}, got exit {rc} and {found}")
        else:
            print("refused as expected:", check_classes.describe(*found[0]))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
