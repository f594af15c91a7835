// The summary sales statements over one year of a scaled history: the statement by buyers and
// the by-storages block split by goods group and price band, each through the query thread with
// the per-row booking into the totals by VAT rate, against the bare fetch of the same statement
// in the same run (target: within 1.3 x).
// Usage: bench_reports_summary_statements [document rows, default 1000000]. The database is kept
// in the build folder as bench_reports_<rows>.fdb (shared with the other report benchmarks); a
// goods-group category with two groups and their price bands is added to it once.
#include "DataModule.h"
#include "DBThread.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsOrgsQuery.h"
#include "OutSummaryGoodsStoragesBlock.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "TaxSummary.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

struct Statement
{
    QString sql;
    QList<QPair<QString, Variant>> params;
};

// The goods-group category of the scaled history, made once.
qint64 benchCategory(const QString &path)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    const qint64 cat = ScaledGroupsCategory(&db);
    db.Detach();
    return cat;
}

int viaThread(const TOutSummaryParams &p, Statement &st, Currency &total, const QStringList &paramNames, MemDataSet &result)
{
    result.Close();
    TSummary summary;
    auto *th = new TDBThread(true, enUIB);
    th->DisconnectAfterExecute = true;
    th->SetReturnData(&result);
    const bool storages = p.Kind == TOutSummaryKind::Storages;
    if (storages)
        BuildOutSummaryGoodsStoragesBlock(p, *th);
    else
        BuildOutSummaryGoodsOrgsSQL(p, *th);
    st.sql = th->SQLText;
    st.params.clear();
    for (const QString &n : paramNames)
        st.params.append({n, th->GetParam(n)});
    const std::vector<int> rates = p.NDSArr;
    th->OnGetRecord = [&summary, rates, storages](TDBThread *t, DataSet *row, bool &) {
        if (storages)
            BookOutSummaryStoragesRecord(*t, summary, *row, rates);
        else
            BookOutSummaryRecord(summary, *row, rates);
    };
    th->OnTerminate = [&](TDBThread *t) {
        total = summary.GetSummaryOut();
        if (!t->ExceptionMessage().isEmpty())
            std::printf("error: %s\n", qPrintable(t->ExceptionMessage()));
    };
    QPointer<TDBThread> guard(th);
    th->start();
    WaitProcessingEvents([&guard] { return !guard.isNull(); });
    return result.RecordCount();
}

int bare(const QString &path, const Statement &st)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    int n = 0;
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(st.sql);
        for (const auto &p : st.params)
            q.SetParam(p.first, p.second);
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
    const qint64 cat = benchCategory(path);

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    const QStringList blockInputs = {QStringLiteral("min_dt_payment"), QStringLiteral("max_dt_payment"), QStringLiteral("p_min_date"),
                                     QStringLiteral("p_max_date"),     QStringLiteral("p_username"),     QStringLiteral("nds_in"),
                                     QStringLiteral("nds_out"),        QStringLiteral("nds_SUP"),        QStringLiteral("p_nm_st"),
                                     QStringLiteral("name_finance"),   QStringLiteral("id_finance")};
    for (const bool storages : {false, true}) {
        TOutSummaryParams p;
        p.Kind = storages ? TOutSummaryKind::Storages : TOutSummaryKind::Buyers;
        p.NDSArr = {0, 10, 20};
        p.MinDate = day(2023, 1, 1);
        p.MaxDate = day(2023, 12, 31);
        if (storages) {
            p.CategoryID = cat;
            p.PriceGroups = true;
        }
        const QStringList names = storages ? blockInputs : QStringList{QStringLiteral("p_min_date"), QStringLiteral("p_max_date")};
        Statement st;
        Currency total;
        MemDataSet result;
        viaThread(p, st, total, names, result); // warm-up
        // The bare rows with their digest (untimed); the timed run's result is checked.
        const BenchRows bareRows = BenchBareRows(path, BenchStatement{st.sql, st.params});
        t.restart();
        const int n = viaThread(p, st, total, names, result);
        const double took = seconds(t);
        t.restart();
        const int nb = bare(path, st);
        const double b = seconds(t);
        const char *what = storages ? "by storages, groups and bands" : "by buyers";
        std::printf("%s: rows %d (bare %d), sales %s\n", what, n, nb, qPrintable(total.toPlainString()));
        std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, b, took / b,
                    took / b <= 1.3 ? "  within target" : "  ABOVE TARGET");
        BenchCompareRows(what, result, bareRows);
    }
    return BenchReportExit();
}
