#pragma once
// The statements of the invoice tables, written from records: each invoice kind has one writer
// of its tables (InInvoiceWriter, OutInvoiceWriter) that every path storing them goes through —
// the invoice windows' savers, the split, the journals, the marking exchange, the HTTP service
// and the cash desk's receipts and returns alike. Nothing else inserts, updates or deletes a
// row of in_invoices, in_invoices_rows, in_invoices_marks, out_invoices, out_invoices_rows or
// out_invoices_marks (tools/check_invoice_writers.py holds the tree to it).
//
// A table's columns are listed once, as its record type (TInInvoiceHeader, TOutInvoiceRow …):
// one member per column, named as the column. A caller sets the members it writes; a member
// left unset stays out of the statement and keeps what the database gives it (its default, or
// what a trigger computes), and an update of a stored row leaves it as it is. A member set to
// Null writes NULL. The statement text follows from the table and the set columns, in the order
// of the record's list, so one set of columns is one prepared statement for the whole unit of
// work. Column names are the code's own, never outside input. Every statement runs on the
// caller's transaction through the caller's statement set: the writer begins, commits and
// rolls back nothing.
#include "FbOneCall.h"
#include "Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace fb { class Transaction; }

namespace docsave {

// The columns of one statement and their values, in statement order.
using Columns = std::vector<std::pair<const char *, Variant>>;

// One column's value in a record: set (written, Null included) or not (left out).
class Value
{
public:
    Value() = default;
    Value(const Variant &v) : FValue(v), FSet(true) {}
    bool IsSet() const { return FSet; }
    const Variant &Get() const { return FValue; }

private:
    Variant FValue;
    bool FSet = false;
};

// A column of a record type: its name and its member.
template <class Record>
struct Column
{
    const char *Name;
    Value Record::*Member;
};

// The set columns of a record, in the order of its table's list.
template <class Record>
Columns ColumnsOf(const Record &r)
{
    Columns c;
    for (const Column<Record> &col : Record::List())
        if ((r.*col.Member).IsSet())
            c.push_back({col.Name, (r.*col.Member).Get()});
    return c;
}

// The member of the column named name (any case); nullptr when the table has no such column.
template <class Record>
Value *ColumnByName(Record &r, const QString &name)
{
    for (const Column<Record> &col : Record::List())
        if (name.compare(QLatin1String(col.Name), Qt::CaseInsensitive) == 0)
            return &(r.*col.Member);
    return nullptr;
}

class DocTableWriter
{
public:
    DocTableWriter(fb::Transaction *tr, fb::StatementSet &st) : FTR(tr), FStatements(st) {}

protected:
    // True when the columns name "id" (the row's own ID, Null for a new row).
    static bool hasId(const Columns &columns);
    // "<head> (c1,c2) values (:c1,:c2) returning id", head being "insert into <table>"; the new ID.
    qint64 insert(const QString &head, const Columns &columns);
    // "<head> (c1,c2) values (:c1,:c2) matching (<key>) returning id", head being "update or
    // insert into <table>"; the stored row's ID.
    qint64 upsert(const QString &head, const Columns &columns, const char *key);
    // "<head> c1 = :c1, c2 = :c2 where id = :id", head being "update <table> set"; the columns
    // never hold "id" (a row's ID is not rewritten).
    void update(const QString &head, const Columns &columns, qint64 id);
    Variant run(const QString &sql, const fb::VarArr &params);
    std::vector<fb::VarArr> rows(const QString &sql, const fb::VarArr &params);
    fb::Transaction *transaction() const { return FTR; }

private:
    fb::Transaction *FTR;
    fb::StatementSet &FStatements;
};

} // namespace docsave

// A record's member of one column, for the tables' column lists of the writers' headers: each
// list is one X-macro of the column names, making both the record's members and its List().
#define VEX_RECORD_MEMBER(name) docsave::Value name;
