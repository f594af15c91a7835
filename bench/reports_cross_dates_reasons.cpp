// The cross report over dates and document reasons on a scaled history, run end to end through
// its query job (statement, run, per-record step with the row total and the totals row, the
// index and the fill of missing days) against the same aggregation done by one bare GROUP BY
// fetched in the same run: the issues over a year by day with every reason a column, first over
// the document headers, then with a goods filter over the joined rows (target 1.5 x).
// Usage: bench_reports_cross_dates_reasons [document rows, default 1000000]. The database is
// kept in the build folder as bench_cross_<rows>.fdb and reused while its row count matches.
#include "CrossDocReasonDatesDBThread.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "DataModule.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void runThread(TDBThread *t)
{
    QPointer<TDBThread> p(t);
    t->start();
    WaitProcessingEvents([&p] { return !p.isNull(); });
}

// The statement on a bare attachment of its own with the parameters its text names, handed to use.
void withBareStatement(const QString &path, const QString &sql, const QList<QPair<QString, Variant>> &params,
                       const std::function<void(fb::Statement &)> &use)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(sql);
        for (int i = 0; i < q.ParamCount(); ++i)
            for (const auto &p : params)
                if (p.first.compare(q.ParamName(i), Qt::CaseInsensitive) == 0)
                    q.SetParam(i, p.second);
        use(q);
        q.Close(fb::EndAction::StayIn);
    }
    db.Detach();
}

int bareRun(const QString &path, const QString &sql, const QList<QPair<QString, Variant>> &params)
{
    int n = 0;
    withBareStatement(path, sql, params, [&n](fb::Statement &q) {
        std::vector<std::vector<Variant>> rows;
        q.Execute();
        while (!q.Eof()) {
            rows.push_back(q.Row());
            q.Next();
        }
        n = int(rows.size());
    });
    return n;
}

// The bare cells read again (untimed): the number of days that have any and their total.
std::pair<int, double> bareDaysAndTotal(const QString &path, const QString &sql, const QList<QPair<QString, Variant>> &params)
{
    QSet<QString> days;
    double total = 0;
    withBareStatement(path, sql, params, [&](fb::Statement &q) {
        q.Execute();
        while (!q.Eof()) {
            days << q.Value(0).toString();
            total += q.Value(2).isNullOrEmpty() ? 0 : q.Value(2).toDouble();
            q.Next();
        }
    });
    return {int(days.size()), total};
}

// The best of five runs of each (after a warming run), so that a stray pause does not decide.
void measure(const char *what, const QString &path, const TCrossDatesReasonsQuery &q, const QString &bareSQL,
             const QList<QPair<QString, Variant>> &bareParams)
{
    constexpr int Runs = 5;
    auto once = [&](MemDataSet &cds, MemDataSet &sum) {
        auto *th = new TCrossOutDocReasonDatesDBThread(true, enUIB);
        th->SetReturnData(&cds);
        BuildCrossDatesReasonsSQL(q, *th, &sum);
        runThread(th);
    };
    MemDataSet cds, sum;
    QElapsedTimer t;
    double took = 1e9, bare = 1e9, own = 1e9;
    int n = 0;
    // The job's own statement fetched bare: what the statement costs apart from the job.
    MemDataSet unusedSum;
    std::unique_ptr<TCrossOutDocReasonDatesDBThread> twin(new TCrossOutDocReasonDatesDBThread(true, enUIB));
    BuildCrossDatesReasonsSQL(q, *twin, &unusedSum);
    once(cds, sum);
    bareRun(path, bareSQL, bareParams);
    bareRun(path, twin->SQLText, bareParams);
    for (int i = 0; i < Runs; ++i) {
        t.restart();
        once(cds, sum);
        took = std::min(took, seconds(t));
        t.restart();
        n = bareRun(path, bareSQL, bareParams);
        bare = std::min(bare, seconds(t));
        t.restart();
        bareRun(path, twin->SQLText, bareParams);
        own = std::min(own, seconds(t));
    }
    sum.First();
    int fetched = 0;
    for (cds.First(); !cds.Eof(); cds.Next())
        fetched += cds.FieldByName(QStringLiteral("ID"))->IsNull() ? 0 : 1;
    std::printf("%s: rows %d (fetched %d; bare cells %d), total %.2f\n", what, cds.RecordCount(), fetched, n,
                sum.Active() && !sum.IsEmpty() ? sum.FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat() : 0.0);
    std::printf("%-52s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= 1.5 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-52s %8.3f s  (the job's statement fetched bare)\n", "", own);
    // Every day with issues is a fetched row of the job, and its totals row holds the cells' total.
    const auto bareCells = bareDaysAndTotal(path, bareSQL, bareParams);
    BenchCompareTotals(what, fetched, sum.Active() && !sum.IsEmpty() ? sum.FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat() : 0.0,
                       bareCells.first, bareCells.second);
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

    TCrossDatesReasonsQuery q;
    q.Dir = TCrossDirection::Out;
    q.Detail = 1;
    q.CheckAllValues = true;
    q.Filter.MinDate = dt::EncodeDate(2023, 1, 1);
    q.Filter.MaxDate = dt::EncodeDate(2023, 12, 31);
    q.Filter.HasStorageEdit = true;
    MemDataSet reasons;
    fib::FIBReadQueryDB(&reasons, QStringLiteral("select id, name from doc_reasons order by name"), {}, dm.GetDB());
    for (reasons.First(); !reasons.Eof(); reasons.Next())
        q.Reasons.push_back({reasons.Fields(0)->AsLargeInt(), reasons.Fields(1)->AsString()});
    q.Reasons.push_back({0, QStringLiteral("  [Не указано]")});
    const QList<QPair<QString, Variant>> dates = {{QStringLiteral("p_min_date"), Variant::fromDateTime(q.Filter.MinDate)},
                                                 {QStringLiteral("p_max_date"), Variant::fromDateTime(q.Filter.MaxDate)}};

    measure("issues by day over 2023, every reason, fill", path, q,
            QStringLiteral("select i.date_doc, coalesce(i.id_doc_reasons,0), sum(i.summary_price) from out_invoices i "
                           "where i.date_doc>=:p_min_date and i.date_doc<=:p_max_date group by 1,2"),
            dates);

    // The goods filter: the busiest goods item by its code, through the goods-set condition.
    MemDataSet set;
    set.GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    set.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 60);
    set.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 200);
    set.CreateDataSet();
    set.Append();
    set.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("G0"));
    set.Post();
    const TNNSQLFilter f = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"), &set);
    q.Filter.GoodsSetCondition = f.Condition;
    q.Filter.GoodsSetParams = f.Params;
    QList<QPair<QString, Variant>> params = dates;
    params += f.Params;
    measure("issues by day over 2023, goods filter, fill", path, q,
            QStringLiteral("select i.date_doc, coalesce(i.id_doc_reasons,0), sum(ir.price * cast(ir.quantity as tdbl)/"
                           "coalesce(ir.quantity_dnmr,1)) from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id "
                           "join goods on goods.id = ir.id_goods where i.date_doc>=:p_min_date and i.date_doc<=:p_max_date and ")
                + f.Condition + QStringLiteral(" group by 1,2"),
            params);
    return BenchReportExit();
}
