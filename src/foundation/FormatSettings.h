#pragma once
// Number, currency and date formats of the process. One value is read from the system,
// set once at start-up from the local settings' format keys (before anything formats)
// and never modified afterwards; routines that need other settings take a copy.
#include <QChar>
#include <QString>
#include <array>

struct FormatSettings
{
    QString CurrencyString;
    quint8 CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    quint8 NegCurrFormat = 0;    // 0 … 15 as the platform numbers them
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    quint8 CurrencyDecimals = 2;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar ListSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // from Sunday
    std::array<QString, 7> LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings (the system's until start-up sets them).
const FormatSettings &GetFormatSettings();
// Called once at start-up with the values of the local settings' format keys.
void SetProcessFormatSettings(const FormatSettings &fs);
// The settings read from the system locale.
FormatSettings SystemFormatSettings();
// Russian settings used by tests: decimal ",", thousands U+00A0, date "dd.mm.yyyy" …
FormatSettings RussianFormatSettings();
