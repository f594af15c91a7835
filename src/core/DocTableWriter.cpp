/*
 * Turns lists of column names and values into insert, upsert and update statements and runs them
 * through the caller's statement set and transaction. Names and values are collected in one pass,
 * which keeps placeholders and parameters in step. Inserts and upserts get the row's ID back
 * through the returning clause, while an update is told which row to change.
 */
#include "DocTableWriter.h"

#include <cstring>

namespace docsave {

namespace {

// " (c1,c2) values (:c1,:c2)" and the values in the same order.
QString columnList(const Columns &columns, fb::VarArr &values)
{
    QString names, params;
    values.reserve(columns.size() + 1);
    for (const auto &[name, value] : columns) {
        if (!names.isEmpty()) {
            names += QLatin1Char(',');
            params += QLatin1Char(',');
        }
        names += QLatin1String(name);
        params += QLatin1Char(':') + QLatin1String(name);
        values.push_back(value);
    }
    return QStringLiteral(" (") + names + QStringLiteral(") values (") + params + QLatin1Char(')');
}

} // namespace

bool DocTableWriter::hasId(const Columns &columns)
{
    // strcmp compares the text, because equal literals need not share one address.
    for (const auto &c : columns)
        if (std::strcmp(c.first, "id") == 0)
            return true;
    return false;
}

qint64 DocTableWriter::insert(const QString &head, const Columns &columns)
{
    fb::VarArr values;
    const QString sql = head + columnList(columns, values) + QStringLiteral(" returning id");
    return run(sql, values).toInt64();
}

qint64 DocTableWriter::upsert(const QString &head, const Columns &columns, const char *key)
{
    fb::VarArr values;
    const QString sql = head + columnList(columns, values) + QStringLiteral(" matching (") + QLatin1String(key)
                        + QStringLiteral(") returning id");
    return run(sql, values).toInt64();
}

// Needs at least one column, otherwise nothing would stand between "set" and "where".
void DocTableWriter::update(const QString &head, const Columns &columns, qint64 id)
{
    QString set;
    fb::VarArr values;
    values.reserve(columns.size() + 1);
    for (const auto &[name, value] : columns) {
        if (!set.isEmpty())
            set += QLatin1Char(',');
        set += QLatin1String(name) + QStringLiteral(" = :") + QLatin1String(name);
        values.push_back(value);
    }
    // The ID goes last because :id is the last placeholder: columns a and b with ID 7 give "a =
    // :a,b = :b where id = :id" and the values a, b, 7.
    values.push_back(Variant(id));
    run(head + QLatin1Char(' ') + set + QStringLiteral(" where id = :id"), values);
}

Variant DocTableWriter::run(const QString &sql, const fb::VarArr &params) { return FStatements.Value(FTR, sql, params); }

std::vector<fb::VarArr> DocTableWriter::rows(const QString &sql, const fb::VarArr &params)
{
    return FStatements.Rows(FTR, sql, params);
}

} // namespace docsave
