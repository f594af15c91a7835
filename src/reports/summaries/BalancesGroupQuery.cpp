/*
 * Composes one SQL statement that sets stock balances beside receipts and issues, by goods group
 * or by storage, and totals its result. The period is worked out first, because its start bounds
 * the movement and its length scales the turnover. The statement has three levels: rows per lot,
 * sums per group or storage, then margins, shares and names computed from those sums. After the
 * query the thread walks the rows once and adds up nine columns, so the column names written by
 * the builder and read by the thread must agree.
 */
#include "BalancesGroupQuery.h"

#include "DataSet.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

#include <cmath>

namespace {

const QString BgNoCategory = QStringLiteral("Необходимо выбрать хотя бы одну категорию групп на закладке \"Товарные группы\"");
const QString BgManyCategories = QStringLiteral("В данном отчете нельзя выбирать группы более чем из одной категории");

// A missing tree counts as one with nothing checked: the condition is left out and the report is
// not narrowed by it.
bool bgAny(TTreeViewHelper *t) { return t && t->CheckedCount() > 0; }

// The three margin and share lines of a block (balance, in_inv, out_inv) over the window clause.
void bgBlockLines(TDBThread &T, const QString &b, const QString &marginName, const QString &percentName,
                  const QString &fullName, const QString &sup, const QString &window)
{
    T.AddSQL(QStringLiteral(",") + b + QStringLiteral("_summary_out - ") + b + QLatin1Char('_') + sup + QStringLiteral(" as ") + marginName);
    // Markup over the supplier sum: 150 in sale prices against 100 gives (150/100-1)*100 = 50. A
    // supplier sum of zero yields null instead of a division error.
    T.AddSQL(QStringLiteral(",(") + b + QStringLiteral("_summary_out/nullif(") + b + QLatin1Char('_') + sup +
             QStringLiteral(",0)-1)*100.00 as ") + percentName);
    // The row's share of the sale value within the window. An empty window clause becomes over(),
    // which is the whole result; a partition by storage makes the shares add up per storage.
    T.AddSQL(QStringLiteral(",") + b + QStringLiteral("_summary_out / nullif(sum(") + b + QStringLiteral("_summary_out) over(") + window +
             QStringLiteral("),0) * 100 as ") + fullName);
}

// The movement derived table of issues (c) or receipts (d).
void bgMovement(TDBThread &T, bool issues, const TBalancesPeriod &period, DateTime end, TTreeViewHelper *reasons, const QString &sup)
{
    const QString p = issues ? QStringLiteral("out_inv") : QStringLiteral("in_inv");
    T.AddSQL(QStringLiteral(" left join ("));
    // An issue row points to its lot through id_in_invoices_rows, while a receipt row is the lot
    // itself, hence the different keys here and in the supplier price call below.
    T.AddSQL(issues ? QStringLiteral("  select b.id_in_invoices_rows") : QStringLiteral("  select b.id"));
    T.AddSQL(QStringLiteral("    ,sum(get_rational_dbl(b.quantity,b.quantity_dnmr,-6)) as ") + p + QStringLiteral("_quantity"));
    T.AddSQL((issues ? QStringLiteral("    ,sum(b.price * b.quantity / coalesce(b.quantity_dnmr,1)) as ")
                     : QStringLiteral("    ,sum(b.price_out * b.quantity / coalesce(b.quantity_dnmr,1)) as ")) +
             p + QStringLiteral("_summary_out"));
    T.AddSQL((issues ? QStringLiteral("    ,sum(get_price_supplier(b.id_in_invoices_rows) * b.quantity / coalesce(b.quantity_dnmr,1)) as ")
                     : QStringLiteral("    ,sum(get_price_supplier(b.id) * b.quantity / coalesce(b.quantity_dnmr,1)) as ")) +
             p + QLatin1Char('_') + sup);
    T.AddSQL(issues ? QStringLiteral("     from out_invoices a") : QStringLiteral("     from in_invoices a"));
    T.AddSQL(issues ? QStringLiteral("     join out_invoices_rows b on a.id = b.id_out_invoices")
                    : QStringLiteral("     join in_invoices_rows b on a.id = b.id_in_invoices"));
    T.AddSQL(QStringLiteral("     where 1=1"));
    // Each bound is written when its date is set, so a zero start or end leaves that side of the
    // period open.
    if (period.Start != 0)
        T.AddSQL(QStringLiteral("and a.date_doc >= :date_start"));
    if (end != 0)
        T.AddSQL(QStringLiteral("and a.date_doc <= :date_end"));
    if (bgAny(reasons))
        T.AddSQL(QStringLiteral("and ") + reasons->GenCheckedSQL(QStringLiteral("a.id_doc_reasons"), &T.IDArr()));
    // Column 1 is the lot, so the derived table has at most one row per lot and the left join
    // cannot multiply the lot's balance.
    T.AddSQL(QStringLiteral("  group by 1"));
    T.AddSQL(issues ? QStringLiteral(" ) c on c.id_in_invoices_rows = iir.id") : QStringLiteral(" ) d on d.id = iir.id"));
}

} // namespace

TBalancesPeriod BalancesGroupPeriod(const TBalancesGroupParams &P)
{
    // The period ends on the balance date, or on today when the balances are current.
    const DateTime E = P.Date != 0 ? P.Date : P.Today;
    TBalancesPeriod r;
    switch (P.Mode) {
    case bmLastDays:
        r.Days = P.Days;
        // Both ends count: 7 days ending on 10 March start on 4 March, hence the minus one.
        r.Start = E - (P.Days - 1);
        break;
    case bmFirstDay: {
        int y = 0, m = 0, d = 0;
        dt::DecodeDate(E, y, m, d);
        r.Start = dt::EncodeDate(y, m, 1);
        // From the 1st to the 10th is a difference of 9 and a length of 10 days.
        r.Days = int(std::round(E - r.Start)) + 1;
        break;
    }
    case bmFromDate:
        r.Start = P.FromDate;
        // A start later than the end still gives a length of 1, so the turnover factor never
        // becomes zero or negative.
        r.Days = qMax(1, int(std::round(E - r.Start)) + 1);
        break;
    // Without movement the start reaches the date_start parameter but no condition of the
    // statement, and the length is a neutral 1.
    default:
        r.Start = P.FromDate;
        r.Days = 1;
    }
    return r;
}

QString BalancesGroupCategoryWarning(int CheckedCats)
{
    // Exactly one checked category passes with an empty text; none and two or more each have their
    // own warning.
    if (CheckedCats == 0)
        return BgNoCategory;
    return CheckedCats >= 2 ? BgManyCategories : QString();
}

void BuildBalancesGroupSQL(const TBalancesGroupParams &P, TDBThread &T)
{
    const bool groups = P.Kind == TBalancesGroupKind::Groups;
    // Splitting by storage applies to the groups report alone; the storages report has one row per
    // storage already, so the flag is ignored there.
    const bool det = groups && P.DetailStorages;
    const bool moving = P.Mode == bmLastDays || P.Mode == bmFirstDay || P.Mode == bmFromDate;
    const TBalancesPeriod period = BalancesGroupPeriod(P);
    // With the split on, shares are taken within each storage unless the full percents are asked
    // for; in the other cases the window stays empty and covers all rows.
    const QString window = det && !P.DetailFullPercents ? QStringLiteral("partition by a1.id_storage") : QString();
    // The supplier columns are written "SUP" in the groups report and "sup" in the storages one.
    const QString sup = groups ? QStringLiteral("summary_SUP") : QStringLiteral("summary_sup");
    T.SetParam(QStringLiteral("date_start"), Variant::fromDateTime(period.Start));
    T.SetParam(QStringLiteral("date_end"), Variant::fromDateTime(P.Date));

    // ---- outer select
    T.AddSQL(QStringLiteral("select a1.*"));
    if (groups) {
        T.AddSQL(QStringLiteral(",(select name from goods_groups where id = a1.id_goods_groups) as name_goods_groups"));
        T.AddSQL(QStringLiteral(",(select name from goods_groups_cat where id = a1.id_goods_groups_cat) as name_goods_groups_cat"));
        if (det)
            T.AddSQL(QStringLiteral(",(select name from orgs where id = a1.id_storage) as name_storage"));
    } else {
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a1.id_storage) as name_storage"));
        T.AddSQL(QStringLiteral(",(select b.name from orgs a join orgs b on a.id_parent_org = b.id where a.id = a1.id_storage) as "
                                "name_parent_org"));
    }
    bgBlockLines(T, QStringLiteral("balance"), QStringLiteral("balance_margin_summary"), QStringLiteral("balance_margin_percent"),
                 QStringLiteral("balance_percent_full"), sup, window);
    bgBlockLines(T, QStringLiteral("in_inv"), QStringLiteral("in_inv_margin_summary"), QStringLiteral("in_inv_margin_percent"),
                 QStringLiteral("in_inv_percent_full"), sup, window);
    bgBlockLines(T, QStringLiteral("out_inv"), QStringLiteral("out_inv_margin_summary"), QStringLiteral("out_inv_margin_percent"),
                 QStringLiteral("out_inv_percent_full"), sup, window);
    // A balance worth 3000 against issues worth 1500 in 30 days gives 60 days. Without issues in
    // the period, and so in the mode without movement, the result is null.
    T.AddSQL(QStringLiteral(",balance_summary_out / nullif(out_inv_summary_out,0) * ") + QString::number(period.Days) +
             QStringLiteral("  as balance_days"));

    // ---- middle select a1
    T.AddSQL(QStringLiteral("from ("));
    if (groups)
        T.AddSQL(QStringLiteral("select a.id_goods_groups,a.id_goods_groups_cat") + (det ? QStringLiteral(",a.id_storage") : QString()));
    else
        T.AddSQL(QStringLiteral("select a.id_storage"));
    T.AddSQL(QStringLiteral(",sum(get_rational_dbl(a.balance,a.balance_dnmr,-6)) as balance_quantity"));
    T.AddSQL(QStringLiteral(",sum(a.price_SUP * a.balance / coalesce(a.balance_dnmr,1)) as balance_") + sup);
    T.AddSQL(QStringLiteral(",sum(a.price_out * a.balance / coalesce(a.balance_dnmr,1)) as balance_summary_out"));
    // The names ending in _SUP are stems: "out_inv_SUP" loses its last three letters and becomes
    // "out_inv_summary_SUP" or "out_inv_summary_sup". This list, the one in the inner select and
    // the names made by bgMovement have to stay the same.
    for (const char *c : {"out_inv_quantity", "out_inv_summary_out", "out_inv_SUP", "in_inv_quantity", "in_inv_summary_out", "in_inv_SUP"}) {
        QString col = QString::fromLatin1(c);
        if (col.endsWith(QLatin1String("_SUP")))
            col = col.left(col.size() - 3) + sup;
        T.AddSQL(QStringLiteral(",sum(a.") + col + QStringLiteral(") as ") + col);
    }

    // ---- inner select a, one row per lot (and goods group)
    T.AddSQL(QStringLiteral("from ("));
    // The groups report joins the lot to every group its goods belong to, so goods in two selected
    // groups are counted in both, and in the totals twice.
    T.AddSQL(groups ? QStringLiteral("select iir.id, ii.id_storage, gg.id as id_goods_groups, gg.id_goods_groups_cat, bal.balance,bal.balance_dnmr")
                    : QStringLiteral("select iir.id, ii.id_storage, bal.balance,bal.balance_dnmr"));
    T.AddSQL(QStringLiteral("   ,iir.price_out,iir.nds,iir.nds_out"));
    T.AddSQL(QStringLiteral("   ,get_price_supplier(iir.id) as price_SUP"));
    for (const char *c : {"out_inv_quantity", "out_inv_summary_out", "out_inv_SUP", "in_inv_quantity", "in_inv_summary_out", "in_inv_SUP"}) {
        QString col = QString::fromLatin1(c);
        if (col.endsWith(QLatin1String("_SUP")))
            col = col.left(col.size() - 3) + sup;
        const QString alias = col.startsWith(QLatin1String("out")) ? QStringLiteral("c.") : QStringLiteral("d.");
        // The prefix decides the derived table: issues are joined as c, receipts as d. Without
        // movement neither is joined, and typed zeros keep the columns in place for the sums above
        // and for the thread's totals.
        T.AddSQL(moving ? QStringLiteral("   ,") + alias + col : QStringLiteral("   ,cast(0 as TDBL) as ") + col);
    }
    T.AddSQL(QStringLiteral("from in_invoices ii"));
    T.AddSQL(QStringLiteral(" join in_invoices_rows iir on iir.id_in_invoices = ii.id"));
    if (groups) {
        T.AddSQL(QStringLiteral(" join goods_groups_ref ggr on iir.id_goods = ggr.id_goods"));
        T.AddSQL(QStringLiteral(" join goods_groups gg on ggr.id_goods_groups = gg.id"));
    } else {
        T.AddSQL(QStringLiteral(" join goods g on iir.id_goods = g.id"));
    }
    // The balance is computed per lot by a procedure fed from the joined row. The left join on 1=1
    // keeps a lot for which it returns nothing, so its movement still counts.
    T.AddSQL(QStringLiteral(" left join get_balances(iir.id") + (P.Date != 0 ? QStringLiteral(",:date_end") : QString()) +
             QStringLiteral(") bal on 1=1"));
    if (moving) {
        bgMovement(T, true, period, P.Date, P.OutReasons, sup);
        bgMovement(T, false, period, P.Date, P.InReasons, sup);
    }
    T.AddSQL(QStringLiteral("where 1=1"));
    if (bgAny(P.GoodsGroups)) {
        // The cast selects the base helper's condition on a single ID column, here the group link.
        // The storages report has the goods table joined instead and filters by the goods' ID and
        // code.
        if (groups)
            T.AddSQL(QStringLiteral("and ") +
                     static_cast<TTreeViewHelper *>(P.GoodsGroups)->GenCheckedSQL(QStringLiteral("ggr.id_goods_groups"), &T.IDArr()));
        else
            T.AddSQL(QStringLiteral("and ") + P.GoodsGroups->GenCheckedSQL(QStringLiteral("g.id"), QStringLiteral("g.code"), &T.IDArr()));
    }
    if (bgAny(P.Storages))
        T.AddSQL(QStringLiteral("and ") + P.Storages->GenCheckedSQL(QStringLiteral("ii.id_storage"), &T.IDArr()));
    // Narrows to storages under the checked parents; together with checked storages, a storage has
    // to meet both conditions.
    if (bgAny(P.ParentOrgs))
        T.AddSQL(QStringLiteral("and ii.id_storage in (select id from orgs where ") +
                 P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
    T.AddSQL(QStringLiteral(") a"));
    // Must name the same plain columns as the middle select, including the storage when the split
    // is on.
    if (groups)
        T.AddSQL(QStringLiteral("group by a.id_goods_groups,a.id_goods_groups_cat") + (det ? QStringLiteral(",a.id_storage") : QString()));
    else
        T.AddSQL(QStringLiteral("group by a.id_storage"));
    T.AddSQL(QStringLiteral(") a1"));
    // Comparisons with null are not true, so a row whose sums are all zero or null is dropped.
    // Such a row adds nothing to the sale values, so the shares of the others do not change.
    if (P.FilterNot0) {
        T.AddSQL(QStringLiteral("where balance_") + sup + QStringLiteral(" <> 0 or balance_summary_out <> 0"));
        T.AddSQL(QStringLiteral("      or in_inv_") + sup + QStringLiteral(" <> 0 or in_inv_summary_out <> 0"));
        T.AddSQL(QStringLiteral("      or out_inv_") + sup + QStringLiteral(" <> 0 or out_inv_summary_out <> 0"));
    }
    if (groups)
        T.AddSQL(QStringLiteral("order by name_goods_groups"));
}

void TBalancesGroupThread::Execute()
{
    TDBThread::Execute();
    DataSet *result = ReturnData();
    // A stopped or failed query, or one without an open result, leaves before the totals are
    // cleared, so they keep their earlier values.
    if (Terminated() || !ExceptionMessage().isEmpty() || !result || !result->Active())
        return;
    Totals = TBalancesGroupTotals();
    SetProgressText(QStringLiteral("Расчет сумм"));
    // Movement sums are null where no lot of the row had a receipt or issue in the period; the two
    // readers count these as zero.
    auto number = [result](const char *name) {
        Field *f = result->FieldByName(QString::fromLatin1(name));
        return f->IsNull() ? 0.0 : f->AsFloat();
    };
    auto money = [result](const char *name) {
        Field *f = result->FieldByName(QString::fromLatin1(name));
        return f->IsNull() ? Currency() : f->AsCurrency();
    };
    for (result->First(); !result->Eof(); result->Next()) {
        Totals.BalanceQuantity += number("Balance_Quantity");
        Totals.InQuantity += number("In_Inv_Quantity");
        Totals.OutQuantity += number("Out_Inv_Quantity");
        Totals.BalanceSummaryOut += money("Balance_Summary_Out");
        Totals.BalanceSummarySup += money("Balance_Summary_SUP");
        Totals.InSummaryOut += money("In_Inv_Summary_Out");
        Totals.InSummarySup += money("In_Inv_Summary_SUP");
        Totals.OutSummaryOut += money("Out_Inv_Summary_Out");
        Totals.OutSummarySup += money("Out_Inv_Summary_SUP");
    }
    // The loop ends past the last row, so the cursor is put back for whoever reads the data next.
    result->First();
}
