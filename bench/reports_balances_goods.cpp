// The goods balances report over a scaled history, run end to end through its query job
// (statement, run, copy into the in-memory result, the totals of every row) against the bare
// preparation, execution and fetch of the same statement with the same parameters in the same
// run: current balances from the register and balances at a past date from the documents, both
// split by storage and VAT rates (target 1.3 x).
// Usage: bench_reports_balances_goods [document rows, default 1000000]. The database is kept in
// the build folder as bench_balances_<rows>.fdb and reused while its row count matches.
#include "BalancesGoodsQuery.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "DataModule.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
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

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

void runThread(TDBThread *t)
{
    QPointer<TDBThread> p(t);
    t->start();
    WaitProcessingEvents([&p] { return !p.isNull(); });
}

int bareRun(const QString &path, const TDBThread &job)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    int n = 0;
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(job.SQLText);
        for (int i = 0; i < q.ParamCount(); ++i)
            if (job.ParamExists(q.ParamName(i)))
                q.SetParam(i, job.GetParam(q.ParamName(i)));
        std::vector<std::vector<Variant>> rows;
        q.Execute();
        while (!q.Eof()) {
            rows.push_back(q.Row());
            q.Next();
        }
        q.Close(fb::EndAction::StayIn);
        n = int(rows.size());
    }
    db.Detach();
    return n;
}

void measure(const char *what, const QString &path, const BalancesGoodsParams &p)
{
    auto make = [&](MemDataSet &result, QString *totals) {
        auto *th = new TDBBalancesGoodsThread(true, enUIB);
        BuildBalancesGoodsSQL(p, *th);
        th->SetReturnData(&result);
        if (totals)
            th->OnTerminate = [th, totals](TDBThread *) {
                *totals = QStringLiteral("sale %1, purchase %2")
                              .arg(th->FSummary()->GetSummaryOut(-1, -1).raw() / 10000.0, 0, 'f', 2)
                              .arg(th->FSummary()->GetSummarySup(-1, -1).raw() / 10000.0, 0, 'f', 2);
            };
        return th;
    };
    {
        MemDataSet warm;
        runThread(make(warm, nullptr));
    }
    MemDataSet result;
    QString totals;
    QElapsedTimer t;
    t.start();
    runThread(make(result, &totals));
    const double took = seconds(t);
    MemDataSet unused;
    std::unique_ptr<TDBThread> twin(make(unused, nullptr));
    t.restart();
    const int n = bareRun(path, *twin);
    const double bare = seconds(t);
    // The job's rows against the bare rows of its statement (read again, untimed).
    const BenchRows bareRows = BenchBareRows(path, BenchStatementOf(*twin));
    std::printf("%s: rows %d (bare %d), %s\n", what, result.RecordCount(), n, qPrintable(totals));
    std::printf("%-52s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    BenchCompareRows(what, result, bareRows);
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
        std::printf("history of %d document rows made in %.1f s\n", rows, seconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    BalancesGoodsParams p;
    p.Detail.Storage = true;
    p.Detail.NDS = true;
    p.Order = 2;
    {
        TDBThread probe(true, enUIB);
        t.restart();
        BuildBalancesGoodsSQL(p, probe);
        std::printf("statement built in %.4f s (%lld characters)\n", seconds(t), (long long)probe.SQLText.size());
    }
    measure("current balances, storage and VAT splits", path, p);
    p.MaxDate = day(2023, 6, 30);
    measure("balances at 30.06.2023, storage and VAT splits", path, p);
    return BenchReportExit();
}
