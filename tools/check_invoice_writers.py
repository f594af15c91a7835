#!/usr/bin/env python3
"""Each invoice table has one writer: every insert, update, delete (and the header's lock before an
update) of in_invoices, in_invoices_rows, in_invoices_marks is in src/core/InInvoiceWriter.cpp, of
out_invoices, out_invoices_rows, out_invoices_marks in src/core/OutInvoiceWriter.cpp. Every other
path that stores them (the savers, the split, the journals, marking, the HTTP service, the cash
desk) fills the writer's record of the table and calls the writer.

    check_invoice_writers.py <source root>

Reads the string literals of every .h/.cpp file under <root>/src (the schema scripts, .sql, stay
aside: the database's own procedures and triggers write these tables too) in order, comments left
out, adjacent literals and literals joined by "+" read as one text; code between two literals that
is more than concatenation (a variable, a call, a condition) stands in the text as one unknown
piece, as does a "%1" of QString::arg. A statement is a write of a table when one of

    insert into, update or insert into, update, delete from, merge into

is followed by the table's name, or by an unknown piece and then the name (or names: "update " +
(incoming ? "in_invoices_marks" : "out_invoices_marks") writes both), or by an unknown piece and
the name's end ("update " + side + "_invoices_marks": both directions). "select … from in_invoices
… with lock" (or out_invoices) is the header's lock before it is written again, and the writer's
too; a lot's lock ("from in_invoices_rows … with lock") is the core's issue rules' and no write. A statement whose table is an unknown piece is a write of
the file's invoice tables when the file names one of them as a literal of its own ("in_invoices_rows"
in a table of names): SQL built from a table-name variable. Tables that only share the prefix
(in_invoices_rows_join, in_invoices_rows_block, out_invoices_marks_io, in_invoices_auto_gen …) are
other tables and are not counted. Reads are not counted, whatever their table.

Each write outside its writer is printed as "<file>:<line>: writes <table> outside <its writer>"
and the exit code is 1. Run by CTest (invoice_writers.*, tests/cmake/CMakeLists.txt).
"""
import os
import re
import sys

TABLES = ("in_invoices", "in_invoices_rows", "in_invoices_marks", "out_invoices", "out_invoices_rows", "out_invoices_marks")
WRITERS = {"in": "src/core/InInvoiceWriter.cpp", "out": "src/core/OutInvoiceWriter.cpp"}
SCHEMA = "src/core/schema/"
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")

# An unknown piece of a statement's text: code between literals that is more than joining them.
UNKNOWN = "\x01"
# Words of code that only join or wrap literals.
GLUE_WORDS = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString", "QByteArray", "QByteArrayLiteral",
              "fromLatin1", "fromUtf8", "u8", "u", "U", "L", "R"}
GLUE = re.compile(r"[\s+()]*")
WORD = re.compile(r"[A-Za-z_]\w*")
LITERAL_START = re.compile(r'(?:u8|u|U|L)?R"([^ ()\\\t\n]{0,16})\(|(?:u8|u|U|L)?"')

VERB = r"(?:insert\s+into|update\s+or\s+insert\s+into|update|delete\s+from|merge\s+into)"
NAME = r"(?:in|out)_invoices(?:_rows|_marks)?"
END = r"(?![\w$])"
# The verb, then the table: named, named after an unknown piece, or its end after an unknown piece.
WRITE = re.compile(r"\b" + VERB + r"(?:\s+(?P<named>" + NAME + r")" + END + r"|\s*" + UNKNOWN + r"[\s" + UNKNOWN + r"]*(?:(?P<after>"
                   + NAME + END + r"(?:[\s" + UNKNOWN + r"]+" + NAME + END + r")*)|(?P<end>_invoices(?:_rows|_marks)?)" + END + r"))",
                   re.IGNORECASE)
# The lock of a header before it is written again (a lot's lock, "from in_invoices_rows … with
# lock", is the issue rules' and no write of the row).
LOCK = re.compile(r"\bfrom\s+(?P<named>(?:in|out)_invoices)" + END + r"[^;" + UNKNOWN + r"]*?\bwith\s+lock\b", re.IGNORECASE)
# A statement whose table is an unknown piece: the verb, then the piece (or "%1").
OPEN_TABLE = re.compile(r"\b" + VERB + r"\s*(?:" + UNKNOWN + r"|%\d)", re.IGNORECASE)
WHOLE_NAME = re.compile(r"^\s*(" + NAME + r")\s*$", re.IGNORECASE)


def literal_text(text):
    """The file's literals joined as statements' text: (text, offsets, literals), offsets[i] the
    position in the file of the text's i-th character (an unknown piece at the start of the code it
    stands for), literals each literal's own text. Comments and character literals are left out."""
    out, where, literals = [], [], []
    i, n = 0, len(text)
    gap_start = 0
    last_end = None  # end of the last literal, None before the first

    def close_gap(end):
        # The code between the last literal and this point: glue, or an unknown piece.
        if last_end is None:
            return
        code = text[last_end:end]
        words = [w for w in WORD.findall(code) if w not in GLUE_WORDS]
        rest = re.sub(r"[A-Za-z_]\w*", "", code)
        if words or not GLUE.fullmatch(rest):
            out.append(UNKNOWN)
            where.append(last_end)
        else:
            out.append(" ")
            where.append(last_end)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        m = LITERAL_START.match(text, i) if c in 'uULR"' else None
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close_gap(i)
            first = len(out)
            if m.group(1) is not None:
                end_mark = ")" + m.group(1) + '"'
                j = text.find(end_mark, m.end())
                j = n if j < 0 else j
                for k in range(m.end(), j):
                    out.append(text[k])
                    where.append(k)
                i = j + len(end_mark)
            else:
                j = m.end()
                while j < n and text[j] != '"' and text[j] != "\n":
                    if text[j] == "\\" and j + 1 < n:
                        out.append(text[j + 1] if text[j + 1] not in "nrt" else " ")
                        where.append(j)
                        j += 2
                        continue
                    out.append(text[j])
                    where.append(j)
                    j += 1
                i = j + 1
            literals.append("".join(out[first:]))
            last_end = i
            continue
        if c == ";" or c == "{" or c == "}":
            # A statement of code ends: the next literal starts a text of its own.
            if last_end is not None:
                out.append(";")
                where.append(i)
            last_end = None
        i += 1
    return "".join(out), where, literals


# The writes of a file by its path, modification time and size: the planted-write test checks one
# tree many times.
_WRITES = {}


def writes(root, rel):
    """The writes of the invoice tables in the file rel under root: (line, table) in file order."""
    path = os.path.join(root, rel)
    st = os.stat(path)
    key = (path, st.st_mtime_ns, st.st_size)
    if key not in _WRITES:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        # Every form of a write names "_invoices" in a literal.
        _WRITES[key] = file_writes(text) if "_invoices" in text.lower() else []
    return _WRITES[key]


def file_writes(text):
    """The writes of the invoice tables in a source's text: (line, table) in file order."""
    joined, where, literals = literal_text(text)

    def line_of(pos):
        return text.count("\n", 0, where[pos] if pos < len(where) else len(text)) + 1

    found = []
    for m in WRITE.finditer(joined):
        if m.group("named"):
            found.append((line_of(m.start()), m.group("named").lower()))
        elif m.group("after"):
            for name in re.findall(NAME + END, m.group("after"), re.IGNORECASE):
                found.append((line_of(m.start()), name.lower()))
        else:
            for side in ("in", "out"):
                found.append((line_of(m.start()), side + m.group("end").lower()))
    for m in LOCK.finditer(joined):
        found.append((line_of(m.start()), m.group("named").lower()))
    named = {w.group(1).lower() for w in map(WHOLE_NAME.match, literals) if w}
    if named:
        for m in OPEN_TABLE.finditer(joined):
            # Read "verb <unknown> <name>" above already.
            if WRITE.match(joined, m.start()):
                continue
            for table in sorted(named):
                found.append((line_of(m.start()), table))
    return sorted(set(found))


def sources(root):
    src = os.path.join(root, "src")
    for folder, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if not rel.startswith(SCHEMA):
                    yield rel


def problems(root):
    """Every write of an invoice table outside its writer, as texts."""
    root = os.path.abspath(root)
    found = []
    for rel in sources(root):
        for line, table in writes(root, rel):
            writer = WRITERS[table.split("_", 1)[0]]
            if rel != writer:
                found.append(f"{rel}:{line}: writes {table} outside {writer}")
    return found


def main(argv):
    if len(argv) != 2:
        print("usage: check_invoice_writers.py <source root>", file=sys.stderr)
        return 2
    found = problems(argv[1])
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} write(s) of the invoice tables outside their writers; fill the writer's record "
              "and call the writer (InInvoiceWriter.h, OutInvoiceWriter.h)", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
