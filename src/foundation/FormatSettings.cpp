/*
 * Builds sets of number, currency and date formats and holds the one the whole process uses.
 * SystemFormatSettings fills a set from the system locale, RussianFormatSettings from constants.
 * GetFormatSettings hands out the shared set, falling back to the system's on first use if
 * SetProcessFormatSettings has not stored one yet. A mutex guards the shared pointer, and replaced
 * sets are kept so that references already given out hold.
 */
#include "FormatSettings.h"

#include <QLocale>
#include <memory>
#include <mutex>
#include <vector>

namespace {
std::once_flag g_initOnce;
// Read and written under g_mutex. It starts null and, once filled, is only ever replaced by
// another set.
std::shared_ptr<const FormatSettings> g_settings;
std::mutex g_mutex;

// Converts a Qt date/time pattern to the platform's letters ("mm" month, "nn" minutes, "/" separator).
QString fromQtPattern(const QString &p, bool isTime)
{
    QString out;
    // Works on runs of equal characters, each converted once. That keeps months and minutes apart:
    // replacing M by m and then m by n over the whole text would turn months into minutes.
    // dd.MM.yyyy becomes dd/mm/yyyy.
    for (int i = 0; i < p.size();) {
        QChar c = p[i];
        int j = i;
        while (j < p.size() && p[j] == c)
            ++j;
        int n = j - i;
        QString run(n, c);
        // Month runs are cut to four letters, the form for the full name.
        if (c == QLatin1Char('M'))
            run = QString(n > 4 ? 4 : n, QLatin1Char('m'));
        else if (c == QLatin1Char('m'))
            run = QString(n, QLatin1Char('n'));
        else if (c == QLatin1Char('H'))
            run = QString(n, QLatin1Char('h'));
        else if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-'))
            run = isTime ? run : QString(n, QLatin1Char('/'));
        out += run;
        i = j;
    }
    return out;
}
} // namespace

FormatSettings SystemFormatSettings()
{
    QLocale loc = QLocale::system();
    FormatSettings fs;
    fs.CurrencyString = loc.currencySymbol();
    // The currency layout is fixed and not taken from the locale: 3 puts the symbol after the
    // number with a blank, and 8 does the same with a leading minus, as in -5 ₽.
    fs.CurrencyFormat = 3;
    fs.NegCurrFormat = 8;
    fs.ThousandSeparator = loc.groupSeparator().isEmpty() ? QChar(' ') : loc.groupSeparator().at(0);
    fs.DecimalSeparator = loc.decimalPoint().isEmpty() ? QChar('.') : loc.decimalPoint().at(0);
    fs.CurrencyDecimals = 2;
    QString sd = loc.dateFormat(QLocale::ShortFormat);
    // The first non-letter of the short date pattern is the separator: yyyy-MM-dd gives "-". The
    // point remains if the pattern has letters only.
    QChar dsep = QLatin1Char('.');
    for (QChar c : sd)
        if (!c.isLetter()) { dsep = c; break; }
    fs.DateSeparator = dsep;
    fs.TimeSeparator = QLatin1Char(':');
    // A decimal comma would make a comma-separated list ambiguous, so the list then uses a
    // semicolon.
    fs.ListSeparator = fs.DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    fs.ShortDateFormat = fromQtPattern(sd, false);
    fs.LongDateFormat = fromQtPattern(loc.dateFormat(QLocale::LongFormat), false);
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    fs.TimeAMString = loc.amText();
    fs.TimePMString = loc.pmText();
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[m - 1] = loc.monthName(m, QLocale::ShortFormat);
        // The standalone form is the month's name by itself; in languages such as Russian it
        // differs from the form used within a date.
        fs.LongMonthNames[m - 1] = loc.standaloneMonthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Slot 0 is Sunday, which Qt numbers 7; slots 1 to 6 already equal Qt's numbers.
        int qd = d == 0 ? 7 : d; // Qt: 1 = Monday … 7 = Sunday
        fs.ShortDayNames[d] = loc.dayName(qd, QLocale::ShortFormat);
        fs.LongDayNames[d] = loc.dayName(qd, QLocale::LongFormat);
    }
    return fs;
}

// Asks nothing of the system, so the result is the same on every machine. The day tables begin
// with Sunday, matching the slots SystemFormatSettings fills.
FormatSettings RussianFormatSettings()
{
    FormatSettings fs;
    fs.CurrencyString = QStringLiteral("₽");
    fs.CurrencyFormat = 3;
    fs.NegCurrFormat = 8;
    fs.ThousandSeparator = QChar(0x00A0);
    fs.DecimalSeparator = QLatin1Char(',');
    fs.CurrencyDecimals = 2;
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.ListSeparator = QLatin1Char(';');
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.LongDateFormat = QStringLiteral("d mmmm yyyy 'г.'");
    fs.ShortTimeFormat = QStringLiteral("h:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    static const char *shortMonths[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                        "июл", "авг", "сен", "окт", "ноя", "дек"};
    static const char *longMonths[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                       "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    static const char *shortDays[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    static const char *longDays[] = {"воскресенье", "понедельник", "вторник", "среда",
                                     "четверг", "пятница", "суббота"};
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
        fs.LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        fs.ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
        fs.LongDayNames[i] = QString::fromUtf8(longDays[i]);
    }
    return fs;
}

const FormatSettings &GetFormatSettings()
{
    std::call_once(g_initOnce, [] {
        // This lock must be released before the one below is taken, since std::mutex cannot be
        // locked twice by one thread. If a set was stored earlier, the locale is not read at all.
        std::lock_guard<std::mutex> l(g_mutex);
        if (!g_settings)
            g_settings = std::make_shared<const FormatSettings>(SystemFormatSettings());
    });
    std::lock_guard<std::mutex> l(g_mutex);
    return *g_settings;
}

void SetProcessFormatSettings(const FormatSettings &fs)
{
    std::lock_guard<std::mutex> l(g_mutex);
    // The old value is kept alive: a reference handed out before must stay valid.
    static std::vector<std::shared_ptr<const FormatSettings>> retired;
    // Each replacement adds one entry, held until the process ends.
    if (g_settings)
        retired.push_back(g_settings);
    g_settings = std::make_shared<const FormatSettings>(fs);
}
