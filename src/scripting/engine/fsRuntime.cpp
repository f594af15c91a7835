#include "fsNodes.h"
#include "Formatting.h"
#include "fsObjects.h"

#include <QHash>
#include <cmath>

namespace fs {

Variant intResult_public(qint64 x)
{
    return x >= INT32_MIN && x <= INT32_MAX ? Variant(int(x)) : Variant(x);
}

// ================================================================ types

namespace {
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

TypeP variantType()
{
    static TypeP v = mk(TK::Variant, 0, 0, "Variant");
    return v;
}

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

void checkArrayElements(ArrayCount count)
{
    if (count > ArrayCount(MaxArrayElements))
        throw ERangeError(QStringLiteral("Слишком большой массив: %1 элементов, допустимо не более %2")
                              .arg(countText(count))
                              .arg(MaxArrayElements));
}

ArrayCount elementCount(const fsType &t)
{
    if (t.kind != TK::Array)
        return 1;
    ArrayCount n = 1;
    for (auto &b : t.bounds)
        n *= ArrayCount(qint64(b.second) - b.first + 1);
    // Nested static arrays are counted whole: each row becomes its own copy once written.
    // The product saturates far below the range of the type: each level is checked on its own.
    if (t.elem && t.elem->kind == TK::Array)
        n *= std::min(elementCount(*t.elem), ArrayCount(MaxArrayElements) + 1);
    return n;
}

Variant defaultValue(const fsType &t)
{
    switch (t.kind) {
    case TK::Variant: return Variant::null();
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
        if (t.bounds.empty())
            return Variant::array(0);
        checkArrayElements(elementCount(t));
        Variant init = t.elem ? defaultValue(*t.elem) : Variant::null();
        if (t.bounds.size() == 1) {
            int n = t.bounds[0].second - t.bounds[0].first + 1;
            Variant a = Variant::array(n);
            for (int i = 0; i < n; ++i)
                a.at(i) = init;
            return a;
        }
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

Variant coerce(const fsType &t, const Variant &v)
{
    switch (t.kind) {
    case TK::Variant: return v;
    case TK::Int: {
        if (v.type() == Variant::Int32 && t.lo <= INT32_MIN && t.hi >= INT32_MAX)
            return v;
        qint64 x = v.toInt64();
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
        if (v.isOrdinal() && v.type() != Variant::Bool)
            return Variant(QString(QChar(char16_t(v.toInt()))));
        return Variant(v.toString().left(1));
    }
    case TK::Object: {
        if (v.isNullOrEmpty())
            return Variant(0);
        qint64 id = v.toInt64();
        if (id != 0)
            objectByIdChecked(quint32(id));
        return Variant(int(id));
    }
    case TK::Set: {
        if (!v.isArray())
            return v.isNullOrEmpty() ? Variant(0) : Variant(v.toInt64() > INT32_MAX ? Variant(v.toInt64()) : Variant(v.toInt()));
        qint64 mask = 0;
        for (int i = 0; i < v.count(); ++i) {
            int b = v.at(i).toInt();
            if (b < 0 || b > 62)
                throw ERangeError(QStringLiteral("Элемент множества %1 вне диапазона").arg(b));
            mask |= qint64(1) << b;
        }
        return mask > INT32_MAX ? Variant(mask) : Variant(int(mask));
    }
    case TK::Array: {
        if (v.isArray() || v.isNullOrEmpty())
            return v.isArray() ? v : defaultValue(t);
        throw EVariantTypeCast(QStringLiteral("Значение типа %1 не является массивом").arg(v.typeName()));
    }
    }
    return v;
}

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
        if (TryStrToInt64(v.toString(), i))
            return i >= INT32_MIN && i <= INT32_MAX ? 1 : 2;
        return 4;
    }
    default: return 4;
    }
}

Variant intResult(qint64 x)
{
    if (x >= INT32_MIN && x <= INT32_MAX)
        return Variant(int(x));
    return Variant(x);
}

enum AOp { A, S, M };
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
        double dx = double(x), dy = double(y);
        return Variant(op == A ? dx + dy : op == S ? dx - dy : dx * dy);
    }
    if (r == 3) {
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
    if (r == 5 && op != M)
        return Variant::fromDateTime(z);
    return Variant(z);
}
} // namespace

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

Variant sub(const Variant &a, const Variant &b)
{
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32)
        return intResult(qint64(a.toInt()) - b.toInt());
    return arith(S, a, b);
}

Variant mul(const Variant &a, const Variant &b)
{
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32)
        return intResult(qint64(a.toInt()) * b.toInt());
    return arith(M, a, b);
}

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
    if (y == -1)
        return x == INT64_MIN ? Variant(-double(x)) : intResult(-x);
    return intResult(x / y);
}

Variant mod(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    if (a.type() == Variant::Int32 && b.type() == Variant::Int32) {
        int y = b.toInt();
        if (y == 0)
            throw EDivByZero(QStringLiteral("Деление на ноль"));
        return y == -1 ? Variant(0) : Variant(a.toInt() % y);
    }
    qint64 x = a.toInt64(), y = b.toInt64();
    if (y == 0)
        throw EDivByZero(QStringLiteral("Деление на ноль"));
    return y == -1 ? Variant(0) : intResult(x % y);
}

namespace {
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

Variant shl(const Variant &a, const Variant &b)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    int n = b.toInt();
    if (a.type() == Variant::Int64)
        return Variant(qint64(quint64(a.toInt64()) << (n & 63)));
    return Variant(int(quint32(a.toInt64()) << (n & 31)));
}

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
    case Variant::Int32: return a.toInt() == INT32_MIN ? Variant(-qint64(INT32_MIN)) : Variant(-a.toInt());
    case Variant::Int64: return a.toInt64() == INT64_MIN ? Variant(-double(INT64_MIN)) : Variant(-a.toInt64());
    case Variant::CurrencyT: return Variant(Currency() - a.toCurrency());
    case Variant::DateTimeT: return Variant::fromDateTime(-a.toDouble());
    case Variant::String: return sub(Variant(0), a);
    default: return Variant(-a.toDouble());
    }
}

Variant lnot(const Variant &a)
{
    switch (a.type()) {
    case Variant::Null: return a;
    case Variant::Bool: return Variant(!a.toBool());
    case Variant::Int32: return Variant(~a.toInt());
    case Variant::String: {
        bool b;
        if (TryStrToBool(a.toString(), b) && !a.toString().trimmed().at(0).isDigit())
            return Variant(!b);
        return intResult(~a.toInt64());
    }
    default: return intResult(~a.toInt64());
    }
}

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
    if (b < 0 || b > 63)
        return false;
    return (set.toInt64() >> b) & 1;
}

} // namespace ops

// ================================================================ expressions

void Expr::assign(Frame &, const Variant &)
{
    throw Exception(QStringLiteral("Выражению нельзя присвоить значение"));
}

Variant applyOp(Op op, Variant x, Expr &b, Frame &f)
{
    switch (op) {
    case Op::And: {
        if (x.type() == Variant::Bool && !x.toBool())
            return x;
        Variant y = b.eval(f);
        if (x.type() == Variant::Bool && y.type() == Variant::Bool)
            return y;
        return ops::bitAnd(x, y);
    }
    case Op::Or: {
        if (x.type() == Variant::Bool && x.toBool())
            return x;
        Variant y = b.eval(f);
        if (x.type() == Variant::Bool && y.type() == Variant::Bool)
            return y;
        return ops::bitOr(x, y);
    }
    default: break;
    }
    Variant y = b.eval(f);
    switch (op) {
    case Op::Add: return ops::add(x, y);
    case Op::Sub: return ops::sub(x, y);
    case Op::Mul: return ops::mul(x, y);
    case Op::FDiv: return ops::fdiv(x, y);
    case Op::IDiv: return ops::idiv(x, y);
    case Op::Mod: return ops::mod(x, y);
    case Op::Xor: return ops::bitXor(x, y);
    case Op::Shl: return ops::shl(x, y);
    case Op::Shr: return ops::shr(x, y);
    case Op::Eq: return Variant(ops::compare(x, y) == 0);
    case Op::Ne: return Variant(ops::compare(x, y) != 0);
    case Op::Lt: return Variant(ops::compare(x, y) < 0);
    case Op::Gt: return Variant(ops::compare(x, y) > 0);
    case Op::Le: return Variant(ops::compare(x, y) <= 0);
    case Op::Ge: return Variant(ops::compare(x, y) >= 0);
    case Op::In: return Variant(ops::inSet(x, y));
    case Op::Is:
    case Op::As: {
        // right side is a class literal: its name travels in the literal
        QString cls = y.toString();
        quint32 id = quint32(x.isNullOrEmpty() ? 0 : x.toInt64());
        QObject *o = objectByIdChecked(id);
        fsClassEntry *c = o ? f.eng->Scope().ClassOf(o, id) : nullptr;
        bool is = c && c->InheritsFrom(cls);
        if (op == Op::Is)
            return Variant(is);
        if (o && !is)
            throw EInvalidCast(QStringLiteral("Неверное приведение объекта класса %1 к %2").arg(c ? c->name : QString(), cls));
        return x;
    }
    default: break;
    }
    return Variant();
}

Variant SetCtor::eval(Frame &f)
{
    // The items first, so that the size is known before anything is allocated.
    struct Item
    {
        Variant lo;
        bool range = false, chars = false;
        qint64 from = 0, to = -1; // a range: its ordinals
    };
    std::vector<Item> vals;
    vals.reserve(items.size());
    ArrayCount total = 0;
    for (auto &it : items) {
        Item v;
        v.lo = it.first->eval(f);
        if (!it.second) {
            vals.push_back(std::move(v));
            ++total;
            continue;
        }
        Variant hi = it.second->eval(f);
        v.range = true;
        if (v.lo.type() == Variant::String || hi.type() == Variant::String) {
            QString l = v.lo.toString(), h = hi.toString();
            if (l.size() != 1 || h.size() != 1)
                throw EConvertError(QStringLiteral("Неверный диапазон множества"));
            v.chars = true;
            v.from = l[0].unicode();
            v.to = h[0].unicode();
        } else {
            qint64 span;
            v.from = v.lo.toInt64();
            v.to = hi.toInt64();
            if (__builtin_sub_overflow(v.to, v.from, &span) || span > 65536)
                throw ERangeError(QStringLiteral("Слишком большой диапазон множества"));
        }
        if (v.to >= v.from)
            total += ArrayCount(v.to - v.from + 1);
        vals.push_back(std::move(v));
    }
    checkArrayElements(total);
    std::vector<Variant> out;
    out.reserve(size_t(total));
    for (auto &v : vals) {
        if (!v.range)
            out.push_back(std::move(v.lo));
        else if (v.chars)
            for (qint64 c = v.from; c <= v.to; ++c)
                out.push_back(Variant(QString(QChar(char16_t(c)))));
        else
            for (qint64 i = v.from; i <= v.to; ++i)
                out.push_back(intResult_public(i));
    }
    return Variant::arrayOf(out);
}

bool SetCtor::contains(Frame &f, const Variant &x)
{
    if (x.isNull())
        return false;
    for (auto &it : items) {
        Variant lo = it.first->eval(f);
        if (!it.second) {
            if (!lo.isNull() && ops::equal(x, lo))
                return true;
            continue;
        }
        Variant hi = it.second->eval(f);
        if (ops::compare(x, lo) >= 0 && ops::compare(x, hi) <= 0)
            return true;
    }
    return false;
}

Variant InExpr::eval(Frame &f)
{
    Variant x = a->eval(f);
    if (auto *sc = dynamic_cast<SetCtor *>(set.get()))
        return Variant(sc->contains(f, x));
    return Variant(ops::inSet(x, set->eval(f)));
}

// ---- indexing

namespace {
int indexOf(const Variant &v, int low)
{
    qint64 i = v.toInt64() - low;
    if (i < INT32_MIN || i > INT32_MAX)
        throw ERangeError(QStringLiteral("Индекс вне границ массива"));
    return int(i);
}

QObject *objectOf(const Variant &v, quint32 &id)
{
    id = quint32(v.isNullOrEmpty() ? 0 : v.toInt64());
    return objectByIdChecked(id);
}
} // namespace

Variant IndexExpr::eval(Frame &f)
{
    Variant b = base->eval(f);
    if (b.type() == Variant::String) {
        QString s = b.toString();
        qint64 i = idx[0]->eval(f).toInt64();
        if (i < 1 || i > s.size())
            throw ERangeError(QStringLiteral("Индекс %1 вне границ строки").arg(i));
        return Variant(QString(s[int(i - 1)]));
    }
    if (b.isArray()) {
        if (idx.size() == 1)
            return b.at(indexOf(idx[0]->eval(f), lows[0]));
        if (idx.size() == 2 && b.dimCount() == 2)
            return b.at(indexOf(idx[0]->eval(f), lows[0]), indexOf(idx[1]->eval(f), lows[1]));
        if (idx.size() == 2) // array of arrays
            return b.at(indexOf(idx[0]->eval(f), lows[0])).at(indexOf(idx[1]->eval(f), lows[1]));
        throw ERangeError(QStringLiteral("Неверное число индексов"));
    }
    if (b.type() == Variant::Int32 || b.type() == Variant::Int64) {
        quint32 id;
        QObject *o = objectOf(b, id);
        fsClassEntry *c = o ? f.eng->Scope().ClassOf(o, id) : nullptr;
        fsClassEntry *in = nullptr;
        fsMember *m = c ? c->DefaultProperty(&in) : nullptr;
        if (!m)
            throw Exception(QStringLiteral("У объекта нет свойства по умолчанию"));
        std::vector<Argument> args;
        std::vector<Variant> vals;
        for (auto &e : idx)
            vals.push_back(e->eval(f));
        std::vector<Variant> &a = vals;
        fsCallContext ctx{f.eng, o, in, m->name.toUpper(), a, nullptr};
        return m->call(ctx);
    }
    if (b.isNull())
        throw EVariantTypeCast(QStringLiteral("Значение Null нельзя индексировать"));
    throw EVariantTypeCast(QStringLiteral("Значение типа %1 нельзя индексировать").arg(b.typeName()));
}

Variant *IndexExpr::ref(Frame &f)
{
    Variant *b = base->ref(f);
    if (!b || !b->isArray())
        return nullptr;
    if (idx.size() == 1)
        return &b->at(indexOf(idx[0]->eval(f), lows[0]));
    if (idx.size() == 2 && b->dimCount() == 2)
        return &b->at(indexOf(idx[0]->eval(f), lows[0]), indexOf(idx[1]->eval(f), lows[1]));
    if (idx.size() == 2)
        return &b->at(indexOf(idx[0]->eval(f), lows[0])).at(indexOf(idx[1]->eval(f), lows[1]));
    return nullptr;
}

void IndexExpr::assign(Frame &f, const Variant &v)
{
    Variant *b = base->ref(f);
    Variant tmp;
    if (!b) {
        tmp = base->eval(f);
        if (!tmp.isArray() && tmp.type() != Variant::String) {
            // an object: the default index property
            quint32 id;
            QObject *o = objectOf(tmp, id);
            fsClassEntry *c = o ? f.eng->Scope().ClassOf(o, id) : nullptr;
            fsClassEntry *in = nullptr;
            fsMember *m = c ? c->DefaultProperty(&in) : nullptr;
            if (!m || !m->setter)
                throw Exception(QStringLiteral("Свойство по умолчанию доступно только для чтения"));
            std::vector<Variant> vals;
            for (auto &e : idx)
                vals.push_back(e->eval(f));
            fsCallContext ctx{f.eng, o, in, m->name.toUpper(), vals, &v};
            m->setter(ctx);
            return;
        }
        b = &tmp;
    }
    if (b->type() == Variant::String) {
        QString s = b->toString();
        qint64 i = idx[0]->eval(f).toInt64();
        if (i < 1 || i > s.size())
            throw ERangeError(QStringLiteral("Индекс %1 вне границ строки").arg(i));
        QString c = v.toString();
        if (c.size() != 1)
            throw EConvertError(QStringLiteral("Символу строки присваивается не один символ"));
        s[int(i - 1)] = c[0];
        *b = Variant(s);
    } else if (b->isArray()) {
        Variant *slot;
        if (idx.size() == 1)
            slot = &b->at(indexOf(idx[0]->eval(f), lows[0]));
        else if (b->dimCount() == 2)
            slot = &b->at(indexOf(idx[0]->eval(f), lows[0]), indexOf(idx[1]->eval(f), lows[1]));
        else
            slot = &b->at(indexOf(idx[0]->eval(f), lows[0])).at(indexOf(idx[1]->eval(f), lows[1]));
        *slot = store(type, v);
    } else {
        throw EVariantTypeCast(QStringLiteral("Значение типа %1 нельзя индексировать").arg(b->typeName()));
    }
    if (b == &tmp)
        base->assign(f, tmp);
}

// ---- calls

namespace {
// Nesting of script calls, per thread, across engines; the C++ stack is watched as well.
thread_local int callDepth = 0;
thread_local char *stackLimit = nullptr;

char *computeStackLimit()
{
    pthread_attr_t attr;
    char *low = nullptr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr;
        size_t size;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0)
            low = static_cast<char *>(addr) + std::min<size_t>(size / 4, 512 * 1024);
        pthread_attr_destroy(&attr);
    }
    return low;
}

struct DepthGuard
{
    DepthGuard()
    {
        if (!stackLimit)
            stackLimit = computeStackLimit();
        char here;
        if (++callDepth > 5000 || (stackLimit && &here < stackLimit)) {
            --callDepth;
            throw EStackOverflow(QStringLiteral("Переполнение стека скрипта"));
        }
    }
    ~DepthGuard() { --callDepth; }
};
} // namespace

Variant ScriptCall::eval(Frame &f)
{
    std::vector<Variant> vals;
    vals.reserve(r->params.size());
    for (auto &a : args)
        vals.push_back(a.e->eval(f));
    for (size_t i = args.size(); i < r->params.size(); ++i)
        vals.push_back(r->params[i].defValue);
    Frame *link = &f;
    for (int i = 0; i < hops; ++i)
        link = link->link;
    Variant res = f.eng->callRoutine(r, f, vals, link);
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i].byRef)
            args[i].e->assign(f, vals[i]);
    return res;
}

} // namespace fs

Variant TfsScript::callRoutine(fs::Routine *r, fs::Frame &caller, std::vector<Variant> &args, fs::Frame *link)
{
    using namespace fs;
    DepthGuard guard;
    if (!r->defined)
        throw Exception(QStringLiteral("Процедура %1 объявлена, но не описана").arg(r->name));
    std::vector<Variant> vars = r->slotInit;
    for (size_t i = 0; i < r->params.size() && i < args.size(); ++i)
        vars[i] = store(r->params[i].type, args[i]);
    Frame f;
    f.link = r->level > 1 ? link : nullptr;
    f.vars = vars.data();
    f.routine = r;
    f.prog = caller.prog;
    f.eng = this;
    Frame *saved = curFrame;
    curFrame = &f;
    struct Restore
    {
        TfsScript *e;
        Frame *s;
        ~Restore() { e->curFrame = s; }
    } restore{this, saved};
    r->body->run(f);
    for (size_t i = 0; i < r->params.size() && i < args.size(); ++i)
        if (r->params[i].byRef)
            args[i] = vars[i];
    return r->resultSlot >= 0 ? vars[r->resultSlot] : Variant();
}

namespace fs {

Variant callNative(Frame &f, const fsNativeFn &fn, const fsHeader *h, QObject *inst, fsClassEntry *cls,
                   const QString &upName, std::vector<Argument> &args, const Variant *setValue)
{
    std::vector<Variant> vals;
    vals.reserve(h ? std::max(h->params.size(), args.size()) : args.size());
    for (auto &a : args)
        vals.push_back(a.e->eval(f));
    if (h) {
        if (vals.size() > h->params.size() && !h->params.empty())
            throw Exception(QStringLiteral("Слишком много параметров в вызове %1").arg(h->name));
        for (size_t i = vals.size(); i < h->params.size(); ++i) {
            const fsParam &p = h->params[i];
            if (!p.hasDefault)
                throw Exception(QStringLiteral("Не хватает параметров в вызове %1").arg(h->name));
            vals.push_back(f.eng->defaultValueOf(p.defaultText));
        }
    }
    if (!fn)
        return Variant();
    fsCallContext ctx{f.eng, inst, cls, upName, vals, setValue};
    Variant res = fn(ctx);
    if (h)
        for (size_t i = 0; i < args.size() && i < h->params.size(); ++i)
            if (h->params[i].byRef() && args[i].e->isLValue())
                args[i].e->assign(f, vals[i]);
    return res;
}

Variant NativeCall::eval(Frame &f)
{
    DepthGuard guard;
    return callNative(f, item->fn, &item->header, nullptr, nullptr, upName, args);
}

QObject *MemberExpr::instance(Frame &f, quint32 &id)
{
    Variant v = obj->eval(f);
    return objectOf(v, id);
}

Variant MemberExpr::eval(Frame &f)
{
    DepthGuard guard;
    fsClassEntry *cls = classRef;
    QObject *o = nullptr;
    quint32 id = 0;
    if (!cls) {
        o = instance(f, id);
        if (!o) {
            if (upName == QLatin1String("FREE"))
                return Variant();
            throw Exception(QStringLiteral("Обращение к %1 у пустого объекта (nil)").arg(name));
        }
        cls = f.eng->Scope().ClassOf(o, id);
    }
    fsClassEntry *in = nullptr;
    fsMember *m = cls ? cls->FindMember(name, &in) : nullptr;
    if (!m)
        throw Exception(QStringLiteral("У класса %1 нет метода или свойства %2").arg(cls ? cls->name : QStringLiteral("?"), name));
    switch (m->kind) {
    case fsMember::Constructor: {
        Variant r = callNative(f, m->call, &m->header, o, classRef ? classRef : in, upName, args);
        if (classRef) {
            quint32 nid = quint32(r.isNullOrEmpty() ? 0 : r.toInt64());
            if (QObject *made = objectById(nid)) {
                setObjectClassName(nid, classRef->name);
                f.eng->TrackObject(made);
            }
        }
        return r;
    }
    case fsMember::Method:
        if (classRef && upName != QLatin1String("CLASSNAME"))
            throw Exception(QStringLiteral("Метод %1 вызывается без объекта").arg(name));
        return callNative(f, m->call, &m->header, o, classRef ? classRef : cls, upName, args);
    case fsMember::IndexProperty:
        return callNative(f, m->call, &m->header, o, in, upName, args);
    default:
        if (!args.empty() && !indexed)
            throw Exception(QStringLiteral("Свойство %1 не принимает параметров").arg(name));
        if (!args.empty()) {
            // a property holding an array, indexed
            std::vector<Argument> none;
            Variant v = callNative(f, m->call, nullptr, o, in, upName, none);
            if (v.isOrdinal() && v.toInt64() != 0) {
                // a property holding an object, indexed: the object's default property
                quint32 pid;
                QObject *po = objectOf(v, pid);
                fsClassEntry *pin = nullptr;
                fsClassEntry *pc = po ? f.eng->Scope().ClassOf(po, pid) : nullptr;
                if (fsMember *dm = pc ? pc->DefaultProperty(&pin) : nullptr)
                    return callNative(f, dm->call, &dm->header, po, pin, dm->name.toUpper(), args);
            }
            if (!v.isArray() || args.size() > 2)
                throw Exception(QStringLiteral("Свойство %1 не индексируется").arg(name));
            if (args.size() == 1)
                return v.at(args[0].e->eval(f).toInt());
            return v.at(args[0].e->eval(f).toInt(), args[1].e->eval(f).toInt());
        }
        return callNative(f, m->call, nullptr, o, in, upName, args);
    }
}

void MemberExpr::assign(Frame &f, const Variant &v)
{
    quint32 id = 0;
    QObject *o = classRef ? nullptr : instance(f, id);
    if (!o)
        throw Exception(QStringLiteral("Обращение к %1 у пустого объекта (nil)").arg(name));
    fsClassEntry *cls = f.eng->Scope().ClassOf(o, id);
    fsClassEntry *in = nullptr;
    fsMember *m = cls ? cls->FindMember(name, &in) : nullptr;
    if (!m || m->kind == fsMember::Method || m->kind == fsMember::Constructor)
        throw Exception(QStringLiteral("У класса %1 нет свойства %2").arg(cls ? cls->name : QStringLiteral("?"), name));
    if (!m->setter)
        throw Exception(QStringLiteral("Свойство %1 доступно только для чтения").arg(name));
    callNative(f, m->setter, m->kind == fsMember::IndexProperty ? &m->header : nullptr, o, in, upName, args, &v);
}

Variant Typecast::eval(Frame &f)
{
    Variant v = a->eval(f);
    if (type->kind == TK::Int && v.type() == Variant::Bool)
        return Variant(v.toBool() ? 1 : 0);
    if ((type->kind == TK::Int || type->kind == TK::Int64) && v.type() == Variant::String) {
        QString s = v.toString();
        if (s.size() == 1 && !s[0].isDigit())
            return Variant(int(s[0].unicode()));
    }
    if (type->kind == TK::Object) {
        Variant r = coerce(*type, v);
        quint32 id = quint32(r.toInt64());
        if (QObject *o = objectById(id)) {
            fsClassEntry *c = f.eng->Scope().ClassOf(o, id);
            if (c && !type->name.isEmpty() && !c->InheritsFrom(type->name) && !f.eng->Scope().FindClass(type->name))
                throw EInvalidCast(QStringLiteral("Неверное приведение к %1").arg(type->name));
        }
        return r;
    }
    return coerce(*type, v);
}

// ================================================================ statements

Flow IfStmt::exec(Frame &f)
{
    if (cond->eval(f).toBool())
        return then ? then->run(f) : Flow::Normal;
    return els ? els->run(f) : Flow::Normal;
}

Flow CaseStmt::exec(Frame &f)
{
    Variant v = sel->eval(f);
    for (auto &b : branches)
        for (auto &l : b.labels) {
            bool hit;
            try {
                hit = l.range ? ops::compare(v, l.lo) >= 0 && ops::compare(v, l.hi) <= 0 : ops::equal(v, l.lo);
            } catch (const EVariantTypeCast &) {
                hit = false; // a text selector against a number label, or the reverse
            }
            if (hit)
                return b.body ? b.body->run(f) : Flow::Normal;
        }
    return els ? els->run(f) : Flow::Normal;
}

Flow ForStmt::exec(Frame &f)
{
    qint64 a = from->eval(f).toInt64();
    qint64 b = to->eval(f).toInt64();
    TfsScript *e = f.eng;
    Variant *slot = var->ref(f);
    bool wide = var->type && (var->type->kind == TK::Int64 || var->type->hi > INT32_MAX);
    for (qint64 i = a; down ? i >= b : i <= b; down ? --i : ++i) {
        if (slot && !wide && i >= INT32_MIN && i <= INT32_MAX && (!var->type || var->type->kind == TK::Int || var->type->kind == TK::Variant)) {
            if (var->type && var->type->kind == TK::Int && (i < var->type->lo || i > var->type->hi))
                throw ERangeError(QStringLiteral("Значение %1 вне диапазона типа %2").arg(i).arg(var->type->name));
            *slot = Variant(int(i));
        } else {
            var->assign(f, wide || i < INT32_MIN || i > INT32_MAX ? Variant(i) : Variant(int(i)));
        }
        if (e->hookActive || TfsScript::TerminateAllRequested()) {
            e->curStmt = this;
            e->lineHook(this);
        }
        Flow r = body ? body->run(f) : Flow::Normal;
        if (r == Flow::Break)
            break;
        if (r == Flow::Exit)
            return r;
    }
    return Flow::Normal;
}

Flow WhileStmt::exec(Frame &f)
{
    TfsScript *e = f.eng;
    for (;;) {
        if (e->hookActive || TfsScript::TerminateAllRequested()) {
            e->curStmt = this;
            e->lineHook(this);
        }
        if (!cond->eval(f).toBool())
            break;
        Flow r = body ? body->run(f) : Flow::Normal;
        if (r == Flow::Break)
            break;
        if (r == Flow::Exit)
            return r;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Frame &f)
{
    TfsScript *e = f.eng;
    for (;;) {
        if (e->hookActive || TfsScript::TerminateAllRequested()) {
            e->curStmt = this;
            e->lineHook(this);
        }
        Flow r = body->exec(f);
        if (r == Flow::Break)
            break;
        if (r == Flow::Exit)
            return r;
        if (cond->eval(f).toBool())
            break;
    }
    return Flow::Normal;
}

Flow TryStmt::exec(Frame &f)
{
    TfsScript *e = f.eng;
    if (isFinally) {
        Flow r;
        try {
            r = body->exec(f);
        } catch (...) {
            Stmt *failed = e->curStmt;
            handler->exec(f);
            e->curStmt = failed;
            throw;
        }
        Flow r2 = handler->exec(f);
        return r2 != Flow::Normal ? r2 : r;
    }
    try {
        return body->exec(f);
    } catch (const TerminateSignal &) {
        throw;
    } catch (...) {
        e->FHandled.push_back(std::current_exception());
        struct Pop
        {
            TfsScript *e;
            ~Pop() { e->FHandled.pop_back(); }
        } pop{e};
        return handler->exec(f);
    }
}

Flow RaiseStmt::exec(Frame &f)
{
    if (!e) {
        std::exception_ptr cur = f.eng->CurrentException();
        if (!cur)
            throw Exception(QStringLiteral("Оператор raise без исключения вне блока except"));
        std::rethrow_exception(cur);
    }
    Variant v = e->eval(f);
    if (v.type() == Variant::String)
        throw Exception(v.toString());
    quint32 id;
    QObject *o = objectOf(v, id);
    if (!o)
        throw Exception(QStringLiteral("Возбуждено пустое исключение"));
    fsClassEntry *c = f.eng->Scope().ClassOf(o, id);
    QString cls = c ? c->name : QStringLiteral("Exception");
    QString msg = o->property("Message").toString();
    delete o;
    throwByClassName(cls, msg);
}

} // namespace fs
