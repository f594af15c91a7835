#pragma once
// Shared pieces of the script engine: declared types of script variables, positions,
// the error record and the engine's own exceptions.
#include "GlobalExceptReport.h"
#include "Exceptions.h"
#include "Variant.h"

#include <QString>
#include <memory>
#include <vector>

class TfsScript;

namespace fs {

// The declared type of a script variable, parameter, constant or result.
enum class TK : quint8 { Variant, Int, Int64, Bool, Double, Currency, Date, String, Char, Array, Object, Set };

struct fsType
{
    TK kind = TK::Variant;
    qint64 lo = 0, hi = 0;      // Int: the range of the type
    QString name;               // type name as declared (class, enumeration …)
    // Array: bounds per dimension (empty for "array of T", a dynamic array from 0).
    std::vector<std::pair<int, int>> bounds;
    std::shared_ptr<const fsType> elem;
};
using TypeP = std::shared_ptr<const fsType>;

// The type of a type name of the language (any case), or nullptr when the name is none of them.
TypeP builtinType(const QString &upperName);
TypeP variantType();

// Converts a value to a declared type: ranges are checked (ERangeError, never wraps), a failed
// conversion raises EVariantTypeCast; object references are checked against the handle table.
Variant coerce(const fsType &t, const Variant &v);
// The initial value of a variable of the type.
Variant defaultValue(const fsType &t);

// Element counts of arrays, wide enough for any product of checked bounds.
__extension__ typedef unsigned __int128 ArrayCount;

// The most elements one array may hold, all its dimensions and nested static arrays together:
// as many as the largest one-dimensional array (bounds 0..10000000).
constexpr qint64 MaxArrayElements = 10000001;
// Raises ERangeError naming the count when an array of that many elements is too large.
void checkArrayElements(ArrayCount count);
// The number of elements a value of the type holds when made (1 for anything but a static array).
ArrayCount elementCount(const fsType &t);

// The platform's VarType code of a value.
int varTypeCode(const Variant &v);

// The script error record: 0-based line and column, the used file's name (empty for the
// main text) and the text of the offending source line.
struct ScriptError
{
    QString message;
    int line = -1;
    int column = -1;
    QString unitName;
    QString sourceLine;
    bool isEmpty() const { return message.isEmpty() && line < 0; }
    // The record the program's exception report shows in its script-error mode.
    TScriptErrorRec toErrorRec() const
    {
        return TScriptErrorRec{message, line < 0 ? 0 : line, column < 0 ? 0 : column, unitName, sourceLine};
    }
};

// A compile error raised inside the front end; 1-based position.
class CompileError : public Exception
{
public:
    CompileError(const QString &msg, int line, int col, int unit)
        : Exception(msg), line(line), col(col), unit(unit) {}
    const char *className() const override { return "ECompileError"; }
    int line, col, unit;
};

// An exception raised by a script with a class the C++ hierarchy does not know: keeps its name.
class EScriptException : public Exception
{
public:
    EScriptException(const QString &cls, const QString &msg) : Exception(msg), FClass(cls.toLatin1()) {}
    const char *className() const override { return FClass.constData(); }

private:
    QByteArray FClass;
};

// Throws the C++ exception of the named class with the message (Exception, EAbort,
// EConvertError … or an EScriptException keeping the name).
[[noreturn]] void throwByClassName(const QString &cls, const QString &msg);

} // namespace fs
