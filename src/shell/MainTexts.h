#pragma once
// The texts the main window shows about itself: its caption with the connection, the status
// text with today's date when no hint is shown, and the user label.
#include "DateTime.h"

#include <QString>

// "Vexlager -  База :srv:main.fdb:": the database by its file name without the folder, the
// server part only when a server is given.
QString CaptionText(const QString &BaseCaption, const QString &ServerName, const QString &DatabaseName);
// The hint, or " Сегодня: 5 января 2024" when it is empty; line breaks become blanks.
QString StatusText(const QString &Hint, DateTime Today);
// " " + the local user name (or the database user name when that is empty) + " ".
QString UserLabelText(const QString &UserNameLoc, const QString &UserName);
