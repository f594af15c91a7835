/*
 * Does checked money arithmetic on a signed 64-bit raw count. Sums, differences and products with
 * a plain integer are exact or raise on overflow. Products of two amounts and both kinds of
 * quotient go through divRoundEven, which works in 128 bits and checks the range only when it
 * narrows the result.
 */
#include "Currency.h"
#include "IntOverflow.h"

#include <cfenv>
#include <cmath>

namespace {

// Divides a 128-bit value rounding half to even.
int64_t divRoundEven(__int128 num, __int128 den)
{
    if (den == 0)
        throw EIntOverflow(QStringLiteral("Division by zero"));
    if (den < 0) { num = -num; den = -den; }
    __int128 q = num / den;
    __int128 r = num % den;
    // The sign comes from num because q may already be 0: -6000 / 10000 gives q = 0 and must
    // become -1. A tie moves only an odd q: 15000 / 10000 goes from 1 to 2, while 5000 / 10000
    // stays 0.
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool neg = num < 0;
        if (twice > den || (twice == den && (q % 2 != 0)))
            q += neg ? -1 : 1;
    }
    if (q > INT64_MAX || q < INT64_MIN)
        RaiseIntOverflow();
    return int64_t(q);
}
} // namespace

Currency Currency::fromInt(int64_t units)
{
    int64_t r;
    if (__builtin_mul_overflow(units, Scale, &r))
        RaiseIntOverflow();
    return fromRaw(r);
}

Currency Currency::fromDouble(double v)
{
    if (std::isnan(v))
        throw EIntOverflow(QStringLiteral("Invalid floating point value"));
    long double scaled = (long double)v * (long double)Scale;
    if (scaled >= 9223372036854775807.0L || scaled <= -9223372036854775808.0L)
        RaiseIntOverflow();
    // The nearest whole number, ties to even, whatever rounding mode is set: the whole part cut
    // off and the fraction (both exact within these limits) decide, without switching the mode.
    const int64_t whole = int64_t(scaled);
    const long double fraction = scaled - (long double)whole;
    if (fraction > 0.5L || (fraction == 0.5L && (whole & 1)))
        return fromRaw(whole + 1);
    if (fraction < -0.5L || (fraction == -0.5L && (whole & 1)))
        return fromRaw(whole - 1);
    return fromRaw(whole);
}

Currency Currency::operator+(Currency o) const
{
    int64_t r;
    if (__builtin_add_overflow(FRaw, o.FRaw, &r))
        RaiseIntOverflow();
    return fromRaw(r);
}

Currency Currency::operator-(Currency o) const
{
    int64_t r;
    if (__builtin_sub_overflow(FRaw, o.FRaw, &r))
        RaiseIntOverflow();
    return fromRaw(r);
}

Currency Currency::operator-() const
{
    if (FRaw == INT64_MIN)
        RaiseIntOverflow();
    return fromRaw(-FRaw);
}

Currency Currency::operator*(Currency o) const
{
    // The raw product carries Scale twice, so one division takes the extra one out: 1.5 * 2.25 is
    // 15000 * 22500 / 10000 = 33750, that is 3.375.
    return fromRaw(divRoundEven((__int128)FRaw * o.FRaw, Scale));
}

Currency Currency::operator*(int64_t n) const
{
    int64_t r;
    if (__builtin_mul_overflow(FRaw, n, &r))
        RaiseIntOverflow();
    return fromRaw(r);
}

Currency Currency::operator/(Currency o) const
{
    // The two scales would cancel, so the dividend is scaled first: 1 / 3 becomes 100000000 /
    // 30000, rounded to 3333.
    return fromRaw(divRoundEven((__int128)FRaw * Scale, o.FRaw));
}

Currency Currency::operator/(int64_t n) const
{
    return fromRaw(divRoundEven(FRaw, n));
}

QString Currency::toPlainString() const
{
    // Negating as unsigned also gives the magnitude of INT64_MIN, which has no positive int64_t.
    uint64_t a = FRaw < 0 ? uint64_t(0) - uint64_t(FRaw) : uint64_t(FRaw);
    QString s = QString::number(a / Scale);
    uint64_t frac = a % Scale;
    if (frac) {
        // Padding keeps the place value: a remainder of 500 becomes "0500", then "05".
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return FRaw < 0 ? QLatin1Char('-') + s : s;
}
