// The cross reports over storages, date points, counterparties and goods groups on a scaled
// history, each run through its query thread with the per-record hook and the totals row,
// against the bare fetch of the very same statement in the same run (target 1.3 x): storages by
// day over a year, balances by month over a year, counterparties by month over a year, and 20
// goods groups over 60 days. Processor time of the process (the embedded server included).
// Usage: bench_reports_cross_storages [document rows, default 1000000] [timed runs, default 3]
// [cases: a text each measured case's title contains]. The database is kept in the build folder
// as bench_cross_<rows>.fdb and reused while it holds the kept history of the schema (KeptReportsHistory.h).
#include "CpuClock.h"
#include "CrossGroupBalancesBlock.h"
#include "CrossReportQueries.h"
#include "DataModule.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "BenchSize.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "KeptReportsHistory.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Builder = std::function<void(TCrossDBThread &, MemDataSet *)>;

void runThread(TDBThread *t)
{
    QPointer<TDBThread> p(t);
    t->start();
    WaitProcessingEvents([&p] { return !p.isNull(); });
}

// The statement as the thread would run it: its text and the parameters it names.
BenchStatement statementOf(const TDBThread &built)
{
    BenchStatement st{built.SQLText, {}};
    for (const char *p : {"p_min_date", "p_max_date"})
        if (built.SQLText.contains(QLatin1Char(':') + QString::fromLatin1(p)))
            st.params.append({QString::fromLatin1(p), built.GetParam(QString::fromLatin1(p))});
    return st;
}

int Runs = 3;
QString Only;

// The best of Runs runs of each after a warming run.
void measure(const char *what, const QString &path, const Builder &build)
{
    if (!Only.isEmpty() && !QString::fromUtf8(what).contains(Only))
        return;
    MemDataSet cds, sum;
    auto once = [&] {
        auto *th = new TCrossDBThread(true, enUIB);
        th->SetReturnData(&cds);
        build(*th, &sum);
        runThread(th);
    };
    TCrossDBThread twin;
    MemDataSet twinSum;
    build(twin, &twinSum);
    once();
    // The bare rows with their digest (untimed); the result of the last timed run is checked.
    // The row's total, average and growth, its number and its interval name are the per-record
    // hook's own work.
    const BenchRows bareRows = BenchBareRows(path, statementOf(twin), [](const QString &column) {
        static const QStringList own = {QStringLiteral("SUMMARYALL"),  QStringLiteral("SUMMARYAVG"),    QStringLiteral("PERCENT_AVG"),
                                        QStringLiteral("PERCENT_PRIOR"), QStringLiteral("ID"), QStringLiteral("NAME")};
        return !own.contains(column);
    });
    double took = 1e9, bare = 1e9;
    int n = 0;
    for (int i = 0; i < Runs; ++i) {
        CpuTimer t;
        once();
        took = std::min(took, t.seconds());
        t.restart();
        n = BenchBareFetch(path, statementOf(twin));
        bare = std::min(bare, t.seconds());
    }
    double total = 0;
    if (sum.Active() && !sum.IsEmpty()) {
        sum.First();
        for (int i = 0; i < sum.FieldCount(); ++i)
            total += sum.Fields(i)->IsNull() ? 0 : sum.Fields(i)->AsFloat();
    }
    std::printf("%s: rows %d (bare %d), %d columns, totals %.2f\n", what, cds.RecordCount(), n, cds.FieldCount(), total);
    std::fflush(stdout);
    std::printf("%-44s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    std::fflush(stdout);
    BenchCompareRows(what, cds, bareRows);
}

// Twenty groups of one category, the goods split by ID; made once.
qint64 twentyGroups(fb::Database *db)
{
    const Variant found = fb::QueryValueDB(db, QStringLiteral("select id from goods_groups_cat where name = 'BENCH20'"), {}, true);
    if (!found.isNullOrEmpty())
        return found.toInt64();
    fb::WorkScope scope(db, true);
    fb::QueryValue(scope.transaction(),
                   QStringLiteral("execute block as declare c bigint; declare g bigint; declare i integer = 0; begin "
                                  "insert into goods_groups_cat (name) values ('BENCH20') returning id into :c; "
                                  "while (i < 20) do begin "
                                  "insert into goods_groups (name, id_goods_groups_cat) values ('Группа ' || :i, :c) returning id into :g; "
                                  "insert into goods_groups_ref (id_goods, id_goods_groups) select id, :g from goods where mod(id, 20) = :i; "
                                  "i = i + 1; end end"),
                   {});
    scope.Commit();
    return fb::QueryValueDB(db, QStringLiteral("select id from goods_groups_cat where name = 'BENCH20'"), {}).toInt64();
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
    if (argc > 2)
        Runs = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    if (argc > 3)
        Only = QString::fromLocal8Bit(argv[3]);

    CpuTimer t;
    if (OpenKeptReportsHistory(path, rows))
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, t.seconds());
    else
        std::printf("history of %d document rows reused\n", rows);
    qint64 cat = 0;
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        FillScaledHeaderSums(&db);
        cat = twentyGroups(&db);
        db.Detach();
    }

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    const DateTime s = dt::EncodeDate(2023, 1, 1), e = dt::EncodeDate(2023, 12, 31);
    measure("storages by day over a year (sale sums)", path, [&](TCrossDBThread &th, MemDataSet *sum) {
        TCrossStoragesDatesQuery q;
        q.Prices = 1;
        q.Detail = 0;
        q.Filter.MinDate = s;
        q.Filter.MaxDate = e;
        BuildCrossStoragesDatesSQL(q, th, sum);
    });
    measure("counterparties by month over a year", path, [&](TCrossDBThread &th, MemDataSet *sum) {
        TCrossOrgsDatesQuery q;
        q.Prices = 1;
        q.Detail = 1;
        q.Filter.MinDate = s;
        q.Filter.MaxDate = e;
        BuildCrossOrgsDatesSQL(q, th, sum);
    });
    measure("balances by month over a year", path, [&](TCrossDBThread &th, MemDataSet *sum) {
        TCrossBalancesPointsQuery q;
        q.Detail = 1;
        q.Filter.MinDate = s;
        q.Filter.MaxDate = e;
        BuildCrossBalancesPointsSQL(q, th, sum);
    });
    // The tiny volume of the smoke test: ten days (a day is a column of balances of every group).
    const int days = BenchSize(60, 10);
    measure(qPrintable(QStringLiteral("20 goods groups over %1 days").arg(days)), path, [&](TCrossDBThread &th, MemDataSet *sum) {
        TCrossGroupBalancesQuery q;
        q.From = dt::EncodeDate(2023, 3, 1);
        q.To = q.From + days - 1;
        q.GroupCat = cat;
        q.Quantity = true;
        if (sum)
            sum->Close();
        BuildCrossGroupBalancesBlock(q, th, sum);
    });
    return BenchReportExit();
}
