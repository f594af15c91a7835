#pragma once
// A statement fetched bare through the data layer (its own read transaction, every row read as
// values), the yardstick a list's full load is held against, and the line that compares them.
#include "Currency.h"
#include "FbStatement.h"
#include "WorkScope.h"

#include <QStringList>
#include <cstdio>
#include <utility>
#include <vector>

// The rows fetched and the sum of the column sumField over them (none when empty).
inline std::pair<int, Currency> FetchBare(fb::Database *db, const QString &sql, const QStringList &names, const std::vector<Variant> &params,
                                          const QString &sumField = QString())
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    for (int i = 0; i < names.size(); ++i)
        q.SetParam(names[i], params[size_t(i)]);
    q.Execute();
    const int sumAt = sumField.isEmpty() ? -1 : q.FieldIndex(sumField);
    int n = 0;
    Currency total;
    while (!q.Eof()) {
        const std::vector<Variant> row = q.Row();
        if (sumAt >= 0 && !row.at(size_t(sumAt)).isNullOrEmpty())
            total += row.at(size_t(sumAt)).toCurrency();
        ++n;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return {n, total};
}

inline void ReportBareRatio(const char *what, double took, double bare, double target)
{
    std::printf("%-36s %8.3f s  bare %8.3f s  ratio %5.2f x  target %.1f x%s\n", what, took, bare, took / bare, target,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}
