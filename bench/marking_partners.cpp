// Our places of activity in MDLP: 5,000 places served by the local stand-in in pages of 1,000,
// read through MdlpBranches::LoadPlaces (the request loop, the checks of every entry, the list
// and the bound storages), against the bare fetch of the same pages with MDLPQueryString and
// their parse with QJsonDocument into a MemDataSet, in the same run. Target: within 1.5 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "MDLPUtilsUnit.h"
#include "MarkingBench.h"
#include "MdlpBranches.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <vector>

namespace {

// The place count must stay a multiple of kPage: main builds kPlaces / kPage pages with integer
// division, while the bare loop asks for a page at each step of kPage below kPlaces. With 5,500
// places it would make six requests for five scripted pages.
const int kPlaces = BenchSize(5000, 1000), kPage = 1000;

// Builds the body for the places from index from on. An id is the index padded to 14 digits, so 42
// becomes 00000000000042, and main binds places by the same format. Indexes divisible by 7 get
// status 2, the others 1.
QByteArray page(int from)
{
    QJsonArray a;
    for (int k = from; k < qMin(kPlaces, from + kPage); ++k)
        a.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("%1").arg(k, 14, 10, QLatin1Char('0'))},
                             {QStringLiteral("federal_subject_code"), QStringLiteral("77")},
                             {QStringLiteral("federal_subject_name"), QStringLiteral("Москва")},
                             {QStringLiteral("org_name"), QStringLiteral("ООО Аптека")},
                             {QStringLiteral("status"), k % 7 ? 1 : 2},
                             {QStringLiteral("address"), QJsonObject{{QStringLiteral("houseguid"), QStringLiteral("HG-%1").arg(k)},
                                                                     {QStringLiteral("address_description"),
                                                                      QStringLiteral("г. Москва, ул. Тверская, д. %1").arg(k)}}}});
    // The total is the count over all pages, not the size of this one.
    return QJsonDocument(QJsonObject{{QStringLiteral("total"), kPlaces}, {QStringLiteral("entries"), a}}).toJson(QJsonDocument::Compact);
}

// Queues one answer per page, in page order. Both sides call it before each pass, ahead of
// starting their clock.
void script(MdlpStandIn &service, const std::vector<QByteArray> &pages)
{
    for (const QByteArray &p : pages) {
        StandInAnswer a;
        a.Body = p;
        service.Script(QStringLiteral("/api/v1/reestr/branches/filter"), a);
    }
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MarkingBench::PrepareProcess();
    BenchDatabase base;
    fb::Database *db = base.Module().GetFibDB();
    MarkingBench bench(db);
    bench.Token();
    // Binds every tenth place, 500 of 5,000, which is the bound count printed at the end. The
    // temporary byte array lives until the call returns, so its pointer is valid throughout.
    for (int k = 0; k < kPlaces; k += 10)
        bench.Place(QStringLiteral("%1").arg(k, 14, 10, QLatin1Char('0')).toLatin1().constData(), nullptr, 0);
    // The bodies are built once, ahead of both clocks, so generating the JSON counts for neither
    // side.
    std::vector<QByteArray> pages(kPlaces / kPage);
    for (int p = 0; p < kPlaces / kPage; ++p)
        pages[p] = page(p * kPage);

    MdlpBranches b;
    b.OrgID = bench.Org;
    auto timed = [&] {
        script(bench.Service, pages);
        QElapsedTimer t;
        t.start();
        b.LoadPlaces(true);
        return seconds(t);
    };
    // Holds the row count of the latest bare pass, for the checks after the timing.
    int bareRows = 0;
    auto bare = [&] {
        script(bench.Service, pages);
        QElapsedTimer t;
        t.start();
        MemDataSet ds;
        // The order here fixes the indexes used below: Fields(0) is the id and Fields(6) the
        // status.
        for (const char *f : {"ID", "federal_subject_code", "federal_subject_name", "org_name", "address_houseguid",
                              "address_description", "status"})
            ds.GetFieldDefs().Add(QLatin1String(f), ftString, 200);
        ds.SetLogChanges(false);
        ds.CreateDataSet();
        for (int from = 0; from < kPlaces; from += kPage) {
            QString answer;
            // The count of 1000 is written into the request text and has to change together with
            // kPage.
            MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/branches/filter"),
                            QStringLiteral("{\"filter\":{\"status\":1},\"start_from\":%1,\"count\":1000}").arg(from), answer, false,
                            false, 0, nullptr, QStringLiteral("BRANCH_FILTER"), {}, bench.Org);
            // An answer that doesn't parse gives an empty array here, so it adds no rows and shows
            // up as a shortfall in bareRows.
            const QJsonArray entries = QJsonDocument::fromJson(answer.toUtf8()).object().value(QStringLiteral("entries")).toArray();
            for (const QJsonValue &v : entries) {
                const QJsonObject e = v.toObject();
                const QJsonObject a = e.value(QStringLiteral("address")).toObject();
                ds.Append();
                ds.Fields(0)->SetValue(Variant(e.value(QStringLiteral("id")).toString()));
                ds.Fields(1)->SetValue(Variant(e.value(QStringLiteral("federal_subject_code")).toString()));
                ds.Fields(2)->SetValue(Variant(e.value(QStringLiteral("federal_subject_name")).toString()));
                ds.Fields(3)->SetValue(Variant(e.value(QStringLiteral("org_name")).toString()));
                ds.Fields(4)->SetValue(Variant(a.value(QStringLiteral("houseguid")).toString()));
                ds.Fields(5)->SetValue(Variant(a.value(QStringLiteral("address_description")).toString()));
                ds.Fields(6)->SetValue(Variant(QString::number(e.value(QStringLiteral("status")).toInt())));
                ds.Post();
            }
        }
        bareRows = ds.RecordCount();
        return seconds(t);
    };
    // One unmeasured pass of each side, so that first-use costs stay out of the sums.
    timed();
    bare();
    double l = 0, r = 0;
    // The sides alternate, so a slow spell of the machine tends to touch both. The ratio is taken
    // from the sums of three passes.
    for (int k = 0; k < 3; ++k) {
        l += timed();
        r += bare();
    }
    std::printf("places: %d (bound %d)\n", b.Places.RecordCount(), kPlaces / 10);
    SameSides("places of activity", b.Places.RecordCount(), bareRows);
    // Comparing the two sides alone would miss rows lost by both, so the bare count is also held
    // against the number served.
    SameSides("places of activity against the pages served", bareRows, kPlaces);
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "places of activity (x3)", l, r, l / r,
                l / r <= 1.5 ? "  within target" : "  ABOVE TARGET");
    return SidesExit();
}
