#!/usr/bin/env python3
"""The layer check of tools/check_layers.py on a copy of src/ with one include planted at a time:
an upward include is found (named by file, line and both subsystems) and fails the check, a
downward or own one passes, and the unchanged copy passes. Then the start-up: a part of a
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


def copy_sources(dst):
    def skip(folder, names):
        return [n for n in names
                if not os.path.isdir(os.path.join(folder, n)) and not n.endswith(check_layers.SOURCE_SUFFIXES)]
    shutil.copytree(os.path.join(root, "src"), os.path.join(dst, "src"), ignore=skip)


failures = []
with tempfile.TemporaryDirectory() as tmp:
    copy_sources(tmp)
    found = check_layers.upward_includes(tmp)
    if found:
        failures.append(f"the unchanged copy already has upward includes: {found}")
    for path, line, expected in CASES:
        target = os.path.join(tmp, path)
        if not os.path.isfile(target):
            failures.append(f"{path}: no such file to plant in")
            continue
        with open(target, encoding="utf-8") as f:
            text = f.read()
        with open(target, "w", encoding="utf-8") as f:
            f.write(text + ("" if text.endswith("\n") else "\n") + line + "\n")
        planted_no = text.count("\n") + (0 if text.endswith("\n") else 1) + 1
        found = check_layers.upward_includes(tmp)
        rc = check_layers.main(["check_layers.py", tmp])
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
        reports = [f"{p}:{n}: includes {h} of {theirs} above {own}" for p, n, h, theirs, own in found]
        if expected is None:
            if found or rc != 0:
                failures.append(f"{path} + {line}: expected to pass, got exit {rc} and {reports}")
        else:
            want = f"{path}:{planted_no}: {expected}"
            if reports != [want] or rc != 1:
                failures.append(f"{path} + {line}: expected exit 1 and [{want}], got exit {rc} and {reports}")

    # The start-up lines of main.cpp: (what is replaced, by what); each must fail the check.
    main_cpp = os.path.join(tmp, "src", "app", "main.cpp")
    with open(main_cpp, encoding="utf-8") as f:
        original = f.read()
    if check_layers.startup_problems(tmp):
        failures.append(f"the unchanged main.cpp fails: {check_layers.startup_problems(tmp)}")
    STARTUP_CASES = [
        ("    RegisterRegisters();\n", "    RegisterRegisters();\n    RegisterRegistersWindows();\n"),
        ("    RegisterStock();\n    RegisterRetail();\n", "    RegisterRetail();\n    RegisterStock();\n"),
        ("    RegisterClients();\n", ""),
    ]
    for old, new in STARTUP_CASES:
        if old not in original:
            failures.append(f"main.cpp has no {old!r} to change")
            continue
        with open(main_cpp, "w", encoding="utf-8") as f:
            f.write(original.replace(old, new))
        problems = check_layers.startup_problems(tmp)
        rc = check_layers.main(["check_layers.py", tmp])
        with open(main_cpp, "w", encoding="utf-8") as f:
            f.write(original)
        if len(problems) != 1 or rc != 1:
            failures.append(f"main.cpp with {old!r} -> {new!r}: expected exit 1 and one problem, got exit {rc} and {problems}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
