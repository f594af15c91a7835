#include "ActiveProcessUnit.h"

#include "Exceptions.h"
#include "MainThread.h"
#include "zvShowHintUnit.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <mutex>

namespace {
std::mutex gCountLock;
int gCount = 0;

struct Entry
{
    TDeferredCallback callback;
    CallbackKey key;
    QPointer<QObject> sender;
    DateTime queued = 0;
    int delay = 0;
};

struct Queue
{
    QList<Entry> entries;
    QTimer *timer = nullptr;
};

Queue *gQueue = nullptr;
std::function<DateTime()> gClock;

DateTime clockNow() { return gClock ? gClock() : dt::Now(); }

Queue &queue()
{
    if (!gQueue) {
        auto *q = new Queue;
        q->timer = new QTimer;
        q->timer->setInterval(1000);
        QObject::connect(q->timer, &QTimer::timeout, [] { TTimerEventClass::OnTimerEvent(); });
        q->timer->start();
        gQueue = q;
        RegisterMainThreadTeardown([] {
            Queue *old = gQueue;
            gQueue = nullptr;
            if (!old)
                return;
            delete old->timer;
            old->entries.clear(); // released uncalled
            delete old;
        });
    }
    return *gQueue;
}
} // namespace

TActiveProcess::TActiveProcess()
{
    std::lock_guard<std::mutex> g(gCountLock);
    ++gCount;
}

TActiveProcess::~TActiveProcess()
{
    std::lock_guard<std::mutex> g(gCountLock);
    --gCount;
}

int TActiveProcess::Count()
{
    std::lock_guard<std::mutex> g(gCountLock);
    return gCount;
}

int PostDeferredCall(QObject *sender, int delayMs, TDeferredCallback callback, const CallbackKey &key)
{
    Entry e;
    e.callback = std::move(callback);
    e.key = key;
    e.sender = sender;
    e.queued = clockNow();
    e.delay = delayMs;
    Queue &q = queue();
    q.entries.append(std::move(e));
    return int(q.entries.size()) - 1;
}

void CancelDeferredCalls(const CallbackKey &key)
{
    if (!gQueue || key.isEmpty())
        return;
    auto &list = gQueue->entries;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i].key == key)
            list.removeAt(i);
}

int ProcessStackCount() { return gQueue ? int(gQueue->entries.size()) : 0; }

void RunDeferredCalls(bool force)
{
    if (TActiveProcess::Count() != 0)
        return;
    qsizetype i = 0;
    // The queue is looked up afresh at every step: a callback may open a modal window, let
    // a nested pass run, cancel entries, or the queue may be torn down meanwhile.
    while (gQueue && i < gQueue->entries.size()) {
        const Entry &candidate = gQueue->entries.at(i);
        const bool due = force || candidate.queued + candidate.delay / dt::MSecsPerDay < clockNow();
        if (!due) {
            ++i;
            continue;
        }
        Entry e = gQueue->entries.takeAt(i); // leaves the queue before its call
        try {
            if (e.callback)
                e.callback(e.sender.data());
        } catch (const Exception &ex) {
            CreateHint(ex.message(), QStringLiteral("Ошибка TTimerEventClass"), -1, mtError);
            return;
        }
    }
}

void SetDeferredCallClockForTests(std::function<DateTime()> clock) { gClock = std::move(clock); }

bool DeferredCallTimerActive() { return gQueue && gQueue->timer && gQueue->timer->isActive(); }
