/*
 * Composes the per-goods receipts statement and totals its rows as they arrive. The inner select
 * groups receipt rows by goods and by whichever splits are switched on; the outer select adds
 * names, averages, daily figures and balances. A split that is off keeps its columns as typed
 * Nulls or, for prices, as averages, so the set of columns does not depend on the switches. Each
 * split steers both an inner column and a grouping field, and the two must change together. The
 * thread class then reads the finished rows by these column names and feeds them to its summary.
 */
#include "InSummaryGoodsQuery.h"

#include "GoodsGroupLookups.h"
#include "NNVariantsFilter.h"
#include "OutSummaryGoodsQuery.h"
#include "Rational.h"
#include "ReportQueryUnit.h"
#include "SummaryStatementConditions.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelper.h"
#include "TreeViewHelperRef.h"

namespace {

QString inId(qint64 v) { return QString::number(v); }

// The VAT part alone of Sum (times Quantity when given) at the rate field.
QString inVatPart(const QString &sum, const QString &quantity, const QString &rate)
{
    // The quantity stays empty when the sum is already a whole amount, as with a payment. The
    // three empty arguments at the end mean that the result is not split by rate.
    return GenVATSQL(stNDS, sum, quantity, rate, QString(), QString(), QString());
}

// "and  " + the tree's condition: any checked node, or (TestAll) some but not all.
void inTree(TDBThread &T, TTreeViewHelper *h, const QString &field, bool TestAll)
{
    if (TestAll) {
        AddSummaryTreeFilter(T, h, field);
    } else if (SummaryTreeOn(h, false)) {
        // The tree gets the thread's ID list along with the field, so its condition belongs to
        // this statement. An empty condition is skipped, as a lone "and" would break the SQL.
        const QString sql = h->GenCheckedSQL(field, &T.IDArr());
        if (!sql.isEmpty())
            T.AddSQL(QStringLiteral("and  ") + sql);
    }
}

// Adds the condition and its parameter together, so that neither is present without the other.
// Callers test the text with inHas first; the value is trimmed here.
void inText(TDBThread &T, const QString &text, const QString &condition, const QString &param)
{
    T.AddSQL(condition);
    T.SetParam(param, Variant(text.trimmed()));
}

// Text made of spaces only counts as a filter that is not set.
bool inHas(const QString &text) { return !text.trimmed().isEmpty(); }

} // namespace

// Handles the two orders by lot and leaves the other indexes to the sales summary. Among equal
// series the lot ID decides. Without the split by lot both fields are Null in all rows, so these
// two orders then arrange nothing.
QString InSummaryGoodsOrder(int Index)
{
    switch (Index) {
    case 7: return QStringLiteral("ID_CARDS");
    case 8: return QStringLiteral("SERIA,ID_CARDS");
    default: return OutSummaryGoodsOrder(Index);
    }
}

// The clauses are appended in the order SQL needs them. Inside, ii and iir are the receipt and its
// row, while ii_f and iir_f are the primary receipt behind the row's lot; filters and columns
// differ in which of the two pairs they look at.
void BuildInSummaryGoodsSQL(const TInSummaryGoodsParams &P, TDBThread &T)
{
    const TInSummaryGoodsDetail &D = P.Detail;
    // F turns on all the splits below, K only those that follow from the lot, and Pay counts by
    // payment joins instead of receipt rows.
    const bool F = D.EachNakl, K = D.Kart, Pay = P.Oplat;
    // The splits; the lot switch brings prices, VAT, producer, primary reason and supplier along.
    const bool byPriceOut = F || D.Cena || K, byPriceIn = F || D.CenaIn || K, byNDS = F || D.NDS || K,
               byProducer = F || D.Producer || K, byReasonSup = F || D.PostOsnov || K,
               byBarcode = F || D.PostOsnov || D.Barcodes, bySupplier = F || D.Post || K, byLot = F || K,
               byOrg = F || D.Agent, byStorage = F || D.Sklad, byReason = F || D.Osnov, byUser = F || D.Users,
               byContract = F || D.Dogovor, byInfoPreq = F || D.InfoPreq;
    // Counting by payment takes the quantity from the payment join, so a receipt row paid in parts
    // contributes the part each payment covers.
    const QString Q = ReportQuantitySQL(Pay ? QStringLiteral("opj") : QStringLiteral("iir"));

    TNNSQLFilter goodsSet;
    // Needed this early because the inner join to goods depends on whether the filter has a
    // condition; the filter itself is added with the other conditions.
    if (P.GoodsSet)
        goodsSet = GetSQLFilter(QStringLiteral("iir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                P.GoodsSet);
    const bool groupsChecked = P.GoodsGroups && P.GoodsGroups->CheckedCount() > 0;

    // ---- outer select
    T.AddSQL(QStringLiteral("select row_number() over() as IDPRIMARY"));
    // Each row carries the number of different goods in the whole result. With splits on, one
    // goods item can fill several rows, so the row count would not give it.
    T.AddSQL(QStringLiteral(",count(distinct a.id_goods) over() as CNT_ID_GOODS"));
    T.AddSQL(QStringLiteral(",a.* "));
    T.AddSQL(QStringLiteral(",goods.name as NAME_GOODS,goods.code as CODE_GOODS,goods.units as UNITS_GOODS,goods.article as "
                            "ARTICLE_GOODS,GOODS.MNN as MNN_GOODS,GOODS.ISLIVENEED as ISLIVENEED_GOODS,GOODS.ISNARCOTIC as "
                            "ISNARCOTIC_GOODS,goods.ISRECEPTED as ISRECEPTED_GOODS,goods.ISNEEDRECEPT as "
                            "ISNEEDRECEPT_GOODS,GOODS.isfloatbarcode as ISFLOATBARCODE_GOODS"));
    T.AddSQL(QStringLiteral(",") + GenMarginWithoutVATSQL(QStringLiteral("coalesce(SUMMARY_OUT,0)"), QStringLiteral("coalesce(SUMMARY_SUP,0)"),
                                                          QStringLiteral("NDS_OUT"), QStringLiteral("NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    // 150 against 100 gives 50. A purchase sum that is 0 or Null gives 100 instead of a division
    // error.
    T.AddSQL(QStringLiteral(",iif(coalesce(SUMMARY_SUP,0)=0,100.0,(SUMMARY_OUT/SUMMARY_SUP-1)*100) as PERCENT"));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS_OUT,0)-coalesce(SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    // Without the price split the group may hold several prices, so the column is the average
    // weighted by quantity: a sum of 300 over a quantity of 4 gives 75, and a quantity of 0 gives
    // 0. With the split on, the inner select already delivers PRICE_OUT through a.*, and adding it
    // here would duplicate the name.
    if (!byPriceOut)
        T.AddSQL(QStringLiteral(",iif(coalesce(QUANTITY_DBL,0)=0,0.0,SUMMARY_OUT / QUANTITY_DBL) as PRICE_OUT"));
    // Works like PRICE_OUT above, for the accounting and purchase prices, which share one switch.
    if (!byPriceIn)
        T.AddSQL(QStringLiteral(",iif(coalesce(QUANTITY_DBL,0)=0,0.0,SUMMARY / QUANTITY_DBL) as PRICE,iif(coalesce(QUANTITY_DBL,0)=0,"
                                "0.0,SUMMARY_SUP / QUANTITY_DBL) as PRICE_SUP"));
    // The days run from the group's own first receipt to its last, both included, and not over the
    // requested period. A sum of 1000 from 1 to 10 March is 9+1=10 days, so 100 a day and 3000 for
    // a month of 30 days. Adding 1 also keeps a group with a single date from dividing by zero.
    T.AddSQL(QStringLiteral(",SUMMARY_OUT / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) as SUMMARY_PDAY"));
    T.AddSQL(QStringLiteral(",SUMMARY_SUP / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) as SUMMARY_SUP_PDAY"));
    T.AddSQL(QStringLiteral(",SUMMARY_OUT / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) * 30 as SUMMARY_FORECASTOFMONTH"));
    T.AddSQL(QStringLiteral(",SUMMARY_SUP / (DATEDIFF(DAY from MIN_DATE to MAX_DATE)+1) * 30 as SUMMARY_SUP_FORECASTOFMONTH"));
    const QString nullName = QStringLiteral(",cast(null as tname_null)");
    // Looks the name up only when its split is on, because otherwise the ID in the inner select is
    // Null. The Null is cast so that the column has a type of its own.
    auto name = [&](bool on, const char *select, const char *alias) {
        T.AddSQL((on ? QString::fromLatin1(select) : nullName) + QStringLiteral(" as ") + QString::fromLatin1(alias));
    };
    name(byProducer, ",(select name from producers where id = a.id_producers)", "NAME_PRODUCERS");
    name(byReasonSup, ",(select name from doc_reasons where id = a.id_doc_reasons_SUP)", "NAME_DOC_REASONS_SUP");
    name(bySupplier, ",(select name from orgs where id = a.id_supplier)", "NAME_SUPPLIER");
    name(bySupplier, ",(select address from orgs where id = a.id_supplier)", "ADDRESS_SUPPLIER");
    name(bySupplier, ",(select name from orgs where id = a.ID_ORGS_CONSIGNOR)", "NAME_SUPPLIER_CONSIGNOR");
    name(byOrg, ",(select name from orgs where id = a.ID_ORGS)", "NAME_ORGS");
    name(byOrg, ",(select address from orgs where id = a.ID_ORGS)", "ADDRESS_ORGS");
    name(byStorage, ",(select name from orgs where id = a.id_storage)", "NAME_STORAGE");
    name(byReason, ",(select name from doc_reasons where id = a.id_doc_reasons)", "NAME_DOC_REASONS");
    name(byUser, ",(select name from db_users where id = a.id_db_users)", "NAME_DB_USERS");
    // The contract's number and date are joined into one text, with an empty string for either
    // part that is Null.
    T.AddSQL((byContract ? QStringLiteral(",cast((select coalesce(NUMBER_DOC,'') || ' от ' || coalesce(DATE_DOC,'') from "
                                          "in_orgs_contracts where id = a.id_in_orgs_contracts) as varchar(300))")
                         : QStringLiteral(",cast(null as varchar(300))"))
             + QStringLiteral(" as IN_CONTRACT_TEXT"));
    {
        TGoodsGroupLookups groups(P.GroupsDB);
        T.AddSQL(groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("GOODS_GROUPS_CODE")));
        // This list is added only when a database was given for the group lookups, so GOODS_GROUPS
        // is the one column here whose presence varies.
        if (P.GroupsDB)
            T.AddSQL(groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups")));
    }
    T.AddSQL(QStringLiteral(",bal1.BALANCE as BALANCE,bal1.BALANCE_DNMR as BALANCE_DNMR,get_rational_norm_string(bal1.balance,"
                            "bal1.balance_dnmr) as BALANCE_STRING"));
    T.AddSQL(QStringLiteral(",bal2.BALANCE as BALANCE_STORAGE,bal2.BALANCE_DNMR as BALANCE_STORAGE_DNMR,get_rational_norm_string("
                            "bal2.balance,bal2.balance_dnmr) as BALANCE_STORAGE_STRING"));

    // ---- inner select
    T.AddSQL(QStringLiteral("from (select iir.ID_GOODS"));
    // From here to the sums, each real column needs its counterpart in the grouping under the same
    // switch. SQL rejects a plain column beside sums when it is not grouped.
    if (byPriceOut)
        T.AddSQL(QStringLiteral(",iir.price_out as PRICE_OUT"));
    if (byPriceIn)
        T.AddSQL(QStringLiteral(",iir.price as PRICE,iir_f.price as PRICE_SUP"));
    // The three rates go together under one switch. When it is off they are Null, since a group
    // may then mix rates.
    T.AddSQL(byNDS ? QStringLiteral(",iir.NDS as NDS,iir.NDS_OUT,iir_f.NDS as NDS_SUP")
                   : QStringLiteral(",cast(null as smallint) as NDS,cast(NULL as smallint) as NDS_OUT,cast(Null as smallint) as NDS_SUP"));
    T.AddSQL((byProducer ? QStringLiteral(",cards.id_producers") : QStringLiteral(",cast(null as TID)")) + QStringLiteral(" as ID_PRODUCERS"));
    T.AddSQL((byReasonSup ? QStringLiteral(",ii_f.id_doc_reasons") : QStringLiteral(",cast(null as tid)"))
             + QStringLiteral(" as ID_DOC_REASONS_SUP"));
    // Barcode and GTIN also appear with the split by primary reason, because byBarcode includes
    // that switch.
    T.AddSQL((byBarcode ? QStringLiteral(",cards.barcode") : QStringLiteral(",cast(null as varchar(100))")) + QStringLiteral(" as BARCODE"));
    T.AddSQL((byBarcode ? QStringLiteral(",cards.gtin") : QStringLiteral(",cast(null as varchar(100))")) + QStringLiteral(" as GTIN"));
    T.AddSQL(bySupplier ? QStringLiteral(",ii_f.id_orgs as ID_SUPPLIER,ii_f.id_orgs_consignor as ID_ORGS_CONSIGNOR")
                        : QStringLiteral(",cast(null as tid) as ID_SUPPLIER,cast(null as tid) as ID_ORGS_CONSIGNOR"));
    // These columns identify the lot itself and its primary receipt. Grouping by the lot's ID
    // already separates the rows; the others are listed so that they can be shown.
    T.AddSQL(byLot ? QStringLiteral(",cards.id as ID_CARDS,cards.id_in_invoices_rows as ID_IN_INVOICES_ROWS_CARDS,cards.seria as "
                                    "SERIA,ii_f.DATE_DOC as DATE_DOC_SUP,ii_f.NUMBER_DOC as NUMBER_DOC_SUP,ii_f.NUMBER_DOC_ORGS as "
                                    "NUMBER_DOC_ORGS_SUP")
                   : QStringLiteral(",cast(null as tid) as ID_CARDS,cast(null as tid) as ID_IN_INVOICES_ROWS_CARDS,cast(null as "
                                    "TSERIA) as SERIA,cast(null as date) as DATE_DOC_SUP,cast(null as integer) as NUMBER_DOC_SUP,"
                                    "cast(null as varchar(100)) as NUMBER_DOC_ORGS_SUP"));
    // Does for the ID columns what the name helper does for the names: a typed Null under the same
    // alias when the split is off.
    auto idColumn = [&](bool on, const char *field, const char *alias) {
        T.AddSQL((on ? QStringLiteral(",") + QString::fromLatin1(field) : QStringLiteral(",cast(null as tid)")) + QStringLiteral(" as ")
                 + QString::fromLatin1(alias));
    };
    idColumn(byOrg, "ii.id_orgs", "ID_ORGS");
    idColumn(byStorage, "ii.id_storage", "ID_STORAGE");
    idColumn(byReason, "ii.id_doc_reasons", "ID_DOC_REASONS");
    idColumn(byUser, "ii.id_db_users", "ID_DB_USERS");
    idColumn(byContract, "ii.id_in_orgs_contracts", "ID_IN_ORGS_CONTRACTS");
    T.AddSQL((byInfoPreq ? QStringLiteral(",ii_f.info_preq") : QStringLiteral(",cast(null as varchar(250))")) + QStringLiteral(" as INFO_PREQ"));
    T.AddSQL(QStringLiteral(",sum(") + Q + QStringLiteral(") as QUANTITY_DBL"));
    // When counting by payment the amount is what the payment join records; otherwise it is the
    // total stored in the receipt row.
    T.AddSQL((Pay ? QStringLiteral(",sum(opj.SUMMARY)") : QStringLiteral(",sum(iir.summary_price)")) + QStringLiteral(" as SUMMARY"));
    // A payment join gives only an amount, so its VAT is worked out from that amount at the row's
    // rate. Without payments the VAT stored in the row is summed.
    T.AddSQL((Pay ? QStringLiteral(",sum(") + inVatPart(QStringLiteral("opj.summary"), QString(), QStringLiteral("iir.nds")) + QStringLiteral(")")
                  : QStringLiteral(",sum(iir.summary_nds)"))
             + QStringLiteral(" as SUMMARY_NDS"));
    T.AddSQL(QStringLiteral(",sum(") + Q + QStringLiteral("*iir.price_out) as SUMMARY_OUT"));
    T.AddSQL(QStringLiteral(",sum(") + inVatPart(QStringLiteral("iir.price_out"), Q, QStringLiteral("iir.nds")) + QStringLiteral(") as SUMMARY_NDS_OUT"));
    // Uses the purchase price of the lot's primary receipt. Rows without a lot give Null and are
    // passed over by the sum.
    T.AddSQL(QStringLiteral(",sum(") + Q + QStringLiteral("*iir_f.price) as SUMMARY_SUP"));
    T.AddSQL(QStringLiteral(",sum(") + inVatPart(QStringLiteral("iir_f.price"), Q, QStringLiteral("iir_f.nds")) + QStringLiteral(") as SUMMARY_NDS_SUP"));
    // The daily and monthly figures of the outer select divide by the span between these two
    // dates.
    T.AddSQL(QStringLiteral(",min(ii.date_doc) as MIN_DATE,max(ii.date_doc) as MAX_DATE"));
    T.AddSQL(Pay ? QStringLiteral(",min(op.date_doc) as MIN_DATE_PAY,max(op.date_doc) as MAX_DATE_PAY")
                 : QStringLiteral(",cast(null as date) as MIN_DATE_PAY,cast(null as date) as MAX_DATE_PAY"));

    // ---- sources
    T.AddSQL(QStringLiteral("from in_invoices ii"));
    T.AddSQL(QStringLiteral("join in_invoices_rows iir on ii.id = iir.id_in_invoices"));
    // Inner joins: a row without payments drops out, and a row with three payment joins is read
    // three times, each time with that join's quantity and amount.
    if (Pay) {
        T.AddSQL(QStringLiteral("join out_payment_joins opj on opj.id_in_invoices_rows = iir.id"));
        T.AddSQL(QStringLiteral("join out_payments op on opj.id_out_payments = op.id"));
    }
    // Inside the inner select goods is needed for filters alone, so it is joined only when one of
    // them is on. The names come from the separate join at the end.
    if (P.FilterLiveNeed != 0 || P.FilterIsNarcotic != 0 || !goodsSet.Condition.isEmpty() || groupsChecked)
        T.AddSQL(QStringLiteral("left join goods on iir.id_goods = goods.id"));
    // Left joins from here on keep receipt rows that have no lot. A condition comparing a field of
    // the lot or its primary receipt with a value still removes them, because a comparison with
    // Null is not true.
    T.AddSQL(QStringLiteral("left join cards on iir.id_cards = cards.id"));
    // The lot's primary receipt, read once a row: its row and header give what the lot shows of
    // it (the price, VAT rate, supplier, reason, date and number that the lot's own columns
    // compute through the same row, each with a reading of its own).
    const bool financeText = inHas(P.FinanceText);
    T.AddSQL(QStringLiteral("left join in_invoices_rows iir_f on iir_f.id = cards.id_in_invoices_rows"));
    T.AddSQL(QStringLiteral("left join in_invoices ii_f on ii_f.id = iir_f.id_in_invoices"));
    // Joined under the same test as the finance name condition below, the only place that uses
    // o_f. The two tests have to stay alike, or the condition would name a table that is not
    // there.
    if (financeText && P.FinanceID == 0)
        T.AddSQL(QStringLiteral("left join orgs o_f on ii_f.id_orgs_source_of_finance=o_f.id"));
    T.AddSQL(QStringLiteral("where 1=1"));

    // ---- conditions
    // 1. payment period
    if (Pay) {
        AddReportDateFilter(T, QStringLiteral("and op.date_doc>=:min_dt_payment"), QStringLiteral("min_dt_payment"), P.MinOplatDate);
        AddReportDateFilter(T, QStringLiteral("and op.date_doc<=:max_dt_payment"), QStringLiteral("max_dt_payment"), P.MaxOplatDate);
    }
    // 2. marking
    if (P.IsMarking == 1)
        T.AddSQL(QStringLiteral("and (cards.ismarking =1")
                 + (P.MarkingIfHasMarks ? QStringLiteral(" or exists(select id from import_invoices_marks where id_import_invoices_rows = iir.id)")
                                        : QString())
                 + QStringLiteral(")"));
    else if (P.IsMarking == 2)
        T.AddSQL(QStringLiteral("and cards.ismarking = 0")
                 + (P.MarkingIfHasMarks ? QStringLiteral(" and not exists(select id from import_invoices_marks where id_import_invoices_rows = iir.id) ")
                                        : QString()));
    // 3. contract
    if (P.ID_Contracts != 0)
        T.AddSQL(QStringLiteral("and ii.id_in_orgs_contracts=") + inId(P.ID_Contracts));
    // 4. period
    AddReportDateFilter(T, QStringLiteral("and ii.date_doc>=:p_mindate"), QStringLiteral("p_mindate"), P.MinDate);
    // Both ends of the period are included.
    AddReportDateFilter(T, QStringLiteral("and ii.date_doc<=:p_maxdate"), QStringLiteral("p_maxdate"), P.MaxDate);
    // 5. shipping
    if (P.Shipping == 1 || P.Shipping == 2)
        T.AddSQL(QStringLiteral("and ii.date_shipping is ") + (P.Shipping == 1 ? QStringLiteral("not") : QString()) + QStringLiteral(" null"));
    // 6. agent
    if (P.ManagerID != 0)
        T.AddSQL(QStringLiteral("and ii.id_orgs_agent=") + inId(P.ManagerID));
    else if (inHas(P.ManagerText))
        inText(T, P.ManagerText,
                QStringLiteral("and exists(select id from orgs where id = ii.id_orgs_agent and name containing :name_manager)"),
                QStringLiteral("name_manager"));
    // Adds to the agent filter above instead of replacing it: the receipt has to have some agent.
    if (P.ManagerAll)
        T.AddSQL(QStringLiteral("and ii.id_orgs_agent is not null"));
    // 7. source of finance
    if (P.FinanceID != 0)
        T.AddSQL(QStringLiteral("and ii.ID_ORGS_SOURCE_OF_FINANCE=") + inId(P.FinanceID));
    else if (financeText)
        inText(T, P.FinanceText, QStringLiteral("and o_f.name containing :name_source_of_finance"),
                QStringLiteral("name_source_of_finance"));
    // 8. vital drugs, narcotics
    if (P.FilterLiveNeed == 1 || P.FilterLiveNeed == 2)
        T.AddSQL(QStringLiteral("and goods.isliveneed =") + (P.FilterLiveNeed == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    // As with the filter for vital drugs, 1 keeps the goods with the mark, 2 those without it, and
    // other values add no condition.
    if (P.FilterIsNarcotic == 1 || P.FilterIsNarcotic == 2)
        T.AddSQL(QStringLiteral("and goods.isnarcotic =") + (P.FilterIsNarcotic == 1 ? QStringLiteral("1") : QStringLiteral("0")));
    // 9. request note of the primary receipt
    if (P.InfoPreqIn == 1 || P.InfoPreqIn == 2)
        T.AddSQL(QStringLiteral("and ii_f.info_preq is ") + (P.InfoPreqIn == 1 ? QStringLiteral("not") : QString()) + QStringLiteral(" null"));
    // 10. cash register
    if (inHas(P.CashSerialNum))
        inText(T, P.CashSerialNum, QStringLiteral("and ii.cash_serial_num = :CASH_SERIAL_NUM"), QStringLiteral("CASH_SERIAL_NUM"));
    if (inHas(P.CashSession))
        inText(T, P.CashSession, QStringLiteral("and ii.cash_session = :CASH_SESSION"), QStringLiteral("CASH_SESSION"));
    // 11. VAT rates
    if (inHas(P.NDS))
        inText(T, P.NDS, QStringLiteral("and iir.nds = :NDS"), QStringLiteral("NDS"));
    // The three rate filters have parameters of their own, so they can be combined. They look at
    // the row's accounting rate, its sale rate and the rate of the primary receipt.
    if (inHas(P.NDSOut))
        inText(T, P.NDSOut, QStringLiteral("and iir.nds_out = :NDS_OUT"), QStringLiteral("NDS_OUT"));
    if (inHas(P.NDSIn))
        inText(T, P.NDSIn, QStringLiteral("and iir_f.nds = :NDS_SUP"), QStringLiteral("NDS_SUP"));
    // 12. reasons of the receipt
    inTree(T, P.DocReasons, QStringLiteral("ii.id_doc_reasons"), false);
    // 13, 14. goods set and goods groups
    AddSummaryGoodsFilters(T, P.GoodsGroups, goodsSet);
    // 15. storage
    if (P.StorageID != 0)
        T.AddSQL(QStringLiteral("and ii.id_storage = ") + inId(P.StorageID));
    else if (inHas(P.StorageText))
        inText(T, P.StorageText, QStringLiteral("and ii.id_storage in (select id from orgs where name containing :name_storage)"),
                QStringLiteral("name_storage"));
    else
        inTree(T, P.Storages, QStringLiteral("ii.id_storage"), true);
    // 16. parent organisations
    if (SummaryTreeOn(P.ParentOrgs, false)) {
        // The condition is about the organisation's parent, not about the receipt, so it goes into
        // a subselect that finds the storages. It is added on top of the storage filter above.
        const QString sql = P.ParentOrgs->GenCheckedSQL(QStringLiteral("id_parent_org"), &T.IDArr());
        if (!sql.isEmpty())
            T.AddSQL(QStringLiteral("and ii.id_storage in (select id from orgs where ") + sql + QStringLiteral(")"));
    }
    // 17. consignor
    if (P.ConsignorID != 0)
        T.AddSQL(QStringLiteral("and ii_f.id_orgs_consignor = ") + inId(P.ConsignorID));
    else if (inHas(P.ConsignorText))
        inText(T, P.ConsignorText,
                QStringLiteral("and ii_f.id_orgs_consignor in (select id from orgs where name containing :name_consignor)"),
                QStringLiteral("name_consignor"));
    // 18. supplier of the lot
    if (P.SupplierID != 0)
        T.AddSQL(QStringLiteral("and ii_f.id_orgs = ") + inId(P.SupplierID));
    else if (inHas(P.SupplierText))
        inText(T, P.SupplierText,
                QStringLiteral("and exists(select id from orgs where id = ii_f.id_orgs and name containing :name_supplier)"),
                QStringLiteral("name_supplier"));
    else
        inTree(T, P.Suppliers, QStringLiteral("ii_f.id_orgs"), true);
    // 19. counterparty of the receipt
    if (P.OrgID != 0)
        T.AddSQL(QStringLiteral("and ii.id_orgs = ") + inId(P.OrgID));
    else if (inHas(P.OrgText))
        inText(T, P.OrgText, QStringLiteral("and exists(select id from orgs where id = ii.id_orgs and name containing :name_org)"),
                QStringLiteral("name_org"));
    else
        inTree(T, P.Orgs, QStringLiteral("ii.id_orgs"), true);
    // 20, 21. producer and its parent company
    AddSummaryProducerFilters(T, P.ProducerID, P.ProducerText, P.ProducerParentID, P.ProducerParentText);
    // 22. reasons of the primary receipt
    inTree(T, P.DocReasonsFirst, QStringLiteral("ii_f.id_doc_reasons"), false);
    // 23. users
    inTree(T, P.Users, QStringLiteral("ii.id_db_users"), true);
    // 24. margin
    static const char *const margin[] = {"and iir.price_out>coalesce(iir_f.price,0)", "and iir.price_out<iir_f.price",
                                         "and iir.price_out=iir_f.price", "and iir.price_out is distinct from iir_f.price"};
    // Filter 1 takes the first text and 4 the last; the range test guards the array, and other
    // values add nothing. A Null purchase price counts as 0 in the first text. It fails the second
    // and third, while the fourth treats it as different from a sale price that is set.
    if (P.FilterNacenka >= 1 && P.FilterNacenka <= 4)
        T.AddSQL(QString::fromLatin1(margin[P.FilterNacenka - 1]));

    // ---- grouping
    QString group = QStringLiteral("group by iir.ID_GOODS");
    // Extends the grouping under the same switches that chose the inner columns. A new split needs
    // its column above and its field here.
    auto by = [&](bool on, const char *fields) {
        if (on)
            group += QString::fromLatin1(fields);
    };
    by(byPriceOut, ",iir.price_out");
    by(byPriceIn, ",iir.price,iir_f.price");
    by(byNDS, ",iir.NDS,iir.NDS_OUT,iir_f.NDS");
    by(byProducer, ",cards.id_producers");
    by(byReasonSup, ",ii_f.id_doc_reasons");
    by(byBarcode, ",cards.barcode,cards.gtin");
    by(bySupplier, ",ii_f.id_orgs,ii_f.id_orgs_consignor");
    by(byLot, ",cards.id,cards.id_in_invoices_rows,cards.seria,ii_f.DATE_DOC,ii_f.NUMBER_DOC,ii_f.NUMBER_DOC_ORGS");
    by(byOrg, ",ii.id_orgs");
    by(byStorage, ",ii.id_storage");
    by(byReason, ",ii.id_doc_reasons");
    by(byUser, ",ii.id_db_users");
    by(byContract, ",ii.id_in_orgs_contracts");
    by(byInfoPreq, ",ii_F.INFO_PREQ");
    T.AddSQL(group);
    // Names the inner select; the balance joins and the outer columns refer to it by this alias.
    T.AddSQL(QStringLiteral(") a"));
    // The registry row without a storage holds the balance of the goods as a whole, shown as
    // BALANCE.
    T.AddSQL(QStringLiteral("left join goods_registries bal1 on bal1.id_goods = a.id_goods and bal1.id_storage is null"));
    // Without the split by storage a.id_storage is Null, matches no registry row, and leaves the
    // BALANCE_STORAGE columns Null.
    T.AddSQL(QStringLiteral("left join goods_registries bal2 on bal2.id_goods = a.id_goods and bal2.id_storage = a.id_storage"));
    // Unlike the inner join to goods this one is unconditional, since the goods' name, code and
    // flags are part of each result row. As a left join it does not remove groups.
    T.AddSQL(QStringLiteral("left join goods on a.id_goods = goods.id"));
    T.AddSQL(QStringLiteral("order by "));
    // The order is applied to the outer select, so it may use its aliases.
    T.AddSQL(InSummaryGoodsOrder(P.Order));
}

QString InContractText(fb::Database *db, qint64 ID) { return ReportContractText(db, QStringLiteral("in_orgs_contracts"), ID); }

TDBInSummaryGoodsThread::TDBInSummaryGoodsThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType), FSummary(std::make_unique<TSummary>())
{
    DirectRows = true;
}

// Defined here, where TSummary is a complete type, as unique_ptr needs in order to delete it.
TDBInSummaryGoodsThread::~TDBInSummaryGoodsThread() = default;

// Runs for a row of the result and adds that row's figures to the running summary. The base class
// handles the row first and may change CanAdd.
void TDBInSummaryGoodsThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    TDBThread::DoGetRecord(Sender, CanAdd);
    TSummary &s = *FSummary;
    // Comes before the assignments, which fill the summary's current values for this row; Add then
    // books them together.
    s.ClearTMP();
    Field *q = Sender->FieldByName(QStringLiteral("QUANTITY_DBL"));
    // A Null quantity counts as 0.
    s.CurrQuantity = RationalFromFloat(q->IsNull() ? 0.0 : q->AsFloat());
    s.CurrSummaryOut = StatementMoney(Sender, "SUMMARY_OUT");
    s.CurrSummarySup = StatementMoney(Sender, "SUMMARY_SUP");
    // The plain SUMMARY columns are the receipt's own amounts at the accounting price, which the
    // summary keeps as its In side.
    s.CurrSummaryIn = StatementMoney(Sender, "SUMMARY");
    s.CurrSummaryNDSOut = StatementMoney(Sender, "SUMMARY_NDS_OUT");
    s.CurrSummaryNDSSup = StatementMoney(Sender, "SUMMARY_NDS_SUP");
    s.CurrSummaryNDSIn = StatementMoney(Sender, "SUMMARY_NDS");
    // The rates are Null in the statement unless the split by VAT rate is on, so they are read
    // through the rate helper and not as plain integers.
    s.CurrNDSOut = StatementRate(Sender, "NDS_OUT");
    s.CurrNDSSup = StatementRate(Sender, "NDS_SUP");
    s.Add();
    // The count is the same in all rows, so overwriting it each time is harmless. A result without
    // rows leaves the earlier value.
    FCntIDGoods = Sender->FieldByName(QStringLiteral("CNT_ID_GOODS"))->AsInteger();
}
