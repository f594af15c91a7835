#pragma once
// Small helpers that the files of the cash desk and its parts share (not for other units).
#include "DM.h"
#include "DataSet.h"
#include "MyDBIniFile.h"
#include "Rational.h"
#include "Variant.h"

#include <QString>

namespace cashdesk {

inline TMyDBIniFile *Ini() { return DM() ? DM()->Ini() : nullptr; }

inline TRational RationalOf(const Variant &num, const Variant &dnmr)
{
    const qint64 n = num.isNull() ? 0 : num.toInt64();
    const qint64 d = dnmr.isNull() ? 1 : dnmr.toInt64();
    return MakeRational(n, int(d == 0 ? 1 : d));
}

// A quantity into FIELD and FIELD_DNMR, and its text into FIELD_STRING unless withString is off.
inline void PutRational(DataSet &ds, const QString &field, TRational v, bool withString = true)
{
    ds.FieldByName(field)->SetAsLargeInt(v.Numerator);
    ds.FieldByName(field + QStringLiteral("_DNMR"))->SetAsInteger(int(v.Denominator));
    if (withString)
        ds.FieldByName(field + QStringLiteral("_STRING"))->SetAsString(RationalToString(v, false));
}

} // namespace cashdesk
