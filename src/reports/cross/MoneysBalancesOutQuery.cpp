/*
 * Builds one grouped select over the shipped, returned and paid quantities of money-client sales,
 * then reduces the fetched rows to VAT totals, a goods count and an overdue sum. The statement has
 * two layers: the inner select, aliased a, gives one row per outgoing invoice row, and the outer
 * select sums those rows per group. The inner column names tie the layers together, because the
 * outer expressions, the remainder text and the split table refer to them through a. The walk in
 * turn looks up fields by the names the outer select gives, so a renamed column has to change in
 * both functions.
 */
#include "MoneysBalancesOutQuery.h"

#include "DBThread.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "TaxSummary.h"

namespace {

// The remainder of an inner row.
const char *const Remainder = "(a.quantity_dbl - coalesce(a.return_quantity_dbl,0) - coalesce(a.pay_quantity_dbl,0))";

// A split: its outer columns when active, else typed nulls, and its group-by part.
struct Split
{
    // A pointer to member lets one constant table serve whichever query object is passed in; it is
    // read as Q.*s.flag.
    bool TMoneysBalancesOutQuery::*flag;
    // The nulls text repeats the aliases of the columns text, so the result has the same field
    // names whether the split is on or off.
    const char *columns, *nulls, *groupBy;
};

// The table is walked twice, for the columns and for the group by. The names come from subselects
// that depend only on the grouped ID, so they need no group-by entry of their own.
const Split Splits[] = {
    {&TMoneysBalancesOutQuery::DetailAgent, ",a.id_orgs,(select name from orgs where id = a.id_orgs) as name_org",
     ",cast(null as tid) as id_orgs,cast(null as tid) as name_org", ",a.id_orgs"},
    {&TMoneysBalancesOutQuery::DetailSklad, ",a.id_storage,(select name from orgs where id = a.id_storage) as name_storage",
     ",cast(null as tid) as id_storage,cast(null as tid) as name_storage", ",a.id_storage"},
    {&TMoneysBalancesOutQuery::DetailPost, ",a.id_supplier,(select name from orgs where id = a.id_supplier) as name_supplier",
     ",cast(null as tid) as id_supplier,cast(null as tid) as name_supplier", ",a.id_supplier"},
    {&TMoneysBalancesOutQuery::DetailOsnov,
     ",a.id_doc_reasons,(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reason",
     ",cast(null as tid) as id_doc_reasons,cast(null as tid) as name_doc_reason", ",a.id_doc_reasons"},
};

// The inner select over the money-client sales, up to its conditions.
const char *const InnerHead[] = {
    "select oir.id,oir.id_goods, oir.id_out_invoices",
    ",cast(oir.quantity as tdbl)/coalesce(oir.quantity_dnmr,1) as quantity_dbl,oir.price,cards.price as price_sup,oir.nds,oi.pay_deadline",
    ",cards.nds as nds_sup,cards.price_first,cards.seria,cards.id_orgs as id_supplier",
    ",goods.code as code_goods,goods.name as NAME",
    ",iir.id_cards,oi.id_orgs,oi.id_storage,oi.id_doc_reasons",
};

} // namespace

// The text is written strictly in statement order, and a parameter is set only when its
// placeholder has been written. Many pieces start with "and" and no space before it, so the
// function counts on AddSQL to keep successive pieces apart.
void BuildMoneysBalancesOutSQL(const TMoneysBalancesOutQuery &Q, TDBThread &T)
{
    const bool kart = Q.DetailKart;
    // A card split implies a price split, so the price columns and the price group-by entries
    // below both test this one value.
    const bool cena = kart || Q.DetailCena;
    const QString r = QString::fromLatin1(Remainder);
    auto add = [&T](const QString &s) { T.AddSQL(s); };
    auto param = [&T](const char *name, const Variant &v) { T.SetParam(QString::fromLatin1(name), v); };

    // ---- the outer select
    add(QStringLiteral("select a.id_goods,a.name,a.code_goods,a.nds,a.nds_sup"));
    // With the price split on, the prices are grouping keys and can be selected as they are;
    // otherwise one group may hold several prices and needs an average.
    if (cena) {
        add(QStringLiteral(",a.PRICE,a.PRICE_SUP"));
    } else {
        // For example, 2 pieces at 10 and 3 pieces at 20 give (20 + 60) / 5 = 16, not the plain
        // mean of 15.
        add(QStringLiteral(",sum(a.quantity_dbl * a.price)/nullif(sum(a.quantity_dbl),0) as PRICE"));
        add(QStringLiteral(",sum(a.quantity_dbl * a.price_sup)/nullif(sum(a.quantity_dbl),0) as PRICE_SUP"));
    }
    add(kart ? QStringLiteral(",a.id_cards,a.seria") : QStringLiteral(",cast(null as tid) as ID_CARDS, cast(null as TSERIA) as seria"));
    // This condition has to stay the same as the one at the group by: a split column selected
    // without its group-by entry makes the statement invalid.
    for (const Split &s : Splits)
        add(QString::fromLatin1(kart || Q.*s.flag ? s.columns : s.nulls));
    add(QStringLiteral(",sum(a.quantity_dbl) as quantity_dbl"));
    // The inner subselect gives Null for a sale row without returns, and sum skips Nulls, so a
    // group with no returns at all shows Null here rather than 0. The paid quantity behaves the
    // same way.
    add(QStringLiteral(",sum(a.return_quantity_dbl) as return_quantity_dbl"));
    add(QStringLiteral(",sum(a.pay_quantity_dbl) as pay_quantity_dbl"));
    // mid(1, size - 2) strips the outer brackets of the remainder text, which sum( ) replaces with
    // its own.
    add(QStringLiteral(",sum(") + r.mid(1, r.size() - 2) + QStringLiteral(") as balance_quantity_dbl"));
    // A deadline equal to today is not yet overdue. A Null deadline makes the comparison unknown,
    // and iif then takes its last argument, the remainder.
    add(QStringLiteral(",sum(iif(a.pay_deadline>=current_date,0,") + r.mid(1, r.size() - 2) + QStringLiteral(")) as expired_balance_quantity_dbl"));
    add(QStringLiteral(",sum(a.quantity_dbl * a.price) as SUMMARY"));
    add(QStringLiteral(",sum(a.quantity_dbl * a.price_sup) as SUMMARY_sup"));
    add(QStringLiteral(",sum(a.return_quantity_dbl * a.price) as return_summary"));
    add(QStringLiteral(",sum(a.return_quantity_dbl * a.price_sup) as return_summary_sup"));
    add(QStringLiteral(",sum(a.pay_quantity_dbl * a.price) as pay_summary"));
    add(QStringLiteral(",sum(a.pay_quantity_dbl * a.price_sup) as pay_summary_sup"));
    // Here the brackets of the remainder must stay: without them the price would multiply only the
    // last term, the paid quantity.
    add(QStringLiteral(",sum(") + r + QStringLiteral("*a.price) as balance_summary"));
    add(QStringLiteral(",sum(") + r + QStringLiteral("*a.price_sup) as balance_summary_sup"));
    // A row whose lot has no purchase price counts its whole sale sum as margin, because coalesce
    // turns the Null product into 0 before the subtraction.
    add(QStringLiteral(",sum(") + r + QStringLiteral("*a.price - coalesce(") + r + QStringLiteral("*a.price_sup,0)) as balance_summary_margin"));
    // A remainder worth 120 at sale prices and 100 at purchase prices gives (120 / 100 - 1) * 100
    // = 20. A purchase sum of 0 gives Null through nullif.
    add(QStringLiteral(",(sum(") + r + QStringLiteral("*a.price)/nullif(sum(") + r
        + QStringLiteral("*a.price_sup),0) - 1)*100 as balance_margin_percent"));
    // A document without a deadline counts as overdue, as in the quantity above.
    add(QStringLiteral(",sum(iif(a.pay_deadline>=current_date,0,") + r + QStringLiteral("*a.price)) as expired_balance_summary"));
    add(QStringLiteral(",sum(iif(a.pay_deadline>=current_date,0,") + r + QStringLiteral("*a.price_sup)) as expired_balance_summary_sup"));

    // ---- the inner select
    add(QStringLiteral("from ("));
    for (const char *l : InnerHead)
        add(QString::fromLatin1(l));
    // Returns and payments are summed in subselects tied to the sale row instead of being joined:
    // a sale with two returns and two payments would otherwise appear four times and inflate the
    // sums. A quantity is a numerator with an optional denominator, so 5 over 2 is 2.5, and a Null
    // denominator counts as 1.
    add(QStringLiteral(",(select sum(cast(rir.quantity as tdbl)/coalesce(rir.quantity_dnmr,1))"));
    add(QStringLiteral("    from in_invoices ri"));
    add(QStringLiteral("    join in_invoices_rows rir on rir.id_in_invoices = ri.id"));
    add(QStringLiteral("    join in_invoices_rows_join rj on rj.id_in_invoices_rows = rir.id"));
    add(QStringLiteral("   where rj.id_out_invoices_rows = oir.id"));
    if (Q.MaxPayDate > 0)
        add(QStringLiteral("and ri.date_doc <= :P_PAY_DATE"));
    add(QStringLiteral(" ) as return_quantity_dbl"));
    add(QStringLiteral(",(select sum(cast(pj.quantity as tdbl)/coalesce(pj.quantity_dnmr,1))"));
    add(QStringLiteral("   from in_payments p"));
    add(QStringLiteral("   join in_payment_joins pj on pj.id_in_payments = p.id"));
    add(QStringLiteral("   where pj.id_out_invoices_rows = oir.id"));
    if (Q.MaxPayDate > 0)
        add(QStringLiteral("and p.date_doc <= :P_PAY_DATE"));
    add(QStringLiteral(" ) as pay_quantity_dbl"));
    // Both subselects name the same parameter, so it is set once, and only when the date is given
    // and the text therefore contains it.
    if (Q.MaxPayDate > 0)
        param("P_PAY_DATE", Variant::fromDateTime(Q.MaxPayDate));
    add(QStringLiteral(" from out_invoices oi"));
    add(QStringLiteral(" join out_invoices_rows oir on oir.id_out_invoices = oi.id"));
    // This is an inner join, so a sale row without its incoming row drops out of the report.
    add(QStringLiteral(" join in_invoices_rows iir on oir.id_in_invoices_rows = iir.id"));
    add(QStringLiteral(" join doc_reasons dr on dr.id = oi.id_doc_reasons"));
    // A row without a card stays in the result, but a later condition on a cards column removes
    // it, since a comparison with Null is not true. That applies to the receipt dates, the
    // supplier and the mark-up filter.
    add(QStringLiteral(" left join cards on iir.id_cards = cards.id"));
    add(QStringLiteral(" join goods on oir.id_goods = goods.id"));
    // The where clause is always present, which is why each filter that follows can start with
    // "and".
    add(QStringLiteral(" where dr.is_money_client = 1"));

    // Each entry pairs a bound with its condition and the placeholder name used in that condition;
    // the two names must match. A value of 0 means the bound is not set, and both ends of a range
    // are inclusive.
    const struct
    {
        DateTime value;
        const char *line, *name;
    } dates[] = {{Q.MinDateDoc, "and oi.date_doc >= :P_MIN_DATE_DOC", "P_MIN_DATE_DOC"},
                 {Q.MaxDateDoc, "and oi.date_doc <= :P_MAX_DATE_DOC", "P_MAX_DATE_DOC"},
                 {Q.MinPayDeadline, "and oi.pay_deadline >= :P_MIN_PAY_DEADLINE", "P_MIN_PAY_DEADLINE"},
                 {Q.MaxPayDeadline, "and oi.pay_deadline <= :P_MAX_PAY_DEADLINE", "P_MAX_PAY_DEADLINE"},
                 {Q.MinDatePrih, "and cards.date_doc >= :P_MIN_DATE_SUP", "P_MIN_DATE_SUP"},
                 {Q.MaxDatePrih, "and cards.date_doc <= :P_MAX_DATE_SUP", "P_MAX_DATE_SUP"}};
    for (const auto &d : dates)
        if (d.value > 0) {
            add(QString::fromLatin1(d.line));
            param(d.name, Variant::fromDateTime(d.value));
        }
    // A rate of 0 is a real filter value, so the test is >= 0 and only a negative number means any
    // rate.
    if (Q.NDS >= 0)
        add(QStringLiteral("and oir.nds = ") + QString::number(Q.NDS));
    if (Q.StatusCheck == 1)
        add(QStringLiteral("and oi.date_shipping is  not  null"));
    else if (Q.StatusCheck == 2)
        add(QStringLiteral("and oi.date_shipping is  null"));
    // The range check also protects the array index. Value 2, for example, takes ops[1] and keeps
    // rows sold below the lot price.
    if (Q.FilterNacenka >= 1 && Q.FilterNacenka <= 3) {
        static const char *const ops[] = {">", "<", "="};
        add(QStringLiteral("and oir.price ") + QString::fromLatin1(ops[Q.FilterNacenka - 1]) + QStringLiteral(" cards.price"));
    }
    if (Q.UserID > 0) {
        add(QStringLiteral("and oi.id_db_users = ") + QString::number(Q.UserID));
    } else if (!Q.UserText.trimmed().isEmpty()) {
        // In Firebird, containing finds the text anywhere in the name and ignores case, so a part
        // of the name is enough.
        add(QStringLiteral("and oi.id_db_users in (select id from db_users where name containing :P_NAME_USER)"));
        param("P_NAME_USER", Variant(Q.UserText.trimmed()));
    }
    if (Q.Storages)
        add(QStringLiteral("and  ") + Q.Storages(QStringLiteral("oi.id_storage"), T.IDArr()));
    // A chosen organisation, else its typed name, else its tree.
    auto pick = [&](qint64 id, const QString &text, const std::function<QString(const QString &, TIDArray &)> &tree,
                    const QString &field, const char *paramName) {
        if (id > 0) {
            add(QStringLiteral("and ") + field + QStringLiteral(" = ") + QString::number(id));
        } else if (!text.trimmed().isEmpty()) {
            // The placeholder is written and bound under the name the caller passes. The two calls
            // use different names, so the organisation and the supplier can both be filtered by
            // text in one statement.
            add(QStringLiteral("and ") + field + QStringLiteral(" in (select id from orgs where name containing :")
                + QString::fromLatin1(paramName) + QLatin1Char(')'));
            param(paramName, Variant(text.trimmed()));
        } else if (tree) {
            add(QStringLiteral("and  ") + tree(field, T.IDArr()));
        }
    };
    pick(Q.OrgID, Q.OrgText, Q.Orgs, QStringLiteral("oi.id_orgs"), "P_NAME_ORG");
    // The supplier is taken from the lot's card, while the organisation above is the buyer on the
    // outgoing document.
    pick(Q.SupplierID, Q.SupplierText, Q.Suppliers, QStringLiteral("cards.id_orgs"), "P_NAME_SUPPLIER");
    if (Q.DocReasons)
        add(QStringLiteral("and  ") + Q.DocReasons(QStringLiteral("oi.id_doc_reasons"), T.IDArr()));
    add(QStringLiteral(") a"));

    // The condition stands outside the derived table but before the group by, so it tests single
    // sale rows, not group sums: with "closed" chosen, a group shows only its closed rows.
    // Rounding to 6 places keeps a tiny floating-point residue, such as one left by thirds, from
    // counting as unsold or overpaid.
    if (Q.FiltOstat >= 1 && Q.FiltOstat <= 3) {
        static const char *const ops[] = {">", "=", "<"};
        add(QStringLiteral(" where round(") + r.mid(1, r.size() - 2) + QStringLiteral(",6) "));
        add(QString::fromLatin1(ops[Q.FiltOstat - 1]));
        add(QStringLiteral("0"));
    }
    // This list repeats the plain columns of the outer select; a new unaggregated column there
    // needs an entry here too.
    add(QStringLiteral("group by a.id_goods,a.name,a.code_goods,a.nds,a.nds_sup"));
    if (cena)
        add(QStringLiteral(",a.PRICE,a.PRICE_SUP"));
    if (kart)
        add(QStringLiteral(",a.id_cards,a.seria"));
    for (const Split &s : Splits)
        if (kart || Q.*s.flag)
            add(QString::fromLatin1(s.groupBy));
    // Values other than 0 and 2 fall back to the name. balance_summary is the alias of a sum in
    // the outer select, while the other two keys are grouping columns.
    add(Q.Order == 0   ? QStringLiteral("order by a.code_goods")
        : Q.Order == 2 ? QStringLiteral("order by balance_summary desc")
                       : QStringLiteral("order by a.name"));
}

TMoneysBalancesTotals WalkMoneysBalancesOut(MemDataSet &Result, TSummary &Summary)
{
    TMoneysBalancesTotals t;
    // The summary object belongs to the caller and accumulates, so totals from an earlier walk
    // have to go first.
    Summary.Clear();
    // The destructor does the reset, so it also runs when a field lookup or an addition throws. It
    // sets an empty index, not whichever index was active before the call.
    struct OrderBack
    {
        MemDataSet &ds;
        ~OrderBack() { ds.SetIndexFieldNames(QString()); }
    } back{Result};
    // The goods count compares a row only with the one before it, so equal goods must be adjacent:
    // 7, 7, 9 counts 2, whereas the order 7, 9, 7 would count 3.
    Result.SetIndexFieldNames(QStringLiteral("ID_GOODS"));
    Field *goods = Result.FieldByName(QStringLiteral("ID_GOODS"));
    Field *nds = Result.FieldByName(QStringLiteral("NDS"));
    Field *ndsSup = Result.FieldByName(QStringLiteral("NDS_SUP"));
    Field *quantity = Result.FieldByName(QStringLiteral("BALANCE_QUANTITY_DBL"));
    Field *price = Result.FieldByName(QStringLiteral("PRICE"));
    Field *priceSup = Result.FieldByName(QStringLiteral("PRICE_SUP"));
    Field *expired = Result.FieldByName(QStringLiteral("EXPIRED_BALANCE_SUMMARY"));
    qint64 lastGoods = 0;
    bool first = true;
    for (Result.First(); !Result.Eof(); Result.Next()) {
        Summary.CurrNDSOut = nds->AsInteger();
        // The one purchase rate of the row serves as both the incoming and the accounting rate.
        Summary.CurrNDSIn = Summary.CurrNDSSup = ndsSup->AsInteger();
        Summary.CurrQuantity = RationalFromFloat(quantity->AsFloat());
        Summary.CurrPriceOut = Currency::fromDouble(price->AsFloat());
        Summary.CurrPriceSup = Currency::fromDouble(priceSup->AsFloat());
        Summary.Add();
        // Each row is converted to Currency before it is added, so the total is a sum of money
        // values and not a converted sum of doubles.
        t.Expired += Currency::fromDouble(expired->AsFloat());
        const qint64 g = goods->AsLargeInt();
        // The first flag is needed because lastGoods starts at 0: a first row with goods ID 0
        // would otherwise not be counted.
        if (first || g != lastGoods)
            ++t.GoodsCount;
        first = false;
        lastGoods = g;
    }
    return t;
}
