#pragma once
// A model's work against its bare statements, in processor time: the best of three runs of each,
// taken in turn (prepare runs untimed before each model run, prepareBare before each bare run),
// printed with the ratio, the row counts and whether the ratio is within the target. Returns the
// last run's counts of each side (model, bare) for the caller's comparison.
#include "CpuClock.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

inline std::pair<int, int> BestOfThree(const char *what, double target, const std::function<int()> &model, const std::function<int()> &bare,
                                       const std::function<void()> &prepare = {}, const std::function<void()> &prepareBare = {})
{
    double took = 1e9, bareTook = 1e9;
    int n = 0, bareN = 0;
    for (int run = 0; run < 3; ++run) {
        if (prepareBare)
            prepareBare();
        CpuTimer t;
        bareN = bare();
        bareTook = std::min(bareTook, t.seconds());
        if (prepare)
            prepare();
        t.restart();
        n = model();
        took = std::min(took, t.seconds());
    }
    std::printf("%-36s %8.3f s  bare %8.3f s  ratio %5.2f x  (rows %d, bare %d)%s\n", what, took, bareTook, took / bareTook, n, bareN,
                took / bareTook <= target ? "  within target" : "  ABOVE TARGET");
    return {n, bareN};
}
