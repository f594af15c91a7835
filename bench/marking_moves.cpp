// The full unpacking (912) of a box of 2,000 SGTINs whose contents the local stand-in of the
// marking service serves in pages of 100: the sender asks the hierarchy, writes the 2,000 child
// marks under the stored package mark in one unit of work and sends the document; against, in
// the same run, the bare work of the same pages parsed with QJsonDocument and 2,000 inserts
// through one prepared statement in one transaction. Target: at most 3 x the bare work.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FbStatement.h"
#include "MDLPOutcomeMoves.h"
#include "MarkingBench.h"
#include "StoredValues.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QStringList>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// The page count is kCodes / kPage in whole numbers (2000 / 100 = 20), so keep kCodes a multiple
// of kPage; otherwise the tail would get no page while "total" still counted it.
const int kCodes = BenchSize(2000, 200), kPage = 100;
const QString kBox = QStringLiteral("046012345678901234");

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// An incoming row of the storage; with a stored package mark of the box when asked.
qint64 makeRow(fb::Database *db, qint64 storage, qint64 goods, bool package)
{
    // Each call makes its own invoice, so the marks of the two sides hang on separate rows and can
    // be counted apart.
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) values (1, "
                                                      "'2024-03-01', :s) returning id"),
                                       {Variant(storage)}, db)
                           .toInt64();
    const qint64 row = uib::UIBExecSQL(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, nds, price, quantity, "
                                                      "quantity_dnmr) values (:i, :g, 10, 110, 1, 1) returning id"),
                                       {Variant(inv), Variant(goods)}, db)
                           .toInt64();
    // The package mark carries the box number and leaves sgtin null. That null is what keeps it
    // out of the stored codes counted at the end.
    if (package)
        uib::UIBExecSQL(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, boxnumber, gtin, seria, price, summary_nds) "
                                       "values (:r, :b, '04601234567893', 'S-1', 110, 10)"),
                        {Variant(row), Variant(kBox)}, db);
    return row;
}

} // namespace

// Prepares the rows, the pages and the service's answers first, then times the unpacking and the
// bare inserts one after the other, once each. The exit code depends on the stored codes; the time
// ratio is only printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MarkingBench::PrepareProcess();
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();

    MarkingBench marking(db);
    MdlpStandIn &service = marking.Service;
    const qint64 storage = marking.Place("P-OUR", nullptr, marking.Org);
    const qint64 goods =
        uib::UIBExecSQL(QStringLiteral("insert into goods (code, name, nds) values ('G1', 'Товар', 10) returning id"), {}, db).toInt64();
    // Only the unpacking side gets a package mark, since its children are to point at one. The
    // bare side writes a null parent and needs none.
    const qint64 unpackRow = makeRow(db, storage, goods, true);
    const qint64 bareRow = makeRow(db, storage, goods, false);
    marking.Token();

    // The pages are built once and used twice: as the service's answers to the unpacking and as
    // the bytes the bare side parses. Code k is padded to 13 digits, so page 1 begins with
    // 04601234567893 followed by 0000000000100.
    std::vector<QByteArray> pages;
    for (int p = 0; p < kCodes / kPage; ++p) {
        QJsonArray entries;
        for (int k = p * kPage; k < (p + 1) * kPage; ++k)
            entries.append(QJsonObject{{"sgtin", QStringLiteral("04601234567893%1").arg(k, 13, 10, QLatin1Char('0'))},
                                       {"status", "in_circulation"}, {"sys_id", "P-OUR"},
                                       {"last_tracing_op_date", "2024-02-21T09:30:00Z"}});
        // "total" is the size of the whole box, not of this page, so it is the same on all pages.
        pages.push_back(QJsonDocument(QJsonObject{{"total", kCodes}, {"entries", entries}}).toJson(QJsonDocument::Compact));
    }
    const QString path = QStringLiteral("/api/v1/reestr/sscc/") + kBox;
    StandInAnswer hierarchy;
    // The box stands in its own "down" list with nothing in "up", so the answer describes a box
    // that lies in no other package.
    hierarchy.Body = QJsonDocument(QJsonObject{{"up", QJsonArray{}},
                                               {"down", QJsonArray{QJsonObject{{"sscc", kBox},
                                                                               {"release_date", "2024-01-10T09:00:00Z"},
                                                                               {"system_subj_id", "P-OUR"}}}}})
                         .toJson(QJsonDocument::Compact);
    service.Script(path + QStringLiteral("/hierarchy"), hierarchy);
    // One answer is scripted per page, in page order, under the same path; 2,000 codes make 20
    // answers.
    for (const QByteArray &p : pages) {
        StandInAnswer a;
        a.Body = p;
        service.Script(path + QStringLiteral("/sgtins"), a);
    }

    QElapsedTimer t;
    t.start();
    // The measured time includes the requests to the local service, while the bare side starts
    // from pages already in memory.
    MDLPUnpack912(marking.Org, kBox, false);
    const double unpack = seconds(t);

    t.restart();
    {
        // The inner block ends the statement and the scope before the clock is read, so closing
        // them counts as bare work along with the commit.
        fb::WorkScope scope(db, true);
        fb::Statement ins(nullptr, scope.transaction());
        // The text is set once and only three values change per row. The constant part repeats the
        // package mark's gtin, seria and prices.
        ins.SetSQL(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows,boxnumber,sgtin,gtin,seria,price,summary_nds,"
                                  "id_parent) values (:r,:b,:s,'04601234567893','S-1',110,10,null) returning(id)"));
        for (const QByteArray &p : pages)
            for (const QJsonValue &e : QJsonDocument::fromJson(p).object().value(QStringLiteral("entries")).toArray()) {
                // Parameters are set by position in the order they appear in the text: 0 is :r, 1
                // is :b, 2 is :s.
                ins.SetParam(0, Variant(bareRow));
                ins.SetParam(1, Variant(kBox));
                ins.SetParam(2, Variant(e.toObject().value(QStringLiteral("sgtin")).toString()));
                ins.Execute();
            }
        scope.Commit();
    }
    const double bare = seconds(t);
    // The bare inserts store a null id_parent, so this counts just the marks written by the
    // unpacking.
    const qint64 children =
        uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_marks where id_parent is not null"), {}, db).toInt64();
    std::printf("child marks written: %lld\n", static_cast<long long>(children));
    std::printf("MDLPUnpack912: %.3f s\nbare:          %.3f s\nratio:         %.2f (target <= 3)\n", unpack, bare, unpack / bare);
    // Each side's row holds every code of the box once, read back.
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1)
        uib::UIBExecSQL(QStringLiteral("delete from in_invoices_marks where id = (select max(id) from in_invoices_marks)"), {}, db);
    // Reads one side's codes back as a single text of count, distinct count, smallest and largest
    // code, so two sides can be compared as strings.
    auto stored = [&](qint64 row) {
        return StoredValues(QStringLiteral("select count(*), count(distinct sgtin), min(sgtin), max(sgtin) "
                                                                  "from in_invoices_marks where id_in_invoices_rows = :r and "
                                                                  "sgtin is not null"),
                                                   {Variant(row)}, db);
    };
    const QString mine = stored(unpackRow), theirs = stored(bareRow);
    // Equality alone would also hold if both sides had stored the same wrong number. The prefix,
    // "2000 2000 " for 2,000 codes, requires the full count and, through the distinct count, no
    // duplicates; arg() fills both %1 marks.
    const bool same = mine == theirs && mine.startsWith(QStringLiteral("%1 %1 ").arg(kCodes));
    std::printf("stored codes (count, distinct, first, last): unpack %s, bare %s%s\n", qPrintable(mine), qPrintable(theirs),
                same ? "  (the same)" : "  DIFFERENT");
    return same ? 0 : 1;
}
