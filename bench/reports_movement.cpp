// The goods movement of the busiest goods item over a year of a scaled history, through
// TDvigNNThread against the bare fetch of the same union and the same balance calls in the same
// run (target: within 1.5 x); and a 200,000-row select through the report frame's query thread
// into its in-memory result against its bare fetch (target: within 1.3 x).
// The movement is also measured against the least SQL of the same figures (within 2 x): its two
// branches as one UNION ALL (no row of one branch can equal a row of the other), the card balances
// of the goods item summed from the balance register in one statement, and the same opening and
// closing balances.
// Usage: bench_reports_movement [document rows, default 1000000]. The database is kept in the
// build folder and reused while it holds the kept history of the schema (KeptReportsHistory.h).
#include "DBThread.h"
#include "KeptReportsHistory.h"
#include "PreparedDatabase.h"
#include "SidesCheck.h"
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
    if (OpenKeptReportsHistory(path, rows))
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, seconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);
    const qint64 g0 = [&] {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        const qint64 id = fb::QueryValueDB(&db, QStringLiteral("select id from goods where code = 'G0'"), {}).toInt64();
        db.Detach();
        return id;
    }();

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
        auto unionColumns = [](const QString &column) {
            return !column.startsWith(QLatin1String("BALANCE")) && column != QLatin1String("IDPRIMARY");
        };
        const BenchRows bareRows = BenchBareRows(path, st, unionColumns);
        BenchCompareRows("movement of the busiest goods", result, bareRows);

        // the least SQL: the union's rows in one UNION ALL, the card balances of the goods item in
        // one grouped statement over the register, the opening and closing balances as above
        BenchStatement least = st;
        if (least.sql.count(QStringLiteral(" union ")) != 1) {
            std::printf("the movement's statement is not one union of two branches\n");
            return 1;
        }
        least.sql.replace(QStringLiteral(" union "), QStringLiteral(" union all "));
        const QString cardsSQL = QStringLiteral(
            "select ir.id_cards, sum(coalesce(g.balance, 0)) from in_invoices_rows ir "
            "left join in_invoices_rows_reg g on g.id_in_invoices_rows = ir.id "
            "where ir.id_cards in (select c.id from cards c where c.id_goods = ?) group by ir.id_cards");
        auto leastMovement = [&] {
            const int n = BenchBareFetch(path, least);
            fb::Database db;
            db.DatabaseName = path;
            db.Attach();
            {
                fb::WorkScope scope(&db, false);
                fb::QueryValuesRows(scope.transaction(), cardsSQL, {Variant(g0)});
                const QString b2 = QStringLiteral("select balance, balance_dnmr from Get_Balances2(?, ?, ?)");
                fb::QueryValues(scope.transaction(), b2, {Variant(g0), Variant::null(), Variant::fromDateTime(day(2022, 12, 31))});
                fb::QueryValues(scope.transaction(), b2, {Variant(g0), Variant::null(), Variant::fromDateTime(day(2023, 12, 31))});
                for (const Variant &storage : fb::QueryValuesRows(scope.transaction(),
                                                                  QStringLiteral("select id from orgs where code starting 'ST'"), {}))
                    fb::QueryValues(scope.transaction(), b2, {Variant(g0), storage, Variant::fromDateTime(day(2022, 12, 31))});
            }
            db.Detach();
            return n;
        };
        leastMovement();
        t.restart();
        const int leastRows = leastMovement();
        const double leastTook = seconds(t);
        std::printf("movement, least SQL: rows %d, %.3f s\n", leastRows, leastTook);
        const BenchRows leastDigest = BenchBareRows(path, least, unionColumns);
        SameSides("movement rows against the least SQL", bareRows.rows, leastDigest.rows);
        SameSides("movement digest against the least SQL", QString::number(bareRows.digest, 16), QString::number(leastDigest.digest, 16));
        SidesWithin("movement against its least SQL", took, leastTook, 2.0);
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
    return BenchReportExit() | SidesExit();
}
