#pragma once
// What the report benchmarks share: the timer in seconds, a date, a statement as its text and
// parameters, and its bare fetch on an attachment of its own (every row read into memory, nothing
// else) that the report's own run is measured against; and the check that the report's result
// holds the bare side's rows (or totals), whose difference makes the program exit 1
// (VEX_BENCH_BREAK=1 spoils the report's side on purpose).
#include "BenchSize.h"
#include "CpuClock.h"
#include "FbStatement.h"
#include "WorkScope.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <vector>

inline double BenchSeconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
inline DateTime BenchDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

struct BenchStatement
{
    QString sql;
    QList<QPair<QString, Variant>> params;
};

// The rows of a result as the check compares them: their count and an order-free digest of
// the values of the named columns (the sum of every row's hash; numbers to four places), so that
// a job that keeps its rows in another order or adds columns of its own compares with the bare
// rows of its statement.
struct BenchRows
{
    int rows = 0;
    quint64 digest = 0;
    QStringList columns;
};

inline QString BenchCanonical(const Variant &v)
{
    if (v.isNullOrEmpty())
        return QStringLiteral("<null>");
    if (v.isNumeric())
        return QString::number(v.toDouble(), 'f', 4);
    return v.toString();
}

inline quint64 BenchRowHash(const std::vector<QString> &values)
{
    quint64 h = 1469598103934665603ull;
    for (const QString &text : values) {
        for (QChar c : text)
            h = (h ^ c.unicode()) * 1099511628211ull;
        h = (h ^ 0x1f) * 1099511628211ull;
    }
    return h;
}

// The statement's rows fetched bare with their digest over every column, or over the columns
// compared says (outside any timing).
inline BenchRows BenchBareRows(const QString &path, const BenchStatement &st,
                               const std::function<bool(const QString &)> &compared = {})
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    BenchRows r;
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(st.sql);
        for (const auto &p : st.params)
            q.SetParam(p.first, p.second);
        q.Execute();
        std::vector<int> kept;
        for (int i = 0; i < q.FieldCount(); ++i)
            if (!compared || compared(q.Field(i).Alias)) {
                r.columns << q.Field(i).Alias;
                kept.push_back(i);
            }
        std::vector<QString> values;
        while (!q.Eof()) {
            values.clear();
            for (int i : kept)
                values.push_back(BenchCanonical(q.Value(i)));
            r.digest += BenchRowHash(values);
            ++r.rows;
            q.Next();
        }
        q.Close(fb::EndAction::StayIn);
    }
    db.Detach();
    return r;
}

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
#include "FbDataSet.h"
#include "MemDataSet.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

// The job's statement with every named parameter of its text that the job sets.
inline BenchStatement BenchStatementOf(const TDBThread &job)
{
    BenchStatement st{job.SQLText, {}};
    for (const QString &n : fb::ParseNamedParams(job.SQLText).Names)
        if (job.ParamExists(n) && std::none_of(st.params.begin(), st.params.end(), [&](const auto &x) { return x.first == n; }))
            st.params << qMakePair(n, job.GetParam(n));
    return st;
}

// Whether any check of the run failed; main returns BenchReportExit().
inline bool &BenchReportFailed()
{
    static bool failed = false;
    return failed;
}
inline int BenchReportExit()
{
    if (BenchReportFailed())
        std::printf("SOME RESULTS DIFFER FROM THE BARE SIDE\n");
    return BenchReportFailed() ? 1 : 0;
}

// Set VEX_BENCH_BREAK=1 to spoil the job's result on purpose (its last row dropped): the check
// must then fail.
inline bool BenchBreakOnPurpose() { return qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1; }

// The dataset's rows digested over the columns (a column the dataset lacks counts as a difference).
inline BenchRows BenchDataSetRows(MemDataSet &ds, const QStringList &columns)
{
    if (BenchBreakOnPurpose() && !ds.IsEmpty()) {
        ds.Last();
        ds.Delete();
    }
    BenchRows r;
    r.columns = columns;
    std::vector<Field *> fields;
    for (const QString &c : columns)
        fields.push_back(ds.FindField(c));
    std::vector<QString> values;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        values.clear();
        for (Field *f : fields)
            values.push_back(f ? BenchCanonical(f->Value()) : QStringLiteral("<no column>"));
        r.digest += BenchRowHash(values);
        ++r.rows;
    }
    return r;
}

// Compares a job's result with the bare rows of its statement; prints the outcome and records a
// difference for BenchReportExit().
inline bool BenchCompareRows(const char *what, const BenchRows &job, const BenchRows &bare)
{
    const bool same = job.rows == bare.rows && job.digest == bare.digest;
    if (same)
        std::printf("  %s: the same %d rows as the bare side (digest %016llx)\n", what, job.rows,
                    static_cast<unsigned long long>(job.digest));
    else
        std::printf("  %s: DIFFERENT ROWS: job %d rows (digest %016llx), bare %d rows (digest %016llx)\n", what, job.rows,
                    static_cast<unsigned long long>(job.digest), bare.rows, static_cast<unsigned long long>(bare.digest));
    std::fflush(stdout);
    if (!same)
        BenchReportFailed() = true;
    return same;
}

// Compares a job's row count and total with the bare side's (totals to the cent); with
// VEX_BENCH_BREAK=1 the job's total is changed by one on purpose.
inline bool BenchCompareTotals(const char *what, int jobRows, double jobTotal, int bareRows, double bareTotal)
{
    if (BenchBreakOnPurpose())
        jobTotal += 1;
    const bool same = jobRows == bareRows && std::llround(jobTotal * 100) == std::llround(bareTotal * 100);
    std::printf("  %s: %s: job %d rows, total %.2f; bare %d rows, total %.2f\n", what, same ? "the same rows and total" : "DIFFERENT",
                jobRows, jobTotal, bareRows, bareTotal);
    std::fflush(stdout);
    if (!same)
        BenchReportFailed() = true;
    return same;
}

inline bool BenchCompareRows(const char *what, MemDataSet &result, const BenchRows &bare)
{
    return BenchCompareRows(what, BenchDataSetRows(result, bare.columns), bare);
}

// The statement's rows read bare as a dataset (outside any timing), digested over every column;
// only the rows the job's own row test keeps, for a job that keeps those alone.
inline BenchRows BenchBareRowsKept(const QString &path, const BenchStatement &st, const std::function<bool(DataSet &)> &keep)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    BenchRows r;
    {
        fb::WorkScope scope(&db, false);
        fb::FbDataSet ds(nullptr, scope.transaction());
        ds.SetSQL(st.sql);
        for (const auto &p : st.params)
            ds.Query().SetParam(p.first, p.second);
        ds.Open();
        std::vector<Field *> fields = ds.FieldList();
        for (Field *f : fields)
            r.columns << f->FieldName();
        std::vector<QString> values;
        for (; !ds.Eof(); ds.Next()) {
            if (!keep(ds))
                continue;
            values.clear();
            for (Field *f : fields)
                values.push_back(BenchCanonical(f->Value()));
            r.digest += BenchRowHash(values);
            ++r.rows;
        }
        ds.Close();
    }
    db.Detach();
    return r;
}

// One report job measured against its statement fetched bare: a warm-up run, then three rounds of
// the measured run (statement, run, copy into the in-memory result, the job's own work) and the bare
// fetch of the same statement with the parameters of Names that the job sets (at the tiny volume one
// round and no warm-up: only the comparison counts there). Prints one line with
// the medians of wall and of processor time (the database works inside the process, so processor
// time counts it too and is far less disturbed by other load on the machine); the target, 1.3 x,
// is judged on processor time.
inline void BenchMeasureReportJob(const char *what, const QString &path, const QStringList &Names,
                                  const std::function<TDBThread *(MemDataSet &)> &make,
                                  const std::function<bool(DataSet &)> &keep = {})
{
    auto run = [](TDBThread *t) {
        QPointer<TDBThread> p(t);
        t->start();
        WaitProcessingEvents([&p] { return !p.isNull(); });
    };
    if (BenchWarmUp()) {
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
    // The bare rows with their digest, outside the timing; every round's result is checked
    // against them after its timing.
    const BenchRows bareRows = keep ? BenchBareRowsKept(path, st, keep) : BenchBareRows(path, st);
    BenchRows jobRows;
    const int rounds = BenchRounds(3);
    for (int round = 0; round < rounds; ++round) {
        auto job = [&] {
            MemDataSet result;
            QElapsedTimer t;
            t.start();
            CpuTimer cpu;
            run(make(result));
            jobsCpu.push_back(cpu.seconds());
            jobs.push_back(BenchSeconds(t));
            rowsJob = result.RecordCount();
            const BenchRows rows = BenchDataSetRows(result, bareRows.columns);
            if (round == 0 || rows.rows != bareRows.rows || rows.digest != bareRows.digest)
                jobRows = rows;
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
        return v[v.size() / 2];
    };
    const double took = median(jobs), bare = median(bares), tookCpu = median(jobsCpu), bareCpu = median(baresCpu);
    std::printf("%-52s rows %6d (bare %6d) wall %8.3f s against %8.3f s = %5.2f x; processor %8.3f s against %8.3f s = %5.2f x"
                " (medians of %d)%s\n",
                what, rowsJob, n, took, bare, took / bare, tookCpu, bareCpu, tookCpu / bareCpu, rounds,
                tookCpu / bareCpu <= 1.3 ? "  within target" : "  ABOVE TARGET");
    std::fflush(stdout);
    BenchCompareRows(what, jobRows, bareRows);
}
