// Our SGTIN register read with our marks: 10,000 SGTINs served by the local stand-in of the
// marking service in pages of 100, against the bare work in the same run (the same 100 answers
// parsed with QJsonDocument and the our-marks statement run once per SGTIN through one prepared
// statement). Target: at most 1.5 x the bare work.
// Second line: the reverse acceptance (416) of an incoming invoice of 5,000 marks against the
// bare SQL of its selection, 5,000 history inserts and 5,000 mark updates in one transaction.
// Target: at most 3 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "MDLPOutcome.h"
#include "MDLPOutcomeAccept.h"
#include "MDLPRegisters.h"
#include "MarkingBench.h"
#include "MemDataSet.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

const int kCodes = BenchSize(10000, 500), kPage = 100, kMarks = BenchSize(5000, 200);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

QString code(int tag, int n) { return QStringLiteral("04601234567893%1").arg(tag * 1000000 + n, 13, 10, QLatin1Char('0')); }

// An incoming invoice of the storage with one row of count marks (codes of the tag).
qint64 makeInvoice(fb::Database *db, qint64 storage, qint64 supplier, qint64 goods, int tag, int count)
{
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, "
                                                      "regdt_created) values (1, '2024-03-01', :s, :o, '2024-03-01 10:00:00') "
                                                      "returning id"),
                                       {Variant(storage), Variant(supplier)}, db)
                           .toInt64();
    const qint64 card =
        uib::UIBExecSQL(QStringLiteral("insert into cards (id_goods, ismarking) values (:g, 1) returning id"), {Variant(goods)}, db)
            .toInt64();
    const qint64 row = uib::UIBExecSQL(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, price, "
                                                      "quantity, quantity_dnmr) values (:i, :g, :c, 10, 110, :n, 1) returning id"),
                                       {Variant(inv), Variant(goods), Variant(card), Variant(count)}, db)
                           .toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block (r bigint = :r, tag integer = :t, n integer = :n) as declare k integer = 0; "
                                   "begin while (k < n) do begin insert into in_invoices_marks (id_in_invoices_rows, sgtin) values "
                                   "(:r, '04601234567893' || lpad(:tag * 1000000 + :k, 13, '0')); k = k + 1; end end"),
                    {Variant(row), Variant(tag), Variant(count)}, db);
    return inv;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MarkingBench::PrepareProcess();
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();

    MarkingBench marking(db);
    MdlpStandIn &service = marking.Service;
    const qint64 org = marking.Org;
    auto place = [&](const char *p, const char *sys, qint64 parent) { return marking.Place(p, sys, parent); };
    const qint64 storage = place("P-OUR", nullptr, org);
    const qint64 supplier = place("P-SUP", "SYS-SUP", 0);
    const qint64 goods =
        uib::UIBExecSQL(QStringLiteral("insert into goods (code, name, nds) values ('G1', 'Товар', 10) returning id"), {}, db).toInt64();
    makeInvoice(db, storage, supplier, goods, 1, kCodes);
    const qint64 sent = makeInvoice(db, storage, supplier, goods, 2, kMarks);
    const qint64 bare = makeInvoice(db, storage, supplier, goods, 3, kMarks);
    marking.Token();

    // The pages of the register, the same for both sides.
    std::vector<QByteArray> pages;
    for (int p = 0; p < kCodes / kPage; ++p) {
        QJsonArray entries;
        for (int k = p * kPage; k < (p + 1) * kPage; ++k)
            entries.append(QJsonObject{{"sgtin", code(1, k)}, {"gtin", "04601234567893"}, {"status", "in_circulation"},
                                       {"sys_id", "P-OUR"}, {"batch", "B1"}, {"expiration_date", "2026-05-31T00:00:00Z"}});
        pages.push_back(QJsonDocument(QJsonObject{{"total", kCodes}, {"entries", entries}}).toJson(QJsonDocument::Compact));
    }
    for (const QByteArray &p : pages) {
        StandInAnswer a;
        a.Body = p;
        service.Script(QStringLiteral("/api/v1/reestr/sgtin/filter"), a);
    }

    // The bare work: the answers parsed and the statement run per SGTIN. Run once untimed first,
    // so that neither side reads the lots and marks from a cold cache.
    int found = 0;
    auto bareRegister = [&] {
        found = 0;
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(MDLPOurMarksSQL());
        for (const QByteArray &p : pages) {
            const QJsonArray entries = QJsonDocument::fromJson(p).object().value(QStringLiteral("entries")).toArray();
            for (const QJsonValue &e : entries) {
                const QJsonObject o = e.toObject();
                q.SetParam(QStringLiteral("SGTIN"), Variant(o.value(QStringLiteral("sgtin")).toString()));
                q.SetParam(QStringLiteral("SYS_ID"), Variant(o.value(QStringLiteral("sys_id")).toString()));
                q.Execute();
                found += !q.Eof() && q.HasRow();
                q.closeCursor();
            }
        }
    };
    bareRegister();
    // Three rounds, the call and the bare work taken in turn; each keeps its best round (the
    // machine is shared).
    auto script = [&] {
        for (const QByteArray &p : pages) {
            StandInAnswer a;
            a.Body = p;
            service.Script(QStringLiteral("/api/v1/reestr/sgtin/filter"), a);
        }
    };
    QElapsedTimer t;
    double registerTime = 1e9, registerBare = 1e9, registerCpu = 1e9, bareCpu = 1e9, plainTime = 1e9;
    MemDataSet rows;
    for (int round = 0; round < 3; ++round) {
        if (round > 0)
            script();
        rows.Close();
        int total = 0, kept = 0, loaded = 0;
        t.start();
        CpuTimer cpu;
        MDLPGetSGTINS(QStringLiteral("\"status\":[]"), 0, true, nullptr, total, kept, loaded, nullptr, &rows, 0, org);
        registerTime = std::min(registerTime, seconds(t));
        registerCpu = std::min(registerCpu, cpu.seconds());
        t.restart();
        cpu.restart();
        bareRegister();
        registerBare = std::min(registerBare, seconds(t));
        bareCpu = std::min(bareCpu, cpu.seconds());
        // The same call without our marks: the transport and the rows alone.
        script();
        MemDataSet plain;
        t.restart();
        MDLPGetSGTINS(QStringLiteral("\"status\":[]"), 0, false, nullptr, total, kept, loaded, nullptr, &plain, 0, org);
        plainTime = std::min(plainTime, seconds(t));
    }
    std::printf("best of three rounds; processor time: call %.3f s, bare %.3f s (ratio %.2f)\n", registerCpu, bareCpu,
                registerCpu / bareCpu);

    std::printf("register: %d rows read (%d with our marks in the bare run)\n", rows.RecordCount(), found);
    SameSides("register rows against the codes served", rows.RecordCount(), kCodes);
    SameSides("register codes with our marks (bare) against the codes of our invoice", found, kCodes);
    std::printf("MDLPGetSGTINS: %.3f s\nbare:          %.3f s\nratio:         %.2f (target <= 1.5)\n", registerTime, registerBare,
                registerTime / registerBare);
    std::printf("without our marks: %.3f s (the transport and the rows)\nour marks in the call: %.3f s, ratio to bare: %.2f\n",
                plainTime, registerTime - plainTime, (registerTime - plainTime) / registerBare);

    t.restart();
    const QString docId = MDLPOutcome416(sent, true, false, false, true);
    const double senderTime = seconds(t);
    const double bareTime =
        marking.BareNotes(MDLPIncomeMarksSQL(true, false, QString(), true, true, false), bare, false, QStringLiteral("416"), 1);
    const qint64 noted = uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_marks_io where document_id = :d"),
                                              {Variant(docId)}, db)
                             .toInt64();
    std::printf("marks: %d, noted by the sender: %lld\n", kMarks, static_cast<long long>(noted));
    SameSides("marks noted by the sender", noted, kMarks);
    std::printf("MDLPOutcome416: %.3f s\nbare SQL:       %.3f s\nratio:          %.2f (target <= 3)\n", senderTime, bareTime,
                senderTime / bareTime);
    return SidesExit();
}
