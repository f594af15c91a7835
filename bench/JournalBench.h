#pragma once
// The invoice journals' query job timed the way the window runs it (statement built, own
// attachment, result copied into memory, totals by rate and the document count) and the same
// SQL text executed and fetched by a plain statement that adds up the same per-rate sums.
#include "FbStatement.h"
#include "InInvoicesListQuery.h"
#include "MemDataSet.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <vector>

using JournalBuild = void (*)(const JournalFilter &, TDBThread &);

inline QStringList JournalBenchSums(const std::vector<int> &rates)
{
    QStringList names, buckets;
    for (int r : rates)
        buckets << QString::number(r);
    buckets << QStringLiteral("X");
    for (const QString &b : buckets)
        for (const char *f : {"SUMMARY_GOODS_NDS%1_OUT", "SUMMARY_NDS%1_OUT", "SUMMARY_GOODS_NDS%1_SUP", "SUMMARY_NDS%1_SUP",
                              "SUMMARY_GOODS_NDS%1", "SUMMARY_NDS%1"})
            names << QString::fromLatin1(f).arg(b);
    return names;
}

// The journal's job; docs and the sale total of the thread's totals.
inline void JournalBenchRun(TInvoiceKind Kind, JournalBuild Build, const JournalFilter &f, MemDataSet &result, int &docs, Currency &out)
{
    auto *th = new TDBInvoicesListThread(Kind, true, enUIB);
    th->DisconnectAfterExecute = true;
    th->ndsarr = f.NDSArr;
    th->SetReturnData(&result);
    Build(f, *th);
    bool done = false;
    th->OnTerminate = [&](TDBThread *s) {
        auto *j = static_cast<TDBInvoicesListThread *>(s);
        if (!j->ExceptionMessage().isEmpty())
            std::printf("error: %s\n", qPrintable(j->ExceptionMessage()));
        docs = j->QNTDocs;
        out = j->thSummary()->GetSummaryOut(-1, -1);
        done = true;
    };
    th->start();
    // As the window does: the main thread sleeps until the job's end handler is posted to it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// What the journal and the bare statement must agree on: the rows' IDs in their order, and each
// per-rate sum column added up over all rows (in the order of the names given).
struct JournalBenchFigures
{
    int rows = 0;
    quint64 ids = 1469598103934665603ull;
    std::vector<double> sums;
    void addID(qint64 id)
    {
        ids = (ids ^ quint64(id)) * 1099511628211ull;
        ++rows;
    }
};

// The figures of a journal's result.
inline JournalBenchFigures JournalBenchResultFigures(MemDataSet &ds, const QStringList &sums)
{
    JournalBenchFigures f;
    f.sums.assign(size_t(sums.size()), 0.0);
    std::vector<Field *> at;
    for (const QString &n : sums)
        at.push_back(ds.FieldByName(n));
    Field *id = ds.FieldByName(QStringLiteral("ID"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        f.addID(id->AsLargeInt());
        for (size_t k = 0; k < at.size(); ++k)
            if (!at[k]->IsNull())
                f.sums[k] += at[k]->AsFloat();
    }
    return f;
}

// Compares the journal's figures with the bare statement's, printing every difference: the rows
// and their order must be equal, the sums equal to a hundredth of a unit per million.
inline bool JournalBenchAgree(const JournalBenchFigures &ours, const JournalBenchFigures &bare, const QStringList &sums)
{
    bool same = true;
    if (ours.rows != bare.rows || ours.ids != bare.ids) {
        std::printf("DIFFERENT ROWS: journal %d rows (ID digest %016llx), bare %d (%016llx)\n", ours.rows,
                    static_cast<unsigned long long>(ours.ids), bare.rows, static_cast<unsigned long long>(bare.ids));
        same = false;
    }
    for (qsizetype k = 0; k < sums.size(); ++k) {
        const double a = ours.sums.at(size_t(k)), b = bare.sums.at(size_t(k));
        if (std::fabs(a - b) > 0.01 * (1 + std::fabs(b) / 1e6)) {
            std::printf("DIFFERENT SUM %s: journal %.4f, bare %.4f\n", qPrintable(sums.at(k)), a, b);
            same = false;
        }
    }
    return same;
}

// The same statement bare: every row fetched and the per-rate sums added up; rows counted and
// the sum of outColumn returned in out; with figures, the IDs and each sum column kept apart.
inline double JournalBenchBare(fb::Database *db, const TDBThread &probe, const QStringList &sums, const QString &outColumn, int &rows,
                               double &out, JournalBenchFigures *figures = nullptr)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(probe.SQLText);
    for (const char *p : {"p_min_date", "p_max_date"})
        q.SetParam(QString::fromLatin1(p), probe.GetParam(QString::fromLatin1(p)));
    q.Execute();
    std::vector<size_t> at;
    for (const QString &n : sums)
        at.push_back(size_t(q.FieldIndex(n)));
    const size_t outAt = size_t(q.FieldIndex(outColumn));
    const size_t idAt = size_t(q.FieldIndex(QStringLiteral("ID")));
    rows = 0;
    out = 0;
    double all = 0;
    if (figures)
        *figures = JournalBenchFigures{0, JournalBenchFigures().ids, std::vector<double>(at.size(), 0.0)};
    while (!q.Eof()) {
        const std::vector<Variant> row = q.Row();
        for (size_t k = 0; k < at.size(); ++k) {
            const Variant &v = row.at(at[k]);
            if (v.isNullOrEmpty())
                continue;
            all += v.toDouble();
            if (figures)
                figures->sums[k] += v.toDouble();
        }
        if (figures)
            figures->addID(row.at(idAt).toInt64());
        if (!row.at(outAt).isNullOrEmpty())
            out += row.at(outAt).toDouble();
        ++rows;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return all;
}
