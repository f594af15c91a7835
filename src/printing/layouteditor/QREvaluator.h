#pragma once
// The report expression evaluator: expressions of "EXPRESSION" of expression objects and group
// bands. It has no side effects and reaches nothing but the current row, the report constants
// and the registered functions.
//
// The language:
// - numbers (1, 2.5), 'strings' with doubled quotes, TRUE, FALSE;
// - + - * / (a "+" with a string joins texts), = <> < > <= >=, AND OR NOT, parentheses;
// - fields of the data set as NAME or frds.NAME; report constants (the report variables) by name
//   (a constant wins over a field of the same bare name); a name that is neither is Null (it
//   prints as nothing and counts 0);
// - built-ins IF(c, a, b), STR(x), UPPER(s), LOWER(s), COPY(s, from, count), INT(x), FRAC(x),
//   DATE, TIME, the aggregates SUM(x), COUNT, MIN(x), MAX(x), AVERAGE(x) (accumulated over the
//   detail rows by Accumulate, cleared by Reset);
// - the registered functions (RegisteredQRFunctions), names matched without regard to case.
// Currency values stay currency through SUM, + and -, so money totals are exact. Every failure
// is an error result whose text is printed in place of the value.
#include "Currency.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "Variant.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TQREvResult
{
    enum Kind { resNull, resInt, resDouble, resCurrency, resString, resBool, resDate, resError };
    Kind Kind = resNull;
    qint64 intResult = 0;
    double dblResult = 0;
    Currency curResult;
    QString strResult; // the text of a string or of an error
    bool booResult = false;

    static TQREvResult Int(qint64 v) { TQREvResult r; r.Kind = resInt; r.intResult = v; return r; }
    static TQREvResult Real(double v) { TQREvResult r; r.Kind = resDouble; r.dblResult = v; return r; }
    static TQREvResult Curr(Currency v) { TQREvResult r; r.Kind = resCurrency; r.curResult = v; return r; }
    static TQREvResult Str(const QString &v) { TQREvResult r; r.Kind = resString; r.strResult = v; return r; }
    static TQREvResult Bool(bool v) { TQREvResult r; r.Kind = resBool; r.booResult = v; return r; }
    static TQREvResult Date(DateTime v) { TQREvResult r; r.Kind = resDate; r.dblResult = v; return r; }
    static TQREvResult Error(const QString &text) { TQREvResult r; r.Kind = resError; r.strResult = text; return r; }

    bool IsError() const { return Kind == resError; }
    bool IsNumeric() const { return Kind == resInt || Kind == resDouble || Kind == resCurrency || Kind == resDate || Kind == resNull; }
    // The real value of a numeric result (Null is 0); a string or Boolean throws EConvertError.
    double AsReal() const;
};

// A data set value as an evaluator result.
TQREvResult ResultFromVariant(const Variant &v);
// The printed text of a result: numbers through FormatFloat / FormatCurr with a mask, dates
// through FormatDateTime with a mask; without one in the general forms; errors their text.
QString ResultToText(const TQREvResult &r, const QString &mask = QString(),
                     const FormatSettings &fs = GetFormatSettings());
// A report constant's text as a value: 'quoted' text is a string, a number (either decimal
// separator) a number, anything else the text itself.
TQREvResult ConstantValue(const QString &text);

// Constants every report sees (registered at start-up by the subsystems that define them; a
// report's own constant of the same name wins). Thread-safe.
void RegisterReportConstant(const QString &name, const QString &valueText);
QHash<QString, TQREvResult> RegisteredReportConstants();

// What an expression sees.
struct TQREvEnvironment
{
    QHash<QString, TQREvResult> Constants; // keys in upper case
    // The value of a field of the current row; nothing when there is no such field.
    std::function<std::optional<Variant>(const QString &field)> FieldValue;

    void SetConstant(const QString &name, const QString &valueText) { Constants.insert(name.toUpper(), ConstantValue(valueText)); }
};

// The base of the functions registered by the program.
class TQREvElementFunction
{
public:
    virtual ~TQREvElementFunction() = default;
    // englishName: the name used by the wrong-arguments text.
    virtual TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const = 0;
protected:
    static TQREvResult WrongArguments(const QString &englishName);
};

class TzvRoundFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};
class TzvABSFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};
class TzvIsNOtNullFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};
class TzvEQUALSFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};
class TzvQuotedFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};
class TzvFormatDateTimeFunction : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};
class TzvCodage_CB_Function : public TQREvElementFunction
{
public:
    TQREvResult Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const override;
};

// The 12 characters of an EAN-13 text: the first 12 characters, padded on the left with "0".
QString EAN13FontText(const QString &text);
// The 15-character text an EAN-13 barcode font draws; empty unless all 12 are digits.
QString EncodeEAN13FontText(const QString &digits12);

struct TQRFunctionRegistration
{
    QString Name;
    QString EnglishName; // used by the wrong-arguments text
    QString Description;
    QString ArgMask;
    QString Vendor;
    std::shared_ptr<TQREvElementFunction> Function;
};
// The functions the program adds, in registration order.
const std::vector<TQRFunctionRegistration> &RegisteredQRFunctions();

// A compiled expression with the state of its aggregates.
class TQRExpression
{
public:
    TQRExpression();
    explicit TQRExpression(const QString &text);
    ~TQRExpression();
    TQRExpression(TQRExpression &&) noexcept;
    TQRExpression &operator=(TQRExpression &&) noexcept;

    void Compile(const QString &text);
    const QString &Text() const { return FText; }
    // The parser's message when the text does not parse; empty when it does.
    const QString &ParseError() const { return FParseError; }
    bool HasAggregates() const;
    // The value under the environment (aggregates give their accumulated values).
    TQREvResult Value(const TQREvEnvironment &env) const;
    // Adds the current row to every aggregate of the expression.
    void Accumulate(const TQREvEnvironment &env);
    // Clears the aggregates.
    void Reset();

    struct Node;

private:
    QString FText;
    std::unique_ptr<Node> FRoot;
    QString FParseError;
};

// Evaluates a text once (no aggregates carried over).
TQREvResult EvaluateExpression(const QString &text, const TQREvEnvironment &env);
