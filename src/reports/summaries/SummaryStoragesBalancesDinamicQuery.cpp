/*
 * Assembles one SQL statement and its parameters in the caller's thread. Table A holds each
 * storage's balances at three dates, tables B, B1, B2 and B3 hold its revenue in four periods, and
 * the closing select joins them by storage. One list of column descriptions yields both the
 * storage rows and the totals row, so a column is changed in a single place. One routine writes
 * the filters, once for each of the five tables, under that table's document alias. The text must
 * be added in statement order; the dates and the month's length are bound last.
 */
#include "SummaryStoragesBalancesDinamicQuery.h"

#include "DBThread.h"
#include "NNVariantsFilter.h"
#include "SummaryStatementConditions.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

#include <functional>

namespace {

// A column of the storage rows and of the totals row: Expr with %1 … %4 standing for the source
// columns, each taken as it is in a storage row and summed over all storage rows in the totals
// row.
struct SdColumn
{
    // Name is the output alias, and also the name by which the outer select reads the column from
    // the subquery.
    QString Name, Expr;
    QStringList Sources;
};

// In the totals row the sums go inside the formula, so a ratio is taken of sums. Storages with 100
// over 80 and 300 over 200 show 25 and 50 percent, and the totals row shows (400/280-1)*100, about
// 42.9.
QString sdExpr(const SdColumn &c, bool totals)
{
    QString e = c.Expr;
    // Each arg() call fills the lowest placeholder left, so Sources must stand in the order of %1,
    // %2. An expression without sources, such as the ID, comes back unchanged.
    for (int i = 0; i < c.Sources.size(); ++i)
        e = e.arg(totals ? QStringLiteral("sum(") + c.Sources[i] + QStringLiteral(") over ()") : c.Sources[i]);
    return e;
}

// The four balance columns over one of A's dates (suffix "", "_PRIOR", "_PY").
void sdBalance(QList<SdColumn> &cols, const QString &sfx, const QString &marginName)
{
    // The suffix has to match the aliases that A gives its sums. The margin's name is passed
    // separately because it does not follow the suffix in every case.
    const QString out = QStringLiteral("a.balance_out") + sfx, sup = QStringLiteral("a.balance_SUP") + sfx;
    cols << SdColumn{QStringLiteral("BALANCE_OUT") + sfx, QStringLiteral("%1"), {out}}
         << SdColumn{QStringLiteral("BALANCE_SUP") + sfx, QStringLiteral("%1"), {sup}}
         << SdColumn{marginName, QStringLiteral("coalesce(%1,0)-coalesce(%2,0)"), {out, sup}}
         << SdColumn{QStringLiteral("BALANCE_PERCENT") + sfx, QStringLiteral("(%1/nullif(%2,0)-1)*100"), {out, sup}};
}

// The revenue columns of one period table (b, b1, b2, b3) under the suffix.
void sdRevenue(QList<SdColumn> &cols, const QString &t, const QString &sfx, bool countGrowth)
{
    const QString out = t + QStringLiteral(".SUMMARY_OUT"), sup = t + QStringLiteral(".SUMMARY_SUP"), cnt = t + QStringLiteral(".CNT_DOC");
    cols << SdColumn{QStringLiteral("SUMMARY_OUT") + sfx, QStringLiteral("%1"), {out}}
         << SdColumn{QStringLiteral("SUMMARY_SUP") + sfx, QStringLiteral("%1"), {sup}}
         << SdColumn{QStringLiteral("CNT_DOC") + sfx, QStringLiteral("%1"), {cnt}};
    // The ratio compares documents of b with those of b3, so it is asked for only with b3. With 60
    // against 50 documents it gives 20; dividing the two integer counts without the cast would
    // truncate 60/50 to 1 and show 0.
    if (countGrowth)
        cols << SdColumn{QStringLiteral("PERCENT_CNT_DOC_TO_PRIORSYM"), QStringLiteral("(%1 / nullif(%2,0)-1)*100"),
                         {QStringLiteral("cast(b.CNT_DOC as tdbl)"), QStringLiteral("b3.cnt_doc")}};
    // nullif turns a zero divisor into null, so a storage without documents gets an empty average
    // instead of a division error. The margin uses coalesce instead, so a missing side counts as
    // zero.
    cols << SdColumn{QStringLiteral("AVG_SUMMARY_OUT") + sfx, QStringLiteral("%1 / nullif(%2,0)"), {out, cnt}}
         << SdColumn{QStringLiteral("SUMMARY_MARGIN") + sfx, QStringLiteral("coalesce(%1,0)-coalesce(%2,0)"), {out, sup}}
         << SdColumn{QStringLiteral("SUMMARY_PERCENT") + sfx, QStringLiteral("(%1/nullif(%2,0)-1)*100"), {out, sup}};
}

// The forecast of T's month: revenue per elapsed day (to the last document's day) times the days.
const QString SdForecast = QStringLiteral("(b.SUMMARY_OUT / b.CNT_DAYS * cast(:MONTH_DAYS as integer))");

// The order matters: the ID must come first, since the totals loops start from index 1, and
// BALANCE_OUT second, since sorting by balance refers to its position in the select.
QList<SdColumn> sdColumns()
{
    QList<SdColumn> c;
    c << SdColumn{QStringLiteral("ID"), QStringLiteral("a.id_storage"), {}};
    sdBalance(c, QString(), QStringLiteral("BALANCE_MARGIN"));
    sdBalance(c, QStringLiteral("_PRIOR"), QStringLiteral("BALANCE_MARGIN_PRIOR"));
    sdBalance(c, QStringLiteral("_PY"), QStringLiteral("BALANCE_MARGIN_PRIOR_PY"));
    sdRevenue(c, QStringLiteral("b"), QString(), false);
    // The forecast enters as a source, so the totals row sums the storages' own forecasts, each
    // scaled by that storage's last document day. Revenue of 50000 up to day 10 of a 30-day month
    // gives 150000.
    c << SdColumn{QStringLiteral("SUMMARY_OUT_FC"), QStringLiteral("%1"), {SdForecast}}
      << SdColumn{QStringLiteral("BALANCE_COEFF_FC"), QStringLiteral("%1 / nullif( %2 ,0)"), {QStringLiteral("a.BALANCE_OUT"), SdForecast}}
      << SdColumn{QStringLiteral("PERCENT_SUMMARY_OUT_FC_TO_PRIOR"), QStringLiteral("(%1 / nullif(%2,0)-1)*100"),
                  {SdForecast, QStringLiteral("b1.SUMMARY_OUT")}}
      << SdColumn{QStringLiteral("PERCENT_SUMMARY_OUT_FC_TO_PY"), QStringLiteral("(%1 / nullif(%2,0)-1)*100"),
                  {SdForecast, QStringLiteral("b2.SUMMARY_OUT")}};
    sdRevenue(c, QStringLiteral("b1"), QStringLiteral("_PRIOR"), false);
    sdRevenue(c, QStringLiteral("b2"), QStringLiteral("_PY"), false);
    sdRevenue(c, QStringLiteral("b3"), QStringLiteral("_PRIORSYM"), true);
    return c;
}

// The storage's own columns, Null in the totals row.
const struct
{
    const char *Name, *Expr;
} SdStorageInfo[] = {{"ADDRESS", "o.ADDRESS"},
                     {"CODE", "o.CODE"},
                     {"NAME_PARENT_ORG", "(SELECT NAME from ORGS where id = o.ID_PARENT_ORG)"},
                     {"CURR_CNT_DAYS", "b.CNT_DAYS"},
                     {"CURR_LAST_DATE", "b.LAST_DATE"}};

// The fourteen values of which one must not be zero for a storage to be listed.
const char *const SdNonZero = "and (coalesce(a.balance_out,0)<>0 or coalesce(a.balance_SUP,0)<>0\n"
                              "      or coalesce(a.balance_out_prior,0)<>0 or coalesce(a.balance_SUP_prior,0)<>0\n"
                              "      or coalesce(a.balance_out_py,0)<>0 or coalesce(a.balance_SUP_py,0)<>0\n"
                              "      or coalesce(b.summary_out,0)<>0 or coalesce(b.summary_SUP,0)<>0\n"
                              "      or coalesce(b1.summary_out,0)<>0 or coalesce(b1.summary_SUP,0)<>0\n"
                              "      or coalesce(b2.summary_out,0)<>0 or coalesce(b2.summary_SUP,0)<>0\n"
                              "      or coalesce(b3.summary_out,0)<>0 or coalesce(b3.summary_SUP,0)<>0)";

// A leads, so a storage without revenue in some period stays with nulls there. Each table is
// grouped by id_storage and has at most one row per storage, so the joins do not multiply rows and
// the window sums count each storage once.
const char *const SdJoins = "from a\n"
                            "  left join b on a.id_storage = b.id_storage\n"
                            "  left join b1 on a.id_storage = b1.id_storage\n"
                            "  left join b2 on a.id_storage = b2.id_storage\n"
                            "  left join b3 on a.id_storage = b3.id_storage\n"
                            "  left join orgs o on a.id_storage = o.id";

bool sdHas(const QString &s) { return !s.trimmed().isEmpty(); }

// Tells whether goods must be joined. It has to be true whenever sdConditions may write a
// condition naming goods, or the statement would refer to an alias that is not there. A new goods
// filter therefore needs a change in both places.
bool sdGoodsFilter(const TStoragesDinamicParams &P, const TNNSQLFilter &set)
{
    return P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2 || P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2 || !set.Condition.isEmpty()
           || (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0);
}

// The conditions shared by A and the B tables over the document alias d ("ii" or "oi").
void sdConditions(const TStoragesDinamicParams &P, TDBThread &T, const QString &d, const TNNSQLFilter &set, bool revenue)
{
    const QString storage = d + QStringLiteral(".id_storage");
    // The condition is repeated in each table under one parameter name, and every repetition binds
    // the same trimmed value.
    auto text = [&T](const QString &cond, const char *param, const QString &value) {
        T.AddSQL(cond);
        T.SetParam(QString::fromLatin1(param), Variant(value.trimmed()));
    };
    // Reasons are filtered in the revenue tables alone; the balances ignore this tree.
    if (revenue && P.OutDocReasons && P.OutDocReasons->CheckedCount() > 0)
        T.AddSQL(QStringLiteral("and  ") + P.OutDocReasons->GenCheckedSQL(d + QStringLiteral(".id_doc_reasons"), &T.IDArr()));
    // TestAll is false here, so a tree with every node checked still adds its condition, unlike
    // the storages and suppliers trees.
    if (SummaryTreeOn(P.ParentOrgs, false))
        T.AddSQL(QStringLiteral("and ") + storage + QStringLiteral(" in (select id from orgs where ")
                 + P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
    // Only the first source that is filled in counts: the chosen ID, then the typed text, then the
    // tree. With StorageID 7 and some text typed, the condition is "= 7" and name_storage is not
    // bound.
    if (P.StorageID != 0)
        T.AddSQL(QStringLiteral("and ") + storage + QStringLiteral(" = ") + QString::number(P.StorageID));
    else if (sdHas(P.StorageText))
        text(QStringLiteral("and ") + storage + QStringLiteral(" in (select id from orgs where name containing :name_storage)"), "name_storage",
             P.StorageText);
    else
        AddSummaryTreeFilter(T, P.Storages, storage);
    // 1 asks for goods with the flag, 2 for goods without it, and other values add nothing. The
    // next filter works the same way.
    if (P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2)
        T.AddSQL(QStringLiteral("and goods.isliveneed =") + (P.FilterLiveNeed == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    if (P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2)
        T.AddSQL(QStringLiteral("and goods.isnarcotic =") + (P.FilterIsNarcotic == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    // The field is read from the document of the table being built: the receipt for balances, the
    // issue for revenue. For oi, value 1 gives "and oi.info_preq is not null".
    if (P.InfoPreqIn == 1 || P.InfoPreqIn == 2)
        T.AddSQL(QStringLiteral("and ") + d + QStringLiteral(".info_preq is ") + (P.InfoPreqIn == 1 ? QStringLiteral("not") : QString())
                 + QStringLiteral(" null"));
    // Kept as a lambda because its place among the conditions differs: before the goods filters in
    // the revenue tables, after them in A. cards is left joined, so a supplier condition also
    // drops lots without a card.
    auto supplier = [&] {
        if (P.SupplierID != 0)
            T.AddSQL(QStringLiteral("and cards.id_orgs = ") + QString::number(P.SupplierID));
        else if (sdHas(P.SupplierText))
            text(QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and name containing :name_supplier)"), "name_supplier",
                 P.SupplierText);
        else
            AddSummaryTreeFilter(T, P.Suppliers, QStringLiteral("cards.id_orgs"));
    };
    if (revenue)
        supplier();
    // Two calls, each with one half left empty, put the goods set's condition ahead of the groups'
    // condition.
    AddSummaryGoodsFilters(T, nullptr, set);
    AddSummaryGoodsFilters(T, P.GoodsGroups, TNNSQLFilter());
    if (!revenue)
        supplier();
}

// Writes one revenue table, a row per storage with documents in the period. The period is the text
// after "between", so both its ends are included.
void sdRevenueTable(const TStoragesDinamicParams &P, TDBThread &T, const QString &name, const QString &period, const TNNSQLFilter &set)
{
    T.AddSQL(name + QStringLiteral(" as ("));
    T.AddSQL(QStringLiteral("    select"));
    T.AddSQL(QStringLiteral("        oi.id_storage"));
    // The join repeats a document for each of its rows; distinct counts an invoice of three rows
    // once.
    T.AddSQL(QStringLiteral("        ,count(distinct oi.id) as CNT_DOC"));
    T.AddSQL(QStringLiteral("        ,max(oi.date_doc) as LAST_DATE"));
    // This is the day of the month of the last document, not a number of days with sales. It is at
    // least 1, so the forecast can divide by it.
    T.AddSQL(QStringLiteral("        ,extract(day from max(oi.date_doc)) as CNT_DAYS"));
    // The quantity is a fraction with an optional denominator: quantity 1 over 3 at price 30 adds
    // 10, and a null denominator counts as 1. The cast comes before the division so that the
    // fraction is not lost.
    T.AddSQL(QStringLiteral("        ,sum(cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1) * oir.price) as SUMMARY_OUT"));
    T.AddSQL(QStringLiteral("        ,sum(cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1) * cards.price)  as SUMMARY_SUP"));
    T.AddSQL(QStringLiteral("    from out_invoices_rows oir"));
    T.AddSQL(QStringLiteral("      join out_invoices oi on oir.id_out_invoices=oi.id"));
    T.AddSQL(QStringLiteral("      left join in_invoices_rows iir on iir.id = oir.id_in_invoices_rows"));
    T.AddSQL(QStringLiteral("      left join cards cards on iir.id_cards = cards.id"));
    if (sdGoodsFilter(P, set))
        T.AddSQL(QStringLiteral("        join goods on oir.id_goods = goods.id"));
    T.AddSQL(QStringLiteral("    where oi.date_doc between ") + period);
    sdConditions(P, T, QStringLiteral("oi"), set, true);
    T.AddSQL(QStringLiteral("    group by oi.id_storage"));
    T.AddSQL(QStringLiteral(")"));
}

} // namespace

TDinamicPeriods TDinamicPeriods::From(const QDate &T0, const QDate &Today)
{
    TDinamicPeriods p;
    const QDate T = T0.isValid() ? T0 : Today;
    // Shifts made from the first of the month cannot be cut short by a shorter month, so the
    // starts and DT_PRIOR_END are derived from it. T on 31 March of a leap year gives a previous
    // month of 1 to 29 February.
    const QDate first(T.year(), T.month(), 1);
    p.DT = T;
    p.DT_START = first;
    p.DT_PRIOR = T.addMonths(-1);  // keeps the day, or the last day of a shorter month
    p.DT_PRIOR_START = first.addMonths(-1);
    p.DT_PRIOR_END = first.addDays(-1);
    p.DT_PY_START = first.addYears(-1);
    // Goes to the same month a year back, then to the first of the month after it, and one day
    // back. For T on 29 February this ends at 28 February of the year before.
    p.DT_PY_END = QDate(T.addMonths(-12).year(), T.addMonths(-12).month(), 1).addMonths(1).addDays(-1);
    p.MONTH_DAYS = T.daysInMonth();
    return p;
}

void BuildSummaryStoragesBalancesDinamicSQL(const TStoragesDinamicParams &P, TDBThread &T)
{
    // The goods set is filtered by the receipt row's goods in A and by the issue row's goods in
    // the revenue tables, hence two filters. Without a set both stay empty and add no condition.
    const TNNSQLFilter set = P.GoodsSet ? GetSQLFilter(QStringLiteral("iir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                                       P.GoodsSet)
                                        : TNNSQLFilter();
    const TNNSQLFilter setOut = P.GoodsSet ? GetSQLFilter(QStringLiteral("oir.id_goods"), QStringLiteral("goods.code"),
                                                          QStringLiteral("goods.name"), P.GoodsSet)
                                           : TNNSQLFilter();

    // ---- A: balances per storage at the three dates. A lot's balance at a date is its receipt,
    // when dated by then, less its issues up to that day: every lot's receipt and issues summed by
    // lot in one grouped pass (BAL) as GET_BALANCES adds them, the lots then read by key; a lot
    // with a fractional quantity in any of its rows takes GET_BALANCES' reduced fraction itself.
    // The lot's purchase price is its primary receipt row's, read once.
    const QString q = QStringLiteral("coalesce(%1.quantity,0)"), fractional = QStringLiteral("iif(coalesce(nullif(%1.quantity_dnmr,0),1)=1,0,1)");
    T.AddSQL(QStringLiteral("with A as ("));
    T.AddSQL(QStringLiteral("select ii.id_storage"));
    const struct
    {
        // Each entry ties a date parameter to its sum column in bal and to the suffix of the
        // output columns, which sdBalance must use as well.
        const char *date, *sum, *sfx;
    } at[] = {{"dt", "quantity", ""}, {"DT_PRIOR_END", "quantity_p", "_PRIOR"}, {"DT_PY_END", "quantity_py", "_PY"}};
    for (const auto &d : at) {
        const QString date = QLatin1String(d.date), sum = QLatin1String(d.sum);
        // The outer date test matters for a lot received after the date but with an issue dated
        // before it: an issue of 3 alone would sum to -3, and the test makes it 0. A lot received
        // with 10 in time and issued by 3 gives 7.
        const QString balance = QStringLiteral("iif(bal.fractional=0,iif(ii.date_doc<=:%1,bal.%2,0),(select balance from get_balances(iir.id,:%1)))")
                                    .arg(date, sum);
        const QString dnmr = QStringLiteral("iif(bal.fractional=0,1,(select balance_dnmr from get_balances(iir.id,:%1)))").arg(date);
        const QString qd = QStringLiteral("cast(%1 as tdbl)/coalesce(%2,1)").arg(balance, dnmr);
        T.AddSQL(QStringLiteral("        ,sum(") + qd + QStringLiteral(" * iir.price_out) as BALANCE_OUT") + QLatin1String(d.sfx));
        T.AddSQL(QStringLiteral("        ,sum(") + qd + QStringLiteral(" * iir_sup.price) as BALANCE_SUP") + QLatin1String(d.sfx));
    }
    // All three dates are summed in the same pass. One fractional row sets the flag for the whole
    // lot, and so for each of the dates.
    T.AddSQL(QStringLiteral("    from (select lot,sum(quantity) as quantity,sum(quantity_p) as quantity_p,sum(quantity_py) as quantity_py,"
                            "max(fractional) as fractional from ("));
    // Both templates are filled with the row's alias first and then placed here. A denominator of
    // null, 0 or 1 counts as whole, any other value as fractional.
    T.AddSQL(QStringLiteral("      select r.id as lot,iif(h.date_doc<=:dt,%1,0) as quantity,iif(h.date_doc<=:DT_PRIOR_END,%1,0) as quantity_p,"
                            "iif(h.date_doc<=:DT_PY_END,%1,0) as quantity_py,%2 as fractional")
                 .arg(q.arg(QStringLiteral("r")), fractional.arg(QStringLiteral("r"))));
    T.AddSQL(QStringLiteral("      from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id"));
    // Issues enter with a minus sign. It must be "union all": a plain union would merge two equal
    // issues of the same lot, and two issues of 2 would lower the balance by 2 instead of 4. The
    // columns match the receipts by position.
    T.AddSQL(QStringLiteral("      union all select o.id_in_invoices_rows,-iif(h.date_doc<=:dt,%1,0),-iif(h.date_doc<=:DT_PRIOR_END,%1,0),"
                            "-iif(h.date_doc<=:DT_PY_END,%1,0),%2")
                 .arg(q.arg(QStringLiteral("o")), fractional.arg(QStringLiteral("o"))));
    T.AddSQL(QStringLiteral("      from out_invoices h join out_invoices_rows o on o.id_out_invoices = h.id"));
    T.AddSQL(QStringLiteral("      ) m group by lot) bal"));
    // An inner join by key, so issues that name no lot, gathered under a null lot, drop out here.
    T.AddSQL(QStringLiteral("        join in_invoices_rows iir on iir.id = bal.lot"));
    T.AddSQL(QStringLiteral("        join in_invoices ii on iir.id_in_invoices = ii.id"));
    T.AddSQL(QStringLiteral("        left join cards on iir.id_cards = cards.id"));
    T.AddSQL(QStringLiteral("        left join in_invoices_rows iir_sup on iir_sup.id = cards.id_in_invoices_rows"));
    if (sdGoodsFilter(P, set))
        T.AddSQL(QStringLiteral("        join goods on iir.id_goods = goods.id"));
    // An always true start lets each condition begin with "and", whichever of them are present.
    T.AddSQL(QStringLiteral("    where 1=1"));
    sdConditions(P, T, QStringLiteral("ii"), set, false);
    T.AddSQL(QStringLiteral("    group by ii.id_storage"));
    T.AddSQL(QStringLiteral(")"));

    // ---- B, B1, B2, B3: revenue per storage in the four periods
    const std::pair<const char *, const char *> periods[] = {{"B", ":DT_START  and :dt"},
                                                             {"B1", ":DT_PRIOR_START and :DT_PRIOR_END"},
                                                             {"B2", ":DT_PY_START and :DT_PY_END"},
                                                             {"B3", ":DT_PRIOR_START and :DT_PRIOR"}};
    // For T on 10 May the periods are 1 to 10 May, the whole of April, the whole of May a year
    // back, and 1 to 10 April.
    for (const auto &[name, period] : periods) {
        T.AddSQL(QStringLiteral(","));
        sdRevenueTable(P, T, QLatin1String(name), QLatin1String(period), setOut);
    }

    // ---- the storage rows, then the totals row: the storages read once (R), each row with the
    // sums over all of them beside it, and led out twice by K, as its own row (when listed) and,
    // from the first of them, as the totals row; with no storage at all the totals row stays,
    // empty, as a sum over no rows is.
    const QList<SdColumn> cols = sdColumns();
    T.AddSQL(QStringLiteral("select k.tag as tag_summary,iif(k.tag=0,r.NAME,'ИТОГО:') as NAME,iif(k.tag=0,r.ID,null) as ID"));
    // The totals have short numbered aliases: T_1 is the total of BALANCE_OUT. The longest column
    // name already takes 31 characters, so a prefix on it would make a longer identifier. The
    // number is the index in cols and must match the loop below.
    for (int i = 1; i < cols.size(); ++i)
        T.AddSQL(QStringLiteral("    ,iif(k.tag=0,r.%1,r.T_%2) as %1").arg(cols[i].Name).arg(i));
    for (const auto &info : SdStorageInfo)
        T.AddSQL(QStringLiteral("    ,iif(k.tag=0,r.%1,null) as %1").arg(QLatin1String(info.Name)));
    // rdb$database has exactly one row, and the left join keeps it even when the subquery is
    // empty.
    T.AddSQL(QStringLiteral("from rdb$database"));
    T.AddSQL(QStringLiteral("left join (select o.NAME"));
    for (const SdColumn &c : cols)
        T.AddSQL(QStringLiteral("    ,") + sdExpr(c, false) + QStringLiteral(" as ") + c.Name);
    // The window sums run over all storages of A before the listing test, so an unlisted storage
    // still takes part in the totals, for example with its document count.
    for (int i = 1; i < cols.size(); ++i)
        T.AddSQL(QStringLiteral("    ,") + sdExpr(cols[i], true) + QStringLiteral(" as T_%1").arg(i));
    for (const auto &info : SdStorageInfo)
        T.AddSQL(QStringLiteral("    ,") + QLatin1String(info.Expr) + QStringLiteral(" as ") + QLatin1String(info.Name));
    // The numbering needs no order: each row carries the same totals, so whichever row is first
    // can supply them.
    T.AddSQL(QStringLiteral("    ,row_number() over () as RN"));
    T.AddSQL(P.Balances == 1 ? QStringLiteral("    ,iif(1=1 ") + QString::fromLatin1(SdNonZero) + QStringLiteral(",1,0) as LISTED")
                             : QStringLiteral("    ,1 as LISTED"));
    T.AddSQL(QString::fromLatin1(SdJoins));
    T.AddSQL(QStringLiteral(") r on 1=1"));
    T.AddSQL(QStringLiteral("left join (select cast(0 as smallint) as tag from rdb$database union all select cast(1 as smallint) from rdb$database) k"));
    // "and" binds tighter than "or", so the two cases need no brackets. Three storages of which
    // one is not listed give two own rows and one totals row.
    T.AddSQL(QStringLiteral("  on k.tag=0 and r.LISTED=1 or k.tag=1 and (r.RN=1 or r.RN is null)"));
    // A storage that is neither listed nor first matches no tag; the left join leaves it with a
    // null tag and this line removes it.
    T.AddSQL(QStringLiteral("where k.tag is not null"));
    // The numbers are positions in the select: 1 the tag, 2 the name, 4 the balance in sale
    // prices. Sorting by the tag first keeps the totals row last; adding a column before these
    // would change the sorting.
    T.AddSQL(P.Order == 1 ? QStringLiteral("order by 1,4 desc") : QStringLiteral("order by 1,2"));

    const TDinamicPeriods d = TDinamicPeriods::From(P.MaxDate, P.Today);
    const std::pair<const char *, QDate> dates[] = {{"DT", d.DT},
                                                    {"DT_START", d.DT_START},
                                                    {"DT_PRIOR", d.DT_PRIOR},
                                                    {"DT_PRIOR_START", d.DT_PRIOR_START},
                                                    {"DT_PRIOR_END", d.DT_PRIOR_END},
                                                    {"DT_PY_START", d.DT_PY_START},
                                                    {"DT_PY_END", d.DT_PY_END}};
    // Every period parameter is bound here once, though the tables above mention some of them many
    // times.
    for (const auto &[name, date] : dates)
        T.SetParam(QLatin1String(name), Variant::fromDateTime(dt::FromQDate(date)));
    T.SetParam(QStringLiteral("MONTH_DAYS"), Variant(d.MONTH_DAYS));
}
