// The register windows' work on volume, each against its bare yardstick in the same run.
// 1. The KKM awaiting-withdrawal register of 20,000 entries served by the local stand-in of the
//    marking service in 200 pages, read by the page loop into its table, against the same pages
//    fetched with MDLPQueryString and parsed with QJsonDocument into a MemDataSet with plain
//    appends. Target: at most 1.5 x.
// 2. The four selection rules of the register of our marks over 100,000 listed rows against a
//    bare loop reading the same columns of the same table. Target: at most 2 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "BestOfThree.h"
#include "MDLPOurMarks.h"
#include "MDLPSuspended.h"
#include "MDLPUtilsUnit.h"
#include "MarkingBench.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cstdio>

namespace {

// The entries are served as kEntries / kPage whole pages (20000 / 100 = 200), so kEntries has to
// stay a multiple of kPage for the pages to add up to "total".
const int kEntries = BenchSize(20000, 500), kPage = 100, kRows = BenchSize(100000, 1000);
const QString kPath = QStringLiteral("reestr/sgtin/kkt/awaiting-withdrawal/filter");

// Builds page p with entries p * kPage up to, but not including, (p + 1) * kPage. The day is 1 + k
// % 28, which stays valid in any month: entry 130 on page 1 gets 2024-03-19.
QByteArray page(int p)
{
    QJsonArray entries;
    for (int k = p * kPage; k < (p + 1) * kPage; ++k)
        entries.append(QJsonObject{{"sgtin", QStringLiteral("04601234567893%1").arg(k, 13, 10, QLatin1Char('0'))},
                                   {"sold_type", "0"},
                                   {"status", "1"},
                                   {"op_date", QStringLiteral("2024-03-%1T10:00:00Z").arg(1 + k % 28, 2, 10, QLatin1Char('0'))},
                                   {"inn", "7701000000"},
                                   {"price", 12345},
                                   {"vat_value", 1122},
                                   {"sold_part", "1/1"},
                                   {"device_id", "DEV-1"},
                                   {"subject_id", "P-OUR"},
                                   {"xml_document_id", "X-1"},
                                   {"last_check_status", QJsonObject{{"date", "2024-03-02"}, {"violation_reasons", QJsonArray{1, 8}}}}});
    return QJsonDocument(QJsonObject{{"total", kEntries}, {"entries", entries}}).toJson(QJsonDocument::Compact);
}

} // namespace

// Part 1 compares two ways of filling a table from the same scripted pages, part 2 two ways of
// counting selected rows in one shared table. In both, each side returns a count, so SameSides can
// check that the sides did equal work.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MarkingBench::PrepareProcess();
    BenchDatabase base(false);
    MarkingBench marking(base.Module().GetFibDB());
    MdlpStandIn &service = marking.Service;
    const qint64 org = marking.Org;
    marking.Token();
    std::vector<QByteArray> pages;
    for (int p = 0; p < kEntries / kPage; ++p)
        pages.push_back(page(p));
    // Both sides call this at the start of each run, so its cost falls on both and each run has a
    // full set of answers scripted for it.
    auto script = [&] {
        for (const QByteArray &p : pages) {
            StandInAnswer a;
            a.Body = p;
            service.Script(QStringLiteral("/api/v1/") + kPath, a);
        }
    };

    // 1. Our page loop against the bare fetch and parse.
    MemDataSet table;
    // A new page loop is made for each run, while the table is reused; its record count is read
    // after the run.
    auto ours = [&] {
        script();
        TMDLPRegisterPages pagesRun(TMDLPSuspendedKind::KKM);
        pagesRun.Run(QString(), org, table, nullptr);
    };
    MemDataSet bareTable;
    auto bare = [&] {
        script();
        // The table is reused between runs, so the old fields and definitions go first; otherwise
        // the names below would be added to those of the previous run.
        bareTable.Close();
        bareTable.ClearFields();
        bareTable.GetFieldDefs().Clear();
        // The position of a name here is also its field index in the copying loop below, so the
        // definitions must be added in this order.
        const char *names[] = {"sgtin", "sold_type", "status", "op_date", "inn", "price", "vat_value", "sold_part", "device_id",
                               "subject_id", "xml_document_id"};
        for (const char *n : names)
            bareTable.GetFieldDefs().Add(QString::fromLatin1(n), ftWideString, 100);
        bareTable.SetLogChanges(false);
        bareTable.CreateDataSet();
        // The number of entries received so far doubles as the next start_from. With 20,000
        // entries the requests run from 0 to 19900 in steps of 100.
        for (int received = 0; received < kEntries;) {
            QString answer;
            MDLPQueryString(QStringLiteral("POST"), kPath,
                            QStringLiteral("{\"filter\":{},\"start_from\":%1,\"count\":100}").arg(received), answer, false, false, 0,
                            nullptr, QStringLiteral("AWAITING_WITHDRAWAL"), QStringList(), org);
            const QJsonArray entries = QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("entries")).toArray();
            for (const QJsonValue &e : entries) {
                const QJsonObject o = e.toObject();
                bareTable.Append();
                for (int k = 0; k < int(std::size(names)); ++k) {
                    const QJsonValue v = o.value(QLatin1String(names[k]));
                    // A name absent from the entry leaves its field unset. Numbers need their own
                    // branch because toString() on a JSON number gives an empty string; the price
                    // 12345 is stored as the text "12345".
                    if (!v.isUndefined())
                        bareTable.Fields(k)->SetValue(Variant(v.isDouble() ? QString::number(v.toInteger()) : v.toString()));
                }
                bareTable.Post();
            }
            received += int(entries.size());
        }
    };
    // The first run of each side is done outside the measurement.
    ours(); // warm both sides once
    bare();
    SameSides("KKM awaiting withdrawal, 20,000", BestOfThree("KKM awaiting withdrawal, 20,000", 1.5, [&] { ours(); return table.RecordCount(); },
                [&] { bare(); return bareTable.RecordCount(); }));

    // 2. The selection rules over 100,000 rows against a bare loop over the same columns.
    MemDataSet list;
    // The order fixes the indexes used below: 1 is the package, 2 the expiry date, 3 the cash
    // reason.
    for (const char *n : {"sgtin", "pack3_id", "expiration_date", "out_invoices_doc_reason_iscash"})
        list.GetFieldDefs().Add(QString::fromLatin1(n), ftWideString, 50);
    list.SetLogChanges(false);
    list.CreateDataSet();
    for (int k = 0; k < kRows; ++k) {
        list.Append();
        list.Fields(0)->SetValue(Variant(QStringLiteral("S%1").arg(k)));
        // Rows divisible by 3 stay without a package; the others share one per group of seven. Of
        // rows 14 to 20, the five rows 14, 16, 17, 19 and 20 get the package ending in 00002,
        // which gives the first-in-package rule repeats to drop.
        if (k % 3)
            list.Fields(1)->SetValue(Variant(QStringLiteral("0460000000000%1").arg(k / 7, 5, 10, QLatin1Char('0'))));
        // Every fifth row, starting with row 0, gets the earlier date, which is already past on
        // the day used below.
        list.Fields(2)->SetValue(Variant(k % 5 ? QStringLiteral("2026-05-31") : QStringLiteral("2023-01-31")));
        if (k % 4 == 0)
            list.Fields(3)->SetValue(Variant(QStringLiteral("V")));
        list.Post();
    }
    // A fixed day between the two expiry dates keeps the selection the same whenever the benchmark
    // is run.
    const DateTime today = dt::EncodeDate(2024, 3, 1);
    size_t selected = 0, bareSelected = 0;
    // The total is reset on entry because the measurement repeats the call; it adds up the sizes
    // of four separate selections, so a row matching several rules counts several times.
    auto rules = [&] {
        selected = 0;
        for (TMDLPSelectRule r : {TMDLPSelectRule::CashReason, TMDLPSelectRule::Expired, TMDLPSelectRule::InSSCC,
                                  TMDLPSelectRule::FirstInSSCC})
            selected += MDLPSelectByRule(list, r, today).size();
    };
    // Makes one pass per rule, as the four separate selections are four calls. The fields are
    // looked up once before the loops, and the set of seen packages starts empty on each call.
    auto bareRules = [&] {
        bareSelected = 0;
        Field *cash = list.Fields(3), *expiry = list.Fields(2), *sscc = list.Fields(1);
        QSet<QString> seen;
        for (int rule = 0; rule < 4; ++rule)
            for (list.First(); !list.Eof(); list.Next()) {
                switch (rule) {
                case 0: bareSelected += !cash->AsString().isEmpty(); break;
                case 1: {
                    const QString e = expiry->AsString();
                    // The empty check comes first, so a blank date is never parsed. The comparison
                    // is strict: a mark expiring today is not counted.
                    bareSelected += !e.isEmpty() && today > StrToDateTimeProtected(e);
                    break;
                }
                case 2: bareSelected += !sscc->AsString().isEmpty(); break;
                default: {
                    const QString s = sscc->AsString();
                    // Only the first row of each package counts: in the group of rows 14 to 20
                    // that is row 14.
                    if (!s.isEmpty() && !seen.contains(s)) {
                        seen.insert(s);
                        ++bareSelected;
                    }
                }
                }
            }
    };
    // For 100,000 rows the bare loop gives 25,000 with a cash reason, 20,000 expired, 66,666 in a
    // package and 14,286 first in theirs, 125,952 together. The rules have to reach the same sum.
    SameSides("four selection rules, 100,000 rows", BestOfThree("four selection rules, 100,000 rows", 2.0, [&] { rules(); return int(selected); },
                [&] { bareRules(); return int(bareSelected); }));
    return SidesExit();
}
