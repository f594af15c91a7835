#pragma once
// Processor time of the whole process. The embedded database runs in the process, so this
// counts its work as well, and other load on the machine disturbs it far less than the wall
// clock.
#include "BenchSize.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <unistd.h>
#include <map>
#include <vector>

inline double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// A stopwatch of processor time.
class CpuTimer
{
public:
    CpuTimer() : FStart(cpuNow()) {}
    void restart() { FStart = cpuNow(); }
    double seconds() const { return cpuNow() - FStart; }

private:
    double FStart;
};


// Processor time of each thread of the process (the engine's own threads included), by thread
// ID: its name and its run time in seconds, as the kernel counts it.
struct ThreadTime
{
    QString name;
    double seconds = 0;
};

inline std::map<int, ThreadTime> threadTimes()
{
    std::map<int, ThreadTime> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile sched(tasks.filePath(tid + QStringLiteral("/schedstat"))), comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!sched.open(QIODevice::ReadOnly))
            continue;
        ThreadTime t;
        t.seconds = QString::fromLatin1(sched.readAll()).section(QLatin1Char(' '), 0, 0).toDouble() / 1e9;
        if (comm.open(QIODevice::ReadOnly))
            t.name = QString::fromLatin1(comm.readAll()).trimmed();
        out[tid.toInt()] = t;
    }
    return out;
}

// The threads that ran between two readings, with their processor time, most first.
inline QString threadTimesText(const std::map<int, ThreadTime> &before, const std::map<int, ThreadTime> &after)
{
    std::vector<std::pair<double, QString>> ran;
    for (const auto &[tid, t] : after) {
        const auto b = before.find(tid);
        const double d = t.seconds - (b == before.end() ? 0 : b->second.seconds);
        if (d >= 0.005)
            ran.push_back({d, QStringLiteral("%1 %2 %3 s").arg(t.name).arg(tid).arg(d, 0, 'f', 3)});
    }
    std::sort(ran.begin(), ran.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList parts;
    for (const auto &r : ran)
        parts << r.second;
    return parts.join(QStringLiteral(", "));
}

// Waits until the process's other threads (the embedded engine's background work: garbage
// collection of what a large fill left behind, page writing) have stayed idle for three seconds,
// at most maxSeconds, so that a timed window is not charged with work it did not cause. Returns
// the seconds waited. At the tiny volume nothing is judged by its time, so it does not wait.
inline double waitForIdleThreads(double maxSeconds = 120)
{
    if (BenchSmoke())
        return 0;
    timespec wall0{};
    clock_gettime(CLOCK_MONOTONIC, &wall0);
    auto wall = [&wall0] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec - wall0.tv_sec) + (t.tv_nsec - wall0.tv_nsec) / 1e9;
    };
    const int self = int(gettid());
    auto others = [self] {
        double s = 0;
        for (const auto &[tid, t] : threadTimes())
            if (tid != self)
                s += t.seconds;
        return s;
    };
    double last = others();
    int quiet = 0;
    while (wall() < maxSeconds && quiet < 6) {
        const timespec half{0, 500000000};
        nanosleep(&half, nullptr);
        const double now = others();
        quiet = now - last < 0.005 ? quiet + 1 : 0;
        last = now;
    }
    return wall();
}
