// The balance summaries and the summary turnover by suppliers over a scaled history, each run end
// to end through its query job (statement, run, copy into the in-memory result, then the job's
// bookings: the totals by rate, the nine totals, the eleven totals rows) against the bare
// preparation, execution and fetch of the same statement with the same parameters in the same
// run (target 1.3 x each): summary balances by storages at a date (the archive) and from the
// register of current balances, balances by goods groups with a 30-day movement, and the summary
// turnover by suppliers over a year with the rates 0, 10, 20.
// Usage: bench_reports_balances_turnover [document rows, default 1000000] [a word of the reports to
// run, default all]. The database is kept in the build folder as bench_balances_turnover_<rows>.fdb
// and reused while it holds the kept history of the schema (KeptReportsHistory.h).
#include "BalancesGroupQuery.h"
#include "DBThread.h"
#include "DataModule.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "OborotSummaryStoragesThread.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "SummaryBalancesQuery.h"
#include "KeptReportsHistory.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "TurnoverBySuppliersBlock.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The parameters the statements name.
const QStringList BalancesTurnoverParams = {
    QStringLiteral("DT"),      QStringLiteral("date_start"), QStringLiteral("date_end"), QStringLiteral("PTMP"),
    QStringLiteral("p_min_date"), QStringLiteral("p_max_date"), QStringLiteral("NDS_IN"),   QStringLiteral("NDS_OUT"),
    QStringLiteral("NDS_SUP"), QStringLiteral("p_nm_st"),    QStringLiteral("p_nm_org"), QStringLiteral("name_finance")};

// The reports to run: those whose title holds this word (all when empty).
QString onlyReports;

// One report: a warm-up run, the measured runs of the job and of the same statement bare.
void measure(const char *what, const QString &path, const std::function<TDBThread *(MemDataSet &)> &make)
{
    if (onlyReports.isEmpty() || QString::fromUtf8(what).contains(onlyReports))
        BenchMeasureReportJob(what, path, BalancesTurnoverParams, make);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    if (argc > 2)
        onlyReports = QString::fromLocal8Bit(argv[2]);
    const PreparedDatabase prepared(rows);
    const QString &path = prepared.Path();

    QElapsedTimer t;
    t.start();
    if (OpenKeptReportsHistory(path, rows))
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, BenchSeconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        ScaledGroupsCategory(&db);
        db.Detach();
    }

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);
    const std::vector<int> rates = {0, 10, 20};
    const DateTime end = BenchDay(2023, 12, 31);

    for (const bool archive : {true, false})
        measure(archive ? "summary balances by storages at 31.12.2023" : "summary balances by storages, register", path,
                [&](MemDataSet &result) -> TDBThread * {
                    auto *th = new TSummaryStoragesBalancesThread(true, enUIB);
                    th->NDSArr = rates;
                    TSummaryBalancesParams p;
                    p.NDSArr = rates;
                    p.MaxDate = archive ? end : 0;
                    BuildSummaryBalancesSQL(p, *th);
                    th->SetReturnData(&result);
                    return th;
                });

    measure("balances by goods groups, 30 days of movement", path, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TBalancesGroupThread(true, enUIB);
        TBalancesGroupParams p;
        p.Date = end;
        p.Mode = bmLastDays;
        p.Days = 30;
        BuildBalancesGroupSQL(p, *th);
        th->SetReturnData(&result);
        return th;
    });

    static MemDataSet totals;
    measure("summary turnover by suppliers, 2023, 0/10/20", path, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TOborotSummaryStoragesDBThread(true, enUIB);
        th->NDSArr = &rates;
        th->CDS_SUMMARY = &totals;
        TTurnoverBySuppliersParams p;
        p.MinDate = BenchDay(2023, 1, 1);
        p.MaxDate = end;
        p.NDSArr = rates;
        BuildTurnoverBySuppliersBlock(*th, p);
        th->SetReturnData(&result);
        return th;
    });
    return BenchReportExit();
}
