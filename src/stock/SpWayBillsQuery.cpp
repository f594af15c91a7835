/*
 * Builds the statement for the route-sheet list from the filter and supplies its values in two
 * ways. A background thread gets them by name and adds each record to the totals as it arrives,
 * while the immediate read passes them by position and sums the filled list afterwards. A
 * condition and its parameter depend on the same non-zero test in the filter, so the tests in the
 * three functions must change together.
 */
#include "SpWayBillsQuery.h"

#include "DBThread.h"
#include "MemDataSet.h"
#include "UibHelpers.h"

#include <cmath>

namespace {

// The sheet's columns and the names and sums the register shows beside them.
const QString kSelect = QStringLiteral(
    "select a.*\n"
    ",(select name from db_users where id = a.id_db_users) as NAME_USER\n"
    ",(select name from forward_agents where id = a.id_forward_agents) as NAME_FORWARD_AGENTS\n"
    ",(select name from std_waybills where id = a.id_std_waybills) as NAME_STD_WAYBILL\n"
    ",(select sum(summ) from waybill_rows where id_waybills = a.id) as SUMMARY\n"
    ",(select count(*) from waybill_rows where id_waybills = a.id) as CNT_DOCS\n"
    ",(select sum(cnt_full_boxes) from waybill_rows where id_waybills = a.id) as CNT_FULL_BOXES\n"
    "from waybills a\n"
    "where 1=1 ");
const QString kMinDate = QStringLiteral("and Date_Doc>=:MinDateDoc ");
const QString kMaxDate = QStringLiteral("and Date_Doc<=:MaxDateDoc ");
const QString kAgent = QStringLiteral("and id_forward_agents=:ID_FORWARD_AGENTS ");
const QString kOrder = QStringLiteral("\norder by a.date_doc,a.number_doc");

} // namespace

void SpWayBillsTotals::Add(const DataSet &ds)
{
    const Field *s = ds.FieldByName(QStringLiteral("SUMMARY"));
    const Field *c = ds.FieldByName(QStringLiteral("CNT_DOCS"));
    if (!s->IsNull())
        Summary += s->AsCurrency();
    if (!c->IsNull())
        CntDocs += c->AsLargeInt();
}

Currency SpWayBillsTotals::Average(Currency sum, int sheets)
{
    // Goes through double and back: 100.00 over 8 sheets gives 12.50.
    return sheets > 0 ? Currency::fromDouble(sum.toDouble() / sheets) : Currency();
}

QString SpWayBillsSQL(const SpWayBillsFilter &filter)
{
    // The base text ends in "where 1=1 ", so every optional condition can start with "and",
    // whichever of them are present.
    QString sql = kSelect;
    if (filter.MinDate != 0)
        sql += kMinDate;
    if (filter.MaxDate != 0)
        sql += kMaxDate;
    if (filter.IDForwardAgent != 0)
        sql += kAgent;
    return sql + kOrder;
}

std::vector<Variant> SpWayBillsParams(const SpWayBillsFilter &filter)
{
    // Values are positional here, so they must be pushed in the order in which SpWayBillsSQL
    // appends its conditions. Dates lose their time part: 45000.75 is passed as 45000.
    std::vector<Variant> p;
    if (filter.MinDate != 0)
        p.push_back(Variant::fromDateTime(std::floor(filter.MinDate)));
    if (filter.MaxDate != 0)
        p.push_back(Variant::fromDateTime(std::floor(filter.MaxDate)));
    if (filter.IDForwardAgent != 0)
        p.push_back(Variant(filter.IDForwardAgent));
    return p;
}

void SetupSpWayBillsThread(TDBThread &thread, const SpWayBillsFilter &filter, SpWayBillsTotals *totals)
{
    thread.SQLText = SpWayBillsSQL(filter);
    if (filter.MinDate != 0)
        thread.SetParam(QStringLiteral("MinDateDoc"), Variant::fromDateTime(std::floor(filter.MinDate)));
    if (filter.MaxDate != 0)
        thread.SetParam(QStringLiteral("MaxDateDoc"), Variant::fromDateTime(std::floor(filter.MaxDate)));
    if (filter.IDForwardAgent != 0)
        thread.SetParam(QStringLiteral("ID_FORWARD_AGENTS"), Variant(filter.IDForwardAgent));
    // The callback keeps the bare pointer, so the totals object must outlive the thread's run.
    // Nothing is reset here, so sums continue from whatever it already holds.
    if (totals)
        thread.OnPostRecord = [totals](TDBThread *, DataSet *ds) { totals->Add(*ds); };
}

void ReadSpWayBills(MemDataSet &dest, const SpWayBillsFilter &filter, fb::Database *db, SpWayBillsTotals &totals)
{
    uib::UIBReadQueryDB(&dest, SpWayBillsSQL(filter), SpWayBillsParams(filter), db);
    // Starts from zero, so reading again into the same totals does not add to the earlier sums.
    totals = SpWayBillsTotals();
    for (dest.First(); !dest.Eof(); dest.Next())
        totals.Add(dest);
    dest.First();
}
