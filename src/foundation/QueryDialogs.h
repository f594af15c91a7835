#pragma once
// Small prompts for a date, a date and time, a date interval, a text and a password, and the
// calendar, through the user-interface port. A caption or label argument of exactly "?" keeps
// the dialog's own text; the port gets the texts already resolved.
#include "DateTime.h"

#include <QString>

// Texts the dialogs carry at creation.
namespace querytext {
inline QString DateCaption() { return QStringLiteral("Укажите дату:"); }
inline QString DateLabel() { return QStringLiteral("Введите дату:"); }
inline QString DateTimeLabel() { return QStringLiteral("Введите дату и время:"); }
inline QString IntervalCaption() { return QStringLiteral("Введите интервал:"); }
inline QString IntervalLabel() { return QStringLiteral("Введите даты:"); }
inline QString StringCaption() { return QStringLiteral("Ввод данных:"); }
inline QString PasswordCaption() { return QStringLiteral("Системный пароль"); }
inline QString PasswordLabel() { return QStringLiteral("Введите системный пароль:"); }
inline QString CalendarCaption() { return QStringLiteral("Календарь"); }
inline QString NotEmptyWarning() { return QStringLiteral("Необходимо ввести непустое значение"); }
} // namespace querytext

bool QueryDate(DateTime &pDate, const QString &pCaption = QStringLiteral("?"), const QString &pLabCap = QStringLiteral("?"));
// pDateTime = the date part + the time part on OK.
bool QueryDateTime(DateTime &pDateTime, const QString &pCaption = QStringLiteral("?"),
                   const QString &pLabCap = QStringLiteral("?"));
bool QueryDateInterval(DateTime &MinDate, DateTime &MaxDate, const QString &pCaption = QStringLiteral("?"),
                       const QString &pLabCap = QStringLiteral("?"));
// The caption is replaced when not empty. With pCheckNotEmptyValue the dialog refuses a
// blank text with the warning alert "Необходимо ввести непустое значение".
bool QueryString(QString &pValue, const QString &pCaption = QString(), bool pCheckNotEmptyValue = false);
// The typed text on OK, an empty text otherwise.
QString GetPasswordDialog();
// true when the calendar closed with OK ("OK", "NULL" = date 0, or today's button).
bool ExecuteCalendar(DateTime &Date);
