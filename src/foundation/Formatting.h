#pragma once
// The platform-compatible formatters and parsers over FormatSettings.
#include "Currency.h"
#include "DateTime.h"
#include "FormatSettings.h"

#include <QString>

// Delphi's FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm,
// "/" = date separator, ":" = time separator, quoted literals.
QString FormatDateTime(const QString &format, DateTime value, const FormatSettings &fs = GetFormatSettings());
QString DateToStr(DateTime value, const FormatSettings &fs = GetFormatSettings());
QString TimeToStr(DateTime value, const FormatSettings &fs = GetFormatSettings());
QString DateTimeToStr(DateTime value, const FormatSettings &fs = GetFormatSettings());
// Delphi's FormatFloat: sections ";", "0", "#", ",", ".", exponent, quoted literals.
QString FormatFloat(const QString &format, double value, const FormatSettings &fs = GetFormatSettings());
QString FormatCurr(const QString &format, Currency value, const FormatSettings &fs = GetFormatSettings());
// General format, 15 significant digits ("1E20", "0,1").
QString FloatToStr(double value, const FormatSettings &fs = GetFormatSettings());
QString CurrToStr(Currency value, const FormatSettings &fs = GetFormatSettings());
// Currency format with the currency string (CurrencyFormat / NegCurrFormat).
QString CurrToStrF(Currency value, int digits, const FormatSettings &fs = GetFormatSettings());

// The standard parsers; the Try forms return false, the others throw EConvertError.
bool TryStrToFloat(const QString &s, double &out, const FormatSettings &fs = GetFormatSettings());
double StrToFloat(const QString &s, const FormatSettings &fs = GetFormatSettings());
double StrToFloatDef(const QString &s, double def, const FormatSettings &fs = GetFormatSettings());
bool TryStrToCurr(const QString &s, Currency &out, const FormatSettings &fs = GetFormatSettings());
Currency StrToCurr(const QString &s, const FormatSettings &fs = GetFormatSettings());
// Integers: decimal, or hexadecimal with "$" / "0x".
bool TryStrToInt(const QString &s, int &out);
bool TryStrToInt64(const QString &s, qint64 &out);
int StrToInt(const QString &s);
qint64 StrToInt64(const QString &s);
int StrToIntDef(const QString &s, int def);
qint64 StrToInt64Def(const QString &s, qint64 def);
bool TryStrToDate(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
bool TryStrToTime(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
bool TryStrToDateTime(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
DateTime StrToDate(const QString &s, const FormatSettings &fs = GetFormatSettings());
DateTime StrToTime(const QString &s, const FormatSettings &fs = GetFormatSettings());
DateTime StrToDateTime(const QString &s, const FormatSettings &fs = GetFormatSettings());
// "True"/"False", or a number (0 = false).
bool TryStrToBool(const QString &s, bool &out);
QString BoolToStr(bool b, bool useBoolStrs = false);
