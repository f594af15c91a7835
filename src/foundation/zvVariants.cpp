/*
 * Moves values between nullable variants and plain types, and adds choice and date helpers on top.
 * The readers settle Null and Empty first, then send texts to the tolerant parsers and other kinds
 * to the variant's own conversion. The writers go the other way, turning one marker value into
 * Null, so a round trip keeps "no value" only if both sides use matching markers. The functions
 * share no state and can be called in any order.
 */
#include "zvVariants.h"
#include "MoneyText.h"

#include <cmath>

namespace {
bool isText(const Variant &v) { return v.type() == Variant::String; }

// The month moved by n months, the day lowered to the last day of a shorter month and the
// time of day kept.
DateTime incMonth(DateTime d, int n)
{
    if (n == 0)
        return d;
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    // Months are counted from zero so that division and remainder carry over years: January 2023
    // plus 1 gives 2023 * 12 + 0 + 1 = 24277, which splits back into year 2023 and month 2. The
    // 31st is then lowered to 28.
    const int total = y * 12 + (m - 1) + n;
    y = total / 12;
    m = total % 12 + 1;
    day = std::min(day, dt::DaysInMonth(y, m));
    const DateTime date = dt::EncodeDate(y, m, day);
    const double time = std::fabs(d - std::trunc(d));
    // The fraction is a magnitude even before day zero, so it is subtracted there: -1.25 is day -1
    // at 06:00, and adding 0.25 would land on another day.
    return date >= 0 ? date + time : date - time;
}
} // namespace

int AsInteger(const Variant &Value, int NullValue)
{
    if (Value.isNullOrEmpty())
        return NullValue;
    return isText(Value) ? StrToIntProtected(Value.toString()) : Value.toInt();
}

qint64 AsInt64(const Variant &Value, qint64 NullValue)
{
    if (Value.isNullOrEmpty())
        return NullValue;
    return isText(Value) ? StrToInt64Protected(Value.toString()) : Value.toInt64();
}

double AsFloat(const Variant &Value, double NullValue)
{
    if (Value.isNullOrEmpty())
        return NullValue;
    // NullValue is not handed to the parser: it stands for Null and Empty, while the fallback for
    // texts is 0.
    return isText(Value) ? StrToFloatProtected(Value.toString(), 0) : Value.toDouble();
}

Currency AsCurrency(const Variant &Value, Currency NullValue)
{
    if (Value.isNullOrEmpty())
        return NullValue;
    return isText(Value) ? Currency::fromDouble(StrToFloatProtected(Value.toString(), 0)) : Value.toCurrency();
}

DateTime AsDateTime(const Variant &Value, DateTime NullValue)
{
    if (Value.isNullOrEmpty())
        return NullValue;
    return isText(Value) ? StrToDateTimeProtected(Value.toString(), 0) : Value.toDateTime();
}

bool AsBoolean(const Variant &Value, bool NullValue)
{
    if (Value.isNullOrEmpty())
        return NullValue;
    return isText(Value) ? StrToBoolProtected(Value.toString()) : Value.toBool();
}

QString AsString(const Variant &Value, const QString &NullValue)
{
    return Value.isNullOrEmpty() ? NullValue : Value.toString();
}

QChar AsChar(const Variant &Value, QChar Default)
{
    if (Value.isNullOrEmpty())
        return Default;
    const QString s = Value.toString();
    // The text can be empty although the variant is not Null, and front() needs at least one
    // character.
    return s.isEmpty() ? Default : s.front();
}

Variant AsVarNull_Integer(int value, int NullValue)
{
    return value == NullValue ? Variant::null() : Variant(value);
}

Variant AsVarNull_Int64(qint64 value, qint64 NullValue)
{
    return value == NullValue ? Variant::null() : Variant(value);
}

Variant AsVarNull_Double(double value, double NullValue)
{
    return value == NullValue ? Variant::null() : Variant(value);
}

Variant AsVarNull_DT(DateTime value, DateTime NullValue)
{
    return value == NullValue ? Variant::null() : Variant::fromDateTime(value);
}

Variant AsVarNull_Bool(bool value)
{
    return value ? Variant(1) : Variant::null();
}

Variant AsVarNull_String(const QString &Value, bool TrimValue, const QString &NullValue)
{
    const QString tested = TrimValue ? Value.trimmed() : Value;
    // Qt treats a null and an empty QString as equal, so the default marker also catches "".
    return tested == NullValue ? Variant::null() : Variant(Value);
}

Variant NullIf(const Variant &TestValue, const Variant &CheckValue, const Variant &NullValue)
{
    return VarSameValue(TestValue, CheckValue) ? NullValue : TestValue;
}

Variant NullIfInArrayDef(const Variant &Value, const std::vector<Variant> &Values, const Variant &Replacement)
{
    for (const Variant &v : Values)
        if (VarSameValue(Value, v))
            return Replacement;
    return Value;
}

Variant NullIfInArray(const Variant &Value, const std::vector<Variant> &Values)
{
    return NullIfInArrayDef(Value, Values, Variant::null());
}

Variant Coalesce(const Variant &a, const Variant &b)
{
    return a.isNullOrEmpty() ? b : a;
}

Variant Coalesce_Var(const std::vector<Variant> &values)
{
    for (const Variant &v : values)
        if (!v.isNullOrEmpty())
            return v;
    return Variant::null();
}

double Coalesce(std::initializer_list<double> values)
{
    for (double v : values)
        if (v != 0)
            return v;
    return 0;
}

double MaxFloat(double a, double b)
{
    return a > b ? a : b;
}

DateTime StartOfMonthOrToday(DateTime Value)
{
    const DateTime d = Value == 0 ? dt::Date() : Value;
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    return dt::EncodeDate(y, m, 1);
}

DateTime IncDateYMD(DateTime ADate, int Days, int Months, int Years)
{
    // The day can be lowered twice: 29 February 2024 plus one year and one month goes through 28
    // February 2025 to 28 March 2025.
    return incMonth(incMonth(ADate, Years * 12), Months) + Days;
}

int CharIndexOf(QChar Ch, const QString &Str)
{
    // The result is 0-based, unlike the 1-based positions of the string helpers.
    return int(Str.indexOf(Ch));
}
