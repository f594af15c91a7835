/*
 * Keeps the recent failure times of each address and turns them into a blocking deadline. A login
 * asks Blocked first and reports a miss to Failed; both take the lock, while forget relies on its
 * caller holding it.
 */
#include "LoginThrottle.h"

#include <QElapsedTimer>

void TLoginThrottle::forget(Failures &f, qint64 now) const
{
    // With a window of 60000 and now at 100000, failures at 40000 and earlier go.
    while (!f.Times.empty() && f.Times.front() <= now - FWindow)
        f.Times.pop_front();
}

bool TLoginThrottle::Blocked(const QString &Address, qint64 NowMs)
{
    std::lock_guard l(FLock);
    const auto it = FAddresses.find(Address);
    return it != FAddresses.end() && it->BlockedUntil > NowMs;
}

void TLoginThrottle::Failed(const QString &Address, qint64 NowMs)
{
    std::lock_guard l(FLock);
    Failures &f = FAddresses[Address];
    forget(f, NowMs);
    f.Times.push_back(NowMs);
    // With a limit of 10 the tenth failure in the window blocks.
    if (int(f.Times.size()) >= FLimit)
        f.BlockedUntil = NowMs + FWindow;
    // Addresses long quiet are dropped, so that the table stays small.
    if (FAddresses.size() > 10000)
        for (auto it = FAddresses.begin(); it != FAddresses.end();) {
            forget(*it, NowMs);
            it = it->Times.empty() && it->BlockedUntil <= NowMs ? FAddresses.erase(it) : std::next(it);
        }
}

void TLoginThrottle::Clear()
{
    std::lock_guard l(FLock);
    FAddresses.clear();
}

TLoginThrottle &HttpLoginThrottle()
{
    static TLoginThrottle throttle;
    return throttle;
}

qint64 LoginThrottleNow()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
