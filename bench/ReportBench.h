#pragma once
// What the report benchmarks share: the timer in seconds, a date, a statement as its text and
// parameters, and its bare fetch on an attachment of its own (every row read into memory, nothing
// else) that the report's own run is measured against.
#include "FbStatement.h"
#include "WorkScope.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <vector>

inline double BenchSeconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
inline DateTime BenchDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

struct BenchStatement
{
    QString sql;
    QList<QPair<QString, Variant>> params;
};

// The rows of the statement fetched bare; returns their count.
inline int BenchBareFetch(const QString &path, const BenchStatement &st)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    int n = 0;
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(st.sql);
        for (const auto &p : st.params)
            q.SetParam(p.first, p.second);
        std::vector<std::vector<Variant>> rows;
        q.Execute();
        while (!q.Eof()) {
            rows.push_back(q.Row());
            q.Next();
        }
        q.Close(fb::EndAction::StayIn);
        n = int(rows.size());
    }
    db.Detach();
    return n;
}

