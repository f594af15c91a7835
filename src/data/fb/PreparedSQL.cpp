/*
 * Creates data sets with their transactions and supplies the clock by which cached entries age.
 * The uib makers set the stay-in close action, so closing a set leaves its transaction open; the
 * fib makers leave the action as the class sets it. A maker given a database creates a transaction
 * with the new set as its owner.
 */
#include "PreparedSQL.h"

namespace uib {

// Counts from the first call, so only the difference between two values has a meaning.
qint64 TickCount64()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

fb::FbDataSet *TUIBPreparedDS::GetNewItem(const QString &sql)
{
    fb::FbDataSet *ds = NewUIBDataSet(this, FTR);
    ds->SetSQL(sql);
    return ds;
}

fb::FbDataSet *NewUIBDataSet(QObject *owner, Transaction *tr)
{
    auto *ds = new fb::FbDataSet(owner, tr);
    ds->OnClose = fb::EndAction::StayIn;
    return ds;
}

fb::FbDataSet *NewUIBDataSetDB(QObject *owner, Database *db, bool Write, bool Snapshot)
{
    auto *ds = new fb::FbDataSet(owner);
    ds->OnClose = fb::EndAction::StayIn;
    ds->SetTransaction(NewUIBTransaction(ds, db, Write, Snapshot));
    return ds;
}

fb::FbDataSet *NewUIBDataSetFor(QObject *component, bool Write, bool Snapshot)
{
    // A transaction passed as the component both owns the set and runs it.
    if (auto *tr = qobject_cast<Transaction *>(component))
        return NewUIBDataSet(tr, tr);
    return NewUIBDataSetDB(component, FindUIBDatabase(component), Write, Snapshot);
}

} // namespace uib

namespace fib {

fb::FbDataSet *NewFibDataSet(QObject *owner, Transaction *tr, Transaction *updateTr)
{
    return new fb::FbDataSet(owner, tr, updateTr);
}

fb::FbDataSet *NewFibDataSetDB(QObject *owner, Database *db, bool Write, bool Snapshot)
{
    auto *ds = new fb::FbDataSet(owner);
    Transaction *tr = NewFibTransaction(ds, db, Write, Snapshot);
    ds->SetTransaction(tr);
    if (Write)
        ds->SetUpdateTransaction(tr);
    return ds;
}

void OpenFibDataSetCursor(fb::FbDataSet *ds)
{
    if (ds)
        ds->OpenCursor();
}

} // namespace fib
