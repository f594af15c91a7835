#pragma once
// Small helpers that several files of InInvoiceDocument share (not for other units).
#include "DateTime.h"
#include "InInvoiceDocument.h"
#include "Rounding.h"
#include "Variant.h"

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ininvoice {

inline double R2(double v) { return zvRoundTo(v, -2); }
inline Variant idOrNull(qint64 id) { return id ? Variant(id) : Variant::null(); }
inline Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
inline qint64 asId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
inline QString asText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
inline constexpr const char *const kRightBody = "OPER:IN_INVOICES:EDIT:BODY";

// The key a look-up select is remembered by: its text and its parameters, each with its kind.
// Empty when a parameter is of a kind not remembered (IDs, flags, texts and nulls are).
QString LookupKey(const QString &sql, const std::vector<Variant> &params);

} // namespace ininvoice

// What completing rows has read while a TLookupScope lives.
struct InInvoiceDocument::TLookupCache
{
    // The goods statement's row by storage and goods; no value when the goods was not found.
    std::map<std::pair<qint64, qint64>, std::optional<std::vector<Variant>>> Goods;
    // The rows of the document's look-up selects (lookup/lookupValue) by LookupKey.
    std::map<QString, std::vector<std::vector<Variant>>> Rows;
    // The prices of lots read ahead, in their order, by lot (a lot read ahead without prices
    // has none); a lot not here is read when it is asked for.
    std::map<qint64, std::vector<Variant>> LotPrices;
    // The registered prices by the procedure's arguments.
    std::map<QString, Variant> RegistryPrices;
    // The look-up's settings as GET_REGISTRY_PRICE_VALUE reads them (algorithm, vital goods
    // only), read at the first price asked.
    std::optional<std::pair<int, int>> RegistrySettings;
    // Whether completing a row looks its series up among the rejected ones (read once).
    std::optional<bool> AutoScanBadSeries;
};
