// The stock windows' heavy paths, each against its bare SQL in the same run:
//  - the distribution between storages over 20,000 goods at the donor, 10 receiving storages and
//    1,000,000 sales rows: the window's load (its query thread into the in-memory table), sort and
//    totals against the same execute block fetched bare on a prepared statement (target 1.3 x);
//  - the sales-speed save of 50,000 records (half updates, half inserts into the goods register)
//    against the same selects, updates and inserts on prepared statements in one transaction
//    (target 1.5 x);
//  - both invoice distribution reports over 10,000 incoming invoices and 100,000 transfer rows
//    through their threads (with the sums they make) against their blocks fetched bare (1.3 x).
// Processor time of the whole process (the embedded database and the threads work in it), best
// of three runs of each side after one warm run.
// Usage: bench_stock_distribution [donor goods] [sales rows] [speed records] [incoming invoices]
//        [transfer rows] — smaller numbers for a quick look.
#include "BenchDatabase.h"
#include "KeptFixture.h"
#include "StockDistributionFixture.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DBThread.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DateTime.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "Field.h"
#include "FormatSettings.h"
#include "InternalTransferStorages.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "NaklAssignSklad.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "SidesCheck.h"
#include "SpeedTovar.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

int kGoods = 20000, kSales = 1000000, kSpeedRows = 50000, kInvoices = 10000, kTransfers = 100000;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *what, double took, double bare, double target)
{
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

// Warm both sides once, then the best of three of each, alternating, so that a busy machine
// weighs on both alike (at the tiny volume one run of each, unwarmed). Before runs each side's
// preparation (not timed).
void bestOfThree(const std::function<void()> &prepare, const std::function<void()> &bare, const std::function<void()> &model,
                 double &bareBest, double &modelBest)
{
    if (BenchWarmUp()) {
        prepare();
        bare();
        std::printf("  warm bare run done\n");
        prepare();
        model();
        std::printf("  warm run done\n");
    }
    bareBest = modelBest = 1e9;
    for (int run = 0, runs = BenchRounds(3); run < runs; ++run) {
        prepare();
        CpuTimer c;
        bare();
        const double b = c.seconds();
        bareBest = std::min(bareBest, b);
        prepare();
        c.restart();
        model();
        const double m = c.seconds();
        modelBest = std::min(modelBest, m);
        std::printf("  run %d: %.3f s, bare %.3f s\n", run + 1, m, b);
    }
}

void runThread(TDBThread *t)
{
    QPointer<TDBThread> p(t);
    t->start();
    WaitProcessingEvents([&p] { return !p.isNull(); });
}

// A statement with its parameters fetched bare on an attachment of its own, every row kept.
template <class Params>
int bareFetch(const QString &path, const QString &sql, const Params &params)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    std::vector<std::vector<Variant>> rows;
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(sql);
        for (const auto &p : params)
            q.SetParam(p.first, p.second);
        q.Execute();
        while (!q.Eof()) {
            rows.push_back(q.Row());
            q.Next();
        }
        q.Close(fb::EndAction::StayIn);
    }
    db.Detach();
    return int(rows.size());
}

// The least SQL a Firebird developer would write for the distribution's rows at the benchmark's
// settings (sales speed from the last N days' sales, no reasons): one pass over the balance
// register of the storages, one over the period's sales through the date index, the pairs of
// the donor's goods with a balance and the receiving storages, all grouped by goods and storage;
// the donor's figures reach each receiving storage's row through a window over the goods. Whole
// balances are added by SUM (a fractional one is summed by GET_BALANCES1, as the window does).
QString leastDistributionSQL(qint64 donor, const QList<qint64> &receivers, int n)
{
    QStringList ids;
    for (qint64 r : receivers)
        ids << QString::number(r);
    const QString list = ids.join(QLatin1Char(','));
    const QString all = QString::number(donor) + QLatin1Char(',') + list;
    const QString days = QString::number(n);
    return QStringLiteral(
               "select w.id_goods, g.name, g.code, cast(g.units as varchar(50)) as units, "
               "cast(null as bigint) as quantity, cast(null as bigint) as quantity_dnmr, cast(null as varchar(100)) as quantity_string, "
               "cast(null as bigint) as quantity1, cast(null as bigint) as quantity_dnmr1, cast(null as varchar(100)) as quantity_string1, "
               "w.d_balance as balance, w.d_dnmr as balance_dnmr, get_rational_norm_string(w.d_balance, w.d_dnmr) as balance_string, "
               "d.price_current as price, w.d_out as quantity_out, w.d_date as max_date_out, "
               "datediff(day from w.d_date to current_date) as days_without_out, "
               "w.d_out / %4 as speed, d.abc, "
               "cast(round(coalesce(nullif(w.d_balance / (nullif(w.d_out, 0) / %4), 0), 1000000)) as integer) as balance_days, "
               "w.balance as balance1, w.dnmr as balance_dnmr1, get_rational_norm_string(w.balance, w.dnmr) as balance_string1, "
               "w.q_out as quantity_out1, w.max_date as max_date_out1, datediff(day from w.max_date to current_date) as days_without_out1, "
               "w.q_out / %4 as speed1, cast(null as varchar(10)) as abc1, "
               "cast(round(coalesce(nullif(w.balance / (nullif(w.q_out, 0) / %4), 0), 1000000)) as integer) as balance_days1, "
               "w.id_storage as id_storage1, o.name as name_storage1, 0 as tag_filter, 0 as tag_order "
               "from (select t.*, "
               "  max(iif(t.id_storage = %1, t.balance, null)) over (partition by t.id_goods) as d_balance, "
               "  max(iif(t.id_storage = %1, t.dnmr, null)) over (partition by t.id_goods) as d_dnmr, "
               "  max(iif(t.id_storage = %1, t.q_out, null)) over (partition by t.id_goods) as d_out, "
               "  max(iif(t.id_storage = %1, t.max_date, null)) over (partition by t.id_goods) as d_date "
               "  from (select f.id_goods, f.id_storage, max(f.pair) as pair, sum(f.q) as q_out, max(f.d) as max_date, "
               "    iif(max(f.frac) = 1, (select b.balance from get_balances1(f.id_goods, f.id_storage) b), coalesce(sum(f.n), 0)) as balance, "
               "    iif(max(f.frac) = 1, (select b.balance_dnmr from get_balances1(f.id_goods, f.id_storage) b), 1) as dnmr "
               "    from (select r.id_goods, r.id_storage, r.balance as n, iif(coalesce(r.balance_dnmr, 0) in (0, 1), 0, 1) as frac, "
               "            cast(null as double precision) as q, cast(null as date) as d, 0 as pair "
               "          from in_invoices_rows_reg r where r.id_storage in (%3) and r.balance <> 0 "
               "          union all "
               "          select ir.id_goods, i.id_storage, null, 0, "
               "            iif(coalesce(ir.quantity_dnmr, 0) in (0, 1), ir.quantity, get_rational_dbl(ir.quantity, ir.quantity_dnmr, -6)), "
               "            i.date_doc, 0 "
               "          from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id "
               "          where i.date_doc between :date_out1 and :date_out2 and i.id_storage in (%3) "
               "          union all "
               "          select dg.id_goods, o.id, null, 0, null, null, 1 "
               "          from (select r.id_goods from in_invoices_rows_reg r where r.id_storage = %1 and r.balance <> 0 "
               "                group by r.id_goods having max(iif(coalesce(r.balance_dnmr, 0) in (0, 1), 0, 1)) = 1 or sum(r.balance) > 0) dg "
               "          cross join orgs o where o.id in (%2)) f "
               "    group by f.id_goods, f.id_storage) t) w "
               "join goods g on g.id = w.id_goods "
               "join orgs o on o.id = w.id_storage "
               "left join goods_registries d on d.id_goods = w.id_goods and d.id_storage = %1 "
               "where w.pair = 1 and w.d_balance > 0")
        .arg(donor)
        .arg(list, all, days);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int *sizes[] = {&kGoods, &kSales, &kSpeedRows, &kInvoices, &kTransfers};
    for (int i = 1; i < argc && i <= 5; ++i)
        *sizes[i - 1] = std::max(10, atoi(argv[i]));
    kTransfers = std::max(kRowsPerTransfer, kTransfers / kRowsPerTransfer * kRowsPerTransfer);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    // The program's database and its data folder (settings, logs) in a temporary folder. At the
    // full volume the fixture is made once and kept in the build folder (KeptFixture.h) under its
    // sizes, the schema, this source and the day it was made (its documents are dated back from
    // the current date, which the distribution's period starts from), and each run works on a
    // copy; the smoke run makes its small fixture afresh.
    const StockFixtureSizes volume{kGoods, kSales, kSpeedRows, kInvoices, kTransfers};
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    SetProgramFilePath(folder.path() + QStringLiteral("/vexlager"));
    const QString path = folder.filePath(QStringLiteral("bench.fdb"));
    QElapsedTimer made;
    made.start();
    if (!BenchSmoke()) {
        const QString kept = benchfixture::Kept(
            QStringLiteral("stock_distribution"),
            QStringLiteral("%1-%2-%3-%4-%5").arg(kGoods).arg(kSales).arg(kSpeedRows).arg(kInvoices).arg(kTransfers),
            benchfixture::SourceDigest(QStringLiteral("bench/StockDistributionFixture.h")) + QDate::currentDate().toString(Qt::ISODate),
            [&](const QString &file) {
                BenchDatabase maker(file);
                if (!MakeStockFixture(maker.Module(), volume))
                    throw Exception(QStringLiteral("lot IDs are not consecutive"));
            });
        testdb::CopyDatabase(kept, path);
        std::printf("fixture ready in %.1f s (kept as %s)\n", seconds(made), qPrintable(kept));
    }
    BenchDatabase base(path);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    if (BenchSmoke() && !MakeStockFixture(dm, volume))
        return 1;
    const StockBooks books = ReadStockBooks(db);
    const qint64 donor = books.donor, speedStorage = books.speedStorage, warehouse = books.warehouse, g0 = books.g0;
    const QList<qint64> &receivers = books.receivers;

    // ==== the distribution
    {
        TTransferInput in;
        in.Donor = donor;
        in.Receivers = receivers;
        in.Days = 30;
        in.SpeedFormula = 1;
        const TTransferCheck check = CheckTransferInput(in);
        if (!check.Warning.isEmpty()) {
            std::printf("%s\n", qPrintable(check.Warning));
            return 1;
        }
        TTransferQuery q = BuildTransferQuery(in, check.N, dt::Now());
        int rows = 0, bareRows = 0;
        Currency total;
        // as the window: the query thread into its table, then the order of EditOrder's default
        // item, no filter, and the totals
        auto model = [&] {
            MemDataSet table;
            auto *th = new TDBThread(true, enUIB);
            th->AddSQL(q.SQL);
            for (const auto &p : q.Params)
                th->SetParam(p.first, p.second);
            th->IDArr().Add(&q.IDArr);
            th->SetReturnData(&table);
            runThread(th);
            ApplyTransferOrder(table, 1);
            ApplyTransferFilter(table, TTransferFilter::None);
            total = TransferTotals(table).Total;
            rows = table.RecordCount();
        };
        auto bare = [&] { bareRows = bareFetch(base.Path(), q.SQL, q.Params); };
        double took = 0, bareTook = 0;
        bestOfThree([] {}, bare, model, bareTook, took);
        std::printf("distribution rows %d (bare %d), total %s\n", rows, bareRows, qPrintable(total.toPlainString()));
        report(qPrintable(QStringLiteral("distribution, %1 goods x %2").arg(kGoods).arg(kReceivers)), took, bareTook, 1.3);

        // the least SQL of the same rows: its time against the window's, its rows against the
        // window's table (every column but the two tags the window sets itself)
        const BenchStatement least{leastDistributionSQL(donor, receivers, check.N),
                                   {{QStringLiteral("DATE_OUT1"), q.Params[0].second}, {QStringLiteral("DATE_OUT2"), q.Params[1].second}}};
        int leastRows = 0;
        double leastTook = 1e9;
        for (int run = 0, runs = BenchRounds(3); run < runs; ++run) {
            CpuTimer c;
            leastRows = BenchBareFetch(base.Path(), least);
            leastTook = std::min(leastTook, c.seconds());
        }
        std::printf("distribution, least SQL: rows %d, %.3f s\n", leastRows, leastTook);
        auto untagged = [](const QString &column) { return column != QLatin1String("TAG_FILTER") && column != QLatin1String("TAG_ORDER"); };
        const BenchRows leastDigest = BenchBareRows(base.Path(), least, untagged);
        MemDataSet table;
        auto *th = new TDBThread(true, enUIB);
        th->AddSQL(q.SQL);
        for (const auto &p : q.Params)
            th->SetParam(p.first, p.second);
        th->IDArr().Add(&q.IDArr);
        th->SetReturnData(&table);
        runThread(th);
        const BenchRows modelDigest = BenchDataSetRows(table, leastDigest.columns);
        SameSides("distribution rows", modelDigest.rows, leastDigest.rows);
        SameSides("distribution digest", QString::number(modelDigest.digest, 16), QString::number(leastDigest.digest, 16));
        SidesWithin("distribution against its least SQL", took, leastTook, 2.0);
    }

    // ==== the sales-speed save: the register holds a row at the storage for every even record;
    // every run saves speeds of its own so that each record is written
    {
        uib::UIBExecSQL(QStringLiteral("execute block (s bigint = :s, g0 bigint = :g0) as declare i integer = 0; begin "
                                       "while (i < %1) do begin "
                                       "insert into goods_registries (id_goods, id_storage, speed, abc, price_current) "
                                       "values (:g0 + :i, :s, 1, 'B', 1); i = i + 2; end end")
                            .arg(kSpeedRows),
                        {speedStorage, g0}, db);
        const QString file = folder.filePath(QStringLiteral("speed.cds"));
        struct Rec
        {
            qint64 goods;
            double speed;
            QString abc;
        };
        std::vector<Rec> recs(kSpeedRows);
        int round = 0;
        auto params = std::make_shared<TSpeedCalcParams>();
        auto prepare = [&] {
            // the rows inserted by the previous run go
            uib::UIBExecSQL(QStringLiteral("delete from goods_registries where id_storage = :s and price_current is null"), {speedStorage}, db);
            ++round;
            MemDataSet tab;
            DefineSpeedFields(tab, params);
            OpenSpeedTable(tab, QString());
            Field *fId = tab.FieldByName(QStringLiteral("ID")), *fCode = tab.FieldByName(QStringLiteral("CODE")),
                  *fName = tab.FieldByName(QStringLiteral("Name")), *fSpeed = tab.FieldByName(QStringLiteral("Speed")),
                  *fAbc = tab.FieldByName(QStringLiteral("ABC")), *fOld = tab.FieldByName(QStringLiteral("SPEED_OLD")),
                  *fAbcOld = tab.FieldByName(QStringLiteral("ABC_OLD")), *fDays = tab.FieldByName(QStringLiteral("Days"));
            for (int i = 0; i < kSpeedRows; ++i) {
                Rec &r = recs[i];
                r.goods = g0 + i;
                r.speed = 0.5 + (i % 7) * 0.25 + round * 0.001;
                r.abc = QString(QChar(u'A' + (i + round) % 3));
                tab.Append();
                fId->SetValue(Variant(r.goods));
                fCode->SetValue(Variant(QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'))));
                fName->SetValue(Variant(QStringLiteral("Товар %1").arg(i, 6, 10, QLatin1Char('0'))));
                fDays->SetValue(Variant(90.0));
                fSpeed->SetValue(Variant(r.speed));
                fAbc->SetValue(Variant(r.abc));
                fOld->SetValue(Variant(1.0));
                fAbcOld->SetValue(Variant(QStringLiteral("B")));
                tab.Post();
            }
            tab.SaveToFile(file);
        };
        auto model = [&] {
            TSpeedSaveInput in;
            in.Storage = speedStorage;
            in.FileName = file;
            if (!SaveSpeedInfo(db, *dm.Ini(), in, dt::Now()))
                std::printf("the speed save saved nothing\n");
        };
        auto bare = [&] {
            fb::WorkScope scope(db, true);
            fb::Statement sel(nullptr, scope.transaction()), ins(nullptr, scope.transaction()), upd(nullptr, scope.transaction());
            sel.SetSQL(QStringLiteral("select * from goods_registries where id_goods = :id_goods and id_storage is not distinct from :id_storage"));
            ins.SetSQL(QStringLiteral("insert into goods_registries(ID_GOODS,ID_STORAGE,SPEED,ABC) values (:ID_GOODS,:ID_STORAGE,:SPEED,:ABC)"));
            upd.SetSQL(QStringLiteral("update goods_registries set SPEED = :SPEED, ABC = :ABC where ID = :ID"));
            const Variant storage(speedStorage);
            for (const Rec &r : recs) {
                sel.SetParam(QStringLiteral("id_goods"), Variant(r.goods));
                sel.SetParam(QStringLiteral("id_storage"), storage);
                sel.Execute();
                const bool found = !sel.Eof();
                const qint64 rowId = found ? sel.Value(QStringLiteral("ID")).toInt64() : 0;
                const Variant speed = found ? sel.Value(QStringLiteral("SPEED")) : Variant::null();
                const Variant abc = found ? sel.Value(QStringLiteral("ABC")) : Variant::null();
                sel.Close(fb::EndAction::StayIn);
                if (found && !speed.isNullOrEmpty() && speed.toDouble() == r.speed && abc.toString() == r.abc)
                    continue;
                fb::Statement &q = found ? upd : ins;
                q.SetParam(QStringLiteral("SPEED"), Variant(r.speed));
                q.SetParam(QStringLiteral("ABC"), Variant(r.abc));
                if (found) {
                    q.SetParam(QStringLiteral("ID"), Variant(rowId));
                } else {
                    q.SetParam(QStringLiteral("ID_GOODS"), Variant(r.goods));
                    q.SetParam(QStringLiteral("ID_STORAGE"), storage);
                }
                q.Execute();
                q.Close(fb::EndAction::StayIn);
            }
            scope.Commit();
        };
        double took = 0, bareTook = 0;
        bestOfThree(prepare, bare, model, bareTook, took);
        const qint64 stored = uib::UIBQueryValueDB(QStringLiteral("select count(*) from goods_registries where id_storage = :s and abs(speed - :v) < 1e-9"),
                                                   {speedStorage, Variant(0.5 + round * 0.001)}, db)
                                  .toInt64();
        std::printf("speed rows %d, of the last run's first speed %lld stored\n", kSpeedRows, stored);
        report(qPrintable(QStringLiteral("sales-speed save, %1 records").arg(kSpeedRows)), took, bareTook, 1.5);
    }

    // ==== the invoice distribution reports: the warehouse's invoices over the last year
    const DateTime today = dt::DateOf(dt::Now());
    {
        TPrAssignInput in;
        in.PrDateFrom = today - 400;
        in.PrDateTo = today;
        in.RsDateFrom = today - 400;
        in.RsDateTo = today;
        in.Storages = {warehouse};
        TAssignQuery q = BuildPrAssignQuery(in);
        int rows = 0, recipients = 0, bareRows = 0;
        TAssignTotals totals;
        auto model = [&] {
            MemDataSet result;
            auto *th = new TPRNaklAssignSkladDBThread(true);
            th->AddSQL(q.SQL);
            for (const auto &p : q.Params)
                th->SetParam(p.first, p.second);
            th->IDArr().Add(&q.IDArr);
            th->SetReturnData(&result);
            th->OnTerminate = [&](TDBThread *x) {
                auto *pr = static_cast<TPRNaklAssignSkladDBThread *>(x);
                totals = pr->Totals;
                recipients = pr->CDSSummary.RecordCount();
            };
            runThread(th);
            rows = result.RecordCount();
        };
        auto bare = [&] { bareRows = bareFetch(base.Path(), q.SQL, q.Params); };
        double took = 0, bareTook = 0;
        bestOfThree([] {}, bare, model, bareTook, took);
        std::printf("incoming report rows %d (bare %d), %d recipients, total %s\n", rows, bareRows, recipients,
                    qPrintable(totals.Summary.toPlainString()));
        report(qPrintable(QStringLiteral("incoming invoices report, %1").arg(kInvoices)), took, bareTook, 1.3);
    }
    {
        TRsAssignInput in;
        in.DateFrom = today - 400;
        in.DateTo = today;
        in.OnlyInternalDocs = true;
        in.Storages = {warehouse};
        TAssignQuery q = BuildRsAssignQuery(in);
        int rows = 0, bareRows = 0;
        TAssignTotals totals;
        auto model = [&] {
            MemDataSet result;
            auto *th = new TRSNaklAssignSkladDBThread(true);
            th->AddSQL(q.SQL);
            for (const auto &p : q.Params)
                th->SetParam(p.first, p.second);
            th->IDArr().Add(&q.IDArr);
            th->SetReturnData(&result);
            th->OnTerminate = [&](TDBThread *x) { totals = static_cast<TRSNaklAssignSkladDBThread *>(x)->Totals; };
            runThread(th);
            rows = result.RecordCount();
        };
        auto bare = [&] { bareRows = bareFetch(base.Path(), q.SQL, q.Params); };
        double took = 0, bareTook = 0;
        bestOfThree([] {}, bare, model, bareTook, took);
        std::printf("outgoing report rows %d (bare %d), total %s, balance %s\n", rows, bareRows, qPrintable(totals.Summary.toPlainString()),
                    qPrintable(totals.Balance.toPlainString()));
        report(qPrintable(QStringLiteral("transfers report, %1 rows").arg(kTransfers)), took, bareTook, 1.3);
    }
    return SidesExit();
}
