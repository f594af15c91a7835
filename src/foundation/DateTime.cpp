/*
 * Converts between day-count doubles, calendar fields and Qt's date types. Decoding goes through
 * split, which rounds to whole milliseconds and carries into the day, so the date and the time
 * taken from one value agree. Encoding checks the fields first, then adds the day count and the
 * fraction under the sign rule for dates before day 0. Now and Date read one shared atomic value
 * that can replace the clock.
 */
#include "DateTime.h"
#include "Exceptions.h"

#include <atomic>
#include <cmath>

namespace dt {
namespace {
std::atomic<double> g_fixedNow{0.0};

// Day counts beyond this many days (some 2.7 billion years) are no dates; they, NaN and the
// infinities cannot be split into whole days and raise the conversion error.
constexpr double MaxDays = 1e12;

// Splits a day number into whole days and milliseconds of the day, as the platform does:
// for negative values the time part counts forward from midnight of the whole day.
void split(DateTime d, qint64 &days, qint64 &msec)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is
    // refused as well.
    if (!(std::fabs(d) <= MaxDays))
        throw EConvertError(QStringLiteral("Недопустимое значение даты и времени"));
    double whole = std::trunc(d);
    // The sign is dropped from the fraction, so -1.25 is day -1 at 06:00, not 18:00 of the day
    // before.
    double frac = std::fabs(d - whole);
    days = qint64(whole);
    msec = qint64(std::llround(frac * MSecsPerDay));
    // Rounding can fill up a whole day: 1.9999999999 gives 86400000 ms, which must become day 2 at
    // 00:00. Without the carry DecodeTime would return hour 24. Below zero the carry goes away
    // from zero, to match the fraction.
    if (msec >= qint64(MSecsPerDay)) {
        msec -= qint64(MSecsPerDay);
        days += d < 0 ? -1 : 1;
    }
}
} // namespace

bool IsLeapYear(int y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool TryEncodeDate(int y, int m, int d, DateTime &out)
{
    // The order matters: DaysInMonth gets a month already known to be valid. On failure out keeps
    // its old value.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return false;
    out = double(QDate(y, m, d).toJulianDay() - JulianDayOfZero);
    return true;
}

bool TryEncodeTime(int h, int n, int s, int ms, DateTime &out)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    out = (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / MSecsPerDay;
    return true;
}

DateTime EncodeDate(int y, int m, int d)
{
    DateTime r;
    if (!TryEncodeDate(y, m, d, r))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

DateTime EncodeTime(int h, int n, int s, int ms)
{
    DateTime r;
    if (!TryEncodeTime(h, n, s, ms, r))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

DateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms)
{
    DateTime date = EncodeDate(y, m, d);
    DateTime time = EncodeTime(h, n, s, ms);
    return DateWithTime(date, time);
}

DateTime DateWithTime(DateTime date, DateTime time)
{
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(DateTime d, int &y, int &m, int &day)
{
    qint64 days, msec;
    split(d, days, msec);
    QDate q = QDate::fromJulianDay(days + JulianDayOfZero);
    y = q.year();
    m = q.month();
    day = q.day();
}

void DecodeTime(DateTime d, int &h, int &n, int &s, int &ms)
{
    qint64 days, msec;
    split(d, days, msec);
    h = int(msec / 3600000);
    n = int(msec / 60000 % 60);
    s = int(msec / 1000 % 60);
    ms = int(msec % 1000);
}

int DayOfWeek(DateTime d)
{
    qint64 days, msec;
    split(d, days, msec);
    // 1899-12-30 was a Saturday (7).
    qint64 w = ((days % 7) + 7 + 6) % 7; // 0 = Sunday
    return int(w) + 1;
}

DateTime DateOf(DateTime d) { return std::trunc(d); }
DateTime TimeOf(DateTime d) { return std::fabs(d - std::trunc(d)); }

QDate ToQDate(DateTime d)
{
    int y, m, day;
    DecodeDate(d, y, m, day);
    return QDate(y, m, day);
}

DateTime FromQDate(const QDate &q)
{
    // An invalid Qt date maps to 0, the "no date" value, instead of raising.
    if (!q.isValid())
        return 0;
    return double(q.toJulianDay() - JulianDayOfZero);
}

QDateTime ToQDateTime(DateTime d)
{
    int h, n, s, ms;
    DecodeTime(d, h, n, s, ms);
    return QDateTime(ToQDate(d), QTime(h, n, s, ms), Qt::LocalTime);
}

DateTime FromQDateTime(const QDateTime &q)
{
    if (!q.isValid())
        return 0;
    // The fields are read after moving to local time, so a UTC or offset value is stored as the
    // local wall clock shows it.
    QDateTime l = q.toLocalTime();
    QTime t = l.time();
    DateTime date = FromQDate(l.date());
    DateTime time = (t.msecsSinceStartOfDay()) / MSecsPerDay;
    return date >= 0 ? date + time : date - time;
}

DateTime Now()
{
    double f = g_fixedNow.load();
    // 0 stands for "use the clock", so day 0 itself cannot be injected as a fixed time.
    if (f != 0)
        return f;
    return FromQDateTime(QDateTime::currentDateTime());
}

DateTime Date() { return DateOf(Now()); }

void SetNowForTests(DateTime fixed) { g_fixedNow.store(fixed); }
} // namespace dt

namespace dt {
DateTime IncMonth(DateTime d, int months)
{
    int year, month, day;
    DecodeDate(d, year, month, day);
    // Months are counted from 0 to make the arithmetic plain: 2024-01-31 plus 1 is 2024 * 12 + 0 +
    // 1 = 24289, which splits into year 2024 and month 2, and the day is clipped to 29.
    qint64 total = qint64(year) * 12 + (month - 1) + months;
    // Division truncates toward zero, so a negative total is shifted by 11 to round down and keep
    // newMonth within 1 to 12.
    qint64 newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    int newMonth = int(total - newYear * 12) + 1;
    // Has to come before the casts to int and the encoding below, which rely on a year in range.
    if (newYear < 1 || newYear > 9999)
        throw EConvertError(QStringLiteral("Дата вне допустимого диапазона: год %1").arg(newYear));
    day = std::min(day, DaysInMonth(int(newYear), newMonth));
    DateTime r = EncodeDate(int(newYear), newMonth, day);
    // the time of day keeps its sign convention: a negative date carries a negative fraction
    double frac = std::fabs(d - std::trunc(d));
    return r >= 0 ? r + frac : r - frac;
}
} // namespace dt
