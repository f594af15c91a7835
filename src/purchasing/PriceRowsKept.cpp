#include "PriceRowsKept.h"

#include "FbClient.h"
#include "FbStatement.h"

#include <QDate>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The stored rows with what the merge compares, the exchange rate split into its whole part
// and its five decimals, the shelf life as the server's day number, and the stored hash.
const char *const kReadStored =
    "select r.id, r.id_prices_headers, r.code, r.name_original, r.name_producer_original, r.name_country_original, "
    "r.code_goods, r.code_producer, r.code_country, r.barcode, r.seria, r.mnn, r.units, r.gtin, r.comments, "
    "datediff(day from date '1858-11-17' to r.shelf_life), r.min_amount, r.place_cap, r.price, r.price_first, "
    "r.price_rtl, cast(trunc(r.ex_rate) as bigint), cast((r.ex_rate - trunc(r.ex_rate)) * 100000 as integer), "
    "r.price_registry, r.nds, r.isliveneed, r.ismarking, g.balance, g.balance_dnmr, "
    "r.hashcode "
    "from prices_rows r left join prices_rows_registries g on g.id = r.id where r.id_prices_headers in (";

// Positions in a stored row's values (after ID and header).
enum Col {
    cCode, cNameGoods, cNameProducer, cNameCountry, cCodeGoods, cCodeProducer, cCodeCountry, cBarcode, cSeria, cMnn,
    cUnits, cGtin, cComments, cShelfLife, cMinAmount, cPlaceCap, cPrice, cPriceFirst, cPriceRtl, cExRateWhole,
    cExRateFraction, cRegistry, cNds, cLiveneed, cMarking, cBalance, cBalanceDnmr, cHash, cCount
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

// The server's HASH of a text: the 64-bit ELF hash of its UTF-8 bytes (an arithmetic shift,
// as on the server's signed 64-bit value).
qint64 serverHash(const QByteArray &bytes)
{
    quint64 h = 0;
    for (const char c : bytes) {
        h = (h << 4) + quint64(uchar(c));
        const quint64 top = h & 0xF000000000000000ULL;
        if (top)
            h ^= quint64(qint64(top) >> 56);
        h &= ~top;
    }
    return qint64(h);
}

// Appends a scaled whole number as the server casts a NUMERIC of that scale to text
// ("-0.5000"); false for the one value whose magnitude does not fit.
bool appendDecimal(QByteArray &out, qint64 raw, int scale)
{
    if (raw == std::numeric_limits<qint64>::min())
        return false;
    quint64 m = quint64(raw < 0 ? -raw : raw);
    char buf[32];
    int pos = sizeof buf;
    for (int i = 0; i < scale; ++i) {
        buf[--pos] = char('0' + m % 10);
        m /= 10;
    }
    buf[--pos] = '.';
    do {
        buf[--pos] = char('0' + m % 10);
        m /= 10;
    } while (m);
    if (raw < 0)
        buf[--pos] = '-';
    out.append(buf + pos, qsizetype(sizeof buf) - pos);
    return true;
}

// Appends a date as the server casts it to text: "YYYY-MM-DD", the year in four digits.
void appendDate(QByteArray &out, const QDate &d)
{
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    out.append(buf, n);
}

// The merge's content hash computed from a stored row's values, true when it is the stored
// hash: the formula of LOAD_PRICE_FROM_PRICES over values of its variables' types. A text
// written differently from the server's can only make a row unkept, never kept wrongly.
bool hashIsTheMerges(const std::vector<Variant> &v)
{
    if (v[cHash].isNullOrEmpty())
        return false;
    QByteArray t;
    t.reserve(512);
    // Each part: the value's text, or the marker the formula puts for Null; ':' between parts.
    auto text = [&](Col c, const char *whenNull, bool first = false) {
        if (!first)
            t += ':';
        if (v[c].isNullOrEmpty())
            t += whenNull;
        else
            t += v[c].toString().toUtf8();
    };
    auto whole = [&](Col c, const char *whenNull) {
        t += ':';
        if (v[c].isNullOrEmpty())
            t += whenNull;
        else
            t += QByteArray::number(v[c].toInt64());
    };
    bool fits = true;
    auto money = [&](Col c, const char *whenNull) {
        t += ':';
        if (v[c].isNullOrEmpty())
            t += whenNull;
        else
            fits = appendDecimal(t, v[c].toCurrency().raw(), 4) && fits;
    };
    text(cNameGoods, "1", true);
    text(cNameProducer, "2");
    text(cNameCountry, "3");
    text(cCodeGoods, "4");
    text(cCodeProducer, "5");
    text(cCodeCountry, "6");
    text(cCode, "8");
    money(cPriceFirst, "9");
    whole(cNds, "11");
    {
        const bool null = v[cShelfLife].isNullOrEmpty();
        const QDate d = null ? QDate() : QDate(1858, 11, 17).addDays(v[cShelfLife].toInt64());
        if (!null && (!d.isValid() || d.year() < 1 || d.year() > 9999))
            return false;
        t += ':';
        if (null)
            t += "12";
        else
            appendDate(t, d);
    }
    {
        const bool null = v[cExRateWhole].isNullOrEmpty() || v[cExRateFraction].isNullOrEmpty();
        qint64 raw = 0;
        if (!null && (__builtin_mul_overflow(v[cExRateWhole].toInt64(), qint64(100000), &raw)
                      || __builtin_add_overflow(raw, v[cExRateFraction].toInt64(), &raw)))
            return false;
        t += ':';
        if (null)
            t += "13";
        else
            fits = appendDecimal(t, raw, 5) && fits;
    }
    text(cUnits, "14");
    whole(cMinAmount, "15");
    whole(cPlaceCap, "16");
    whole(cLiveneed, "17");
    money(cRegistry, "18");
    text(cBarcode, "19");
    text(cSeria, "20");
    text(cMnn, "21");
    text(cGtin, "23");
    text(cComments, "24");
    return fits && serverHash(t) == v[cHash].toInt64();
}

} // namespace

QString TKeptPriceRows::key(qint64 header, const QString &code, const QString &nameGoods, const QString &codeGoods)
{
    const QString a = trimTrailingBlanks(code), b = trimTrailingBlanks(nameGoods), c = trimTrailingBlanks(codeGoods);
    QString k;
    k.reserve(24 + a.size() + b.size() + c.size());
    k += QString::number(header);
    k += QChar(0x1F);
    k += a;
    k += QChar(0x1F);
    k += b;
    k += QChar(0x1F);
    k += c;
    return k;
}

void TKeptPriceRows::Read(fb::Transaction *tr, const std::vector<qint64> &headers, qsizetype sourceRows)
{
    FRows.clear();
    FKeys.clear();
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
        if (FRows.empty() && sourceRows > 0) {
            FRows.reserve(size_t(sourceRows));
            FKeys.reserve(sourceRows);
        }
        Stored s;
        s.id = q.Value(0).toInt64();
        const qint64 header = q.Value(1).toInt64();
        s.values.reserve(cCount);
        for (int c = 0; c < cCount; ++c)
            s.values.push_back(q.Value(c + 2));
        const QString k = key(header, s.values[cCode].toString(), s.values[cNameGoods].toString(),
                              s.values[cCodeGoods].toString());
        KeyCount &slot = FKeys[k];
        ++slot.stored;
        slot.lastStored = int(FRows.size());
        FReadTo = std::max(FReadTo, s.id);
        FRows.push_back(std::move(s));
    }
}

void TKeptPriceRows::CountSource(qint64 header, const QString &code, const QString &nameGoods, const QString &codeGoods)
{
    ++FKeys[key(header, trimBlanks(code), trimBlanks(nameGoods), trimBlanks(codeGoods))].source;
}

bool TKeptPriceRows::same(const Stored &s, const StagedPriceRow &r) const
{
    const std::vector<Variant> &v = s.values;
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
    return sameWhole(v[cBalance], balance) && v[cBalanceDnmr].isNullOrEmpty() && hashIsTheMerges(v);
}

bool TKeptPriceRows::Keep(const StagedPriceRow &r)
{
    if (FRows.empty())
        return false;
    const Variant code = trimmedOrNull(r.code), name = trimmedOrNull(r.nameGoods), codeGoods = trimmedOrNull(r.codeGoods);
    const QString k = key(r.header, code.toString(), name.toString(), codeGoods.toString());
    const auto it = FKeys.constFind(k);
    if (it == FKeys.constEnd() || it->source != 1 || it->stored != 1)
        return false;
    Stored &s = FRows[size_t(it->lastStored)];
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
