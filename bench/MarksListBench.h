#pragma once
// The two ways a marks list's statement is read in the marking benchmarks: bare, through a
// statement of the data layer, and through the lists' load path (the query thread with its own
// attachment into the in-memory table, waited for on the event loop).
#include "DBThread.h"
#include "FbStatement.h"
#include "MarksListLoad.h"
#include "MemDataSet.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <vector>

// The rows of the statement fetched bare.
inline int BareMarksListFetch(fb::Database *db, const QString &sql)
{
    fb::WorkScope scope(db, false);
    fb::Statement s(nullptr, scope.transaction());
    s.SetSQL(sql);
    s.Execute();
    int n = 0;
    while (s.HasRow() && !s.Eof()) {
        std::vector<Variant> row = s.Row();
        ++n;
        if (!s.Next())
            break;
    }
    s.Close(fb::EndAction::StayIn);
    return n;
}

// The rows of the list loaded as its window loads it.
inline int LoadMarksListTable(const MarksQuery &q, MemDataSet &table, const QString &windowClass)
{
    auto *th = new TDBThread(true, enUIB);
    PrepareMarksListThread(*th, q, table, QString(), windowClass);
    QPointer<TDBThread> p(th);
    // The main thread sleeps until an event comes, as a window's event loop does; the timer only
    // makes sure the loop looks at the thread again now and then.
    QTimer wake;
    wake.start(20);
    th->start();
    while (p)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    MarksListGoToCurrent(table, QString());
    return table.RecordCount();
}
