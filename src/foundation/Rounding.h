#pragma once
// Rounding of prices, sums, percentages and quantities: one decimal rounding routine with a
// per-call or program-wide mode, money steps for sale prices, the mark-up percentage and a few
// numeric helpers.
#include "Currency.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

class StringList;

// Rounding modes. rpDown and rpUp are tie rules of rounding to nearest (a tie goes toward or
// away from zero), rpNearest sends a tie to the even neighbour, rpTruncate cuts toward zero.
// Any other value acts as rpNearest; rpDefault takes the program-wide default.
constexpr int rpDown = -1;
constexpr int rpNearest = 0;
constexpr int rpUp = 1;
constexpr int rpTruncate = 2;
constexpr int rpDefault = 100;

// The program-wide default mode (0 at start). The data module sets it after each connection
// from the database variable "defaultroundparam". Safe to call from any thread.
void setDefaultRoundMode(int mode);
int defaultRoundMode();

// Rounds Value to 10^ADigit (ADigit -2: hundredths, 0: whole numbers, 2: hundreds) by the mode.
// Values lying a hair off a decimal tie behave as the tie. NaN and infinities come back as they
// are, and so does a value whose scaled form does not fit a signed 64-bit integer.
double zvRoundTo(double Value, int ADigit = 0, int RoundTo = rpDefault);
// A money value rounded to 10^ADigit (ADigit -2: hundredths) by the mode, with zvRoundTo's tie
// rules, worked on the raw count so that no value passes through a double. ADigit -4 or below
// leaves the value as it is.
Currency zvRoundToCurrency(Currency Value, int ADigit = -2, int RoundTo = rpDefault);
// The same in extended precision, with a tolerance fitting it.
long double RoundToExtended(long double Value, int ADigit = 0, int RoundTo = rpDefault);
// zvRoundTo(Value, 0, RoundMode) as a 32-bit integer; throws ERangeError when it does not fit.
int32_t RoundToInteger(double Value, int RoundMode);
// The platform's power-of-ten rounding: AValue to a multiple of 10^ADigit (ADigit -2: hundredths),
// a tie to the even neighbour. Throws ERangeError for ADigit outside -20..20.
double RoundTo(double AValue, int ADigit);

// The fourteen money rounding variants, appended to Items in the order of their RoundingType.
void GetRoundingMoneyVariants(StringList &Items);
// Rounds a price to the money step of RoundingType, down or (GetRoundingMoneyUp) up. With
// DivNum > 1 the rounding works on the price of one of DivNum parts. TrimValue has no effect.
Currency GetRoundingMoney(Currency Cena, int RoundingType, bool GetRoundingMoneyUp = false,
                          bool TrimValue = false, int DivNum = 0);

// The mark-up of Value over Base in percent (100 when Base is 0), rounded to Digits by the
// default mode unless Digits is 2147483647.
double CalcMarkupPercent(int Digits, double Base, double Value);

// The first of the two unless it is 0.
template <typename T>
    requires std::is_arithmetic_v<T>
T Coalesce(T a, T b)
{
    return a != T(0) ? a : b;
}
// The first element that is not 0; 0 when there is none.
int32_t Coalesce_Integer(std::span<const int32_t> values);
int64_t Coalesce_Int64(std::span<const int64_t> values);
long double Coalesce_Float(std::span<const long double> values);
inline int32_t Coalesce_Integer(std::initializer_list<int32_t> v) { return Coalesce_Integer(std::span(v.begin(), v.size())); }
inline int64_t Coalesce_Int64(std::initializer_list<int64_t> v) { return Coalesce_Int64(std::span(v.begin(), v.size())); }
inline long double Coalesce_Float(std::initializer_list<long double> v) { return Coalesce_Float(std::span(v.begin(), v.size())); }

// The smallest element greater than MinVal / the first such element in array order;
// MinVal when there is none.
long double MinMoreThan(std::span<const long double> ValArray, long double MinVal);
long double FirstMoreThan(std::span<const long double> ValArray, long double MinVal);
inline long double MinMoreThan(std::initializer_list<long double> v, long double MinVal) { return MinMoreThan(std::span(v.begin(), v.size()), MinVal); }
inline long double FirstMoreThan(std::initializer_list<long double> v, long double MinVal) { return FirstMoreThan(std::span(v.begin(), v.size()), MinVal); }

// Index of the first occurrence of Value, -1 when absent.
int IndexOfInt64(std::span<const int64_t> values, int64_t Value);
bool Int64InArray(std::span<const int64_t> values, int64_t Value);
inline int IndexOfInt64(std::initializer_list<int64_t> v, int64_t Value) { return IndexOfInt64(std::span(v.begin(), v.size()), Value); }
inline bool Int64InArray(std::initializer_list<int64_t> v, int64_t Value) { return Int64InArray(std::span(v.begin(), v.size()), Value); }

// Base-36 digits "0"…"9", "A"…"Z" (any case); a character outside them counts as -1.
// Throws EIntOverflow when the value does not fit 64 bits.
int64_t Base36ToInt64(const QString &text);

// True for 10, 100, 1000 …; false for 1, 0, negative numbers and all others.
// Throws EIntOverflow for values above 10^18.
bool IsPowerOfTen(int64_t value);
