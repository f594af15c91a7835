// The sales statement over one year of a scaled history, without detail and with full detail,
// through TDBOutSummaryGoodsThread into its in-memory result (with its totals per row) against
// the bare fetch of the same statement in the same run (target: within 1.3 x).
// Usage: bench_reports_sales_statement [document rows, default 1000000]. The database is kept
// in the build folder as bench_reports_<rows>.fdb (shared with the movement benchmark) and
// reused while its row count matches.
#include "DataModule.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsQuery.h"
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

namespace {

// Runs the statement through the thread into the result; returns the statement it ran and its row count.
int viaThread(const TOutSummaryGoodsParams &p, BenchStatement &st, Currency &total, MemDataSet &result)
{
    result.Close();
    auto *th = new TDBOutSummaryGoodsThread(true, enUIB);
    th->DisconnectAfterExecute = true;
    th->SetReturnData(&result);
    BuildOutSummaryGoodsSQL(p, *th);
    st.sql = th->SQLText;
    st.params.clear();
    for (const char *n : {"p_mindate", "p_maxdate"})
        st.params.append({QString::fromLatin1(n), th->GetParam(QString::fromLatin1(n))});
    th->OnTerminate = [&](TDBThread *) { total = th->Summary()->GetSummaryOut(-1, -1); };
    QPointer<TDBThread> guard(th);
    th->start();
    WaitProcessingEvents([&guard] { return !guard.isNull(); });
    return result.RecordCount();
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
    if (OpenScaledReportsSeed(path, rows))
        std::printf("history of %d document rows made in %.1f s\n", rows, BenchSeconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    for (const bool full : {false, true}) {
        TOutSummaryGoodsParams p;
        p.MinDate = BenchDay(2023, 1, 1);
        p.MaxDate = BenchDay(2023, 12, 31);
        p.Order = 0;
        p.Detail.EachNakl = full;
        BenchStatement st;
        Currency total;
        MemDataSet result;
        viaThread(p, st, total, result); // warm-up
        const BenchRows bareRows = BenchBareRows(path, st);
        t.restart();
        const int n = viaThread(p, st, total, result);
        const double took = BenchSeconds(t);
        t.restart();
        const int nb = BenchBareFetch(path, st);
        const double b = BenchSeconds(t);
        std::printf("%s: rows %d (bare %d), sales %s\n", full ? "full detail" : "no detail", n, nb,
                    qPrintable(total.toPlainString()));
        std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", full ? "one year, full detail" : "one year, no detail",
                    took, b, took / b, took / b <= 1.3 ? "  within target" : "  ABOVE TARGET");
        BenchCompareRows(full ? "one year, full detail" : "one year, no detail", result, bareRows);
    }
    return BenchReportExit();
}
