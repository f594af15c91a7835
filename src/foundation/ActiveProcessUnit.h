#pragma once
// Long operations are counted (TActiveProcess); follow-up work is posted on the
// deferred-call queue and run by a one-second timer once no long operation is active.
#include "DateTime.h"

#include <QObject>
#include <QString>
#include <functional>

// Held for the duration of a long operation. The count may be read from any thread.
class TActiveProcess
{
public:
    TActiveProcess();
    ~TActiveProcess();
    TActiveProcess(const TActiveProcess &) = delete;
    TActiveProcess &operator=(const TActiveProcess &) = delete;
    static int Count();
};

using TDeferredCallback = std::function<void(QObject *sender)>;
// Names the routine behind a callback, so that all its entries can be cancelled whatever
// object each is bound to. Empty = anonymous (never cancelled by name).
using CallbackKey = QString;

// Appends an entry queued now; returns its index. Main thread only.
int PostDeferredCall(QObject *sender, int delayMs, TDeferredCallback callback, const CallbackKey &key = {});
// Removes every entry of the routine, from the last to the first; they are not called.
void CancelDeferredCalls(const CallbackKey &key);
// Entries waiting in the queue.
int ProcessStackCount();
// Runs the due entries (all when forced); nothing while a long operation is active.
void RunDeferredCalls(bool force);

// The queue's one-second timer tick.
class TTimerEventClass
{
public:
    static void OnTimerEvent() { RunDeferredCalls(false); }
};

// The queue's clock (days since 1899-12-30); empty restores dt::Now.
void SetDeferredCallClockForTests(std::function<DateTime()> clock);
// Test hook: whether the queue's timer is running (it is, once the queue exists).
bool DeferredCallTimerActive();
