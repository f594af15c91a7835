#pragma once
// What the report benchmarks share: the timer in seconds, a date, a statement as its text and
// parameters, and its bare fetch on an attachment of its own (every row read into memory, nothing
// else) that the report's own run is measured against.
#include "CpuClock.h"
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
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

// One report job measured against its statement fetched bare: a warm-up run, then three rounds of
// the measured run (statement, run, copy into the in-memory result, the job's own work) and the bare
// fetch of the same statement with the parameters of Names that the job sets. Prints one line with
// the medians of wall and of processor time (the database works inside the process, so processor
// time counts it too and is far less disturbed by other load on the machine); the target, 1.3 x,
// is judged on processor time.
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
    MemDataSet unused;
    std::unique_ptr<TDBThread> twin(make(unused));
    BenchStatement st{twin->SQLText, {}};
    for (const QString &n : Names)
        if (twin->ParamExists(n))
            st.params << qMakePair(n, twin->GetParam(n));
    // Three rounds, the job and its bare fetch side by side in each, so that a busy moment of the
    // machine or a warmer cache falls on both; the medians are compared.
    std::vector<double> jobs, bares, jobsCpu, baresCpu;
    int rowsJob = 0, n = 0;
    for (int round = 0; round < 3; ++round) {
        auto job = [&] {
            MemDataSet result;
            QElapsedTimer t;
            t.start();
            CpuTimer cpu;
            run(make(result));
            jobsCpu.push_back(cpu.seconds());
            jobs.push_back(BenchSeconds(t));
            rowsJob = result.RecordCount();
        };
        auto bareFetch = [&] {
            QElapsedTimer t;
            t.start();
            CpuTimer cpu;
            n = BenchBareFetch(path, st);
            baresCpu.push_back(cpu.seconds());
            bares.push_back(BenchSeconds(t));
        };
        // The side that goes first changes from round to round.
        if (round % 2 == 0) {
            job();
            bareFetch();
        } else {
            bareFetch();
            job();
        }
    }
    auto median = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v[1];
    };
    const double took = median(jobs), bare = median(bares), tookCpu = median(jobsCpu), bareCpu = median(baresCpu);
    std::printf("%-52s rows %6d (bare %6d) wall %8.3f s against %8.3f s = %5.2f x; processor %8.3f s against %8.3f s = %5.2f x"
                " (medians of three)%s\n",
                what, rowsJob, n, took, bare, took / bare, tookCpu, bareCpu, tookCpu / bareCpu,
                tookCpu / bareCpu <= 1.3 ? "  within target" : "  ABOVE TARGET");
    std::fflush(stdout);
}
