#pragma once
// The user filter of the register windows: "Все пользователи" (0), "Данный пользователь" (the
// current user) and, with the right to see other users, every user as "ID: name"; the first
// choice when the user has that right and the all-users default, else the current user.
#include <QString>

class QComboBox;

// ErrorPrefix and ErrorSeconds: how a failure of the user list is shown.
void FillCashUsersChoice(QComboBox *Box, const QString &ErrorPrefix, int ErrorSeconds);
// The chosen user's ID (0: every user).
qint64 CashUsersChoiceID(const QComboBox *Box);
