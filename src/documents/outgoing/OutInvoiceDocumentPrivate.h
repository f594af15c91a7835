#pragma once
// Small helpers that several files of OutInvoiceDocument share (not for other units).
#include "DataSet.h"
#include "Rational.h"
#include "Rounding.h"
#include "Variant.h"

#include <QString>

namespace outinvoice {

inline constexpr const char *const kRightBody = "OPER:OUT_INVOICES:EDIT:BODY";
inline const QString kNoBodyRight = QStringLiteral("Нельзя редактировать состав документа данному пользователю");
inline const QString kNoStock = QStringLiteral("Нет в наличии такого товара!");

inline double R4(double v) { return zvRoundTo(v, -4); }
inline qint64 asId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
inline QString S(const char *s) { return QString::fromUtf8(s); }
inline QString asText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// A quantity from its numerator and denominator (0 or empty: whole units).
inline TRational RationalOf(const Variant &num, const Variant &dnmr)
{
    const int d = dnmr.isNullOrEmpty() ? 1 : dnmr.toInt();
    return MakeRational(num.isNullOrEmpty() ? 0 : num.toInt64(), d <= 0 ? 1 : d);
}

// The values of a picker line by field name (a missing field gives an empty value).
inline TRational lineQuantity(DataSet &l, const char *num, const char *dnmr)
{
    return RationalOf(l.FieldByName(QLatin1String(num))->Value(), l.FieldByName(QLatin1String(dnmr))->Value());
}
inline Currency lineMoney(DataSet &l, const char *name)
{
    Field *f = l.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}
inline QString lineText(DataSet &l, const char *name)
{
    Field *f = l.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}
// The request label of a picker line: its receipt's, else the supplier receipt's.
inline QString lineLabel(DataSet &l)
{
    QString label = lineText(l, "INFO_PREQ_II");
    return label.isEmpty() ? lineText(l, "INFO_PREQ_II_SUP") : label;
}

} // namespace outinvoice
