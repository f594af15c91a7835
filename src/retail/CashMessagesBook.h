#pragma once
// The book of receipt notifications (CASH_MESSAGES) and their activation conditions
// (CASH_MESSAGES_LINKS) without its windows.
//
// - CashMessageLinkTypeName: the name of a condition type 1..6; any other number reads
//   "<n> -?".
// - CashMessageLinkText: the display text of a condition: 1 the name of the first goods with that
//   code, 2 value + "%", 3 "%" + value + "%", 4 code-group name + " : " + group name, 5 ID + ": " +
//   storage name, 6 the goods name; a look-up that finds nothing (or a value that is not an ID)
//   gives "?" in its place.
// - Saving stores what is not given as Null: a new notification's ID, an empty show order, empty
//   dates; a condition's empty value. The text is stored as typed.
// - Deleting a notification deletes its conditions (the schema cascades).
#include "DateTime.h"

#include <QString>
#include <QStringList>

class MemDataSet;

namespace cash_messages_rights {
inline const QString Book = QStringLiteral("REF:CASHMESSAGES");
inline const QString Edit = QStringLiteral("REF:CASHMESSAGES:EDIT");
} // namespace cash_messages_rights
void RegisterCashMessagesPolicies();

// The six type names in the order of their numbers.
QStringList CashMessageLinkTypeNames();
QString CashMessageLinkTypeName(int Type);
QString CashMessageLinkText(int Type, const QString &Code);
// The text on one line: each CR as "#13", each LF as "#10".
QString CashMessageOneLine(const QString &Text);

struct TCashMessageRec
{
    QString MsgText;
    bool HasShowOrder = false;
    int ShowOrder = 0;
    DateTime DateStart = 0, DateEnd = 0; // 0: not given
};

// ID 0: a new notification. The stored ID.
qint64 SaveCashMessage(qint64 ID, const TCashMessageRec &Rec);
TCashMessageRec LoadCashMessage(qint64 ID);
void DeleteCashMessage(qint64 ID);
// The notifications ordered by ID.
void ReadCashMessages(MemDataSet *Into);

qint64 SaveCashMessageLink(qint64 ID, qint64 IDCashMessages, int Type, const QString &Code);
// (type, value) of a condition; type 0 when it is gone.
QPair<int, QString> LoadCashMessageLink(qint64 ID);
void DeleteCashMessageLink(qint64 ID);
// The conditions of a notification with NAME and TYPE_LINK_NAME filled, sorted by
// "TYPE_LINK;NAME".
void ReadCashMessageLinks(MemDataSet *Into, qint64 IDCashMessages);
