// The formatting unit's dates: FormatDateTime and the date and time parsers (StrToDate …).
#include "Formatting.h"
#include "Exceptions.h"
#include "FormattingPrivate.h"

#include <cmath>

using namespace formatting_detail;

namespace {

// ---------------------------------------------------------------------------------------
// FormatDateTime

struct DateParts
{
    // dayOfWeek counts from 1, since the day name arrays are indexed with dayOfWeek - 1.
    int year, month, day, hour, minute, second, msec, dayOfWeek;
};

// The width is a minimum: pad(7, 2) gives "07", while pad(123, 2) stays "123".
QString pad(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

bool startsWithCI(const QString &f, int i, const char *what)
{
    return QStringView(f).mid(i).startsWith(QLatin1String(what), Qt::CaseInsensitive);
}

// Whether the hours written at position i (just after the "h"s) are on the 12-hour clock:
// an am/pm marker comes before the next "h".
bool uses12HourClock(const QString &f, int i)
{
    bool quoted = false;
    for (; i < f.size(); ++i) {
        QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // The first unquoted "a" settles the question: if no marker starts there, the hours stay
        // on the 24-hour clock even when a marker follows later.
        if (c == QLatin1Char('a') || c == QLatin1Char('A'))
            return startsWithCI(f, i, "am/pm") || startsWithCI(f, i, "a/p") || startsWithCI(f, i, "ampm");
        if (c == QLatin1Char('h') || c == QLatin1Char('H'))
            return false;
    }
    return false;
}

// Walks the format once, appending to out. Tokens that stand for a format from the settings
// recurse with level + 1, and from level 2 on they add nothing, so a ShortDateFormat that itself
// contains "ddddd" or "c" cannot recurse forever.
void appendFormat(QString &out, const QString &f, const DateParts &p, const FormatSettings &fs, int level)
{
    // Only letters outside quotes update this, so separators and quoted text between "h" and "m"
    // do not break the link. In "hh:mm mm" the first "mm" is minutes and is remembered as N, so
    // the second is the month.
    QChar lastToken = QLatin1Char(' ');
    int i = 0;
    while (i < f.size()) {
        const QChar starter = f[i];
        // toLatin1() yields 0 for characters outside Latin-1, so Cyrillic letters, for example,
        // keep their value and are copied by the default branch.
        QChar token = starter.toLatin1() >= 'a' && starter.toLatin1() <= 'z' ? QChar(starter.unicode() - 32) : starter;
        if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }
        int count = 1;
        // Measures the run and moves i past it, so code after the call sees the position behind
        // the token. It compares with starter, not token, so a change of case starts a new token:
        // "dD" is two single "d"s.
        auto takeRun = [&]() {
            int j = i + 1;
            while (j < f.size() && f[j] == starter)
                ++j;
            count = j - i;
            i = j;
        };
        switch (token.unicode()) {
        case 'Y':
            takeRun();
            // One or two letters give the year within its century (2005 becomes "05"), three or
            // more give at least four digits.
            out += count <= 2 ? pad(p.year % 100, 2) : pad(p.year, 4);
            break;
        case 'M':
            takeRun();
            if (count <= 2)
                out += pad(p.month, count);
            else if (p.month >= 1 && p.month <= 12)
                out += count == 3 ? fs.ShortMonthNames[p.month - 1] : fs.LongMonthNames[p.month - 1];
            break;
        case 'D':
            takeRun();
            switch (count) {
            case 1:
            case 2: out += pad(p.day, count); break;
            case 3: out += fs.ShortDayNames[p.dayOfWeek - 1]; break;
            case 4: out += fs.LongDayNames[p.dayOfWeek - 1]; break;
            case 5: if (level < 2) appendFormat(out, fs.ShortDateFormat, p, fs, level + 1); break;
            default: if (level < 2) appendFormat(out, fs.LongDateFormat, p, fs, level + 1); break;
            }
            break;
        case 'H': {
            takeRun();
            int h = p.hour;
            // i already stands behind the "h" run, as uses12HourClock expects. Hour 0 becomes 12
            // and 13 becomes 1, while 12 stays as it is.
            if (uses12HourClock(f, i)) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            out += pad(h, std::min(count, 2));
            break;
        }
        case 'N':
            takeRun();
            out += pad(p.minute, std::min(count, 2));
            break;
        case 'S':
            takeRun();
            out += pad(p.second, std::min(count, 2));
            break;
        case 'Z':
            takeRun();
            out += count < 3 ? QString::number(p.msec) : pad(p.msec, 3);
            break;
        case 'T':
            takeRun();
            if (level < 2)
                appendFormat(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, fs, level + 1);
            break;
        case 'C':
            takeRun();
            if (level < 2) {
                appendFormat(out, fs.ShortDateFormat, p, fs, level + 1);
                if (p.hour || p.minute || p.second || p.msec) {
                    out += QLatin1Char(' ');
                    appendFormat(out, fs.LongTimeFormat, p, fs, level + 1);
                }
            }
            break;
        case 'A':
            // These branches move i themselves instead of calling takeRun, because the markers mix
            // letters. "aaaa" has to be tested before "aaa", which would match its first three
            // letters.
            if (startsWithCI(f, i, "am/pm")) {
                // The marker is copied out of the format itself, which keeps its case: "AM/PM" at
                // 15:00 gives "PM", taken from i + 3. Only "ampm" uses the strings of the
                // settings.
                out += f.mid(p.hour >= 12 ? i + 3 : i, 2);
                i += 5;
            } else if (startsWithCI(f, i, "a/p")) {
                out += f.mid(p.hour >= 12 ? i + 2 : i, 1);
                i += 3;
            } else if (startsWithCI(f, i, "ampm")) {
                out += p.hour < 12 ? fs.TimeAMString : fs.TimePMString;
                i += 4;
            } else if (startsWithCI(f, i, "aaaa")) {
                out += fs.LongDayNames[p.dayOfWeek - 1];
                i += 4;
            } else if (startsWithCI(f, i, "aaa")) {
                out += fs.ShortDayNames[p.dayOfWeek - 1];
                i += 3;
            } else {
                out += starter;
                ++i;
            }
            break;
        case '/':
            if (!fs.DateSeparator.isNull())
                out += fs.DateSeparator;
            ++i;
            break;
        case ':':
            if (!fs.TimeSeparator.isNull())
                out += fs.TimeSeparator;
            ++i;
            break;
        case '"':
        case '\'': {
            int end = skipQuoted(f, i);
            // end > i + 1 keeps a lone quote at the end of the format from passing as its own
            // closing quote. For 'at' at i = 0, end is 4 and two characters are copied; without a
            // closing quote the rest of the format is literal.
            bool closed = end <= f.size() && end > i + 1 && f[end - 1] == starter;
            out += closed ? f.mid(i + 1, end - i - 2) : f.mid(i + 1);
            i = end;
            break;
        }
        default:
            out += starter;
            ++i;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Parsing

// A position in a text with the scanning steps of the standard date and time parsers.
struct Scanner
{
    // Held by reference, so the text must outlive the scanner.
    const QString &s;
    int pos = 0;

    explicit Scanner(const QString &text) : s(text) {}
    bool atEnd() const { return pos >= s.size(); }
    void blanks()
    {
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
    }
    // Reads ASCII digits after optional blanks. Reading stops once the value reaches 1000, which
    // rules out overflow: "20245" yields 2024 and leaves the "5" for the caller to trip over.
    // length counts leading zeros too, which lets scanDate tell "0024" from "24". Without a digit,
    // value is left untouched.
    bool number(int &value, int &length)
    {
        blanks();
        int i = pos;
        int n = 0;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128 && n < 1000) {
            n = n * 10 + (s[i].unicode() - '0');
            ++i;
        }
        length = i - pos;
        if (i == pos)
            return false;
        pos = i;
        value = n;
        return true;
    }
    // Blanks are consumed even when c does not follow, so a failed try still moves pos up to the
    // next non-blank character.
    bool ch(QChar c)
    {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool text(const QString &t)
    {
        // Every text starts with an empty string, so without this test an empty AM string in the
        // settings would mark every time as AM.
        if (t.isEmpty())
            return false;
        blanks();
        if (QStringView(s).mid(pos).startsWith(t, Qt::CaseInsensitive)) {
            pos += t.size();
            return true;
        }
        return false;
    }
};

enum class DateOrder { MDY, DMY, YMD };

// The first of the letters e, y, m or d in the format decides, in either case: "dd.MM.yyyy" gives
// DMY. A format with none of them counts as MDY.
DateOrder dateOrder(const QString &format)
{
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case 'E':
        case 'Y': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    return DateOrder::MDY;
}

int currentYear()
{
    int y, m, d;
    dt::DecodeDate(dt::Now(), y, m, d);
    return y;
}

// Reads the numbers in their written order and assigns them to day, month and year afterwards. It
// stops behind the date and any blanks without requiring the end of the text, so that
// TryStrToDateTime can go on with the time.
bool scanDate(Scanner &sc, DateTime &out, const FormatSettings &fs)
{
    DateOrder order = dateOrder(fs.ShortDateFormat);
    int n1, n2, n3, l1, l2, l3;
    if (!(sc.number(n1, l1) && sc.ch(fs.DateSeparator) && sc.number(n2, l2)))
        return false;
    int y, m, d;
    if (sc.ch(fs.DateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        int yearLen;
        switch (order) {
        case DateOrder::MDY: y = n3; yearLen = l3; m = n1; d = n2; break;
        case DateOrder::DMY: y = n3; yearLen = l3; m = n2; d = n1; break;
        default: y = n1; yearLen = l1; m = n2; d = n3; break;
        }
        // The digits written count, not the value. With the current year 2024 and a window of 50,
        // centuryBase is 1974 and the century 1900: "80" becomes 1980, while "30" becomes 1930,
        // lies below 1974 and moves to 2030. A window of 0 keeps the current century.
        if (yearLen <= 2) {
            int centuryBase = currentYear() - fs.TwoDigitYearCenturyWindow;
            y += centuryBase / 100 * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
                y += 100;
        }
    } else {
        y = currentYear();
        // Without a year, YMD and MDY both read month before day.
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    sc.ch(fs.DateSeparator); // a closing separator is allowed
    sc.blanks();
    // No ranges are checked above; the result of TryEncodeDate decides whether the numbers form a
    // date.
    return dt::TryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner &sc, DateTime &out, const FormatSettings &fs)
{
    // -1 means no marker seen yet; otherwise it is the number of hours to add, 0 for AM and 12 for
    // PM. The marker may stand before or after the time, and the settings' strings are tried ahead
    // of the plain "AM" and "PM".
    int baseHour = -1;
    if (sc.text(fs.TimeAMString) || sc.text(QStringLiteral("AM")))
        baseHour = 0;
    else if (sc.text(fs.TimePMString) || sc.text(QStringLiteral("PM")))
        baseHour = 12;
    if (baseHour >= 0)
        sc.blanks();
    int hour, len;
    if (!sc.number(hour, len))
        return false;
    int minute = 0, second = 0, msec = 0;
    // Each part is looked for only after the one before it, and parts left out stay 0, so "7" is
    // 7:00. A separator commits to a number behind it: "7:" fails.
    if (sc.ch(fs.TimeSeparator)) {
        if (!sc.number(minute, len))
            return false;
        if (sc.ch(fs.TimeSeparator)) {
            if (!sc.number(second, len))
                return false;
            // The digits are a count of milliseconds, not a decimal fraction: with "." as decimal
            // separator, "10:30:15.5" means 5 ms.
            if (sc.ch(fs.DecimalSeparator) && !sc.number(msec, len))
                return false;
        }
    }
    if (baseHour < 0) {
        if (sc.text(fs.TimeAMString) || sc.text(QStringLiteral("AM")))
            baseHour = 0;
        else if (sc.text(fs.TimePMString) || sc.text(QStringLiteral("PM")))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. Turning 12 into 0 before adding baseHour makes
        // 12 AM hour 0, 12 PM hour 12 and 1 PM hour 13.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.blanks();
    return dt::TryEncodeTime(hour, minute, second, msec, out);
}

} // namespace

// ---------------------------------------------------------------------------------------

QString FormatDateTime(const QString &format, DateTime value, const FormatSettings &fs)
{
    // NaN and infinities have no date to decode, so they are refused before the decoding calls.
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Недопустимое значение даты и времени"));
    DateParts p;
    dt::DecodeDate(value, p.year, p.month, p.day);
    dt::DecodeTime(value, p.hour, p.minute, p.second, p.msec);
    p.dayOfWeek = dt::DayOfWeek(value);
    QString out;
    appendFormat(out, format.isEmpty() ? QStringLiteral("c") : format, p, fs, 0);
    return out;
}

QString DateToStr(DateTime value, const FormatSettings &fs)
{
    // Going through the token keeps an empty ShortDateFormat empty; passed directly as the format,
    // it would be taken as "c".
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString TimeToStr(DateTime value, const FormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("tt"), value, fs);
}

QString DateTimeToStr(DateTime value, const FormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString &s, DateTime &out, const FormatSettings &fs)
{
    Scanner sc(s);
    DateTime d;
    // Trailing blanks were consumed by scanDate, so atEnd fails only on other leftover text. out
    // is written on success alone.
    if (!scanDate(sc, d, fs) || !sc.atEnd())
        return false;
    out = d;
    return true;
}

bool TryStrToTime(const QString &s, DateTime &out, const FormatSettings &fs)
{
    Scanner sc(s);
    DateTime t;
    if (!scanTime(sc, t, fs) || !sc.atEnd())
        return false;
    out = t;
    return true;
}

bool TryStrToDateTime(const QString &s, DateTime &out, const FormatSettings &fs)
{
    Scanner sc(s);
    DateTime date, time = 0;
    // scanTime continues with the same scanner where the date ended; if the text ends there, time
    // keeps its 0.
    if (scanDate(sc, date, fs) && (sc.atEnd() || (scanTime(sc, time, fs) && sc.atEnd()))) {
        // In a negative value the fraction still counts forward within the day, so the time is
        // subtracted: day -1 at 06:00 is -1.25, whereas adding would give -0.75, which belongs to
        // day 0.
        out = date >= 0 ? date + time : date - time;
        return true;
    }
    // Text that does not read as a date is tried again from its start as a time alone, which is
    // how "10:30" gets accepted.
    return TryStrToTime(s, out, fs);
}

DateTime StrToDate(const QString &s, const FormatSettings &fs)
{
    DateTime d;
    // d is assigned only on success, so the return below counts on convertError throwing.
    // StrToTime and StrToDateTime work the same way.
    if (!TryStrToDate(s, d, fs))
        convertError("не является правильной датой", s);
    return d;
}

DateTime StrToTime(const QString &s, const FormatSettings &fs)
{
    DateTime d;
    if (!TryStrToTime(s, d, fs))
        convertError("не является правильным временем", s);
    return d;
}

DateTime StrToDateTime(const QString &s, const FormatSettings &fs)
{
    DateTime d;
    if (!TryStrToDateTime(s, d, fs))
        convertError("не является правильными датой и временем", s);
    return d;
}
