#pragma once
// Processor time of the whole process. The embedded database runs in the process, so this
// counts its work as well, and other load on the machine disturbs it far less than the wall
// clock.
#include <ctime>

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
