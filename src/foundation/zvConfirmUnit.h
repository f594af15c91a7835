#pragma once
// The confirm dialog through the user-interface port.
#include <QString>

// 1 for "Да" (or VarOkText), 2 for "Нет" (or VarCancelText) and for closing the window,
// 5 for the third button, which is there only when VarIgnoreText is given. A blank Text keeps
// "Подтвердите операцию", an empty VarCaption keeps "Подтверждение".
int GetConfirm(const QString &Text, const QString &VarIgnoreText = QString(), const QString &VarOkText = QString(),
               const QString &VarCancelText = QString(), const QString &VarCaption = QString());
