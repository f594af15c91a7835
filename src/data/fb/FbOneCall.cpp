/*
 * Runs SQL in a single call and shapes the rows into a value, an array or a MemDataSet. The Query
 * functions hand RunOneCall a lambda that picks the result out of the executed statement, while
 * RunOneCall itself binds, executes, closes the cursor and commits its scope. QueryValueDB wraps
 * this in a transaction made for the call. StatementSet uses no such scope and keeps its
 * statements between calls, so starting and ending the transaction stays with its caller.
 */
#include "FbOneCall.h"

#include "FbDataSet.h"
#include "MemDataSet.h"
#include "WorkScope.h"

namespace fb {

void SetParamValues(Statement &q, const VarArr &values)
{
    int n = qMin(int(values.size()), q.ParamCount());
    for (int i = 0; i < n; ++i)
        q.SetParam(i, values[size_t(i)].isNullOrEmpty() ? Variant::null() : values[size_t(i)]);
}

void RunOneCall(Transaction *tr, const QString &sql, const VarArr &values, const std::function<void(Statement &)> &work)
{
    if (!tr)
        throw EDatabaseError(QStringLiteral("Не указана транзакция"));
    WorkScope scope(tr);
    // Declared after scope, so the statement is destroyed before the scope on every way out,
    // including an exception.
    Statement q(nullptr, tr);
    q.SetSQL(sql);
    SetParamValues(q, values);
    q.Execute();
    work(q);
    // The cursor is closed before the commit, so work must copy out what it needs and not keep the
    // statement.
    q.closeCursor();
    scope.Commit();
}

void RunOnDatabase(Database *db, bool write, const std::function<void(Transaction *)> &work)
{
    if (!db)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    // Not started here: each one-call routine inside starts and ends it itself.
    Transaction tr(nullptr, db);
    tr.Params = {write ? QStringLiteral("write") : QStringLiteral("read"), QStringLiteral("nowait"),
                 QStringLiteral("rec_version"), QStringLiteral("read_committed")};
    work(&tr);
}

Variant RowValue(Statement &q, bool noRowAsNulls)
{
    int n = q.FieldCount();
    // With noRowAsNulls and several columns, a missing row gets past this test and the loop below
    // fills the array: three columns give [Null, Null, Null]. A single column gives a plain Null
    // either way.
    if (n == 0 || (!q.HasRow() && (!noRowAsNulls || n == 1)))
        return Variant::null();
    if (n == 1)
        return q.Value(0);
    Variant a = Variant::array(n);
    for (int i = 0; i < n; ++i)
        a[i] = q.HasRow() ? q.Value(i) : Variant::null();
    return a;
}

Variant QueryValue(Transaction *tr, const QString &sql, const VarArr &values, bool noRowAsNulls)
{
    Variant out = Variant::null();
    RunOneCall(tr, sql, values, [&](Statement &q) { out = RowValue(q, noRowAsNulls); });
    return out;
}

Variant QueryValueDB(Database *db, const QString &sql, const VarArr &values, bool noRowAsNulls)
{
    Variant out = Variant::null();
    RunOnDatabase(db, false, [&](Transaction *tr) { out = QueryValue(tr, sql, values, noRowAsNulls); });
    return out;
}

VarArr QueryValues(Transaction *tr, const QString &sql, const VarArr &values)
{
    VarArr out;
    RunOneCall(tr, sql, values, [&](Statement &q) { out = FirstRow(q); });
    return out;
}

VarArr QueryValuesRows(Transaction *tr, const QString &sql, const VarArr &values)
{
    VarArr out;
    RunOneCall(tr, sql, values, [&](Statement &q) { out = FirstColumn(q); });
    return out;
}

Variant QueryValues2D(Transaction *tr, const QString &sql, const VarArr &values)
{
    Variant out = Variant::null();
    RunOneCall(tr, sql, values, [&](Statement &q) { out = AllRows2D(q); });
    return out;
}

VarArr FirstRow(Statement &q) { return q.HasRow() ? q.Row() : VarArr(); }

VarArr FirstColumn(Statement &q)
{
    VarArr out;
    if (q.FieldCount() == 0)
        return out;
    // Execute already leaves the statement on the first row, so the loop starts with HasRow;
    // calling Next first would lose that row.
    for (bool row = q.HasRow(); row; row = q.Next())
        out.push_back(q.Value(0));
    return out;
}

Variant AllRows2D(Statement &q)
{
    std::vector<VarArr> rows;
    // Rows are collected first because the array needs their number when it is created. Three rows
    // of two columns then give array2D(2, 3), with the column as the first index.
    for (bool row = q.HasRow() && q.FieldCount() > 0; row; row = q.Next())
        rows.push_back(q.Row());
    if (rows.empty())
        return Variant::null();
    int cols = q.FieldCount();
    Variant out = Variant::array2D(cols, int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < cols; ++c)
            out.at(c, r) = rows[size_t(r)][size_t(c)];
    return out;
}

void ReadQuery(MemDataSet *dest, Transaction *tr, const QString &sql, const VarArr &values)
{
    RunOneCall(tr, sql, values, [&](Statement &q) { CopyQueryToMemDataSet(dest, &q); });
}

// The field of a column as the cursor dataset makes it (a BIGINT of scale 0 an exact 64-bit
// integer, money BCD); blobs and arrays are kept as references of 8 bytes.
static void fieldFor(const Column &c, ::DataType &type, int &size)
{
    type = FieldTypeOfColumn(c, size);
    if (c.SqlType == sqltype::Blob) {
        size = 8;
    } else if (c.SqlType == sqltype::Array) {
        type = ftBytes;
        size = 8;
    }
}

void CopyQueryToMemDataSet(MemDataSet *dest, Statement *q, const std::function<void(Statement &, PackedRowBuilder &)> &adjust)
{
    if (!dest || !q)
        throw EDatabaseError(QStringLiteral("Не указан набор данных или запрос"));
    bool executedHere = false;
    // A statement that is already open is copied from its current row on and left open for its
    // owner; only a cursor opened here is closed here, on failure too.
    if (!q->Open()) {
        q->Execute();
        executedHere = true;
    }
    ControlsDisabler off(dest);
    try {
        if (dest->Active())
            dest->Close();
        // The old definitions, index and filter go before the new columns are added, since they
        // may name fields the new result does not have.
        dest->GetFieldDefs().Clear();
        dest->SetIndexFieldNames(QString());
        dest->SetFiltered(false);
        const int n = q->FieldCount();
        for (int i = 0; i < n; ++i) {
            ::DataType t;
            int size;
            fieldFor(q->Field(i), t, size);
            dest->GetFieldDefs().Add(q->Field(i).Alias, t, size);
        }
        dest->ClearFields();
        dest->CreateDataSet();
        dest->SetLogChanges(false);
        // Rows go from the cursor's buffer straight into the store, packed as the fields
        // would store them.
        std::vector<::DataType> types;
        for (const FieldDef &d : dest->GetFieldDefs())
            types.push_back(d.DataType);
        PackedRowBuilder builder;
        for (bool row = q->HasRow(); row; row = q->Next()) {
            if (!adjust) {
                dest->AppendPackedRow(q->PackRow(builder, &types));
                continue;
            }
            // The row is packed in two steps here so that adjust can change cells before finish
            // seals them.
            q->PackColumns(builder, &types);
            adjust(*q, builder);
            dest->AppendPackedRow(builder.finish());
        }
        dest->First();
    } catch (...) {
        if (executedHere)
            q->closeCursor();
        throw;
    }
    if (executedHere)
        q->closeCursor();
}

Statement &StatementSet::prepared(Transaction *tr, const QString &sql, const VarArr &values)
{
    // Statements are found by their exact SQL text, so texts that differ by even a space are
    // prepared separately.
    auto &slot = FItems[sql];
    if (!slot) {
        slot = std::make_unique<Statement>(nullptr, tr);
        slot->SetSQL(sql);
    }
    // Set on every call, as a stored statement may last have run in another transaction. Its
    // parameters also survive from the last run: when fewer values are passed than it has
    // parameters, the remaining ones keep their earlier values.
    slot->SetTransaction(tr);
    SetParamValues(*slot, values);
    slot->Execute();
    return *slot;
}

Variant StatementSet::Value(Transaction *tr, const QString &sql, const VarArr &values)
{
    Statement &q = prepared(tr, sql, values);
    const Variant v = RowValue(q, false);
    // The value is taken before the cursor closes; closing it leaves the prepared statement ready
    // for the next run.
    q.closeCursor();
    return v;
}

std::vector<VarArr> StatementSet::Rows(Transaction *tr, const QString &sql, const VarArr &values)
{
    Statement &q = prepared(tr, sql, values);
    std::vector<VarArr> out;
    const int n = q.FieldCount();
    while (q.HasRow() && !q.Eof()) {
        VarArr r;
        for (int i = 0; i < n; ++i)
            r.push_back(q.Value(i));
        out.push_back(std::move(r));
        q.Next();
    }
    q.closeCursor();
    return out;
}

} // namespace fb
