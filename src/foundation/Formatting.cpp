// The formatting unit: numbers (FloatToStr, FormatFloat, CurrToStrF, the number parsers); dates
// are in FormattingDates.cpp, Format in FormatStrings.cpp.
#include "Formatting.h"
#include "Exceptions.h"
#include "FormattingPrivate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace formatting_detail {

void trimZeros(Decimal &d)
{
    int n = d.digits.size();
    while (n > 0 && d.digits[n - 1] == QLatin1Char('0'))
        --n;
    d.digits.truncate(n);
    int lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == QLatin1Char('0'))
        ++lead;
    if (lead) {
        d.digits.remove(0, lead);
        d.exp -= lead;
    }
    if (d.digits.isEmpty())
        d.exp = 0;
}

// Keeps the first `count` digits, rounding half away from zero.
void roundDigits(Decimal &d, int count)
{
    if (count >= d.digits.size())
        return;
    if (count < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    bool up = d.digits[count] >= QLatin1Char('5');
    d.digits.truncate(count);
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[i] == QLatin1Char('9')) {
            d.digits[i] = QLatin1Char('0');
            --i;
        }
        if (i >= 0) {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        } else {
            d.digits.prepend(QLatin1Char('1'));
            d.exp += 1;
        }
    }
    trimZeros(d);
}

// Rounds to `decimals` digits after the decimal point.
void roundDecimals(Decimal &d, int decimals)
{
    if (!d.isZero())
        roundDigits(d, d.exp + decimals);
}

// The digits of a positive value's shortest round-trip text, without trailing zeros, and the
// exponent that puts the point after digit `exp`; false when that text has more than fifteen
// significant digits.
static bool shortestDigits(double a, char (&digits)[24], int &n, int &exp)
{
    // Most values are short decimals (prices, quantities): a whole number r below 1e15 with
    // r / 10^k == a, the division rounded as the reading of "r E-k" is. Decimals of at most
    // fifteen significant digits read as distinct doubles, so r's digits are the shortest
    // text's, and r needs no printing of the double. (The division must round to nearest.)
    static constexpr double tens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    for (int k = std::fegetround() == FE_TONEAREST ? 0 : 7; k < 7; ++k) {
        const double r = std::nearbyint(a * tens[k]);
        if (r >= 1e15)
            break;
        if (r >= 1 && r / tens[k] == a) {
            char text[24];
            const auto end = std::to_chars(text, text + sizeof text, quint64(r)).ptr;
            n = int(end - text);
            exp = n - k;
            std::memcpy(digits, text, size_t(n));
            while (n > 0 && digits[n - 1] == '0')
                --n;
            return true;
        }
    }
    char text[40];
    const auto r = std::to_chars(text, text + sizeof text, a, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    n = 0;
    const char *p = text;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') {
            if (n == 15)
                return false;
            digits[n++] = *p;
        }
    // "e+XX" or "e-XXX"
    int e10 = 0;
    const bool minusExp = p + 1 < r.ptr && p[1] == '-';
    for (const char *q = p + 2; q < r.ptr; ++q)
        e10 = e10 * 10 + (*q - '0');
    exp = (minusExp ? -e10 : e10) + 1;
    while (n > 0 && digits[n - 1] == '0')
        --n;
    return true;
}

// The value's `precision` significant digits, correctly rounded from its binary form.
// Fifteen digits of a normal double whose shortest round-trip text has at most fifteen
// significant digits are that text's digits: a double's 15-digit decimals lie more than four
// units in the last place apart, and the shortest text is within one of the value, so it is the
// nearest 15-digit decimal. Other values are printed to the precision.
Decimal decimalOf(double v, int precision)
{
    char digits[24];
    int n = 0, exp = 0;
    if (precision == 15 && std::isnormal(v) && shortestDigits(std::fabs(v), digits, n, exp)) {
        Decimal d;
        d.negative = v < 0;
        d.digits = QString::fromLatin1(digits, n);
        d.exp = exp;
        return d;
    }
    return decimalOfPrinted(v, precision);
}

Decimal decimalOfPrinted(double v, int precision)
{
    Decimal d;
    d.negative = std::signbit(v) && v != 0;
    if (v == 0)
        return d;
    QString s = QString::number(std::fabs(v), 'e', precision - 1); // "d.ddddde+XX"
    int e = s.indexOf(QLatin1Char('e'));
    d.digits = s.left(e).remove(QLatin1Char('.'));
    d.exp = s.mid(e + 1).toInt() + 1;
    trimZeros(d);
    return d;
}

Decimal decimalOf(Currency c)
{
    Decimal d;
    int64_t raw = c.raw();
    d.negative = raw < 0;
    uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    if (mag == 0)
        return d;
    d.digits = QString::number(mag);
    d.exp = d.digits.size() - 4;
    trimZeros(d);
    return d;
}

// Whole part digits ("" for zero) and `decimals` fraction digits of a rounded decimal.
QString wholeDigits(const Decimal &d)
{
    QString s;
    for (int i = 0; i < d.exp; ++i)
        s += d.at(i);
    return s;
}

QString fractionDigits(const Decimal &d, int decimals)
{
    QString s;
    for (int j = 0; j < decimals; ++j)
        s += d.at(d.exp + j);
    return s;
}

// Digits grouped by three from the right.
QString grouped(const QString &digits, QChar sep)
{
    if (sep.isNull())
        return digits;
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        out += digits[i];
        int place = digits.size() - 1 - i;
        if (place > 0 && place % 3 == 0)
            out += sep;
    }
    return out;
}

// Fixed text: grouped whole part (at least "0"), then the decimal separator and `decimals`
// digits when decimals > 0.
QString fixedText(Decimal d, int decimals, QChar thousandSep, QChar decimalSep)
{
    roundDecimals(d, decimals);
    QString whole = wholeDigits(d);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString s = grouped(whole, thousandSep);
    if (decimals > 0) {
        if (!decimalSep.isNull())
            s += decimalSep;
        s += fractionDigits(d, decimals);
    }
    return s;
}

// General format with `precision` significant digits.
QString generalText(const Decimal &d, int precision, QChar decimalSep)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString s;
    if (d.negative)
        s += QLatin1Char('-');
    if (d.exp > precision || d.exp < -3) {
        s += d.digits[0];
        if (d.digits.size() > 1)
            s += decimalSep + d.digits.mid(1);
        s += QLatin1Char('E');
        s += QString::number(d.exp - 1);
        return s;
    }
    if (d.exp <= 0) {
        s += QLatin1Char('0');
        s += decimalSep;
        s += QString(-d.exp, QLatin1Char('0'));
        s += d.digits;
        return s;
    }
    // the whole digits (zeros past the last digit), then the rest after the separator
    const qsizetype n = d.digits.size();
    s.reserve(s.size() + std::max<qsizetype>(n, d.exp) + 1);
    s += QStringView(d.digits).left(std::min<qsizetype>(n, d.exp));
    for (qsizetype i = n; i < d.exp; ++i)
        s += QLatin1Char('0');
    if (n > d.exp) {
        s += decimalSep;
        s += QStringView(d.digits).mid(d.exp);
    }
    return s;
}

// ---------------------------------------------------------------------------------------
// FormatFloat sections

struct Section
{
    QString text;
    int digitCount = 0;   // all "0" and "#" placeholders
    int decimalIndex = 0; // placeholders before the decimal point
    int mandatoryInt = 0; // whole digits always written
    int mandatoryDec = 0; // decimals always written
    bool thousandSep = false;
    bool scientific = false;
};

// Index just past a quoted literal starting at i (the quote itself).
int skipQuoted(const QString &f, int i)
{
    QChar q = f[i];
    ++i;
    while (i < f.size() && f[i] != q)
        ++i;
    return i < f.size() ? i + 1 : i;
}

bool isExponentAt(const QString &f, int i)
{
    return (f[i] == QLatin1Char('E') || f[i] == QLatin1Char('e')) && i + 1 < f.size() &&
           (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'));
}

QStringList splitSections(const QString &format)
{
    QStringList list;
    int start = 0;
    int i = 0;
    while (i < format.size()) {
        QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = skipQuoted(format, i);
            continue;
        }
        if (c == QLatin1Char(';')) {
            list << format.mid(start, i - start);
            start = i + 1;
        }
        ++i;
    }
    list << format.mid(start);
    return list;
}

Section scanSection(const QString &text)
{
    Section s;
    s.text = text;
    int decimalIndex = -1;
    int firstZero = -1;
    int lastZero = -1;
    int i = 0;
    while (i < text.size()) {
        QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = skipQuoted(text, i);
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (c == QLatin1Char('0')) {
                if (firstZero < 0)
                    firstZero = s.digitCount;
                lastZero = s.digitCount + 1;
            }
            ++s.digitCount;
        } else if (c == QLatin1Char('.')) {
            if (decimalIndex < 0)
                decimalIndex = s.digitCount;
        } else if (c == QLatin1Char(',')) {
            s.thousandSep = true;
        } else if (isExponentAt(text, i)) {
            s.scientific = true;
            i += 2;
            while (i < text.size() && text[i] == QLatin1Char('0'))
                ++i;
            continue;
        }
        ++i;
    }
    s.decimalIndex = decimalIndex < 0 ? s.digitCount : decimalIndex;
    s.mandatoryInt = firstZero >= 0 && firstZero < s.decimalIndex ? s.decimalIndex - firstZero : 0;
    s.mandatoryDec = lastZero > s.decimalIndex ? lastZero - s.decimalIndex : 0;
    return s;
}

// The digits a section shows for a magnitude: whole part, decimals and exponent.
struct Shown
{
    QString whole;    // no leading zeros; "" when the whole part is zero
    QString fraction; // decimals to write (trailing zeros beyond the mandatory ones dropped)
    int exponent = 0;
    bool zero = true;
};

Shown shownDigits(const Section &s, Decimal d)
{
    Shown r;
    int decimals = s.digitCount - s.decimalIndex;
    if (s.scientific) {
        roundDigits(d, s.digitCount > 0 ? s.digitCount : 1);
        r.zero = d.isZero();
        if (!r.zero) {
            r.exponent = d.exp - s.decimalIndex;
            for (int i = 0; i < s.decimalIndex; ++i)
                r.whole += d.at(i);
            while (r.whole.startsWith(QLatin1Char('0')))
                r.whole.remove(0, 1);
            for (int j = 0; j < decimals; ++j)
                r.fraction += d.at(s.decimalIndex + j);
        } else {
            r.fraction = QString(decimals, QLatin1Char('0'));
        }
    } else {
        roundDecimals(d, decimals);
        r.zero = d.isZero();
        r.whole = wholeDigits(d);
        r.fraction = fractionDigits(d, decimals);
    }
    int keep = r.fraction.size();
    while (keep > s.mandatoryDec && r.fraction[keep - 1] == QLatin1Char('0'))
        --keep;
    r.fraction.truncate(keep);
    return r;
}

QString applySection(const Section &s, const Shown &v, bool minus, const FormatSettings &fs)
{
    QString out;
    if (minus)
        out += QLatin1Char('-');
    const QString &f = s.text;
    const int P = s.decimalIndex;
    const int L = v.whole.size();
    int intIndex = 0;  // integer placeholders met
    int fracIndex = 0; // fraction placeholders met
    // A section without any digit placeholder is a text of its own ("Да;;Нет"): no digits.
    bool wholeDone = s.digitCount == 0;
    bool pointSeen = false;

    auto putWholeDigit = [&](QChar c, int place) {
        out += c;
        if (s.thousandSep && place > 0 && place % 3 == 0 && !fs.ThousandSeparator.isNull())
            out += fs.ThousandSeparator;
    };
    // Digits the placeholders before the decimal point have no room for.
    auto putExcess = [&]() {
        if (wholeDone)
            return;
        wholeDone = true;
        for (int i = 0; i < L - P; ++i)
            putWholeDigit(v.whole[i], L - 1 - i);
    };
    auto putDecimalPoint = [&]() {
        putExcess();
        if (!v.fraction.isEmpty() && !fs.DecimalSeparator.isNull())
            out += fs.DecimalSeparator;
    };

    int i = 0;
    while (i < f.size()) {
        QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = skipQuoted(f, i);
            int len = end - i - 2;
            if (end <= f.size() && end > i + 1 && f[end - 1] == c)
                out += f.mid(i + 1, len);
            else
                out += f.mid(i + 1); // unterminated literal runs to the end
            i = end;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (intIndex < P) {
                int k = intIndex++;
                if (k == 0)
                    putExcess();
                int place = P - 1 - k;
                if (place < L)
                    putWholeDigit(v.whole[L - 1 - place], place);
                else if (place < s.mandatoryInt)
                    putWholeDigit(QLatin1Char('0'), place);
            } else {
                if (!pointSeen) {
                    pointSeen = true;
                    putDecimalPoint();
                }
                if (fracIndex < v.fraction.size())
                    out += v.fraction[fracIndex];
                ++fracIndex;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('.')) {
            if (!pointSeen && intIndex >= P) {
                pointSeen = true;
                putDecimalPoint();
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char(',')) {
            ++i;
            continue;
        }
        if (s.scientific && isExponentAt(f, i)) {
            putExcess();
            out += c;
            int e = v.exponent;
            if (e < 0)
                out += QLatin1Char('-');
            else if (f[i + 1] == QLatin1Char('+'))
                out += QLatin1Char('+');
            i += 2;
            int zeros = 0;
            while (i < f.size() && f[i] == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            out += QStringLiteral("%1").arg(std::abs(e), std::min(zeros, 4), 10, QLatin1Char('0'));
            continue;
        }
        out += c;
        ++i;
    }
    putExcess();
    return out;
}

QString formatDecimal(const QString &format, const Decimal &value, const FormatSettings &fs)
{
    QStringList sections = splitSections(format);
    auto pick = [&](int index) -> int {
        return index < sections.size() && !sections[index].isEmpty() ? index : 0;
    };
    Decimal magnitude = value;
    magnitude.negative = false;
    int index = value.isZero() ? 2 : value.negative ? 1 : 0;
    int used = pick(index);
    Section sec = scanSection(sections[used]);
    Shown shown = shownDigits(sec, magnitude);
    if (shown.zero && index != 2) {
        // Rounded to zero: the zero section, without a sign.
        index = 2;
        used = pick(index);
        sec = scanSection(sections[used]);
        shown = shownDigits(sec, Decimal());
    }
    bool minus = index == 1 && used == 0;
    return applySection(sec, shown, minus, fs);
}

// The parts of a number text: sign, mantissa digits, where the decimal point falls among
// them, and the exponent. Blanks may surround the number; nothing else may.
struct NumberText
{
    bool negative = false;
    QString digits;  // mantissa digits, point removed
    int pointPos = 0; // digits before the decimal point
    int exponent = 0;
};

bool scanNumberText(const QString &s, QChar decimalSep, NumberText &n)
{
    int i = 0;
    const int size = s.size();
    auto isDigit = [&](int k) { return k < size && s[k].unicode() >= '0' && s[k].unicode() <= '9'; };
    while (i < size && s[i] == QLatin1Char(' '))
        ++i;
    if (i < size && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        n.negative = s[i] == QLatin1Char('-');
        ++i;
    }
    while (isDigit(i))
        n.digits += s[i++];
    n.pointPos = n.digits.size();
    if (i < size && s[i] == decimalSep) {
        ++i;
        while (isDigit(i))
            n.digits += s[i++];
    }
    if (n.digits.isEmpty())
        return false;
    if (i < size && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e'))) {
        ++i;
        bool negExp = false;
        if (i < size && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            negExp = s[i] == QLatin1Char('-');
            ++i;
        }
        if (!isDigit(i))
            return false;
        long long e = 0;
        while (isDigit(i)) {
            if (e < 100000)
                e = e * 10 + (s[i].unicode() - '0');
            ++i;
        }
        n.exponent = int(negExp ? -e : e);
    }
    while (i < size && s[i] == QLatin1Char(' '))
        ++i;
    return i == size;
}

bool parseInteger(const QString &s, qint64 &out, bool wide)
{
    {
        // The common text first: an optional sign and at most 18 decimal digits, nothing else
        // (too few digits to overflow 64 bits); anything else takes the general reading below.
        const char16_t *c = QStringView(s).utf16();
        const qsizetype n = s.size();
        const qsizetype from = n > 0 && (c[0] == u'-' || c[0] == u'+') ? 1 : 0;
        if (n > from && n - from <= 18) {
            quint64 v = 0;
            qsizetype k = from;
            for (; k < n; ++k) {
                const unsigned digit = unsigned(c[k]) - u'0';
                if (digit > 9)
                    break;
                v = v * 10 + digit;
            }
            if (k == n) {
                const bool neg = c[0] == u'-';
                if (v > quint64(wide ? INT64_MAX : INT32_MAX) + (neg ? 1 : 0))
                    return false;
                out = neg ? qint64(0 - v) : qint64(v);
                return true;
            }
        }
    }
    int i = 0;
    const int size = s.size();
    while (i < size && s[i] == QLatin1Char(' '))
        ++i;
    bool neg = false;
    if (i < size && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < size && (s[i] == QLatin1Char('$') || s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < size && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= size)
        return false;
    unsigned __int128 v = 0;
    const unsigned __int128 hexLimit = wide ? 0xFFFFFFFFFFFFFFFFull : 0xFFFFFFFFull;
    for (; i < size; ++i) {
        char16_t c = s[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + digit;
        if (hex ? v > hexLimit : v > (unsigned __int128)(wide ? INT64_MAX : INT32_MAX) + 1)
            return false;
    }
    if (hex) {
        // Hexadecimal fills the whole width: $FFFFFFFF is -1 for 32 bits.
        qint64 r = wide ? qint64(uint64_t(v)) : qint64(int32_t(uint32_t(v)));
        out = neg ? qint64(0 - uint64_t(r)) : r;
        return true;
    }
    const unsigned __int128 max = wide ? (unsigned __int128)INT64_MAX : (unsigned __int128)INT32_MAX;
    if (v > max + (neg ? 1 : 0))
        return false;
    out = neg ? qint64(-(__int128)v) : qint64(v);
    return true;
}

[[noreturn]] void convertError(const char *what, const QString &s)
{
    throw EConvertError(QStringLiteral("'%1' %2").arg(s, QString::fromUtf8(what)));
}

// Reads a format of the plain fixed kind, "#"s, then "0"s, then optionally "." and "0"s ("0",
// "0.00", "#0.0000"): Whole gets the zeros before the point, Decimals those after it.
bool plainFixedFormat(const QString &f, int &whole, int &decimals)
{
    const int n = int(f.size());
    int i = 0;
    while (i < n && f[i] == QLatin1Char('#'))
        ++i;
    whole = 0;
    while (i < n && f[i] == QLatin1Char('0')) {
        ++i;
        ++whole;
    }
    decimals = 0;
    if (i < n && f[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && f[i] == QLatin1Char('0')) {
            ++i;
            ++decimals;
        }
        if (decimals == 0)
            return false;
    }
    return whole > 0 && i == n && decimals <= 15;
}

// FormatFloat of a plain fixed format without the general machinery. It serves values whose
// shortest round-trip text has at most 15 significant digits: a double's 15-digit decimals lie
// more than four units in the last place apart, so those digits are exactly the value's
// correctly rounded 15 digits the general path starts from, and the rounding to the decimals
// below is the general one (half away from zero). Anything else answers false.
bool plainFixedText(double value, int whole, int decimals, const FormatSettings &fs, QString &out)
{
    const double a = std::fabs(value);
    if (!(a < 1e15))
        return false;
    char digits[24];
    int n = 0, exp = 0;
    if (a != 0 && !shortestDigits(a, digits, n, exp))
        return false;
    // Rounded to Decimals places, half away from zero.
    const int keep = exp + decimals;
    if (keep < n) {
        if (keep < 0) {
            n = 0;
        } else {
            const bool up = digits[keep] >= '5';
            n = keep;
            if (up) {
                int i = n - 1;
                while (i >= 0 && digits[i] == '9')
                    --i;
                if (i >= 0) {
                    ++digits[i];
                    n = i + 1;
                } else {
                    digits[0] = '1';
                    n = 1;
                    ++exp;
                }
            }
            while (n > 0 && digits[n - 1] == '0')
                --n;
        }
    }
    const bool zero = n == 0;
    auto at = [&](int i) { return QLatin1Char(!zero && i >= 0 && i < n ? digits[i] : '0'); };
    const int wholeDigits = zero ? 0 : std::max(exp, 0);
    out.clear();
    out.reserve(std::max(wholeDigits, whole) + decimals + 2);
    if (value < 0 && !zero)
        out += QLatin1Char('-');
    for (int i = wholeDigits; i < whole; ++i)
        out += QLatin1Char('0');
    for (int i = 0; i < wholeDigits; ++i)
        out += at(i);
    if (decimals > 0 && !fs.DecimalSeparator.isNull())
        out += fs.DecimalSeparator;
    for (int j = 0; j < decimals; ++j)
        out += at(exp + j);
    return true;
}

} // namespace formatting_detail

using namespace formatting_detail;

// ---------------------------------------------------------------------------------------

QString FloatToStr(double v, const FormatSettings &fs)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The text generalText gives, written straight from the shortest digits where decimalOf
    // would take them: no Decimal and no intermediate strings for the common values.
    char digits[24];
    int n = 0, exp = 0;
    if (!std::isnormal(v) || !shortestDigits(std::fabs(v), digits, n, exp))
        return generalText(decimalOf(v, 15), 15, fs.DecimalSeparator);
    char16_t out[48];
    int k = 0;
    const char16_t sep = fs.DecimalSeparator.unicode();
    if (v < 0)
        out[k++] = u'-';
    if (exp > 15 || exp < -3) {
        out[k++] = char16_t(digits[0]);
        if (n > 1) {
            out[k++] = sep;
            for (int i = 1; i < n; ++i)
                out[k++] = char16_t(digits[i]);
        }
        out[k++] = u'E';
        char e[8];
        const auto end = std::to_chars(e, e + sizeof e, exp - 1).ptr;
        for (const char *p = e; p < end; ++p)
            out[k++] = char16_t(*p);
    } else if (exp <= 0) {
        out[k++] = u'0';
        out[k++] = sep;
        for (int i = 0; i < -exp; ++i)
            out[k++] = u'0';
        for (int i = 0; i < n; ++i)
            out[k++] = char16_t(digits[i]);
    } else {
        for (int i = 0; i < std::min(n, exp); ++i)
            out[k++] = char16_t(digits[i]);
        for (int i = n; i < exp; ++i)
            out[k++] = u'0';
        if (n > exp) {
            out[k++] = sep;
            for (int i = exp; i < n; ++i)
                out[k++] = char16_t(digits[i]);
        }
    }
    return QString(reinterpret_cast<const QChar *>(out), k);
}

QString CurrToStr(Currency v, const FormatSettings &fs)
{
    return generalText(decimalOf(v), 19, fs.DecimalSeparator);
}

QString FormatFloat(const QString &format, double value, const FormatSettings &fs)
{
    if (format.isEmpty() || std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e18)
        return FloatToStr(value, fs);
    int whole = 0, decimals = 0;
    QString text;
    if (plainFixedFormat(format, whole, decimals) && plainFixedText(value, whole, decimals, fs, text))
        return text;
    return formatDecimal(format, decimalOf(value, 15), fs);
}

QString FormatCurr(const QString &format, Currency value, const FormatSettings &fs)
{
    if (format.isEmpty())
        return CurrToStr(value, fs);
    return formatDecimal(format, decimalOf(value), fs);
}

QString CurrToStrF(Currency value, int digits, const FormatSettings &fs)
{
    Decimal d = decimalOf(value);
    digits = std::clamp(digits, 0, 18);
    QString num = fixedText(d, digits, fs.ThousandSeparator, fs.DecimalSeparator);
    Decimal rounded = d;
    roundDecimals(rounded, digits);
    const QString &cur = fs.CurrencyString;
    if (!d.negative || rounded.isZero()) {
        switch (fs.CurrencyFormat) {
        case 0: return cur + num;
        case 1: return num + cur;
        case 2: return cur + QLatin1Char(' ') + num;
        default: return num + QLatin1Char(' ') + cur;
        }
    }
    switch (fs.NegCurrFormat) {
    case 0: return QLatin1Char('(') + cur + num + QLatin1Char(')');
    case 1: return QLatin1Char('-') + cur + num;
    case 2: return cur + QLatin1Char('-') + num;
    case 3: return cur + num + QLatin1Char('-');
    case 4: return QLatin1Char('(') + num + cur + QLatin1Char(')');
    case 5: return QLatin1Char('-') + num + cur;
    case 6: return num + QLatin1Char('-') + cur;
    case 7: return num + cur + QLatin1Char('-');
    case 8: return QLatin1Char('-') + num + QLatin1Char(' ') + cur;
    case 9: return QLatin1Char('-') + cur + QLatin1Char(' ') + num;
    case 10: return num + QLatin1Char(' ') + cur + QLatin1Char('-');
    case 11: return cur + QLatin1Char(' ') + num + QLatin1Char('-');
    case 12: return cur + QLatin1Char(' ') + QLatin1Char('-') + num;
    case 13: return num + QLatin1Char('-') + QLatin1Char(' ') + cur;
    case 14: return QLatin1Char('(') + cur + QLatin1Char(' ') + num + QLatin1Char(')');
    default: return QLatin1Char('(') + num + QLatin1Char(' ') + cur + QLatin1Char(')');
    }
}

bool TryStrToFloat(const QString &s, double &out, const FormatSettings &fs)
{
    NumberText n;
    if (!scanNumberText(s, fs.DecimalSeparator, n))
        return false;
    QString c = (n.negative ? QStringLiteral("-") : QString()) + n.digits.left(n.pointPos) + QLatin1Char('.') +
                n.digits.mid(n.pointPos) + QLatin1Char('e') + QString::number(n.exponent);
    bool ok = false;
    double v = c.toDouble(&ok);
    if (!ok || std::isinf(v))
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString &s, const FormatSettings &fs)
{
    double d;
    if (!TryStrToFloat(s, d, fs))
        convertError("не является правильным числом", s);
    return d;
}

double StrToFloatDef(const QString &s, double def, const FormatSettings &fs)
{
    double d;
    return TryStrToFloat(s, d, fs) ? d : def;
}

bool TryStrToCurr(const QString &s, Currency &out, const FormatSettings &fs)
{
    NumberText n;
    if (!scanNumberText(s, fs.DecimalSeparator, n))
        return false;
    // Drop leading zeros so the exponent bounds below are meaningful.
    int lead = 0;
    while (lead < n.digits.size() && n.digits[lead] == QLatin1Char('0'))
        ++lead;
    QString digits = n.digits.mid(lead);
    int point = n.pointPos - lead + n.exponent; // digits before the point in the value
    if (digits.isEmpty()) {
        out = Currency();
        return true;
    }
    int keep = point + 4; // digits of the count of 1/10,000
    if (keep > 19)
        return false;
    unsigned __int128 v = 0;
    for (int i = 0; i < keep; ++i)
        v = v * 10 + (i < digits.size() ? digits[i].unicode() - '0' : 0);
    auto digitAt = [&](int i) { return i >= 0 && i < digits.size() ? digits[i].unicode() - '0' : 0; };
    if (keep < digits.size()) {
        // Half to even on the dropped digits.
        int first = digitAt(keep);
        bool restNonZero = false;
        for (int i = std::max(keep + 1, 0); i < digits.size(); ++i)
            if (digits[i] != QLatin1Char('0'))
                restNonZero = true;
        if (first > 5 || (first == 5 && (restNonZero || (v % 2) == 1)))
            v += 1;
    }
    unsigned __int128 limit = n.negative ? (unsigned __int128)INT64_MAX + 1 : (unsigned __int128)INT64_MAX;
    if (v > limit)
        return false;
    out = Currency::fromRaw(n.negative ? int64_t(-(__int128)v) : int64_t(v));
    return true;
}

Currency StrToCurr(const QString &s, const FormatSettings &fs)
{
    Currency c;
    if (!TryStrToCurr(s, c, fs))
        convertError("не является правильным числом", s);
    return c;
}

bool TryStrToInt64(const QString &s, qint64 &out)
{
    return parseInteger(s, out, true);
}

bool TryStrToInt(const QString &s, int &out)
{
    qint64 v;
    if (!parseInteger(s, v, false))
        return false;
    out = int(v);
    return true;
}

int StrToInt(const QString &s)
{
    int v;
    if (!TryStrToInt(s, v))
        convertError("не является правильным целым числом", s);
    return v;
}

qint64 StrToInt64(const QString &s)
{
    qint64 v;
    if (!TryStrToInt64(s, v))
        convertError("не является правильным целым числом", s);
    return v;
}

int StrToIntDef(const QString &s, int def) { int v; return TryStrToInt(s, v) ? v : def; }
qint64 StrToInt64Def(const QString &s, qint64 def) { qint64 v; return TryStrToInt64(s, v) ? v : def; }

bool TryStrToBool(const QString &s, bool &out)
{
    QString t = s.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { out = true; return true; }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { out = false; return true; }
    double d;
    if (TryStrToFloat(t, d)) { out = d != 0; return true; }
    return false;
}

QString BoolToStr(bool b, bool useBoolStrs)
{
    if (useBoolStrs) return b ? QStringLiteral("True") : QStringLiteral("False");
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}
