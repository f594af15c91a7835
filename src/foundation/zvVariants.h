#pragma once
// Conversions between variants and plain values with explicit "no value" markers: the As*
// family reads a nullable value (Null and Empty give the caller's default, texts go through
// the protected parsers), the AsVarNull_* family makes Null of a marker value (0, an empty
// text, a zero date). Nullable columns are written through the second and read through the first.
#include "Currency.h"
#include "DateTime.h"
#include "Rounding.h"
#include "StringList.h"
#include "Variant.h"

#include <QString>
#include <initializer_list>
#include <vector>

// ---- Variant to plain value ----
// Empty or Null give NullValue; a String is read by the protected parsers (never raising);
// any other kind takes the standard conversion, which throws EVariantTypeCast when impossible.

int AsInteger(const Variant &Value, int NullValue = 0);
qint64 AsInt64(const Variant &Value, qint64 NullValue = 0);
double AsFloat(const Variant &Value, double NullValue = 0);
// A text is read as a float and taken to the nearest 0.0001.
Currency AsCurrency(const Variant &Value, Currency NullValue = Currency());
DateTime AsDateTime(const Variant &Value, DateTime NullValue = 0);
bool AsBoolean(const Variant &Value, bool NullValue = false);
QString AsString(const Variant &Value, const QString &NullValue = QString());
// The first character of the text (of the standard text form for other kinds); Default when
// the value is Empty, Null or an empty text.
QChar AsChar(const Variant &Value, QChar Default);

// ---- Plain value to variant: Null when the value is the "no value" marker ----

Variant AsVarNull_Integer(int value, int NullValue = 0);
Variant AsVarNull_Int64(qint64 value, qint64 NullValue = 0);
Variant AsVarNull_Double(double value, double NullValue = 0);
Variant AsVarNull_DT(DateTime value, DateTime NullValue = 0);
// Null when false, else the Int32 1 (not a Boolean).
Variant AsVarNull_Bool(bool value);
// Null when Value (trimmed first when TrimValue) equals NullValue; otherwise Value untrimmed.
Variant AsVarNull_String(const QString &Value, bool TrimValue = false, const QString &NullValue = QString());

// ---- Comparisons and choices ----

// NullValue when the two are the same value (VarSameValue), else TestValue.
Variant NullIf(const Variant &TestValue, const Variant &CheckValue, const Variant &NullValue = Variant(0));
// Null / Replacement when Value is the same value as any element, else Value.
Variant NullIfInArray(const Variant &Value, const std::vector<Variant> &Values);
Variant NullIfInArrayDef(const Variant &Value, const std::vector<Variant> &Values, const Variant &Replacement);
// The first unless it is Empty or Null, else the second.
Variant Coalesce(const Variant &a, const Variant &b);
// The first element neither Empty nor Null; Null when there is none.
Variant Coalesce_Var(const std::vector<Variant> &values);
// The first element that is not 0; 0 when none. (Two plain numbers: Coalesce of Rounding.h.)
double Coalesce(std::initializer_list<double> values);
// The larger of the two (the second when equal).
double MaxFloat(double a, double b);

// A copy of ATrue when AValue, else of AFalse.
template <typename T>
T IfThen(bool AValue, const T &ATrue, const T &AFalse)
{
    return AValue ? ATrue : AFalse;
}

// ---- Dates and others ----

// The first day of Value's month at 00:00; of today's month when Value is 0.
DateTime StartOfMonthOrToday(DateTime Value);
// ADate moved by Years × 12 months, then by Months months (the day kept, lowered to the last
// day of a shorter month), then by Days days.
DateTime IncDateYMD(DateTime ADate, int Days, int Months, int Years);
// The 0-based index of the first Ch in Str, -1 when absent.
int CharIndexOf(QChar Ch, const QString &Str);

// A variant carried beside a "Name=..." line of a StringList.
class TVarListObject : public ListObject
{
public:
    TVarListObject() = default;
    explicit TVarListObject(const Variant &value) : Value(value) {}
    Variant Value;
};
