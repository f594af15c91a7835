/*
 * Stores coupon types, builds the statement that lists them and keeps the day fields of the editor
 * consistent. A type travels to the database through Params, whose order the insert and update
 * statements share, and comes back through LoadDiscountCouponType, which reads Null as "not
 * given". The full list and the refresh of one row use the same statement builder, so a refreshed
 * row has the same columns as the rest. DiscountCouponTypeAcceptWarning is not called by the save
 * functions; a caller has to ask it before saving.
 */
#include "DiscountCouponTypesBook.h"

#include "DM.h"
#include "DiscountBooks.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "zvVariants.h"

#include <cmath>

namespace {

// ACTIVE_LAST_DAY is read with the rows: Null unless both parts are set.
const char *const CouponTypesList =
    "select a.*,(select name from orgs where id = a.id_storage) as name_storage,a.active_first_day + a.active_days - 1 as "
    "ACTIVE_LAST_DAY from discount_coupon_types a where 1=1";
// Filter lines, then always the order.
const char *const CouponListStorage = " and a.id_storage = :id_storage";
// Firebird's "containing" matches a part of the name regardless of case.
const char *const CouponListStorageNamed = " and a.id_storage in (select id from orgs where name containing :name)";
const char *const CouponListActive = " and a.isdisabled=0";
// A Null date leaves that end of the period open; both end days count as inside.
const char *const CouponListActual =
    " and (a.date_start is null or a.date_start<=current_date) and (a.date_end is null or a.date_end>=current_date)";
const char *const CouponListOne = " and a.id = :id";
const char *const CouponListOrder = " order by regdt desc";

const char *const CouponInsert =
    "insert into discount_coupon_types (id_storage,date_start,date_end,doc_reason_list,doc_reason_list_exclude "
    ",active_days,active_first_day,min_summary,min_summary_use ,discount_percent,discount_summary,comments,isdisabled) values "
    "(:id_storage,:date_start,:date_end,:doc_reason_list,:doc_reason_list_exclude ,:active_days,:active_first_day,:min_summary,"
    ":min_summary_use ,:discount_percent,:discount_summary,:comments,:isdisabled) returning(id)";
// Takes the insert's thirteen values in the same order, then the ID as the fourteenth. A new
// column has to be added to both statements and to Params at the same position.
const char *const CouponUpdate =
    "update discount_coupon_types set  id_storage = :id_storage ,date_start = :date_start ,date_end = :date_end "
    ",doc_reason_list = :doc_reason_list ,doc_reason_list_exclude = :doc_reason_list_exclude ,active_days = :active_days "
    ",active_first_day = :active_first_day ,min_summary = :min_summary ,min_summary_use = :min_summary_use ,discount_percent = "
    ":discount_percent ,discount_summary = :discount_summary ,comments = :comments ,isdisabled = :isdisabled where id = :ID";
const char *const CouponExists = "select ID from discount_coupon_types where id = :id";
const char *const CouponLoad = "select * from discount_coupon_types where id = :id";
const char *const CouponDelete = "delete from discount_coupon_types where id = :id";

// Zero is refused before the database is asked, so the two failures give different messages.
void mustExist(qint64 ID)
{
    if (ID == 0)
        throw Exception(QStringLiteral("Идентификатор не может быть = 0"));
    if (DM()->QueryValues(QString::fromLatin1(CouponExists), {Variant(ID)}).empty())
        throw Exception(QStringLiteral("В базе не найдена запись с ID = ") + QString::number(ID));
}


} // namespace

std::vector<Variant> TDiscountCouponType::Params() const
{
    // The values carry no names, so their order alone ties them to the columns.
    return {AsVarNull_Int64(IDStorage),
            DateOrNull(DateStart),
            DateOrNull(DateEnd),
            AsVarNull_String(DocReasonList.trimmed()),
            AsVarNull_String(DocReasonListExclude.trimmed()),
            AsVarNull_Integer(ActiveDays),
            DateOrNull(ActiveFirstDay),
            MoneyOrNull(MinSummary),
            MoneyOrNull(MinSummaryUse),
            AsVarNull_Double(DiscountPercent),
            MoneyOrNull(DiscountSummary),
            AsVarNull_String(Comments.trimmed()),
            Variant(IsDisabled ? 1 : 0)};
}

QString DiscountCouponTypeAcceptWarning(const TDiscountCouponType &Type)
{
    // The two flags must differ: a percent of 5 with no sum passes, while 5 together with a sum of
    // 100, or neither, gives a warning.
    const bool percent = Type.DiscountPercent != 0, sum = !Type.DiscountSummary.isZero();
    if (!percent && !sum)
        return QStringLiteral("Необходимо указать либо процент скидки, либо фиксированную сумму скидки");
    if (percent && sum)
        return QStringLiteral("Нельзя указывать одновременно и процент скидки, и фиксированную сумму скидки");
    return QString();
}

qint64 InsertDiscountCouponType(const TDiscountCouponType &Type)
{
    // The statement ends in returning(id), so its result is the new row's ID.
    return DM()->ExecSQL(QString::fromLatin1(CouponInsert), Type.Params()).toInt64();
}

void UpdateDiscountCouponType(qint64 ID, const TDiscountCouponType &Type)
{
    mustExist(ID);
    std::vector<Variant> params = Type.Params();
    // The ID goes last because :ID is the final placeholder of the update.
    params.push_back(Variant(ID));
    DM()->ExecSQL(QString::fromLatin1(CouponUpdate), params);
}

bool DeleteDiscountCouponType(qint64 ID)
{
    if (ID == 0 || DM()->QueryValues(QString::fromLatin1(CouponExists), {Variant(ID)}).empty())
        return false;
    DM()->ExecSQL(QString::fromLatin1(CouponDelete), {Variant(ID)});
    return true;
}

TDiscountCouponType LoadDiscountCouponType(qint64 ID)
{
    // Raises for a missing row, so the field reads below have a record to work on.
    mustExist(ID);
    MemDataSet row;
    DM()->ReadQuery(&row, QString::fromLatin1(CouponLoad), {Variant(ID)});
    TDiscountCouponType t;
    t.IDStorage = BookID(row, "ID_STORAGE");
    t.DateStart = BookDate(row, "DATE_START");
    t.DateEnd = BookDate(row, "DATE_END");
    t.DocReasonList = row.FieldByName(QStringLiteral("DOC_REASON_LIST"))->AsString();
    t.DocReasonListExclude = row.FieldByName(QStringLiteral("DOC_REASON_LIST_EXCLUDE"))->AsString();
    t.ActiveDays = int(BookID(row, "ACTIVE_DAYS"));
    t.ActiveFirstDay = BookDate(row, "ACTIVE_FIRST_DAY");
    t.MinSummary = BookMoney(row, "MIN_SUMMARY");
    t.MinSummaryUse = BookMoney(row, "MIN_SUMMARY_USE");
    t.DiscountPercent = BookDouble(row, "DISCOUNT_PERCENT");
    t.DiscountSummary = BookMoney(row, "DISCOUNT_SUMMARY");
    t.Comments = row.FieldByName(QStringLiteral("COMMENTS"))->AsString();
    // Only a stored 1 means disabled; Null reads as 0 and leaves the type enabled.
    t.IsDisabled = BookID(row, "ISDISABLED") == 1;
    return t;
}

QString DiscountCouponTypesListSQL(const TCouponTypeFilter &Filter, qint64 OneID, std::vector<Variant> &Params)
{
    // Clearing lets a caller reuse its vector; values are then added in the order in which their
    // placeholders enter the text.
    Params.clear();
    QString sql = QString::fromLatin1(CouponTypesList);
    // A given ID sets the filters aside, so a row is found after an edit even if it no longer fits
    // them.
    if (OneID != 0) {
        sql += QString::fromLatin1(CouponListOne);
        Params.push_back(Variant(OneID));
    } else {
        // A chosen storage wins over typed text; the text is looked at only when the storage is 0.
        if (Filter.Storage != 0) {
            sql += QString::fromLatin1(CouponListStorage);
            Params.push_back(Variant(Filter.Storage));
        } else if (!Filter.StorageText.trimmed().isEmpty()) {
            sql += QString::fromLatin1(CouponListStorageNamed);
            Params.push_back(Variant(Filter.StorageText.trimmed()));
        }
        if (Filter.OnlyActive)
            sql += QString::fromLatin1(CouponListActive);
        if (Filter.OnlyActual)
            sql += QString::fromLatin1(CouponListActual);
    }
    return sql + QString::fromLatin1(CouponListOrder);
}

void ReadDiscountCouponTypesList(MemDataSet *Into, const TCouponTypeFilter &Filter)
{
    std::vector<Variant> params;
    const QString sql = DiscountCouponTypesListSQL(Filter, 0, params);
    DM()->ReadQuery(Into, sql, params);
}

bool RefreshDiscountCouponTypeRow(MemDataSet *List, qint64 ID)
{
    std::vector<Variant> params;
    const QString sql = DiscountCouponTypesListSQL({}, ID, params);
    MemDataSet fresh;
    DM()->ReadQuery(&fresh, sql, params);
    // Leaving here matters: RefreshListRow would delete the list row if it were given an empty
    // Fresh.
    if (fresh.IsEmpty())
        return false; // a row that no longer exists leaves the list as it is
    return RefreshListRow(List, fresh, ID);
}

TCouponDays CheckLastDays(DateTime FirstDay, int Days, DateTime LastDay, TCouponDaysChange Changed)
{
    // Times of day are dropped first, so the differences below are whole days.
    TCouponDays r{std::floor(FirstDay), Days, std::floor(LastDay), QString()};
    if (Changed == TCouponDaysChange::Days && r.Days < 0) {
        r.Days = 0;
        r.Warning = QStringLiteral("Нельзя указать отрицательное количество дней");
    }
    // A last day that cannot stand falls back to the first day. With first day 45000 and last day
    // 44990 it becomes 45000, which gives 1 day below; with no first day both it and the count
    // become 0.
    if (Changed == TCouponDaysChange::LastDay && r.LastDay != 0 && (r.FirstDay == 0 || r.FirstDay > r.LastDay)) {
        r.Warning = r.FirstDay == 0 ? QStringLiteral("Нельзя указать конечную дату без указания начальной даты")
                                    : QStringLiteral("Конечная дата не может быть раньше начальной даты");
        r.LastDay = r.FirstDay;
    }
    // Both ends count, hence the 1 added or subtracted. First day 45000 with 10 days gives last
    // day 45009; moving the last day to 45004 then gives 5 days.
    switch (Changed) {
    case TCouponDaysChange::LastDay:
        r.Days = r.LastDay == 0 ? 0 : int(r.LastDay - r.FirstDay) + 1;
        break;
    case TCouponDaysChange::Days:
        r.LastDay = r.Days != 0 && r.FirstDay != 0 ? r.FirstDay + r.Days - 1 : 0;
        break;
    // A new first day shifts the last day and keeps the count; clearing it empties the last day
    // but leaves the count for the next first day.
    case TCouponDaysChange::FirstDay:
        if (r.FirstDay == 0)
            r.LastDay = 0;
        else if (r.Days != 0)
            r.LastDay = r.FirstDay + r.Days - 1;
        break;
    }
    return r;
}
