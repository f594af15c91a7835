#pragma once
// A benchmark's volume: the full one its header names, or a tiny one when VEX_BENCH_SMOKE is set
// (the "bench.smoke.<name>" tests), so that its fixture and its comparison of the two sides run
// in seconds. Nothing is timed against a target then; the comparison of results still counts.
#include <QtGlobal>

inline bool BenchSmoke() { return qEnvironmentVariableIntValue("VEX_BENCH_SMOKE") != 0; }
inline int BenchSize(int full, int smoke) { return BenchSmoke() ? smoke : full; }
// A time target's verdict for the exit code: at the tiny volume only the comparison of results
// counts, so a missed time target does not fail the run.
inline bool WithinTarget(bool ok) { return ok || BenchSmoke(); }
// The rounds of a measurement: `full` of them, one at the tiny volume, where no time is judged
// and a warm-up would only run the same comparison again.
inline int BenchRounds(int full) { return BenchSmoke() ? 1 : full; }
inline bool BenchWarmUp() { return !BenchSmoke(); }
