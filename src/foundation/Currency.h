#pragma once
// Money: a signed 64-bit count of 1/10,000 with checked arithmetic.
#include <QString>
#include <compare>
#include <cstdint>

class Currency
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    // An integral number of units (roubles).
    static Currency fromInt(int64_t units);
    // The raw count of 1/10,000.
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.FRaw = raw; return c; }
    // Rounds half to even at the fourth decimal; out of range throws EIntOverflow.
    static Currency fromDouble(double v);

    constexpr int64_t raw() const { return FRaw; }
    double toDouble() const { return double(FRaw) / double(Scale); }
    long double toLongDouble() const { return (long double)FRaw / (long double)Scale; }
    bool isZero() const { return FRaw == 0; }

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    // Product of two amounts, rounded half to even at the fourth decimal.
    Currency operator*(Currency o) const;
    Currency operator*(int64_t n) const;
    // Quotient rounded half to even at the fourth decimal; division by zero throws.
    Currency operator/(Currency o) const;
    Currency operator/(int64_t n) const;
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    Currency &operator*=(Currency o) { return *this = *this * o; }

    constexpr auto operator<=>(const Currency &) const = default;

    // "1234.5" with a point and no grouping, four decimals at most, trailing zeros trimmed.
    QString toPlainString() const;

private:
    int64_t FRaw = 0;
};
