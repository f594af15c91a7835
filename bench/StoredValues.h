#pragma once
// A benchmark's result read back from the database as one line: the values of one row of a
// query (counts, sums, first and last values), so that two sides' lines compare as text.
#include "UibHelpers.h"

#include <QStringList>

inline QString StoredValues(const QString &sql, const fb::VarArr &params, fb::Database *db)
{
    QStringList parts;
    for (const Variant &v : uib::UIBQueryValuesDB(sql, params, db))
        parts << v.toString();
    return parts.join(QLatin1Char(' '));
}
