#include "DocDates.h"

#include <QDate>
#include <cmath>

QString DocDateText(DateTime d)
{
    // Day 2 is 1900-01-01: a smaller value is a zero field or a bare time of day, not a date.
    if (!std::isfinite(d) || std::floor(d) < 2)
        return QString();
    return dt::ToQDate(d).toString(QStringLiteral("dd.MM.yyyy"));
}
