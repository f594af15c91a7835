#pragma once
// Dates and times as the program computes with them: a double of days since 1899-12-30,
// the fraction being the time of day. 0 means "no date" to the formatters.
#include <QDateTime>

using DateTime = double;

namespace dt {
constexpr double MSecsPerDay = 86400000.0;
// 1899-12-30 as a Julian day number.
constexpr qint64 JulianDayOfZero = 2415019;

bool TryEncodeDate(int year, int month, int day, DateTime &out);
bool TryEncodeTime(int hour, int min, int sec, int msec, DateTime &out);
// Throw EConvertError on an invalid date or time.
DateTime EncodeDate(int year, int month, int day);
DateTime EncodeTime(int hour, int min, int sec, int msec);
DateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(DateTime d, int &year, int &month, int &day);
void DecodeTime(DateTime d, int &hour, int &min, int &sec, int &msec);
int DayOfWeek(DateTime d); // 1 = Sunday … 7 = Saturday
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
DateTime DateOf(DateTime d);
DateTime TimeOf(DateTime d);
// A whole day and a time of day (0 <= time < 1) as one value: before 1899-12-30 the day count is
// negative and the time goes away from zero, so that TimeOf gives the time back.
DateTime DateWithTime(DateTime date, DateTime time);

// Local-zone conversions at the edges (honours TZ).
QDateTime ToQDateTime(DateTime d);
DateTime FromQDateTime(const QDateTime &q);
QDate ToQDate(DateTime d);
DateTime FromQDate(const QDate &q);

// "Now": the clock, unless a test has injected a fixed value.
DateTime Now();
DateTime Date();
void SetNowForTests(DateTime fixed); // 0 restores the clock
} // namespace dt

namespace dt {
// The date moved by whole months (negative: back), the day clipped to the last day of the
// target month, the time of day kept. Raises EConvertError when the year leaves 1 … 9999.
DateTime IncMonth(DateTime d, int months = 1);
} // namespace dt
