/*
 * Builds the statement of goods sold by outgoing invoices, with one row per item and chosen
 * detail, and totals its rows as they are read. BuildOutSummaryGoodsSQL writes the SQL line by
 * line into the thread: an outer select of names, averages and balances around an inner select
 * that joins, filters and groups the sales, with the parameters bound beside the conditions that
 * name them. DoGetRecord then books each fetched row into the thread's TSummary, reading columns
 * by the aliases given in the builder, so the two must change together. StatementMoney and
 * StatementRate turn nulls and floats into the values it books. The contract text functions stand
 * apart and read one contract for display.
 */
#include "OutSummaryGoodsQuery.h"

#include "FibHelpers.h"
#include "Formatting.h"
#include "GoodsGroupLookups.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "Rational.h"
#include "ReportQueryUnit.h"
#include "SummaryStatementConditions.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

#include <cmath>

namespace {

// IDs enter the SQL as plain digits of a 64-bit integer, so they need neither quoting nor a
// parameter.
QString id(qint64 v) { return QString::number(v); }

// The VAT part of Sum (times Quantity when given) at the rate field.
QString vat(const QString &sum, const QString &quantity, const QString &rate)
{
    return GenVATSQL(stNDS, sum, quantity, rate, QStringLiteral("iir.nds_out"), QString(), QString());
}

// "and  " + the tree's condition: any checked node, or (TestAll) some but not all.
void treeFilter(TDBThread &T, TTreeViewHelper *h, const QString &field, bool TestAll)
{
    // An absent tree or one with nothing checked filters nothing. With TestAll a fully checked
    // tree also filters nothing; without it, checking every node still adds the condition.
    if (!h || h->CheckedCount() <= 0 || (TestAll && h->CheckedAll()))
        return;
    const QString sql = h->GenCheckedSQL(field, &T.IDArr());
    // An empty text adds no line, which would otherwise leave an "and" with nothing after it.
    if (!sql.isEmpty())
        T.AddSQL(QStringLiteral("and  ") + sql);
}
// Must stay the same test as the first line of treeFilter: the builder uses it to decide on a join
// whose alias a later treeFilter call names.
bool treeActive(TTreeViewHelper *h, bool TestAll)
{
    return h && h->CheckedCount() > 0 && !(TestAll && h->CheckedAll());
}

// The caller checks that the text isn't blank and passes in param the same name that stands after
// the colon in condition; the text is trimmed here before it is bound.
void textParam(TDBThread &T, const QString &text, const QString &condition, const QString &param)
{
    T.AddSQL(condition);
    T.SetParam(param, Variant(text.trimmed()));
}

} // namespace

// Returns only the column list, since the builder has already written "order by". The names are
// aliases of the outer select. With the producer or storage detail off, that name column is null
// in every row, so orders 5 and 6 then come down to NAME_GOODS. An unknown index sorts by code.
QString OutSummaryGoodsOrder(int Index)
{
    switch (Index) {
    case 1: return QStringLiteral("NAME_GOODS");
    case 2: return QStringLiteral("QUANTITY_DBL DESC");
    case 3: return QStringLiteral("SUMMARY DESC");
    case 4: return QStringLiteral("MNN_GOODS");
    case 5: return QStringLiteral("NAME_PRODUCERS,NAME_GOODS");
    case 6: return QStringLiteral("NAME_STORAGE,NAME_GOODS");
    default: return QStringLiteral("CODE_GOODS");
    }
}

// The set of detail and name columns stays the same whatever details are chosen: one that is off
// gives a typed null under its usual alias, so readers can look it up by name. A new detail needs
// the same flag in three places: the inner column, the group by and, if it has a name, the outer
// lookup. For supplier, storage and buyer a chosen ID wins over typed text, and typed text over
// the checked tree.
void BuildOutSummaryGoodsSQL(const TOutSummaryGoodsParams &P, TDBThread &T)
{
    const TOutSummaryGoodsDetail &D = P.Detail;
    // F turns on every detail at once. K turns on only those that come from the card: producer,
    // incoming reason, supplier, incoming prices, VAT rates and the card's own fields.
    const bool F = D.EachNakl, K = D.Kart, Pay = P.Oplat;
    // With payments a sale line is joined once per payment, so the quantity has to come from the
    // payment's share. A line of 10 paid as 4 and 6 then sums to 10; the line's own quantity would
    // give 20.
    const QString Q = ReportQuantitySQL(Pay ? QStringLiteral("ipj") : QStringLiteral("oir"));

    // These fields are declared on the thread because the select below has no columns of these
    // names.
    for (const char *f : {"PartAmount", "PartSumm", "PartMargin", "CoeffAmount", "CoeffSumm", "CoeffMargin", "FullCoeff",
                          "IncreasingCoeff"})
        T.AddField(QString::fromLatin1(f), ftFloat, 0, fkData);
    T.AddField(QStringLiteral("ABCNEW"), ftString, 10, fkData);

    // The goods set: its condition and parameters, and whether the goods table is needed.
    TNNSQLFilter goodsSet;
    // The condition may name goods.code and goods.name, so a non-empty one also forces the goods
    // join in the inner select. Without a set the filter stays empty, and neither the join nor the
    // condition is added on its account.
    if (P.GoodsSet)
        goodsSet = GetSQLFilter(QStringLiteral("oir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                P.GoodsSet);
    // Decides both the goods join and condition 16, so that the condition can't name a table that
    // wasn't joined.
    const bool groupsChecked = P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0;

    // ---- outer select
    T.AddSQL(QStringLiteral("select row_number() over() as IDPRIMARY"));
    // The window spans the whole result, so every row carries the same number: rows for goods 5, 5
    // and 7 all say 2. DoGetRecord takes the count from here.
    T.AddSQL(QStringLiteral(",count(distinct a.id_goods) over() as CNT_ID_GOODS"));
    T.AddSQL(QStringLiteral(",a.*"));
    T.AddSQL(QStringLiteral(",goods.name as NAME_GOODS,goods.code as CODE_GOODS,goods.units as UNITS_GOODS,goods.article as "
                            "ARTICLE_GOODS,GOODS.MNN as MNN_GOODS,GOODS.ISLIVENEED as ISLIVENEED_GOODS,GOODS.ISNARCOTIC as "
                            "ISNARCOTIC_GOODS,goods.ISRECEPTED as ISRECEPTED_GOODS,goods.ISNEEDRECEPT as "
                            "ISNEEDRECEPT_GOODS,GOODS.isfloatbarcode as ISFLOATBARCODE_GOODS"));
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(QStringLiteral("SUMMARY"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_NDS"),
                                                QStringLiteral("SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    // A SUMMARY of 120 against a SUMMARY_SUP of 100 gives 20. The nullif turns a zero supplier sum
    // into a null percentage instead of a division error.
    T.AddSQL(QStringLiteral(",(SUMMARY/nullif(SUMMARY_SUP,0)-1)*100 as PERCENT"));
    // Each side falls back to 0 on its own, as one missing VAT sum would otherwise make the whole
    // difference null.
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS,0)-coalesce(SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    // With F or Cena the inner select already delivers PRICE through a.*, and a second column of
    // that name would clash. Otherwise the price is the average of the group: 300 for 12 units
    // gives 25, and a zero quantity gives null.
    if (!F && !D.Cena)
        T.AddSQL(QStringLiteral(",SUMMARY / nullif(QUANTITY_DBL,0) as PRICE"));
    // The exact opposite of inPrices below: either the inner select groups by the two prices, or
    // their averages are worked out here.
    if (!F && !D.CenaIn && !K)
        T.AddSQL(QStringLiteral(",SUMMARY_IN / nullif(QUANTITY_DBL,0) as PRICE_IN,SUMMARY_SUP / nullif(QUANTITY_DBL,0) as PRICE_SUP"));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY,0)-coalesce(SUMMARY_OUT,0) as DISCOUNT_SUMMARY"));
    T.AddSQL(QStringLiteral(",(cast(coalesce(SUMMARY_OUT,0) as TDBL)/nullif(SUMMARY,0)-1)*100 as DISCOUNT_PERCENT_AVG"));
    // The days run from the group's own first sale to its last, not over the report's period, and
    // both ends count. Sales of 600 from the 1st to the 10th give 60 a day. The added 1 also keeps
    // a group sold on a single day from dividing by zero.
    T.AddSQL(QStringLiteral(",SUMMARY / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) as SUMMARY_PDAY"));
    T.AddSQL(QStringLiteral(",SUMMARY_SUP / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) as SUMMARY_SUP_PDAY"));
    // The daily average times 30: the 600 over ten days above becomes 1800, while 600 sold on one
    // single day becomes 18000.
    T.AddSQL(QStringLiteral(",SUMMARY / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) * 30 as SUMMARY_FORECASTOFMONTH"));
    T.AddSQL(QStringLiteral(",SUMMARY_SUP / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) * 30 as SUMMARY_SUP_FORECASTOFMONTH"));
    // The cast gives the empty column a type; the alias is appended at each use.
    const QString nullName = QStringLiteral(",cast(null as tname_null)");
    // Names are looked up from the grouped row's ID, so they need no place in the group by. The
    // flags here must match those that put id_producers into the inner select, or the lookup finds
    // a null ID and the name stays empty.
    T.AddSQL((F || D.Producer || K ? QStringLiteral(",(select name from producers where id = a.id_producers)") : nullName)
             + QStringLiteral(" as NAME_PRODUCERS"));
    T.AddSQL((F || D.PostOsnov || K ? QStringLiteral(",(select name from doc_reasons where id = a.id_doc_reasons_SUP)") : nullName)
             + QStringLiteral(" as NAME_DOC_REASONS_SUP"));
    T.AddSQL(F || D.Post || K ? QStringLiteral(",(select name from orgs where id = a.id_supplier) as NAME_SUPPLIER,(select address "
                                               "from orgs where id = a.id_supplier) as ADDRESS_SUPPLIER")
                              : QStringLiteral(",cast(null as tname_null) as NAME_SUPPLIER,cast(null as tname_null) as ADDRESS_SUPPLIER"));
    T.AddSQL(F || D.Agent ? QStringLiteral(",(select name from orgs where id = a.ID_ORGS) as NAME_ORGS,(select address from orgs "
                                           "where id = a.ID_ORGS) as ADDRESS_ORGS")
                          : QStringLiteral(",cast(null as tname_null) as NAME_ORGS,cast(null as tname_null) as ADDRESS_ORGS"));
    T.AddSQL((F || D.Agent2 ? QStringLiteral(",(select name from orgs where id = a.ID_ORGS_CONSIGNEE)") : nullName)
             + QStringLiteral(" as NAME_ORGS_CONSIGNEE"));
    // An organisation has two group fields, id_orgs_groups and id_orgs_groups1, and each gives a
    // name column of its own. All three lookups need a.id_storage, which is filled under this same
    // condition.
    if (F || D.Sklad) {
        T.AddSQL(QStringLiteral(",(select name from orgs where id = a.id_storage) as NAME_STORAGE"));
        T.AddSQL(QStringLiteral(",(select gr.name from orgs_groups gr join orgs on gr.id=orgs.id_orgs_groups where orgs.id = "
                                "a.id_storage) as NAME_STORAGE_GROUP"));
        T.AddSQL(QStringLiteral(",(select gr.name from orgs_groups gr join orgs on gr.id=orgs.id_orgs_groups1 where orgs.id = "
                                "a.id_storage) as NAME_STORAGE_GROUP1"));
    } else {
        T.AddSQL(nullName + QStringLiteral(" as NAME_STORAGE"));
        T.AddSQL(nullName + QStringLiteral(" as NAME_STORAGE_GROUP"));
        T.AddSQL(nullName + QStringLiteral(" as NAME_STORAGE_GROUP1"));
    }
    T.AddSQL((F || D.Osnov ? QStringLiteral(",(select name from doc_reasons where id = a.id_doc_reasons)") : nullName)
             + QStringLiteral(" as NAME_DOC_REASONS"));
    T.AddSQL((F || D.Users ? QStringLiteral(",(select name from db_users where id = a.id_db_users)") : nullName)
             + QStringLiteral(" as NAME_DB_USERS"));
    // Joining text with a null gives null in SQL, so each part is coalesced; a contract lacking
    // its number still shows the rest.
    T.AddSQL((F || D.Dogovor ? QStringLiteral(",cast((select coalesce(NUMBER_DOC,'') || ' от ' || coalesce(DATE_DOC,'') from "
                                              "out_orgs_contracts where id = a.id_out_orgs_contracts) as varchar(300))")
                             : QStringLiteral(",cast(null as varchar(300))"))
             + QStringLiteral(" as OUT_CONTRACT_TEXT"));
    {
        // Both texts are added as they come, so each has to bring its own leading comma. Without
        // GroupsDB the goods_groups list is left out, while the list of code groups is still asked
        // for.
        TGoodsGroupLookups groups(P.GroupsDB);
        T.AddSQL(groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("goods_groups_code")));
        if (P.GroupsDB)
            T.AddSQL(groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups")));
    }
    // The registry row without a storage holds the item's overall class. There may be only one
    // such row per item, because a subselect used as a value fails on a second.
    T.AddSQL(QStringLiteral(",(select ABC from goods_registries where id_goods = a.id_goods and id_storage is null) as ABC"));
    // The class at the storage can be found only when the rows are split by storage, since
    // a.id_storage is null otherwise.
    T.AddSQL((F || D.Sklad ? QStringLiteral(",(select ABC from goods_registries where id_goods = a.id_goods and id_storage=a.id_storage)")
                           : QStringLiteral(",cast(null as varchar(10))"))
             + QStringLiteral(" as ABC_STORAGE"));
    // bal1 is the registry row over all storages and bal2 the one of the row's storage; both are
    // joined after the grouping, near the end of the statement.
    T.AddSQL(QStringLiteral(",bal1.BALANCE as BALANCE,bal1.BALANCE_DNMR as BALANCE_DNMR,get_rational_norm_string(bal1.balance,"
                            "bal1.balance_dnmr) as BALANCE_STRING"));
    T.AddSQL(QStringLiteral(",bal2.BALANCE as BALANCE_STORAGE,bal2.BALANCE_DNMR as BALANCE_STORAGE_DNMR,get_rational_norm_string("
                            "bal2.balance,bal2.balance_dnmr) as BALANCE_STORAGE_STRING"));

    // ---- inner select
    T.AddSQL(QStringLiteral("from (select oir.ID_GOODS"));
    if (F || D.Cena)
        T.AddSQL(QStringLiteral(",oir.price as PRICE"));
    // One flag for the select, the group by and, through the same three conditions, the join of
    // ii_f that the registry price below reads.
    const bool inPrices = F || D.CenaIn || K;
    if (inPrices) {
        T.AddSQL(QStringLiteral(",iir.price as PRICE_IN,cards.price as PRICE_SUP"));
        T.AddSQL(QStringLiteral(",cards.price_registry as PRICE_REGISTRY"));
        // The subselect reads columns such as the barcode and gtin that needn't be in the group
        // by, so its value has to be aggregated; avg does that. The date handed over is the first
        // one present of the card's producer date, the card's document date and the incoming
        // invoice's date.
        T.AddSQL(QStringLiteral(",avg((select PRICE from Get_Registry_price(iir.id_goods,cards.id_producers,cards.barcode,cards.gtin,"
                                "coalesce(cards.date_producer_out,cards.date_doc,ii_f.date_doc),")
                 + QStringLiteral("(select isliveneed from goods where id = iir.id_goods)))) as PRICE_RP"));
    } else {
        T.AddSQL(QStringLiteral(",cast(null as TDBL) as PRICE_REGISTRY,cast(NULL as TDBL) as PRICE_RP"));
    }
    // With the rates off these are null, and StatementRate then sends every row to the bucket of
    // other rates. Splitting the totals by rate therefore needs F, NDS or K.
    T.AddSQL(F || D.NDS || K ? QStringLiteral(",oir.NDS,iir.NDS_OUT,cards.NDS as NDS_SUP")
                             : QStringLiteral(",cast(null as smallint) as NDS,cast(NULL as smallint) as NDS_OUT,cast(Null as "
                                              "smallint) as NDS_SUP"));
    const QString nullID = QStringLiteral(",cast(null as TID)");
    T.AddSQL((F || D.Producer || K ? QStringLiteral(",cards.id_producers") : nullID) + QStringLiteral(" as ID_PRODUCERS"));
    T.AddSQL((F || D.PostOsnov || K ? QStringLiteral(",cards.id_doc_reasons") : QStringLiteral(",cast(null as tid)"))
             + QStringLiteral(" as ID_DOC_REASONS_SUP"));
    // The incoming reason detail brings the barcode and gtin with it; the group by uses this same
    // flag.
    const bool barcodes = F || D.PostOsnov || D.Barcodes;
    T.AddSQL((barcodes ? QStringLiteral(",cards.barcode") : QStringLiteral(",cast(null as varchar(100))")) + QStringLiteral(" as BARCODE"));
    T.AddSQL((barcodes ? QStringLiteral(",cards.gtin") : QStringLiteral(",cast(null as varchar(100))")) + QStringLiteral(" as GTIN"));
    T.AddSQL((F || D.Post || K ? QStringLiteral(",cards.id_orgs") : QStringLiteral(",cast(null as tid)"))
             + QStringLiteral(" as ID_SUPPLIER"));
    // Grouping by cards.id makes the rows as fine as single cards, which is why the series and the
    // incoming document can be shown only with F or K.
    T.AddSQL(F || K ? QStringLiteral(",cards.id as ID_CARDS,cards.id_in_invoices_rows as ID_IN_INVOICES_ROWS_CARDS,cards.seria as "
                                     "SERIA,cards.DATE_DOC as DATE_DOC_SUP,cards.NUMBER_DOC as NUMBER_DOC_SUP,ii_f.NUMBER_DOC_ORGS "
                                     "as NUMBER_DOC_ORGS_SUP")
                    : QStringLiteral(",cast(null as tid) as ID_CARDS,cast(null as tid) as ID_IN_INVOICES_ROWS_CARDS,cast(null as "
                                     "TSERIA) as SERIA,cast(null as date) as DATE_DOC_SUP,cast(null as integer) as "
                                     "NUMBER_DOC_SUP,cast(null as varchar(100)) as NUMBER_DOC_ORGS_SUP"));
    // Writes a field of the invoice header under its alias, or a null ID when the detail is off.
    // Each call has a by() line below with the same flag.
    auto idColumn = [&](bool on, const char *field, const char *alias) {
        T.AddSQL((on ? QStringLiteral(",") + QString::fromLatin1(field) : QStringLiteral(",cast(null as tid)"))
                 + QStringLiteral(" as ") + QString::fromLatin1(alias));
    };
    idColumn(F || D.Agent, "oi.id_orgs", "ID_ORGS");
    idColumn(F || D.Agent2, "oi.id_orgs_consignee", "ID_ORGS_CONSIGNEE");
    idColumn(F || D.Sklad, "oi.id_storage", "ID_STORAGE");
    idColumn(F || D.Osnov, "oi.id_doc_reasons", "ID_DOC_REASONS");
    idColumn(F || D.Users, "oi.id_db_users", "ID_DB_USERS");
    idColumn(F || D.Dogovor, "oi.id_out_orgs_contracts", "ID_OUT_ORGS_CONTRACTS");
    T.AddSQL((F || D.InfoPreq ? QStringLiteral(",oi.info_preq") : QStringLiteral(",cast(null as varchar(250))"))
             + QStringLiteral(" as INFO_PREQ"));
    T.AddSQL((F || D.PlusMinus ? QStringLiteral(",oi.DISCOUNT_PERCENT") : QStringLiteral(",cast(null as tDBL)"))
             + QStringLiteral(" as DISCOUNT_PERCENT"));
    T.AddSQL(QStringLiteral(",sum(") + Q + QStringLiteral(") as QUANTITY_DBL"));
    // A payment brings its own amount, so a partly paid line counts only what was paid.
    T.AddSQL((Pay ? QStringLiteral(",sum(ipj.SUMMARY)") : QStringLiteral(",sum(oir.summary_price)")) + QStringLiteral(" as SUMMARY"));
    // A payment has no stored VAT here, so it is worked out from the paid amount at the line's
    // rate. The quantity is left empty because ipj.summary is already a total, not a unit price.
    T.AddSQL((Pay ? QStringLiteral(",sum(") + vat(QStringLiteral("ipj.summary"), QString(), QStringLiteral("oir.nds")) + QStringLiteral(")")
                  : QStringLiteral(",sum(oir.summary_nds)"))
             + QStringLiteral(" as SUMMARY_NDS"));
    // The sums from here to SUMMARY_FIRST multiply a unit price of the lot or card by the same Q,
    // so they stay comparable with the quantity and with each other in both modes.
    T.AddSQL(QStringLiteral(",sum(iir.price_out*") + Q + QStringLiteral(") as SUMMARY_OUT"));
    T.AddSQL(QStringLiteral(",sum(") + vat(QStringLiteral("iir.price_out"), Q, QStringLiteral("oir.nds")) + QStringLiteral(") as SUMMARY_NDS_OUT"));
    T.AddSQL(QStringLiteral(",sum(iir.price*") + Q + QStringLiteral(") as SUMMARY_IN"));
    // Each price is taxed at the rate that belongs to it: the lot's incoming price at iir.nds, the
    // supplier price at cards.nds, and the lot's sale price above at the rate of the sale line.
    T.AddSQL(QStringLiteral(",sum(") + vat(QStringLiteral("iir.price"), Q, QStringLiteral("iir.nds")) + QStringLiteral(") as SUMMARY_NDS_IN"));
    T.AddSQL(QStringLiteral(",sum(cards.price*") + Q + QStringLiteral(") as SUMMARY_SUP"));
    T.AddSQL(QStringLiteral(",sum(") + vat(QStringLiteral("cards.price"), Q, QStringLiteral("cards.nds")) + QStringLiteral(") as SUMMARY_NDS_SUP"));
    T.AddSQL(QStringLiteral(",sum(cards.price_first*") + Q + QStringLiteral(") as SUMMARY_FIRST"));
    T.AddSQL(QStringLiteral(",sum((select cast(quantity as tdbl)/coalesce(quantity_dnmr,1) /* get_rational_dbl(quantity,quantity_dnmr)*/ "
                            "from in_invoices_rows where id = cards.id_in_invoices_rows )) as QUANTITY_SUP_DBL"));
    // The outer select divides by the span between these two dates for its daily averages and
    // forecasts.
    T.AddSQL(QStringLiteral(",min(oi.date_doc) as MIN_DATE,max(oi.date_doc) as MAX_DATE"));
    T.AddSQL(Pay ? QStringLiteral(",min(ip.date_doc) as MIN_DATE_PAY,max(ip.date_doc) as MAX_DATE_PAY")
                 : QStringLiteral(",cast(null as date) as MIN_DATE_PAY,cast(null as date) as MAX_DATE_PAY"));

    // ---- sources
    T.AddSQL(QStringLiteral("from out_invoices oi"));
    T.AddSQL(QStringLiteral("join out_invoices_rows oir on oi.id = oir.id_out_invoices"));
    if (Pay) {
        // Inner joins, so a line without any payment drops out of the statement.
        T.AddSQL(QStringLiteral("join in_payment_joins ipj on ipj.id_out_invoices_rows = oir.id"));
        T.AddSQL(QStringLiteral("join in_payments ip on ipj.id_in_payments = ip.id"));
    }
    // Goods is joined inside only when a condition names it. A new condition on a goods field must
    // be added to this test too, as the goods join of the outer select can't be seen from here.
    if (P.FilterLiveNeed != 0 || P.FilterIsNarcotic != 0 || !goodsSet.Condition.isEmpty() || groupsChecked)
        T.AddSQL(QStringLiteral("left join goods on oir.id_goods = goods.id"));
    // Left joins keep sale lines without a lot or card: their sales still count, and sum skips
    // their null costs. Any condition comparing a cards or iir field with a value drops them,
    // though, since a comparison with null isn't true.
    T.AddSQL(QStringLiteral("left join in_invoices_rows iir on oir.id_in_invoices_rows = iir.id"));
    T.AddSQL(QStringLiteral("left join cards on iir.id_cards = cards.id"));
    const bool financeText = !P.FinanceText.trimmed().isEmpty();
    // The _f aliases follow the incoming row stored on the card, whereas iir is the row the sale
    // line points to; the two needn't be the same.
    if (financeText || F || K || D.CenaIn || P.InfoPreqIn != 0) {
        T.AddSQL(QStringLiteral("left join in_invoices_rows iir_f on iir_f.id = cards.id_in_invoices_rows"));
        T.AddSQL(QStringLiteral("left join in_invoices ii_f on ii_f.id = iir_f.id_in_invoices"));
        // The organisation's name is needed only for a search by text; a chosen ID is compared
        // with ii_f directly.
        if (financeText && P.FinanceID == 0)
            T.AddSQL(QStringLiteral("left join orgs o_f on ii_f.id_orgs_source_of_finance=o_f.id"));
    }
    // The same tree and TestAll value as in condition 24, which names ii; changing one without the
    // other would leave that alias unjoined.
    if (treeActive(P.DocReasonsLast, true))
        T.AddSQL(QStringLiteral("left join in_invoices ii on iir.id_in_invoices = ii.id"));
    // Always true, so that each condition below can begin with "and" whether or not others precede
    // it.
    T.AddSQL(QStringLiteral("where 1=1"));

    // ---- conditions
    // 1. payment period
    if (Pay) {
        // These conditions can stand only under Pay, because ip isn't joined otherwise.
        AddReportDateFilter(T, QStringLiteral("and ip.date_doc>=:min_dt_payment"), QStringLiteral("min_dt_payment"), P.MinOplatDate);
        AddReportDateFilter(T, QStringLiteral("and ip.date_doc<=:max_dt_payment"), QStringLiteral("max_dt_payment"), P.MaxOplatDate);
    }
    // 2. contract
    if (P.ID_Contracts != 0)
        T.AddSQL(QStringLiteral("and oi.id_out_orgs_contracts=") + id(P.ID_Contracts));
    // 3. period with the times of its first and last day
    if (P.MinDate != 0) {
        // A DateTime counts days, with the time as its fraction, so floor leaves the bare day.
        T.SetParam(QStringLiteral("p_mindate"), Variant::fromDateTime(std::floor(P.MinDate)));
        if (P.MinTimeOn) {
            // The time cuts only the first day. From the 5th at 14:00, a sale on the 5th at 13:59
            // is out, one at 14:00 is in, and one on the 6th at 08:00 is in. The brackets keep the
            // "or" from escaping the other conditions.
            T.AddSQL(QStringLiteral("and (oi.date_doc>:p_mindate"));
            T.AddSQL(QStringLiteral("or oi.date_doc=:p_mindate  and oi.time_doc>=:p_mintime)"));
            // Only the time of day is kept, whatever date MinTime carries: 100.5 gives 0.5, which
            // is noon.
            T.SetParam(QStringLiteral("p_mintime"), Variant::fromDateTime(P.MinTime - std::floor(P.MinTime)));
        } else {
            T.AddSQL(QStringLiteral("and oi.date_doc>=:p_mindate"));
        }
    }
    if (P.MaxDate != 0) {
        // The mirror of the lower bound: the last day counts in full, or up to and including
        // MaxTime when that is switched on.
        T.SetParam(QStringLiteral("p_maxdate"), Variant::fromDateTime(std::floor(P.MaxDate)));
        if (P.MaxTimeOn) {
            T.AddSQL(QStringLiteral("and (oi.date_doc<:p_maxdate"));
            T.AddSQL(QStringLiteral("or oi.date_doc=:p_maxdate  and oi.time_doc<=:p_maxtime)"));
            T.SetParam(QStringLiteral("p_maxtime"), Variant::fromDateTime(P.MaxTime - std::floor(P.MaxTime)));
        } else {
            T.AddSQL(QStringLiteral("and oi.date_doc<=:p_maxdate"));
        }
    }
    // 4. lot period
    AddReportDateFilter(T, QStringLiteral("and cards.date_doc>=:p_mindateprih"), QStringLiteral("p_mindateprih"), P.MinDatePrih);
    // The lot's date is the one on the card, not that of the sale.
    AddReportDateFilter(T, QStringLiteral("and cards.date_doc<=:p_maxdateprih"), QStringLiteral("p_maxdateprih"), P.MaxDatePrih);
    // 5. shipping
    if (P.Shipping == 1)
        T.AddSQL(QStringLiteral("and oi.date_shipping is ") + QStringLiteral("not") + QStringLiteral(" null"));
    else if (P.Shipping == 2)
        T.AddSQL(QStringLiteral("and oi.date_shipping is ") + QStringLiteral(" null"));
    // 6. manager
    if (P.ManagerID != 0)
        T.AddSQL(QStringLiteral("and oi.id_orgs_agent=") + id(P.ManagerID));
    else if (!P.ManagerText.trimmed().isEmpty())
        textParam(T, P.ManagerText,
                  QStringLiteral("and exists(select id from orgs where id = oi.id_orgs_agent and name containing :name_manager)"),
                  QStringLiteral("name_manager"));
    // Works alongside the choice above rather than in place of it: any manager will do, but there
    // has to be one. After a chosen ID it changes nothing, as the equality already leaves out
    // nulls.
    if (P.ManagerAll)
        T.AddSQL(QStringLiteral("and oi.id_orgs_agent is not null"));
    // 7. source of finance
    if (P.FinanceID != 0)
        T.AddSQL(QStringLiteral("and ii_f.ID_ORGS_SOURCE_OF_FINANCE=") + id(P.FinanceID));
    else if (financeText)
        textParam(T, P.FinanceText, QStringLiteral("and o_f.name containing :name_source_of_finance"),
                  QStringLiteral("name_source_of_finance"));
    // 8. header discount
    static const char *const discount[] = {"<>0)", ">0)", "<0)", "=0 or oi.discount_percent is null)"};
    // The line opens a bracket that every entry of the array closes. Filter 4 takes the last entry
    // and gives "and (oi.discount_percent=0 or oi.discount_percent is null)", so an unset discount
    // counts as none.
    if (P.FilterDiscountPercent >= 1 && P.FilterDiscountPercent <= 4)
        T.AddSQL(QStringLiteral("and (oi.discount_percent") + QString::fromLatin1(discount[P.FilterDiscountPercent - 1]));
    // Zero means no choice here; sales without a discount are asked for through filter 4 above.
    if (P.NacenPerc != 0)
        T.AddSQL(QStringLiteral("and oi.discount_percent=") + QString::number(P.NacenPerc));
    // 9. vital drugs, narcotics
    if (P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2)
        T.AddSQL(QStringLiteral("and goods.isliveneed =") + (P.FilterLiveNeed == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    // 1 asks for the mark and 2 for its absence, other values add nothing. Goods whose field is
    // null match neither.
    if (P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2)
        T.AddSQL(QStringLiteral("and goods.isnarcotic =") + (P.FilterIsNarcotic == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    // 10. request notes
    if (P.InfoPreq == 1 || P.InfoPreq == 2)
        T.AddSQL(QStringLiteral("and oi.info_preq is ") + (P.InfoPreq == 1 ? QStringLiteral("not") : QString()) + QStringLiteral(" null"));
    // Reads the incoming invoice of the card, which is joined for any InfoPreqIn other than 0.
    if (P.InfoPreqIn == 1 || P.InfoPreqIn == 2)
        T.AddSQL(QStringLiteral("and ii_f.info_preq is ") + (P.InfoPreqIn == 1 ? QStringLiteral("not") : QString())
                 + QStringLiteral(" null"));
    // 11. cash register
    if (!P.CashSerialNum.trimmed().isEmpty())
        textParam(T, P.CashSerialNum, QStringLiteral("and oi.cash_serial_num = :CASH_SERIAL_NUM"), QStringLiteral("CASH_SERIAL_NUM"));
    // Register and session have to match exactly, unlike the name searches, which accept a part of
    // the name.
    if (!P.CashSession.trimmed().isEmpty())
        textParam(T, P.CashSession, QStringLiteral("and oi.cash_session = :CASH_SESSION"), QStringLiteral("CASH_SESSION"));
    // 12. VAT rates
    if (!P.NDS.trimmed().isEmpty())
        textParam(T, P.NDS, QStringLiteral("and oir.nds = :NDS"), QStringLiteral("NDS"));
    // The three rate filters look at different records: the sale line, the lot's sale rate and the
    // card's supplier rate. They can be combined.
    if (!P.NDSOut.trimmed().isEmpty())
        textParam(T, P.NDSOut, QStringLiteral("and iir.nds_out = :NDS_OUT"), QStringLiteral("NDS_OUT"));
    if (!P.NDSIn.trimmed().isEmpty())
        textParam(T, P.NDSIn, QStringLiteral("and cards.nds = :NDS_SUP"), QStringLiteral("NDS_SUP"));
    // 13. supplier
    if (P.SupplierID != 0)
        T.AddSQL(QStringLiteral("and cards.id_orgs = ") + id(P.SupplierID));
    else if (!P.SupplierText.trimmed().isEmpty())
        textParam(T, P.SupplierText,
                  QStringLiteral("and exists(select id from orgs where id = cards.id_orgs and name containing :name_supplier)"),
                  QStringLiteral("name_supplier"));
    else
        treeFilter(T, P.Suppliers, QStringLiteral("cards.id_orgs"), true);
    // 14. outgoing reasons
    treeFilter(T, P.DocReasons, QStringLiteral("oi.id_doc_reasons"), false);
    // 15. goods set
    if (!goodsSet.Condition.isEmpty()) {
        T.AddSQL(QStringLiteral("and ") + goodsSet.Condition);
        // Bound only together with the condition, since the names exist in the SQL only then.
        for (const auto &p : goodsSet.Params)
            T.SetParam(p.first, p.second);
    }
    // 16. goods groups
    if (groupsChecked) {
        // Takes both the ID and the code of the goods for its condition. There is no exception for
        // a fully checked tree here, so it still filters.
        const QString sql = P.GoodsGroups->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &T.IDArr());
        if (!sql.isEmpty())
            T.AddSQL(QStringLiteral("and ") + sql);
    }
    // 17. storage
    if (P.StorageID != 0)
        T.AddSQL(QStringLiteral("and oi.id_storage = ") + id(P.StorageID));
    else if (!P.StorageText.trimmed().isEmpty())
        textParam(T, P.StorageText, QStringLiteral("and oi.id_storage in (select id from orgs where name containing :name_storage)"),
                  QStringLiteral("name_storage"));
    else
        treeFilter(T, P.Storages, QStringLiteral("oi.id_storage"), true);
    // 18. parent organisations
    if (treeActive(P.ParentOrgs, false)) {
        // The parent is a field of the storage's organisation, hence the subselect. It narrows the
        // storages further on top of condition 17.
        const QString sql = P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr());
        if (!sql.isEmpty())
            T.AddSQL(QStringLiteral("and oi.id_storage in (select id from orgs where ") + sql + QStringLiteral(")"));
    }
    // 19. consignee
    if (P.ConsigneeID != 0)
        T.AddSQL(QStringLiteral("and oi.id_orgs_consignee = ") + id(P.ConsigneeID));
    else if (!P.ConsigneeText.trimmed().isEmpty())
        textParam(T, P.ConsigneeText,
                  QStringLiteral("and oi.id_orgs_consignee in (select id from orgs where name containing :name_consignee)"),
                  QStringLiteral("name_consignee"));
    // 20. buyer
    if (P.OrgID != 0)
        T.AddSQL(QStringLiteral("and oi.id_orgs = ") + id(P.OrgID));
    else if (!P.OrgText.trimmed().isEmpty())
        textParam(T, P.OrgText, QStringLiteral("and oi.id_orgs in (select id from orgs where name containing :name_org)"),
                  QStringLiteral("name_org"));
    else
        treeFilter(T, P.Orgs, QStringLiteral("oi.id_orgs"), true);
    // 21. buyer groups
    if (treeActive(P.OrgGroups, true)) {
        // A buyer passes if either of its two group fields is among the checked groups. Both texts
        // are needed to build the "or", so if one is empty the filter is left out.
        const QString g = P.OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups"), &T.IDArr());
        const QString g1 = P.OrgGroups->GenCheckedSQL(QStringLiteral("id_orgs_groups1"), &T.IDArr());
        if (!g.isEmpty() && !g1.isEmpty())
            T.AddSQL(QStringLiteral("and exists(select id from orgs where id = oi.id_orgs and (") + g + QStringLiteral(" or ") + g1
                     + QStringLiteral("))"));
    }
    // 22, 23. producer and its parent company
    AddSummaryProducerFilters(T, P.ProducerID, P.ProducerText, P.ProducerParentID, P.ProducerParentText);
    // 24. incoming reasons and users
    treeFilter(T, P.DocReasonsFirst, QStringLiteral("cards.id_doc_reasons"), false);
    // Here the reason comes from the incoming invoice of the lot row that was sold, while the line
    // above tests the reason kept on the card.
    treeFilter(T, P.DocReasonsLast, QStringLiteral("ii.id_doc_reasons"), true);
    treeFilter(T, P.Users, QStringLiteral("oi.id_db_users"), true);
    // 25. margin
    static const char *const margin[] = {"and oir.price>coalesce(cards.price,0)", "and oir.price<cards.price",
                                         "and oir.price=cards.price", "and oir.price is distinct from cards.price",
                                         "and oir.price is distinct from cards.price and oi.id_orgs is distinct from cards.id_orgs"};
    // The choices treat a missing supplier price differently. For a line sold at 50 with a null
    // cards.price, 1 keeps it because the price reads as 0, 2 and 3 drop it because the comparison
    // is null, and 4 keeps it because "is distinct from" counts null as different. Choice 5 also
    // wants the buyer to differ from the supplier, again with nulls compared as values.
    if (P.FilterNacenka >= 1 && P.FilterNacenka <= 5)
        T.AddSQL(QString::fromLatin1(margin[P.FilterNacenka - 1]));
    // 26. marking, individual orders
    if (P.IsMarking == 1 || P.IsMarking == 2)
        T.AddSQL(QStringLiteral("and cards.ismarking = ") + (P.IsMarking == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    if (P.IndividualOrder == 1 || P.IndividualOrder == 2)
        T.AddSQL(QStringLiteral("and cards.individual_order = ") + (P.IndividualOrder == 1 ? QStringLiteral("1") : QStringLiteral("0")));

    // ---- grouping
    QString group = QStringLiteral("group by oir.ID_GOODS");
    // Every column of the inner select that isn't aggregated must appear here under the same flag,
    // or the server rejects the statement. Columns that are off are constant nulls and need no
    // grouping.
    auto by = [&](bool on, const char *fields) {
        if (on)
            group += QString::fromLatin1(fields);
    };
    by(F || D.Cena, ",oir.price");
    by(inPrices, ",iir.price,cards.price,cards.price_registry");
    by(F || D.NDS || K, ",oir.NDS,iir.NDS_OUT,cards.NDS");
    by(F || D.Producer || K, ",cards.id_producers");
    by(F || D.PostOsnov || K, ",cards.id_doc_reasons");
    by(barcodes, ",cards.barcode,cards.gtin");
    by(F || D.Post || K, ",cards.id_orgs");
    by(F || K, ",cards.id,cards.id_in_invoices_rows,cards.seria,cards.DATE_DOC,cards.NUMBER_DOC,ii_f.NUMBER_DOC_ORGS");
    by(F || D.Agent, ",oi.id_orgs");
    by(F || D.Agent2, ",oi.id_orgs_consignee");
    by(F || D.Sklad, ",oi.id_storage");
    by(F || D.Osnov, ",oi.id_doc_reasons");
    by(F || D.Users, ",oi.id_db_users");
    by(F || D.PlusMinus, ",oi.DISCOUNT_PERCENT");
    by(F || D.Dogovor, ",oi.id_out_orgs_contracts");
    by(F || D.InfoPreq, ",oi.INFO_PREQ");
    // Has to follow the last condition and come before the closing bracket of the inner select.
    T.AddSQL(group);
    T.AddSQL(QStringLiteral(") a"));
    T.AddSQL(QStringLiteral("left join goods_registries bal1 on bal1.id_goods = a.id_goods and bal1.id_storage is null"));
    // With the storage detail off, a.id_storage is null and matches no row, so the storage balance
    // stays empty instead of repeating the overall one.
    T.AddSQL(QStringLiteral("left join goods_registries bal2 on bal2.id_goods = a.id_goods and bal2.id_storage = a.id_storage"));
    // Supplies the names, codes and marks of the outer select and the goods columns used for
    // sorting; it is always joined, apart from the optional join inside.
    T.AddSQL(QStringLiteral("left join goods on a.id_goods = goods.id"));
    T.AddSQL(QStringLiteral("order by"));
    T.AddSQL(OutSummaryGoodsOrder(P.Order));
}

// Gives a contract as one line for display, with its date, its number and, if there is one, its
// comment in brackets. An ID that isn't found gives an empty string.
QString ReportContractText(fb::Database *db, const QString &Table, qint64 ID)
{
    // Table is one of the program's two contract tables, never outside text.
    MemDataSet ds;
    // A table name can't be a parameter, so it is put into the text; the ID is bound.
    fib::FIBReadQueryDB(&ds, QStringLiteral("select a.* from ") + Table + QStringLiteral(" a") + QStringLiteral(" where id = :id"),
                        {Variant(ID)}, db);
    if (ds.IsEmpty())
        return QString();
    ds.First();
    QString text = QStringLiteral("Дата: ") + ds.FieldByName(QStringLiteral("DATE_DOC"))->AsString() + QStringLiteral(", Номер: ")
                   + ds.FieldByName(QStringLiteral("NUMBER_DOC"))->AsString();
    const QString comments = ds.FieldByName(QStringLiteral("COMMENTS"))->AsString();
    if (!comments.isEmpty())
        text += QStringLiteral(" (") + comments + QStringLiteral(")");
    return text;
}

QString OutContractText(fb::Database *db, qint64 ID) { return ReportContractText(db, QStringLiteral("out_orgs_contracts"), ID); }

// Rounds to four decimal places, as the raw value counts ten-thousandths: 12.34567 becomes 123457,
// that is 12.3457. The field must be in the result, because its pointer is used unchecked.
Currency StatementMoney(DataSet *Row, const char *FieldName)
{
    Field *f = Row->FieldByName(QString::fromLatin1(FieldName));
    return f->IsNull() ? Currency() : Currency::fromRaw(qRound64(f->AsFloat() * 10000.0));
}

// A null rate goes to the bucket of other rates, whereas a stored 0 remains a rate of its own.
int StatementRate(DataSet *Row, const char *FieldName)
{
    Field *f = Row->FieldByName(QString::fromLatin1(FieldName));
    return f->IsNull() ? TSummary::OtherRate : f->AsInteger();
}

TDBOutSummaryGoodsThread::TDBOutSummaryGoodsThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType), FSummary(std::make_unique<TSummary>())
{
    DirectRows = true;
}

// Defined here, where TSummary is a complete type, because the unique_ptr has to know it in full
// to delete it.
TDBOutSummaryGoodsThread::~TDBOutSummaryGoodsThread() = default;

// Books one fetched row into the totals. The columns are read by the aliases of
// BuildOutSummaryGoodsSQL, so renaming one there breaks the lookup here.
void TDBOutSummaryGoodsThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    TDBThread::DoGetRecord(Sender, CanAdd);
    TSummary &s = *FSummary;
    // The Curr fields describe a single row: they are cleared here, filled below and booked by
    // Add.
    s.ClearTMP();
    auto money = [&](const char *name) { return StatementMoney(Sender, name); };
    auto rate = [&](const char *name) { return StatementRate(Sender, name); };
    Field *q = Sender->FieldByName(QStringLiteral("QUANTITY_DBL"));
    // A null quantity counts as 0, and the float is turned into a rational before it is booked.
    s.CurrQuantity = ParseFloatToRational(q->IsNull() ? 0.0 : q->AsFloat(), -9);
    // The suffixes don't match the column names one to one: Out takes the actual sale (SUMMARY,
    // SUMMARY_NDS), and Out1 takes the lot's own sale price (SUMMARY_OUT, SUMMARY_NDS_OUT).
    s.CurrSummaryNDSOut = money("SUMMARY_NDS");
    s.CurrSummaryNDSOut1 = money("SUMMARY_NDS_OUT");
    s.CurrSummaryNDSSup = money("SUMMARY_NDS_SUP");
    s.CurrSummaryNDSIn = money("SUMMARY_NDS_IN");
    // The outgoing rate is that of the sale line and the supplier rate that of the card, so one
    // row can fall under two different rates.
    s.CurrNDSOut = rate("NDS");
    s.CurrNDSSup = rate("NDS_SUP");
    s.CurrSummaryOut = money("SUMMARY");
    s.CurrSummaryOut1 = money("SUMMARY_OUT");
    s.CurrSummarySup = money("SUMMARY_SUP");
    s.CurrSummaryIn = money("SUMMARY_IN");
    // Has to come after all the Curr fields are set, since it books what they hold at this moment.
    s.Add();
    // Every row carries the same count, so overwriting it each time does no harm. If the statement
    // returns no rows, the field isn't touched.
    FCntIDGoods = Sender->FieldByName(QStringLiteral("CNT_ID_GOODS"))->AsInteger();
}
