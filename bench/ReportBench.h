#pragma once
// What the report benchmarks share: the timer in seconds, a date, a statement as its text and
// parameters, and its bare fetch on an attachment of its own (every row read into memory, nothing
// else) that the report's own run is measured against.
#include "FbStatement.h"
#include "WorkScope.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <vector>

inline double BenchSeconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
inline DateTime BenchDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

struct BenchStatement
{
    QString sql;
    QList<QPair<QString, Variant>> params;
};

// The rows of the statement fetched bare; returns their count.
inline int BenchBareFetch(const QString &path, const BenchStatement &st)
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


#include "DBThread.h"
#include "MemDataSet.h"

#include <QPointer>
#include <cstdio>
#include <functional>
#include <memory>

// One report job measured against its statement fetched bare: a warm-up run, the measured run
// (statement, run, copy into the in-memory result, the job's own work), then the bare fetch of the
// same statement with the parameters of Names that the job sets. Prints one line (target 1.3 x).
inline void BenchMeasureReportJob(const char *what, const QString &path, const QStringList &Names,
                                  const std::function<TDBThread *(MemDataSet &)> &make)
{
    auto run = [](TDBThread *t) {
        QPointer<TDBThread> p(t);
        t->start();
        WaitProcessingEvents([&p] { return !p.isNull(); });
    };
    {
        MemDataSet warm;
        run(make(warm));
    }
    MemDataSet result;
    QElapsedTimer t;
    t.start();
    run(make(result));
    const double took = BenchSeconds(t);
    MemDataSet unused;
    std::unique_ptr<TDBThread> twin(make(unused));
    BenchStatement st{twin->SQLText, {}};
    for (const QString &n : Names)
        if (twin->ParamExists(n))
            st.params << qMakePair(n, twin->GetParam(n));
    t.restart();
    const int n = BenchBareFetch(path, st);
    const double bare = BenchSeconds(t);
    std::printf("%-52s rows %6d (bare %6d) %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, result.RecordCount(), n, took, bare,
                took / bare, took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    std::fflush(stdout);
}
