/*
 * Turns typed text into a date: eight or six bare digits are cut into a dotted date, other text
 * goes to the parser trimmed.
 */
#include "TypedDate.h"

#include "Formatting.h"

#include <algorithm>

FormatSettings DottedDateSettings(const FormatSettings &fs)
{
    FormatSettings dotted = fs;
    dotted.DateSeparator = QLatin1Char('.');
    dotted.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    return dotted;
}

bool TryTypedDate(const QString &s, DateTime &out, const FormatSettings &fs)
{
    const QString t = s.trimmed();
    const bool digitsOnly = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    if (digitsOnly && (t.size() == 8 || t.size() == 6)) {
        // Day and month take two digits each; the rest is the year.
        const QString dotted = t.left(2) + QLatin1Char('.') + t.mid(2, 2) + QLatin1Char('.') + t.mid(4);
        // "01122028" becomes "01.12.2028" and "011228" becomes "01.12.28"; fs may have another
        // separator or order, hence the dotted settings.
        return TryStrToDate(dotted, out, DottedDateSettings(fs));
    }
    return TryStrToDate(t, out, fs);
}
