/*
 * Carries out the conversions, arithmetic, comparison and array access of a tagged value. The type
 * tag decides which member of the unnamed union is alive, so the copy, move and destroy helpers
 * here must be called in step with it. Inline conversions in the header answer the commonest types
 * and pass the rest to the Other methods, which end in castError() when nothing fits. Addition and
 * comparison choose a common type first and then use those same conversions. Arrays are shared
 * between copies until one of them is written to, when detach() gives the writer its own elements.
 */
#include "Variant.h"
#include "Exceptions.h"
#include "Formatting.h"

#include <cfenv>
#include <cmath>
#include <iterator>

namespace {
// Round half to even, the platform's standard conversion of a float to an integer.
qint64 roundEven(double v, const char *target)
{
    // The first limit rounds up to 2^63 as a double, so >= is needed. The test must come before
    // the cast, because casting NaN or an out-of-range double to an integer is undefined.
    if (std::isnan(v) || v >= 9223372036854775807.0 || v <= -9223372036854775808.0)
        throw EVariantTypeCast(QStringLiteral("Could not convert variant of type (Double) into type (%1)")
                                   .arg(QString::fromLatin1(target)));
    // nearbyint() follows the thread's current rounding mode, so that is set for this one call and
    // then put back. 2.5 gives 2 and 3.5 gives 4.
    int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double r = std::nearbyint(v);
    std::fesetround(old);
    return qint64(r);
}

// Orders the numeric types for operator+: the higher rank of the two operands decides the result
// type. Types ranked 0 are dealt with there before the ranks are read.
int rank(Variant::Type t)
{
    switch (t) {
    case Variant::Bool: return 1;
    case Variant::Int32: return 2;
    case Variant::Int64: return 3;
    case Variant::CurrencyT: return 4;
    case Variant::Double: return 5;
    case Variant::DateTimeT: return 6;
    default: return 0;
    }
}
} // namespace

QString Variant::typeName() const
{
    switch (FType) {
    case Empty: return QStringLiteral("Empty");
    case Null: return QStringLiteral("Null");
    case Bool: return QStringLiteral("Boolean");
    case Int32: return QStringLiteral("Integer");
    case Int64: return QStringLiteral("Int64");
    case Double: return QStringLiteral("Double");
    case CurrencyT: return QStringLiteral("Currency");
    case DateTimeT: return QStringLiteral("Date");
    case String: return QStringLiteral("UnicodeString");
    case Bytes: return QStringLiteral("Array Byte");
    case Array: return QStringLiteral("Array Variant");
    }
    return QString();
}

// Declared [[noreturn]], which is why the conversions can end with this call and no return
// statement.
void Variant::castError(const char *target) const
{
    throw EVariantTypeCast(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                               .arg(typeName(), QString::fromLatin1(target)));
}

// Expects FType to be set already and no union member to be alive, since placement new does not
// release an old one. For an array only the pointer is copied, so both values then share the
// elements.
void Variant::copyHeavy(const Variant &o)
{
    switch (FType) {
    case String: new (&FString) QString(o.FString); break;
    case Bytes: new (&FBytes) QByteArray(o.FBytes); break;
    default: new (&FArray) std::shared_ptr<ArrayData>(o.FArray); break;
    }
}

// The source keeps its type and a moved-from but living member, which its own destructor still
// ends. A moved-from array holds a null pointer, so assign it a new value before using it as an
// array.
void Variant::moveHeavy(Variant &&o) noexcept
{
    switch (FType) {
    case String: new (&FString) QString(std::move(o.FString)); break;
    case Bytes: new (&FBytes) QByteArray(std::move(o.FBytes)); break;
    default: new (&FArray) std::shared_ptr<ArrayData>(std::move(o.FArray)); break;
    }
}

// Leaves FType as it was. The caller must set it to a scalar type or build a new member, as move
// assignment does with Empty; otherwise the destructor would end the same member twice.
void Variant::destroyHeavy() noexcept
{
    switch (FType) {
    case String: FString.~QString(); break;
    case Bytes: FBytes.~QByteArray(); break;
    default: FArray.~shared_ptr(); break;
    }
}

Variant Variant::array(int count)
{
    Variant v;
    v.FType = Array;
    new (&v.FArray) std::shared_ptr<ArrayData>(std::make_shared<ArrayData>());
    // A negative count gives an array without elements. dim2 stays 0, which marks the array as
    // one-dimensional.
    v.FArray->dim1 = count < 0 ? 0 : count;
    v.FArray->items.resize(v.FArray->dim1);
    return v;
}

Variant Variant::array2D(int dim1, int dim2)
{
    Variant v;
    v.FType = Array;
    new (&v.FArray) std::shared_ptr<ArrayData>(std::make_shared<ArrayData>());
    v.FArray->dim1 = dim1 < 0 ? 0 : dim1;
    // At least 1, because a dim2 of 0 would turn this into a one-dimensional array.
    v.FArray->dim2 = dim2 < 1 ? 1 : dim2;
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    v.FArray->items.resize(size_t(v.FArray->dim1) * v.FArray->dim2);
    return v;
}

Variant Variant::arrayOf(const std::vector<Variant> &values)
{
    Variant v = array(int(values.size()));
    // Replaces the Empty elements that array() made. Their number must stay equal to dim1, since
    // at() checks indexes against dim1 and not against the vector.
    v.FArray->items = values;
    return v;
}

// Copies the elements only if another value shares them. Nested arrays in the copy are still
// shared and detach on their own first write.
void Variant::detach()
{
    if (FArray && FArray.use_count() > 1)
        FArray = std::make_shared<ArrayData>(*FArray);
}

int Variant::dimCount() const
{
    if (FType != Array)
        return 0;
    return FArray->dim2 ? 2 : 1;
}

// An array without elements gives -1, which count() turns into 0. Asking for dimension 2 of a
// one-dimensional array throws ERangeError.
int Variant::highBound(int dim) const
{
    if (FType != Array)
        throw EVariantTypeCast(QStringLiteral("Variant is not an array"));
    if (dim == 1)
        return FArray->dim1 - 1;
    if (dim == 2 && FArray->dim2)
        return FArray->dim2 - 1;
    throw ERangeError(QStringLiteral("Variant array bounds error"));
}

const Variant &Variant::at(int i) const
{
    // One index is valid only for one-dimensional arrays, and a value that is no array is also
    // reported as a bounds error.
    if (FType != Array || FArray->dim2 || i < 0 || i >= FArray->dim1)
        throw ERangeError(QStringLiteral("Variant array bounds error"));
    return FArray->items[i];
}

Variant &Variant::at(int i)
{
    if (FType != Array || FArray->dim2 || i < 0 || i >= FArray->dim1)
        throw ERangeError(QStringLiteral("Variant array bounds error"));
    // Must come before the reference is taken, or the caller would write into elements that other
    // copies share.
    detach();
    return FArray->items[i];
}

const Variant &Variant::at(int i, int j) const
{
    if (FType != Array || !FArray->dim2 || i < 0 || i >= FArray->dim1 || j < 0 || j >= FArray->dim2)
        throw ERangeError(QStringLiteral("Variant array bounds error"));
    // Elements lie row by row: in a 3 by 4 array, (2, 1) is element 2 * 4 + 1 = 9.
    return FArray->items[size_t(i) * FArray->dim2 + j];
}

Variant &Variant::at(int i, int j)
{
    if (FType != Array || !FArray->dim2 || i < 0 || i >= FArray->dim1 || j < 0 || j >= FArray->dim2)
        throw ERangeError(QStringLiteral("Variant array bounds error"));
    detach();
    return FArray->items[size_t(i) * FArray->dim2 + j];
}

bool Variant::toBool() const
{
    switch (FType) {
    case Empty: return false;
    case Bool: return FScalar.b;
    case Int32: return FScalar.i32 != 0;
    case Int64: return FScalar.i64 != 0;
    case Double:
    case DateTimeT: return FScalar.d != 0;
    case CurrencyT: return FScalar.cur != 0;
    case String: {
        bool b;
        if (TryStrToBool(FString, b))
            return b;
        // Unreadable text leaves the switch and ends in castError(), as Null, Bytes and Array do.
        break;
    }
    default: break;
    }
    castError("Boolean");
}

qint64 Variant::toInt64Other() const
{
    switch (FType) {
    case Empty: return 0;
    // True counts as -1 in the numeric conversions, although the constructor stores it as 1.
    case Bool: return FScalar.b ? -1 : 0;
    case Int32: return FScalar.i32;
    case Int64: return FScalar.i64;
    case Double:
    case DateTimeT: return roundEven(FScalar.d, "Int64");
    case CurrencyT: {
        // Round half to even at the unit.
        qint64 q = FScalar.cur / Currency::Scale, r = FScalar.cur % Currency::Scale;
        // Division truncates toward zero, so q may need one step away from it. Raw 25000 (2.5) has
        // an even q and stays 2, while 35000 (3.5) becomes 4. The direction comes from the raw
        // value because q can be 0: -7500 gives -1.
        qint64 twice = (r < 0 ? -r : r) * 2;
        if (twice > Currency::Scale || (twice == Currency::Scale && (q % 2 != 0)))
            q += FScalar.cur < 0 ? -1 : 1;
        return q;
    }
    case String: {
        // Tried as an integer first, since a double holds every integer exactly only up to 2^53.
        qint64 i;
        if (TryStrToInt64(FString, i))
            return i;
        double d;
        if (TryStrToFloat(FString, d))
            return roundEven(d, "Int64");
        break;
    }
    default: break;
    }
    castError("Int64");
}

int Variant::toIntOther() const
{
    qint64 v;
    // Texts are read here and not through toInt64(), so that a failure names Integer as the
    // target.
    if (FType == String) {
        int i;
        if (TryStrToInt(FString, i))
            return i;
        double d;
        if (!TryStrToFloat(FString, d))
            castError("Integer");
        v = roundEven(d, "Integer");
    } else {
        v = toInt64();
    }
    // A value that converts but does not fit, such as 2147483648, throws ERangeError instead of
    // being cut to 32 bits.
    if (v < INT32_MIN || v > INT32_MAX)
        throw ERangeError(QStringLiteral("Range check error"));
    return int(v);
}

double Variant::toDoubleOther() const
{
    switch (FType) {
    case Empty: return 0;
    case Bool: return FScalar.b ? -1 : 0;
    case Int32: return FScalar.i32;
    // Beyond 2^53 the nearest double is taken, so the lowest digits can change.
    case Int64: return double(FScalar.i64);
    case Double:
    case DateTimeT: return FScalar.d;
    case CurrencyT: return Currency::fromRaw(FScalar.cur).toDouble();
    case String: {
        double d;
        if (TryStrToFloat(FString, d))
            return d;
        break;
    }
    default: break;
    }
    castError("Double");
}

Currency Variant::toCurrency() const
{
    switch (FType) {
    case Empty: return Currency();
    case Bool: return Currency::fromInt(FScalar.b ? -1 : 0);
    case Int32: return Currency::fromInt(FScalar.i32);
    case Int64: return Currency::fromInt(FScalar.i64);
    case Double:
    case DateTimeT: return Currency::fromDouble(FScalar.d);
    case CurrencyT: return Currency::fromRaw(FScalar.cur);
    case String: {
        Currency c;
        if (TryStrToCurr(FString, c))
            return c;
        break;
    }
    default: break;
    }
    castError("Currency");
}

DateTime Variant::toDateTime() const
{
    switch (FType) {
    case String: {
        DateTime d;
        if (TryStrToDateTime(FString, d))
            return d;
        // Text that is no date may still be a number, which is then taken as the date's numeric
        // value.
        double f;
        if (TryStrToFloat(FString, f))
            return f;
        break;
    }
    case Null:
    case Bytes:
    case Array: break;
    default: return toDouble();
    }
    castError("Date");
}

QString Variant::toString() const
{
    switch (FType) {
    case Empty:
    case Null: return QString();
    case Bool: return FScalar.b ? QStringLiteral("True") : QStringLiteral("False");
    case Int32: return QString::number(FScalar.i32);
    case Int64: return QString::number(FScalar.i64);
    case Double: return FloatToStr(FScalar.d);
    case CurrencyT: return CurrToStr(Currency::fromRaw(FScalar.cur));
    case DateTimeT: return DateTimeToStr(FScalar.d);
    case String: return FString;
    default: break;
    }
    castError("UnicodeString");
}

QByteArray Variant::toBytes() const
{
    switch (FType) {
    case Empty:
    case Null: return QByteArray();
    case Bytes: return FBytes;
    case String: return FString.toUtf8();
    default: break;
    }
    castError("Array Byte");
}

Variant Variant::operator+(const Variant &o) const
{
    // The order of these tests matters: Null wins over everything, arrays included, and Empty then
    // returns the other operand unchanged before arrays and bytes are refused. Empty plus Empty is
    // Integer 0.
    if (FType == Null || o.FType == Null)
        return null();
    if (FType == Empty)
        return o.FType == Empty ? Variant(0) : o;
    if (o.FType == Empty)
        return *this;
    if (FType == Array || o.FType == Array || FType == Bytes || o.FType == Bytes)
        castError("Double");
    // Two texts are joined, "1" and "2" giving "12", but a text and a number are added as doubles,
    // "1" and 2 giving 3.
    if (FType == String && o.FType == String)
        return Variant(FString + o.FString);
    if (FType == String || o.FType == String)
        return Variant(toDouble() + o.toDouble());

    int r = std::max(rank(FType), rank(o.FType));
    switch (r) {
    case 1:
    case 2: {
        // Both operands fit in 32 bits, so this sum cannot overflow. 2147483647 + 1 comes back as
        // an Int64, and True + True as -2.
        qint64 s = qint64(toInt64()) + o.toInt64();
        if (s >= INT32_MIN && s <= INT32_MAX)
            return Variant(int(s));
        return Variant(s);
    }
    case 3: {
        qint64 s;
        if (__builtin_add_overflow(toInt64(), o.toInt64(), &s))
            throw EIntOverflow(QStringLiteral("Integer overflow"));
        return Variant(s);
    }
    case 4: return Variant(toCurrency() + o.toCurrency());
    case 5: return Variant(toDouble() + o.toDouble());
    // A date plus any other number stays a date.
    default: return fromDateTime(toDouble() + o.toDouble());
    }
}

// Compares without conversion, so Int32 5 and Double 5.0 differ. The VarType hint is not compared.
bool Variant::identical(const Variant &o) const
{
    if (FType != o.FType)
        return false;
    switch (FType) {
    case Empty:
    case Null: return true;
    case Bool: return FScalar.b == o.FScalar.b;
    case Int32: return FScalar.i32 == o.FScalar.i32;
    case Int64: return FScalar.i64 == o.FScalar.i64;
    case Double:
    case DateTimeT: return FScalar.d == o.FScalar.d;
    case CurrencyT: return FScalar.cur == o.FScalar.cur;
    case String: return FString == o.FString;
    case Bytes: return FBytes == o.FBytes;
    case Array:
        // Equal dimensions also mean equally many items, which the loop relies on. Arrays of 2 by
        // 3 and 3 by 2 both hold six items but differ here.
        if (FArray->dim1 != o.FArray->dim1 || FArray->dim2 != o.FArray->dim2)
            return false;
        for (size_t i = 0; i < FArray->items.size(); ++i)
            if (!FArray->items[i].identical(o.FArray->items[i]))
                return false;
        return true;
    }
    return false;
}

int VarCompareValue(const Variant &a, const Variant &b)
{
    // Null ranks below Empty, and Empty below every real value, negative numbers included.
    if (a.isNullOrEmpty() || b.isNullOrEmpty()) {
        int ra = a.isNull() ? 0 : a.isEmpty() ? 1 : 2;
        int rb = b.isNull() ? 0 : b.isEmpty() ? 1 : 2;
        return ra < rb ? -1 : ra > rb ? 1 : 0;
    }
    if (a.type() == Variant::String && b.type() == Variant::String) {
        int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Compared as integers, because large neighbours could become equal as doubles. True is -1
    // here and so sorts below False.
    if (a.isOrdinal() && b.isOrdinal()) {
        qint64 x = a.toInt64(), y = b.toInt64();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((a.type() == Variant::CurrencyT || a.isOrdinal()) && (b.type() == Variant::CurrencyT || b.isOrdinal())) {
        // In 1/10,000 units, wide enough for any 64-bit integer.
        auto scaled = [](const Variant &v) -> __int128 {
            return v.type() == Variant::CurrencyT ? __int128(v.toCurrency().raw())
                                                  : __int128(v.toInt64()) * Currency::Scale;
        };
        // Currency 1.5 against Integer 2 compares 15000 with 20000 and gives -1, with no rounding
        // on either side.
        __int128 x = scaled(a), y = scaled(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

bool VarSameValue(const Variant &a, const Variant &b)
{
    // Tested before Null, so Empty and Null are not the same value.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Array elements are compared by kind as well, so 5 and 5.0 inside arrays are different.
    if (a.isArray() || b.isArray())
        return a.identical(b);
    if (a.type() == Variant::Bytes || b.type() == Variant::Bytes)
        return a.type() == b.type() && a.toBytes() == b.toBytes();
    // Values that cannot be converted for comparison, such as "abc" and 5, count as different
    // instead of raising an error.
    try {
        return VarCompareValue(a, b) == 0;
    } catch (const Exception &) {
        return false;
    }
}

// The way back through fromQVariant() does not restore every kind: Null returns as Empty, and
// Currency as Double.
QVariant Variant::toQVariant() const
{
    switch (FType) {
    case Empty:
    case Null: return QVariant();
    case Bool: return QVariant(FScalar.b);
    case Int32: return QVariant(FScalar.i32);
    case Int64: return QVariant(FScalar.i64);
    case Double: return QVariant(FScalar.d);
    case CurrencyT: return QVariant(Currency::fromRaw(FScalar.cur).toDouble());
    case DateTimeT: return QVariant(dt::ToQDateTime(FScalar.d));
    case String: return QVariant(FString);
    case Bytes: return QVariant(FBytes);
    case Array: {
        QVariantList l;
        // A two-dimensional array becomes one flat list, row after row.
        for (const Variant &v : FArray->items)
            l << v.toQVariant();
        return l;
    }
    }
    return QVariant();
}

Variant Variant::fromQVariant(const QVariant &v)
{
    if (!v.isValid())
        return Variant();
    // Text is exempt, so a null text becomes a String value and not Null.
    if (v.isNull() && v.typeId() != QMetaType::QString)
        return null();
    switch (v.typeId()) {
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort: return Variant(v.toInt());
    // Unsigned 32-bit values go through 64 bits, as those above 2147483647 do not fit an int.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long: return Variant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::QDateTime: return fromDateTime(dt::FromQDateTime(v.toDateTime()));
    case QMetaType::QDate: return fromDateTime(dt::FromQDate(v.toDate()));
    case QMetaType::QByteArray: return Variant(v.toByteArray());
    case QMetaType::QVariantList: {
        QVariantList l = v.toList();
        Variant a = array(int(l.size()));
        // Nested lists become nested arrays through the recursion.
        for (int i = 0; i < l.size(); ++i)
            a.at(i) = fromQVariant(l[i]);
        return a;
    }
    default: return Variant(v.toString());
    }
}

QString VarTypeAsText(int AType)
{
    // The position in the table is the type code, so the entry "$000F" must stay to keep the later
    // names in place.
    static const char *const names[] = {"Empty", "Null", "Smallint", "Integer", "Single", "Double",
                                        "Currency", "Date", "OleStr", "Dispatch", "Error", "Boolean",
                                        "Variant", "Unknown", "Decimal", "$000F", "ShortInt", "Byte",
                                        "Word", "LongWord", "Int64", "UInt64"};
    // The low 12 bits are the type and the flags lie above them. $200C has base 12 and gives
    // "Array Variant"; base 22 is past the table and gives "$0016".
    const int base = AType & 0x0FFF;
    QString r;
    if (base < int(std::size(names)))
        r = QString::fromLatin1(names[base]);
    else if (base == 0x100)
        r = QStringLiteral("String");
    else if (base == 0x102)
        r = QStringLiteral("UnicodeString");
    else
        r = QStringLiteral("$") + QString::number(base, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    if (AType & 0x2000)
        r = QStringLiteral("Array ") + r;
    // Added last, so it stands in front: $6003 gives "ByRef Array Integer".
    if (AType & 0x4000)
        r = QStringLiteral("ByRef ") + r;
    return r;
}
