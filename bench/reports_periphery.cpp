// The periphery statements over a scaled history, each run end to end through its query job
// (statement, run, copy into the in-memory result, the job's per-row work) against the bare
// preparation, execution and fetch of the same statement with the same parameters in the same
// run (target 1.3 x each): the price dynamics of the stock between two dates a year apart, the
// dynamics of balances and revenue by storages at one date, and the sales by 20 stepped price
// ranges and by 20 stepped document-sum ranges over a year, and the check of maximum sale prices
// over every lot with a balance (the row test run on each, only the rows above their maximum kept).
// Usage: bench_reports_periphery [document rows, default 1000000]. The database is kept in the
// build folder as bench_periphery_<rows>.fdb and reused while it holds the kept history of the schema (KeptReportsHistory.h).
#include "BalancesPricesDinamicQuery.h"
#include "CheckBadFirstCenaQuery.h"
#include "DBThread.h"
#include "DataModule.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RealizDiapazonBlock.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "SummaryStoragesBalancesDinamicQuery.h"
#include "KeptReportsHistory.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The parameters the statements name.
const QStringList PeripheryParams = {QStringLiteral("DT"),         QStringLiteral("DT_START"),     QStringLiteral("DT_PRIOR"),
                                     QStringLiteral("DT_PRIOR_START"), QStringLiteral("DT_PRIOR_END"), QStringLiteral("DT_PY_START"),
                                     QStringLiteral("DT_PY_END"),  QStringLiteral("MONTH_DAYS"),   QStringLiteral("dt1"),
                                     QStringLiteral("dt2"),        QStringLiteral("p_min_date"),   QStringLiteral("p_max_date")};

void measurePeriphery(const char *what, const QString &path, const std::function<TDBThread *(MemDataSet &)> &make,
                      const std::function<bool(DataSet &)> &keep = {})
{
    BenchMeasureReportJob(what, path, PeripheryParams, make, keep);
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
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, BenchSeconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        FillScaledHeaderSums(&db);
        db.Detach();
    }
    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    measurePeriphery("price dynamics of balances, 31.12.2022 - 31.12.2023", path, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TDBThread(true, enUIB);
        TBalancesPricesParams p;
        p.MinDate = QDate(2022, 12, 31);
        p.MaxDate = QDate(2023, 12, 31);
        p.Prices = {5, 10, 12, 15, 20, 50};
        BuildBalancesPricesDinamicSQL(p, *th);
        th->SetReturnData(&result);
        return th;
    });
    measurePeriphery("balances and revenue dynamics by storages, 30.06.2023", path, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TDBThread(true, enUIB);
        TStoragesDinamicParams p;
        p.MaxDate = QDate(2023, 6, 30);
        BuildSummaryStoragesBalancesDinamicSQL(p, *th);
        th->SetReturnData(&result);
        return th;
    });
    for (const TDiapazonKind kind : {TDiapazonKind::Price, TDiapazonKind::Summary}) {
        const bool price = kind == TDiapazonKind::Price;
        measurePeriphery(price ? "sales by 20 stepped price ranges, 2023" : "sales by 20 stepped document-sum ranges, 2023", path,
                         [&](MemDataSet &result) -> TDBThread * {
                             auto *th = new TDBThread(true, enUIB);
                             TRealizDiapazonParams p;
                             p.Kind = kind;
                             for (int i = 1; i <= 20; ++i)
                                 p.Ranges.push_back({price ? i * 1.0 : i * 50.0, price ? 0.25 : 5.0});
                             p.DivStorages = true;
                             p.MinDate = BenchDay(2023, 1, 1);
                             p.MaxDate = BenchDay(2023, 12, 31);
                             BuildRealizDiapazonSQL(p, *th);
                             th->SetReturnData(&result);
                             return th;
                         });
    }
    measurePeriphery("check of maximum sale prices, every lot with a balance", path, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TDBThread(true, enUIB);
        PrepareCheckBadFirstCenaThread(TCheckBadFirstCenaParams{}, *th, dm.GetDB());
        th->SetReturnData(&result);
        return th;
    },
    // The bare rows the same row test keeps.
    [rates = CurrentMaxPriceRates()](DataSet &row) {
        TMaxSalePrices limits;
        return CheckMaxPriceRow(row, rates, TCheckBadFirstCenaParams{}.WithRegistry, limits);
    });
    return BenchReportExit();
}
