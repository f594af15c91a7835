// The turnover reports over one year of a scaled history, each run end to end through its query
// job (statement, run, copy into the in-memory result, totals where the report has them) against
// the bare preparation, execution and fetch of the same statement with the same parameters in the
// same run: the goods report with storage detail (target 1.1 x), the summary turnover by storages
// with its totals (target 1.2 x) and the turnover sheet by goods with storage detail and the rates
// 0, 10, 20 (target 1.3 x; its statement build time on its own line).
// Usage: bench_turnover_reports [document rows, default 1000000]. The database is kept in the
// build folder as bench_turnover_<rows>.fdb and reused while its row count matches.
#include "DBThread.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "DataModule.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "GoodsReportBlock.h"
#include "MemDataSet.h"
#include "OborotDBThread.h"
#include "OborotStatement.h"
#include "OborotSummaryStoragesThread.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "Schema.h"
#include "TurnoverByStoragesBlock.h"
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

// The statement of a job prepared, executed and fetched on a bare attachment with the job's
// parameters; returns the rows fetched.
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

void report(const char *what, double took, double bare, double target)
{
    std::printf("%-44s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

// One report: a job made by make (its statement written), run end to end after a warm-up (none at
// the tiny volume), then the same statement bare.
void measure(const char *what, const QString &path, double target, const std::function<TDBThread *(MemDataSet &)> &make)
{
    if (BenchWarmUp()) {
        MemDataSet warm;
        runThread(make(warm));
    }
    MemDataSet result;
    QElapsedTimer t;
    t.start();
    runThread(make(result));
    const double took = seconds(t);
    MemDataSet unused;
    std::unique_ptr<TDBThread> twin(make(unused));
    // The timed bare fetch, then the bare rows of the statement read again untimed for the
    // comparison; at the tiny volume, where no time is judged, that one reading serves both.
    t.restart();
    int n = BenchSmoke() ? 0 : bareRun(path, *twin);
    double bare = seconds(t);
    t.restart();
    const BenchRows bareRows = BenchBareRows(path, BenchStatementOf(*twin));
    if (BenchSmoke()) {
        n = bareRows.rows;
        bare = seconds(t);
    }
    std::printf("%s: rows %d (bare %d)\n", what, result.RecordCount(), n);
    report(what, took, bare, target);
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
    const DateTime from = day(2023, 1, 1), to = day(2023, 12, 31);
    const std::vector<int> rates = {0, 10, 20};

    measure("goods report, 2023, storage detail", path, 1.1, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TDBThread(true, enFibPlus);
        TGoodsReportParams p;
        p.MinDate = from;
        p.MaxDate = to;
        p.DetailStorages = true;
        p.NDSArr = rates;
        BuildGoodsReportBlock(*th, p);
        th->SetParam(QStringLiteral("P_MIN_DATE"), Variant::fromDateTime(from));
        th->SetParam(QStringLiteral("P_MAX_DATE"), Variant::fromDateTime(to));
        th->SetReturnData(&result);
        return th;
    });

    static MemDataSet summaryTotals;
    static const std::vector<int> none;
    measure("summary turnover by storages with totals", path, 1.2, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TOborotSummaryStoragesDBThread(true, enUIB);
        th->NDSArr = &none;
        th->CDS_SUMMARY = &summaryTotals;
        TTurnoverByStoragesParams p;
        p.MinDate = from;
        p.MaxDate = to;
        BuildTurnoverByStoragesBlock(*th, p);
        th->SetReturnData(&result);
        return th;
    });

    static MemDataSet sheetTotals;
    OborotParams sheet;
    sheet.MinDate = from;
    sheet.MaxDate = to;
    sheet.DetailSklad = true;
    sheet.NDSArr = rates;
    {
        TDBThread probe(true, enUIB);
        t.restart();
        BuildOborotStatement(probe, sheet);
        std::printf("turnover sheet statement built in %.4f s (%lld characters)\n", seconds(t), (long long)probe.SQLText.size());
    }
    measure("turnover sheet, 2023, storage detail, 0/10/20", path, 1.3, [&](MemDataSet &result) -> TDBThread * {
        auto *th = new TOborotDBThread(true, enUIB);
        th->NDSArr = &rates;
        th->CDS_SUMMARY = &sheetTotals;
        BuildOborotStatement(*th, sheet);
        th->SetReturnData(&result);
        return th;
    });
    return BenchReportExit();
}
