/*
 * Holds the statements for revenue plans and passes them to ReadBookList and BookExec, which
 * handle the transactions. SaveCashPlan does not call CheckCashPlan, so the dialog has to check
 * first.
 */
#include "CashPlans.h"

#include "BookQueries.h"
#include "MemDataSet.h"

namespace {

const QString SqlCashList = QStringLiteral("select a.*,b.name as name_storage  from cash_plan a left join orgs b on a.id_storage = b.id ");
const QString SqlCashByStorage = QStringLiteral(" order by b.name,a.date_start");
const QString SqlCashByDate = QStringLiteral(" order by a.date_start,b.name");
const QString SqlCashSave = QStringLiteral("update or insert into cash_plan (id,date_start,id_storage,summary) "
                                       "values (:id,:date_start,:id_storage,:summary) matching(id) returning(id)");
const QString SqlCashDelete = QStringLiteral("delete from cash_plan where id = :id");

} // namespace

// Any Order other than 1 sorts by date.
QString CashPlanListSQL(int Order) { return SqlCashList + (Order == 1 ? SqlCashByStorage : SqlCashByDate); }

void OpenCashPlans(fb::Database *db, MemDataSet &List, int Order, qint64 ShowID)
{
    ReadBookList(db, List, CashPlanListSQL(Order), {}, ShowID);
}

QString CheckCashPlan(Currency Summary, qint64 IDStorage)
{
    // The sum is tested first, so a plan lacking both sum and storage reports only the sum.
    if (Summary == Currency())
        return QStringLiteral("Укажите сумму");
    if (IDStorage == 0)
        return QStringLiteral("Укажите склад");
    return {};
}

qint64 SaveCashPlan(fb::Database *db, qint64 ID, DateTime DateStart, qint64 IDStorage, Currency Summary)
{
    const Variant date = DateStart == 0 ? Variant::null() : Variant::fromDateTime(DateStart);
    // The ID comes from the returning clause, so the caller also learns the ID of a newly inserted
    // plan.
    const Variant id = BookExec(db, SqlCashSave, {BookIDOrNull(ID), date, Variant(IDStorage), Variant(Summary)});
    // A Null or empty answer is reported as 0.
    return id.isNullOrEmpty() ? 0 : id.toInt64();
}

void DeleteCashPlan(fb::Database *db, qint64 ID) { BookExec(db, SqlCashDelete, {Variant(ID)}); }
