#pragma once
// The program's one tagged value: SQL parameters, dataset fields and the script engine all
// carry it. Empty and Null are distinct; Currency and DateTime are kinds of their own.
#include "Currency.h"
#include "DateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class Variant
{
public:
    enum Type { Empty, Null, Bool, Int32, Int64, Double, CurrencyT, DateTimeT, String, Bytes, Array };

    Variant() {}
    Variant(const Variant &o) : FType(o.FType), FVarType(o.FVarType)
    {
        FScalar = o.FScalar;
        if (FType >= String)
            copyHeavy(o);
    }
    Variant(Variant &&o) noexcept : FType(o.FType), FVarType(o.FVarType)
    {
        FScalar = o.FScalar;
        if (FType >= String)
            moveHeavy(std::move(o));
    }
    Variant &operator=(const Variant &o)
    {
        if (this != &o) {
            if (FType < String && o.FType < String) {
                FType = o.FType;
                FVarType = o.FVarType;
                FScalar = o.FScalar;
            } else {
                Variant copy(o);
                *this = std::move(copy);
            }
        }
        return *this;
    }
    Variant &operator=(Variant &&o) noexcept
    {
        if (this == &o)
            return *this;
        if (FType >= String) {
            // o may live inside this value's own array: take it out before that goes.
            Variant taken(std::move(o));
            destroyHeavy();
            FType = Empty;
            return *this = std::move(taken);
        }
        FType = o.FType;
        FVarType = o.FVarType;
        FScalar = o.FScalar;
        if (FType >= String)
            moveHeavy(std::move(o));
        return *this;
    }
    ~Variant()
    {
        if (FType >= String)
            destroyHeavy();
    }
    // Narrow scalars are stored through the whole 8 bytes (the low bytes hold the value): a
    // later copy of the scalar reads all 8 at once and would stall on a narrower store.
    Variant(bool v) : FType(Bool) { FScalar.i64 = v ? 1 : 0; }
    Variant(int v) : FType(Int32) { FScalar.i64 = v; }
    Variant(qint64 v) : FType(Int64) { FScalar.i64 = v; }
    Variant(long v) : FType(Int64) { FScalar.i64 = v; }
    Variant(double v) : FType(Double) { FScalar.d = v; }
    Variant(Currency v) : FType(CurrencyT) { FScalar.cur = v.raw(); }
    Variant(const QString &v) : FType(String) { new (&FString) QString(v); }
    Variant(QString &&v) : FType(String) { new (&FString) QString(std::move(v)); }
    Variant(const char *utf8) : FType(String) { new (&FString) QString(QString::fromUtf8(utf8)); }
    Variant(const QByteArray &v) : FType(Bytes) { new (&FBytes) QByteArray(v); }

    static Variant null() { Variant v; v.FType = Null; return v; }
    static Variant fromDateTime(DateTime d) { Variant v; v.FType = DateTimeT; v.FScalar.d = d; return v; }
    // A one-dimensional array of count Empty elements, indexes 0 … count-1.
    static Variant array(int count);
    // A two-dimensional array [0 … dim1-1, 0 … dim2-1].
    static Variant array2D(int dim1, int dim2);
    // A one-dimensional array of the given values.
    static Variant arrayOf(const std::vector<Variant> &values);
    // An unsigned ordinal of the platform (Byte 17, Word 18, LongWord 19): an integer value that
    // keeps the platform's VarType code for VarType(); everything else treats it as an integer.
    static Variant unsignedOrdinal(qint64 v, int varType)
    {
        Variant r = v >= INT32_MIN && v <= INT32_MAX ? Variant(int(v)) : Variant(v);
        r.FVarType = quint8(varType);
        return r;
    }
    // That code, 0 for any other value.
    int varTypeHint() const { return FVarType; }

    Type type() const { return FType; }
    bool isEmpty() const { return FType == Empty; }
    bool isNull() const { return FType == Null; }
    // Null or Empty: "no value" for most routines.
    bool isNullOrEmpty() const { return FType == Empty || FType == Null; }
    bool isArray() const { return FType == Array; }
    bool isNumeric() const { return FType >= Bool && FType <= DateTimeT; }
    bool isOrdinal() const { return FType == Bool || FType == Int32 || FType == Int64; }
    bool isFloat() const { return FType == Double || FType == CurrencyT || FType == DateTimeT; }
    // The platform's type name ("Null", "Integer", "String" …) for messages.
    QString typeName() const;

    // Standard conversions. Empty converts to 0, false or ""; Null converts to "" in toString()
    // and toBytes() and throws EVariantTypeCast in the others (the As* helpers give defaults).
    // Integers round half to even (12.7 gives 13); texts are read with the process settings.
    // An impossible conversion, a text that is not a number included, throws EVariantTypeCast.
    bool toBool() const;
    int toInt() const { return FType == Int32 ? FScalar.i32 : toIntOther(); }
    qint64 toInt64() const
    {
        return FType == Int32 ? FScalar.i32 : FType == Int64 ? FScalar.i64 : toInt64Other();
    }
    double toDouble() const { return FType == Double ? FScalar.d : toDoubleOther(); }
    Currency toCurrency() const;
    DateTime toDateTime() const;
    QString toString() const;
    QByteArray toBytes() const;
    // The value's own text, for reading it without a copy: nullptr unless the value is a String.
    // Valid while the value lives and keeps its text.
    const QString *stringData() const { return FType == String ? &FString : nullptr; }

    // Arrays
    int dimCount() const;
    int highBound(int dim = 1) const;
    int count(int dim = 1) const { return highBound(dim) + 1; }
    const Variant &at(int i) const;
    Variant &at(int i);
    const Variant &at(int i, int j) const;
    Variant &at(int i, int j);
    const Variant &operator[](int i) const { return at(i); }
    Variant &operator[](int i) { return at(i); }

    // Variant addition as the platform does it.
    Variant operator+(const Variant &o) const;

    // Identity of kind and value (not VarSameValue): used by tests and containers.
    bool identical(const Variant &o) const;

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &v);

private:
    struct ArrayData
    {
        int dim1 = 0, dim2 = 0; // dim2 == 0: one-dimensional
        std::vector<Variant> items;
    };
    // Scalars are kept apart from the texts and arrays, so that copying, moving and destroying a
    // scalar touches no text or array member; which of the three is alive follows from FType.
    Type FType = Empty;
    quint8 FVarType = 0;
    union Scalar {
        bool b;
        int i32;
        qint64 i64;
        double d;
        int64_t cur;
    } FScalar{};
    union {
        QString FString;
        QByteArray FBytes;
        std::shared_ptr<ArrayData> FArray;
    };

    void copyHeavy(const Variant &o);
    void moveHeavy(Variant &&o) noexcept;
    void destroyHeavy() noexcept;
    int toIntOther() const;
    qint64 toInt64Other() const;
    double toDoubleOther() const;
    void detach();
    [[noreturn]] void castError(const char *target) const;
};

// Both Empty or both Null: true; one of them Null/Empty and the other not: false;
// otherwise equality after conversion, so 5 and 5.0 are the same value.
bool VarSameValue(const Variant &a, const Variant &b);
// Variant comparison as the platform does it (-1, 0, 1); Null compares below everything.
int VarCompareValue(const Variant &a, const Variant &b);
// The platform's name of a VarType code: "Integer" (3), "String" (256), "Array Variant" ($200C),
// "ByRef …" with the $4000 flag; a code without a name as "$" and four hexadecimal digits.
QString VarTypeAsText(int AType);
