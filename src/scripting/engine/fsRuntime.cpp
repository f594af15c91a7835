// The script run time: types and operators; expressions and calls are in
// fsRuntimeExpressions.cpp, statements in fsRuntimeStatements.cpp.
#include "fsNodes.h"
#include "Formatting.h"
#include "fsObjects.h"

#include <QHash>
#include <cmath>

namespace fs {

// Provides the type descriptors of the script language, the starting value of a type, conversion
// to a type, and the operators on Variants. Declared types are looked up by name, and their kind
// then steers both defaults and conversions. The operators try the common operand pairs first and
// leave the rest to shared code that ranks the operands. Integer results are kept in 32 bits when
// they fit and become Int64 otherwise, while bad conversions, ranges and divisors are reported by
// exceptions.
Variant intResult_public(qint64 x)
{
    return x >= INT32_MIN && x <= INT32_MAX ? Variant(int(x)) : Variant(x);
}

// ================================================================ types

namespace {
// The bounds lo and hi have a meaning for TK::Int alone: defaultValue and coerce read them for no
// other kind.
TypeP mk(TK k, qint64 lo = 0, qint64 hi = 0, const char *name = "")
{
    auto t = std::make_shared<fsType>();
    t->kind = k;
    t->lo = lo;
    t->hi = hi;
    t->name = QString::fromLatin1(name);
    return t;
}
} // namespace

// One descriptor is created on the first call and shared by all callers, so changing it would
// change the type everywhere.
TypeP variantType()
{
    static TypeP v = mk(TK::Variant, 0, 0, "Variant");
    return v;
}

// The name must already be in upper case; an unknown one gives a null pointer. Aliases share one
// descriptor, so a range error for a LONGINT or TCOLOR variable names the type Integer.
TypeP builtinType(const QString &up)
{
    static const QHash<QString, TypeP> types = [] {
        QHash<QString, TypeP> h;
        auto i32 = mk(TK::Int, INT32_MIN, INT32_MAX, "Integer");
        for (auto n : {"INTEGER", "LONGINT", "TCOLOR"})
            h.insert(QString::fromLatin1(n), i32);
        h.insert(QStringLiteral("SHORTINT"), mk(TK::Int, -128, 127, "ShortInt"));
        h.insert(QStringLiteral("SMALLINT"), mk(TK::Int, -32768, 32767, "SmallInt"));
        h.insert(QStringLiteral("BYTE"), mk(TK::Int, 0, 255, "Byte"));
        h.insert(QStringLiteral("WORD"), mk(TK::Int, 0, 65535, "Word"));
        // The upper bound lies above INT32_MAX, which makes defaultValue and coerce store values
        // of this type as Int64.
        auto u32 = mk(TK::Int, 0, 4294967295LL, "Cardinal");
        for (auto n : {"CARDINAL", "LONGWORD", "DWORD"})
            h.insert(QString::fromLatin1(n), u32);
        h.insert(QStringLiteral("INT64"), mk(TK::Int64, 0, 0, "Int64"));
        auto b = mk(TK::Bool, 0, 0, "Boolean");
        for (auto n : {"BOOLEAN", "LONGBOOL", "BOOL"})
            h.insert(QString::fromLatin1(n), b);
        auto d = mk(TK::Double, 0, 0, "Double");
        for (auto n : {"DOUBLE", "EXTENDED", "SINGLE", "REAL"})
            h.insert(QString::fromLatin1(n), d);
        h.insert(QStringLiteral("CURRENCY"), mk(TK::Currency, 0, 0, "Currency"));
        auto dt = mk(TK::Date, 0, 0, "TDateTime");
        for (auto n : {"TDATETIME", "TDATE", "TTIME", "DATE"})
            h.insert(QString::fromLatin1(n), dt);
        auto s = mk(TK::String, 0, 0, "String");
        for (auto n : {"STRING", "ANSISTRING", "WIDESTRING", "PCHAR", "UNICODESTRING"})
            h.insert(QString::fromLatin1(n), s);
        auto c = mk(TK::Char, 0, 0, "Char");
        for (auto n : {"CHAR", "WIDECHAR", "ANSICHAR"})
            h.insert(QString::fromLatin1(n), c);
        for (auto n : {"VARIANT", "OLEVARIANT", "POINTER"})
            h.insert(QString::fromLatin1(n), variantType());
        return h;
    }();
    return types.value(up);
}

namespace {
// Takes digits from the lowest upwards and puts each in front: 407 gives 7, then 07, then 407. The
// loop tests at its end, so zero still yields one digit.
QString countText(ArrayCount n)
{
    QString s;
    do {
        s.prepend(QChar(char16_t(u'0' + int(n % 10))));
        n /= 10;
    } while (n);
    return s;
}
} // namespace

// Meant to run before the memory is requested, as defaultValue and SetCtor::eval do, so an
// oversized array fails with a script error instead of a huge allocation.
void checkArrayElements(ArrayCount count)
{
    if (count > ArrayCount(MaxArrayElements))
        throw ERangeError(QStringLiteral("Слишком большой массив: %1 элементов, допустимо не более %2")
                              .arg(countText(count))
                              .arg(MaxArrayElements));
}

// Multiplies the lengths of the dimensions: bounds 1..3 and 0..4 give 3 * 5 = 15. A type that is
// not an array counts as 1, and so does an array without bounds unless its elements are arrays.
ArrayCount elementCount(const fsType &t)
{
    if (t.kind != TK::Array)
        return 1;
    ArrayCount n = 1;
    // Both bounds are inclusive, hence the + 1; widening to qint64 first keeps the difference of
    // far apart bounds from overflowing.
    for (auto &b : t.bounds)
        n *= ArrayCount(qint64(b.second) - b.first + 1);
    // Nested static arrays are counted whole: each row becomes its own copy once written.
    // The product saturates far below the range of the type: each level is checked on its own.
    if (t.elem && t.elem->kind == TK::Array)
        n *= std::min(elementCount(*t.elem), ArrayCount(MaxArrayElements) + 1);
    return n;
}

// Gives the value a variable of the type holds before its first assignment. Objects start as id 0,
// sets as an empty mask, and static arrays filled with the default of their element type.
Variant defaultValue(const fsType &t)
{
    switch (t.kind) {
    case TK::Variant: return Variant::null();
    // Follows the same rule as coerce, so a Cardinal is Int64 from the start and does not change
    // its storage on the first assignment.
    case TK::Int: return t.hi > INT32_MAX ? Variant(qint64(0)) : Variant(0);
    case TK::Int64: return Variant(qint64(0));
    case TK::Bool: return Variant(false);
    case TK::Double: return Variant(0.0);
    case TK::Currency: return Variant(Currency());
    case TK::Date: return Variant::fromDateTime(0);
    case TK::String:
    case TK::Char: return Variant(QString());
    case TK::Object: return Variant(0);
    case TK::Set: return Variant(0);
    case TK::Array: {
        // An array without bounds is dynamic and starts with no elements.
        if (t.bounds.empty())
            return Variant::array(0);
        // Counts nested arrays too, so the limit is applied at the outermost level before any row
        // is built.
        checkArrayElements(elementCount(t));
        Variant init = t.elem ? defaultValue(*t.elem) : Variant::null();
        if (t.bounds.size() == 1) {
            int n = t.bounds[0].second - t.bounds[0].first + 1;
            Variant a = Variant::array(n);
            for (int i = 0; i < n; ++i)
                a.at(i) = init;
            return a;
        }
        // Cells are stored from zero whatever the declared bounds: [1..2, 5..8] becomes a 2 by 4
        // array, and IndexExpr subtracts the lower bounds on access.
        int n1 = t.bounds[0].second - t.bounds[0].first + 1, n2 = t.bounds[1].second - t.bounds[1].first + 1;
        Variant a = Variant::array2D(n1, n2);
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j)
                a.at(i, j) = init;
        return a;
    }
    }
    return Variant();
}

// Converts a value to the declared type, returning it as it is where it already fits. Values that
// cannot be represented lead to an exception rather than being cut, except that text for a Char
// keeps its first character.
Variant coerce(const fsType &t, const Variant &v)
{
    switch (t.kind) {
    case TK::Variant: return v;
    case TK::Int: {
        // Shortcut for a type spanning the full 32 bits, such as Integer; ShortInt or Cardinal
        // must go through the range check below.
        if (v.type() == Variant::Int32 && t.lo <= INT32_MIN && t.hi >= INT32_MAX)
            return v;
        qint64 x = v.toInt64();
        // For Byte, 255 passes and 256 raises the error.
        if (x < t.lo || x > t.hi)
            throw ERangeError(QStringLiteral("Значение %1 вне диапазона типа %2").arg(x).arg(t.name));
        return t.hi > INT32_MAX ? Variant(x) : Variant(int(x));
    }
    case TK::Int64: return v.type() == Variant::Int64 ? v : Variant(v.toInt64());
    case TK::Bool: return v.type() == Variant::Bool ? v : Variant(v.toBool());
    case TK::Double: return v.type() == Variant::Double ? v : Variant(v.toDouble());
    case TK::Currency: return Variant(v.toCurrency());
    case TK::Date: return Variant::fromDateTime(v.toDateTime());
    case TK::String: return v.type() == Variant::String ? v : Variant(v.toString());
    case TK::Char: {
        // A number is taken as a character code, so 65 becomes 'A'. Booleans are kept out of this
        // and converted through their text.
        if (v.isOrdinal() && v.type() != Variant::Bool)
            return Variant(QString(QChar(char16_t(v.toInt()))));
        return Variant(v.toString().left(1));
    }
    case TK::Object: {
        if (v.isNullOrEmpty())
            return Variant(0);
        qint64 id = v.toInt64();
        // Called for its check alone, the returned object is not needed; id 0 stands for no object
        // and is not looked up.
        if (id != 0)
            objectByIdChecked(quint32(id));
        return Variant(int(id));
    }
    case TK::Set: {
        // A value that is not an array is taken as a ready bit mask; Null and empty mean the empty
        // set.
        if (!v.isArray())
            return v.isNullOrEmpty() ? Variant(0) : Variant(v.toInt64() > INT32_MAX ? Variant(v.toInt64()) : Variant(v.toInt()));
        qint64 mask = 0;
        for (int i = 0; i < v.count(); ++i) {
            int b = v.at(i).toInt();
            // Stops at 62 because bit 63 is the sign: the mask stays non-negative, and comparing
            // it with INT32_MAX alone is enough to choose its size. The elements 1 and 3 give 2 +
            // 8 = 10.
            if (b < 0 || b > 62)
                throw ERangeError(QStringLiteral("Элемент множества %1 вне диапазона").arg(b));
            mask |= qint64(1) << b;
        }
        return mask > INT32_MAX ? Variant(mask) : Variant(int(mask));
    }
    case TK::Array: {
        // An array is passed through without comparing its bounds or elements with the declared
        // type; Null and empty become a fresh default array.
        if (v.isArray() || v.isNullOrEmpty())
            return v.isArray() ? v : defaultValue(t);
        throw EVariantTypeCast(QStringLiteral("Значение типа %1 не является массивом").arg(v.typeName()));
    }
    }
    return v;
}

// A hint carried by the value takes precedence over the type it is stored in; a hint of zero means
// there is none.
int varTypeCode(const Variant &v)
{
    if (v.varTypeHint())
        return v.varTypeHint();
    switch (v.type()) {
    case Variant::Empty: return 0;
    case Variant::Null: return 1;
    case Variant::Int32: return 3;
    case Variant::Double: return 5;
    case Variant::CurrencyT: return 6;
    case Variant::DateTimeT: return 7;
    case Variant::Bool: return 11;
    case Variant::Int64: return 20;
    case Variant::Bytes: return 256;
    case Variant::String: return 258;
    case Variant::Array: return 0x2000 | 12;
    }
    return 0;
}

// Turns a class name from a script into the matching C++ exception, ignoring case. It does not
// return: an empty name raises the base Exception.
void throwByClassName(const QString &cls, const QString &msg)
{
    QString u = cls.toUpper();
    if (u == QLatin1String("EXCEPTION") || u.isEmpty())
        throw Exception(msg);
    if (u == QLatin1String("EABORT"))
        throw EAbort(msg);
    if (u == QLatin1String("ECONVERTERROR"))
        throw EConvertError(msg);
    if (u == QLatin1String("EDATABASEERROR"))
        throw EDatabaseError(msg);
    if (u == QLatin1String("ERANGEERROR"))
        throw ERangeError(msg);
    if (u == QLatin1String("EINTOVERFLOW"))
        throw EIntOverflow(msg);
    if (u == QLatin1String("EVARIANTTYPECAST"))
        throw EVariantTypeCast(msg);
    if (u == QLatin1String("EINOUTERROR"))
        throw EInOutError(msg);
    if (u == QLatin1String("ESTACKOVERFLOW"))
        throw EStackOverflow(msg);
    if (u == QLatin1String("EDIVBYZERO"))
        throw EDivByZero(msg);
    if (u == QLatin1String("EINVALIDCAST"))
        throw EInvalidCast(msg);
    // An unknown name is kept in the spelling it was given, not in the upper case used for the
    // comparison.
    throw EScriptException(cls, msg);
}

// ================================================================ operators

namespace ops {
namespace {
// 1 integer, 2 Int64, 3 currency, 4 double, 5 date
int numRank(const Variant &v)
{
    switch (v.type()) {
    case Variant::Bool:
    case Variant::Int32:
    case Variant::Empty: return 1;
    case Variant::Int64: return 2;
    case Variant::CurrencyT: return 3;
    case Variant::Double: return 4;
    case Variant::DateTimeT: return 5;
    case Variant::String: {
        qint64 i;
        // Text is ranked by its content: "12" counts as an integer, "3000000000" as Int64 and
        // "1.5" as a double.
        if (TryStrToInt64(v.toString(), i))
            return i >= INT32_MIN && i <= INT32_MAX ? 1 : 2;
        return 4;
    }
    default: return 4;
    }
}

// 2147483647 stays a 32-bit value, 2147483648 becomes Int64.
Variant intResult(qint64 x)
{
    if (x >= INT32_MIN && x <= INT32_MAX)
        return Variant(int(x));
    return Variant(x);
}

enum AOp { A, S, M };
// The operand of the higher rank decides the arithmetic: 3 and 0.5 have ranks 1 and 4, so both are
// taken as doubles. Null on either side makes the result Null.
Variant arith(AOp op, const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    int r = std::max(numRank(a), numRank(b));
    if (r <= 2) {
        qint64 x = a.toInt64(), y = b.toInt64(), z;
        bool ovf = op == A ? __builtin_add_overflow(x, y, &z) : op == S ? __builtin_sub_overflow(x, y, &z)
                                                                        : __builtin_mul_overflow(x, y, &z);
        if (!ovf)
            return intResult(z);
        // An integer result that does not fit 64 bits is worked out again as a double, losing
        // exactness but not wrapping round.
        double dx = double(x), dy = double(y);
        return Variant(op == A ? dx + dy : op == S ? dx - dy : dx * dy);
    }
    if (r == 3) {
        // Currency falls through to the double calculation in two cases: when it overflows, and
        // when neither factor of a product is ordinal.
        try {
            if (op == M && (a.isOrdinal() || b.isOrdinal()))
                return Variant(a.isOrdinal() ? b.toCurrency() * a.toInt64() : a.toCurrency() * b.toInt64());
            if (op != M)
                return Variant(op == A ? a.toCurrency() + b.toCurrency() : a.toCurrency() - b.toCurrency());
        } catch (const EIntOverflow &) {
        }
    }
    double x = a.toDouble(), y = b.toDouble();
    double z = op == A ? x + y : op == S ? x - y : x * y;
    // Adding to or subtracting from a date gives a date; a product involving one is a plain
    // number.
    if (r == 5 && op != M)
        return Variant::fromDateTime(z);
    return Variant(z);
}
} // namespace

// Two texts are joined, so "1" + "2" is "12", while "1" + 2 goes to arith and gives 3. An empty
// value next to a text leaves the text unchanged.
Variant add(const Variant &a, const Variant &b)
{
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32)
        return intResult(qint64(a.toInt()) + b.toInt());
    if (a.type() == Variant::String && b.type() == Variant::String)
        return Variant(a.toString() + b.toString());
    if (a.type() == Variant::String && b.isEmpty())
        return a;
    if (b.type() == Variant::String && a.isEmpty())
        return b;
    return arith(A, a, b);
}

// Texts get no special treatment here: "5" - "2" is ranked by content and gives 3.
Variant sub(const Variant &a, const Variant &b)
{
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32)
        return intResult(qint64(a.toInt()) - b.toInt());
    return arith(S, a, b);
}

Variant mul(const Variant &a, const Variant &b)
{
    // The product of two 32-bit numbers always fits 64 bits, so no overflow test is needed on this
    // path.
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32)
        return intResult(qint64(a.toInt()) * b.toInt());
    return arith(M, a, b);
}

// The quotient is a double even when it is whole. Null is tested first, so Null divided by zero is
// Null and not an error.
Variant fdiv(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    double y = b.toDouble();
    if (y == 0)
        throw EDivByZero(QStringLiteral("Деление на ноль"));
    return Variant(a.toDouble() / y);
}

Variant idiv(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    qint64 x = a.toInt64(), y = b.toInt64();
    if (y == 0)
        throw EDivByZero(QStringLiteral("Деление на ноль"));
    // INT64_MIN / -1 does not fit qint64 and is undefined in C++, so this divisor is handled by
    // negation. Other quotients are cut towards zero: -7 by 2 gives -3.
    if (y == -1)
        return x == INT64_MIN ? Variant(-double(x)) : intResult(-x);
    return intResult(x / y);
}

// The remainder takes the sign of the left operand: -7 mod 2 is -1.
Variant mod(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32) {
        int y = b.toInt();
        if (y == 0)
            throw EDivByZero(QStringLiteral("Деление на ноль"));
        // The lowest integer % -1 is undefined in C++; the remainder by -1 is zero for every
        // number anyway.
        return y == -1 ? Variant(0) : Variant(a.toInt() % y);
    }
    qint64 x = a.toInt64(), y = b.toInt64();
    if (y == 0)
        throw EDivByZero(QStringLiteral("Деление на ноль"));
    return y == -1 ? Variant(0) : intResult(x % y);
}

namespace {
// Two Booleans give a Boolean; any other pair without Null is combined as 64-bit integers, so 12
// and 10 give 8.
template<class F> Variant bits(const Variant &a, const Variant &b, F f)
{
    if (a.type() == Variant::Bool && b.type() == Variant::Bool)
        return Variant(bool(f(qint64(a.toBool()), qint64(b.toBool()))));
    if (a.isNull() || b.isNull())
        return Variant::null();
    return intResult(f(a.toInt64(), b.toInt64()));
}
} // namespace

Variant bitAnd(const Variant &a, const Variant &b) { return bits(a, b, [](qint64 x, qint64 y) { return x & y; }); }
Variant bitOr(const Variant &a, const Variant &b) { return bits(a, b, [](qint64 x, qint64 y) { return x | y; }); }
Variant bitXor(const Variant &a, const Variant &b) { return bits(a, b, [](qint64 x, qint64 y) { return x ^ y; }); }

// The left operand sets the width. The count is reduced to that width: 1 shl 33 shifts a 32-bit
// value by 33 & 31 = 1 and gives 2, while an Int64 gives 8589934592.
Variant shl(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    int n = b.toInt();
    if (a.type() == Variant::Int64)
        return Variant(qint64(quint64(a.toInt64()) << (n & 63)));
    return Variant(int(quint32(a.toInt64()) << (n & 31)));
}

// Shifts the unsigned pattern, so zeros enter from the left: a 32-bit -1 shr 28 is 15.
Variant shr(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    int n = b.toInt();
    if (a.type() == Variant::Int64)
        return Variant(qint64(quint64(a.toInt64()) >> (n & 63)));
    return Variant(int(quint32(a.toInt64()) >> (n & 31)));
}

Variant neg(const Variant &a)
{
    switch (a.type()) {
    case Variant::Null: return a;
    case Variant::Empty: return Variant(0);
    // The lowest 32-bit value has no positive counterpart in its type and is widened; the Int64
    // case below moves to a double for the same reason.
    case Variant::Int32: return a.toInt() == INT32_MIN ? Variant(-qint64(INT32_MIN)) : Variant(-a.toInt());
    case Variant::Int64: return a.toInt64() == INT64_MIN ? Variant(-double(INT64_MIN)) : Variant(-a.toInt64());
    case Variant::CurrencyT: return Variant(Currency() - a.toCurrency());
    case Variant::DateTimeT: return Variant::fromDateTime(-a.toDouble());
    case Variant::String: return sub(Variant(0), a);
    default: return Variant(-a.toDouble());
    }
}

// Logical for Booleans and bitwise for numbers: not True is False, not 5 is -6.
Variant lnot(const Variant &a)
{
    switch (a.type()) {
    case Variant::Null: return a;
    case Variant::Bool: return Variant(!a.toBool());
    case Variant::Int32: return Variant(~a.toInt());
    case Variant::String: {
        bool b;
        // Words such as "true" are negated as Booleans; text that starts with a digit is taken as
        // a number, so "1" gives -2.
        if (TryStrToBool(a.toString(), b) && !a.toString().trimmed().at(0).isDigit())
            return Variant(!b);
        return intResult(~a.toInt64());
    }
    default: return intResult(~a.toInt64());
    }
}

// Returns a negative number, zero or a positive number. An empty value equals both the empty text
// and the number 0; it is replaced by 0 before the second call, so the recursion goes one level
// deep.
int compare(const Variant &a, const Variant &b)
{
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32) {
        int x = a.toInt(), y = b.toInt();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type() == Variant::Bool && b.type() == Variant::Bool)
        return int(a.toBool()) - int(b.toBool());
    if (a.isEmpty() && b.type() == Variant::String)
        return b.toString().isEmpty() ? 0 : -1;
    if (b.isEmpty() && a.type() == Variant::String)
        return a.toString().isEmpty() ? 0 : 1;
    if (a.isEmpty() && b.isNumeric())
        return compare(Variant(0), b);
    if (b.isEmpty() && a.isNumeric())
        return compare(a, Variant(0));
    return VarCompareValue(a, b);
}

bool equal(const Variant &a, const Variant &b)
{
    return compare(a, b) == 0;
}

// Accepts both forms of a set, a list of values or a bit mask. In mask 10, bits 1 and 3 are set,
// so 3 is found and 2 is not.
bool inSet(const Variant &x, const Variant &set)
{
    if (set.isArray()) {
        for (int i = 0; i < set.count(); ++i)
            if (!set.at(i).isNull() && equal(x, set.at(i)))
                return true;
        return false;
    }
    if (set.isNullOrEmpty() || x.isNullOrEmpty())
        return false;
    qint64 b = x.toInt64();
    // Shifting a 64-bit value by a negative count or by more than 63 is undefined, so such numbers
    // are simply not members.
    if (b < 0 || b > 63)
        return false;
    return (set.toInt64() >> b) & 1;
}

} // namespace ops
} // namespace fs
