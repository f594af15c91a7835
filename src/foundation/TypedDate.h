#pragma once
// A date as a person types it into a date box or a date cell: the process's date form
// ("05.10.2025", "5.10.25"), or the digits of day, month and year without separators, as the
// date box takes them: "ddmmyyyy" ("01122028") or "ddmmyy" ("011228", the year in the
// TwoDigitYearCenturyWindow).
#include "DateTime.h"
#include "FormatSettings.h"

#include <QString>

bool TryTypedDate(const QString &s, DateTime &out, const FormatSettings &fs = GetFormatSettings());
// The same settings with the date box's own form, "dd.mm.yyyy".
FormatSettings DottedDateSettings(const FormatSettings &fs = GetFormatSettings());
