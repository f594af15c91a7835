/*
 * Builds one select over out_reserve from a filter, runs it at once or hands it to a thread, and
 * sums the bills that come back. BillsListQuery adds each condition together with its parameter,
 * so Params stands in the order of the placeholders; the list from Values carries no names and
 * depends on that order. Both ways of reading add up through TBillsTotals::Add, which looks only
 * at the fields of the current record. The item lists at the end give the texts whose positions
 * are the filter's Order and state numbers.
 */
#include "BillsList.h"

#include "DBThread.h"
#include "MemDataSet.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"

#include <cmath>

namespace {

// A row's quantity as a number (an empty denominator counts as 1).
const QString kBillsRowQuantity = QStringLiteral("(cast(r.quantity as tdbl)/coalesce(nullif(r.quantity_dnmr,0),1))");
// Closes the parenthesis that the caller opened before its "select sum", and ties the rows to the
// outer bill through alias a.
const QString kBillsRowsOfBill = QStringLiteral(" from out_reserve_rows r where r.id_out_reserve = a.id)");

QString billsSelectSQL()
{
    // Each row's amount is cast to money before the sum, so the bill's total is a sum of money
    // values. Quantity 1 with denominator 2 at price 10 gives 5; a denominator of 0 counts as 1,
    // just like Null. The closing "where 1=1" lets each later condition start with "and".
    return QStringLiteral("select a.*\n"
                          ",(select name from orgs where id = a.id_orgs) as name_org\n"
                          ",(select name from orgs where id = a.id_storage) as name_storage\n"
                          ",(select name from orgs where id = a.id_consignee) as name_consignee\n"
                          ",(select sum(cast(")
           + kBillsRowQuantity + QStringLiteral("*r.price as tmoney_null))") + kBillsRowsOfBill
           + QStringLiteral(" as summary\n,(select sum(")
           + GenVATSQL(stNDS, QStringLiteral("r.price"), kBillsRowQuantity, QStringLiteral("r.nds"), QString(), QString(), QString())
           + QLatin1Char(')') + kBillsRowsOfBill + QStringLiteral(" as summary_nds\nfrom out_reserve a\nwhere 1=1\n");
}

// Chosen organisation or user, else a typed part of its name.
struct BillsOrgCondition
{
    // The parameter name must equal the placeholder inside its condition text, without the colon.
    const char *byId, *idParam, *byName, *nameParam;
};
const BillsOrgCondition kBillsOrgs = {"and a.id_orgs=:id_orgs\n", "id_orgs",
                            "and a.id_orgs in (select id from orgs where name containing :name_org)\n", "name_org"};
const BillsOrgCondition kBillsStorage = {"and a.id_storage=:id_storage\n", "id_storage",
                               "and a.id_storage in (select id from orgs where name containing :name_storage)\n",
                               "name_storage"};
const BillsOrgCondition kBillsConsignee = {"and a.id_consignee=:id_consignee\n", "id_consignee",
                                 "and a.id_consignee in (select id from orgs where name containing :name_consignee)\n",
                                 "name_consignee"};
const BillsOrgCondition kBillsUser = {"and a.id_db_users=:id_db_users\n", "id_db_users",
                            "and a.id_db_users in (select id from db_users where name containing :name_db_users)\n",
                            "name_db_users"};

// The shipment or payment state: [state][with a date] (state 0 without a date adds nothing).
QString billsStateCondition(const QString &col, int state, bool dated)
{
    // The placeholder is named after the column, and BillsListQuery adds the value under the same
    // name.
    const QString p = QLatin1Char(':') + col;
    switch (state) {
    // With a date the comparison also drops bills whose column is Null, so state 0 then shows only
    // those closed by that day.
    case 0:
        return dated ? QStringLiteral("and ") + col + QStringLiteral("<=") + p + QLatin1Char('\n') : QString();
    // Still open on the given day: a bill paid on the 12th counts as unpaid when asked about the
    // 10th.
    case 1:
        return dated ? QStringLiteral("and (") + col + QLatin1Char('>') + p + QStringLiteral(" or ") + col
                           + QStringLiteral(" is NULL)\n")
                     : QStringLiteral("and ") + col + QStringLiteral(" is NULL\n");
    // Takes 2 and whatever other number comes in, so an unexpected state reads as closed.
    default:
        return dated ? QStringLiteral("and (") + col + QStringLiteral("<=") + p + QStringLiteral(" and ") + col
                           + QStringLiteral(" is not NULL)\n")
                     : QStringLiteral("and ") + col + QStringLiteral(" is not NULL\n");
    }
}

// Indexed by TBillsFilter::Order. The trailing id fixes the order of bills that are equal in the
// columns before it.
const char *const kBillsOrders[] = {"order by a.date_doc,a.number_doc,a.id", "order by a.id_orgs,a.id", "order by a.id"};

// Cuts off the time of day, so 45000.75 is bound as 45000.
Variant billsDay(DateTime d) { return Variant::fromDateTime(std::floor(d)); }

} // namespace

std::vector<Variant> TBillsQuery::Values() const
{
    std::vector<Variant> v;
    for (const auto &p : Params)
        v.push_back(p.second);
    return v;
}

TBillsQuery BillsListQuery(const TBillsFilter &f)
{
    TBillsQuery q;
    q.SQL = billsSelectSQL();
    // A chosen ID wins over the typed name; with neither, no condition and no parameter is added.
    auto org = [&q](const BillsOrgCondition &c, qint64 id, const QString &name) {
        if (id != 0) {
            q.SQL += QLatin1String(c.byId);
            q.Params.emplace_back(QLatin1String(c.idParam), Variant(id));
        } else if (!name.isEmpty()) {
            q.SQL += QLatin1String(c.byName);
            q.Params.emplace_back(QLatin1String(c.nameParam), Variant(name));
        }
    };
    org(kBillsOrgs, f.IDOrgs, f.NameOrg);
    org(kBillsStorage, f.IDStorage, f.NameStorage);
    org(kBillsConsignee, f.IDConsignee, f.NameConsignee);
    org(kBillsUser, f.IDUser, f.NameUser);
    auto state = [&q](const char *col, int s, DateTime d) {
        const QString c = billsStateCondition(QLatin1String(col), s, d != 0);
        q.SQL += c;
        // The undated texts hold no placeholder, so a value is added only when a colon is present;
        // otherwise Values would have one value too many and shift those after it.
        if (c.contains(QLatin1Char(':')))
            q.Params.emplace_back(QLatin1String(col), billsDay(d));
    };
    state("date_shipment", f.Shipment, f.ShipmentDate);
    state("date_pay", f.Pay, f.PayDate);
    // A date of 0 means no bound and leaves both the text and the parameters as they are.
    auto bound = [&q](const char *sql, const char *name, DateTime d) {
        if (d == 0)
            return;
        q.SQL += QLatin1String(sql);
        q.Params.emplace_back(QLatin1String(name), billsDay(d));
    };
    bound("and date_doc>=:min_date\n", "min_date", f.MinDate);
    bound("and date_doc<=:max_date\n", "max_date", f.MaxDate);
    bound("and shelf_life>=:min_shelf_life\n", "min_shelf_life", f.MinShelfLife);
    bound("and shelf_life<=:max_shelf_life\n", "max_shelf_life", f.MaxShelfLife);
    // An Order outside 0 to 2 falls back to the first ordering instead of indexing past the array.
    q.SQL += QLatin1String(kBillsOrders[f.Order >= 0 && f.Order < 3 ? f.Order : 0]);
    return q;
}

QString BillsBareSQL()
{
    return QStringLiteral("select a.* from out_reserve a order by a.date_doc,a.number_doc,a.id");
}

void TBillsTotals::Add(const DataSet &ds, DateTime Today)
{
    // The sum over a bill without rows is Null in SQL and counts here as zero.
    auto money = [&ds](const char *f) {
        const Field *x = ds.FieldByName(QLatin1String(f));
        return x->IsNull() ? Currency() : x->AsCurrency();
    };
    const Currency s = money("SUMMARY");
    Summary += s;
    SummaryNDS += money("SUMMARY_NDS");
    // Paid or not is judged by the stored date alone; the filter's state and its dates play no
    // part in the sums.
    const bool unpaid = ds.FieldByName(QStringLiteral("DATE_PAY"))->IsNull();
    if (unpaid)
        SummaryPay += s;
    if (ds.FieldByName(QStringLiteral("DATE_SHIPMENT"))->IsNull())
        SummaryShipment += s;
    const Field *term = ds.FieldByName(QStringLiteral("SHELF_LIFE"));
    // Whole days are compared, so a term of today is not yet overdue: with Today 45000.6, term
    // 45000 stays out and 44999 is added.
    if (unpaid && (term->IsNull() || std::floor(Today) > std::floor(term->AsDateTime())))
        SummaryProsroch += s;
}

// Only prepares the thread and does not start it. The callback keeps the Totals pointer, so the
// object must live as long as records arrive, and it must be zeroed beforehand because nothing
// here resets it. A null Totals leaves OnPostRecord as it was.
void SetupBillsThread(TDBThread &Thread, const TBillsFilter &Filter, TBillsTotals *Totals, DateTime Today)
{
    const TBillsQuery q = BillsListQuery(Filter);
    Thread.SQLText = q.SQL;
    for (const auto &[name, value] : q.Params)
        Thread.SetParam(name, value);
    if (Totals)
        Thread.OnPostRecord = [Totals, Today](TDBThread *, DataSet *ds) { Totals->Add(*ds, Today); };
}

void ReadBillsList(MemDataSet &Dest, const TBillsFilter &Filter, fb::Database *db, TBillsTotals &Totals, DateTime Today)
{
    // The query depends on nothing but Filter, so the text of one call fits the values of the
    // other.
    uib::UIBReadQueryDB(&Dest, BillsListQuery(Filter).SQL, BillsListQuery(Filter).Values(), db);
    // Cleared only after the read, so an exception there leaves the caller's earlier sums in
    // place.
    Totals = TBillsTotals();
    for (Dest.First(); !Dest.Eof(); Dest.Next())
        Totals.Add(Dest, Today);
    // The summing loop ends behind the last bill, so the cursor is put back for the caller.
    Dest.First();
}

void ReadBillRows(MemDataSet &Dest, fb::Database *db, qint64 IDBill)
{
    // The amount uses the same expression as SUMMARY in the list, so the rows add up to the bill's
    // total. The left join keeps a row whose goods record is missing, with code, name and unit
    // Null.
    uib::UIBReadQueryDB(&Dest,
                        QStringLiteral("select r.id, r.id_goods, g.code as nn, g.name, g.units as ed, r.quantity, "
                                       "r.quantity_dnmr, r.price, r.nds, r.id_in_invoice_rows, "
                                       "(select first 1 balance from get_balances(r.id_in_invoice_rows)) as balance, "
                                       "(select first 1 balance_dnmr from get_balances(r.id_in_invoice_rows)) as balance_dnmr, "
                                       "cast(") + kBillsRowQuantity
                            + QStringLiteral("*r.price as tmoney_null) as summa "
                                             "from out_reserve_rows r left join goods g on g.id = r.id_goods "
                                             "where r.id_out_reserve = :id order by r.id"),
                        {Variant(IDBill)}, db);
}

QStringList BillsOrderItems()
{
    // Positions match kBillsOrders; the two must be reordered together.
    return {QStringLiteral("Дата,Номер"), QStringLiteral("Контрагент"), QStringLiteral("Хронология оформления")};
}

QStringList BillsStateItems()
{
    // Positions are the state numbers that billsStateCondition switches on, for shipment and
    // payment alike.
    return {QStringLiteral("Все счета"), QStringLiteral("Активные"), QStringLiteral("Закрытые")};
}
