// The goods movement of the busiest goods item over a year of a scaled history, through
// TDvigNNThread against the bare fetch of the same union and the same balance calls in the same
// run (target: within 1.5 x); and a 200,000-row select through the report frame's query thread
// into its in-memory result against its bare fetch (target: within 1.3 x).
// Usage: bench_reports_movement [document rows, default 1000000]. The database is kept in the
// build folder as bench_reports_<rows>.fdb and reused while its row count matches.
#include "DBThread.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "DataModule.h"
#include "DvigNNThread.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "BenchSchema.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

void runThread(TDBThread *t)
{
    QPointer<TDBThread> p(t);
    t->start();
    WaitProcessingEvents([&p] { return !p.isNull(); });
}

// Every row of a statement, fetched and kept.
int fetchAll(fb::Statement &q, std::vector<std::vector<Variant>> &rows)
{
    q.Execute();
    while (!q.Eof()) {
        rows.push_back(q.Row());
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return int(rows.size());
}

void report(const char *what, double took, double bare, double target)
{
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const PreparedDatabase prepared(rows);
    const QString &path = prepared.Path();

    QElapsedTimer t;
    t.start();
    qint64 g0 = 0;
    if (QFile::exists(path)) {
        auto db = std::make_unique<fb::Database>();
        db->DatabaseName = path;
        db->Attach();
        g0 = fb::QueryValueDB(db.get(), QStringLiteral("select id from goods where code = 'G0'"), {}).toInt64();
        const int have = fb::QueryValueDB(db.get(), QStringLiteral("select (select count(*) from in_invoices_rows) + "
                                                                   "(select count(*) from out_invoices_rows) from rdb$database"),
                                          {})
                             .toInt();
        db->Detach();
        if (have != rows / 20 * 20 || g0 == 0) {
            QFile::remove(path);
            g0 = 0;
        }
    }
    if (g0 == 0) {
        CreateBenchDatabase(path);
        auto db = std::make_unique<fb::Database>();
        db->DatabaseName = path;
        db->Attach();
        g0 = ScaleReportsSeed(db.get(), rows);
        db->Detach();
        std::printf("history of %d document rows made in %.1f s\n", rows, seconds(t));
    } else {
        std::printf("history of %d document rows reused\n", rows);
    }

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    // ---- the movement
    auto movement = [&](MemDataSet &result) {
        auto *th = new TDvigNNThread(true, enFibPlus);
        th->id_goods = g0;
        th->MinDate = day(2023, 1, 1);
        th->MaxDate = day(2023, 12, 31);
        th->AddField(QStringLiteral("IDPRIMARY"), ftLargeint, 0, fkData);
        th->SetReturnData(&result);
        th->BuildQuery();
        const QString sql = th->SQLText;
        runThread(th);
        return sql;
    };
    auto bareMovement = [&](const QString &sql) {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        std::vector<std::vector<Variant>> out;
        {
            fb::WorkScope scope(&db, false);
            fb::Statement q(nullptr, scope.transaction());
            q.SetSQL(sql);
            for (const char *s : {"", "1"}) {
                q.SetParam(QStringLiteral("id_goods") + QLatin1String(s), Variant(g0));
                q.SetParam(QStringLiteral("min_date") + QLatin1String(s), Variant::fromDateTime(day(2023, 1, 1)));
                q.SetParam(QStringLiteral("max_date") + QLatin1String(s), Variant::fromDateTime(day(2023, 12, 31)));
            }
            fetchAll(q, out);
            // The same balance calls: opening, closing, one per storage, one overall, one per lot
            // whose first shown row is an issue.
            const QString b2 = QStringLiteral("select balance, balance_dnmr from Get_Balances2(?, ?, ?)");
            const Variant before = Variant::fromDateTime(day(2022, 12, 31));
            fb::QueryValues(scope.transaction(), b2, {Variant(g0), Variant::null(), before});
            fb::QueryValues(scope.transaction(), b2, {Variant(g0), Variant::null(), Variant::fromDateTime(day(2023, 12, 31))});
            fb::QueryValues(scope.transaction(), b2, {Variant(g0), Variant::null(), before});
            QSet<qint64> storages;
            for (const auto &r : out)
                storages << r.at(8).toInt64();
            for (qint64 st : storages)
                fb::QueryValues(scope.transaction(), b2, {Variant(g0), Variant(st), before});
        }
        db.Detach();
        return int(out.size());
    };
    {
        MemDataSet warm;
        const QString sql = movement(warm);
        bareMovement(sql);
        MemDataSet result;
        t.restart();
        movement(result);
        const double took = seconds(t);
        t.restart();
        const int n = bareMovement(sql);
        const double bare = seconds(t);
        std::printf("movement rows %d (bare %d)\n", result.RecordCount(), n);
        report("movement of the busiest goods", took, bare, 1.5);
        // The movement's rows against the bare rows of its union (read again, untimed).
        BenchStatement st{sql, {}};
        for (const char *s : {"", "1"}) {
            st.params.append({QStringLiteral("id_goods") + QLatin1String(s), Variant(g0)});
            st.params.append({QStringLiteral("min_date") + QLatin1String(s), Variant::fromDateTime(day(2023, 1, 1))});
            st.params.append({QStringLiteral("max_date") + QLatin1String(s), Variant::fromDateTime(day(2023, 12, 31))});
        }
        // The running balances and the row numbers are the movement's own work, not the union's.
        BenchCompareRows("movement of the busiest goods", result, BenchBareRows(path, st, [](const QString &column) {
                             return !column.startsWith(QLatin1String("BALANCE")) && column != QLatin1String("IDPRIMARY");
                         }));
    }

    // ---- a 200,000-row select through the frame's query thread
    const QString select = QStringLiteral("select r.id, r.id_goods, r.quantity, r.quantity_dnmr, r.price, h.date_doc, h.id_storage "
                                          "from in_invoices_rows r join in_invoices h on h.id = r.id_in_invoices rows 200000");
    auto frame = [&](MemDataSet &result) {
        result.Close();
        auto *th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        th->SetReturnData(&result);
        th->AddSQL(select);
        runThread(th);
        return result.RecordCount();
    };
    auto bareSelect = [&] {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        std::vector<std::vector<Variant>> out;
        {
            fb::WorkScope scope(&db, false);
            fb::Statement q(nullptr, scope.transaction());
            q.SetSQL(select);
            fetchAll(q, out);
        }
        db.Detach();
        return int(out.size());
    };
    MemDataSet selected;
    frame(selected);
    bareSelect();
    t.restart();
    const int n1 = frame(selected);
    const double took = seconds(t);
    t.restart();
    const int n2 = bareSelect();
    const double bare = seconds(t);
    std::printf("select rows %d (bare %d)\n", n1, n2);
    report("200,000-row select", took, bare, 1.3);
    BenchCompareRows("200,000-row select", selected, BenchBareRows(path, BenchStatement{select, {}}));
    return BenchReportExit();
}
