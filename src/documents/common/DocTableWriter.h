#pragma once
// The statements of the invoice tables, written from the columns a caller gives: each invoice
// kind has one writer of its tables (InInvoiceWriter, OutInvoiceWriter) that every save of that
// kind goes through, the invoice windows' savers and the cash desk's receipts and returns alike.
//
// A caller names only the columns it writes, in the order it lists them; a column it leaves out
// keeps what the database gives it (its default, or what a trigger computes), and an update of a
// stored row leaves it as it is. The statement text follows from the table and the column names,
// so one list of columns is one prepared statement for the whole unit of work. Column names are
// the code's own literals, never outside input. Every statement runs on the caller's transaction
// through the caller's statement set: the writer begins, commits and rolls back nothing.
#include "FbOneCall.h"
#include "Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace fb { class Transaction; }

namespace docsave {

// The columns of one statement and their values, in statement order.
using Columns = std::vector<std::pair<const char *, Variant>>;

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
    // "<head> c1 = :c1, c2 = :c2 where id = :id", head being "update <table> set".
    void update(const QString &head, const Columns &columns, qint64 id);
    Variant run(const QString &sql, const fb::VarArr &params);

private:
    fb::Transaction *FTR;
    fb::StatementSet &FStatements;
};

} // namespace docsave
