#!/usr/bin/env python3
"""The layer check of tools/check_layers.py on a copy of src/ with one include planted at a time:
an upward include is found (named by file, line and both subsystems) and fails the check, a
downward or own one passes, and the unchanged copy passes. Then the libraries: an upward name in a
CMakeLists.txt fails, a downward one passes. Then the start-up: a part of a
subsystem called from main.cpp beside the subsystem's own line, or two subsystems swapped, fail; and the root CMakeLists.txt adding the subsystems' folders out of the
layer order fails.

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
    ("src/reports/RegisterReports.cpp", '#include "DocDialogs.h"', "includes DocDialogs.h of documents/incoming above reports"),
    # the outgoing invoice's saver reaching a stock window by a relative path
    ("src/documents/outgoing/OutInvoiceSaver.cpp", '#include "../../stock/ui/RegisterStockWindows.h"',
     "includes ../../stock/ui/RegisterStockWindows.h of stock above documents/outgoing"),
    # angle-bracket includes of our own headers: by the path from the source root, and by name
    ("src/core/DM.cpp", '#include <src/retail/CashDesk.h>', "includes src/retail/CashDesk.h of retail above core"),
    ("src/data/fb/FbScriptRunner.cpp", '#include <DM.h>', "includes DM.h of core above data"),
    ("src/retail/CashDiscounts.cpp", '#include <src/core/DM.h>', None),
    # the foundation reaching the data module, with spaces inside the directive
    ("src/foundation/Exceptions.h", '  #  include "DM.h"', "includes DM.h of core above foundation"),
    # inside the subsystems of several layers: the invoice code both kinds share reaching the
    # outgoing invoice, a layer reaching its subsystem's start-up, the marking client reaching
    # its windows, and each report layer reaching the one above it
    ("src/documents/common/DocModelTools.cpp", '#include "OutInvoiceDocument.h"',
     "includes OutInvoiceDocument.h of documents/outgoing above documents/common"),
    ("src/documents/common/InvoiceGridRules.cpp", '#include "InInvoiceDocument.h"',
     "includes InInvoiceDocument.h of documents/incoming above documents/common"),
    ("src/documents/common/ui/DocFormTools.cpp", '#include "ui/OutInvoiceUnit.h"',
     "includes ui/OutInvoiceUnit.h of documents/outgoing above documents/common"),
    ("src/documents/incoming/ui/DocDialogs.cpp", '#include "ui/OutInvoiceUnit.h"',
     "includes ui/OutInvoiceUnit.h of documents/outgoing above documents/incoming"),
    ("src/documents/outgoing/OutInvoiceSaver.cpp", '#include "RegisterDocuments.h"',
     "includes RegisterDocuments.h of documents above documents/outgoing"),
    ("src/marking/client/MDLPDocuments.cpp", '#include "MarksBuffer.h"',
     "includes MarksBuffer.h of marking/windows above marking/client"),
    ("src/reports/summaries/SalesABCAnalysis.cpp", '#include "CrossPivot.h"',
     "includes CrossPivot.h of reports/cross above reports/summaries"),
    ("src/reports/cross/CrossPivot.cpp", '#include "TurnoverTotals.h"',
     "includes TurnoverTotals.h of reports/turnover_storages above reports/cross"),
    ("src/reports/turnover_storages/ui/OborotSummaryStoragesUnit.cpp", '#include "OborotStatement.h"',
     "includes OborotStatement.h of reports/turnover_suppliers above reports/turnover_storages"),
    # and down inside them
    ("src/documents/outgoing/ui/OutInvoiceUnit.cpp", '#include "InvoicePricing.h"', None),
    ("src/documents/incoming/InInvoiceSaver.cpp", '#include "DocSaveTools.h"', None),
    ("src/documents/outgoing/ui/OutInvoiceUnit.cpp", '#include "InInvoiceUnit.h"', None),
    ("src/marking/windows/MarksBuffer.cpp", '#include "MDLPTokens.h"', None),
    ("src/reports/turnover_suppliers/OborotStatement.cpp", '#include "TurnoverTotals.h"', None),
    ("src/reports/RegisterReports.cpp", '#include "CrossPivot.h"', None),
    # downward and own includes, and headers that are not ours
    ("src/stock/InventorySheet.cpp", '#include "DM.h"', None),
    ("src/documents/outgoing/OutInvoiceSaver.cpp", '#include "IssueLots.h"', None),
    ("src/core/DM.cpp", '#include "ui_SomethingGenerated.h"', None),
    # The data module's header carries its own headers only, not a device's or a document's.
    ("src/core/DM.h", '#include "zvBarCodeScaner.h"', "includes zvBarCodeScaner.h, not one of the data module's own headers"),
    ("src/core/DM.h", '#include "DMQueries.h"', None),
    ("src/core/DM.cpp", '#include <QWidget>', None),
    # A service of the data module is handed what it uses: a source of one (its own file, or
    # another that holds some of its bodies) including the module's header fails; the light
    # header of the one-line helpers, or the module's header in a file of no service, passes.
    ("src/core/StockService.cpp", '#include "DM.h"',
     "includes DM.h in a source of TStockService, a service of the data module; hand the service what it uses"),
    ("src/core/DeviceAutoScan.cpp", '#include <DM.h>',
     "includes DM.h in a source of TDeviceService, a service of the data module; hand the service what it uses"),
    ("src/core/NamedLocks.h", '#include "DM.h"',
     "includes DM.h in a source of TNamedLocks, a service of the data module; hand the service what it uses"),
    ("src/core/StockService.cpp", '#include "DMQueries.h"', None),
    ("src/core/DMPolicies.cpp", '#include "DM.h"', None),
]


# The libraries of the CMakeLists.txt files: (file, planted line, upward library or None).
LINK_CASES = [
    ("src/documents/outgoing/CMakeLists.txt", "target_link_libraries(vex_outgoing PUBLIC vex_stock)",
     "names vex_stock of stock above documents/outgoing"),
    ("src/documents/incoming/CMakeLists.txt", "target_link_libraries(vex_incoming PUBLIC vex_outgoing)",
     "names vex_outgoing of documents/outgoing above documents/incoming"),
    ("src/documents/common/CMakeLists.txt", "target_link_libraries(vex_documents_common PUBLIC vex_incoming)",
     "names vex_incoming of documents/incoming above documents/common"),
    ("src/documents/incoming/CMakeLists.txt", "target_link_libraries(vex_incoming_ui PUBLIC vex_documents_common_ui)", None),
    ("src/marking/windows/CMakeLists.txt", "target_link_libraries(vex_marking_windows_ui PUBLIC vex_outgoing_ui)",
     "names vex_outgoing_ui of documents/outgoing above marking/windows"),
    ("src/marking/client/CMakeLists.txt", "target_link_libraries(vex_marking_client PUBLIC vex_marking_windows)",
     "names vex_marking_windows of marking/windows above marking/client"),
    ("src/reports/summaries/CMakeLists.txt", "target_link_libraries(vex_summaries PUBLIC vex_cross)",
     "names vex_cross of reports/cross above reports/summaries"),
    ("src/stock/CMakeLists.txt", "target_link_libraries(vex_stock PUBLIC vex_outgoing)  # vex_retail", None),
]

# The start-up lines of main.cpp: (what is replaced, by what); each must fail the check.
STARTUP_CASES = [
    ("    RegisterRegisters();\n", "    RegisterRegisters();\n    RegisterRegistersWindows();\n"),
    ("    RegisterStock();\n    RegisterRetail();\n", "    RegisterRetail();\n    RegisterStock();\n"),
    ("    RegisterClients();\n", ""),
]

# The folders of the root CMakeLists.txt: (what is replaced, by what); each must fail the check.
BUILD_ORDER_CASES = [
    # the shared invoice code added after the incoming invoice that uses it
    ("documents/common documents/incoming", "documents/incoming documents/common"),
    # a subsystem left out
    (" registers ", " "),
    # one added twice
    (" clients)", " clients retail)"),
]


# Two headers of one name, one in goods and one in the stock windows' folder, and an include of
# that name planted in a file: (file, planted line, what the check must report; None: nothing).
# The including file's own folder comes first, then the include's own path tells them apart;
# an include that may name either is upward only when both lie above.
TWINS = ["src/goods/Twin.h", "src/stock/ui/Twin.h"]
TWIN_CASES = [
    ("src/stock/InventorySheet.cpp", '#include "Twin.h"', None),
    ("src/registers/BadSeriesImport.cpp", '#include "Twin.h"', None),
    ("src/references/AdvFindQuery.cpp", '#include "Twin.h"', "includes Twin.h of goods/stock above references"),
    ("src/registers/BadSeriesImport.cpp", '#include "ui/Twin.h"', "includes ui/Twin.h of stock above registers"),
    ("src/goods/ui/CardsForm.cpp", '#include "ui/Twin.h"', "includes ui/Twin.h of stock above goods"),
]

# A folder inside a subsystem of several layers that is not one of them.
STRAY = "src/documents/misc/Stray.cpp"


def copy_sources(dst):
    def skip(folder, names):
        return [n for n in names
                if not os.path.isdir(os.path.join(folder, n)) and not n.endswith(check_layers.SOURCE_SUFFIXES)
                and n != "CMakeLists.txt"]
    shutil.copytree(os.path.join(root, "src"), os.path.join(dst, "src"), ignore=skip)
    shutil.copy(os.path.join(root, "CMakeLists.txt"), os.path.join(dst, "CMakeLists.txt"))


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
        return (includes + links + check_layers.startup_problems(tmp) + check_layers.build_order_problems(tmp)
                + check_layers.data_module_problems(tmp) + check_layers.service_source_problems(tmp),
                check_layers.main(["check_layers.py", tmp]))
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
    for twin in TWINS:
        with open(os.path.join(tmp, twin), "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
    found, rc = checked_with(tmp, "src/app/main.cpp", lambda text: text)
    if found or rc != 0:
        failures.append(f"the copy with {TWINS} fails the check (exit {rc}): {found}")
    for path, line, expected in TWIN_CASES:
        want = [] if expected is None else [f"{path}:{next_line_number(tmp, path)}: {expected}"]
        found, rc = checked_with(tmp, path, appended(line))
        if found != want or rc != (1 if want else 0):
            failures.append(f"{path} + {line} with {TWINS}: expected exit {1 if want else 0} and {want}, got exit {rc} and {found}")
    for twin in TWINS:
        os.remove(os.path.join(tmp, twin))
    os.makedirs(os.path.dirname(os.path.join(tmp, STRAY)))
    with open(os.path.join(tmp, STRAY), "w", encoding="utf-8") as f:
        f.write('#include "DM.h"\n')
    stray = [f[:4] for f in check_layers.upward_includes(tmp)]
    rc = check_layers.main(["check_layers.py", tmp])
    if stray != [(STRAY, 0, "", "documents/misc")] or rc != 1:
        failures.append(f"{STRAY}: expected exit 1 and the folder outside the layer order, got exit {rc} and {stray}")
    os.remove(os.path.join(tmp, STRAY))
    for old, new in STARTUP_CASES:
        found, rc = checked_with(tmp, "src/app/main.cpp", lambda text: text.replace(old, new) if old in text else "")
        if len(found) != 1 or not found[0].startswith("src/app/main.cpp: registration lines") or rc != 1:
            failures.append(f"main.cpp with {old!r} -> {new!r}: expected exit 1 and one problem, got exit {rc} and {found}")
    for old, new in BUILD_ORDER_CASES:
        found, rc = checked_with(tmp, "CMakeLists.txt", lambda text: text.replace(old, new) if old in text else "")
        if len(found) != 1 or not found[0].startswith("CMakeLists.txt: VEX_FOLDERS") or rc != 1:
            failures.append(f"CMakeLists.txt with {old!r} -> {new!r}: expected exit 1 and one problem, got exit {rc} and {found}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
