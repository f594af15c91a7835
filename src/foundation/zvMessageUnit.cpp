/*
 * Sends a text and caption to the user-interface port, each function choosing the kind of box; the
 * error form fixes its caption.
 */
#include "zvMessageUnit.h"

#include "UiPort.h"

void zvMessage(const QString &Mess, const QString &CapString)
{
    UiPort().Message(TMessageKind::Information, Mess, CapString);
}

void zvMessageWarning(const QString &Mess, const QString &CapString)
{
    UiPort().Message(TMessageKind::Warning, Mess, CapString);
}

void zvMessageError(const QString &Mess)
{
    UiPort().Message(TMessageKind::Error, Mess, QStringLiteral("Ошибка"));
}
