// The receipts statement over one year of a scaled history, without detail and with full detail,
// through TDBInSummaryGoodsThread into its in-memory result (with its totals per row), and plan
// against fact for 2,000 planned goods over the twelve months of that year, each against the bare
// fetch of the same statement in the same run (target: within 1.3 x).
// Usage: bench_reports_receipts_plans [document rows, default 1000000]. The database is kept in
// the build folder as bench_reports_<rows>.fdb (shared with the other report benchmarks) and
// reused while it holds the kept history of the schema (KeptReportsHistory.h); the plans are added once.
#include "DataModule.h"
#include "KeptReportsHistory.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "GoodsPlanReportBlock.h"
#include "InSummaryGoodsQuery.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "Schema.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <cstdio>
#include <functional>

namespace {

// Runs the statement the builder writes through the thread; returns its row count.
int viaThread(TDBThread *th, const std::function<void(TDBThread &)> &build, BenchStatement &st, MemDataSet &result)
{
    result.Close();
    th->DisconnectAfterExecute = true;
    th->SetReturnData(&result);
    build(*th);
    st.sql = th->SQLText;
    st.params.clear();
    for (const char *n : {"p_mindate", "p_maxdate"})
        if (th->ParamExists(QString::fromLatin1(n)))
            st.params.append({QString::fromLatin1(n), th->GetParam(QString::fromLatin1(n))});
    QPointer<TDBThread> guard(th);
    th->start();
    WaitProcessingEvents([&guard] { return !guard.isNull(); });
    return result.RecordCount();
}
} // namespace

// One sales plan a month of 2023 for the buyer, each with the first planned goods items (every
// one of the full history's 2,000); made once, or again when a kept database holds another count.
void addPlans(fb::Database *db, int planned)
{
    const int goods = fb::QueryValueDB(db, QStringLiteral("select count(*) from goods"), {}).toInt();
    const int want = 12 * qMin(planned, goods);
    if (fb::QueryValueDB(db, QStringLiteral("select count(*) from goods_out_plan_rows"), {}).toInt() == want)
        return;
    fb::WorkScope scope(db, true);
    fb::QueryValue(scope.transaction(), QStringLiteral("delete from goods_out_plan_rows"), {});
    fb::QueryValue(scope.transaction(), QStringLiteral("delete from goods_out_plan_headers"), {});
    fb::QueryValue(scope.transaction(),
                   QStringLiteral("execute block (planned integer = ?) as declare m integer = 0; declare h bigint; declare buy bigint; "
                                  "begin "
                                  "select id from orgs where code = 'BUY' into :buy; "
                                  "while (m < 12) do begin "
                                  "insert into goods_out_plan_headers (date_start, months_count, id_orgs) "
                                  "values (dateadd(month, :m, date '2023-01-01'), 1, :buy) returning id into :h; "
                                  "insert into goods_out_plan_rows (id_goods_out_plan_headers, id_goods, quantity_all, price) "
                                  "select first (:planned) :h, id, 100, 13 from goods order by id; "
                                  "m = m + 1; end end"),
                   {Variant(planned)});
    scope.Commit();
}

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

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);
    // The full history plans every goods item; the tiny one of the smoke test 100 of them.
    const int planned = rows / 20;
    addPlans(dm.GetDB(), planned);

    auto measure = [&](const char *name, const std::function<TDBThread *()> &make, const std::function<void(TDBThread &)> &build) {
        BenchStatement st;
        MemDataSet result;
        viaThread(make(), build, st, result); // warm-up
        const BenchRows bareRows = BenchBareRows(path, st);
        t.restart();
        const int n = viaThread(make(), build, st, result);
        const double took = BenchSeconds(t);
        t.restart();
        const int nb = BenchBareFetch(path, st);
        const double b = BenchSeconds(t);
        std::printf("%-40s rows %6d (bare %6d) %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", name, n, nb, took, b, took / b,
                    took / b <= 1.3 ? "  within target" : "  ABOVE TARGET");
        BenchCompareRows(name, result, bareRows);
    };
    for (const bool full : {false, true}) {
        TInSummaryGoodsParams p;
        p.MinDate = BenchDay(2023, 1, 1);
        p.MaxDate = BenchDay(2023, 12, 31);
        p.Order = 0;
        p.Detail.EachNakl = full;
        measure(full ? "receipts, one year, full detail" : "receipts, one year, no detail",
                [] { return new TDBInSummaryGoodsThread(true, enUIB); },
                [p](TDBThread &th) { BuildInSummaryGoodsSQL(p, th); });
    }
    TGoodsPlanReportParams plan;
    plan.Start = BenchDay(2023, 1, 1);
    plan.Months = 12;
    measure(qPrintable(QStringLiteral("plan against fact, %1 goods, 12 months").arg(qMin(planned, 2000))), [] { return new TDBThread(true, enUIB); },
            [plan](TDBThread &th) { BuildGoodsPlanReportSQL(plan, th); });
    return BenchReportExit();
}
