#pragma once
// A small helper that several files of DataSet share (not for other units).
#include <QString>
#include <QStringList>

namespace dataset {

// Field names separated by ";", each trimmed, empty ones dropped.
inline QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &p : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace dataset
