#pragma once
// Numbers and money in Russian words, word forms by number, month names, byte counts with unit
// letters, the tolerant ("protected") parsers that never fail on bad text, the fixed formats
// for files and exchange and the ISO 8601 forms used with outside services.
#include "Currency.h"
#include "DateTime.h"
#include "FormatSettings.h"

#include <QString>

// The amount in words: "Одна тысяча  двести тридцать четыре рубля 50 копеек." (every group
// after the first is joined with two blanks). Pol is the gender of the roubles' last word
// (1 masculine, 2 feminine, 3 neuter). A negative amount reads "Минус " and the words of its
// absolute value.
QString MoneyText(double Value, bool OkPunct = true, bool OkDigits = true, bool OkNullKop = false,
                  bool OkCurrText = true, int Pol = 1, const QString &Separator = QString());
// One of three forms by the Russian plural rule (a negative N gives FormMany).
QString WordFormByNumber(qint64 N, const QString &FormMany, const QString &FormOne, const QString &FormFew);
// "21 день", "3 дня", "11 дней".
QString DaysToText(qint64 N);
// Form 1: genitive ("Марта"), otherwise nominative ("Март"). Throws ERangeError for a month
// outside 1..12.
QString GetMonthName(int Month, int Form = 0, bool FirstCapital = true, bool UpperCase = false);
QString GetMonthNameOfDate(DateTime Date, int Form = 0, bool FirstCapital = true, bool UpperCase = false);
// A byte count with its decimal unit letter: "1,54K", "250M", "999".
QString BitesToStrGOST(qint64 Value, const FormatSettings &fs = GetFormatSettings());

// Tolerant parsers: malformed text gives Default (or 0).
// "1 234,56", "1,234.56", "1234.56 руб", "12руб50коп": the rightmost mark becomes the decimal point.
double StrToFloatProtected(const QString &Value, double Default = 0, const FormatSettings &fs = GetFormatSettings());
int StrToIntProtected(const QString &Value);
qint64 StrToInt64Protected(const QString &Value);
// False for "", "0", "-", "FALSE", "НЕТ", "ЛОЖЬ", "NO", "NONE", "NULL" (any case), else true.
bool StrToBoolProtected(const QString &Value);
// Month names and abbreviations become numbers, any mark becomes the date separator, a month
// and year read as the first of the month; then dd.mm.yyyy or yyyy.mm.dd.
DateTime StrToDateProtected(const QString &Value, DateTime Default = 0, const FormatSettings &fs = GetFormatSettings());
DateTime StrToTimeProtected(const QString &Value, DateTime Default = 0, const FormatSettings &fs = GetFormatSettings());
// "yyyy-mm-ddThh:nn:ss[.zzz][Z|±hh:nn]" and "dd-mm-yyyyT…" are universal time (less the offset)
// turned into local time; other texts are read like StrToDateProtected with a time. In the
// fixed-position form a field below 0 or above 65535 throws ERangeError.
DateTime StrToDateTimeProtected(const QString &Value, DateTime Default = 0, const FormatSettings &fs = GetFormatSettings());
// True when the trimmed text is empty or the text is a 64-bit integer (leading blanks and a
// sign allowed, trailing blanks not, "$" hexadecimal accepted). Otherwise false, or with
// RaiseError throws MyNumberConvError "Неправильный формат целого".
bool CheckIntegerText(const QString &Text, bool RaiseError = false);

// Fixed formats.
// "." decimal point, no grouping, 15 significant digits, at most 18 decimals, no trailing zeros.
QString zvFloatToStr(double Value);
// FormatFloat with "." as decimal point and the other settings as they are.
QString zvFormatFloat(const QString &FormatStr, double Value, const FormatSettings &fs = GetFormatSettings());
// The currency format with replaced settings: "?" keeps a setting, an empty separator means
// none, ParCurrencyDecimals -1 keeps the settings' decimals. The result is trimmed.
QString zvCurrToStrF(Currency Value, const QString &ParDecimalSeparator = QStringLiteral("?"),
                     const QString &ParCurrencyString = QStringLiteral("?"),
                     const QString &parthousandSeparator = QStringLiteral("?"), int ParCurrencyDecimals = 2,
                     const FormatSettings &fs = GetFormatSettings());
// "1234.50": point, no currency string, no grouping, two decimals.
QString CurrToStrPoint(Currency Value, const FormatSettings &fs = GetFormatSettings());
// NullValue for the date 0; otherwise FormatDateTime with "/" standing for DateSep when given.
QString zvFormatDateTime(const QString &Format, DateTime DT, const QString &NullValue = QString(),
                         QChar DateSep = QChar(), const FormatSettings &fs = GetFormatSettings());
// A text holding a date as "dd-mm-yyyy hh:nn:ss"; any other text unchanged.
QString FormatDateText(const QString &Text, const FormatSettings &fs = GetFormatSettings());
// "2024-03-01T10:15:00+03:00" (with the local zone's current offset), or without UseOffset the
// universal time "2024-03-01T07:15:00Z".
QString DateTimeToUTCString(DateTime Value, bool UseOffset = true);
