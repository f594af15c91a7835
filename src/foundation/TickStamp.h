#pragma once
// The system tick count, short waits that keep the window alive, and a rate limiter keyed
// by name. The tick source and the sleep are injectable so tests drive time.
#include <QString>
#include <functional>

class TMyWait;

// Milliseconds since an arbitrary start (steady clock).
qint64 GetTickCount64();
// The same, cut to unsigned 32 bits (wraps around about every 49.7 days).
quint32 GetTickCount();
// Milliseconds from `since` to `now` in 32-bit wrap-around arithmetic.
inline quint32 TickDiff(quint32 now, quint32 since) { return now - since; }

// Test hooks: a tick source (ms) and a sleep; empty functions restore the real ones.
void SetTickSourceForTests(std::function<qint64()> source);
void SetSleepForTests(std::function<void(int msec)> sleep);
void SleepMs(int msec);

// Waits MSec milliseconds letting events run (1 ms sleep between rounds); ends early when
// the application is ending or the wait has a stop request.
void DelayWithMessages(int msec, TMyWait *wait = nullptr);
// Stores the current tick count under the name.
void SetTickStamp(const QString &name);
// Waits the rest of MSec since the name's stamp (if any), then stamps it again, so calls
// with one name are at least MSec apart.
void WaitSinceTickStamp(const QString &name, int msec, TMyWait *wait = nullptr);
