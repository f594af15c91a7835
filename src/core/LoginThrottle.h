#pragma once
// Failed logins counted per client address: after Limit failures within Window an address waits
// for Window from its last failure before it may try again. A successful login clears nothing:
// whoever holds one account must not earn more guesses at the others.
// Thread-safe (the HTTP service's worker threads share one). Times are milliseconds of a steady
// clock, given by the caller so that tests need not wait.
#include <QHash>
#include <QString>

#include <deque>
#include <mutex>

class TLoginThrottle
{
public:
    explicit TLoginThrottle(int Limit = 10, qint64 WindowMs = 60000) : FLimit(Limit), FWindow(WindowMs) {}

    // Whether the address must wait now.
    bool Blocked(const QString &Address, qint64 NowMs);
    void Failed(const QString &Address, qint64 NowMs);
    void Clear();

private:
    struct Failures
    {
        std::deque<qint64> Times; // within the window, oldest first
        qint64 BlockedUntil = 0;
    };
    std::mutex FLock;
    QHash<QString, Failures> FAddresses;
    int FLimit;
    qint64 FWindow;
    void forget(Failures &f, qint64 now) const;
};

// The one the HTTP JSON service's logins go through, and the milliseconds of its clock.
TLoginThrottle &HttpLoginThrottle();
qint64 LoginThrottleNow();
