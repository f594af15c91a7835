#pragma once
// The background read of a window's list: a query thread of its own attachment fills the
// window's in-memory list under a stoppable wait window named after the work; the end handler
// runs on the main thread only while the window lives. With the DEBUG flag file the statement is
// saved to a file named after the window's class.
#include <QPointer>
#include <QString>
#include <functional>

class MemDataSet;
class QWidget;
class TDBThread;

// Starts the read into dest (closed first); setup gives the thread its statement and
// parameters. A failure before the start frees what was made and reaches the caller.
TDBThread *StartListLoad(QWidget *owner, MemDataSet &dest, const QString &waitText, const std::function<void(TDBThread &)> &setup,
                         std::function<void(TDBThread *)> done);
// A closing window's running read: stopped, waited for, and cut off from the list and handler.
void StopListLoad(const QPointer<TDBThread> &thread);
