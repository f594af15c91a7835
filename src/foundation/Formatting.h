#pragma once
// The platform-compatible formatters and parsers over FormatSettings.
#include "Currency.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "Variant.h"

#include <QString>

// FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm, yy yyyy, h hh, n nn, s ss,
// z/zz (milliseconds unpadded), zzz (three digits), am/pm a/p ampm, c, t tt, "/" = date
// separator, ":" = time separator, quoted literals "..." and '...'. An "m" right after an "h"
// stands for minutes. An empty format is "c".
QString FormatDateTime(const QString &format, DateTime value, const FormatSettings &fs = GetFormatSettings());
QString DateToStr(DateTime value, const FormatSettings &fs = GetFormatSettings());
QString TimeToStr(DateTime value, const FormatSettings &fs = GetFormatSettings());
// The short date, then the long time unless the time of day is midnight.
QString DateTimeToStr(DateTime value, const FormatSettings &fs = GetFormatSettings());

// FormatFloat: up to three sections "positive;negative;zero" (an empty or missing section uses
// the first, which then gets a leading "-" for a negative value), "0" digit or zero, "#" digit
// or nothing, "," thousand separators anywhere in the section, "." decimal point, E+ E- e+ e-
// exponent with its "0"s giving the least number of exponent digits, quoted literals.
// Digits are rounded half away from zero on the value's 15 significant digits.
QString FormatFloat(const QString &format, double value, const FormatSettings &fs = GetFormatSettings());
QString FormatCurr(const QString &format, Currency value, const FormatSettings &fs = GetFormatSettings());
// General format, 15 significant digits ("1E20", "0,1", "1,5E-7").
QString FloatToStr(double value, const FormatSettings &fs = GetFormatSettings());
QString CurrToStr(Currency value, const FormatSettings &fs = GetFormatSettings());
// Currency format: thousand separators, `digits` decimals and the currency string placed as
// CurrencyFormat (non-negative) or NegCurrFormat (negative) say. A null ThousandSeparator
// means no grouping.
QString CurrToStrF(Currency value, int digits, const FormatSettings &fs = GetFormatSettings());

// The standard parsers; the Try forms return false, the others throw EConvertError.
// Numbers: blanks around, a sign, digits with the settings' decimal separator, an exponent;
// no thousand separators.
bool TryStrToFloat(const QString &s, double &out, const FormatSettings &fs = GetFormatSettings());
double StrToFloat(const QString &s, const FormatSettings &fs = GetFormatSettings());
double StrToFloatDef(const QString &s, double def, const FormatSettings &fs = GetFormatSettings());
// Exact decimal reading, rounded half to even at the fourth decimal.
bool TryStrToCurr(const QString &s, Currency &out, const FormatSettings &fs = GetFormatSettings());
Currency StrToCurr(const QString &s, const FormatSettings &fs = GetFormatSettings());
// Integers: leading blanks and a sign, then decimal digits, or hexadecimal after "$", "x" or
// "0x"; nothing may follow (not even a blank).
bool TryStrToInt(const QString &s, int &out);
bool TryStrToInt64(const QString &s, qint64 &out);
int StrToInt(const QString &s);
qint64 StrToInt64(const QString &s);
int StrToIntDef(const QString &s, int def);
qint64 StrToInt64Def(const QString &s, qint64 def);
// Dates in the order of ShortDateFormat with DateSeparator; two numbers are day and month of
// the current year; a year of one or two digits falls into the TwoDigitYearCenturyWindow.
// Times: hours[:minutes[:seconds[<decimal separator>milliseconds]]] with TimeSeparator and
// an optional AM/PM marker. Date and time: the date, then an optional time.
bool TryStrToDate(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
bool TryStrToTime(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
bool TryStrToDateTime(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
DateTime StrToDate(const QString &s, const FormatSettings &fs = GetFormatSettings());
DateTime StrToTime(const QString &s, const FormatSettings &fs = GetFormatSettings());
DateTime StrToDateTime(const QString &s, const FormatSettings &fs = GetFormatSettings());
// "True"/"False", or a number (0 = false).
bool TryStrToBool(const QString &s, bool &out);
QString BoolToStr(bool b, bool useBoolStrs = false);

// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type, where width and
// precision may be "*" (taken from the arguments) and type is one of d (decimal integer; the
// precision is the least number of digits), u (unsigned), x (hexadecimal, upper case),
// e (scientific, precision significant digits, default 15), f (fixed, precision decimals,
// default 2), g (general, precision significant digits, default 15), n (as f with thousand
// separators), m (money, as CurrToStrF with precision decimals, default CurrencyDecimals),
// s (text, cut to the precision); "%%" is a percent sign. An index sets the argument of this
// and the following specifiers. A missing argument or one that does not fit its specifier
// raises EConvertError naming the format.
QString Format(const QString &format, const std::vector<Variant> &args, const FormatSettings &fs = GetFormatSettings());
