#include "PriceRowsKept.h"

#include "FbClient.h"
#include "FbStatement.h"

#include <cmath>

namespace {

// The stored rows with what the merge compares, the exchange rate split into its whole part
// and its five decimals, the shelf life as the server's day number, and whether the stored
// hash is the one the merge computes from the row's own values (the columns have the types of
// the merge's variables, so the same values give the same text to hash).
const char *const kReadStored =
    "select r.id, r.id_prices_headers, r.code, r.name_original, r.name_producer_original, r.name_country_original, "
    "r.code_goods, r.code_producer, r.code_country, r.barcode, r.seria, r.mnn, r.units, r.gtin, r.comments, "
    "datediff(day from date '1858-11-17' to r.shelf_life), r.min_amount, r.place_cap, r.price, r.price_first, "
    "r.price_rtl, cast(trunc(r.ex_rate) as bigint), cast((r.ex_rate - trunc(r.ex_rate)) * 100000 as integer), "
    "r.price_registry, r.nds, r.isliveneed, r.ismarking, g.balance, g.balance_dnmr, "
    // The merge's content hash, written as the merge writes it, over the stored values.
    "iif(r.hashcode = hash(coalesce(r.name_original, '1') || ':' || coalesce(r.name_producer_original, '2') || ':' "
    "|| coalesce(r.name_country_original, '3') || ':' || coalesce(r.code_goods, '4') || ':' || coalesce(r.code_producer, '5') "
    "|| ':' || coalesce(r.code_country, '6') || ':' || coalesce(r.code, '8') || ':' "
    "|| coalesce(cast(r.price_first as varchar(40)), '9') || ':' || coalesce(cast(r.nds as varchar(10)), '11') || ':' "
    "|| coalesce(cast(r.shelf_life as varchar(20)), '12') || ':' || coalesce(cast(r.ex_rate as varchar(40)), '13') || ':' "
    "|| coalesce(r.units, '14') || ':' || coalesce(cast(r.min_amount as varchar(20)), '15') || ':' "
    "|| coalesce(cast(r.place_cap as varchar(20)), '16') || ':' || coalesce(cast(r.isliveneed as varchar(10)), '17') || ':' "
    "|| coalesce(cast(r.price_registry as varchar(40)), '18') || ':' || coalesce(r.barcode, '19') || ':' "
    "|| coalesce(r.seria, '20') || ':' || coalesce(r.mnn, '21') || ':' || coalesce(r.gtin, '23') || ':' "
    "|| coalesce(r.comments, '24')), 1, 0) "
    "from prices_rows r left join prices_rows_registries g on g.id = r.id where r.id_prices_headers in (";

// Positions in a stored row's values (after ID and header).
enum Col {
    cCode, cNameGoods, cNameProducer, cNameCountry, cCodeGoods, cCodeProducer, cCodeCountry, cBarcode, cSeria, cMnn,
    cUnits, cGtin, cComments, cShelfLife, cMinAmount, cPlaceCap, cPrice, cPriceFirst, cPriceRtl, cExRateWhole,
    cExRateFraction, cRegistry, cNds, cLiveneed, cMarking, cBalance, cBalanceDnmr, cHashOk, cCount
};

bool isBlank(QChar c) { return c == QLatin1Char(' '); }

// Blanks off both ends, as the server's TRIM takes them.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString trimTrailingBlanks(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return e == s.size() ? s : s.left(e);
}

// A text as the merge holds it: trimmed, empty as Null.
Variant trimmedOrNull(const Variant &v)
{
    if (v.isNullOrEmpty())
        return Variant::null();
    const QString t = trimBlanks(v.toString());
    return t.isEmpty() ? Variant::null() : Variant(t);
}

// A number as its column holds it: rounded half away from zero at scale digits.
qint64 scaledNumber(double v, int digits) { return qint64(std::round(v * std::pow(10.0, digits))); }

bool sameText(const Variant &stored, const Variant &staged)
{
    if (stored.isNullOrEmpty() || staged.isNullOrEmpty())
        return stored.isNullOrEmpty() && staged.isNullOrEmpty();
    return stored.toString() == staged.toString();
}

// Null is equal only to Null; numbers by value.
bool sameWhole(const Variant &stored, const Variant &staged)
{
    if (stored.isNullOrEmpty() || staged.isNullOrEmpty())
        return stored.isNullOrEmpty() && staged.isNullOrEmpty();
    return stored.toInt64() == staged.toInt64();
}

// A stored NUMERIC(15,4) against a bound value in ten-thousandths; Null is never equal.
bool sameMoney(const Variant &stored, qint64 staged) { return !stored.isNullOrEmpty() && stored.toCurrency().raw() == staged; }

} // namespace

QString TKeptPriceRows::key(qint64 header, const QString &code, const QString &nameGoods, const QString &codeGoods)
{
    return QString::number(header) + QChar(0x1F) + trimTrailingBlanks(code) + QChar(0x1F) + trimTrailingBlanks(nameGoods)
           + QChar(0x1F) + trimTrailingBlanks(codeGoods);
}

void TKeptPriceRows::Read(fb::Transaction *tr, const std::vector<qint64> &headers)
{
    FRows.clear();
    FStoredKeys.clear();
    FSourceKeys.clear();
    FKept = 0;
    FReadTo = 0;
    if (headers.empty())
        return;
    QString sql = QString::fromLatin1(kReadStored);
    for (size_t i = 0; i < headers.size(); ++i)
        sql += (i ? QStringLiteral(",") : QString()) + QString::number(headers[i]);
    sql += QLatin1Char(')');
    fb::Statement q(nullptr, tr);
    q.SetSQL(sql);
    for (q.Execute(); !q.Eof(); q.Next()) {
        Stored s;
        s.id = q.Value(0).toInt64();
        const qint64 header = q.Value(1).toInt64();
        s.values.reserve(cCount);
        for (int c = 0; c < cCount; ++c)
            s.values.push_back(q.Value(c + 2));
        const QString k = key(header, s.values[cCode].toString(), s.values[cNameGoods].toString(),
                              s.values[cCodeGoods].toString());
        auto &slot = FStoredKeys[k];
        ++slot.first;
        slot.second = int(FRows.size());
        FReadTo = std::max(FReadTo, s.id);
        FRows.push_back(std::move(s));
    }
}

void TKeptPriceRows::CountSource(qint64 header, const QString &code, const QString &nameGoods, const QString &codeGoods)
{
    ++FSourceKeys[key(header, trimBlanks(code), trimBlanks(nameGoods), trimBlanks(codeGoods))];
}

bool TKeptPriceRows::same(const Stored &s, const StagedPriceRow &r) const
{
    const std::vector<Variant> &v = s.values;
    if (v[cHashOk].toInt64() != 1)
        return false;
    const std::pair<Col, const Variant *> trimmed[] = {
        {cCode, &r.code},         {cNameGoods, &r.nameGoods},       {cNameProducer, &r.nameProducer},
        {cNameCountry, &r.nameCountry}, {cCodeGoods, &r.codeGoods}, {cCodeProducer, &r.codeProducer},
        {cCodeCountry, &r.codeCountry}, {cBarcode, &r.barcode},     {cSeria, &r.seria},
        {cMnn, &r.mnn}};
    for (const auto &[col, staged] : trimmed)
        if (!sameText(v[col], trimmedOrNull(*staged)))
            return false;
    for (const auto &[col, staged] : {std::pair{cUnits, &r.units}, std::pair{cGtin, &r.gtin}, std::pair{cComments, &r.comments}})
        if (!sameText(v[col], *staged))
            return false;
    Variant shelfDay = Variant::null();
    if (!r.shelfLife.isNullOrEmpty()) {
        int day;
        unsigned time;
        fb::ToIscTimestamp(r.shelfLife.toDateTime(), day, time);
        shelfDay = Variant(qint64(day));
    }
    if (!sameWhole(v[cShelfLife], shelfDay) || !sameWhole(v[cMinAmount], r.minAmount) || !sameWhole(v[cPlaceCap], r.placeCap)
        || !sameWhole(v[cLiveneed], Variant(r.liveneed)) || !sameWhole(v[cMarking], Variant(r.marking))
        || !sameWhole(v[cNds], Variant(r.nds)))
        return false;
    if (!sameMoney(v[cPriceFirst], scaledNumber(r.priceFirst, 4)) || !sameMoney(v[cRegistry], r.registry)
        || !sameMoney(v[cPrice], scaledNumber(r.price, 4)) || !sameMoney(v[cPriceRtl], scaledNumber(r.priceRtl, 4)))
        return false;
    if (v[cExRateWhole].isNullOrEmpty() || v[cExRateFraction].isNullOrEmpty())
        return false;
    qint64 storedRate;
    if (__builtin_mul_overflow(v[cExRateWhole].toInt64(), qint64(100000), &storedRate)
        || __builtin_add_overflow(storedRate, v[cExRateFraction].toInt64(), &storedRate)
        || storedRate != scaledNumber(r.exRate, 5))
        return false;
    // The quantity as the merge turns it into a balance: a whole quantity is its own; a
    // fraction or a numerator alone goes through the fraction procedure, never kept here.
    Variant balance = Variant::null();
    if (!r.quantity.isNullOrEmpty()) {
        const qint64 micro = scaledNumber(r.quantity.toDouble(), 6);
        if (micro % 1000000 != 0)
            return false;
        balance = Variant(micro / 1000000);
    } else if (!r.quantityNmr.isNullOrEmpty()) {
        return false;
    }
    return sameWhole(v[cBalance], balance) && v[cBalanceDnmr].isNullOrEmpty();
}

bool TKeptPriceRows::Keep(const StagedPriceRow &r)
{
    if (FRows.empty())
        return false;
    const Variant code = trimmedOrNull(r.code), name = trimmedOrNull(r.nameGoods), codeGoods = trimmedOrNull(r.codeGoods);
    const QString k = key(r.header, code.toString(), name.toString(), codeGoods.toString());
    if (FSourceKeys.value(k) != 1)
        return false;
    const auto it = FStoredKeys.constFind(k);
    if (it == FStoredKeys.constEnd() || it->first != 1)
        return false;
    Stored &s = FRows[size_t(it->second)];
    if (s.kept || !same(s, r))
        return false;
    s.kept = true;
    ++FKept;
    return true;
}

std::vector<qint64> TKeptPriceRows::OpenIds() const
{
    std::vector<qint64> out;
    for (const Stored &s : FRows)
        if (!s.kept)
            out.push_back(s.id);
    return out;
}
