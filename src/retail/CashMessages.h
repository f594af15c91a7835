#pragma once
// Notifications for the cashier that depend on the goods of a receipt (CASH_MESSAGES with their
// activation conditions CASH_MESSAGES_LINKS).
//
// CollectCashMessages walks the receipt rows in order and, per row, looks for conditions of the
// types 6 (goods ID), 1 (goods code), 4 (goods group: each group GET_GOODS_GROUPS_WITH_CHILD
// returns for the groups of the row's goods), 2 (goods-code prefix, case-insensitive) and 3
// (part of the name, case-insensitive), in this order. Each matching condition offers its
// notification, which is taken when its type-5 conditions (if any) name the storage and its
// period holds on Today; one entry is appended per match, so a notification matched twice is
// listed twice. Types 2 and 3 ignore conditions with an empty value. Every value reaches the
// statements as a bound parameter; the statements are prepared once per call. Database errors
// are not caught.
//
// ShowCashMessages collects for a receipt dataset (rows with ID_GOODS, CODE, NAME) and shows
// what it found, on dt::Date() (a test's fixed clock), through the installed prompt (SetCashMessagesPrompt). Its result: 0 when
// nothing was shown, else the prompt's answer: 1 continue, 2 stop, 8 close the receipt. On
// demand (NeedModalResult false) an empty collection shows the alert "Нет уведомлений по
// данному набору товаров"; in the automatic mode it shows nothing.
#include "DateTime.h"

#include <QList>
#include <QString>
#include <functional>

class MemDataSet;

// One receipt row as the matching reads it.
struct TCashMessagesRow
{
    qint64 IDGoods = 0;
    QString Code;
    QString Name;
};

// One entry of the collected list.
struct TCashMessage
{
    qint64 id = 0;
    QString msg_text;
    bool show_order_null = true;
    int show_order = 0;
};

// The condition types in the order of the type list (type = position + 1).
enum TCashMessageLinkType {
    cmlGoodsCode = 1,
    cmlCodePrefix = 2,
    cmlNamePart = 3,
    cmlGoodsGroup = 4,
    cmlStorage = 5,
    cmlGoodsID = 6,
};

QList<TCashMessage> CollectCashMessages(const QList<TCashMessagesRow> &Rows, qint64 Storage, DateTime Today);
// The rows of a receipt dataset in order (the dataset's own cursor does not move).
QList<TCashMessagesRow> CashMessagesRows(MemDataSet &Receipt);
// The entries in display order: by show_order (an empty one first), the collection order kept
// among equals.
QList<TCashMessage> CashMessagesInShowOrder(QList<TCashMessage> Entries);

// The prompt "Обратите внимание:" over the entries in display order; its modal result.
using TCashMessagesPrompt = std::function<int(const QList<TCashMessage> &Entries, bool NeedModalResult)>;
void SetCashMessagesPrompt(TCashMessagesPrompt Prompt);

int ShowCashMessages(MemDataSet &Receipt, bool NeedModalResult, qint64 Storage);
