#!/usr/bin/env python3
"""The cash desk's parts reach only what they are given: a member function of a part is compiled
(syntax only, with the retail library's own flags) once as it may be written and once with one
reach planted into it: another part's state it is not given, the desk above it, a part's private
state through a part it is given, another part's state written directly. Each planted reach must
fail to compile, with the compiler naming the reached name; each legal variant must compile, so a
planted failure is not a broken command.

The parts' sources include the headers of the parts they are given, never the desk's: only the
desk's own sources and the window's include "CashDesk.h". The retail sources as they are must
pass that check, and the same sources with the include planted into a part's source must not.

    planted_test.py <C++ compiler> <file with the retail library's -I/-D flags, one a line>
                    <the retail sources' folder (src/retail)>
"""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

compiler = sys.argv[1]
flags = [line.strip() for line in open(sys.argv[2], encoding="utf-8")]
# The compiler's own folders stay its own (an -I of /usr/include breaks the library's include_next).
flags = [f for f in flags if f not in ("", "-I", "-D", "-I/usr/include")]
retail = sys.argv[3]

# What a part's source includes: the headers of the parts (and never the desk's).
HEAD = "".join(f'#include "{h}"\n' for h in ("CashDiscounts.h", "CashMarks.h", "CashReceiptRows.h",
                                              "CashReceiptSave.h", "CashRegister.h", "CashSaleModes.h",
                                              "CashScanDispatch.h"))

# (member function as it may be written, the same with one reach planted, the name the error names)
CASES = [
    # the discounts read the sale modes they are given; the register's switch is not theirs
    ("void TCashDiscounts::ActionNacDefExecute() { FSaleModes.CheckSKRovn(); }",
     "void TCashDiscounts::ActionNacDefExecute() { FRegister.SetCheckNotKassa(false); }", "FRegister"),
    # the rows refuse a partly printed receipt through their step, not by reaching the desk
    ("void TCashReceiptRows::DelRecord() { FSteps.refusePartlyPrinted(); }",
     "void TCashReceiptRows::DelRecord() { Desk().Register().refusePartlyPrinted(); }", "Desk"),
    # the marking codes fill the rows they are given, not the discounts
    ("int TCashMarks::GoodsBadCNT() { FRows.SetRecord(); return 0; }",
     "int TCashMarks::GoodsBadCNT() { FDiscounts.RepriceRows(); return 0; }", "FDiscounts"),
    # the save is given the register, but not the register's own steps
    ("bool TCashReceiptSave::SaveInvoice() { return FRegister.PrintCash(); }",
     "bool TCashReceiptSave::SaveInvoice() { FRegister.FSteps.RefreshCashState(); return true; }", "FSteps"),
    # the scan dispatch asks whether the receipt is busy; the save's counter is not its own
    ("void TCashScanDispatch::SetSeria(const QString &) { (void)FSteps.Busy(); }",
     "void TCashScanDispatch::SetSeria(const QString &) { (void)FSave.FInvoiceSaving; }", "FSave"),
    # the rows change the receipt's row state through the receipt's functions, not its members
    ("void TCashReceiptRows::zeroQuantity() { FReceipt.SetQuantityChangesOff(true); }",
     "void TCashReceiptRows::zeroQuantity() { FReceipt.FDisableChangeKol = true; }", "FDisableChangeKol"),
    # the save hands its stored documents to the register through the register's function
    ("void TCashReceiptSave::CheckEgaisSaleTime() { FRegister.ClearSavedDocs(); }",
     "void TCashReceiptSave::CheckEgaisSaleTime() { FRegister.FSavedDocs.clear(); }", "FSavedDocs"),
]

# The sources that may include the desk's header: the desk's own and the window's (TCashForm and
# its layers of widgets).
DESK_SOURCES = re.compile(r"^(CashDesk\.cpp|CashDeskState\.cpp|ui/CashUnit\.(h|cpp)|ui/CashForm\w*\.(h|cpp))$")
INCLUDES_DESK = re.compile(r'^\s*#\s*include\s*"CashDesk\.h"', re.M)


def desk_includers(sources):
    """The retail sources (relative path -> text) that include the desk's header but may not."""
    return sorted(path for path, text in sources.items() if INCLUDES_DESK.search(text) and not DESK_SOURCES.match(path))


def retail_sources():
    out = {}
    for folder, _, names in os.walk(retail):
        for name in names:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    out[os.path.relpath(path, retail).replace(os.sep, "/")] = f.read()
    return out



def compile_text(text):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "PartsReach.cpp")
        with open(src, "w", encoding="utf-8") as f:
            f.write(HEAD + text + "\n")
        p = subprocess.run([compiler, "-fsyntax-only", *flags, src], capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="C"))
        return p.returncode, p.stderr


# The legal variants together in one source (each defines another function), then each planted one
# alone, two compilers at a time.
failures = []
rc, err = compile_text("\n".join(legal for legal, _, _ in CASES))
if rc != 0:
    failures.append(f"the legal variants do not compile:\n{err[-3000:]}")
else:
    with ThreadPoolExecutor(2) as pool:
        results = list(pool.map(lambda case: compile_text(case[1]), CASES))
    for (legal, planted, name), (rc, err) in zip(CASES, results):
        if rc == 0:
            failures.append(f"planted reach compiles: {planted}")
        elif not re.search(r"error: .*\b%s\b" % name, err):
            failures.append(f"planted reach fails for another reason than '{name}': {planted}\n{err[-2000:]}")

# The includes: the tree as it is, then with the desk's header planted into a part's source.
sources = retail_sources()
cases = len(CASES) + 2
if not sources:
    failures.append(f"no retail sources under {retail}")
found = desk_includers(sources)
if found:
    failures.append("sources of the desk's parts include CashDesk.h: " + ", ".join(found))
planted_in = "CashReceiptRows.cpp"
if planted_in not in sources:
    failures.append(f"{planted_in} is not among the retail sources")
else:
    planted = dict(sources)
    planted[planted_in] = '#include "CashDesk.h"\n' + planted[planted_in]
    if desk_includers(planted) != sorted(set(found) | {planted_in}):
        failures.append(f"the desk's header planted into {planted_in} passes the include check")
for f in failures:
    print(f)
print(f"{cases - len(failures)} of {cases} cases as expected")
sys.exit(1 if failures else 0)
