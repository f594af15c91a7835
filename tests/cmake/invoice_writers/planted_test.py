#!/usr/bin/env python3
"""The one-writer check of tools/check_invoice_writers.py on a copy of src/ with one write planted
at a time: a write of an invoice table outside its writer is found (named by file, line, table and
writer) and fails the check, in every form a statement takes in the code (one literal, literals
joined over lines, a condition choosing the table, the direction from a variable, a table-name
variable in a file that names the tables, QString::arg, a raw string, capitals, the header's
lock, the other kind's writer); a write of a table of another owner that shares the prefix, a
table-name variable in a file that names no invoice table, a read, a lot's lock, a comment, the
writer's own statement and a schema script pass; the unchanged copy passes.

    planted_test.py <source root>
"""
import contextlib
import io
import os
import shutil
import sys
import tempfile

root = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(root, "tools"))
import check_invoice_writers  # noqa: E402

IN_WRITER = "src/core/InInvoiceWriter.cpp"
OUT_WRITER = "src/core/OutInvoiceWriter.cpp"
# The tables the split's profiles name as literals of their own.
SPLIT_TABLES = ["in_invoices", "in_invoices_rows", "out_invoices", "out_invoices_rows"]

# (file the lines are planted in, planted lines, tables the check must report at the first
# planted line; [] for none)
CASES = [
    # one literal, and capitals
    ("src/documents/common/InvoiceJournalOps.cpp", 'const char *kPlanted = "delete from in_invoices where id = :id";',
     ["in_invoices"]),
    ("src/stock/InventoryInvoices.cpp", 'const char *kPlanted = "UPDATE IN_INVOICES_ROWS SET PRICE = 0 WHERE ID = :ID";',
     ["in_invoices_rows"]),
    # literals joined over lines, and through QStringLiteral and "+"
    ("src/retail/CashDocSave.cpp", 'const char *kPlanted = "update or insert into\\n"\n    "  out_invoices (id) values (1) matching (id)";',
     ["out_invoices"]),
    ("src/references/OrgsSpecUnit.cpp",
     'const QString kPlanted = QStringLiteral("insert into ") + QStringLiteral("out_invoices_rows (id) values (1)");',
     ["out_invoices_rows"]),
    # a condition choosing the table: both are written
    ("src/marking/windows/MarksBuffer.cpp",
     'QString planted(bool in) { return QStringLiteral("update ") + (in ? QStringLiteral("in_invoices_marks") '
     ': QStringLiteral("out_invoices_marks")) + QStringLiteral(" set sent_type = 1"); }',
     ["in_invoices_marks", "out_invoices_marks"]),
    # the direction from a variable, the table's end a literal of its own
    ("src/marking/client/MDLPJournals.cpp",
     'QString planted(const QString &side) { return QStringLiteral("delete from ") + side + QStringLiteral("_invoices_rows where id = 1"); }',
     ["in_invoices_rows", "out_invoices_rows"]),
    # a table-name variable in a file whose literals name the tables, by "+" and by %1
    ("src/documents/common/InvoiceSplit.cpp",
     'QString planted(const QString &t) { return QStringLiteral("insert into ") + t + QStringLiteral(" (id) values (1)"); }',
     SPLIT_TABLES),
    ("src/documents/common/InvoiceSplit.cpp",
     'QString planted(const QString &t) { return QStringLiteral("delete from %1 where id = :id").arg(t); }', SPLIT_TABLES),
    # a raw string
    ("src/documents/outgoing/OutInvoiceSaver.cpp",
     'const char *kPlanted = R"sql(merge into out_invoices_marks t using rdb$database on 1 = 0 when not matched then insert (id) values (1))sql";',
     ["out_invoices_marks"]),
    # the header's lock before a write
    ("src/documents/incoming/InInvoiceSaver.cpp", 'const char *kPlanted = "select id from in_invoices where id = :id with lock";',
     ["in_invoices"]),
    # the other kind's writer
    (IN_WRITER, 'const char *kPlanted = "delete from out_invoices_rows where id = :id";', ["out_invoices_rows"]),
    # tables of other owners that share the prefix
    ("src/documents/common/InvoiceSplit.cpp", 'const char *kPlanted = "update in_invoices_rows_block set id = :new where id = :old";', []),
    ("src/marking/client/RRClient.cpp", 'const char *kPlanted = "insert into out_invoices_marks_io (id) values (1)";', []),
    ("src/documents/incoming/InInvoiceSaver.cpp", 'const char *kPlanted = "delete from in_invoices_auto_gen where id = 1";', []),
    # a table-name variable in a file that names no invoice table (the administrator's console)
    ("src/shell/FBTaSee.cpp",
     'QString planted(const QString &t) { return QStringLiteral("delete from ") + t + QStringLiteral(" where id = 1"); }', []),
    # reads, a lot's lock, comments
    ("src/retail/CashDocSave.cpp", 'const char *kPlanted = "select id from out_invoices_rows where id = :id";', []),
    ("src/core/IssueLots.cpp", 'const char *kPlanted = "select id from in_invoices_rows where id = :id with lock";', []),
    ("src/retail/CashDocSave.cpp", '// delete from out_invoices where id = 1\n/* update in_invoices_marks set sgtin = null */', []),
    # the writer's own statement, and a schema script
    (OUT_WRITER, 'const char *kPlanted = "delete from out_invoices_marks where id = :id";', []),
    ("src/core/schema/base/999_version.sql", "update in_invoices set doc_status = 1;", []),
]


def next_line_number(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return text.count("\n") + (0 if text.endswith("\n") or not text else 1) + 1


def checked(tree):
    """The check's exit code on the tree (what it prints kept from the test's output)."""
    with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
        return check_invoice_writers.main(["check_invoice_writers.py", tree])


failures = []
with tempfile.TemporaryDirectory() as tmp:
    shutil.copytree(os.path.join(root, "src"), os.path.join(tmp, "src"))
    found = check_invoice_writers.problems(tmp)
    rc = checked(tmp)
    if found or rc != 0:
        failures.append(f"the unchanged copy fails the check (exit {rc}): {found}")
    for path, lines, tables in CASES:
        target = os.path.join(tmp, path)
        if not os.path.isfile(target):
            failures.append(f"{path}: no such file to plant in")
            continue
        with open(target, encoding="utf-8") as f:
            text = f.read()
        line = next_line_number(target)
        want = sorted(f"{path}:{line}: writes {t} outside {OUT_WRITER if t.startswith('out') else IN_WRITER}" for t in tables)
        with open(target, "w", encoding="utf-8") as f:
            f.write(text + ("" if text.endswith("\n") or not text else "\n") + lines + "\n")
        try:
            found = sorted(check_invoice_writers.problems(tmp))
            rc = checked(tmp)
        finally:
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
        if found != want or rc != (1 if want else 0):
            failures.append(f"{path} + {lines!r}: expected exit {1 if want else 0} and {want}, got exit {rc} and {found}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
