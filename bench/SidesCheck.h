#pragma once
// The comparison of a benchmark's two sides (the model's work and its bare statements, or a
// result and an independent count of it): SameSides prints "SIDES DIFFER" with what differs
// and records it; main returns SidesExit(), 1 when any comparison of the run differed or a
// ratio verdict failed, so that the smoke test fails on a wrong result and not only on a crash.
//
// VEX_BENCH_BREAK=1 makes every comparison of the run see its bare side changed (a count one
// lower, a sum one kopeck off, a text with a character more; BreakBare below for comparisons of
// a program's own), as the programs that spoil a side of their own do with the same switch: every program runs once with it at its smoke volume
// ("bench.broken.<name>") and must exit non-zero, so a program that compares nothing or ignores
// its comparison is caught by running it. The switch lives in the benchmarks only.
//
// SidesWithin is the ratio verdict: the program's time against its bare side's (or the least
// SQL's) must stay within a limit. It judges only at the full volume; at the smoke volume the
// times are printed and only the comparison of results counts.
#include "BenchSize.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <type_traits>
#include <utility>

inline bool &SidesDiffered()
{
    static bool differed = false;
    return differed;
}

inline bool SidesPlanted() { return qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1; }

// Records the outcome of a comparison made by the caller; detail names both values.
inline bool SidesAgree(const char *what, bool same, const QString &detail)
{
    if (!same) {
        std::printf("SIDES DIFFER: %s: %s%s\n", what, qPrintable(detail), SidesPlanted() ? " (planted)" : "");
        std::fflush(stdout);
        SidesDiffered() = true;
    }
    return same;
}

inline bool SameSides(const char *what, long long model, long long bare)
{
    if (SidesPlanted())
        --bare;
    return SidesAgree(what, model == bare, QStringLiteral("model %1, bare %2").arg(model).arg(bare));
}

// Sums in floating point agree to the cent.
inline bool SameSums(const char *what, double model, double bare)
{
    if (SidesPlanted())
        bare += 0.01;
    return SidesAgree(what, std::fabs(model - bare) < 0.005, QStringLiteral("model %1, bare %2").arg(model, 0, 'f', 4).arg(bare, 0, 'f', 4));
}

inline bool SameSides(const char *what, const QString &model, const QString &bare)
{
    const QString b = SidesPlanted() ? bare + QLatin1Char('#') : bare;
    return SidesAgree(what, model == b, QStringLiteral("model \"%1\", bare \"%2\"").arg(model.left(200), b.left(200)));
}

// A program that compares its sides in code of its own breaks its bare side's result through
// these on the way into the comparison: unchanged normally, changed with VEX_BENCH_BREAK=1 (a
// number one lower, a text with a character more, a list without its last element).
template <typename T> T BreakBare(T value)
{
    if (SidesPlanted()) {
        if constexpr (std::is_arithmetic_v<T>)
            value -= 1;
        else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>)
            value += '#';
        else if (!value.empty())
            value.erase(std::prev(value.end()));
    }
    return value;
}

// The (model, bare) counts that BestOfThree returns.
inline bool SameSides(const char *what, std::pair<int, int> counts) { return SameSides(what, counts.first, counts.second); }

// The ratio verdict: programSeconds / bareSeconds at most `limit` (2.0 for "within 2x"). Prints
// the ratio always; at the full volume a ratio above the limit prints "RATIO ABOVE LIMIT" and
// makes SidesExit() fail. A bare side too fast to time (under a millisecond) is not judged.
inline bool SidesWithin(const char *what, double programSeconds, double bareSeconds, double limit)
{
    const double ratio = bareSeconds > 0.001 ? programSeconds / bareSeconds : 0.0;
    std::printf("RATIO %s: program %.3f s, bare %.3f s, %.2fx (limit %.2fx)\n", what, programSeconds, bareSeconds, ratio, limit);
    std::fflush(stdout);
    if (BenchSmoke() || bareSeconds <= 0.001 || ratio <= limit)
        return true;
    std::printf("RATIO ABOVE LIMIT: %s: %.2fx > %.2fx\n", what, ratio, limit);
    std::fflush(stdout);
    SidesDiffered() = true;
    return false;
}

inline int SidesExit() { return SidesDiffered() ? 1 : 0; }
