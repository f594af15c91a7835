/*
 * Each prompt packs its kind, texts and, except for the password, a starting value into a
 * QuerySpec and hands it to the user-interface port, which leaves the user's answer in the same
 * spec. Only when the port returns true is that answer copied out to the caller. On false the
 * caller's variables keep their old values.
 */
#include "QueryDialogs.h"

#include "UiPort.h"

namespace {
// Only the exact text "?" gives the default; an empty argument stays an empty caption or label.
QString orDefault(const QString &arg, const QString &def)
{
    return arg == QLatin1String("?") ? def : arg;
}
} // namespace

bool QueryDate(DateTime &pDate, const QString &pCaption, const QString &pLabCap)
{
    QuerySpec s;
    s.Kind = TQueryKind::Date;
    s.Caption = orDefault(pCaption, querytext::DateCaption());
    s.Label = orDefault(pLabCap, querytext::DateLabel());
    s.Date1 = pDate;
    if (!UiPort().Query(s))
        return false;
    pDate = s.Date1;
    return true;
}

bool QueryDateTime(DateTime &pDateTime, const QString &pCaption, const QString &pLabCap)
{
    QuerySpec s;
    s.Kind = TQueryKind::DateTime;
    s.Caption = orDefault(pCaption, querytext::DateCaption());
    s.Label = orDefault(pLabCap, querytext::DateTimeLabel());
    s.Date1 = pDateTime;
    if (!UiPort().Query(s))
        return false;
    pDateTime = s.Date1;
    return true;
}

bool QueryDateInterval(DateTime &MinDate, DateTime &MaxDate, const QString &pCaption, const QString &pLabCap)
{
    QuerySpec s;
    s.Kind = TQueryKind::DateInterval;
    s.Caption = orDefault(pCaption, querytext::IntervalCaption());
    s.Label = orDefault(pLabCap, querytext::IntervalLabel());
    s.Date1 = MinDate;
    s.Date2 = MaxDate;
    if (!UiPort().Query(s))
        return false;
    // Both ends are handed back together, so a cancelled prompt never leaves a half-changed
    // interval.
    MinDate = s.Date1;
    MaxDate = s.Date2;
    return true;
}

bool QueryString(QString &pValue, const QString &pCaption, bool pCheckNotEmptyValue)
{
    QuerySpec s;
    s.Kind = TQueryKind::String;
    // Unlike in the date prompts, an empty caption means the default here, and "?" is passed on as
    // it is.
    s.Caption = pCaption.isEmpty() ? querytext::StringCaption() : pCaption;
    s.Text = pValue;
    s.CheckNotEmpty = pCheckNotEmptyValue;
    if (!UiPort().Query(s))
        return false;
    pValue = s.Text;
    return true;
}

// An empty result does not tell a cancel from an accepted blank text.
QString GetPasswordDialog()
{
    QuerySpec s;
    s.Kind = TQueryKind::Password;
    s.Caption = querytext::PasswordCaption();
    s.Label = querytext::PasswordLabel();
    if (!UiPort().Query(s))
        return QString();
    return s.Text;
}

bool ExecuteCalendar(DateTime &Date)
{
    QuerySpec s;
    s.Kind = TQueryKind::Calendar;
    s.Caption = querytext::CalendarCaption();
    s.Date1 = Date;
    if (!UiPort().Query(s))
        return false;
    Date = s.Date1;
    return true;
}
