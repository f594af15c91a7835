#pragma once
// The comparison of a benchmark's two sides (the model's work and its bare statements, or a
// result and an independent count of it): SameSides prints "SIDES DIFFER" with what differs
// and records it; main returns SidesExit(), 1 when any comparison of the run differed, so that
// the smoke test fails on a wrong result and not only on a crash.
#include <QString>
#include <cmath>
#include <cstdio>
#include <utility>

inline bool &SidesDiffered()
{
    static bool differed = false;
    return differed;
}

// Records the outcome of a comparison made by the caller; detail names both values.
inline bool SidesAgree(const char *what, bool same, const QString &detail)
{
    if (!same) {
        std::printf("SIDES DIFFER: %s: %s\n", what, qPrintable(detail));
        std::fflush(stdout);
        SidesDiffered() = true;
    }
    return same;
}

inline bool SameSides(const char *what, long long model, long long bare)
{
    return SidesAgree(what, model == bare, QStringLiteral("model %1, bare %2").arg(model).arg(bare));
}

// Sums in floating point agree to the cent.
inline bool SameSums(const char *what, double model, double bare)
{
    return SidesAgree(what, std::fabs(model - bare) < 0.005, QStringLiteral("model %1, bare %2").arg(model, 0, 'f', 4).arg(bare, 0, 'f', 4));
}

inline bool SameSides(const char *what, const QString &model, const QString &bare)
{
    return SidesAgree(what, model == bare, QStringLiteral("model \"%1\", bare \"%2\"").arg(model.left(200), bare.left(200)));
}

// The (model, bare) counts that BestOfThree returns.
inline bool SameSides(const char *what, std::pair<int, int> counts) { return SameSides(what, counts.first, counts.second); }

inline int SidesExit() { return SidesDiffered() ? 1 : 0; }
