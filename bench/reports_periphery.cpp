// The periphery statements over a scaled history, each run end to end through its query job
// (statement, run, copy into the in-memory result, the job's per-row work) against the bare
// preparation, execution and fetch of the same statement with the same parameters in the same
// run (target 1.3 x each): the price dynamics of the stock between two dates a year apart, the
// dynamics of balances and revenue by storages at one date, and the sales by 20 stepped price
// ranges and by 20 stepped document-sum ranges over a year, and the check of maximum sale prices
// over every lot with a balance (the row test run on each, only the rows above their maximum kept).
// The price dynamics has a third side, the least SQL for the same rows (LeastSQL.h): the report
// within 2 x its time.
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
#include "LeastSQL.h"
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

// The least SQL of the price dynamics: every lot's balance at both dates from one grouped pass
// over its receipt (when dated by then) and its issues up to each date, the lots on hand at either
// date joined to their sale and primary purchase prices and summed by price range.
QString LeastPriceDynamicsSQL(const QString &range)
{
    QString sums;
    for (const char *n : {"1", "2"}) {
        const QString q = QStringLiteral("a.q") + QLatin1String(n), on = QStringLiteral("iif(%1>0,%2,null)");
        sums += QStringLiteral(",avg(%1) as price_out_avg%2").arg(on.arg(q, QStringLiteral("a.price_out")), QLatin1String(n))
                + QStringLiteral(",sum(%1) as balance_dbl%2").arg(on.arg(q, q), QLatin1String(n))
                + QStringLiteral(",sum(%1) as summary%2").arg(on.arg(q, q + QStringLiteral("*a.price_out")), QLatin1String(n))
                + QStringLiteral(",sum(%1) as summary_sup%2").arg(on.arg(q, q + QStringLiteral("*a.price_sup")), QLatin1String(n))
                + QStringLiteral(",sum(%1)/sum(%2) as summary_avg%3\n")
                      .arg(on.arg(q, q + QStringLiteral("*a.price_out")), on.arg(q, q), QLatin1String(n));
    }
    return QStringLiteral(
               "with S as (select %1 as MAX_PRICE\n%2"
               "from (select r.price_out, f.price as price_sup, b.q1, b.q2 from (\n"
               "  select lot, sum(q1) as q1, sum(q2) as q2 from (\n"
               "    select r.id as lot, iif(h.date_doc <= :dt1, cast(r.quantity as double precision)/coalesce(nullif(r.quantity_dnmr,0),1), 0) as q1,\n"
               "      iif(h.date_doc <= :dt2, cast(r.quantity as double precision)/coalesce(nullif(r.quantity_dnmr,0),1), 0) as q2\n"
               "    from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id where h.date_doc <= maxvalue(cast(:dt1 as date), cast(:dt2 as date))\n"
               "    union all select o.id_in_invoices_rows, -iif(h.date_doc <= :dt1, cast(o.quantity as double precision)/coalesce(nullif(o.quantity_dnmr,0),1), 0),\n"
               "      -iif(h.date_doc <= :dt2, cast(o.quantity as double precision)/coalesce(nullif(o.quantity_dnmr,0),1), 0)\n"
               "    from out_invoices h join out_invoices_rows o on o.id_out_invoices = h.id where h.date_doc <= maxvalue(cast(:dt1 as date), cast(:dt2 as date))) m\n"
               "  group by lot having sum(q1) > 0 or sum(q2) > 0) b\n"
               "  join in_invoices_rows r on r.id = b.lot\n"
               "  left join cards c on c.id = r.id_cards\n"
               "  left join in_invoices_rows f on f.id = c.id_in_invoices_rows) a\n"
               "group by 1)\n"
               "select s.max_price as MAX_PRICE\n"
               ",s.price_out_avg1 as PRICE_OUT_AVG1,s.price_out_avg2 as PRICE_OUT_AVG2,(s.price_out_avg2/nullif(s.price_out_avg1,0)-1)*100 as PERCENT_PRICE_OUT_AVG\n"
               ",s.summary_avg1 as SUMMARY_AVG1,s.summary_avg2 as SUMMARY_AVG2,(s.summary_avg2/nullif(s.summary_avg1,0)-1)*100 as PERCENT_SUMMARY_AVG\n"
               ",s.balance_dbl1 as BALANCE_DBL1,s.balance_dbl2 as BALANCE_DBL2\n"
               ",s.summary1 as SUMMARY1,s.summary2 as SUMMARY2,(s.summary2/nullif(s.summary1,0)-1)*100 as PERCENT_SUMMARY\n"
               ",s.summary_sup1 as SUMMARY_SUP1,s.summary_sup2 as SUMMARY_SUP2,(s.summary_sup2/nullif(s.summary_sup1,0)-1)*100 as PERCENT_SUMMARY_SUP\n"
               ",s.summary1-coalesce(s.summary_sup1,0) as SUMMARY_MARGIN1,s.summary2-coalesce(s.summary_sup2,0) as SUMMARY_MARGIN2\n"
               ",((s.summary2-coalesce(s.summary_sup2,0))/nullif((s.summary1-coalesce(s.summary_sup1,0)),0)-1)*100 as PERCENT_SUMMARY_MARGIN\n"
               ",(s.summary1/nullif(s.summary_sup1,0)-1)*100 as PERCENT_MARGIN1,(s.summary2/nullif(s.summary_sup2,0)-1)*100 as PERCENT_MARGIN2\n"
               ",((s.summary2/nullif(s.summary_sup2,0)-1)*100/nullif((s.summary1/nullif(s.summary_sup1,0)-1)*100,0)-1)*100 as PERCENT_PERCENT_MARGIN\n"
               "from S s")
        .arg(range, sums);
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

    {
        TBalancesPricesParams p;
        p.MinDate = QDate(2022, 12, 31);
        p.MaxDate = QDate(2023, 12, 31);
        p.Prices = {5, 10, 12, 15, 20, 50};
        const char *what = "price dynamics of balances, 31.12.2022 - 31.12.2023";
        auto make = [&](MemDataSet &result) -> TDBThread * {
            auto *th = new TDBThread(true, enUIB);
            BuildBalancesPricesDinamicSQL(p, *th);
            th->SetReturnData(&result);
            return th;
        };
        measurePeriphery(what, path, make);
        // The report's run once more, timed alone, against the least SQL.
        MemDataSet result;
        QPointer<TDBThread> job(make(result));
        QElapsedTimer timer;
        timer.start();
        job->start();
        WaitProcessingEvents([&job] { return !job.isNull(); });
        const double took = BenchSeconds(timer);
        BenchJudgeLeast(what, path, result, took,
                        {LeastPriceDynamicsSQL(BalancesPricesRange(p.Prices)),
                         {{QStringLiteral("dt1"), Variant::fromDateTime(dt::FromQDate(p.MinDate))},
                          {QStringLiteral("dt2"), Variant::fromDateTime(dt::FromQDate(p.MaxDate))}}});
    }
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
    return BenchReportExit() | SidesExit();
}
