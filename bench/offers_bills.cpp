// Commercial offers and bills for payment on volume: the register of 10,000 offers of 20 lines
// each (names, counts and sums per offer) read into memory against the same statement fetched
// bare (target at most 1.3 x); saving a new offer of 1,000 lines against the bare header and line
// statements in one transaction (target at most 1.5 x); the list of 20,000 bills with its five
// running sums against the same statement fetched bare (target at most 1.3 x). Processor time,
// best of three.
#include "BareFetch.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "BillsList.h"
#include "CommercialOffer.h"
#include "CommercialOfferList.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>

namespace {

// Fills a fresh bench database with offers and bills, then runs three comparisons one after
// another, each pairing a lambda that goes through the program's own code with one that runs plain
// statements. Both lambdas of a pair return a row count; BestOfThree times them against the given
// ratio, and its result goes to SameSides. For the two lists the bare side takes its text and
// parameters from the same query builder and filter as the program's side, so both run one
// statement. main doesn't stop at a failed comparison: the exit status is taken from SidesExit
// once all three are done.
const int kOffers = BenchSize(10000, 200), kOfferLines = 20, kSaveLines = BenchSize(1000, 100), kBills = BenchSize(20000, 300);

// Splits the query's name and value pairs into two parallel lists: names[i] belongs to the i-th
// returned value. Names are appended and the list is not cleared first, so the caller must pass an
// empty one or the positions no longer match.
std::vector<Variant> paramValues(const std::vector<std::pair<QString, Variant>> &p, QStringList &names)
{
    std::vector<Variant> v;
    for (const auto &[n, value] : p) {
        names << n;
        v.push_back(value);
    }
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase bench(false);
    fb::Database *db = bench.Module().GetDB();
    const qint64 client = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('Клиент') returning id"), {}, db).toInt64();
    const qint64 storage =
        uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"), {}, db).toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block (c bigint = :c, s bigint = :s) as declare i integer = 0; declare k integer; "
                                   "declare id bigint; begin while (i < %1) do begin "
                                   "insert into commercial_offers (id_orgs, id_storage, date_doc, days_end) values (:c, :s, "
                                   "dateadd(mod(:i, 300) day to date '2023-06-01'), 30) returning id into :id; k = 0; "
                                   "while (k < %2) do begin insert into commercial_offers_rows (id_commercial_offers, name, "
                                   "quantity, quantity_dnmr, price, nds) values (:id, 'Товар ' || :k, 1 + :k, 2, 10.25 + :k, 10); "
                                   "k = k + 1; end i = i + 1; end end")
                        .arg(kOffers)
                        .arg(kOfferLines),
                    {client, storage}, db);
    // The remainders by 5, 3 and 4 mix the bill states in a pattern that repeats every 60 bills.
    // Bill 0 has no shelf life but has both payment and shipment dates; bill 7 has a shelf life
    // and neither date. The second line leaves quantity_dnmr out, so the column's default applies
    // to it.
    uib::UIBExecSQL(QStringLiteral("execute block (c bigint = :c, s bigint = :s) as declare i integer = 0; declare id bigint; "
                                   "begin while (i < %1) do begin insert into out_reserve (date_doc, number_doc, id_orgs, "
                                   "id_storage, shelf_life, date_pay, date_shipment) values (dateadd(mod(:i, 300) day to "
                                   "date '2023-06-01'), :i, :c, :s, iif(mod(:i, 5) = 0, null, date '2024-03-01'), "
                                   "iif(mod(:i, 3) = 0, date '2024-02-01', null), iif(mod(:i, 4) = 0, date '2024-02-01', null)) "
                                   "returning id into :id; insert into out_reserve_rows (id_out_reserve, quantity, "
                                   "quantity_dnmr, price, nds) values (:id, 3, 2, 99.99, 10); insert into out_reserve_rows "
                                   "(id_out_reserve, quantity, price, nds) values (:id, 1, 12.5, 20); i = i + 1; end end")
                        .arg(kBills),
                    {client, storage}, db);

    // One filter object serves both the statement built here and the timed read below; a change
    // made for one side only would compare different selections.
    const TCommercialOfferListFilter offerFilter;
    const TCommercialOfferListQuery oq = CommercialOfferListQuery(offerFilter);
    QStringList offerNames;
    const std::vector<Variant> offerValues = paramValues(oq.Params, offerNames);
    // Measured before the saving comparison, which adds offers of its own and would make this
    // register longer than the filled volume.
    SameSides("offer register (10,000 offers)", BestOfThree(
        "offer register (10,000 offers)", 1.3,
        [&] {
            // A new dataset for each call, so no round starts with the rows of the one before.
            MemDataSet ds;
            ReadCommercialOfferList(ds, offerFilter, db);
            return ds.RecordCount();
        },
        [&] { return FetchBare(db, oq.SQL, offerNames, offerValues, QStringLiteral("SUMMARY")).first; }));

    SameSides("new offer of 1,000 lines saved", BestOfThree(
        "new offer of 1,000 lines saved", 1.5,
        [&] {
            // Every round builds and saves another document, so the time covers appending and
            // storing the lines as well as SaveDoc.
            TCommercialOffer o(db);
            // Answers with a default price record without touching the database; the lines get
            // their price and tax rate by hand below.
            o.Lookup = [](const QString &, const QString &, DateTime) { return RegistryPriceREC(); };
            o.Open(0);
            o.Header.IDOrgs = client;
            for (int i = 0; i < kSaveLines; ++i) {
                TOfferLine &l = o.AppendLine();
                l.NAME = QStringLiteral("Строка %1").arg(i);
                l.SetQuantityString(QStringLiteral("3/2"));
                l.PRICE = Variant(Currency::fromDouble(12.5 + i));
                l.NDS = Variant(10);
                // Comes after the fields are filled in, as it stores the current line with the
                // values it has by then.
                o.Store(o.Current);
            }
            o.SaveDoc();
            return int(o.Lines.size());
        },
        [&] {
            // The header and all lines share this one transaction and its single commit; a commit
            // per line would make the bare side slower and the ratio flattering.
            fb::WorkScope work(db, true);
            const qint64 id = fb::QueryValue(work.transaction(),
                                             QStringLiteral("insert into commercial_offers (id_orgs, date_doc) values (:o, "
                                                            "current_date) returning id"),
                                             {client})
                                  .toInt64();
            // The text is set once outside the loop and only the three parameters change per line.
            // Each execution is closed before the next one starts.
            fb::Statement q(nullptr, work.transaction());
            q.SetSQL(QStringLiteral("insert into commercial_offers_rows (id_commercial_offers, name, quantity, quantity_dnmr, "
                                    "price, nds) values (:h, :n, 3, 2, :p, 10) returning id"));
            for (int i = 0; i < kSaveLines; ++i) {
                q.SetParam(QStringLiteral("h"), Variant(id));
                q.SetParam(QStringLiteral("n"), Variant(QStringLiteral("Строка %1").arg(i)));
                q.SetParam(QStringLiteral("p"), Variant(Currency::fromDouble(12.5 + i)));
                q.Execute();
                q.Close();
            }
            work.Commit();
            return kSaveLines;
        }));

    const TBillsFilter billFilter;
    const TBillsQuery bq = BillsListQuery(billFilter);
    QStringList billNames;
    const std::vector<Variant> billValues = paramValues(bq.Params, billNames);
    SameSides("bill list with sums (20,000 bills)", BestOfThree(
        "bill list with sums (20,000 bills)", 1.3,
        [&] {
            MemDataSet ds;
            TBillsTotals t;
            // The fixed date keeps the run independent of the current day. It falls nine days
            // after the shelf life of the filled bills, 2024-03-01.
            ReadBillsList(ds, billFilter, db, t, dt::EncodeDate(2024, 3, 10));
            return ds.RecordCount();
        },
        [&] { return FetchBare(db, bq.SQL, billNames, billValues, QStringLiteral("SUMMARY")).first; }));
    return SidesExit();
}
