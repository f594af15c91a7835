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

const QString BpQty = QStringLiteral("cast(b.balance as tdbl)/coalesce(b.balance_dnmr,1)");

// The final select: the two dates range by range.
const char *const BpFinal =
    "select coalesce(sum1.max_price,sum2.max_price) as max_price\n"
    "  ,sum1.price_out_avg as PRICE_OUT_AVG1,sum2.price_out_avg as PRICE_OUT_AVG2, (sum2.price_out_avg /nullif(sum1.price_out_avg,0) -1) "
    "*100 as percent_price_out_avg\n"
    "  ,sum1.summary_avg as SUMMARY_AVG1,sum2.summary_avg  as SUMMARY_AVG2, (sum2.summary_avg /nullif(sum1.summary_avg,0) -1) *100 as "
    "percent_summary_avg\n"
    "  ,sum1.BALANCE_DBL as BALANCE_DBL1,sum2.BALANCE_DBL as BALANCE_DBL2\n"
    "  ,sum1.SUMMARY as SUMMARY1, sum2.summary as SUMMARY2,(sum2.summary /nullif(sum1.summary,0) -1) *100 as percent_summary\n"
    "  ,sum1.SUMMARY_sup as SUMMARY_SUP1, sum2.summary_sup as SUMMARY_SUP2,(sum2.summary_SUP /nullif(sum1.summary_SUP,0) -1) *100 as "
    "percent_summary_SUP\n"
    "  ,sum1.SUMMARY-coalesce(sum1.summary_SUP,0) as SUMMARY_MARGIN1, sum2.SUMMARY-coalesce(sum2.summary_SUP,0) as SUMMARY_MARGIN2\n"
    "    ,((sum2.SUMMARY-coalesce(sum2.summary_SUP,0)) /nullif((sum1.SUMMARY-coalesce(sum1.summary_SUP,0)),0) -1) *100 as "
    "percent_summary_margin\n"
    "    ,(sum1.SUMMARY/nullif(sum1.SUMMARY_SUP,0)-1) *100 as percent_margin1\n"
    "    ,(sum2.SUMMARY/nullif(sum2.SUMMARY_SUP,0)-1) *100 as percent_margin2 \n"
    "    ,((sum2.SUMMARY/nullif(sum2.SUMMARY_SUP,0)-1) *100 /nullif((sum1.SUMMARY/nullif(sum1.SUMMARY_SUP,0)-1)*100,0) -1) *100 as "
    "percent_percent_margin\n"
    "from SUM1 full join SUM2 on sum1.max_price = sum2.max_price\n"
    "order by coalesce(sum1.max_price,sum2.max_price)";

bool bpHas(const QString &s) { return !s.trimmed().isEmpty(); }

void bpText(TDBThread &T, const QString &cond, const char *param, const QString &value)
{
    T.AddSQL(cond);
    T.SetParam(QString::fromLatin1(param), Variant(value.trimmed()));
}

void bpBlock(const TBalancesPricesParams &P, TDBThread &T, const QString &range, const char *dt, const TNNSQLFilter &set)
{
    T.AddSQL(QStringLiteral("select ") + range + QStringLiteral(" as MAX_PRICE"));
    T.AddSQL(QStringLiteral("       ,avg(a.price_out) as price_out_avg"));
    T.AddSQL(QStringLiteral("       ,sum(") + BpQty + QStringLiteral(") as balance_dbl"));
    T.AddSQL(QStringLiteral("       ,sum(") + BpQty + QStringLiteral(" * a.price_out)  as summary"));
    T.AddSQL(QStringLiteral("       ,sum(") + BpQty + QStringLiteral(" * cards.price)  as summary_sup"));
    T.AddSQL(QStringLiteral("       ,sum(") + BpQty + QStringLiteral(" * a.price_out)/sum(") + BpQty + QStringLiteral(")  as summary_avg"));
    T.AddSQL(QStringLiteral("from"));
    T.AddSQL(QStringLiteral("  in_invoices_rows a"));
    T.AddSQL(QStringLiteral("  join in_invoices ii on a.id_in_invoices = ii.id"));
    const bool goods = P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2 || P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2
                       || !set.Condition.isEmpty() || (P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0);
    if (goods)
        T.AddSQL(QStringLiteral("join goods on a.id_goods = goods.id"));
    T.AddSQL(QStringLiteral("left join cards on a.id_cards = cards.id"));
    if (P.InfoPreq == 1 || P.InfoPreq == 2 || bpHas(P.SupplierText) || SummaryTreeOn(P.Suppliers, true) || bpHas(P.ProducerText)) {
        T.AddSQL(QStringLiteral("left join in_invoices_rows iir_sup on cards.id_in_invoices_rows = iir_sup.id"));
        T.AddSQL(QStringLiteral("left join in_invoices ii_sup on iir_sup.id_in_invoices = ii_sup.id"));
    }
    T.AddSQL(QStringLiteral("  left join get_balances(a.id,:%1) b on 1=1").arg(QLatin1String(dt)));
    T.AddSQL(QStringLiteral("where b.balance>0"));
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
        const int rate = P.NDSOut.trimmed().toInt(&ok);
        T.AddSQL(QStringLiteral("and a.NDS_out = :NDS_out"));
        T.SetParam(QStringLiteral("NDS_out"), Variant(ok ? rate : 0));
    }
    if (P.SupplierID != 0)
        T.AddSQL(QStringLiteral("and cards.id_orgs = ") + QString::number(P.SupplierID));
    else if (bpHas(P.SupplierText))
        bpText(T, QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and name containing :name_supplier)"), "name_supplier",
               P.SupplierText);
    else
        AddSummaryTreeFilter(T, P.Suppliers, QStringLiteral("cards.id_orgs"));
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
}

} // namespace

QString WritePriceBounds(std::vector<double> Bounds)
{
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
        r.push_back(ok ? v : 0.0);
    }
    std::sort(r.begin(), r.end());
    return r;
}

QString BalancesPricesRange(const std::vector<double> &Prices)
{
    if (Prices.empty())
        return QStringLiteral("1000000000.0");
    QString r = QStringLiteral("case");
    for (double p : Prices) {
        const QString b = CurrToStrPoint(Currency::fromDouble(p));
        r += QStringLiteral(" when a.price_out<=") + b + QStringLiteral(" then ") + b;
    }
    return r + QStringLiteral(" else 1000000000.0 end");
}

void BuildBalancesPricesDinamicSQL(const TBalancesPricesParams &P, TDBThread &T)
{
    const QString range = BalancesPricesRange(P.Prices);
    const TNNSQLFilter set = P.GoodsSet ? GetSQLFilter(QStringLiteral("a.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                                       P.GoodsSet)
                                        : TNNSQLFilter();
    T.AddSQL(QStringLiteral("with SUM1 as ("));
    bpBlock(P, T, range, "dt1", set);
    T.AddSQL(QStringLiteral("group by 1)"));
    T.AddSQL(QStringLiteral(","));
    T.AddSQL(QStringLiteral("SUM2 as ("));
    bpBlock(P, T, range, "dt2", set);
    T.AddSQL(QStringLiteral("group by 1 )"));
    T.AddSQL(QString::fromLatin1(BpFinal));
    T.SetParam(QStringLiteral("dt1"), Variant::fromDateTime(dt::FromQDate(P.MinDate.isValid() ? P.MinDate : P.Today)));
    T.SetParam(QStringLiteral("dt2"), Variant::fromDateTime(dt::FromQDate(P.MaxDate.isValid() ? P.MaxDate : P.Today)));
}
