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
#include <cstdio>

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
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// The same statement bare: every row fetched and the per-rate sums added up; rows counted and
// the sum of outColumn returned in out.
inline double JournalBenchBare(fb::Database *db, const TDBThread &probe, const QStringList &sums, const QString &outColumn, int &rows,
                               double &out)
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
    rows = 0;
    out = 0;
    double all = 0;
    while (!q.Eof()) {
        const std::vector<Variant> row = q.Row();
        for (size_t i : at)
            if (!row.at(i).isNullOrEmpty())
                all += row.at(i).toDouble();
        if (!row.at(outAt).isNullOrEmpty())
            out += row.at(outAt).toDouble();
        ++rows;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return all;
}
