#pragma once
// The third side of a report benchmark: the least SQL for the report's rows, a statement written
// by hand as a Firebird developer would write it for exactly those rows (one pass through the
// indexes, grouping, derived tables and joins of pre-aggregated sums, no statement per row). Its
// rows must be the report's (the report's result digested over the least SQL's columns, so a
// column of the report whose value depends only on the plan, as a row number without an order, is
// left out by leaving it out of the least SQL), and the report must stay within `limit` of its
// time (SidesCheck.h). Prints the least SQL's time beside the report's.
#include "ReportBench.h"
#include "SidesCheck.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

// The report's rows in `result`, made in `programSeconds`, against the least SQL's.
inline void BenchJudgeLeast(const char *what, const QString &path, MemDataSet &result, double programSeconds,
                            const BenchStatement &least, double limit = 2.0)
{
    const BenchRows leastRows = BenchBareRows(path, least);
    const BenchRows programRows = BenchDataSetRows(result, leastRows.columns);
    SameSides(what, QStringLiteral("%1 rows, digest %2").arg(programRows.rows).arg(programRows.digest, 16, 16, QLatin1Char('0')),
              QStringLiteral("%1 rows, digest %2").arg(leastRows.rows).arg(leastRows.digest, 16, 16, QLatin1Char('0')));
    double best = 1e9;
    for (int round = 0; round < BenchRounds(2); ++round) {
        QElapsedTimer t;
        t.start();
        BenchBareFetch(path, least);
        best = std::min(best, BenchSeconds(t));
    }
    std::printf("%-52s least SQL %8.3f s (rows %d)\n", what, best, leastRows.rows);
    std::fflush(stdout);
    SidesWithin(what, programSeconds, best, limit);
}
