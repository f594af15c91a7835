// The formatting unit's Format: a format string with its arguments (%d, %s, %.2f …).
#include "Formatting.h"
#include "Exceptions.h"
#include "FormattingPrivate.h"

#include <cmath>

using namespace formatting_detail;

namespace {

// Being noreturn, it lets the default branches of the functions below end without a value. Format
// passes the single specifier, not the whole format string, so the message points at the faulty
// part.
[[noreturn]] void formatError(const QString &format)
{
    throw EConvertError(QStringLiteral("Формат '%1' неверен или несовместим с аргументом").arg(format));
}

// The argument as an integer for d, u, x: integers and Booleans only, as the platform takes them.
qint64 formatInteger(const Variant &v, const QString &format)
{
    switch (v.type()) {
    case Variant::Int32:
    case Variant::Int64:
        return v.toInt64();
    case Variant::Bool:
        return v.toBool() ? 1 : 0;
    default:
        formatError(format);
    }
}

double formatFloatArg(const Variant &v, const QString &format)
{
    // Integers are accepted for the floating-point letters, but the reverse does not hold:
    // formatInteger refuses a Double. Booleans and strings are refused here.
    switch (v.type()) {
    case Variant::Int32:
    case Variant::Int64:
    case Variant::Double:
    case Variant::CurrencyT:
    case Variant::DateTimeT:
        return v.toDouble();
    default:
        formatError(format);
    }
}

QString fixedText(double v, int decimals, bool thousands, const FormatSettings &fs)
{
    // NaN, infinities and magnitudes from 1e18 up take FloatToStr's text, the same bound
    // FormatFloat uses.
    if (std::isnan(v) || std::isinf(v) || std::fabs(v) >= 1e18)
        return FloatToStr(v, fs);
    // The work is left to the FormatFloat patterns: two decimals give 0.00, or #,##0.00 with
    // thousands. A value that rounds to zero thereby loses its minus, so -0.001 prints as 0.00
    // with a decimal point set.
    QString pattern = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return formatDecimal(pattern, decimalOf(v, 15), fs);
}

// d.ddd…E+ddd with `digits` significant digits (the exponent has at least three digits).
QString scientificText(double v, int digits, const FormatSettings &fs)
{
    if (std::isnan(v) || std::isinf(v))
        return FloatToStr(v, fs);
    // At least one digit is needed because the call below asks for digits - 1 decimals.
    digits = std::clamp(digits, 1, 18);
    QString s = QString::number(v, 'e', digits - 1); // "-d.dddde+XX"
    int e = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(e);
    int exp = s.mid(e + 1).toInt();
    mant.replace(QLatin1Char('.'), fs.DecimalSeparator);
    // The exponent's sign is written even when positive: 1234.5 with three digits gives 1.23E+003.
    QString expText = QString::number(std::abs(exp)).rightJustified(3, QLatin1Char('0'));
    return mant + QLatin1Char('E') + (exp < 0 ? QLatin1Char('-') : QLatin1Char('+')) + expText;
}

QString generalFormatText(double v, int digits, const FormatSettings &fs)
{
    if (std::isnan(v) || std::isinf(v))
        return FloatToStr(v, fs);
    // Digits also sets where generalText changes to an exponent: 1234.5 with three digits has four
    // whole digits, more than three, and gives 1.23E3.
    digits = std::clamp(digits, 1, 15);
    return generalText(decimalOf(v, digits), digits, fs.DecimalSeparator);
}

} // namespace

// Copies plain text and expands each specifier in the order index, minus, width, precision,
// letter. The argument position carries over between specifiers: after %1:s the next plain one
// takes argument 2. Arguments left over are ignored; a missing one throws.
QString Format(const QString &format, const std::vector<Variant> &args, const FormatSettings &fs)
{
    QString out;
    size_t argIndex = 0;
    const int n = int(format.size());
    // Shared by values and "*", so a star uses up an argument before the value does: %*.*f with 8,
    // 2, 3.14159 gives 3.14 padded to eight characters.
    auto nextArg = [&](const QString &spec) -> const Variant & {
        if (argIndex >= args.size())
            throw EConvertError(QStringLiteral("Нет аргумента для формата '%1'").arg(spec));
        return args[argIndex++];
    };
    int i = 0;
    while (i < n) {
        QChar ch = format[i];
        if (ch != QLatin1Char('%')) {
            out += ch;
            ++i;
            continue;
        }
        const int start = i++;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Evaluated when called, so the text runs from the percent sign to wherever i stands by
        // then, clipped to the end of the format.
        auto specText = [&]() { return format.mid(start, std::min(i + 1, n) - start); };
        // a number or "*"; -1 when absent
        auto readNumber = [&]() -> int {
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                const Variant &a = nextArg(specText());
                if (!a.isOrdinal())
                    formatError(specText());
                return int(a.toInt64());
            }
            if (i >= n || !format[i].isDigit())
                return -1;
            qint64 v = 0;
            while (i < n && format[i].isDigit()) {
                v = v * 10 + format[i].digitValue();
                // Checked after each digit, so v cannot overflow and a literal width or precision
                // cannot exceed 100000.
                if (v > 100000)
                    formatError(specText());
                ++i;
            }
            return int(v);
        };
        // The first number may be an index or a width; only the colon after it tells. In %2:8d the
        // 2 is the index and the 8 is read later as the width, while in %8d the 8 is already the
        // width.
        int number = readNumber();
        if (i < n && format[i] == QLatin1Char(':')) {
            // A colon without a number before it means argument 0.
            if (number < 0)
                number = 0;
            argIndex = size_t(number);
            ++i;
            // Marks the width as unread, so that the minus and width after an index are still
            // looked for.
            number = -1;
        }
        bool left = false;
        if (number < 0 && i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = number >= 0 ? number : readNumber();
        // -1 means not given and lets each letter choose its own default. A point without digits
        // counts as precision 0.
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            precision = readNumber();
            if (precision < 0)
                precision = 0;
        }
        if (i >= n)
            formatError(format.mid(start));
        const QChar type = format[i].toLower();
        const QString spec = format.mid(start, i + 1 - start);
        ++i;
        // Taken after any stars, and before the letter is checked, so an unknown letter with no
        // argument left reports the missing argument.
        const Variant &arg = nextArg(spec);
        QString text;
        switch (type.unicode()) {
        case 'd': {
            qint64 v = formatInteger(arg, spec);
            // Negating as unsigned also handles the lowest 64-bit value, whose magnitude does not
            // fit qint64.
            QString digits = QString::number(v < 0 ? quint64(0) - quint64(v) : quint64(v));
            // For integers the precision is a minimum digit count, with the sign outside it: %.5d
            // of -42 gives -00042.
            if (precision > int(digits.size()))
                digits = digits.rightJustified(precision, QLatin1Char('0'));
            text = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'u': {
            qint64 v = formatInteger(arg, spec);
            // a negative 32-bit value reads as its unsigned 32-bit pattern, as on the platform
            quint64 u = arg.type() == Variant::Int32 || (v >= INT32_MIN && v < 0) ? quint64(quint32(qint32(v))) : quint64(v);
            text = QString::number(u);
            if (precision > int(text.size()))
                text = text.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        case 'x': {
            qint64 v = formatInteger(arg, spec);
            // Here the argument's type decides the width: an Int32 of -1 gives FFFFFFFF, an Int64
            // of -1 gives sixteen F's.
            quint64 u = arg.type() != Variant::Int64 && v >= INT32_MIN && v <= UINT32_MAX ? quint64(quint32(v)) : quint64(v);
            text = QString::number(u, 16).toUpper();
            if (precision > int(text.size()))
                text = text.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        case 'e':
            // For e and g the precision counts significant digits, 15 by default; for f and n it
            // counts decimals, 2 by default and 18 at most.
            text = scientificText(formatFloatArg(arg, spec), precision < 0 ? 15 : precision, fs);
            break;
        case 'f':
            text = fixedText(formatFloatArg(arg, spec), precision < 0 ? 2 : std::min(precision, 18), false, fs);
            break;
        case 'n':
            text = fixedText(formatFloatArg(arg, spec), precision < 0 ? 2 : std::min(precision, 18), true, fs);
            break;
        case 'g':
            text = generalFormatText(formatFloatArg(arg, spec), precision < 0 ? 15 : precision, fs);
            break;
        case 'm': {
            double v = formatFloatArg(arg, spec);
            // A Currency argument is taken as it is, without a detour through double. Its values
            // have four decimals, hence the cap of 4 below.
            Currency c = arg.type() == Variant::CurrencyT ? arg.toCurrency() : Currency::fromDouble(v);
            text = CurrToStrF(c, precision < 0 ? fs.CurrencyDecimals : std::min(precision, 4), fs);
            break;
        }
        case 's':
            // An array has no single text and is refused; other types go through toString, and a
            // precision then cuts the text: %.3s of abcdef gives abc.
            if (arg.isArray())
                formatError(spec);
            text = arg.toString();
            if (precision >= 0 && precision < int(text.size()))
                text.truncate(precision);
            break;
        default:
            formatError(spec);
        }
        // Width only pads and does not cut: %6.2f of 3.14159 gets two leading blanks, while a
        // longer text stays whole.
        if (width > int(text.size()))
            text = left ? text.leftJustified(width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
        out += text;
    }
    return out;
}
