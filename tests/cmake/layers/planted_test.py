#!/usr/bin/env python3
"""The layer check of tools/check_layers.py on a copy of src/ with one include planted at a time:
an upward include is found (named by file, line and both subsystems) and fails the check, a
downward or own one passes, and the unchanged copy passes. Then the libraries: an upward name in a
CMakeLists.txt fails, a downward one passes. Then the start-up: a part of a
subsystem called from main.cpp beside the subsystem's own line, or two subsystems swapped, fail.

    planted_test.py <source root>
"""
import os
import shutil
import sys
import tempfile

root = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(root, "tools"))
import check_layers  # noqa: E402

# (file the line is planted in, planted line, what the check must report; None: nothing)
CASES = [
    # the reports' start-up reaching the incoming documents' dialogs
    ("src/reports/RegisterReports.cpp", '#include "DocDialogs.h"', "includes DocDialogs.h of documents above reports"),
    # the outgoing invoice's saver reaching a stock window by a relative path
    ("src/documents/outgoing/OutInvoiceSaver.cpp", '#include "../../stock/ui/RegisterStockWindows.h"',
     "includes ../../stock/ui/RegisterStockWindows.h of stock above documents"),
    # the foundation reaching the data module, with spaces inside the directive
    ("src/foundation/Exceptions.h", '  #  include "DM.h"', "includes DM.h of core above foundation"),
    # downward and own includes, and headers that are not ours
    ("src/stock/InventorySheet.cpp", '#include "DM.h"', None),
    ("src/documents/outgoing/OutInvoiceSaver.cpp", '#include "IssueLots.h"', None),
    ("src/core/DM.cpp", '#include "ui_SomethingGenerated.h"', None),
    ("src/core/DM.cpp", '#include <QWidget>', None),
]


# The libraries of the CMakeLists.txt files: (file, planted line, upward library or None).
LINK_CASES = [
    ("src/documents/outgoing/CMakeLists.txt", "target_link_libraries(vex_outgoing PUBLIC vex_stock)",
     "names vex_stock of stock above documents"),
    ("src/marking/windows/CMakeLists.txt", "target_link_libraries(vex_marking_windows_ui PUBLIC vex_outgoing_ui)",
     "names vex_outgoing_ui of documents above marking"),
    ("src/stock/CMakeLists.txt", "target_link_libraries(vex_stock PUBLIC vex_outgoing)  # vex_retail", None),
]

# The start-up lines of main.cpp: (what is replaced, by what); each must fail the check.
STARTUP_CASES = [
    ("    RegisterRegisters();\n", "    RegisterRegisters();\n    RegisterRegistersWindows();\n"),
    ("    RegisterStock();\n    RegisterRetail();\n", "    RegisterRetail();\n    RegisterStock();\n"),
    ("    RegisterClients();\n", ""),
]


def copy_sources(dst):
    def skip(folder, names):
        return [n for n in names
                if not os.path.isdir(os.path.join(folder, n)) and not n.endswith(check_layers.SOURCE_SUFFIXES)
                and n != "CMakeLists.txt"]
    shutil.copytree(os.path.join(root, "src"), os.path.join(dst, "src"), ignore=skip)


def checked_with(tmp, path, change):
    """The check's findings (includes, libraries, start-up) and exit code with the file at path
    changed by change(text), then the file restored."""
    target = os.path.join(tmp, path)
    with open(target, encoding="utf-8") as f:
        text = f.read()
    with open(target, "w", encoding="utf-8") as f:
        f.write(change(text))
    try:
        includes = [f"{p}:{n}: includes {h} of {theirs} above {own}"
                    for p, n, h, theirs, own in check_layers.upward_includes(tmp)]
        links = [f"{p}:{n}: names {l} of {theirs} above {own}" for p, n, l, theirs, own in check_layers.upward_links(tmp)]
        return includes + links + check_layers.startup_problems(tmp), check_layers.main(["check_layers.py", tmp])
    finally:
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)


def appended(line):
    return lambda text: text + ("" if text.endswith("\n") or not text else "\n") + line + "\n"


def next_line_number(tmp, path):
    with open(os.path.join(tmp, path), encoding="utf-8") as f:
        text = f.read()
    return text.count("\n") + (0 if text.endswith("\n") or not text else 1) + 1


failures = []
with tempfile.TemporaryDirectory() as tmp:
    copy_sources(tmp)
    found, rc = checked_with(tmp, "src/app/main.cpp", lambda text: text)
    if found or rc != 0:
        failures.append(f"the unchanged copy fails the check (exit {rc}): {found}")
    for path, line, expected in CASES + LINK_CASES:
        if not os.path.isfile(os.path.join(tmp, path)):
            failures.append(f"{path}: no such file to plant in")
            continue
        want = [] if expected is None else [f"{path}:{next_line_number(tmp, path)}: {expected}"]
        found, rc = checked_with(tmp, path, appended(line))
        if found != want or rc != (1 if want else 0):
            failures.append(f"{path} + {line}: expected exit {1 if want else 0} and {want}, got exit {rc} and {found}")
    for old, new in STARTUP_CASES:
        found, rc = checked_with(tmp, "src/app/main.cpp", lambda text: text.replace(old, new) if old in text else "")
        if len(found) != 1 or not found[0].startswith("src/app/main.cpp: registration lines") or rc != 1:
            failures.append(f"main.cpp with {old!r} -> {new!r}: expected exit 1 and one problem, got exit {rc} and {found}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
