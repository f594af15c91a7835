/*
 * Reads, checks and writes the rows of goods_discounts, translating between a rule held in memory
 * and the values of the SQL statements. An edit goes from a list row through
 * FixedDiscountRuleFromRow to the two check functions, which only return a message, and then to
 * the insert or update. Neither write function calls the checks, so the caller has to run them
 * first. Both writes take their values from Params(), whose order must match the parameter order
 * of both statements. Afterwards the caller's list is brought up to date row by row instead of
 * being read again.
 */
#include "FixedDiscountsBook.h"

#include "DM.h"
#include "DiscountBooks.h"
#include "Field.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "zvVariants.h"

#include <cmath>
#include <memory>

namespace {

// The trailing "where 1=1" lets each filter be appended as " and ..." whether or not another
// precedes it. The column name falls back to the group when the rule has no goods item: group
// "Tea" without a category gives "[Tea ()]". The inner coalesce is needed because concatenating a
// Null category name would make the whole text Null.
const char *const DiscountsList =
    "select a.*,(select name from orgs where id = a.id_storage) as name_storage,(select code from goods where id = a.id_goods) as "
    "name_goods,coalesce((select name from goods where id = a.id_goods)          ,(select '['||gg.name||' "
    "('||coalesce(ggc.name,'')||')]'            from goods_groups gg left join goods_groups_cat ggc on gg.id_goods_groups_cat = "
    "ggc.id              where gg.id = a.id_goods_groups)         ) as name,(select code from doc_reasons where id = "
    "a.id_doc_reasons) as code_doc_reasons,(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reasons,(select "
    "code from doc_reasons where id = a.id_doc_reasons_in) as code_doc_reasons_in,(select name from doc_reasons where id = "
    "a.id_doc_reasons_in) as name_doc_reasons_in,(select code from doc_reasons where id = a.id_doc_reasons_out) as "
    "code_doc_reasons_out,(select name from doc_reasons where id = a.id_doc_reasons_out) as name_doc_reasons_out from "
    "goods_discounts a where 1=1";
// Filter lines: the checked storages and groups of the filter trees, one rule for a refresh.
const char *const DiscountsListStorages = " and a.id_storage in (%1)";
// A Null column never satisfies "in", so with this filter on, rules that have no group drop out of
// the list; the storage filter treats rules without a storage alike.
const char *const DiscountsListGroups = " and a.id_goods_groups in (%1)";
const char *const DiscountsListOne = " and a.ID = :id";

// The values are passed as a plain vector, so these 21 parameters must stay in the order of
// Params(). The returned id is what InsertNewFixedDiscounts collects.
const char *const DiscountInsert =
    "insert into goods_discounts (id_goods,id_goods_groups,id_storage,barcode,discount,discount_summary,first_date,last_date  "
    ",id_doc_reasons,id_doc_reasons_in,id_doc_reasons_out  ,section,first_date_in,last_date_in,first_shelf_life,last_shelf_life  "
    ",time_start,time_end,dr_dsc_off,disabled_in_cashform,disabled_with_marks) values "
    "(:id_goods,:id_goods_groups,:id_storage,:barcode,:discount,:discount_summary,:first_date,:last_date  "
    ",:id_doc_reasons,:id_doc_reasons_in,:id_doc_reasons_out  ,:section,:first_date_in,:last_date_in,:first_shelf_life,"
    ":last_shelf_life  ,:time_start,:time_end,:dr_dsc_off,:disabled_in_cashform,:disabled_with_marks) returning(id)";
// The first 21 parameters repeat the order of the insert, so Params() serves both; :id comes last
// because UpdateFixedDiscount appends it. A new column has to go into both statements and Params()
// at the same position.
const char *const DiscountUpdate =
    "update goods_discounts set id_goods = :id_goods,id_goods_groups = :id_goods_groups,id_storage = :id_storage,barcode = "
    ":barcode,discount = :discount,discount_summary = :discount_summary,first_date = :first_date,last_date = "
    ":last_date,id_doc_reasons = :id_doc_reasons,id_doc_reasons_in = :id_doc_reasons_in,id_doc_reasons_out = "
    ":id_doc_reasons_out,section = :section,first_date_in = :first_date_in,last_date_in = :last_date_in,first_shelf_life = "
    ":first_shelf_life,last_shelf_life = :last_shelf_life,time_start = :time_start,time_end = :time_end,dr_dsc_off = "
    ":dr_dsc_off,disabled_in_cashform = :disabled_in_cashform,disabled_with_marks = :disabled_with_marks where id = :id ";
const char *const DiscountDelete = "delete from goods_discounts where id = :id";

// A time of day: Null when unticked or at midnight.
Variant timeOrNull(bool On, DateTime Time)
{
    // Drops the whole days, so a value that carries a date keeps just its time: 45000.75 becomes
    // 0.75, which is 18:00.
    const DateTime t = Time - std::floor(Time);
    // Midnight is judged after rounding to whole seconds, so tiny floating-point remainders still
    // count as 00:00. The modulo covers the upper end: a time within half a second of the next
    // midnight rounds to 86400 and becomes Null too.
    return On && std::lround(t * 86400.0) % 86400 != 0 ? Variant::fromDateTime(t) : Variant::null();
}

} // namespace

std::vector<Variant> TFixedDiscountRule::Params() const
{
    return {AsVarNull_Int64(IDGoods),
            AsVarNull_Int64(IDGoodsGroups),
            AsVarNull_Int64(IDStorage),
            AsVarNull_String(Barcode.trimmed()),
            AsVarNull_Double(Discount),
            AsVarNull_Double(DiscountSummary),
            DateOrNull(FirstDate),
            DateOrNull(LastDate),
            AsVarNull_Int64(IDDocReasons),
            AsVarNull_Int64(IDDocReasonsIn),
            AsVarNull_Int64(IDDocReasonsOut),
            AsVarNull_Integer(Section),
            DateOrNull(FirstDateIn),
            DateOrNull(LastDateIn),
            DateOrNull(FirstShelfLife),
            DateOrNull(LastShelfLife),
            timeOrNull(TimeStartOn, TimeStart),
            timeOrNull(TimeEndOn, TimeEnd),
            Variant(DrDscOff ? 1 : 0),
            Variant(DisabledInCashform ? 1 : 0),
            Variant(DisabledWithMarks ? 1 : 0)};
}

TFixedDiscountRule FixedDiscountRuleFromRow(const MemDataSet &Row)
{
    TFixedDiscountRule r;
    r.IDGoods = BookID(Row, "ID_GOODS");
    r.IDGoodsGroups = BookID(Row, "ID_GOODS_GROUPS");
    r.IDStorage = BookID(Row, "ID_STORAGE");
    if (const Field *f = Row.FindField(QStringLiteral("BARCODE")))
        r.Barcode = f->AsString();
    r.FirstDate = BookDate(Row, "FIRST_DATE");
    r.LastDate = BookDate(Row, "LAST_DATE");
    r.FirstShelfLife = BookDate(Row, "FIRST_SHELF_LIFE");
    r.LastShelfLife = BookDate(Row, "LAST_SHELF_LIFE");
    r.FirstDateIn = BookDate(Row, "FIRST_DATE_IN");
    r.LastDateIn = BookDate(Row, "LAST_DATE_IN");
    r.IDDocReasonsIn = BookID(Row, "ID_DOC_REASONS_IN");
    r.IDDocReasonsOut = BookID(Row, "ID_DOC_REASONS_OUT");
    const Field *ts = Row.FindField(QStringLiteral("TIME_START"));
    // The box state is not stored separately: a Null column means unticked, which mirrors how
    // timeOrNull writes it.
    r.TimeStartOn = ts && !ts->IsNull();
    r.TimeStart = r.TimeStartOn ? ts->Value().toDateTime() : 0;
    const Field *te = Row.FindField(QStringLiteral("TIME_END"));
    r.TimeEndOn = te && !te->IsNull();
    r.TimeEnd = r.TimeEndOn ? te->Value().toDateTime() : 0;
    r.DisabledInCashform = BookID(Row, "DISABLED_IN_CASHFORM") != 0;
    r.DisabledWithMarks = BookID(Row, "DISABLED_WITH_MARKS") != 0;
    r.Discount = BookDouble(Row, "DISCOUNT");
    r.DiscountSummary = BookDouble(Row, "DISCOUNT_SUMMARY");
    r.IDDocReasons = BookID(Row, "ID_DOC_REASONS");
    r.Section = int(BookID(Row, "SECTION"));
    r.DrDscOff = BookID(Row, "DR_DSC_OFF") != 0;
    return r;
}

QString FixedDiscountAcceptWarning(const TFixedDiscountRule &Rule, int CheckedStorages)
{
    // The ticked storages are counted separately because they reach the insert as a list and need
    // not be in Rule.IDStorage.
    if (Rule.IDGoods == 0 && Rule.IDGoodsGroups == 0 && Rule.IDStorage == 0 && CheckedStorages == 0)
        return QStringLiteral("Необходимо указать, как минимум, один из параметров \"склад, группа, товар\"\r\nУказание процента на всё по "
                              "всему предприятию отключено из соображений безопасности");
    return QString();
}

QString CheckFixedDiscountEdit(const TFixedDiscountRule &Rule, bool Existing, int CheckedStorages, int CheckedGroups)
{
    if (Rule.IDGoods == 0 && Rule.IDGoodsGroups == 0 && CheckedGroups == 0)
        return QStringLiteral("Необходимо указать товар или товарную группу");
    if (Rule.IDGoods != 0 && (Rule.IDGoodsGroups != 0 || CheckedGroups > 0))
        return QStringLiteral("Нельзя указывать товар и группу одновременно");
    // An update writes exactly one row, so it has no place for a second storage or group. One
    // ticked entry passes, two are refused.
    if (Existing && (CheckedStorages > 1 || CheckedGroups > 1))
        return QStringLiteral("Нельзя делать мультивыбор для складов или товарных групп при редактировании ранее созданной записи\r"
                              "Обратитесь в техподдержку");
    return QString();
}

QList<qint64> InsertNewFixedDiscounts(const TFixedDiscountRule &Rule, const QList<qint64> &Storages, const QList<qint64> &Groups)
{
    // The one-element fallback makes both loops run at least once. Storages {3, 5} with no groups
    // and a rule group of 7 give the rows (3, 7) and (5, 7); a fallback of 0 is stored as Null.
    const QList<qint64> storages = Storages.isEmpty() ? QList<qint64>{Rule.IDStorage} : Storages;
    const QList<qint64> groups = Groups.isEmpty() ? QList<qint64>{Rule.IDGoodsGroups} : Groups;
    // The transaction is declared before the scope so that it is destroyed after it; the scope
    // keeps a bare pointer to it.
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(true, false));
    fb::WorkScope scope(tr.get());
    QList<qint64> ids;
    const QString sql = QString::fromLatin1(DiscountInsert);
    TFixedDiscountRule one = Rule;
    for (qint64 storage : storages)
        for (qint64 group : groups) {
            one.IDStorage = storage;
            one.IDGoodsGroups = group;
            ids << DM()->ExecSQL(sql, one.Params(), tr.get()).toInt64();
        }
    // Reached only when every insert succeeded; an exception in the loops skips it, and no IDs are
    // returned.
    scope.Commit();
    return ids;
}

void UpdateFixedDiscount(qint64 ID, const TFixedDiscountRule &Rule)
{
    std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(true, false));
    fb::WorkScope scope(tr.get());
    std::vector<Variant> params = Rule.Params();
    params.push_back(Variant(ID));
    DM()->ExecSQL(QString::fromLatin1(DiscountUpdate), params, tr.get());
    scope.Commit();
}

QString FixedDiscountsListSQL(const QList<qint64> &Storages, const QList<qint64> &Groups, qint64 OneID)
{
    QString sql = QString::fromUtf8(DiscountsList);
    // An empty ID text leaves its filter out altogether, since "in ()" is not valid SQL.
    const QString storages = IDListSQL(Storages), groups = IDListSQL(Groups);
    if (!storages.isEmpty())
        sql += QString::fromLatin1(DiscountsListStorages).arg(storages);
    if (!groups.isEmpty())
        sql += QString::fromLatin1(DiscountsListGroups).arg(groups);
    // Adds the :id placeholder, so a caller that passes OneID must also bind its value.
    if (OneID != 0)
        sql += QString::fromLatin1(DiscountsListOne);
    return sql;
}

void ReadFixedDiscountsList(MemDataSet *Into, const QList<qint64> &Storages, const QList<qint64> &Groups)
{
    DM()->ReadQuery(Into, FixedDiscountsListSQL(Storages, Groups));
}

// Reads the rule without the storage and group filters, so an edited rule is found even if it no
// longer matches them. ID must not be 0, which means "no restriction" to the list statement.
bool RefreshFixedDiscountRow(MemDataSet *List, qint64 ID)
{
    MemDataSet fresh;
    DM()->ReadQuery(&fresh, FixedDiscountsListSQL({}, {}, ID), {Variant(ID)});
    return RefreshListRow(List, fresh, ID);
}

void DeleteFixedDiscounts(const QList<qint64> &IDs, MemDataSet *List)
{
    {
        // The inner block ends the transaction before the list is touched, and an exception leaves
        // the list as it was.
        std::unique_ptr<fb::Transaction> tr(DM()->CreateFibTransaction(true, false));
        fb::WorkScope scope(tr.get());
        const QString sql = QString::fromLatin1(DiscountDelete);
        for (qint64 id : IDs)
            DM()->ExecSQL(sql, {Variant(id)}, tr.get());
        scope.Commit();
    }
    if (!List || !List->Active())
        return;
    // An ID that is not in the list is passed over. Emptiness is tested on every pass because the
    // previous deletion may have removed the last row.
    for (qint64 id : IDs)
        if (!List->IsEmpty() && List->Locate(QStringLiteral("ID"), Variant(id)))
            List->Delete();
}
