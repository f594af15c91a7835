// Customer requests: 20,000 requests of 10 rows, 100,000 outgoing rows serving them. The
// register's list (amounts aggregated from the rows, shipped quantities from the outgoing rows)
// is timed against its statement fetched bare (target at most 1.3 x); exporting 5,000 new
// requests as a package against the three selections read, packed and zipped by hand in the same
// run (target at most 1.3 x). Processor time, best of three. The register's rows and total must
// equal the bare fetch's, and the package must hold the bare selection's request headers; a
// difference exits 1. VEX_BENCH_SMOKE=1: 200 requests (BenchSize.h).
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "BestOfThree.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PreqIncomeList.h"
#include "PreqPackage.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"
#include "zvZIPUnit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase bench(false);
    fb::Database *fdb = bench.Module().GetDB();
    const QString folder = QFileInfo(bench.Path()).absolutePath() + QStringLiteral("/export");
    // Requests, of which the last quarter is new, and the outgoing rows (five per request).
    const int requests = BenchSize(20000, 200), sentBefore = requests * 3 / 4, served = requests * 5;

    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin "
                                   "insert into orgs (id, name) values (900001, 'Заказчик 1'); "
                                   "insert into orgs (id, name) values (900002, 'Заказчик 2'); "
                                   "while (i < 500) do begin insert into goods (id, name) values (800000 + :i, 'Препарат ' || :i); "
                                   "i = i + 1; end "
                                   "i = 0; while (i < 1000) do begin insert into out_invoices (id, date_doc) values (700000 + :i, "
                                   "dateadd(mod(:i, 60) day to date '2024-01-01')); i = i + 1; end end"),
                    {}, fdb);
    // Requests 1..20000 with rows 10*(id-1)+1 .. 10*id; every other row fixed to a lot; the first
    // 100,000 rows served by one outgoing row each. The last 5,000 requests are new.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; declare k integer; begin while (i <= %1) do begin "
                                   "insert into in_preq (id, id_orgs, date_doc, number_doc, phone, date_export) values (:i, "
                                   "900001 + mod(:i, 2), dateadd(mod(:i, 60) day to date '2024-01-01'), :i, '+7-' || :i, "
                                   "iif(:i <= %2, date '2024-03-01', null)); k = 0; while (k < 10) do begin "
                                   "insert into in_preq_rows (id, id_in_preq, id_goods, quantity, quantity_dnmr, price, id_in_invoices_rows) "
                                   "values (10 * (:i - 1) + :k + 1, :i, 800000 + mod(:i * 10 + :k, 500), 1 + mod(:k, 3), 1, "
                                   "10 + mod(:i + :k, 90), iif(mod(:k, 2) = 0, 1, null)); k = k + 1; end i = i + 1; end end")
                        .arg(requests)
                        .arg(sentBefore),
                    {}, fdb);
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                   "insert into out_invoices_rows (id_out_invoices, quantity, quantity_dnmr, id_in_preq_rows) "
                                   "values (700000 + mod(:i, 1000), 1, 1, :i); i = i + 1; end end")
                        .arg(served),
                    {}, fdb);

    TPreqIncomeFilter filter;
    filter.NowDate = dt::EncodeDate(2024, 2, 15);
    const TPreqIncomeQuery q = PreqIncomeListQuery(filter);
    QStringList names;
    for (const auto &p : q.Params)
        names << p.first;
    Currency modelSum, bareSum;
    const auto registerRows = BestOfThree(
        "register of the requests", 1.3,
        [&] {
            MemDataSet ds;
            uib::UIBReadQueryDB(&ds, q.SQL, q.ParamValues(), fdb);
            modelSum = PreqIncomeTotals(ds, dt::EncodeDate(2024, 3, 10)).Summa;
            return ds.RecordCount();
        },
        [&] {
            const auto r = FetchBare(fdb, q.SQL, names, q.ParamValues(), QStringLiteral("SUMMA"));
            bareSum = r.second;
            return r.first;
        });
    BenchCompareTotals("register, rows and amount", registerRows.first, modelSum.toDouble(), registerRows.second, bareSum.toDouble());

    const char *const selects[] = {
        "select * from in_preq where date_export is null",
        "select b.*,c.name,d.name as name_producer,e.name as name_country from in_preq a join in_preq_rows b on a.id = b.id_in_preq "
        "left join goods c on b.id_goods = c.id left join producers d on b.id_producers = d.id "
        "left join countries e on d.id_countries = e.id where a.date_export is null",
        "select b.* from in_preq a join in_preq_adv_values b on a.id = b.id_in_preq where a.date_export is null"};
    const char *const entries[] = {"preq.cds", "preqrows.cds", "preqai.cds"};
    // The new requests made new again before each side's run: the export stamps what it sends.
    auto unsend = [&] { uib::UIBExecSQL(QStringLiteral("update in_preq set date_export = null where id > %1").arg(sentBefore), {}, fdb); };
    int moment = 0, bareHeaders = 0;
    QString file;
    BestOfThree("export of the new requests", 1.3,
                [&] {
                    file = ExportPreqs(fdb, folder, [&] {
                        return QDateTime(QDate(2024, 3, 10), QTime(10, 0)).addSecs(++moment);
                    });
                    return int(QFileInfo(file).size() > 0);
                },
                [&] {
                    QByteArray zip;
                    for (int i = 0; i < 3; ++i) {
                        MemDataSet ds;
                        uib::UIBReadQueryDB(&ds, QString::fromUtf8(selects[i]), {}, fdb);
                        if (i == 0)
                            bareHeaders = ds.RecordCount();
                        ZipReplaceEntry(zip, QString::fromLatin1(entries[i]), ds.SaveToBytes(PacketFormat::Binary));
                    }
                    QDir().mkpath(folder);
                    QFile f(folder + QStringLiteral("/bare.zip"));
                    f.open(QIODevice::WriteOnly);
                    return int(f.write(zip) > 0);
                },
                unsend, unsend);
    // The last package read back: its request headers against the bare selection's.
    BenchCompareTotals("export, the requests packed", file.isEmpty() ? -1 : ImportPreqs(file), 0, bareHeaders, 0);
    return BenchReportExit();
}
