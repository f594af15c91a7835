/*
 * Rounds floating-point and money values by a mode, and derives price steps and mark-up
 * percentages from that. ruleOfMode turns a mode into a Rule; roundDecimal applies the rule to
 * floating values with a small tolerance, while zvRoundToCurrency applies it to the raw integer
 * count. GetRoundingMoney expresses a price in steps, rounds the number of steps and scales back.
 * The default mode is the only state shared between calls, and it is read at each rounding that
 * asks for rpDefault. The search, base-36 and power-of-ten helpers stand on their own.
 */
#include "Rounding.h"
#include "IntOverflow.h"
#include "StringList.h"

#include <atomic>
#include <cfenv>
#include <climits>
#include <cmath>

namespace {

// Relaxed access is enough because no other data is published together with this value.
std::atomic<int8_t> gDefaultRoundMode{rpNearest};

// No mode maps to AwayFromZero; GetRoundingMoney passes it directly to round up. zvRoundToCurrency
// has no branch for it and relies on ruleOfMode not returning it.
enum class Rule { TiesToEven, TiesTowardZero, TiesAwayFromZero, TowardZero, AwayFromZero };

Rule ruleOfMode(int mode)
{
    if (mode == rpDefault)
        mode = defaultRoundMode();
    switch (mode) {
    case rpDown: return Rule::TiesTowardZero;
    case rpUp: return Rule::TiesAwayFromZero;
    case rpTruncate: return Rule::TowardZero;
    default: return Rule::TiesToEven; // rpNearest, a default of 100 and anything unknown
    }
}

// Makes sure nearbyint rounds to nearest with ties to even for the lifetime of the object.
class ToNearestScope
{
public:
    // The rounding direction belongs to the calling thread, so it is changed only when needed and
    // put back by the destructor on every way out.
    ToNearestScope() : FOld(std::fegetround())
    {
        if (FOld != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~ToNearestScope()
    {
        if (FOld != FE_TONEAREST)
            std::fesetround(FOld);
    }
    ToNearestScope(const ToNearestScope &) = delete;
    ToNearestScope &operator=(const ToNearestScope &) = delete;

private:
    int FOld;
};

template <typename T>
bool fitsInt64(T x)
{
    // The upper bound is exclusive because 2^63 - 1 has no exact double and would become 2^63,
    // which no longer fits. NaN fails both comparisons and so does not fit either.
    return x >= T(-9223372036854775807.0L - 1.0L) && x < T(9223372036854775808.0L);
}

// Rounds Value to 10^ADigit by rule; R is the relative tolerance that turns values lying a hair
// off a decimal tie into the tie.
template <typename T>
T roundDecimal(T Value, int ADigit, Rule rule, T R)
{
    if (!std::isfinite(Value))
        return Value;
    ToNearestScope nearestScope;

    // Widened before the negation, since negating the smallest int would overflow.
    const int64_t n = -int64_t(ADigit);
    const int64_t count = n < 0 ? -n : n;
    T m = 1;
    // Stops once m is infinite, so an extreme ADigit does not run through billions of steps.
    for (int64_t k = 0; k < count && std::isfinite(m); ++k)
        m *= 10;

    // m is a positive power of ten for either sign of ADigit, as 100 is exact in binary and 0.01
    // is not. The tolerance e is scaled the same way as the value.
    const T s = n >= 0 ? Value * m : Value / m;
    const T e = n >= 0 ? std::fabs(Value * R) * m : std::fabs(Value * R) / m;
    // Also catches the infinity or NaN that an infinite m can produce.
    if (!fitsInt64(s))
        return Value;
    const T a = std::fabs(s);

    T i = 0;
    switch (rule) {
    case Rule::TiesToEven:
        // The lower try wins if it is even, otherwise the upper one is taken. 2.5 gives 2 at once;
        // 3.5 gives 3, which is odd, and then 4; 2.7 gives 3 both times.
        i = std::nearbyint(s - e);
        if (std::fmod(i, T(2)) != 0)
            i = std::nearbyint(s + e);
        break;
    // From here on the rules work on the magnitude, and the sign is put back after scaling. The
    // tolerance pushes a tie to the wanted side: 2.5 becomes 2 here and 3 in the next case.
    case Rule::TiesTowardZero: i = std::nearbyint(a - e); break;
    case Rule::TiesAwayFromZero: i = std::nearbyint(a + e); break;
    // Shifting by a half turns rounding to nearest into cutting: 2.7 becomes 2.2 and gives 2. The
    // tolerance keeps whole numbers whole: 3 becomes a hair over 2.5 and gives 3, where an exact
    // 2.5 would give 2.
    case Rule::TowardZero: i = std::nearbyint(a + (e - T(0.5))); break;
    // The mirror image: 2.1 becomes 2.6 and gives 3, while 3 becomes a hair under 3.5 and stays 3.
    case Rule::AwayFromZero: i = std::nearbyint(a - (e - T(0.5))); break;
    }
    if (!fitsInt64(i))
        return Value;

    // Zero is handled apart because m may be infinite for a large ADigit, and 0 times infinity is
    // NaN.
    T result = i == 0 ? T(0) : (n >= 0 ? i / m : i * m);
    if (rule != Rule::TiesToEven && Value < 0)
        result = -result;
    return result;
}

constexpr double DoubleTolerance = 5.481726184209375e-16;
constexpr long double ExtendedTolerance = 2.676624113359375e-19L;

} // namespace

void setDefaultRoundMode(int mode)
{
    // Values beyond a byte are no mode at all and act as rpNearest.
    gDefaultRoundMode.store(mode >= INT8_MIN && mode <= INT8_MAX ? int8_t(mode) : int8_t(rpNearest),
                            std::memory_order_relaxed);
}

int defaultRoundMode()
{
    return gDefaultRoundMode.load(std::memory_order_relaxed);
}

double zvRoundTo(double Value, int ADigit, int RoundTo)
{
    return roundDecimal<double>(Value, ADigit, ruleOfMode(RoundTo), DoubleTolerance);
}

long double RoundToExtended(long double Value, int ADigit, int RoundTo)
{
    return roundDecimal<long double>(Value, ADigit, ruleOfMode(RoundTo), ExtendedTolerance);
}

int32_t RoundToInteger(double Value, int RoundMode)
{
    const double r = zvRoundTo(Value, 0, RoundMode);
    // Written as a negated range test so that NaN, which fails every comparison, throws as well.
    if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX)))
        throw ERangeError(QStringLiteral("Range check error"));
    return int32_t(r);
}

void GetRoundingMoneyVariants(StringList &Items)
{
    // A caption's position is its RoundingType, so the order must match moneyStep and gradedType:
    // position 4 is "1р", and moneyStep(4) gives 1.
    static const char *const captions[] = {
        "Без округления",
        "5к",
        "10к",
        "50к",
        "1р",
        "5р",
        "10р",
        "50р",
        "100 руб.",
        "<50р-10к, <100р-50к, иначе-1р",
        "<10р-5к,<50р-10к,<100р-50к,ин.-1р",
        "<10р-10к, <30р-50к, иначе-1р",
        "<50р-50к, иначе-1р",
        "<50р-10к, <500р-50к, иначе-1р",
    };
    for (const char *c : captions)
        Items.Add(QString::fromUtf8(c));
}

namespace {

// The money step of a plain RoundingType t, in roubles: 2^(t div 2) × 5^(t - t div 2 - 1) × 0.05.
double moneyStep(int t)
{
    // Type 1 gives 1 × 1 × 0.05 = 0.05, type 3 gives 2 × 5 × 0.05 = 0.5 and type 8 gives 16 × 125
    // × 0.05 = 100.
    const int half = t / 2;
    return std::pow(2.0, half) * std::pow(5.0, t - half - 1) * 0.05;
}

// The plain type that a graded type (9 … 13) picks for a price; other types come back as they are.
int gradedType(int t, Currency price)
{
    // The comparison is strict, so a price on a limit belongs to the next band: with type 9, 49.99
    // gets type 2 and 50 gets type 3.
    auto below = [&](int64_t roubles) { return price < Currency::fromInt(roubles); };
    switch (t) {
    case 9: return below(50) ? 2 : below(100) ? 3 : 4;
    case 10: return below(10) ? 1 : below(50) ? 2 : below(100) ? 3 : 4;
    case 11: return below(10) ? 2 : below(30) ? 3 : 4;
    case 12: return below(50) ? 3 : 4;
    case 13: return below(50) ? 2 : below(500) ? 3 : 4;
    default: return t;
    }
}

} // namespace

Currency GetRoundingMoney(Currency Cena, int RoundingType, bool GetRoundingMoneyUp, bool TrimValue,
                          int DivNum)
{
    // A DivNum of 1, 0 or below means the whole price. For graded types the band is chosen by the
    // price of the part.
    Currency price = DivNum > 1 ? Cena / int64_t(DivNum) : Cena;
    const int t = gradedType(RoundingType, price);
    if (t != 0) {
        const double step = moneyStep(t);
        const double steps = price.toDouble() / step;
        // With type 2 a price of 12.34 is 123.4 steps, giving 12.30 down or 12.40 up. The
        // tolerance matters here: 0.30 / 0.1 comes out slightly below 3 in doubles and would
        // otherwise be cut to 2 steps.
        const double whole = GetRoundingMoneyUp
                                 ? roundDecimal<double>(steps, 0, Rule::AwayFromZero, DoubleTolerance)
                                 : zvRoundTo(steps, 0, rpTruncate);
        price = Currency::fromDouble(whole * step);
    }
    return DivNum > 1 ? price * int64_t(DivNum) : price;
}

double CalcMarkupPercent(int Digits, double Base, double Value)
{
    // Base 80 and Value 100 give 25. A zero Base gives 100 whatever Value is, which avoids the
    // division.
    const double result = Base == 0 ? 100.0 : (Value / Base - 1) * 100;
    return Digits == INT_MAX ? result : zvRoundTo(result, Digits, rpDefault);
}

namespace {
template <typename T>
T firstNonZero(std::span<const T> values)
{
    for (T v : values)
        if (v != T(0))
            return v;
    return T(0);
}
} // namespace

int32_t Coalesce_Integer(std::span<const int32_t> values) { return firstNonZero(values); }
int64_t Coalesce_Int64(std::span<const int64_t> values) { return firstNonZero(values); }
long double Coalesce_Float(std::span<const long double> values) { return firstNonZero(values); }

long double MinMoreThan(std::span<const long double> ValArray, long double MinVal)
{
    // best starts at MinVal, below every candidate, so found is needed to accept the first one.
    // For 5, 3, 9 and a MinVal of 2 the result is 3, while FirstMoreThan returns 5.
    bool found = false;
    long double best = MinVal;
    for (long double v : ValArray)
        if (v > MinVal && (!found || v < best)) {
            best = v;
            found = true;
        }
    return best;
}

long double FirstMoreThan(std::span<const long double> ValArray, long double MinVal)
{
    for (long double v : ValArray)
        if (v > MinVal)
            return v;
    return MinVal;
}

int IndexOfInt64(std::span<const int64_t> values, int64_t Value)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == Value)
            return int(i);
    return -1;
}

bool Int64InArray(std::span<const int64_t> values, int64_t Value)
{
    return IndexOfInt64(values, Value) >= 0;
}

int64_t Base36ToInt64(const QString &text)
{
    static const QString digits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString s = text.toUpper();
    int64_t result = 0;
    int64_t weight = 1;
    bool weightOverflowed = false; // only an error when a non-zero digit needs that weight
    // Runs from the last digit with weights 1, 36, 1296 and so on: "1Z" is 35 + 36 = 71. Empty
    // text gives 0.
    for (qsizetype k = s.size() - 1; k >= 0; --k) {
        const int64_t digit = digits.indexOf(s.at(k));
        if (digit != 0) {
            int64_t term;
            if (weightOverflowed || __builtin_mul_overflow(digit, weight, &term)
                || __builtin_add_overflow(result, term, &result))
                RaiseIntOverflow();
        }
        if (k > 0 && !weightOverflowed && __builtin_mul_overflow(weight, int64_t(36), &weight))
            weightOverflowed = true;
    }
    return result;
}

bool IsPowerOfTen(int64_t value)
{
    if (value < 10)
        return false;
    int64_t p = 10;
    // Climbs to the first power not below value: for 250 it stops at 1000, which differs, so the
    // answer is false.
    while (p < value)
        if (__builtin_mul_overflow(p, int64_t(10), &p))
            RaiseIntOverflow();
    return p == value;
}

double RoundTo(double AValue, int ADigit)
{
    if (ADigit < -20 || ADigit > 20)
        throw ERangeError(QStringLiteral("Число знаков в RoundTo должно быть от -20 до 20"));
    if (!std::isfinite(AValue))
        return AValue;
    // the scale factor as an exact integer power of ten, so that 1.125 * 100 stays a tie
    const long double factor = std::pow(10.0L, std::abs(ADigit));
    if (ADigit < 0)
        return double(std::nearbyint((long double)AValue * factor) / factor);
    return double(std::nearbyint((long double)AValue / factor) * factor);
}

Currency zvRoundToCurrency(Currency Value, int ADigit, int RoundTo)
{
    if (ADigit <= -4)
        return Value;
    // The unit would be 10^19 or more here, beyond 64 bits; ADigit 14 gives 10^18, which still
    // fits.
    if (ADigit > 14)
        return Currency();
    int64_t unit = 1;
    for (int i = 0; i < 4 + ADigit; ++i)
        unit *= 10;
    const Rule rule = ruleOfMode(RoundTo);
    const int64_t raw = Value.raw();
    // For 1.235 and ADigit -2 raw is 12350 and unit 100, so q is 123 and r is 50, a tie. The even
    // rule gives 1.24 and rpDown 1.23.
    const int64_t q = raw / unit; // toward zero
    const int64_t r = raw % unit; // same sign as raw
    if (r == 0)
        return Value;
    const int sign = raw < 0 ? -1 : 1;
    const int64_t ar = r < 0 ? -r : r;
    int64_t n = q;
    if (rule != Rule::TowardZero) {
        // Cannot overflow: ar is below unit, which is at most 10^18.
        const int64_t twice = ar * 2;
        bool away;
        if (twice > unit)
            away = true;
        else if (twice < unit)
            away = false;
        else if (rule == Rule::TiesTowardZero)
            away = false;
        else if (rule == Rule::TiesAwayFromZero)
            away = true;
        else
            away = (q % 2) != 0; // tie to the even neighbour
        // q was cut toward zero, so moving away from zero means a step in the direction of the
        // sign: -123 becomes -124.
        if (away)
            n += sign;
    }
    return Currency::fromRaw(n * unit);
}
