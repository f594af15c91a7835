// The EGAIS import of 200 supplier waybills of 50 positions with 6 excise stamps each (10,000
// register rows, 60,000 stamps) from the transport module's stand-in on 127.0.0.1, against the
// bare work of the same run: a GET of the list and of every document plus the same header, row
// and stamp inserts through statements prepared once. Target: within 2 x.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "EgaisDocs.h"
#include "EgaisImport.h"
#include "EgaisStandIn.h"
#include "EgaisTransport.h"
#include "UibHelpers.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const int kWaybills = BenchSize(200, 5), kPositions = BenchSize(50, 10), kStamps = 6;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Builds the XML of waybill n. Numbers are derived from n, the position and the stamp index, so
// the same n gives the same quantities, prices and stamps on every run.
QByteArray Waybill(int n)
{
    egaisdocs::Waybill w;
    w.Identity = QStringLiteral("WB-%1").arg(n);
    w.Number = QStringLiteral("N-%1").arg(n);
    w.Positions.clear();
    for (int p = 0; p < kPositions; ++p) {
        egaisdocs::Position pos;
        // The quantity equals the number of stamps put in the position's box, so each bottle has
        // one stamp.
        pos.Quantity = QString::number(kStamps);
        pos.Price = QStringLiteral("%1.25").arg(100 + p);
        pos.Name = QStringLiteral("Вино %1").arg(p);
        QStringList stamps;
        // Fixed widths keep stamps distinct across waybills and positions: n = 7, p = 12, s = 3
        // gives 22N, 00007, 012, then 3 padded with zeros to 60 digits. This holds while n stays
        // below 100,000 and p below 1,000.
        for (int s = 0; s < kStamps; ++s)
            stamps << QStringLiteral("22N%1%2%3").arg(n, 5, 10, QLatin1Char('0')).arg(p, 3, 10, QLatin1Char('0')).arg(s, 60, 10, QLatin1Char('0'));
        pos.MarkInfo = egaisdocs::box(QStringLiteral("BOX%1").arg(p), stamps);
        w.Positions << pos;
    }
    return egaisdocs::waybill(w);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    EgaisStandIn module;
    QList<QString> addresses;
    qint64 bytes = 0;
    for (int n = 0; n < kWaybills; ++n) {
        const QString path = QStringLiteral("/opt/out/WayBill_v4/%1").arg(n + 1);
        const QByteArray xml = Waybill(n);
        bytes += xml.size();
        module.PutDocument(path, xml);
        // The addresses are kept so that the bare pass can request each document directly, without
        // parsing the list.
        addresses << module.Address(path);
    }
    std::printf("%d waybills, %d rows, %d stamps, %lld bytes of XML\n", kWaybills, kWaybills * kPositions,
                kWaybills * kPositions * kStamps, (long long)bytes);
    TEgaisTransport transport(module.BaseUrl());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();

    // The import (documents left in the module so the bare pass reads the same ones).
    QElapsedTimer t;
    // The clock starts before the import object is built, so its construction counts as part of
    // the import's time.
    t.start();
    TEgaisImport import(&dm, &transport);
    import.DeleteAfterRead = false;
    const QString protocol = import.Run();
    const double took = seconds(t);
    // The comma after the number is part of the match: a count of 5 must not be satisfied by a
    // longer number that starts with 5. A partial import ends the run here, since its time could
    // not be compared with the full bare work.
    if (!protocol.contains(QStringLiteral("принято: %1,").arg(kWaybills))) {
        std::printf("import failed:\n%s\n", protocol.toUtf8().constData());
        return 1;
    }

    // The bare work: the same requests, then the same inserts through statements prepared once
    // per transaction: all documents in one transaction, and one transaction per document as the
    // import must (a document leaves the module only once its entry is committed).
    t.restart();
    QByteArray answer;
    transport.Get(transport.Url(QStringLiteral("/opt/out")), answer);
    std::vector<QByteArray> docs;
    for (const QString &a : addresses) {
        transport.Get(a, answer);
        // The bytes are kept because the bare header insert stores them as packdata, so the
        // inserts need no further requests.
        docs.push_back(answer);
    }
    const double gets = seconds(t);
    // The tag goes into systag and tells the two passes' headers apart, as both use the same B-n
    // external ids. With perDocument false the scope opened at n = 0 lives until the last waybill;
    // with true each waybill opens its own, so 200 waybills mean 200 commits instead of one.
    auto bareInserts = [&](const QString &tag, bool perDocument) {
        std::unique_ptr<fb::WorkScope> scope;
        fb::StatementSet statements;
        for (int n = 0; n < kWaybills; ++n) {
            if (!scope)
                scope = std::make_unique<fb::WorkScope>(dm.GetFibDB(), true);
            fb::Transaction *tr = scope->transaction();
            // The returned id links the position rows to this header, and each position's returned
            // id links its stamps in the same way, so the inserts must run parent first.
            const qint64 id = statements
                                  .Value(tr,
                                         QStringLiteral("insert into import_invoices (systag, id_extern, number_doc, date_doc, "
                                                        "id_org_extern, packdata) values (:s, :e, :n, :d, :o, :p) returning id"),
                                         {Variant(tag), Variant(QStringLiteral("B-%1").arg(n)), Variant(QStringLiteral("N")),
                                          Variant::fromDateTime(dt::EncodeDate(2026, 3, 5)), Variant(QStringLiteral("0200")),
                                          Variant(docs[size_t(n)])})
                                  .toInt64();
            for (int p = 0; p < kPositions; ++p) {
                const qint64 row = statements
                                       .Value(tr,
                                              QStringLiteral("insert into import_invoices_rows (id_import_invoices, name, quantity, "
                                                             "price, code, egais_regid, egais_bregid) values (:i, :n, :q, :p, :c, :r, :b) "
                                                             "returning id"),
                                              {Variant(id), Variant(QStringLiteral("Вино %1").arg(p)), Variant(double(kStamps)),
                                               Variant(100.25 + p), Variant(QStringLiteral("0300000000000001")),
                                               Variant(QStringLiteral("FA")), Variant(QStringLiteral("F2"))})
                                       .toInt64();
                for (int s = 0; s < kStamps; ++s)
                    statements.Value(tr,
                                     QStringLiteral("insert into import_invoices_marks (id_import_invoices_rows, barcode, boxnumber) "
                                                    "values (:r, :b, :x)"),
                                     {Variant(row), Variant(QStringLiteral("22N%1").arg(s, 66, 10, QLatin1Char('0'))),
                                      Variant(QStringLiteral("BOX%1").arg(p))});
            }
            if (perDocument || n + 1 == kWaybills) {
                // The statements were prepared in this transaction, so they are dropped before it
                // is committed. Resetting the scope makes the next waybill open a new one and
                // prepare its statements again.
                statements.clear();
                scope->Commit();
                scope.reset();
            }
        }
    };
    const auto marksStored = [&] {
        return uib::UIBQueryValueDB(QStringLiteral("select count(*) from import_invoices_marks"), {}, dm.GetFibDB()).toInt64();
    };
    // Taken before the bare passes add to the same table. At full size the import leaves 60,000
    // marks and the first pass brings the total to 120,000, so the difference to compare is again
    // 60,000.
    const qint64 imported = marksStored();
    t.restart();
    bareInserts(QStringLiteral("B1"), false);
    const double oneTransaction = seconds(t);
    // The bare pass stored as many marks as the import.
    SameSides("marks stored", imported, marksStored() - imported);
    t.restart();
    bareInserts(QStringLiteral("B2"), true);
    const double perDocument = seconds(t);
    // The target applies to the second ratio, whose bare side commits as often as the import must.
    // For example, an import of 3.0 s against GETs of 0.5 s and per-document inserts of 1.5 s
    // gives 1.50.
    std::printf("import %.3f s; bare GETs %.3f s + inserts in one transaction %.3f s = %.3f s (ratio %.2f); "
                "+ inserts committed per document %.3f s = %.3f s (ratio %.2f, target <= 2)\n",
                took, gets, oneTransaction, gets + oneTransaction, took / (gets + oneTransaction), perDocument,
                gets + perDocument, took / (gets + perDocument));
    return SidesExit();
}
