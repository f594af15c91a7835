/*
 * Composes the text and parameters of one grouped receipts statement in the thread object, then
 * helps to use its rows. An inner select sums the amounts by group and VAT rate, and an outer
 * select around it adds names, margin and VAT differences computed from the inner aliases. The
 * booking function finds the rate columns by the names generated here, so it has to get the same
 * list of rates as the builder. Sorting works on the loaded data set and does not touch the
 * statement.
 */
#include "InSummaryGoodsOrgsQuery.h"

#include "DBThread.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "OutSummaryGoodsOrgsQuery.h"
#include "ReportQueryUnit.h"
#include "SummaryStatementConditions.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

namespace {

QString isqID(qint64 v) { return QString::number(v); }

// One generated sum: its output alias (with %1 where the rate goes), the part of the amount to
// take, and the SQL fields holding the price and the VAT rate that the part is computed with.
struct IsqColumn
{
    const char *Name;
    TSummaryType Mode;
    const char *Price, *Rate;
};
// The nine columns of one rate: VAT, gross and without VAT at the accounting, sale and
// purchase price.
const IsqColumn IsqRate[] = {
    {"SUMMARY_NDS%1_IN", stNDS, "ir.price", "ir.nds"},
    {"SUMMARY_NDS%1_OUT", stNDS, "ir.price_out", "ir.nds_out"},
    {"SUMMARY_NDS%1_SUP", stNDS, "cards.price", "cards.nds"},
    {"SUMMARY_GOODS_NDS%1_IN", stSummaryFull, "ir.price", "ir.nds"},
    {"SUMMARY_GOODS_NDS%1_OUT", stSummaryFull, "ir.price_out", "ir.nds_out"},
    {"SUMMARY_GOODS_NDS%1_SUP", stSummaryFull, "cards.price", "cards.nds"},
    {"SUMMARY_GOODS_WO_NDS%1_IN", stSummaryNoNDS, "ir.price", "ir.nds"},
    {"SUMMARY_GOODS_WO_NDS%1_OUT", stSummaryNoNDS, "ir.price_out", "ir.nds_out"},
    {"SUMMARY_GOODS_WO_NDS%1_SUP", stSummaryNoNDS, "cards.price", "cards.nds"},
};
// The columns of the other rates, in their order.
const IsqColumn IsqOther[] = {
    {"SUMMARY_NDSX", stNDS, "ir.price", "ir.nds"},
    {"SUMMARY_NDSX_OUT", stNDS, "ir.price_out", "ir.nds_out"},
    {"SUMMARY_NDSX_SUP", stNDS, "cards.price", "cards.nds"},
    {"SUMMARY_NDSX_IN", stNDS, "ir.price", "cards.nds"},
    {"SUMMARY_GOODS_NDSX", stSummaryFull, "ir.price", "ir.nds"},
    {"SUMMARY_GOODS_NDSX_OUT", stSummaryFull, "ir.price_out", "ir.nds_out"},
    {"SUMMARY_GOODS_NDSX_SUP", stSummaryFull, "cards.price", "cards.nds"},
    {"SUMMARY_GOODS_NDSX_IN", stSummaryFull, "ir.price", "cards.nds"},
    {"SUMMARY_GOODS_WO_NDSX", stSummaryNoNDS, "ir.price", "ir.nds"},
    {"SUMMARY_GOODS_WO_NDSX_OUT", stSummaryNoNDS, "ir.price_out", "ir.nds_out"},
    {"SUMMARY_GOODS_WO_NDSX_SUP", stSummaryNoNDS, "cards.price", "cards.nds"},
    {"SUMMARY_GOODS_WO_NDSX_IN", stSummaryNoNDS, "ir.price", "cards.nds"},
};

// The supplier filters: of the document by suppliers, of the lot by storages.
QString isqOrgField(const TInSummaryParams &P) { return P.Kind == TInSummaryKind::Orgs ? QStringLiteral("i.id_orgs") : QStringLiteral("cards.id_orgs"); }

} // namespace

// Text is appended in the order of the SQL clauses, so the order of the calls is the order of the
// statement. A condition with a placeholder sets its parameter in the same branch, which keeps the
// text and the parameters in step.
void BuildInSummaryGoodsOrgsSQL(const TInSummaryParams &P, TDBThread &T)
{
    const bool orgs = P.Kind == TInSummaryKind::Orgs;
    // Detail counts only by suppliers: 3 turns on both splits, and by storages any value is
    // ignored. The same two flags steer the inner columns and the grouping, which have to agree.
    const bool consignor = orgs && (P.Detail == 1 || P.Detail == 3), storage = orgs && (P.Detail == 2 || P.Detail == 3);
    // A quantity is a numerator and a denominator, a Null denominator counting as 1: 5 and 2 give
    // 2.5, 5 and Null give 5.
    const QString Q = P.Oplat ? QStringLiteral("(cast(opj.quantity as tdbl)/coalesce(opj.quantity_dnmr,1))")
                              : QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");
    // The rate buckets follow the sale VAT rate even for amounts at the accounting or purchase
    // price. The _OUT and _SUP columns of one rate therefore cover the same rows and can be
    // subtracted from each other.
    const QString split = QStringLiteral("ir.nds_out");
    // The last two arguments are the rates to take and the rates to leave out; with both empty the
    // sum covers all rates.
    auto vat = [&](TSummaryType mode, const char *price, const char *rate, const QString &in, const QString &notIn) {
        return GenVATSQL(mode, QString::fromLatin1(price), Q, QString::fromLatin1(rate), split, in, notIn);
    };

    // ---- outer select
    T.AddSQL(QStringLiteral("select a.*"));
    // The fixed caption stands in when the ID is Null or has no named organisation.
    T.AddSQL(QStringLiteral(",coalesce((select name from orgs where id = a.id),'{Частные лица}') as NAME"));
    if (orgs) {
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_orgs_consignor) as NAME_CONSIGNOR"));
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_storage) as NAME_STORAGE"));
    }
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(QStringLiteral("SUMMARY_OUT"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_NDS_OUT"),
                                                QStringLiteral("SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    // A sale sum of 120 against a purchase sum of 100 gives 20. A purchase sum of 0 becomes Null
    // through nullif, so the percentage is Null instead of a division error.
    T.AddSQL(QStringLiteral(",(SUMMARY_OUT/nullif(a.SUMMARY_SUP,0)-1)*100.00 as MARGIN_PERCENT"));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS_OUT,0)-coalesce(SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    // The rate replaces %1 in all three places: 10 gives SUMMARY_NDS10_OUT less SUMMARY_NDS10_SUP
    // as SUMMARY_NDS10_DIFF. The inner select has to produce these columns for the same rates.
    for (int r : P.NDSArr)
        T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS%1_OUT,0)-coalesce(SUMMARY_NDS%1_SUP,0) as SUMMARY_NDS%1_DIFF").arg(r));
    T.AddSQL(QStringLiteral("from ("));

    // ---- inner select
    if (orgs) {
        T.AddSQL(QStringLiteral("select i.id_orgs as ID"));
        // A split that is off still yields its column as a typed Null, because the outer select
        // looks up both names regardless of Detail.
        T.AddSQL(consignor ? QStringLiteral(",i.ID_ORGS_CONSIGNOR") : QStringLiteral(",cast(null as TID) as ID_ORGS_CONSIGNOR"));
        T.AddSQL(storage ? QStringLiteral(",i.ID_STORAGE") : QStringLiteral(",cast(null as TID) as ID_STORAGE"));
    } else {
        T.AddSQL(QStringLiteral("select i.id_storage as ID"));
    }
    T.AddSQL(QStringLiteral(",sum(ir.price * ") + Q + QStringLiteral(") as SUMMARY_IN"));
    T.AddSQL(QStringLiteral(",sum(ir.price_out * ") + Q + QStringLiteral(") as SUMMARY_OUT"));
    // A row without a lot has a Null purchase price here and adds nothing to this sum, though it
    // still counts in the sale and accounting sums.
    T.AddSQL(QStringLiteral(",sum(cards.price * ") + Q + QStringLiteral(") as SUMMARY_SUP"));
    T.AddSQL(QStringLiteral(",sum(") + vat(stNDS, "ir.price_out", "ir.nds_out", QString(), QString()) + QStringLiteral(") as SUMMARY_NDS_OUT"));
    T.AddSQL(QStringLiteral(",sum(") + vat(stNDS, "cards.price", "cards.nds", QString(), QString()) + QStringLiteral(") as SUMMARY_NDS_SUP"));
    T.AddSQL(QStringLiteral(",sum(") + vat(stNDS, "ir.price", "ir.nds", QString(), QString()) + QStringLiteral(") as SUMMARY_NDS_IN"));
    QStringList all;
    for (int r : P.NDSArr) {
        all << QString::number(r);
        for (const IsqColumn &c : IsqRate)
            T.AddSQL(QStringLiteral(",sum(") + vat(c.Mode, c.Price, c.Rate, QString::number(r), QString()) + QStringLiteral(") as ")
                     + QString::fromLatin1(c.Name).arg(r));
    }
    // Rates 10 and 20 give the list "10,20", which the X columns leave out. With no rates the list
    // would be empty and the SQL invalid, so it gets the lowest 32-bit integer, and the X columns
    // then take in the other rates, that is, all of them.
    const QString notIn = all.isEmpty() ? QStringLiteral("-2147483648") : all.join(QLatin1Char(','));
    for (const IsqColumn &c : IsqOther)
        T.AddSQL(QStringLiteral(",sum(") + vat(c.Mode, c.Price, c.Rate, QString(), notIn) + QStringLiteral(") as ")
                 + QString::fromLatin1(c.Name));

    // ---- sources
    T.AddSQL(QStringLiteral("from in_invoices i"));
    T.AddSQL(QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices=i.id"));
    TNNSQLFilter goodsSet;
    // Worked out before the joins, because whether goods has to be joined depends on the filter
    // having a condition. The same result is used again among the conditions.
    if (P.GoodsSet)
        goodsSet = GetSQLFilter(QStringLiteral("ir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSet);
    const bool groups = P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0;
    if (groups || !goodsSet.Condition.isEmpty())
        T.AddSQL(QStringLiteral("join goods on ir.id_goods = goods.id"));
    const bool finance = !P.FinanceText.isEmpty() || P.FinanceID != 0;
    // With a finance filter the inner joins drop rows that have no lot or no primary receipt;
    // without one the left join keeps rows that have no lot.
    if (finance) {
        T.AddSQL(QStringLiteral("join cards on ir.id_cards = cards.id"));
        T.AddSQL(QStringLiteral("join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
        T.AddSQL(QStringLiteral("join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
    } else {
        T.AddSQL(QStringLiteral("left join cards on ir.id_cards = cards.id"));
    }
    if (P.Oplat) {
        T.AddSQL(QStringLiteral("join out_payment_joins opj on opj.id_in_invoices_rows = ir.id"));
        T.AddSQL(QStringLiteral("join out_payments op on opj.id_out_payments = op.id"));
    }

    // ---- conditions
    T.AddSQL(QStringLiteral("where 1=1"));
    AddReportDateFilter(T, QStringLiteral("and i.date_doc>=:p_min_date"), QStringLiteral("p_min_date"), P.MinDate);
    AddReportDateFilter(T, QStringLiteral("and i.date_doc<=:p_max_date"), QStringLiteral("p_max_date"), P.MaxDate);
    // The payment period filters the payment documents while counting by payment.
    if (P.Oplat) {
        AddReportDateFilter(T, QStringLiteral("and op.date_doc>=:min_dt_payment"), QStringLiteral("min_dt_payment"), P.MinOplatDate);
        AddReportDateFilter(T, QStringLiteral("and op.date_doc<=:max_dt_payment"), QStringLiteral("max_dt_payment"), P.MaxOplatDate);
    }
    AddSummaryUserFilter(T, P.UserID, P.UserText);
    AddSummaryRateFilters(T, P.NDS, P.NDSOut, P.NDSIn, QStringLiteral("ir.nds_out"));
    AddSummaryStorageFilters(T, P.StorageID, P.StorageText, P.Storages, P.ParentOrgs);
    if (SummaryTreeOn(P.StorageGroups, false))
        T.AddSQL(QStringLiteral("and i.id_storage in (select id from orgs where ")
                 + P.StorageGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr()) + QStringLiteral(" or ")
                 + P.StorageGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr()) + QStringLiteral(")"));
    // The ID, name, tree and group filters below share this field, so they all look at the same
    // organisation.
    const QString org = isqOrgField(P);
    // The first filter that is set wins: the chosen ID, then the typed name, then the checked
    // tree. A name of spaces only counts as not typed.
    if (P.OrgID != 0) {
        T.AddSQL(QStringLiteral("and ") + org + QStringLiteral(" = ") + isqID(P.OrgID));
    } else if (!P.OrgText.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and exists(select id from orgs where id = ") + org + QStringLiteral(" and  name containing :p_nm_org)"));
        T.SetParam(QStringLiteral("p_nm_org"), Variant(P.OrgText.trimmed()));
    } else if (SummaryTreeOn(P.Orgs, true)) {
        T.AddSQL(QStringLiteral("and  ") + P.Orgs->GenCheckedSQL(org, &T.IDArr()));
    }
    // Applies on top of the filter above. An organisation matches by either of its two group
    // fields, and the inner brackets keep that "or" from escaping the comparison with the ID.
    if (SummaryTreeOn(P.OrgGroups, true))
        T.AddSQL(QStringLiteral("and exists(select id from orgs where id = ") + org + QStringLiteral(" and (")
                 + P.OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr()) + QStringLiteral(" or ")
                 + P.OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr()) + QStringLiteral("))"));
    if (SummaryTreeOn(P.DocReasons, true))
        T.AddSQL(QStringLiteral("and ") + P.DocReasons->GenCheckedSQL(QStringLiteral("i.id_doc_reasons"), &T.IDArr()));
    AddSummaryGoodsFilters(T, P.GoodsGroups, goodsSet);
    AddSummaryFinanceFilter(T, P.FinanceID, P.FinanceText, QStringLiteral("i"));
    AddSummaryStatusFilter(T, P.Status);

    // ---- grouping
    if (orgs)
        T.AddSQL(QStringLiteral("group by i.id_orgs") + (consignor ? QStringLiteral(",i.id_orgs_consignor") : QString())
                 + (storage ? QStringLiteral(",i.id_storage") : QString()));
    else
        T.AddSQL(QStringLiteral("group by i.id_storage"));
    // Closes the inner select under the alias the outer columns refer to.
    T.AddSQL(QStringLiteral(") a"));
}

// Calls Summary.Add once per rate and once more for the other rates, so one row of the statement
// becomes several entries in the summary.
void BookInSummaryRecord(TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr, bool WithIn)
{
    auto money = [&Row](const QString &name) {
        Field *f = Row.FieldByName(name);
        return Currency::fromDouble(f->IsNull() ? 0.0 : f->AsFloat());
    };
    // The rate and all the amounts are set before Add, which books them together. With WithIn off
    // the accounting amounts are not written here.
    auto book = [&](int rate, const QString &r) {
        Summary.CurrNDSOut = rate;
        Summary.CurrSummaryOut = money(QStringLiteral("SUMMARY_GOODS_NDS%1_OUT").arg(r));
        Summary.CurrSummaryNDSOut = money(QStringLiteral("SUMMARY_NDS%1_OUT").arg(r));
        Summary.CurrSummarySup = money(QStringLiteral("SUMMARY_GOODS_NDS%1_SUP").arg(r));
        Summary.CurrSummaryNDSSup = money(QStringLiteral("SUMMARY_NDS%1_SUP").arg(r));
        if (WithIn) {
            Summary.CurrSummaryIn = money(QStringLiteral("SUMMARY_GOODS_NDS%1_IN").arg(r));
            Summary.CurrSummaryNDSIn = money(QStringLiteral("SUMMARY_NDS%1_IN").arg(r));
        }
        Summary.Add();
    };
    for (int r : NDSArr)
        book(r, QString::number(r));
    // "X" takes the place of the rate in the same name patterns, giving for example
    // SUMMARY_GOODS_NDSX_OUT.
    book(TSummary::OtherRate, QStringLiteral("X"));
}

void SortInSummary(MemDataSet &Data, int Order)
{
    if (!Data.Active())
        return;
    const struct
    {
        int order;
        const char *index, *field;
    } sums[] = {{2, "SUMMARY_SUP_DESC", "SUMMARY_SUP"}, {3, "SUMMARY_MARGIN_DESC", "SUMMARY_MARGIN"}, {4, "MARGIN_PERCENT_DESC", "MARGIN_PERCENT"}};
    // Returns after a match, since the plain field order below would otherwise replace the
    // descending index just chosen.
    for (const auto &s : sums)
        if (s.order == Order) {
            SortSummaryDescending(Data, QString::fromLatin1(s.index), QString::fromLatin1(s.field));
            return;
        }
    // Any order not handled above, including an unknown one, falls back to the ID.
    Data.SetIndexFieldNames(Order == 1 ? QStringLiteral("name") : QStringLiteral("ID"));
}
