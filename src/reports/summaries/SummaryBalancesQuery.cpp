/*
 * Builds one SQL statement that values the stock per storage or supplier, runs it in a database
 * thread and adds the rows up into totals. The inner select groups incoming rows by organisation
 * and sums their balances at three prices, with one set of VAT columns per listed rate and one for
 * the rest. The outer select adds names, margins and differences computed from those sums. The
 * rate list ties both halves together: it names the columns when the statement is built and is
 * used again when the thread books the rows.
 */
#include "SummaryBalancesQuery.h"

#include "InSummaryGoodsOrgsQuery.h"
#include "NNVariantsFilter.h"
#include "SummaryStatementConditions.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

namespace {

// The balance quantity of a lot.
const QString SbQty = QStringLiteral("cast(bal.balance as tdbl)/coalesce(bal.balance_dnmr,1)");

// Describes one summed column: the VAT mode, the price it values and the tax rate applied to that
// price. The rate that decides which column a lot falls into is separate and is supplied by sbVat.
struct SbColumn
{
    const char *Name;   // with %1 for the rate (or "X")
    TSummaryType Mode;
    const char *Price, *Rate;
};
// The six columns of one rate, split by the sale rate of the incoming row.
const SbColumn SbRate[] = {
    {"SUMMARY_NDS%1_OUT", stNDS, "iir.price_out", "iir.nds_out"},
    {"SUMMARY_NDS%1_SUP", stNDS, "cards.price", "cards.nds"},
    {"SUMMARY_GOODS_NDS%1_OUT", stSummaryFull, "iir.price_out", "iir.nds_out"},
    {"SUMMARY_GOODS_NDS%1_SUP", stSummaryFull, "cards.price", "cards.nds"},
    {"SUMMARY_GOODS_WO_NDS%1_OUT", stSummaryNoNDS, "iir.price_out", "iir.nds_out"},
    {"SUMMARY_GOODS_WO_NDS%1_SUP", stSummaryNoNDS, "cards.price", "cards.nds"},
};

// Returns the column's expression up to "as ", and the caller appends the name. A listed rate is
// passed in "in" with notIn empty; the X columns pass the whole list in notIn with "in" empty.
QString sbVat(const SbColumn &c, const QString &in, const QString &notIn)
{
    return QStringLiteral(",sum(") +
           GenVATSQL(c.Mode, QString::fromLatin1(c.Price), SbQty, QString::fromLatin1(c.Rate), QStringLiteral("iir.nds_out"), in, notIn) +
           QStringLiteral(") as ");
}

// The condition must already hold the placeholder named by param, without its colon there. Adding
// both in one step keeps the statement free of placeholders without a value.
void sbText(TDBThread &T, const QString &condition, const QString &param, const QString &text)
{
    T.AddSQL(condition);
    T.SetParam(param, Variant(text.trimmed()));
}

// Text made only of blanks counts as not given, in line with the trimming in sbText.
bool sbHas(const QString &s) { return !s.trimmed().isEmpty(); }

// Sorts by output columns of the outer select, so renaming one there means renaming it here. Order
// 1 and unknown values both sort by sale sum, largest first.
QString sbOrder(int Order)
{
    switch (Order) {
    case 0: return QStringLiteral("order by o.name");
    case 2: return QStringLiteral("order by SUMMARY_MARGIN desc");
    case 3: return QStringLiteral("order by PERCENT_MARGIN desc");
    default: return QStringLiteral("order by summary_out desc");
    }
}

} // namespace

// Gives one rate per entry, in the same order and with duplicates kept: "10", " 20 " and "abc"
// become 10, 20 and 0.
std::vector<int> SummaryBalancesRates(const QStringList &Entries)
{
    std::vector<int> r;
    for (const QString &e : Entries) {
        bool ok = false;
        const int v = e.trimmed().toInt(&ok);
        r.push_back(ok ? v : 0);
    }
    return r;
}

// Appends the statement piece by piece, so the order of the AddSQL calls is the order of the SQL
// text. Parameters are set beside the conditions that use them.
void BuildSummaryBalancesSQL(const TSummaryBalancesParams &P, TDBThread &T)
{
    QStringList rates;
    for (int r : P.NDSArr)
        rates << QString::number(r);
    // For the rates 10 and 20 this is "10,20", the list of rates that the X columns leave out. An
    // empty list gives an empty string.
    const QString notIn = rates.join(QLatin1Char(','));

    // ---- outer select
    T.AddSQL(QStringLiteral("select a.* "));
    T.AddSQL(QStringLiteral(",o.NAME,o.SMALLNAME,o.COMMENTS,o.ADDRESS,o.ID_PARENT_ORG,o.ID_ORGS_GROUPS,o.ID_ORGS_GROUPS1,o.ID_CITIES,"
                            "o.INN,o.KPP,o.CODE,o.CODE1"));
    T.AddSQL(QStringLiteral(",(select name from orgs where id = o.id_parent_org) as NAME_PARENT_ORG"));
    T.AddSQL(QStringLiteral(",(select name from orgs_groups where id = o.id_orgs_groups) as NAME_ORG_GROUP"));
    T.AddSQL(QStringLiteral(",(select name from orgs_groups where id = o.id_orgs_groups1) as NAME_ORG_GROUP1"));
    T.AddSQL(QStringLiteral(",(select name from cities where id = o.id_cities) as NAME_CITY"));
    T.AddSQL(QStringLiteral(",") +
             GenMarginSQL(QStringLiteral("SUMMARY_OUT"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_NDS_OUT"),
                          QStringLiteral("SUMMARY_NDS_SUP")) +
             QStringLiteral(" as SUMMARY_MARGIN"));
    // A supplier sum of 0 gives Null instead of a division error. A sale sum of 150 against a
    // supplier sum of 120 gives 25.
    T.AddSQL(QStringLiteral(",(SUMMARY_OUT/nullif(SUMMARY_SUP,0)-1)*100 as PERCENT_MARGIN"));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS_OUT,0)-coalesce(SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    // These names must match the ones SbRate produces in the inner select. One arg call fills all
    // three %1 marks, as QString::arg replaces each occurrence of the lowest marker.
    for (const QString &r : rates)
        T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS%1_OUT,0)-coalesce(SUMMARY_NDS%1_SUP,0) as SUMMARY_NDS%1_DIFF").arg(r));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDSX_OUT,0)-coalesce(SUMMARY_NDSX_SUP,0) as SUMMARY_NDSX_DIFF"));
    T.AddSQL(QStringLiteral("from ("));

    // ---- inner select, one row per storage or supplier
    T.AddSQL(P.Kind == TSummaryBalancesKind::Storages ? QStringLiteral("select ii.id_storage as ID")
                                                      : QStringLiteral("select coalesce(cards.id_orgs,ii.id_orgs) as ID"));
    // A lot without a balance has a Null quantity, which sum() ignores; a group made only of such
    // lots gets Null, not 0.
    T.AddSQL(QStringLiteral(",sum(") + SbQty + QStringLiteral(" * iir.price) as SUMMARY_IN"));
    T.AddSQL(QStringLiteral(",sum(") + SbQty + QStringLiteral(" * iir.price_out) as SUMMARY_OUT"));
    T.AddSQL(QStringLiteral(",sum(") + SbQty + QStringLiteral(" * cards.price) as SUMMARY_SUP"));
    T.AddSQL(QStringLiteral(",sum(") +
             GenVATSQL(stNDS, QStringLiteral("iir.price_out"), SbQty, QStringLiteral("iir.nds_out"), QStringLiteral("iir.nds_out"),
                       QString(), QString()) +
             QStringLiteral(") as SUMMARY_NDS_OUT"));
    T.AddSQL(QStringLiteral(",sum(") +
             GenVATSQL(stNDS, QStringLiteral("cards.price"), SbQty, QStringLiteral("cards.nds"), QStringLiteral("iir.nds_out"),
                       QString(), QString()) +
             QStringLiteral(") as SUMMARY_NDS_SUP"));
    // Each rate adds the six SbRate columns, so two rates give twelve, followed by the six X
    // columns.
    for (const QString &r : rates)
        for (const SbColumn &c : SbRate)
            T.AddSQL(sbVat(c, r, QString()) + QString::fromLatin1(c.Name).arg(r));
    // The rates outside the list (every rate with an empty list).
    for (const SbColumn &c : SbRate)
        T.AddSQL(sbVat(c, QString(), notIn) + QString::fromLatin1(c.Name).arg(QStringLiteral("X")));

    // ---- sources
    T.AddSQL(QStringLiteral("from in_invoices_rows iir"));
    T.AddSQL(QStringLiteral("join in_invoices ii on iir.id_in_invoices = ii.id"));
    T.AddSQL(QStringLiteral("left join cards on iir.id_cards = cards.id"));
    T.AddSQL(QStringLiteral("left join goods on iir.id_goods = goods.id"));
    // The procedure gets the incoming row's id as an argument, which already ties its result to
    // the row, hence the constant join condition. The left join keeps rows for which it returns
    // nothing.
    T.AddSQL(QStringLiteral("left join get_balances(iir.id, :dt) bal on 1=1"));
    const bool financeText = sbHas(P.FinanceText);
    if (financeText || P.InfoPreqIn != 0) {
        // The _f aliases follow the card back to the incoming row it names and to that row's
        // invoice, which may differ from iir and ii.
        T.AddSQL(QStringLiteral("left join in_invoices_rows iir_f on iir_f.id = cards.id_in_invoices_rows"));
        T.AddSQL(QStringLiteral("left join in_invoices ii_f on ii_f.id = iir_f.id_in_invoices"));
    }
    // This join serves only the search by typed name; a chosen ID is compared with the invoice
    // column directly.
    if (financeText && P.FinanceID == 0)
        T.AddSQL(QStringLiteral("left join orgs o_f on ii_f.id_orgs_source_of_finance=o_f.id"));
    // The :dt placeholder is part of the statement in each run, so the parameter is set even
    // without a date.
    T.SetParam(QStringLiteral("DT"), P.MaxDate != 0 ? Variant::fromDateTime(P.MaxDate) : Variant::null());

    // ---- conditions, in their order
    T.AddSQL(QStringLiteral("where 1=1"));
    if (SummaryTreeOn(P.ParentOrgs, false))
        T.AddSQL(QStringLiteral("and ii.id_storage in (select id from orgs where ") +
                 P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr()) + QStringLiteral(")"));
    // A Null balance fails this comparison too, so the filter also drops rows for which
    // get_balances returned nothing.
    if (P.Balances == 1)
        T.AddSQL(QStringLiteral("and bal.balance<>0"));
    if (P.FinanceID != 0)
        T.AddSQL(QStringLiteral("and ii_f.ID_ORGS_SOURCE_OF_FINANCE=") + QString::number(P.FinanceID));
    else if (financeText)
        sbText(T, QStringLiteral("and o_f.name containing :name_source_of_finance"), QStringLiteral("name_source_of_finance"),
               P.FinanceText);
    // 1 asks for the flag set and 2 for the flag cleared; other values add nothing. A Null flag,
    // as for a row without a goods record, matches neither.
    if (P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2)
        T.AddSQL(QStringLiteral("and goods.isliveneed =") + (P.FilterLiveNeed == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    if (P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2)
        T.AddSQL(QStringLiteral("and goods.isnarcotic =") + (P.FilterIsNarcotic == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    // Value 2 also keeps lots whose card leads to no first invoice, because the left join leaves
    // info_preq Null there.
    if (P.InfoPreqIn == 1 || P.InfoPreqIn == 2)
        T.AddSQL(QStringLiteral("and ii_f.info_preq is ") + (P.InfoPreqIn == 1 ? QStringLiteral("not") : QString()) +
                 QStringLiteral(" null"));
    if (sbHas(P.NDSOut))
        sbText(T, QStringLiteral("and iir.nds_out = :NDS_OUT"), QStringLiteral("NDS_OUT"), P.NDSOut);
    if (sbHas(P.NDSIn))
        sbText(T, QStringLiteral("and cards.nds = :NDS_SUP"), QStringLiteral("NDS_SUP"), P.NDSIn);
    // The first supplier criterion present wins: the chosen ID, then the typed name, then the
    // checked tree. The others are ignored.
    if (P.SupplierID != 0)
        T.AddSQL(QStringLiteral("and cards.id_orgs = ") + QString::number(P.SupplierID));
    else if (sbHas(P.SupplierText))
        sbText(T, QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and name containing :name_supplier)"),
               QStringLiteral("name_supplier"), P.SupplierText);
    else
        AddSummaryTreeFilter(T, P.Suppliers, QStringLiteral("cards.id_orgs"));
    // The goods set and the groups go through two calls because the helper writes groups first
    // within one call, while here the set's condition comes before them.
    if (P.GoodsSet) {
        const TNNSQLFilter set =
            GetSQLFilter(QStringLiteral("iir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), P.GoodsSet);
        AddSummaryGoodsFilters(T, nullptr, set);
    }
    AddSummaryGoodsFilters(T, P.GoodsGroups, TNNSQLFilter());
    // The same precedence as for suppliers applies: ID, then typed name, then tree. The ParentOrgs
    // condition above is independent and narrows the result further.
    if (P.StorageID != 0)
        T.AddSQL(QStringLiteral("and ii.id_storage = ") + QString::number(P.StorageID));
    else if (sbHas(P.StorageText))
        sbText(T, QStringLiteral("and ii.id_storage in (select id from orgs where name containing :name_storage)"),
               QStringLiteral("name_storage"), P.StorageText);
    else
        AddSummaryTreeFilter(T, P.Storages, QStringLiteral("ii.id_storage"));
    AddSummaryProducerFilters(T, P.ProducerID, P.ProducerText, P.ProducerParentID, P.ProducerParentText);
    // The first receipt's reasons act with any check, even all; the secondary ones only with some.
    if (SummaryTreeOn(P.DocReasonsFirst, false))
        T.AddSQL(QStringLiteral("and  ") + P.DocReasonsFirst->GenCheckedSQL(QStringLiteral("cards.id_doc_reasons"), &T.IDArr()));
    AddSummaryTreeFilter(T, P.DocReasonsLast, QStringLiteral("ii.id_doc_reasons"));
    // The 1 refers to the first column of the inner select, so ID must stay in first place there.
    T.AddSQL(QStringLiteral("group by 1"));
    T.AddSQL(QStringLiteral(") a"));
    // This inner join drops a group whose ID is Null or has no row in orgs.
    T.AddSQL(QStringLiteral("join orgs o on a.id = o.id"));
    T.AddSQL(sbOrder(P.Order));
}

void BookSummaryBalancesRecord(TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr)
{
    BookInSummaryRecord(Summary, Row, NDSArr, false);
    Field *in = Row.FieldByName(QStringLiteral("SUMMARY_IN"));
    // The incoming sum is not split by rate in the statement, so it is booked once per row in an
    // Add of its own, after the per-rate values.
    Summary.CurrNDSOut = -1;
    Summary.CurrSummaryIn = Currency::fromDouble(in->IsNull() ? 0.0 : in->AsFloat());
    Summary.Add();
}

TSummaryStoragesBalancesThread::TSummaryStoragesBalancesThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType), FSummary(new TSummary(this))
{
    DirectRows = true;
}

TSummaryStoragesBalancesThread::~TSummaryStoragesBalancesThread() = default;

// Runs the query through the base class and then books the result. Per-rate columns exist only for
// the rates the statement was built with, so NDSArr has to be that same list.
void TSummaryStoragesBalancesThread::Execute()
{
    // Clearing first means that a stopped or failed query leaves empty totals, not those of an
    // earlier run.
    FSummary->Clear();
    TDBThread::Execute();
    DataSet *result = ReturnData();
    if (Terminated() || !ExceptionMessage().isEmpty() || !result || !result->Active())
        return;
    SetProgressText(QStringLiteral("Пересчет сумм"));
    for (result->First(); !result->Eof(); result->Next())
        BookSummaryBalancesRecord(*FSummary, *result, NDSArr);
    // Booking leaves the cursor at the end, so it is put back on the first row for whoever reads
    // the result next.
    result->First();
}
