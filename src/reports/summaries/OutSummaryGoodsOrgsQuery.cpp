/*
 * Builds a Firebird statement that sums outgoing invoice rows by buyer, by lot supplier or by day,
 * then books and sorts its result. An inner select groups the rows by a key, and an outer select
 * adds names, margins and differences to each group. The text is appended in order: key, sums,
 * sources, conditions, grouping. These pieces share table aliases, so an alias used in a sum or a
 * condition has to be joined by the sources for the same parameters. Column names are composed
 * from the VAT rates when building and composed again when booking, so both steps need the same
 * rate list.
 */
#include "OutSummaryGoodsOrgsQuery.h"

#include "DBThread.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "ReportQueryUnit.h"
#include "SummaryStatementConditions.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"
#include "UibHelpers.h"
#include "zvIniUnit.h"

namespace {

QString ossID(qint64 v) { return QString::number(v); }

// Joins the rates for an SQL list: {10, 20} gives "10,20", and no rates give an empty string,
// which OutSummarySums tests for.
QString ossRates(const std::vector<int> &rates)
{
    QStringList r;
    for (int v : rates)
        r << QString::number(v);
    return r.join(QLatin1Char(','));
}

// One column of the VAT family: the amount kind, its price and its rate field.
struct OssColumn
{
    // %1 takes the rate, X or nothing, and "SUMMARY_" is put in front: NDS%1_OUT becomes
    // SUMMARY_NDS10_OUT for rate 10.
    const char *Suffix;
    TSummaryType Mode;
    const char *Price, *Rate;
};
// The twelve columns of one rate (or X), in their order: VAT, gross, without VAT; each at the
// sale, the lot's sale, the supplier and the incoming price.
const OssColumn OssFamily[] = {
    {"NDS%1", stNDS, "ir.price", "ir.nds"},
    {"NDS%1_OUT", stNDS, "iir.price_out", "ir.nds"},
    {"NDS%1_SUP", stNDS, "cards.price", "cards.nds"},
    {"NDS%1_IN", stNDS, "iir.price", "iir.nds"},
    {"GOODS_NDS%1", stSummaryFull, "ir.price", "ir.nds"},
    {"GOODS_NDS%1_OUT", stSummaryFull, "iir.price_out", "iir.nds_out"},
    {"GOODS_NDS%1_SUP", stSummaryFull, "cards.price", "cards.nds"},
    {"GOODS_NDS%1_IN", stSummaryFull, "iir.price", "iir.nds"},
    {"GOODS_WO_NDS%1", stSummaryNoNDS, "ir.price", "ir.nds"},
    {"GOODS_WO_NDS%1_OUT", stSummaryNoNDS, "iir.price_out", "iir.nds_out"},
    {"GOODS_WO_NDS%1_SUP", stSummaryNoNDS, "cards.price", "cards.nds"},
    {"GOODS_WO_NDS%1_IN", stSummaryNoNDS, "iir.price", "iir.nds"},
};

// True when a filter looks at the receipt behind the sale or at the lot's supplier. Such a filter
// cannot hold for a sale row without a receipt, so the sources may use inner joins. It also brings
// in ii_f, which the supplier condition names for every kind of summary.
bool ossStrict(const TOutSummaryParams &P)
{
    return !P.FinanceText.isEmpty() || P.FinanceID != 0 || P.SupplierID != 0
           || (P.Suppliers && P.Suppliers->CheckedCount() > 0);
}

// The kind's key columns of the inner select and its grouping.
struct OssKey
{
    QStringList Select, Group;
};
// Select and Group have to change together, because a key column that is selected but not grouped
// makes the statement invalid. A column that is switched off stays as a typed null, so the outer
// select can still name it, and its Group entry is an empty string.
OssKey ossKey(const TOutSummaryParams &P)
{
    // Detail 1 switches on the second organisation, 2 the storage and 3 both. For suppliers, 2
    // leaves ID_ORGS_CONSIGNOR null and groups by ii_f.id_orgs and ii_f.id_storage.
    const bool first = P.Detail == 1 || P.Detail == 3, second = P.Detail == 2 || P.Detail == 3;
    switch (P.Kind) {
    case TOutSummaryKind::Suppliers:
        return {{QStringLiteral("select ii_f.id_orgs as ID"),
                 first ? QStringLiteral(",ii_f.ID_ORGS_CONSIGNOR") : QStringLiteral(",cast(null as tid) as ID_ORGS_CONSIGNOR"),
                 second ? QStringLiteral(",ii_f.id_storage") : QStringLiteral(",cast(null as tid) as ID_STORAGE")},
                {QStringLiteral("group by ii_f.id_orgs"), first ? QStringLiteral(",ii_f.id_orgs_consignor") : QString(),
                 second ? QStringLiteral(",ii_f.id_storage") : QString()}};
    case TOutSummaryKind::Days:
        // There is no ID column here, which is why the outer select leaves out the name and
        // discount lookups for days.
        return {{QStringLiteral("select i.date_doc")}, {QStringLiteral("group by i.date_doc"), QStringLiteral("order by i.date_doc")}};
    default:
        return {{QStringLiteral("select i.id_orgs as ID"),
                 first ? QStringLiteral(",i.ID_ORGS_CONSIGNEE") : QStringLiteral(",cast(null as TID) as ID_ORGS_CONSIGNEE"),
                 second ? QStringLiteral(",i.ID_STORAGE") : QStringLiteral(",cast(null as TID) as ID_STORAGE")},
                {QStringLiteral("group by i.id_orgs"), first ? QStringLiteral(",i.ID_ORGS_CONSIGNEE") : QString(),
                 second ? QStringLiteral(",i.ID_STORAGE") : QString()}};
    }
}

// Skips the empty strings ossKey leaves for parts that are switched off.
void ossAddLines(TDBThread &T, const QStringList &lines)
{
    for (const QString &l : lines)
        if (!l.isEmpty())
            T.AddSQL(l);
}

} // namespace

// The quantity is a fraction with an optional denominator: 3 with denominator 10 is 0.3, and a
// null denominator counts as 1. The cast comes before the division because Firebird truncates when
// it divides two integers. The invoice variant has no outer brackets, so it may follow a
// multiplication but not a division sign.
QString OutSummaryQuantitySQL(bool Oplat)
{
    return Oplat ? QStringLiteral("(cast(ipj.quantity as tdbl)/coalesce(ipj.quantity_dnmr,1))")
                 : QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");
}

// Every line starts with a comma, so the list has to follow at least one key column. It holds 4
// amounts, 4 VAT totals and 12 columns for each rate and for X: rates {10, 20} give 4 + 4 + 36 =
// 44.
TOutSummarySums OutSummarySums(const TOutSummaryParams &P)
{
    TOutSummarySums s;
    const QString Q = OutSummaryQuantitySQL(P.Oplat);
    // Adds to both lists at once, so Names[i] is always the alias in Lines[i].
    auto add = [&s](const QString &expr, const QString &name) {
        s.Lines << QStringLiteral(",sum(") + expr + QStringLiteral(") as ") + name;
        s.Names << name;
    };
    add(QStringLiteral("ir.price * ") + Q, QStringLiteral("SUMMARY"));
    add(QStringLiteral("iir.price * ") + Q, QStringLiteral("SUMMARY_IN"));
    add(QStringLiteral("iir.price_out * ") + Q, QStringLiteral("SUMMARY_OUT"));
    add(QStringLiteral("cards.price * ") + Q, QStringLiteral("SUMMARY_SUP"));
    // One field is handed over for dividing the rows by rate, even for columns whose own VAT is
    // taken from another rate field.
    const QString split = QStringLiteral("iir.nds_out");
    // Relies on the first four entries of OssFamily being the VAT ones. With an empty rate and no
    // lists they become totals over all rates, such as SUMMARY_NDS_SUP, which the margin and the
    // VAT difference read.
    for (int i = 0; i < 4; ++i) {
        const OssColumn &c = OssFamily[i];
        add(GenVATSQL(c.Mode, QString::fromLatin1(c.Price), Q, QString::fromLatin1(c.Rate), split, QString(), QString()),
            QStringLiteral("SUMMARY_") + QString::fromLatin1(c.Suffix).arg(QString()));
    }
    const QString all = ossRates(P.NDSArr);
    auto family = [&](const QString &rate, const QString &in, const QString &notIn) {
        for (const OssColumn &c : OssFamily)
            add(GenVATSQL(c.Mode, QString::fromLatin1(c.Price), Q, QString::fromLatin1(c.Rate), split, in, notIn),
                QStringLiteral("SUMMARY_") + QString::fromLatin1(c.Suffix).arg(rate));
    };
    // The rates must be distinct: a repeated one would give the derived table two columns of the
    // same name, which Firebird rejects.
    for (int r : P.NDSArr)
        family(QString::number(r), QString::number(r), QString());
    // X collects what the listed rates leave: for {10, 20} the excluded list is "10,20". With no
    // rates both lists would be empty, the form used above for the undivided totals, so a filler
    // value keeps the exclusion in place.
    family(QStringLiteral("X"), QString(), all.isEmpty() ? QStringLiteral("-2147483648") : all);
    return s;
}

// Goes between the select list and the conditions. Whether a join is inner, left or absent depends
// on the filters, so a new condition on one of these aliases may need a change here too.
void AddOutSummarySources(const TOutSummaryParams &P, TDBThread &T)
{
    T.AddSQL(QStringLiteral("from out_invoices i"));
    T.AddSQL(QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices=i.id"));
    const bool groups = P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0;
    bool goodsSet = false;
    // Called only to learn whether the set yields a condition. AddOutSummaryConditions makes the
    // same call to write it, and the arguments have to stay equal, or the condition could name
    // goods without its join.
    if (P.GoodsSet)
        goodsSet = !GetSQLFilter(QStringLiteral("ir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSet)
                        .Condition.isEmpty();
    if (groups || goodsSet || P.SupplierID != 0 || (P.Suppliers && P.Suppliers->CheckedCount() > 0))
        T.AddSQL(QStringLiteral("join goods on ir.id_goods = goods.id"));
    if (ossStrict(P)) {
        T.AddSQL(QStringLiteral("join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"));
        T.AddSQL(QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id"));
        T.AddSQL(QStringLiteral("join cards on iir.id_cards = cards.id"));
        T.AddSQL(QStringLiteral("join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
        T.AddSQL(QStringLiteral("join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
    } else {
        // Left joins keep sale rows that have no receipt row. Their receipt and lot prices are
        // null, and sum() skips them.
        T.AddSQL(QStringLiteral("left join in_invoices_rows iir on ir.id_in_invoices_rows = iir.id"));
        T.AddSQL(QStringLiteral("left join in_invoices ii on iir.id_in_invoices = ii.id"));
        T.AddSQL(QStringLiteral("left join cards on iir.id_cards = cards.id"));
        // ii_f is the receipt the lot first came from. Without a strict filter only the supplier
        // summary needs it, as its grouping key.
        if (P.Kind == TOutSummaryKind::Suppliers) {
            T.AddSQL(QStringLiteral("left join in_invoices_rows iir_f on cards.id_in_invoices_rows = iir_f.id"));
            T.AddSQL(QStringLiteral("left join in_invoices ii_f on iir_f.id_in_invoices = ii_f.id"));
        }
    }
    if (P.Oplat) {
        // A sale row appears once per payment bound to it, and a row without payments drops out.
        // The quantity then comes from ipj, so payments for 3 and 2 units count as 5 and not as
        // twice the sold quantity.
        T.AddSQL(QStringLiteral("join in_payment_joins ipj on ipj.id_out_invoices_rows = ir.id"));
        T.AddSQL(QStringLiteral("join in_payments ip on ipj.id_in_payments = ip.id"));
    }
}

// Where has to open the clause, since what follows starts with "and". Where an ID and a text or
// tree exist for the same filter, a non-zero ID is used alone.
void AddOutSummaryConditions(const TOutSummaryParams &P, TDBThread &T, const QString &Where)
{
    T.AddSQL(Where);
    // 1, 2: the payment period, only while counting by payment
    if (P.Oplat) {
        // The alias ip is joined only in this mode, so these conditions would break the statement
        // otherwise.
        AddReportDateFilter(T, QStringLiteral("and ip.date_doc>=:min_dt_payment"), QStringLiteral("min_dt_payment"), P.MinOplatDate);
        AddReportDateFilter(T, QStringLiteral("and ip.date_doc<=:max_dt_payment"), QStringLiteral("max_dt_payment"), P.MaxOplatDate);
    }
    // 3, 4: the period
    AddReportDateFilter(T, QStringLiteral("and i.date_doc>=:p_min_date"), QStringLiteral("p_min_date"), P.MinDate);
    AddReportDateFilter(T, QStringLiteral("and i.date_doc<=:p_max_date"), QStringLiteral("p_max_date"), P.MaxDate);
    // 5: the user; 6-8: VAT rates; 9, 10: the storage and the parent organisations
    AddSummaryUserFilter(T, P.UserID, P.UserText);
    AddSummaryRateFilters(T, P.NDS, P.NDSOut, P.NDSIn, QStringLiteral("iir.nds_out"));
    AddSummaryStorageFilters(T, P.StorageID, P.StorageText, P.Storages, P.ParentOrgs);
    // 11: the buyer
    if (P.OrgID != 0)
        T.AddSQL(QStringLiteral("and i.id_orgs = ") + ossID(P.OrgID));
    else
        AddSummaryTreeFilter(T, P.Orgs, QStringLiteral("i.id_orgs"));
    // 12: clients of the discount program
    if (P.OnlyDiskont)
        T.AddSQL(QStringLiteral("and i.id_orgs in (select id from orgs where is_cash_client = 1)"));
    // 13: the supplier of the goods
    if (P.SupplierID != 0)
        T.AddSQL(QStringLiteral("and ii_f.id_orgs = ") + ossID(P.SupplierID));
    else
        AddSummaryTreeFilter(T, P.Suppliers, QStringLiteral("ii_f.id_orgs"));
    // by days: the manager
    if (P.Kind == TOutSummaryKind::Days) {
        if (P.ManagerID != 0) {
            T.AddSQL(QStringLiteral("and i.id_orgs_agent = ") + ossID(P.ManagerID));
        } else if (!P.ManagerText.trimmed().isEmpty()) {
            // The typed text travels as a parameter; containing matches it anywhere in the name,
            // ignoring case.
            T.AddSQL(QStringLiteral("and exists(select id from orgs where id = i.id_orgs_agent and  name containing :p_nm_org_agent)"));
            T.SetParam(QStringLiteral("p_nm_org_agent"), Variant(P.ManagerText.trimmed()));
        }
    }
    // 14: reasons
    AddSummaryTreeFilter(T, P.DocReasons, QStringLiteral("i.id_doc_reasons"));
    // 15, 16: goods groups (any check) and the goods set
    TNNSQLFilter goodsSet;
    if (P.GoodsSet)
        goodsSet = GetSQLFilter(QStringLiteral("ir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSet);
    AddSummaryGoodsFilters(T, P.GoodsGroups, goodsSet);
    // 17: the source of finance; 18: shipping
    AddSummaryFinanceFilter(T, P.FinanceID, P.FinanceText, QStringLiteral("ii"));
    AddSummaryStatusFilter(T, P.Status);
    // by days: invoice-factures
    if (P.Kind == TOutSummaryKind::Days && (P.Factura == 1 || P.Factura == 2))
        T.AddSQL(QStringLiteral("and i.number_fact is ") + (P.Factura == 1 ? QStringLiteral(" not  null") : QStringLiteral(" null")));
}

// Appends to the thread, so its statement should be empty beforehand. The grouping sits in a
// derived table so that the outer select can compute with the sums by name.
void BuildOutSummaryGoodsOrgsSQL(const TOutSummaryParams &P, TDBThread &T)
{
    const bool days = P.Kind == TOutSummaryKind::Days;
    // ---- outer select: names and derived values once per result row
    T.AddSQL(QStringLiteral("select a.*"));
    if (!days) {
        // Has to match the second key column from ossKey: "consignor" reads a.id_orgs_consignor
        // and yields NAME_CONSIGNOR.
        const QString second = P.Kind == TOutSummaryKind::Suppliers ? QStringLiteral("consignor") : QStringLiteral("consignee");
        // The substitute name covers a null ID as well as one with no row in orgs.
        T.AddSQL(QStringLiteral(",coalesce((select name from orgs where id = a.id),'{Частные лица}') as NAME"));
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_orgs_%1) as NAME_%2").arg(second, second.toUpper()));
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_storage) as NAME_STORAGE"));
        // first 1 keeps the subquery to a single value, since Firebird raises an error when a
        // scalar subquery returns several rows.
        T.AddSQL(QStringLiteral(",(select first 1 discount_percent from orgs_cash_discounts where id_orgs = a.id) as DISCOUNT_PERCENT"));
        T.AddSQL(QStringLiteral(",(select first 1 mg_discount_percent from orgs_cash_discounts where id_orgs = a.id) as MG_DISCOUNT_PERCENT"));
        T.AddSQL(QStringLiteral(",(select first 1 CASH_SUMMARY from orgs_cash_discounts where id_orgs = a.id) as CASH_SUMMARY"));
    }
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(QStringLiteral("SUMMARY"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_NDS"),
                                                QStringLiteral("SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    // A sale of 120 against a supplier amount of 100 gives 20. A supplier amount of 0 becomes null
    // through nullif, so the percentage is null instead of a division error.
    T.AddSQL(QStringLiteral(",(SUMMARY/nullif(a.SUMMARY_SUP,0)-1)*100.00 as MARGIN_PERCENT"));
    // With no receipt amount the surcharge is the whole SUMMARY, while the percentage in the next
    // column is null.
    T.AddSQL(QStringLiteral(",SUMMARY - coalesce(SUMMARY_OUT,0)  as SUMMARY_SURCHARGE"));
    T.AddSQL(QStringLiteral(",(SUMMARY/nullif(a.SUMMARY_OUT,0)-1)*100.00 as SURCHARGE_PERCENT"));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS,0)-coalesce(SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    // arg() fills all three places with the rate. X gets no difference column.
    for (int r : P.NDSArr)
        T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS%1,0)-coalesce(SUMMARY_NDS%1_SUP,0) as SUMMARY_NDS%1_DIFF").arg(r));
    T.AddSQL(QStringLiteral("from ("));
    // ---- inner select: the sold rows summed per key
    const OssKey key = ossKey(P);
    // The key comes first because its first line carries the word select.
    ossAddLines(T, key.Select);
    ossAddLines(T, OutSummarySums(P).Lines);
    AddOutSummarySources(P, T);
    // The always-true start lets each condition begin with "and", whichever filters are set.
    AddOutSummaryConditions(P, T, QStringLiteral("where 1=1"));
    ossAddLines(T, key.Group);
    T.AddSQL(QStringLiteral(") a"));
}

// Adds one result row to the totals once per rate and once more for X. NDSArr has to be the list
// the statement was built with, because the field names are made from it.
void BookOutSummaryRecord(TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr)
{
    // A sum is null when no row of the group had the price, for instance sales without a receipt;
    // it is booked as 0.
    auto money = [&Row](const QString &name) {
        Field *f = Row.FieldByName(name);
        return Currency::fromDouble(f->IsNull() ? 0.0 : f->AsFloat());
    };
    // Sets all the amounts again before each Add(), so nothing from the previous rate is carried
    // over. For "10" the supplier amount comes from SUMMARY_GOODS_NDS10_SUP and its VAT from
    // SUMMARY_NDS10_SUP.
    auto book = [&](int rate, const QString &r) {
        Summary.CurrNDSOut = rate;
        Summary.CurrSummaryOut = money(QStringLiteral("SUMMARY_GOODS_NDS") + r);
        Summary.CurrSummaryOut1 = money(QStringLiteral("SUMMARY_GOODS_NDS") + r + QStringLiteral("_OUT"));
        Summary.CurrSummaryNDSOut = money(QStringLiteral("SUMMARY_NDS") + r);
        Summary.CurrSummaryNDSOut1 = money(QStringLiteral("SUMMARY_NDS") + r + QStringLiteral("_OUT"));
        Summary.CurrSummarySup = money(QStringLiteral("SUMMARY_GOODS_NDS") + r + QStringLiteral("_SUP"));
        Summary.CurrSummaryNDSSup = money(QStringLiteral("SUMMARY_NDS") + r + QStringLiteral("_SUP"));
        Summary.CurrSummaryIn = money(QStringLiteral("SUMMARY_GOODS_NDS") + r + QStringLiteral("_IN"));
        Summary.CurrSummaryNDSIn = money(QStringLiteral("SUMMARY_NDS") + r + QStringLiteral("_IN"));
        Summary.Add();
    };
    for (int r : NDSArr)
        book(r, QString::number(r));
    // Books the remaining rates under one common key, so the totals also include rates outside
    // NDSArr.
    book(TSummary::OtherRate, QStringLiteral("X"));
}

// Orders 2 to 4 sort by a sum, 1 by the name fields the caller passes, and any other value by ID.
void SortOutSummary(MemDataSet &Data, int Order, const QString &NameFields)
{
    if (!Data.Active())
        return;
    const struct
    {
        int order;
        const char *index, *field;
    } sums[] = {{2, "SUMMARY_DESC", "SUMMARY_OUT"}, {3, "SUMMARY_SUP_DESC", "SUMMARY_SUP"}, {4, "SUMMARY_MARGIN_DESC", "SUMMARY_MARGIN"}};
    for (const auto &s : sums)
        if (s.order == Order) {
            // Returns at once so that the field order below does not replace the chosen index.
            SortSummaryDescending(Data, QString::fromLatin1(s.index), QString::fromLatin1(s.field));
            return;
        }
    Data.SetIndexFieldNames(Order == 1 ? NameFields : QStringLiteral("ID"));
}

// The index is created on first use and found by name later. One name therefore has to stay with
// one field: a call with an existing name and another field would still use the old index.
void SortSummaryDescending(MemDataSet &Data, const QString &Index, const QString &Field)
{
    if (!Data.FindIndexDef(Index))
        Data.AddIndex(Index, Field, ixDescending, Field);
    Data.SetIndexName(Index);
}

std::vector<qint64> SaleReasonIDs(fb::Database *db)
{
    std::vector<qint64> ids;
    // A null invoice_type counts as 0. Of the outgoing reasons, those marked as cash or as client
    // money qualify.
    for (const Variant &id : uib::UIBQueryValuesRowsDB(QStringLiteral("select id from doc_reasons where is_out = 1 "
                                                                      "and coalesce(invoice_type, 0) = 0 "
                                                                      "and (is_cash_reason = 1 or is_money_client = 1) order by id"),
                                                       {}, db))
        ids.push_back(id.toInt64());
    return ids;
}

void RestoreCheckedOrSales(TTreeViewHelper &Reasons, fb::Database *db)
{
    // The presence of the saved section decides, not its content, so the defaults do not replace a
    // stored choice. Without a database the defaults cannot be read, and the saved path is taken
    // as well.
    if (TreeViewHelperIni().SectionExists(Reasons.WindowSection() + QStringLiteral(".CheckedItems")) || !db) {
        Reasons.RestoreCheckedList();
        return;
    }
    for (qint64 id : SaleReasonIDs(db))
        Reasons.SetChecked(id, csCheckedNormal);
    // The model is notified once, after all the default reasons are checked.
    Reasons.Model()->NotifyAllChanged();
}
