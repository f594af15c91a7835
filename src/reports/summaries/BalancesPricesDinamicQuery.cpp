/*
 * Builds the statement that compares the stock on hand at two dates, split into ranges of the sale
 * price. The price bounds become a CASE expression, which is the grouping key of a common table
 * expression S; S sums both dates in one pass, and the final select derives the changes and
 * margins from its paired columns. Two small functions convert the list of bounds to text and
 * back, and reading returns it in the ascending order that the CASE needs. The filters apply to
 * the lots before the sums are taken.
 */
#include "BalancesPricesDinamicQuery.h"

#include "DBThread.h"
#include "Currency.h"
#include "DateTime.h"
#include "MoneyText.h"
#include "NNVariantsFilter.h"
#include "SummaryStatementConditions.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

#include <algorithm>

namespace {

// A lot's quantity on hand at the first (b1) and the second (b2) date, from the lots' columns
// of bpBlock's derived table.
const QString BpQty1 = QStringLiteral("cast(a.b1_balance as tdbl)/coalesce(a.b1_balance_dnmr,1)");
const QString BpQty2 = QStringLiteral("cast(a.b2_balance as tdbl)/coalesce(a.b2_balance_dnmr,1)");

// The final select: the two dates range by range, from the one pass's sums by range (columns
// ending in 1 for the first date, 2 for the second; null where no lot of the range is on hand at
// that date, as a sum over no rows is).
const char *const BpFinal =
    "select s.max_price as max_price\n"
    "  ,s.price_out_avg1 as PRICE_OUT_AVG1,s.price_out_avg2 as PRICE_OUT_AVG2, (s.price_out_avg2 /nullif(s.price_out_avg1,0) -1) "
    "*100 as percent_price_out_avg\n"
    "  ,s.summary_avg1 as SUMMARY_AVG1,s.summary_avg2  as SUMMARY_AVG2, (s.summary_avg2 /nullif(s.summary_avg1,0) -1) *100 as "
    "percent_summary_avg\n"
    "  ,s.BALANCE_DBL1 as BALANCE_DBL1,s.BALANCE_DBL2 as BALANCE_DBL2\n"
    "  ,s.SUMMARY1 as SUMMARY1, s.summary2 as SUMMARY2,(s.summary2 /nullif(s.summary1,0) -1) *100 as percent_summary\n"
    "  ,s.SUMMARY_sup1 as SUMMARY_SUP1, s.summary_sup2 as SUMMARY_SUP2,(s.summary_SUP2 /nullif(s.summary_SUP1,0) -1) *100 as "
    "percent_summary_SUP\n"
    "  ,s.SUMMARY1-coalesce(s.summary_SUP1,0) as SUMMARY_MARGIN1, s.SUMMARY2-coalesce(s.summary_SUP2,0) as SUMMARY_MARGIN2\n"
    "    ,((s.SUMMARY2-coalesce(s.summary_SUP2,0)) /nullif((s.SUMMARY1-coalesce(s.summary_SUP1,0)),0) -1) *100 as "
    "percent_summary_margin\n"
    "    ,(s.SUMMARY1/nullif(s.SUMMARY_SUP1,0)-1) *100 as percent_margin1\n"
    "    ,(s.SUMMARY2/nullif(s.SUMMARY_SUP2,0)-1) *100 as percent_margin2 \n"
    "    ,((s.SUMMARY2/nullif(s.SUMMARY_SUP2,0)-1) *100 /nullif((s.SUMMARY1/nullif(s.SUMMARY_SUP1,0)-1)*100,0) -1) *100 as "
    "percent_percent_margin\n"
    "from S s\n"
    "order by s.max_price";

bool bpHas(const QString &s) { return !s.trimmed().isEmpty(); }

// The condition names the parameter and the trimmed text is bound to it, so quotes typed by the
// user do not end up in the statement.
void bpText(TDBThread &T, const QString &cond, const char *param, const QString &value)
{
    T.AddSQL(cond);
    T.SetParam(QString::fromLatin1(param), Variant(value.trimmed()));
}

// The sums by price range at both dates in one pass over the lots: each lot's balance at either
// date once, a lot counting at a date where it is on hand then (each sum of a date takes only
// those lots; the range of a lot is the same at both). A lot's balance at a date is its receipt,
// when dated by then, less its issues up to that day: the receipts and issues up to the later
// date summed by lot in one grouped pass (BAL) as GET_BALANCES adds them, the lots then read by
// key; a lot with a fractional quantity in any of its rows takes GET_BALANCES' reduced fraction
// itself. The lot's purchase price is its primary receipt row's, read once.
void bpBlock(const TBalancesPricesParams &P, TDBThread &T, const QString &range, const TNNSQLFilter &set)
{
    // The range must stay the first column, since the caller closes the block with "group by 1".
    T.AddSQL(QStringLiteral("select ") + range + QStringLiteral(" as MAX_PRICE"));
    const QString qty[2] = {BpQty1, BpQty2};
    for (int d = 0; d < 2; ++d) {
        const QString n = QString::number(d + 1), on = QStringLiteral("a.b%1_balance>0").arg(n);
        // A lot not on hand at the date yields null, which avg and sum skip. A zero instead would
        // pull the average price down.
        auto only = [&on](const QString &v) { return QStringLiteral("iif(%1,%2,null)").arg(on, v); };
        T.AddSQL(QStringLiteral("       ,avg(") + only(QStringLiteral("a.price_out")) + QStringLiteral(") as price_out_avg") + n);
        T.AddSQL(QStringLiteral("       ,sum(") + only(qty[d]) + QStringLiteral(") as balance_dbl") + n);
        T.AddSQL(QStringLiteral("       ,sum(") + only(qty[d] + QStringLiteral(" * a.price_out")) + QStringLiteral(")  as summary") + n);
        T.AddSQL(QStringLiteral("       ,sum(") + only(qty[d] + QStringLiteral(" * a.price_sup")) + QStringLiteral(")  as summary_sup") + n);
        // Average weighted by quantity: 10 pieces at 50 and 30 at 70 give (500+2100)/40 = 65,
        // where the plain average above gives 60. The divisor takes positive quantities alone, and
        // is null when there are none.
        T.AddSQL(QStringLiteral("       ,sum(") + only(qty[d] + QStringLiteral(" * a.price_out")) + QStringLiteral(")/sum(") + only(qty[d]) +
                 QStringLiteral(")  as summary_avg") + n);
    }
    const QString whole = QStringLiteral("bal.fractional=0");
    // For a lot in whole units the summed quantity is used, but a lot received after the date
    // counts as 0 even if an issue is dated earlier. For the other lots the procedure is asked for
    // that date.
    auto balance = [&](const char *date, const char *sum) {
        return QStringLiteral("iif(%1,iif(ii.date_doc<=:%2,bal.%3,0),(select balance from get_balances(a.id,:%2)))")
            .arg(whole, QString::fromLatin1(date), QString::fromLatin1(sum));
    };
    // The denominator has to come from the same source as the balance: 1 for the summed whole
    // quantity, the procedure's own for a fraction.
    auto dnmr = [&](const char *date) {
        return QStringLiteral("iif(%1,1,(select balance_dnmr from get_balances(a.id,:%2)))").arg(whole, QString::fromLatin1(date));
    };
    // Templates for a row alias. A denominator that is null, 0 or 1 gives 0, and another, such as
    // 3, gives 1; the max by lot then marks the lot as fractional if one of its rows is.
    const QString quantity = QStringLiteral("coalesce(%1.quantity,0)"), fractional = QStringLiteral("iif(coalesce(nullif(%1.quantity_dnmr,0),1)=1,0,1)");
    // The two dates may come in either order, so the pass reads up to the later one and the
    // per-date conditions sort out what belongs to each. The casts give the bare parameters a
    // type.
    const QString upTo = QStringLiteral("h.date_doc<=maxvalue(cast(:dt1 as date),cast(:dt2 as date))");
    T.AddSQL(QStringLiteral("from (select a.price_out,iir_sup.price as price_sup"));
    T.AddSQL(QStringLiteral("  ,") + balance("dt1", "quantity1") + QStringLiteral(" as b1_balance,") + dnmr("dt1") + QStringLiteral(" as b1_balance_dnmr"));
    T.AddSQL(QStringLiteral("  ,") + balance("dt2", "quantity2") + QStringLiteral(" as b2_balance,") + dnmr("dt2") + QStringLiteral(" as b2_balance_dnmr"));
    T.AddSQL(QStringLiteral("from (select lot,sum(quantity1) as quantity1,sum(quantity2) as quantity2,max(fractional) as fractional from ("));
    T.AddSQL(QStringLiteral("  select r.id as lot,iif(h.date_doc<=:dt1,%1,0) as quantity1,iif(h.date_doc<=:dt2,%1,0) as quantity2,%2 as fractional")
                 .arg(quantity.arg(QStringLiteral("r")), fractional.arg(QStringLiteral("r"))));
    T.AddSQL(QStringLiteral("  from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id where ") + upTo);
    // Issues enter with a minus, so a lot received as 10 and issued as 3 and 3 sums to 4. With a
    // plain union the two equal issue rows would merge and leave 7.
    T.AddSQL(QStringLiteral("  union all select o.id_in_invoices_rows,-iif(h.date_doc<=:dt1,%1,0),-iif(h.date_doc<=:dt2,%1,0),%2")
                 .arg(quantity.arg(QStringLiteral("o")), fractional.arg(QStringLiteral("o"))));
    T.AddSQL(QStringLiteral("  from out_invoices h join out_invoices_rows o on o.id_out_invoices = h.id where ") + upTo);
    T.AddSQL(QStringLiteral("  ) m group by lot) bal"));
    T.AddSQL(QStringLiteral("  join in_invoices_rows a on a.id = bal.lot"));
    T.AddSQL(QStringLiteral("  join in_invoices ii on a.id_in_invoices = ii.id"));
    // The goods table is joined when a condition below may name it. A new condition on goods has
    // to be added here too, or the statement will refer to a table that is not joined.
    const bool goods = P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2 || P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2
                       || !set.Condition.isEmpty() || (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0);
    if (goods)
        T.AddSQL(QStringLiteral("join goods on a.id_goods = goods.id"));
    // Left joins keep a lot without a card or a primary receipt row; its purchase price is then
    // null and drops out of the purchase sum.
    T.AddSQL(QStringLiteral("left join cards on a.id_cards = cards.id"));
    T.AddSQL(QStringLiteral("left join in_invoices_rows iir_sup on cards.id_in_invoices_rows = iir_sup.id"));
    // The primary receipt's header is joined just for the filters listed here; one more condition
    // on ii_sup needs its own term in this test.
    if (P.InfoPreq == 1 || P.InfoPreq == 2 || bpHas(P.SupplierText) || SummaryTreeOn(P.Suppliers, true) || bpHas(P.ProducerText))
        T.AddSQL(QStringLiteral("left join in_invoices ii_sup on iir_sup.id_in_invoices = ii_sup.id"));
    T.AddSQL(QStringLiteral("where 1=1"));
    if (SummaryTreeOn(P.ParentOrgs, false))
        T.AddSQL(QStringLiteral("and ii.id_storage in (select id from orgs where ")
                 + P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
    if (P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2)
        T.AddSQL(QStringLiteral("and goods.isliveneed = ") + (P.FilterLiveNeed == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    if (P.InfoPreq == 1 || P.InfoPreq == 2)
        T.AddSQL(P.InfoPreq == 1 ? QStringLiteral("and ii_sup.info_preq is not null") : QStringLiteral("and ii_sup.info_preq is null"));
    if (P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2)
        T.AddSQL(QStringLiteral("and goods.isnarcotic = ") + (P.FilterIsNarcotic == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    if (bpHas(P.NDSOut)) {
        bool ok = false;
        // Text that is not a whole number filters by rate 0 and does not switch the filter off;
        // blank text does.
        const int rate = P.NDSOut.trimmed().toInt(&ok);
        T.AddSQL(QStringLiteral("and a.NDS_out = :NDS_out"));
        T.SetParam(QStringLiteral("NDS_out"), Variant(ok ? rate : 0));
    }
    // The narrowest choice wins: a picked ID, then a typed part of the name, then the checked
    // tree. The same order holds for the storage below.
    if (P.SupplierID != 0)
        T.AddSQL(QStringLiteral("and cards.id_orgs = ") + QString::number(P.SupplierID));
    else if (bpHas(P.SupplierText))
        bpText(T, QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and name containing :name_supplier)"), "name_supplier",
               P.SupplierText);
    else
        AddSummaryTreeFilter(T, P.Suppliers, QStringLiteral("cards.id_orgs"));
    // Two calls, one with the goods set and one with the groups tree, so that both conditions are
    // offered to the statement independently.
    AddSummaryGoodsFilters(T, nullptr, set);
    AddSummaryGoodsFilters(T, P.GoodsGroups, TNNSQLFilter());
    if (P.StorageID != 0)
        T.AddSQL(QStringLiteral("and ii.id_storage = ") + QString::number(P.StorageID));
    else if (bpHas(P.StorageText))
        bpText(T, QStringLiteral("and ii.id_storage in (select id from orgs where name containing :name_storage)"), "name_storage",
               P.StorageText);
    else
        AddSummaryTreeFilter(T, P.Storages, QStringLiteral("ii.id_storage"));
    AddSummaryProducerFilters(T, P.ProducerID, P.ProducerText, P.ProducerParentID, P.ProducerParentText);
    T.AddSQL(QStringLiteral(") a"));
    // Checked outside the derived table because the balances are computed columns there. Lots with
    // nothing on hand at both dates are removed, and no range appears for them alone.
    T.AddSQL(QStringLiteral("where (a.b1_balance>0 or a.b2_balance>0)"));
}

} // namespace

QString WritePriceBounds(std::vector<double> Bounds)
{
    // Works on its own copy, so the caller's list keeps its order.
    std::sort(Bounds.begin(), Bounds.end());
    QStringList parts;
    for (double b : Bounds)
        parts << zvFloatToStr(b);
    return parts.join(QLatin1Char(';'));
}

std::vector<double> ReadPriceBounds(const QString &Text)
{
    std::vector<double> r;
    if (Text.trimmed().isEmpty())
        return r;
    for (QString piece : Text.split(QLatin1Char(';'))) {
        bool ok = false;
        const double v = piece.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // A piece that is not a number, an empty one included, becomes 0: "100;50,5;x" gives 0,
        // 50.5, 100. Blank text as a whole gives an empty list.
        r.push_back(ok ? v : 0.0);
    }
    std::sort(r.begin(), r.end());
    return r;
}

QString BalancesPricesRange(const std::vector<double> &Prices)
{
    // Without bounds every lot falls into one range.
    if (Prices.empty())
        return QStringLiteral("1000000000.0");
    QString r = QStringLiteral("case");
    // The first matching branch wins, so the bounds must arrive in ascending order; this function
    // does not sort them. With 50 and 100 a price of 50 goes to 50, 70 to 100 and 150 to the
    // closing range. Given as 100 and 50, a price of 30 would land in 100.
    for (double p : Prices) {
        const QString b = CurrToStrPoint(Currency::fromDouble(p));
        r += QStringLiteral(" when a.price_out<=") + b + QStringLiteral(" then ") + b;
    }
    return r + QStringLiteral(" else 1000000000.0 end");
}

void BuildBalancesPricesDinamicSQL(const TBalancesPricesParams &P, TDBThread &T)
{
    const QString range = BalancesPricesRange(P.Prices);
    // The filter is written for the aliases a and goods used in the block, which is why a
    // non-empty condition makes the block join goods.
    const TNNSQLFilter set = P.GoodsSet ? GetSQLFilter(QStringLiteral("a.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                                       P.GoodsSet)
                                        : TNNSQLFilter();
    T.AddSQL(QStringLiteral("with S as ("));
    bpBlock(P, T, range, set);
    T.AddSQL(QStringLiteral("group by 1)"));
    T.AddSQL(QString::fromLatin1(BpFinal));
    // Each date falls back to today separately, so one missing date compares the other with
    // today's stock.
    T.SetParam(QStringLiteral("dt1"), Variant::fromDateTime(dt::FromQDate(P.MinDate.isValid() ? P.MinDate : P.Today)));
    T.SetParam(QStringLiteral("dt2"), Variant::fromDateTime(dt::FromQDate(P.MaxDate.isValid() ? P.MaxDate : P.Today)));
}
