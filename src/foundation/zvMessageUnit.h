#pragma once
// Message boxes: the text, a caption and the "Продолжить" button. They go through the
// user-interface port (UiPort.h), so logic code and tests use them without windows.
#include <QString>

// The information box; the script form passes "!" as the caption.
void zvMessage(const QString &Mess, const QString &CapString = QStringLiteral("!"));
void zvMessageWarning(const QString &Mess, const QString &CapString = QStringLiteral("!"));
// The error box with the caption "Ошибка".
void zvMessageError(const QString &Mess);
