#pragma once
// Quantities as exact fractions of a package: the numerator and denominator columns
// (QUANTITY, QUANTITY_DNMR) of documents, stock cards and receipts.
//
// A fraction is never reduced: 5/10 stays 5/10 and arithmetic yields exactly the denominators
// below. A denominator of 0 (a Null column, text without a denominator) reads as 1.
// A numerator beyond 64 bits or a product of denominators beyond 32 bits throws EIntOverflow;
// the denominator of a quotient beyond 32 bits throws ERangeError.
#include "Rounding.h"
#include "Variant.h"

#include <QString>
#include <climits>
#include <cstdint>

struct TRational
{
    int64_t Numerator = 0;
    int32_t Denominator = 0;

    // Same denominators (0 read as 1): the sum of the numerators. One denominator a multiple of
    // the other: the larger one. Otherwise the product of the denominators.
    static TRational Add(const TRational &A, const TRational &B);
    static TRational Subtract(const TRational &A, const TRational &B);
    static TRational Multiply(const TRational &A, const TRational &B);
    // The sign moves to the numerator; dividing by zero gives 0/0.
    static TRational Divide(const TRational &A, const TRational &B);
    // The numerator negated, the denominator as it is.
    static TRational Negative(const TRational &A);
    // By value: 1/2 equals 5/10.
    static bool Equal(const TRational &A, const TRational &B);
    static bool NotEqual(const TRational &A, const TRational &B);
    static bool LessThan(const TRational &A, const TRational &B);
    static bool LessThanOrEqual(const TRational &A, const TRational &B);
    static bool GreaterThan(const TRational &A, const TRational &B);
    static bool GreaterThanOrEqual(const TRational &A, const TRational &B);

    TRational operator+(const TRational &B) const { return Add(*this, B); }
    TRational operator-(const TRational &B) const { return Subtract(*this, B); }
    TRational operator*(const TRational &B) const { return Multiply(*this, B); }
    TRational operator/(const TRational &B) const { return Divide(*this, B); }
    TRational operator-() const { return Negative(*this); }
    bool operator==(const TRational &B) const { return Equal(*this, B); }
    bool operator!=(const TRational &B) const { return NotEqual(*this, B); }
    bool operator<(const TRational &B) const { return LessThan(*this, B); }
    bool operator<=(const TRational &B) const { return LessThanOrEqual(*this, B); }
    bool operator>(const TRational &B) const { return GreaterThan(*this, B); }
    bool operator>=(const TRational &B) const { return GreaterThanOrEqual(*this, B); }
};

TRational MakeRational(int64_t Numerator, int32_t Denominator);
// Value/1.
TRational RationalInit(int64_t Value);
// Denominator > 1, Numerator not 0 and not a multiple of Denominator.
bool RationalHasFraction(const TRational &Value);
// Null when the numerator is 0, else a 64-bit integer.
Variant RationalNumeratorToVar(const TRational &Value);
// Null when the denominator is 0 or 1, else a 32-bit integer: ready for a nullable
// QUANTITY_DNMR column.
Variant RationalDenominatorToVar(const TRational &Value);

// Numerator/Denominator, rounded by zvRoundTo to Digits unless Digits is 2147483647.
// A denominator of 0 is set to 1 in Value.
double RationalToFloat(TRational &Value, int Digits = INT_MAX, int RoundTo = rpDefault);
// The quotient without rounding; Value is left alone.
double RationalToDouble(TRational Value);

// "3", "3 (1/2)", "-1/2"; with Pow10AsDecimal a denominator 10, 100 … gives a decimal with a
// point ("1.20", "-0.05"). A denominator of 0 or less is set to 1 in Value.
QString RationalToString(TRational &Value, bool Pow10AsDecimal);
// As RationalToString, but an empty text in place of "0".
QString RationalToStringOrBlank(TRational &Value, bool Pow10AsDecimal);
// RationalToString of a copy with Pow10AsDecimal.
QString RationalAsString(TRational Value);

// Reads "3/4", "3:4", "1 1/2", "-1 1/2", "2+1/4", "1,1/2" or a decimal number ("1,5" gives
// 15/10, "92142424.4" 921424244/10: up to nine decimals exactly, more through a double rounded
// to nine). Never throws for malformed text: unreadable parts read as 0, "1 5" gives 0/0.
TRational ParseStringToRational(const QString &text);
inline TRational RationalFromString(const QString &text) { return ParseStringToRational(text); }

// A decimal fraction of Value kept to |Scale| decimals by RoundToExtended in mode RoundTo;
// the denominator is the power of ten of the decimals that remain (0.5 gives 5/10, -2.25 gives
// -225/100, a fraction rounding up to one gives .../10).
TRational ParseFloatToRational(double Value, int Scale = -10, int RoundTo = rpDefault);
// ParseFloatToRational with nine decimals and the default mode.
TRational RationalFromFloat(double Value);
