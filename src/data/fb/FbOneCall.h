#pragma once
// The one-call query pattern shared by both façades (fib:: and uib::): a statement made for
// the call, values bound by position, the caller's transaction started when inactive and then
// committed at the end (rolled back on error); a transaction that was active before is left
// exactly as found; the statement is freed before return.
#include "FbStatement.h"

#include <functional>
#include <map>
#include <memory>

class MemDataSet;

namespace fb {

using VarArr = std::vector<Variant>;

// Binds values by position to the statement's parameters: Null and Empty give SQL NULL;
// surplus values are ignored; parameters without a value keep what they had.
void SetParamValues(Statement &q, const VarArr &values);

// Runs work(statement) under the transaction rule above.
void RunOneCall(Transaction *tr, const QString &sql, const VarArr &values, const std::function<void(Statement &)> &work);

// A temporary read-committed transaction on db ("write" or "read", "nowait"), freed after.
void RunOnDatabase(Database *db, bool write, const std::function<void(Transaction *)> &work);

// No result columns: Null; one column: its value in the first row; more: an array [0..n-1]
// of the first row. No row: Null, or with noRowAsNulls (the main connection's rule: the
// current output record is read) Null for one column and an array of Nulls for several.
Variant QueryValue(Transaction *tr, const QString &sql, const VarArr &values, bool noRowAsNulls = false);
// QueryValue in a read transaction of its own on db.
Variant QueryValueDB(Database *db, const QString &sql, const VarArr &values, bool noRowAsNulls = false);
// The first row's values; empty when there is no row.
VarArr QueryValues(Transaction *tr, const QString &sql, const VarArr &values);
// The first column of every row.
VarArr QueryValuesRows(Transaction *tr, const QString &sql, const VarArr &values);
// A 2-D array [column, row]; Null when there is no row.
Variant QueryValues2D(Transaction *tr, const QString &sql, const VarArr &values);
// Statements each prepared once by its SQL text and run again with new values (a save that
// writes every row with the same statements), each run in the transaction of its call. Clear
// before the transaction ends, unless the set outlives it to serve the next one.
class StatementSet
{
public:
    // The first row's value as QueryValue gives it (no row: Null).
    Variant Value(Transaction *tr, const QString &sql, const VarArr &values);
    // Every row's values.
    std::vector<VarArr> Rows(Transaction *tr, const QString &sql, const VarArr &values);
    void clear() { FItems.clear(); }

private:
    Statement &prepared(Transaction *tr, const QString &sql, const VarArr &values);
    std::map<QString, std::unique_ptr<Statement>> FItems;
};

// The results above, built from an executed statement: RowValue is QueryValue's.
Variant RowValue(Statement &q, bool noRowAsNulls);
VarArr FirstRow(Statement &q);
VarArr FirstColumn(Statement &q);
Variant AllRows2D(Statement &q);
// The rows copied into dest by CopyQueryToMemDataSet.
void ReadQuery(MemDataSet *dest, Transaction *tr, const QString &sql, const VarArr &values);

// Copies an executed (or executes a not yet executed) statement's rows into a client dataset:
// one field per column, typed by its SQL type as a cursor dataset types it (a BIGINT of scale 0
// an exact 64-bit integer, every value of its range kept); string sizes in characters.
// With adjust given, it is called for every row after the row's cells are packed and before
// the row is stored, and may set scalar cells of the builder again (numbers, dates).
void CopyQueryToMemDataSet(MemDataSet *dest, Statement *q,
                           const std::function<void(Statement &, PackedRowBuilder &)> &adjust = {});

} // namespace fb
