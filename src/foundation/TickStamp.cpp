/*
 * Measures and spends time through two replaceable functions, a tick source and a sleep. The waits
 * take their time from GetTickCount and sleep through SleepMs, so the two hooks drive them; a test
 * that replaces both must let its sleep advance its ticks, or DelayWithMessages keeps looping.
 */
#include "TickStamp.h"

#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <chrono>

namespace {
std::function<qint64()> &tickSource()
{
    static std::function<qint64()> f;
    return f;
}
std::function<void(int)> &sleepHook()
{
    static std::function<void(int)> f;
    return f;
}
// Name (upper-cased) -> tick count of the last stamp. Main thread only.
QHash<QString, quint32> &stamps()
{
    static QHash<QString, quint32> h;
    return h;
}
} // namespace

qint64 GetTickCount64()
{
    if (tickSource())
        return tickSource()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

quint32 GetTickCount() { return quint32(quint64(GetTickCount64()) & 0xFFFFFFFFu); }

void SetTickSourceForTests(std::function<qint64()> source) { tickSource() = std::move(source); }
void SetSleepForTests(std::function<void(int)> sleep) { sleepHook() = std::move(sleep); }

void SleepMs(int msec)
{
    if (msec <= 0)
        return;
    if (sleepHook())
        sleepHook()(msec);
    else
        QThread::msleep(ulong(msec));
}

void DelayWithMessages(int msec, TMyWait *wait)
{
    const quint32 start = GetTickCount();
    // The unsigned difference survives the wrap-around: from 0xFFFFFFF0 to 0x10 it is 32 ms. A
    // negative msec counts as zero, and then no events are processed either.
    while (TickDiff(GetTickCount(), start) < quint32(qMax(msec, 0))) {
        QCoreApplication::processEvents();
        if (QCoreApplication::closingDown() || (wait && wait->Stopped()))
            break;
        SleepMs(1);
    }
}

void SetTickStamp(const QString &name) { stamps().insert(name.toUpper(), GetTickCount()); }

void WaitSinceTickStamp(const QString &name, int msec, TMyWait *wait)
{
    const QString key = name.toUpper();
    auto it = stamps().constFind(key);
    if (it != stamps().constEnd() && msec > 0) {
        const quint32 passed = TickDiff(GetTickCount(), *it);
        if (passed < quint32(msec)) {
            // With msec 500 and 180 passed, 320 remain. Without a wait object this is a plain
            // sleep that runs no events.
            const int rest = int(quint32(msec) - passed);
            if (wait)
                DelayWithMessages(rest, wait);
            else
                SleepMs(rest);
        }
    }
    // Stamped after the waiting, so the next interval counts from its end; a first call only
    // stamps.
    SetTickStamp(name);
}
