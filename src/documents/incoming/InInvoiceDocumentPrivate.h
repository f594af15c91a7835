#pragma once
// Small helpers that several files of InInvoiceDocument share (not for other units).
#include "DateTime.h"
#include "Rounding.h"
#include "Variant.h"

#include <QString>

namespace ininvoice {

inline double R2(double v) { return zvRoundTo(v, -2); }
inline Variant idOrNull(qint64 id) { return id ? Variant(id) : Variant::null(); }
inline Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
inline qint64 asId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
inline QString asText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
inline constexpr const char *const kRightBody = "OPER:IN_INVOICES:EDIT:BODY";

} // namespace ininvoice
