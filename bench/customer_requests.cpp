// Customer requests: 20,000 requests of 10 rows, 100,000 outgoing rows serving them. The
// register's list (amounts aggregated from the rows, shipped quantities from the outgoing rows)
// is timed against its statement fetched bare (target at most 1.3 x); exporting 5,000 new
// requests as a package against the three selections read, packed and zipped by hand in the same
// run (target at most 1.3 x). Processor time, best of three.
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PreqIncomeList.h"
#include "PreqPackage.h"
#include "RecordingUiPort.h"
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
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; declare k integer; begin while (i <= 20000) do begin "
                                   "insert into in_preq (id, id_orgs, date_doc, number_doc, phone, date_export) values (:i, "
                                   "900001 + mod(:i, 2), dateadd(mod(:i, 60) day to date '2024-01-01'), :i, '+7-' || :i, "
                                   "iif(:i <= 15000, date '2024-03-01', null)); k = 0; while (k < 10) do begin "
                                   "insert into in_preq_rows (id, id_in_preq, id_goods, quantity, quantity_dnmr, price, id_in_invoices_rows) "
                                   "values (10 * (:i - 1) + :k + 1, :i, 800000 + mod(:i * 10 + :k, 500), 1 + mod(:k, 3), 1, "
                                   "10 + mod(:i + :k, 90), iif(mod(:k, 2) = 0, 1, null)); k = k + 1; end i = i + 1; end end"),
                    {}, fdb);
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 100000) do begin "
                                   "insert into out_invoices_rows (id_out_invoices, quantity, quantity_dnmr, id_in_preq_rows) "
                                   "values (700000 + mod(:i, 1000), 1, 1, :i); i = i + 1; end end"),
                    {}, fdb);

    TPreqIncomeFilter filter;
    filter.NowDate = dt::EncodeDate(2024, 2, 15);
    const TPreqIncomeQuery q = PreqIncomeListQuery(filter);
    QStringList names;
    for (const auto &p : q.Params)
        names << p.first;
    BestOfThree("register, 20,000 requests", 1.3,
                [&] {
                    MemDataSet ds;
                    uib::UIBReadQueryDB(&ds, q.SQL, q.ParamValues(), fdb);
                    const TPreqIncomeTotals t = PreqIncomeTotals(ds, dt::EncodeDate(2024, 3, 10));
                    return ds.RecordCount() + int(t.Summa.isZero());
                },
                [&] { return FetchBare(fdb, q.SQL, names, q.ParamValues(), QStringLiteral("SUMMA")).first; });

    const char *const selects[] = {
        "select * from in_preq where date_export is null",
        "select b.*,c.name,d.name as name_producer,e.name as name_country from in_preq a join in_preq_rows b on a.id = b.id_in_preq "
        "left join goods c on b.id_goods = c.id left join producers d on b.id_producers = d.id "
        "left join countries e on d.id_countries = e.id where a.date_export is null",
        "select b.* from in_preq a join in_preq_adv_values b on a.id = b.id_in_preq where a.date_export is null"};
    const char *const entries[] = {"preq.cds", "preqrows.cds", "preqai.cds"};
    int moment = 0;
    BestOfThree("export, 5,000 new requests", 1.3,
                [&] {
                    const QString file = ExportPreqs(fdb, folder, [&] {
                        return QDateTime(QDate(2024, 3, 10), QTime(10, 0)).addSecs(++moment);
                    });
                    return int(QFileInfo(file).size() > 0);
                },
                [&] {
                    QByteArray zip;
                    for (int i = 0; i < 3; ++i) {
                        MemDataSet ds;
                        uib::UIBReadQueryDB(&ds, QString::fromUtf8(selects[i]), {}, fdb);
                        ZipReplaceEntry(zip, QString::fromLatin1(entries[i]), ds.SaveToBytes(PacketFormat::Binary));
                    }
                    QDir().mkpath(folder);
                    QFile f(folder + QStringLiteral("/bare.zip"));
                    f.open(QIODevice::WriteOnly);
                    return int(f.write(zip) > 0);
                },
                [&] { uib::UIBExecSQL(QStringLiteral("update in_preq set date_export = null where id > 15000"), {}, fdb); });
    return 0;
}
