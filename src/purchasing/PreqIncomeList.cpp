/*
 * Builds the statement behind the list of customer requests and works on the rows it returns.
 * PreqIncomeListQuery joins SQL fragments in a fixed order and collects each parameter as the
 * fragment naming it is added, so text and values stay in step. The inner select sums rows per
 * request, and the outer one adds names and remainders. The totals and the bulk closing then read
 * the fields SUMMA, SUMMA_WO_CARDS, SUMMA_WO_RS and DATE_CLOSE from the opened list, so renaming
 * an alias in the select breaks them.
 */
#include "PreqIncomeList.h"

#include "DataSet.h"
#include "Field.h"
#include "FbClient.h"
#include "UibHelpers.h"
#include "WorkScope.h"


const char *const PreqExportToggledText = "Cтатус отправки по выделенным позициям сменен";

namespace {

// Header columns, amounts, looked-up names and decoded texts of the outer select.
const char *const OuterSelect =
    "select b.*, a.summa, a.summa_cards, a.summa_rs,\n"
    " a.summa-coalesce(a.Summa_rs,0) as SUMMA_WO_RS,\n"
    " a.summa-coalesce(a.summa_cards,0) as SUMMA_WO_CARDS,\n"
    " (select name from orgs where id = b.id_orgs) as name_org,\n"
    " (select name from orgs where id = b.id_storage) as name_storage,\n"
    " (select name from db_users where id = b.id_db_users) as name_user,\n"
    " cast(decode(b.status_doc, 0, 'Новый', 1, 'Подтвержден нами', 2, 'Зарезервирован', 3, 'Завершен',"
    " 4, 'Отменен нами', 5, 'Ожидает решения покупателя', 6, 'Отменен покупателем') as varchar(50)) as STATUS_DOC_NAME,\n"
    " cast(decode(b.delivery_type, 0, 'Получение на месте', 1, 'Доставка покупателю') as varchar(50)) as DELIVERY_TYPE_NAME,\n"
    " cast(decode(b.payment_type, 0, 'Наличными', 1, 'Картой') as varchar(50)) as PAYMENT_TYPE_NAME\n";

// Row amount: QUANTITY × PRICE / QUANTITY_DNMR, an empty denominator counting as 1.
#define PREQ_ROW_AMOUNT "cast(r.quantity * r.price / coalesce(nullif(r.quantity_dnmr, 0), 1) as numeric(18,4))"

// Left open in the middle of the shipped-amount subselect: one of the two Shipped fragments must
// follow to close it. A row of quantity 3, price 100 and denominator 10 gives 3 * 100 / 10 = 30.
// Rows without an invoice row link add null to summa_cards, and sum skips nulls, so a request with
// no linked row has summa_cards null, not 0. That is why the outer select and the distribution
// conditions wrap it in coalesce.
const char *const InnerAggregate =
    "from (select r.id_in_preq,\n"
    " sum(" PREQ_ROW_AMOUNT ") as summa,\n"
    " sum(iif(r.id_in_invoices_rows is null, null, " PREQ_ROW_AMOUNT ")) as summa_cards,\n"
    " sum(cast(r.price * (select sum(get_rational_dbl(r1.quantity, r1.quantity_dnmr, -6))\n"
    "   from out_invoices_rows r1\n";
// Only invoices up to the execution date count as shipped when one is set.
const char *const ShippedUpToDate =
    "   join out_invoices n1 on r1.id_out_invoices = n1.id\n"
    "   where r1.id_in_preq_rows = r.id and n1.date_doc<=:pdt) as numeric(18,4))) as summa_rs\n";
// Closes the same subselect as ShippedUpToDate but names no parameter, so pdt must not be bound
// along with it.
const char *const ShippedAll =
    "   where r1.id_in_preq_rows = r.id) as numeric(18,4))) as summa_rs\n";
// The "where 1=1" lets each optional condition start with "and", whichever of them are present.
// Conditions added here use the alias i.
const char *const InnerFrom =
    " from in_preq_rows r\n"
    " join in_preq i on r.id_in_preq = i.id\n"
    " where 1=1\n";
// The same parameter stands three times in the text but is bound once.
const char *const AdvInfoCondition =
    " and (i.name containing :p_ext or i.phone containing :p_ext or i.code containing :p_ext)\n";
// Ends the grouping and opens a second "where 1=1" for conditions on the finished sums, which do
// not exist inside the grouped select.
const char *const InnerEnd =
    " group by id_in_preq\n"
    ") a\n"
    "join in_preq b on a.id_in_preq = b.id\n"
    "where 1=1\n";
// Compares whole-request sums: with summa 500 and linked rows worth 300 the request is not
// distributed, and with 500 linked it passes the equality below instead.
const char *const NotDistributed = "and a.summa > coalesce(a.summa_cards,0)\n";
const char *const Distributed = "and a.summa = coalesce(a.summa_cards,0)\n";
// Indexed by the filter's Order, so the sequence must match PreqIncomeOrderItems. The third entry
// sorts by name_org, an alias of the outer select.
const char *const Orders[] = {
    "order by b.date_doc,b.number_doc",
    "order by b.date_doc desc,b.number_doc desc",
    "order by name_org,b.id desc",
    "order by b.id",
    "order by b.id desc",
};

// Collects the text and its parameters side by side. Conditions must be added in the order they
// stand in the final statement, because ParamValues hands the values on by position.
struct PreqSqlBuilder
{
    TPreqIncomeQuery q;
    void add(const QString &text) { q.SQL += text; }
    // Keeps one entry per name, compared without letter case. A second bind of a known name is
    // ignored, so the first value stays.
    void bind(const QString &name, const Variant &v)
    {
        for (const auto &p : q.Params)
            if (p.first.compare(name, Qt::CaseInsensitive) == 0)
                return;
        q.Params.emplace_back(name, v);
    }
    // A chosen ID, else the typed text matched against the names, else nothing.
    void idOrName(qint64 id, const QString &text, const QString &idCond, const QString &idParam,
                  const QString &nameCond, const QString &nameParam)
    {
        // An ID takes precedence: with both an ID and a text given, the text is not looked at. A
        // text of blanks only adds no condition.
        if (id != 0) {
            add(idCond);
            bind(idParam, Variant(id));
        } else if (!text.trimmed().isEmpty()) {
            add(nameCond);
            bind(nameParam, Variant(text.trimmed()));
        }
    }
    // Adds a condition on the day of d, with the time part cut off. Zero means the bound is not
    // set, and then neither text nor parameter is added.
    void date(DateTime d, const QString &cond, const QString &param)
    {
        if (d == 0)
            return;
        add(cond);
        bind(param, Variant::fromDateTime(dt::DateOf(d)));
    }
};

qint64 idOf(DataSet &ds) { return ds.FieldByName(QStringLiteral("ID"))->Value().toInt64(); }
// Reads an amount as fixed-point money, with null or empty counting as zero so that it can be
// added to the totals.
Currency money(DataSet &ds, const char *name)
{
    const Variant v = ds.FieldByName(QLatin1String(name))->Value();
    return v.isNullOrEmpty() ? Currency() : v.toCurrency();
}

} // namespace

// The values in the order their names first occur in the SQL, which is the order a positional call
// expects.
std::vector<Variant> TPreqIncomeQuery::ParamValues() const
{
    std::vector<Variant> out;
    for (const auto &p : Params)
        out.push_back(p.second);
    return out;
}

// Fragment order matters twice: the pieces only form valid SQL in this sequence, and pdt, standing
// in the select list, must be bound before the parameters of the where part.
TPreqIncomeQuery PreqIncomeListQuery(const TPreqIncomeFilter &f)
{
    PreqSqlBuilder b;
    b.add(QString::fromUtf8(OuterSelect));
    b.add(QString::fromUtf8(InnerAggregate));
    // With an execution date, shipped amounts count only invoices up to that day, so SUMMA_WO_RS
    // shows what was still unshipped then.
    if (f.NowDate != 0) {
        b.add(QString::fromUtf8(ShippedUpToDate));
        b.bind(QStringLiteral("pdt"), Variant::fromDateTime(dt::DateOf(f.NowDate)));
    } else {
        b.add(QString::fromUtf8(ShippedAll));
    }
    b.add(QString::fromUtf8(InnerFrom));
    if (!f.AdvInfo.trimmed().isEmpty()) {
        b.add(QString::fromUtf8(AdvInfoCondition));
        b.bind(QStringLiteral("p_ext"), Variant(f.AdvInfo.trimmed()));
    }
    b.idOrName(f.IdOrg, f.OrgText, QStringLiteral(" and i.id_orgs = :id_orgs\n"), QStringLiteral("id_orgs"),
               QStringLiteral(" and i.id_orgs in (select id from orgs where name containing :name_org)\n"), QStringLiteral("name_org"));
    b.idOrName(f.IdStorage, f.StorageText, QStringLiteral(" and i.id_storage = :id_storage\n"), QStringLiteral("id_storage"),
               QStringLiteral(" and i.id_Storage in (select id from orgs where name containing :name_storage)\n"),
               QStringLiteral("name_storage"));
    b.idOrName(f.IdUser, f.UserText, QStringLiteral(" and i.id_db_users = :id_db_users\n"), QStringLiteral("id_db_users"),
               QStringLiteral(" and i.id_db_users in (select id from db_users where name containing :name_user)\n"),
               QStringLiteral("name_user"));
    // Execution: open after the execution date (or not closed at all), closed up to it.
    if (f.DateClose == 1 || f.DateClose == 2) {
        // Other DateClose values add no condition. With an execution date of 10 March, a request
        // closed on 12 March still counts as active, since it was open on that day; without one,
        // only the presence of a closing date decides.
        const bool active = f.DateClose == 1;
        if (f.NowDate != 0) {
            b.add(active ? QStringLiteral(" and (i.date_close > :dt1 or i.date_close is null)\n")
                         : QStringLiteral(" and i.date_close <= :dt1\n"));
            // Carries the same day as pdt under its own name, so both get an entry in Params.
            b.bind(QStringLiteral("dt1"), Variant::fromDateTime(dt::DateOf(f.NowDate)));
        } else {
            b.add(active ? QStringLiteral(" and i.date_close is NULL\n") : QStringLiteral(" and i.date_close is not NULL\n"));
        }
    }
    b.date(f.MinDate, QStringLiteral(" and i.date_doc>=:MIN_DATE\n"), QStringLiteral("MIN_DATE"));
    b.date(f.MaxDate, QStringLiteral(" and i.date_doc<=:MAX_DATE\n"), QStringLiteral("MAX_DATE"));
    b.date(f.MinSrok, QStringLiteral(" and i.pay_deadline>=:MIN_PAY_DEADLINE\n"), QStringLiteral("MIN_PAY_DEADLINE"));
    b.date(f.MaxSrok, QStringLiteral(" and i.PAY_DEADLINE<=:MAX_PAY_DEADLINE\n"), QStringLiteral("MAX_PAY_DEADLINE"));
    b.add(QString::fromUtf8(InnerEnd));
    // Must come after InnerEnd, since the conditions refer to the sums under the alias a.
    if (f.PRFilter == 1)
        b.add(QString::fromUtf8(NotDistributed));
    else if (f.PRFilter == 2)
        b.add(QString::fromUtf8(Distributed));
    // An order outside 0..4 falls back to 4, the latest IDs first, so the array is never read past
    // its end.
    const int order = (f.Order >= 0 && f.Order < 5) ? f.Order : 4;
    b.add(QString::fromUtf8(Orders[order]));
    return b.q;
}

// The position in this list is the value of Order and picks the entry of Orders, so both change
// together.
QStringList PreqIncomeOrderItems()
{
    return {QStringLiteral("Дата,Номер"), QStringLiteral("Дата,Номер (обрат.)"), QStringLiteral("Контрагент"),
            QStringLiteral("Хронология оформления"), QStringLiteral("Хронология оформления (обрат.)")};
}
// The position is the value of DateClose as PreqIncomeListQuery tests it.
QStringList PreqIncomeCloseItems()
{
    return {QStringLiteral("Все заявки"), QStringLiteral("Активные"), QStringLiteral("Закрытые")};
}
// The position is the value of PRFilter: 1 selects NotDistributed, 2 Distributed.
QStringList PreqIncomePRItems()
{
    return {QStringLiteral("Все заявки"), QStringLiteral("Не распределенные"), QStringLiteral("Закрепленные")};
}
// Position equals the STATUS_DOC code. The same texts stand in the decode of OuterSelect, and the
// two must agree.
QStringList PreqIncomeStatusTexts()
{
    return {QStringLiteral("Новый"), QStringLiteral("Подтвержден нами"), QStringLiteral("Зарезервирован"),
            QStringLiteral("Завершен"), QStringLiteral("Отменен нами"), QStringLiteral("Ожидает решения покупателя"),
            QStringLiteral("Отменен покупателем")};
}

// With an execution date of 10 March and an upper date of 15 March, a change of the execution date
// pulls the upper date back to the 10th, while a change of the upper date moves the execution date
// on to the 15th. An upper date at or before the execution date leaves both alone, as does a zero
// in either.
void CouplePreqIncomeDates(DateTime &NowDate, DateTime &MaxDate, bool NowDateChanged)
{
    if (NowDate == 0 || MaxDate == 0)
        return;
    if (NowDateChanged) {
        if (MaxDate > NowDate)
            MaxDate = NowDate;
    } else if (MaxDate > NowDate) {
        NowDate = MaxDate;
    }
}

// Walks the whole list once. An open request of 1000 with 400 shipped adds 1000 to Summa and 600
// to WithoutClose, and also 600 to Prosroch when its term has passed. A closed request adds
// nothing to WithoutClose, so CloseSumma counts its full amount even if part was never shipped.
TPreqIncomeTotals PreqIncomeTotals(DataSet &List, DateTime Today, const std::function<bool(qint64)> &Accept)
{
    TPreqIncomeTotals t;
    if (!List.Active() || List.IsEmpty())
        return t;
    const Bookmark mark = List.GetBookmark();
    // Keeps attached controls from following the cursor through the loop; it is released only
    // after the bookmark is restored.
    ControlsDisabler freeze(&List);
    const DateTime today = dt::DateOf(Today);
    for (List.First(); !List.Eof(); List.Next()) {
        if (Accept && !Accept(idOf(List)))
            continue;
        t.Summa += money(List, "SUMMA");
        t.WithoutKart += money(List, "SUMMA_WO_CARDS");
        if (List.FieldByName(QStringLiteral("DATE_CLOSE"))->Value().isNullOrEmpty()) {
            const Currency open = money(List, "SUMMA_WO_RS");
            t.WithoutClose += open;
            const Variant term = List.FieldByName(QStringLiteral("PAY_DEADLINE"))->Value();
            // The comparison is strict and by day, so a request due today is not overdue yet. One
            // without a term never is.
            if (!term.isNullOrEmpty() && dt::DateOf(term.toDateTime()) < today)
                t.Prosroch += open;
        }
    }
    List.GotoBookmark(mark);
    return t;
}

// Marked requests may hold different dates, so today is used for them; a single current request
// that already has a date keeps it.
DateTime PreqIncomeCloseDate(bool AnyMarked, const Variant &CurrentDateClose, DateTime Today)
{
    if (!AnyMarked && !CurrentDateClose.isNullOrEmpty())
        return dt::DateOf(CurrentDateClose.toDateTime());
    return dt::DateOf(Today);
}

void PreqIncomeSetDateClose(fb::Database *db, const std::vector<qint64> &Ids, DateTime Date)
{
    for (qint64 id : Ids)
        uib::UIBExecSQL(QStringLiteral("update in_preq set date_close = :date_close where id = :id"),
                        {Variant::fromDateTime(dt::DateOf(Date)), Variant(id)}, db);
}

// Works in two passes: the IDs are gathered first, then written, so the list is not walked while
// the transaction is open.
std::vector<qint64> PreqIncomeCloseAll(fb::Database *db, DataSet &List, const std::function<bool(qint64)> &Accept)
{
    std::vector<qint64> ids;
    if (!List.Active() || List.IsEmpty())
        return ids;
    const Bookmark mark = List.GetBookmark();
    {
        ControlsDisabler freeze(&List);
        for (List.First(); !List.Eof(); List.Next()) {
            if (Accept && !Accept(idOf(List)))
                continue;
            // The remainder must be exactly zero. It comes from the list as loaded, so with an
            // execution date in the filter only shipments up to that date count.
            if (List.FieldByName(QStringLiteral("DATE_CLOSE"))->Value().isNullOrEmpty()
                && money(List, "SUMMA_WO_RS") == Currency())
                ids.push_back(idOf(List));
        }
        // Restored inside the block, while the controls are still disabled.
        List.GotoBookmark(mark);
    }
    // If a statement throws, Commit is not reached and the IDs are not returned.
    fb::WorkScope scope(db, true);
    for (qint64 id : ids)
        uib::UIBExecSQLTr(QStringLiteral("update in_preq set date_close = current_date where id = :id"), {Variant(id)},
                          scope.transaction());
    scope.Commit();
    return ids;
}

// The flip happens inside one statement, so no earlier read of the mark is needed and the returned
// value is what was actually stored.
Variant PreqIncomeToggleExport(fb::Database *db, qint64 Id)
{
    return uib::UIBExecSQL(QStringLiteral("update in_preq set date_export = iif(date_export is null,current_date,null) "
                                          "where id = :id returning(date_export)"),
                           {Variant(Id)}, db);
}

void PreqIncomeDelete(fb::Database *db, qint64 Id)
{
    uib::UIBExecSQL(QStringLiteral("delete from in_preq where id = :id"), {Variant(Id)}, db);
}
