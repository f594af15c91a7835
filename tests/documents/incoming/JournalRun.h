#pragma once
// Runs a journal query on its own thread the way the journal window does and keeps the result,
// the statement, the error and the totals; columns are read by invoice number.
#include "InInvoicesListQuery.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <memory>

struct JournalRun
{
    std::unique_ptr<MemDataSet> result = std::make_unique<MemDataSet>();
    QString sql, error;
    int docs = 0;
    Currency out, out1, sup, in;

    // Column values by invoice number.
    std::map<int, double> col(const char *name) const
    {
        std::map<int, double> m;
        for (result->First(); !result->Eof(); result->Next()) {
            Field *f = result->FieldByName(QString::fromLatin1(name));
            m[result->FieldByName(QStringLiteral("NUMBER_DOC"))->AsInteger()] = f->IsNull() ? 0.0 : f->AsFloat();
        }
        return m;
    }
    QList<int> numbers() const
    {
        QList<int> l;
        for (const auto &[n, v] : col("ROW_CNT"))
            l << n;
        return l;
    }
};

// Builds the statement with Build on a new thread of the kind and waits for its end.
inline JournalRun RunJournal(TInvoiceKind Kind, const JournalFilter &f, void (*Build)(const JournalFilter &, TDBThread &))
{
    JournalRun r;
    auto *t = new TDBInvoicesListThread(Kind, true, enUIB);
    t->DisconnectAfterExecute = true;
    t->ndsarr = f.NDSArr;
    t->SetReturnData(r.result.get());
    Build(f, *t);
    r.sql = t->SQLText;
    bool done = false;
    t->OnTerminate = [&](TDBThread *) {
        r.error = t->ExceptionMessage();
        r.docs = t->QNTDocs;
        r.out = t->thSummary()->GetSummaryOut(-1, -1);
        r.out1 = t->thSummary()->GetSummaryOut1(-1, -1);
        r.sup = t->thSummary()->GetSummarySup(-1, -1);
        r.in = t->thSummary()->GetSummaryIn(-1, -1);
        done = true;
    };
    t->start();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString() << "\n" << r.sql.toStdString();
    return r;
}
