/*
 * Does checked integer arithmetic on numerator and denominator pairs and converts them to and from
 * text, doubles and Variants. The operators go through the static methods, whose sums and products
 * raise on overflow instead of wrapping. Text without a separator or bar goes to an exact decimal
 * reader first and through a double only when that reader declines it. Formatters that take a
 * reference may change the caller's denominator, while those that take a copy leave it alone.
 */
#include "Rational.h"
#include "IntOverflow.h"
#include "MoneyText.h"
#include "zvStringUtils.h"

#include <charconv>
#include <cmath>

namespace {


// The builtin tells whether the exact product fits; plain signed overflow would be undefined
// behaviour in C++.
int64_t mul64(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}

int64_t add64(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}

// Denominators are 32-bit and so reach their limit sooner: 100000 * 100000 already raises.
int32_t mul32(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r))
        RaiseIntOverflow();
    return r;
}

// The denominator with 0 read as 1.
int32_t den(const TRational &v)
{
    return v.Denominator == 0 ? 1 : v.Denominator;
}

// Compares cross products, so no division rounds: 1/2 and 5/10 give 1*10 = 10 and 5*2 = 10, hence
// equal.
int compareValues(const TRational &A, const TRational &B)
{
    const int32_t dA = den(A), dB = den(B);
    int64_t l = A.Numerator, r = B.Numerator;
    // Equal denominators need no products, so even very large numerators compare without
    // overflowing.
    if (dA != dB) {
        l = mul64(A.Numerator, dB);
        r = mul64(B.Numerator, dA);
    }
    return l < r ? -1 : l > r ? 1 : 0;
}

} // namespace

TRational MakeRational(int64_t Numerator, int32_t Denominator)
{
    return TRational{Numerator, Denominator};
}

TRational RationalInit(int64_t Value)
{
    return TRational{Value, 1};
}

TRational TRational::Add(const TRational &A, const TRational &B)
{
    const int64_t dA = den(A), dB = den(B);
    const int64_t nA = A.Numerator, nB = B.Numerator;
    if (dA == dB)
        return {add64(nA, nB), int32_t(dA)};
    // Multiplying before dividing keeps this exact, since dA is a multiple of dB: 1/4 + 1/2 gives
    // 1 + 1*4/2 = 3, so 3/4. The product before the division must still fit 64 bits.
    if (dB < dA && dA % dB == 0)
        return {add64(nA, mul64(nB, dA) / dB), int32_t(dA)};
    if (dA < dB && dB % dA == 0)
        return {add64(mul64(nA, dB) / dA, nB), int32_t(dB)};
    // Neither denominator divides the other: 1/4 + 1/6 gives 1*6 + 1*4 = 10 over 24.
    return {add64(mul64(nA, dB), mul64(nB, dA)), mul32(int32_t(dA), int32_t(dB))};
}

TRational TRational::Subtract(const TRational &A, const TRational &B)
{
    // B is negated first, so a numerator of INT64_MIN in B raises even where the difference would
    // fit.
    return Add(A, Negative(B));
}

TRational TRational::Multiply(const TRational &A, const TRational &B)
{
    return {mul64(A.Numerator, B.Numerator), mul32(den(A), den(B))};
}

// Multiplies by the inverse of B: 1/2 divided by -3/4 gives 1*4*(-1) = -4 over 3*2 = 6. A zero B
// makes both sign and d 0.
TRational TRational::Divide(const TRational &A, const TRational &B)
{
    const int64_t sign = B.Numerator > 0 ? 1 : B.Numerator < 0 ? -1 : 0;
    // The lowest 64-bit number has no positive counterpart, so absB could not hold it.
    if (B.Numerator == INT64_MIN)
        RaiseIntOverflow();
    const int64_t absB = B.Numerator < 0 ? -B.Numerator : B.Numerator;
    const int64_t d = mul64(absB, den(A));
    // Tested before the cast below, which would otherwise cut d to 32 bits unnoticed.
    if (d > INT32_MAX || d < INT32_MIN)
        throw ERangeError(QStringLiteral("Range check error"));
    return {mul64(mul64(A.Numerator, den(B)), sign), int32_t(d)};
}

TRational TRational::Negative(const TRational &A)
{
    if (A.Numerator == INT64_MIN)
        RaiseIntOverflow();
    return {-A.Numerator, A.Denominator};
}

bool TRational::Equal(const TRational &A, const TRational &B) { return compareValues(A, B) == 0; }
bool TRational::NotEqual(const TRational &A, const TRational &B) { return compareValues(A, B) != 0; }
bool TRational::LessThan(const TRational &A, const TRational &B) { return compareValues(A, B) < 0; }
bool TRational::LessThanOrEqual(const TRational &A, const TRational &B) { return compareValues(A, B) <= 0; }
bool TRational::GreaterThan(const TRational &A, const TRational &B) { return compareValues(A, B) > 0; }
bool TRational::GreaterThanOrEqual(const TRational &A, const TRational &B) { return compareValues(A, B) >= 0; }

bool RationalHasFraction(const TRational &Value)
{
    return Value.Denominator > 1 && Value.Numerator != 0 && Value.Numerator % Value.Denominator != 0;
}

Variant RationalNumeratorToVar(const TRational &Value)
{
    return Value.Numerator == 0 ? Variant::null() : Variant(qint64(Value.Numerator));
}

Variant RationalDenominatorToVar(const TRational &Value)
{
    return Value.Denominator == 0 || Value.Denominator == 1 ? Variant::null() : Variant(int(Value.Denominator));
}

double RationalToFloat(TRational &Value, int Digits, int RoundTo)
{
    if (Value.Denominator == 0)
        Value.Denominator = 1;
    // A double holds integers exactly only up to 2^53, so a larger numerator may lose its last
    // digits.
    const double q = double(Value.Numerator) / double(Value.Denominator);
    return Digits == INT_MAX ? q : zvRoundTo(q, Digits, RoundTo);
}

double RationalToDouble(TRational Value)
{
    return RationalToFloat(Value);
}

QString RationalToString(TRational &Value, bool Pow10AsDecimal)
{
    if (Value.Denominator <= 0)
        Value.Denominator = 1;
    const int64_t d = Value.Denominator;
    // Division cuts towards zero and the remainder takes the numerator's sign: -7/2 gives q = -3
    // and r = -1, printed "-3 (1/2)".
    const int64_t q = Value.Numerator / d;
    const int64_t r = Value.Numerator % d;
    if (r == 0)
        return QString::number(q);
    const int64_t absR = r < 0 ? -r : r;
    if (Pow10AsDecimal && IsPowerOfTen(d)) {
        // The sign comes from the numerator, because q is 0 between -1 and 0 and would lose it.
        // For -5/100 whole is "0" and 5 is padded to two decimals, giving "-0.05".
        const QString whole = QString::number(q < 0 ? -q : q);
        const int decimals = int(QString::number(d).size()) - 1;
        return (Value.Numerator < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.')
            + QString::number(absR).rightJustified(decimals, QLatin1Char('0'));
    }
    if (q != 0)
        return QStringLiteral("%1 (%2/%3)").arg(q).arg(absR).arg(d);
    return QStringLiteral("%1/%2").arg(r).arg(d);
}

QString RationalToStringOrBlank(TRational &Value, bool Pow10AsDecimal)
{
    const QString s = RationalToString(Value, Pow10AsDecimal);
    return s == QLatin1String("0") ? QString() : s;
}

QString RationalAsString(TRational Value)
{
    return RationalToString(Value, true);
}

// Splits off the whole part, rounds the fraction alone and joins both over a power of ten. For
// 2.25, w = 2, f = 0.25, the trimmed text is ".25", k = 2, d = 100 and n = 2*100 + 25 = 225.
TRational ParseFloatToRational(double Value, int Scale, int RoundTo)
{
    const int64_t decimals = Scale < 0 ? -int64_t(Scale) : int64_t(Scale);
    const double whole = std::trunc(Value);
    // The negated test also refuses NaN, which fails every comparison. The upper bound is excluded
    // because 2^63 does not fit 64 bits.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        RaiseIntOverflow();
    const int64_t w = int64_t(whole);
    const long double f = RoundToExtended(std::fabs((long double)Value - (long double)whole),
                                          int(-decimals), RoundTo);
    if (std::fabs(f) <= 1e-19L)
        return {w, 1};

    // The fraction's decimals without the zeros around them: "0.2500" gives ".25", and a
    // fraction rounded up to one, "1.0000", gives "1." — one decimal either way per character.
    char buf[512];
    // The cap of 400 decimals keeps the text within buf.
    const auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed,
                                   int(std::min<int64_t>(decimals, 400)));
    if (res.ec != std::errc())
        RaiseIntOverflow();
    std::string_view text(buf, size_t(res.ptr - buf));
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    text.remove_suffix(text.size() - std::min(text.find_last_not_of('0') + 1, text.size()));
    const int64_t k = int64_t(text.size()) - 1;

    int32_t d = 1;
    // 10^9 is the largest power of ten in 32 bits, so ten remaining decimals raise an overflow.
    for (int64_t i = 0; i < k; ++i)
        d = mul32(d, 10);
    // f is binary and the product may land just below an integer; rounding avoids losing one
    // there.
    const int64_t fracPart = int64_t(std::nearbyint((long double)d * f));
    const int64_t absW = w < 0 ? -w : w;
    const int64_t n = add64(mul64(absW, d), fracPart);
    // The sign comes from Value because w is 0 for -0.5, which becomes -5/10.
    return {Value < 0 ? -n : n, d};
}

TRational RationalFromFloat(double Value)
{
    return ParseFloatToRational(Value, -9, rpDefault);
}

namespace {

// A plain decimal integer: leading blanks, an optional sign, digits and nothing after them.
// Anything else, or a number beyond T, reads as 0.
template <typename T>
T readInteger(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == s.size())
        return 0;
    T value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const T digit = T(c - u'0');
        // Negative numbers are built by subtracting, since the lowest value of T could not be
        // reached by negating a positive one.
        if (__builtin_mul_overflow(value, T(10), &value)
            || (negative ? __builtin_sub_overflow(value, digit, &value)
                         : __builtin_add_overflow(value, digit, &value)))
            return 0;
    }
    return value;
}

// A plain decimal number, an optional sign, digits and at most one point or comma among them,
// read exactly: the digits make the numerator, 10 to the number of decimals (trailing zeros
// left out, nine at most) the denominator. False for any other text, for more decimals and
// for a numerator beyond 64 bits.
bool readDecimal(QStringView s, TRational &out)
{
    const bool negative = s.startsWith(u'-');
    if (negative || s.startsWith(u'+'))
        s = s.mid(1);
    // The later of the first point and the first comma separates the decimals. Another one stays
    // among the digits and fails the check below, so "1,234.5" is refused.
    const qsizetype point = std::max(s.indexOf(u'.'), s.indexOf(u','));
    QStringView whole = point < 0 ? s : s.left(point), fraction = point < 0 ? QStringView() : s.mid(point + 1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // "." and a lone sign are refused, while "5." gives 5/1 and ".0" gives 0/1.
    if ((whole.isEmpty() && fraction.isEmpty() && (point < 0 || s.size() < 2)) || fraction.size() > 9)
        return false;
    const QString digits = whole.toString() + fraction.toString();
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    const int64_t n = readInteger<int64_t>(QString(negative ? QStringLiteral("-") : QString()) + digits);
    // readInteger returns 0 for an overflow as well as for a true zero; a nonzero digit tells them
    // apart.
    if (n == 0 && digits.count(u'0') != digits.size())
        return false; // beyond 64 bits
    int32_t d = 1;
    // At most nine rounds, so d stays within 32 bits unchecked.
    for (qsizetype i = 0; i < fraction.size(); ++i)
        d *= 10;
    out = {n, d};
    return true;
}

} // namespace

// w is the place of the separator after the whole part and f that of the bar, -1 when absent.
// Neither means a decimal, the bar alone a fraction, both a mixed number, and a separator alone
// gives 0/0.
TRational ParseStringToRational(const QString &text)
{
    TRational result{0, 0};
    // RationalToString writes a mixed number as "3 (1/2)"
    const QString t = DeleteSpaces(QString(text).remove(QLatin1Char('(')).remove(QLatin1Char(')')));
    if (t.isEmpty())
        return result;

    const bool hasBar = t.contains(QLatin1Char('/')) || t.contains(QLatin1Char(':'));
    qsizetype w = t.indexOf(QLatin1Char(' '));
    const bool spaceSeparates = w >= 0;
    if (w < 0) {
        // The search starts at 1 so that a leading plus remains a sign.
        w = t.indexOf(QLatin1Char('+'), 1);
        if (w < 0 && hasBar)
            w = t.indexOf(QLatin1Char(','));
    }
    qsizetype f = t.indexOf(QLatin1Char('/'));
    if (f < 0)
        f = t.indexOf(QLatin1Char(':'));

    if (w < 0 && f < 0) {
        // Decimal text is read exactly; only what the plain form does not cover (exponents,
        // group separators, more than nine decimals) goes through a double.
        if (readDecimal(t, result))
            return result;
        return ParseFloatToRational(StrToFloatProtected(t), -9, rpDefault);
    }

    // "3 /4": the blank before the bar is no separator, there is no whole part.
    const QString joined = w >= 0 && f >= 0 && spaceSeparates && w == f - 1 ? t.left(w) + t.mid(f) : t;
    QStringView v(joined);
    // The dropped blank stood just before the bar, so the bar has moved one place left.
    if (joined.size() != t.size()) {
        w = -1;
        f -= 1;
    }
    if (w < 0) {
        result.Numerator = readInteger<int64_t>(v.left(f));
        result.Denominator = readInteger<int32_t>(v.mid(f + 1));
        return result;
    }
    if (f < 0)
        return result;

    const int64_t whole = readInteger<int64_t>(v.left(w));
    const int64_t n = f > w ? readInteger<int64_t>(v.mid(w + 1, f - w - 1)) : 0;
    const int32_t d = readInteger<int32_t>(v.mid(f + 1));
    // The fraction takes the whole part's sign; summed on that side of zero, so that the
    // lowest 64-bit numerator ("-922337203685477580 (8/10)") reads too.
    const int64_t sign = whole < 0 ? -1 : 1;
    // "-1 1/2" gives -1*2 + 1*(-1) = -3 over 2.
    result.Numerator = add64(mul64(whole, d == 0 ? 1 : d), mul64(n, sign));
    result.Denominator = d;
    return result;
}
