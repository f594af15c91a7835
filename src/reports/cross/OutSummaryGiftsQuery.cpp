/*
 * Assembles one SQL statement and, once it has run, sums its result. The inner select groups gift
 * rows by gift goods, base goods and the chosen splits; the outer select adds names, average
 * prices, margins and percents worked out from those sums. One table, KeySplits, drives the outer
 * names, the inner keys and the grouping, so the three lists stay in step. The statement goes into
 * the thread piece by piece, with bound values set beside the condition that names them.
 * OutSummaryGiftsTotals needs the open result, because it reads the columns by name.
 */
#include "OutSummaryGiftsQuery.h"

#include "DBThread.h"

namespace {

// A split by a key: the outer name column, its typed null, the inner key, its typed null and
// the group-by key.
struct GiftSplit
{
    // Read through the query as Q.*flag; DetailFull overrides a false value.
    bool TOutSummaryGiftsQuery::*flag;
    const char *name, *nameNull, *key, *keyNull, *groupBy;
};

// A split that is off still selects its key and name as typed nulls, so the result keeps the same
// columns whatever boxes are set. The supplier shows why key and groupBy are separate strings: the
// inner select needs the alias ID_SUPPLIER for the outer lookup, while the grouping takes the bare
// cards.ID_ORGS.
const GiftSplit KeySplits[] = {
    {&TOutSummaryGiftsQuery::DetailUsers, "    ,(select name from db_users where id = a.ID_DB_USERS) as NAME_USER",
     "    ,cast(NULL as TNAME_NULL) as NAME_USER", "    ,oi.ID_DB_USERS", "    ,cast(NULL as TID) as ID_DB_USERS", "    ,oi.ID_DB_USERS"},
    {&TOutSummaryGiftsQuery::DetailOsnov, "    ,(select name from doc_reasons where id = a.ID_DOC_REASONS) as NAME_DOC_REASON",
     "    ,cast(NULL as TNAME_NULL) as NAME_DOC_REASON", "    ,oi.ID_DOC_REASONS", "    ,cast(NULL as TID) as ID_DOC_REASONS",
     "    ,oi.ID_DOC_REASONS"},
    {&TOutSummaryGiftsQuery::DetailPost, "    ,(select name from orgs where id = a.ID_SUPPLIER) as NAME_SUPPLIER",
     "    ,cast(NULL as TNAME_NULL) as NAME_SUPPLIER", "    ,cards.ID_ORGS as ID_SUPPLIER", "    ,cast(NULL as TID) as ID_SUPPLIER",
     "    ,cards.ID_ORGS"},
    {&TOutSummaryGiftsQuery::DetailSklad, "    ,(select name from orgs where id = a.ID_STORAGE) as NAME_STORAGE",
     "    ,cast(NULL as TNAME_NULL) as NAME_STORAGE", "    ,oi.ID_STORAGE", "    ,cast(NULL as TID) as ID_STORAGE", "    ,oi.ID_STORAGE"},
};

// The empty over() sets no order, so IDPRIMARY tells rows apart but need not follow the final sort
// by names.
const char *const Head[] = {
    "select row_number() over() as IDPRIMARY",
    "   ,a.*",
    "  ,(select name from goods where id = a.id_goods) as NAME_GIFT",
    "  ,(select code from goods where id = a.id_goods) as CODE_GIFT",
    "  ,(select name from goods where id = a.id_goods_parent) as NAME_PARENT",
    "  ,(select code from goods where id = a.id_goods_parent) as CODE_PARENT",
};

// For sale 10, purchase 80 and compensation 60 the margin is -70 and the percent -87.5; with the
// compensation the sum is 70, the margin -10 and the percent -12.5.
const char *const Derived[] = {
    "      ,coalesce(SUMMARY_OUT,0) - coalesce(SUMMARY_SUP,0) as SUMMARY_MARGIN",
    "      ,(SUMMARY_OUT/nullif(SUMMARY_SUP,0)-1)*100 as PERCENT",
    "      ,coalesce(SUMMARY_OUT,0) + coalesce(summary_compensation,0) as SUMMARY_FULL",
    "      ,coalesce(SUMMARY_OUT,0) + coalesce(summary_compensation,0) - coalesce(SUMMARY_SUP,0) as SUMMARY_FULL_MARGIN",
    "      ,((coalesce(SUMMARY_OUT,0)+ coalesce(summary_compensation,0))/nullif(SUMMARY_SUP,0)-1)*100 as FULL_PERCENT",
};

// Units are quantity over denominator, a null denominator counting as 1: 3 with 10 gives 0.3. The
// inner join to the gift links keeps only gift rows, while the left joins keep a gift whose base
// row, lot, card or promotion is not found. The closing "where true" lets each filter start with
// "and".
const char *const Sums[] = {
    "    ,sum(cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1) * oir.PRICE ) as SUMMARY_OUT",
    "    ,sum(cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1) * cards.PRICE ) as SUMMARY_SUP",
    "    ,sum(cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1) * gg.summary_compensation ) as SUMMARY_COMPENSATION",
    "from out_invoices oi    join out_invoices_rows oir on oir.id_out_invoices = oi.id"
    "    join out_invoices_rows_gifts oig on oig.id_out_invoices_rows = oir.id"
    "    left join out_invoices_rows oir1 on oir1.id = oig.id_out_invoices_rows_parent"
    "    left join in_invoices_rows iir on iir.id = oir.id_in_invoices_rows"
    "    left join cards on cards.id = iir.id_cards"
    "    left join goods_gifts gg on gg.id = oig.id_goods_gifts",
    "where true",
};

} // namespace

void BuildOutSummaryGiftsSQL(const TOutSummaryGiftsQuery &Q, TDBThread &T)
{
    auto on = [&Q](bool own) { return Q.DetailFull || own; };
    auto add = [&T](const char *l) { T.AddSQL(QString::fromUtf8(l)); };
    for (const char *l : Head)
        add(l);
    for (const GiftSplit &s : KeySplits)
        add(on(Q.*s.flag) ? s.name : s.nameNull);
    // Each price column comes from one place only. Without its split it is an average computed
    // here from the grouped sums; with the split the inner select supplies it through a.*, and
    // adding it here too would duplicate the name.
    if (!on(Q.DetailCenaIn))
        add("    ,SUMMARY_SUP / nullif(QUANTITY_DBL,0) as PRICE_SUP");
    if (!on(Q.DetailCena))
        add("    ,SUMMARY_OUT / nullif(QUANTITY_DBL,0) as PRICE_OUT");
    for (const char *l : Derived)
        add(l);
    add(" from (  select oir.id_goods,oir1.id_goods as id_goods_parent    ,sum(cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1)) as QUANTITY_DBL");
    for (const GiftSplit &s : KeySplits)
        add(on(Q.*s.flag) ? s.key : s.keyNull);
    if (on(Q.DetailCenaIn))
        add("    ,cards.price as PRICE_SUP");
    if (on(Q.DetailCena))
        add("    ,oir.PRICE as PRICE_OUT");
    for (const char *l : Sums)
        add(l);

    // A date of 0 leaves that side of the period open; both bounds are inclusive.
    if (Q.MinDate > 0) {
        add("and oi.date_doc>=:p_mindate");
        T.SetParam(QStringLiteral("p_mindate"), Variant::fromDateTime(Q.MinDate));
    }
    if (Q.MaxDate > 0) {
        add("and oi.date_doc<=:p_maxdate");
        T.SetParam(QStringLiteral("p_maxdate"), Variant::fromDateTime(Q.MaxDate));
    }
    // A chosen ID wins over typed text, which is used only without one.
    if (Q.SupplierID > 0) {
        T.AddSQL(QStringLiteral("and cards.id_orgs = ") + QString::number(Q.SupplierID));
    } else if (!Q.SupplierText.isEmpty()) {
        add("and exists(select id from orgs where id = cards.id_orgs and name containing :name_supplier)");
        T.SetParam(QStringLiteral("name_supplier"), Variant(Q.SupplierText));
    }
    if (Q.DocReasons)
        T.AddSQL(QStringLiteral("and  ") + Q.DocReasons(QStringLiteral("oi.id_doc_reasons"), T.IDArr()));
    // The storage is narrowed by the first of ID, text and tree that is present; the parent
    // organisation condition below applies on top of it.
    if (Q.StorageID > 0) {
        T.AddSQL(QStringLiteral("and oi.id_storage = ") + QString::number(Q.StorageID));
    } else if (!Q.StorageText.isEmpty()) {
        add("and oi.id_storage in (select id from orgs where name containing :name_storage)");
        T.SetParam(QStringLiteral("name_storage"), Variant(Q.StorageText));
    } else if (Q.Storages) {
        T.AddSQL(QStringLiteral("and  ") + Q.Storages(QStringLiteral("oi.id_storage"), T.IDArr()));
    }
    if (Q.ParentOrgs)
        T.AddSQL(QStringLiteral("and oi.id_storage in (select id from orgs where ") + Q.ParentOrgs(QStringLiteral("id_parent_org"), T.IDArr())
                 + QLatin1Char(')'));
    if (Q.Users)
        T.AddSQL(QStringLiteral("and  ") + Q.Users(QStringLiteral("oi.id_db_users"), T.IDArr()));

    add("group by oir.ID_GOODS,oir1.id_goods");
    // Only splits that are on may be grouped; the null columns of the others are constants.
    for (const GiftSplit &s : KeySplits)
        if (on(Q.*s.flag))
            add(s.groupBy);
    if (on(Q.DetailCenaIn))
        add("    ,cards.price");
    if (on(Q.DetailCena))
        add("    ,oir.PRICE");
    add(") a");
    add("order by NAME_GIFT,NAME_PARENT");
}

TOutSummaryGiftsTotals OutSummaryGiftsTotals(DataSet &Result)
{
    TOutSummaryGiftsTotals t;
    Field *sale = Result.FieldByName(QStringLiteral("SUMMARY_OUT"));
    Field *purchase = Result.FieldByName(QStringLiteral("SUMMARY_SUP"));
    Field *comp = Result.FieldByName(QStringLiteral("SUMMARY_COMPENSATION"));
    auto money = [](Field *f) { return f->IsNull() ? Currency() : Currency::fromDouble(f->AsFloat()); };
    // Null sums count as zero, and amounts are added as Currency, so double rounding does not
    // build up over the rows.
    for (Result.First(); !Result.Eof(); Result.Next()) {
        t.Sale += money(sale);
        t.Purchase += money(purchase);
        t.Compensation += money(comp);
    }
    Result.First();
    // Percents come from the totals, not from averaging row percents: sale 120, purchase 100 and
    // compensation 30 give 20 and 50.
    if (!t.Purchase.isZero()) {
        t.Percent = (t.Sale.toDouble() / t.Purchase.toDouble() - 1) * 100;
        t.FullPercent = ((t.Sale + t.Compensation).toDouble() / t.Purchase.toDouble() - 1) * 100;
    }
    return t;
}
