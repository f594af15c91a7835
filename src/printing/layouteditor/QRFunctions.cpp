// The element functions of report expressions and their registration.
#include "QREvaluator.h"
#include "QRArguments.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "zvStringUtils.h"

#include <cmath>
#include <limits>

// ---------------------------------------------------------------- registered functions

TQREvResult TQREvElementFunction::WrongArguments(const QString &englishName)
{
    // The failure comes back as an ordinary error result rather than an exception, so a Calculate
    // method can return it directly.
    return TQREvResult::Error(QStringLiteral("Wrong arguments for %1").arg(englishName));
}

// "The integer value" of an argument: an integer as it is, other numbers truncated.
qint64 qrArgInt(const TQREvResult &a)
{
    // An integer skips the trip through double, which would lose digits above 2^53.
    if (a.Kind == TQREvResult::resInt)
        return a.intResult;
    // AsReal throws EConvertError for a string or Boolean and reads Null as 0, so callers must be
    // ready to catch.
    const double d = a.AsReal();
    // The bound sits just below the qint64 limit (about 9.22e18), since casting NaN, infinity or a
    // larger value to an integer is undefined.
    if (!std::isfinite(d) || std::abs(d) > 9.2e18)
        throw EConvertError(QStringLiteral("Invalid argument"));
    // Truncation goes toward zero: 2.7 gives 2 and -2.7 gives -2.
    return qint64(std::trunc(d));
}

// The value "as for Absolute value": an integer by its integer value, any other by its real one.
double qrArgValue(const TQREvResult &a)
{
    if (a.Kind == TQREvResult::resInt)
        return double(a.intResult);
    return a.AsReal();
}

// Text of an argument for QUOTED and the EAN-13 text.
QString qrArgText(const TQREvResult &a, bool booleanWords)
{
    const FormatSettings &fs = GetFormatSettings();
    switch (a.Kind) {
    case TQREvResult::resInt:
        return QString::number(a.intResult);
    case TQREvResult::resDouble:
    case TQREvResult::resDate:
        // A date is written as its plain serial number here, not as a calendar date.
        return FloatToStr(a.dblResult, fs);
    case TQREvResult::resCurrency:
        return FloatToStr(a.curResult.toDouble(), fs);
    case TQREvResult::resBool:
        // QUOTED passes true to get the capital forms, which match the language's own TRUE and
        // FALSE literals; the other callers pass false.
        if (booleanWords)
            return a.booResult ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return a.booResult ? QStringLiteral("True") : QStringLiteral("False");
    case TQREvResult::resNull:
        return QString();
    default:
        // Strings and errors both keep their text in strResult, so this branch serves the two of
        // them.
        return a.strResult;
    }
}

// Scales by a power of ten, rounds halves away from zero and scales back. A missing second
// argument means zero decimals, arguments past the second are ignored, and the result is a real
// number even for integer or currency input.
TQREvResult TzvRoundFunction::Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const
{
    if (args.empty())
        return WrongArguments(englishName);
    qint64 n = 0;
    double x = 0;
    // Conversion has its own try block so that an argument of the wrong type gives the
    // wrong-arguments text, while the arithmetic below reports its failures as "ERROR:" plus the
    // message.
    try {
        if (args.size() >= 2)
            n = qrArgInt(args[1]);
        x = args[0].AsReal();
    } catch (const Exception &) {
        return WrongArguments(englishName);
    }
    try {
        const double p = std::pow(10.0, double(n));
        // The check must come before llround, whose result is unspecified when the value does not
        // fit. The largest n that passes is 18.
        if (!std::isfinite(p) || p >= 9.2e18)
            throw EIntOverflow(QStringLiteral("Integer overflow"));
        const qint64 d = qint64(std::llround(p));
        // A negative n ends here: for n = -1, p is 0.1 and rounds to 0, which would otherwise be
        // the divisor of the last step.
        if (d == 0)
            throw EConvertError(QStringLiteral("Invalid floating point operation"));
        const double g = x * double(d);
        if (!std::isfinite(g) || std::abs(g) >= 9.2e18)
            throw EIntOverflow(QStringLiteral("Integer overflow"));
        // Example: x = -2.5 with n = 0 gives g = -2.5, i = -2 and f = -0.5, so i steps to -3. With
        // x = 1.25 and n = 1, g is 12.5, i becomes 13 and the result is 1.3.
        double i = std::trunc(g);
        const double f = g - i;
        if (std::abs(f) >= 0.5)
            i += g > 0 ? 1 : -1;
        return TQREvResult::Real(i / double(d));
    } catch (const Exception &e) {
        return TQREvResult::Error(QStringLiteral("ERROR:") + e.message());
    }
}

// Only the first argument is read, and the result is a real number whatever numeric kind came in.
// Null gives 0.
TQREvResult TzvABSFunction::Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const
{
    if (args.empty())
        return WrongArguments(englishName);
    try {
        return TQREvResult::Real(std::abs(qrArgValue(args[0])));
    } catch (const Exception &) {
        return WrongArguments(englishName);
    }
}

// The test is against zero, so Null and a numeric 0 both give 0 and any other number gives 1. A
// string or Boolean ends in the wrong-arguments text.
TQREvResult TzvIsNOtNullFunction::Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const
{
    if (args.empty())
        return WrongArguments(englishName);
    try {
        return TQREvResult::Int(qrArgValue(args[0]) != 0 ? 1 : 0);
    } catch (const Exception &) {
        return WrongArguments(englishName);
    }
}

TQREvResult TzvEQUALSFunction::Calculate(const std::vector<TQREvResult> &args, const QString &) const
{
    // An empty list counts as equal, where the other functions report wrong arguments.
    if (args.empty())
        return TQREvResult::Int(1);
    try {
        // The first argument is the reference for all later ones and must be numeric or Null;
        // otherwise AsReal throws and the catch below returns the error.
        const double x = qrArgValue(args[0]);
        for (size_t i = 1; i < args.size(); ++i) {
            const TQREvResult &a = args[i];
            if (a.Kind == TQREvResult::resInt) {
                // The comparison is exact, with no tolerance, and the first mismatch ends the
                // loop.
                if (x != double(a.intResult))
                    return TQREvResult::Int(0);
            } else if (a.Kind == TQREvResult::resDouble || a.Kind == TQREvResult::resCurrency ||
                       a.Kind == TQREvResult::resDate) {
                if (x != a.AsReal())
                    return TQREvResult::Int(0);
            }
        }
        return TQREvResult::Int(1);
    } catch (const Exception &e) {
        return TQREvResult::Error(QStringLiteral("ERROR:") + e.message());
    }
}

TQREvResult TzvQuotedFunction::Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const
{
    if (args.size() != 1)
        return WrongArguments(englishName);
    try {
        return TQREvResult::Str(QuoteString(qrArgText(args[0], true)));
    } catch (const Exception &e) {
        return TQREvResult::Error(QStringLiteral("ERROR :") + e.message());
    }
}

// The arguments are the format, the value and an optional text for a zero value.
TQREvResult TzvFormatDateTimeFunction::Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const
{
    if (args.size() != 2 && args.size() != 3)
        return WrongArguments(englishName);
    try {
        const QString format = qrArgText(args[0], false);
        const double value = args[1].AsReal();
        const QString nullStr = args.size() == 3 ? qrArgText(args[2], false) : QString();
        // Null also reads as 0 through AsReal, so an empty date field prints the replacement text,
        // or nothing when none was given, and the formatter is not called.
        if (value == 0)
            return TQREvResult::Str(nullStr);
        return TQREvResult::Str(zvFormatDateTime(format, value, QString(), QChar(), GetFormatSettings()));
    } catch (const Exception &e) {
        return TQREvResult::Error(QStringLiteral("ERROR :") + e.message());
    }
}

QString EAN13FontText(const QString &text)
{
    // A full 13-digit code loses its last digit here, and EncodeEAN13FontText computes it again.
    // Short text is padded, so "123" becomes "000000000123" and empty text becomes twelve zeros.
    return text.left(12).rightJustified(12, QLatin1Char('0'));
}

QString EncodeEAN13FontText(const QString &digits12)
{
    if (digits12.size() != 12)
        return QString();
    int d[12];
    for (int i = 0; i < 12; ++i) {
        const QChar c = digits12[i];
        // Besides rejecting letters, this keeps each d[i] within 0 to 9, which the parity lookup
        // relies on for its index.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
        d[i] = c.unicode() - '0';
    }
    int even = 0, odd = 0;
    for (int i = 0; i < 12; ++i)
        ((i + 1) % 2 == 0 ? even : odd) += d[i];
    // Positions count from 1 and even ones weigh 3. For 123456789012, even is 22 and odd is 26, so
    // the sum is 92 and the check digit 8. The outer % 10 turns 10 into 0 when the sum is a
    // multiple of ten.
    const int check = (10 - (3 * even + odd) % 10) % 10;
    static const char *const parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                           "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
    QString out;
    out += QChar(u'0' + d[0]);
    // The first digit selects the parity row, and each letter in it picks the character range for
    // one of the next six digits: A to J or K to T. The whole text for 123456789012 is
    // "1CDOFQR*ijabci+".
    for (int i = 1; i <= 6; ++i)
        out += QChar((parity[d[0]][i - 1] == 'A' ? u'A' : u'K') + d[i]);
    out += QLatin1Char('*');
    for (int i = 7; i <= 11; ++i)
        out += QChar(u'a' + d[i]);
    out += QChar(u'a' + check);
    out += QLatin1Char('+');
    return out;
}

TQREvResult TzvCodage_CB_Function::Calculate(const std::vector<TQREvResult> &args, const QString &englishName) const
{
    if (args.size() != 1)
        return WrongArguments(englishName);
    try {
        return TQREvResult::Str(EncodeEAN13FontText(EAN13FontText(qrArgText(args[0], false))));
    } catch (const Exception &e) {
        return TQREvResult::Error(QStringLiteral("ERROR :") + e.message());
    }
}

const std::vector<TQRFunctionRegistration> &RegisteredQRFunctions()
{
    // Built once, on the first call, so the returned reference stays valid and the order is fixed.
    static const std::vector<TQRFunctionRegistration> list = [] {
        auto round = std::make_shared<TzvRoundFunction>();
        auto abs = std::make_shared<TzvABSFunction>();
        auto notNull = std::make_shared<TzvIsNOtNullFunction>();
        auto equals = std::make_shared<TzvEQUALSFunction>();
        auto quoted = std::make_shared<TzvQuotedFunction>();
        const QString drontex = QStringLiteral("Drontex");
        // The Russian and English names of a function share one object, which works because
        // Calculate is const and the classes hold no state. Both carry the same EnglishName, so a
        // bad call of ОКРУГЛ reports "Wrong arguments for ROUND". Calculate is not given ArgMask,
        // so each function checks its own argument count.
        return std::vector<TQRFunctionRegistration>{
            {QStringLiteral("ROUND"), QStringLiteral("ROUND"),
             QStringLiteral("ROUND(<Exp>[,<n>])|Округление <expr> до <n> -(0-по умолчанию)"), QStringLiteral("2NN"), drontex, round},
            {QStringLiteral("ОКРУГЛ"), QStringLiteral("ROUND"),
             QStringLiteral("ОКРУГЛ(<Exp>[,<n>])|Округление <expr> до <n> -(0-по умолчанию)"), QStringLiteral("2NN"), drontex, round},
            {QStringLiteral("ABS"), QStringLiteral("ABS"), QStringLiteral("ABS(<Exp>)|АБСОЛЮТНОЕ ЗНАЧЕНИЕ <expr>"),
             QStringLiteral("2N"), drontex, abs},
            {QStringLiteral("ISNOTNULL"), QStringLiteral("ISNOTNULL"), QStringLiteral("ISNOTNULL(<Exp>)|=1,если не нуль, иначе =0"),
             QStringLiteral("2N"), drontex, notNull},
            {QStringLiteral("НЕНУЛЬ"), QStringLiteral("ISNOTNULL"), QStringLiteral("НЕНУЛЬ(<Exp>)|=1,если не нуль, иначе =0"),
             QStringLiteral("2N"), drontex, notNull},
            {QStringLiteral("EQUALS"), QStringLiteral("EQUALS"), QStringLiteral("EQUALS(<Exp>,<Exp>[,..])|=1,если равны, иначе =0"),
             QStringLiteral("2NN"), drontex, equals},
            {QStringLiteral("РАВНЫ"), QStringLiteral("EQUALS"), QStringLiteral("РАВНЫ(<Exp>,<Exp>[,..])|=1,если равны, иначе =0"),
             QStringLiteral("2NN"), drontex, equals},
            {QStringLiteral("QUOTED"), QStringLiteral("QUOTED"),
             QStringLiteral("QUOTED(<EXP>)|Взять <EXP> в кавычки - результат-строка"), QStringLiteral("7S"), drontex, quoted},
            {QStringLiteral("КАВЫЧКИ"), QStringLiteral("QUOTED"),
             QStringLiteral("КАВЫЧКИ(<EXP>)|Взять <EXP> в кавычки - результат-строка"), QStringLiteral("7S"), drontex, quoted},
            {QStringLiteral("zvFormatDateTime"), QStringLiteral("zvFormatDateTime"),
             QStringLiteral("zvFormatDateTime(<FORMAT>,<VALUE> [,<NULLSTR>]|Форматировать дату/время с контролем нулевого значения"),
             QStringLiteral("3SNS"), drontex, std::make_shared<TzvFormatDateTimeFunction>()},
            {QStringLiteral("GZCODEEAN13_A"), QStringLiteral("GZCodeEAN13_A"),
             QStringLiteral("GZCodeEAN13_A(<Barcode>)|Returns Code String for barcode Code EAN13"), QStringLiteral("7S"),
             QStringLiteral("String"), std::make_shared<TzvCodage_CB_Function>()},
        };
    }();
    return list;
}
