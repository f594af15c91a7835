/*
 * Builds the main window's caption, status text and user label purely from the arguments, without
 * any state.
 */
#include "MainTexts.h"

#include "MoneyText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString CaptionText(const QString &BaseCaption, const QString &ServerName, const QString &DatabaseName)
{
    const QString server = ServerName.isEmpty() ? QString() : ServerName + u':';
    // The database by its short name: the file name without its folder (either separator).
    const qsizetype slash = std::max(DatabaseName.lastIndexOf(u'/'), DatabaseName.lastIndexOf(u'\\'));
    // Without a separator slash is -1, so mid(0) keeps the whole name. The three-argument arg
    // fills all places in one pass, so a "%2" inside a name is left alone.
    return u"%1 -  База :%2%3:"_s.arg(BaseCaption, server, DatabaseName.mid(slash + 1));
}

QString StatusText(const QString &Hint, DateTime Today)
{
    QString text = Hint;
    if (text.isEmpty()) {
        int y = 0, m = 0, d = 0;
        dt::DecodeDate(Today, y, m, d);
        text = u" Сегодня: "_s + QString::number(d) + u' ' + GetMonthNameOfDate(Today, 1).toLower() + u' '
             + QString::number(y).rightJustified(4, u'0');
    }
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

QString UserLabelText(const QString &UserNameLoc, const QString &UserName)
{
    return u' ' + (UserNameLoc.isEmpty() ? UserName : UserNameLoc) + u' ';
}
