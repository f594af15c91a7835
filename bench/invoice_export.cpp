// A 5,000-row outgoing invoice exported as a zipped FoxPro exchange packet and as a 1C table,
// against the bare fetch of the same rows statement (prepared, executed and every row read into
// memory) in the same run. Target: each export within 3 x the bare fetch.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "ExportInvoiceRows.h"
#include "ExportNaklTo1C.h"
#include "ExportNaklToPel.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// With 5,000 rows, 500 lots and 200 goods, the modulo picks in the inserts below use each lot for
// ten rows and each good for two or three lots. The packet, the 1C table and the bare fetch each
// run kRuns times.
const int kRows = BenchSize(5000, 100), kLots = BenchSize(500, 50), kGoods = BenchSize(200, 20), kRuns = 3;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Gives the wall time in seconds of the fastest of kRuns calls; the 1e9 start is above any real
// run, so the first call replaces it. The callable runs several times over, so it must bear
// repeating: the exports below write into the same folder each time.
template <class F> double best(F f)
{
    double b = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, seconds(t));
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    // Gives back the value of the statement's returning clause. The inserts below go from parent
    // to child, as each ID fetched here is a key in a later insert.
    auto exec = [db](const QString &sql, const fb::VarArr &p = {}) { return uib::UIBExecSQL(sql, p, db); };
    const qint64 s1 = exec(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id")).toInt64();
    const qint64 buyer = exec(QStringLiteral("insert into orgs (name, code) values ('Покупатель', 'B1') returning id")).toInt64();
    const qint64 country = exec(QStringLiteral("insert into countries (name, code) values ('Россия', 'RU') returning id")).toInt64();
    const qint64 producer =
        exec(QStringLiteral("insert into producers (name, id_countries) values ('Завод', :c) returning id"), {country}).toInt64();
    const qint64 in = exec(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) "
                                          "values (1, '2024-03-01', :s, 1) returning id"),
                           {s1})
                          .toInt64();
    // One block makes all the goods on the server, so the setup costs one statement and not one
    // per good.
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into goods (code, name, nds, units, article) values ('G' || :i, 'Товар номер ' || :i, 10, 'уп', 'A' || :i); "
                        "i = i + 1; end end")
             .arg(kGoods));
    // Lots: a card and its incoming row each, over the goods in turn (IDs spliced as parsed numbers).
    exec(QStringLiteral("execute block as declare i integer = 0; declare g bigint; declare c bigint; declare r bigint; begin "
                        "while (i < %1) do begin "
                        "select first 1 skip (mod(:i, %2)) id from goods order by id into g; "
                        "insert into cards (id_goods, seria, barcode, price_first, id_producers) "
                        "values (:g, 'S' || :i, '4600000' || :i, 10.5, %4) returning id into c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds) "
                        "values (%3, :g, :c, 1000, 1, 10, 12, 10) returning id into r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "i = i + 1; end end")
             .arg(kLots)
             .arg(kGoods)
             .arg(in)
             .arg(producer));
    const qint64 out = exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, doc_status) "
                                           "values (77, '2024-03-05', :s, :o, 1) returning id"),
                            {s1, buyer})
                           .toInt64();
    // Row i sells from lot i mod kLots and takes the good from that lot, so the two agree. Each
    // lot came in with 1,000, and ten rows of 25 take 250 of it, so no lot is oversold.
    exec(QStringLiteral("execute block as declare i integer = 0; declare r bigint; declare g bigint; begin "
                        "while (i < %1) do begin "
                        "select first 1 skip (mod(:i, %2)) id, id_goods from in_invoices_rows order by id into r, g; "
                        "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                        "place_cap, price, nds) values (%3, :r, :g, 25, 1, 10, 12.5, 10); i = i + 1; end end")
             .arg(kRows)
             .arg(kLots)
             .arg(out));

    const QString target = base.FilePath(QStringLiteral("export"));
    int bareRows = 0;
    // The statement is built inside the timing, with the row order from the settings. bareRows
    // keeps the count of the last run for the exit check.
    const double bare = best([&] {
        MemDataSet rows;
        uib::UIBReadQueryDB(&rows, ExportInvoiceRowsSQL(false, dm.Ini()->ExportInvoicesOrder(), false), {out}, db);
        bareRows = rows.RecordCount();
    });
    // A new exporter is made in each run, so its setup, the zipping and the writing to disk all
    // count. The invoice and the output settings must be in place before DoExport.
    const double packet = best([&] {
        TExportNaklToPel m(&dm);
        m.SetCurrentInvoice(false, out);
        m.FileType = 1;
        m.UseZip = true;
        m.OutputVariant = eoDir;
        m.Dir = target + QStringLiteral("/pel");
        m.DoExport();
    });
    const double oneC = best([&] {
        TExportNaklTo1C m(&dm);
        m.SetCurrentInvoice(false, out);
        m.UseZip = false;
        m.OutputVariant = eoDir;
        m.Dir = target + QStringLiteral("/1c");
        m.DoExport();
    });
    // The packet's file name is not known here, so the folder is listed and the size of its first
    // file is printed.
    const QStringList packets = QDir(target + QStringLiteral("/pel")).entryList(QDir::Files);
    std::printf("rows %d, packet %lld bytes, 1C table %lld bytes\n", bareRows,
                (long long)QFileInfo(target + QStringLiteral("/pel/") + packets.value(0)).size(),
                (long long)QFileInfo(target + QStringLiteral("/1c/naklad.dbf")).size());
    std::printf("%-36s %8.3f s\n", "bare fetch of the rows statement", bare);
    std::printf("%-36s %8.3f s  ratio %5.2f x%s\n", "zipped FoxPro packet", packet, packet / bare, packet / bare <= 3 ? "" : "  OVER 3 x");
    std::printf("%-36s %8.3f s  ratio %5.2f x%s\n", "1C table", oneC, oneC / bare, oneC / bare <= 3 ? "" : "  OVER 3 x");
    // The row count is compared first: a statement that loses or repeats rows fails the run
    // whatever the ratios, since the times would then be for another amount of work. Both exports
    // must keep within 3 x.
    return BreakBare(bareRows) == kRows && WithinTarget(packet / bare <= 3 && oneC / bare <= 3) ? 0 : 1;
}
