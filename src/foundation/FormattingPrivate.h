#pragma once
// What the three files of the formatting unit share: the decimal digits of a value and the
// FormatFloat formatter over them (Formatting.cpp, numbers), the quoted-text skip of format
// strings and the conversion error (FormattingDates.cpp, dates; FormatStrings.cpp, Format).
#include "Formatting.h"

#include <QString>

namespace formatting_detail {

// Decimal digits of a value: value = 0.<digits> × 10^exp, digits without trailing zeros;
// no digits means zero.
struct Decimal
{
    QString digits;
    int exp = 0;
    bool negative = false;

    bool isZero() const { return digits.isEmpty(); }
    QChar at(int i) const { return i >= 0 && i < digits.size() ? digits[i] : QLatin1Char('0'); }
};

Decimal decimalOf(double v, int precision = 15);
// The same digits, always from the value printed to the precision (the reference of decimalOf's
// short path).
Decimal decimalOfPrinted(double v, int precision = 15);
Decimal decimalOf(Currency c);
// Shortest text of d with at most precision significant digits (FloatToStr).
QString generalText(const Decimal &d, int precision, QChar decimalSep);
// FormatFloat's format of d.
QString formatDecimal(const QString &format, const Decimal &value, const FormatSettings &fs);
// FormatFloat's short path for the plain fixed formats ("0.00"): false where the value or the
// format needs formatDecimal.
bool plainFixedFormat(const QString &format, int &whole, int &decimals);
bool plainFixedText(double value, int whole, int decimals, const FormatSettings &fs, QString &out);
// The index after the quoted text that starts at i.
int skipQuoted(const QString &f, int i);
[[noreturn]] void convertError(const char *what, const QString &s);

} // namespace formatting_detail
