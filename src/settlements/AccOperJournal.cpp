/*
 * Lists operations in TaThis and keeps that list in step with the database. BuildSQL makes the
 * statement for both ways of reading: a full load goes through ReloadJournal and then AfterLoad,
 * while RefreshOne passes the same select, narrowed to one ID, to RefreshJournalRow. Sharing the
 * statement gives a refreshed row the same columns and filters as a loaded one. Open picks between
 * the two ways, and DeleteCurrent ends in RefreshOne. Filter is read when a statement is built, so
 * changing it has no effect on rows already loaded.
 */
#include "AccOperJournal.h"

#include "DM.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "JournalRows.h"
#include "Variant.h"

#include <memory>

namespace {

// The statement, one piece a line; the optional filters follow the fixed part.
const char *const kSelect[] = {
    "select o.*",
    ",(select name from db_users where id = o.id_db_users) as name_db_users",
    ",(select name from db_users where id = o.id_db_users_create) as name_db_users_create",
    ",(select name from orgs where id = o.id_storage) as name_storage",
    ",(select name from oper_types where id = o.id_oper_types) as name_oper_types",
    ",(select count(*) from oper_rows where id_oper = o.id) as oper_rows_count",
    " from oper o",
    " where 1=1",
};
const QString kMinDate = QStringLiteral(" and o.date_doc>=:min_date_doc");
const QString kMaxDate = QStringLiteral(" and o.date_doc<=:max_date_doc");
const QString kStorage = QStringLiteral(" and o.id_storage = :id_storage");
const QString kOperType = QStringLiteral(" and o.id_oper_types = :id_oper_types");
// LIKE compares the whole value: "12%" finds identifiers that begin with 12, while "12" finds that
// identifier alone.
const QString kIDDoc = QStringLiteral(" and o.id_doc like :ID_DOC");
const QString kOne = QStringLiteral(" and o.id = :id");
const QString kJournalCRLF = QStringLiteral("\r\n");

const QString kJournalDeleteSQL = QStringLiteral("delete from oper where id=:ID");

} // namespace

TAccOperJournal::TAccOperJournal() = default;

QStringList TAccOperJournal::OrderNames()
{
    return {QStringLiteral("Дата,ID"), QStringLiteral("Дата,ID (по убыванию)")};
}

// Text, params and names must grow together, since the values are matched by position. With
// MinDate and IDStorage set and single true, params holds the date, the storage and the id, in
// that order.
QString TAccOperJournal::BuildSQL(bool single, fb::VarArr &params, qint64 id, QStringList *names) const
{
    params.clear();
    QStringList n;
    QString sql;
    for (const char *piece : kSelect)
        sql += QString::fromUtf8(piece) + kJournalCRLF;
    if (Filter.MinDate != 0) {
        sql += kMinDate + kJournalCRLF;
        params.push_back(Variant::fromDateTime(Filter.MinDate));
        n << QStringLiteral("min_date_doc");
    }
    if (Filter.MaxDate != 0) {
        sql += kMaxDate + kJournalCRLF;
        params.push_back(Variant::fromDateTime(Filter.MaxDate));
        n << QStringLiteral("max_date_doc");
    }
    if (Filter.IDStorage != 0) {
        sql += kStorage + kJournalCRLF;
        params.push_back(Filter.IDStorage);
        n << QStringLiteral("id_storage");
    }
    if (Filter.IDOperType != 0) {
        sql += kOperType + kJournalCRLF;
        params.push_back(Filter.IDOperType);
        n << QStringLiteral("id_oper_types");
    }
    if (!Filter.IDDoc.isEmpty()) {
        sql += kIDDoc + kJournalCRLF;
        params.push_back(Filter.IDDoc);
        n << QStringLiteral("ID_DOC");
    }
    // The filters above stay in force here, so an operation that was edited out of the filter
    // gives no row, although it still exists.
    if (single) {
        sql += kOne;
        params.push_back(id);
        n << QStringLiteral("id");
    }
    if (names)
        *names = n;
    return sql;
}

void TAccOperJournal::Load(fb::Transaction *tr, qint64 KeepID)
{
    fb::VarArr params;
    const QString sql = BuildSQL(false, params);
    // The lambda holds KeepID by reference, so it must run before this method returns.
    ReloadJournal(TaThis, tr, sql, params, [&] { AfterLoad(KeepID); });
}

void TAccOperJournal::AfterLoad(qint64 KeepID)
{
    if (!TaThis.Active())
        return;
    // Shows two to four decimals and leaves a zero sum blank. A result without this field is
    // accepted.
    if (Field *f = TaThis.FindField(QStringLiteral("SUMMARY")))
        f->DisplayFormat = QStringLiteral(",0.00##;; ;");
    // Ordering comes before First, so that with KeepID 0 the cursor stands on the first row of the
    // chosen order.
    ApplyOrder();
    TaThis.First();
    if (KeepID != 0)
        TaThis.Locate(QStringLiteral("ID"), Variant(KeepID));
}

void TAccOperJournal::Load(qint64 KeepID)
{
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(false, false));
    Load(tr.get(), KeepID);
}

void TAccOperJournal::Open(bool RefreshFULL, qint64 ID)
{
    // ID 0 names no operation to refresh, and a closed list has no rows to update, so both cases
    // load everything.
    if (RefreshFULL || ID == 0 || !TaThis.Active())
        Load(ID);
    else
        RefreshOne(ID);
}

// Any Order but 1 takes the first order. The ID settles the sequence of operations with equal
// dates.
void TAccOperJournal::ApplyOrder() { ApplyJournalOrder(TaThis, Order == 1, QStringLiteral("DATE_DOC;ID")); }

void TAccOperJournal::RefreshOne(qint64 ID)
{
    if (!TaThis.Active()) {
        Load(ID);
        return;
    }
    fb::VarArr params;
    const QString sql = BuildSQL(true, params, ID);
    RefreshJournalRow(TaThis, [] { return DM()->CreateFibTransaction(false, false); }, sql, params, ID);
}

Currency TAccOperJournal::Total() const
{
    Currency total;
    if (!TaThis.Active())
        return total;
    MemDataSet clone;
    // The clone has a cursor of its own, so summing does not move the current row of TaThis.
    clone.CloneCursor(const_cast<MemDataSet &>(TaThis));
    for (clone.First(); !clone.Eof(); clone.Next())
        total += clone.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency();
    return total;
}

// Returns 0 when there is no current row, which DeleteCurrent takes as nothing to delete.
qint64 TAccOperJournal::CurrentID() const
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return 0;
    return TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Needs an open list with a current row. This format has no section for zero, so a zero sum is
// shown as digits here.
QString TAccOperJournal::DeleteQuestion() const
{
    return QStringLiteral("Вы хотите удалить документ на сумму ")
           + FormatCurr(QStringLiteral(",0.00##"), TaThis.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency()) + QStringLiteral(" ?");
}

void TAccOperJournal::DeleteCurrent()
{
    const qint64 id = CurrentID();
    if (id == 0)
        return;
    // The id was read before the delete because RefreshOne needs it afterwards: the select then
    // finds no such operation, and its row leaves the list. The user is not asked here; the caller
    // does that with DeleteQuestion.
    DM()->ExecSQL(kJournalDeleteSQL, {id});
    RefreshOne(id);
}
