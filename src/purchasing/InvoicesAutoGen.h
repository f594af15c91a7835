#pragma once
// The filters of the automatic generator of incoming invoices: rules per supplier, storage and
// weekday with the automation template they apply, and transfers that make one date use the
// rules of another (TOrgLookups::InvAutoGenIsActive reads both).
//
// The rules statement filters by a chosen supplier or storage ID or by typed names (matched with
// "containing"), all bound. Saving a transfer without an activation date raises "Не указана дата
// активации"; a second transfer for one activation date is refused by the database's unique
// index and raised as EInvAutoGenDuplicate: "Правило для указанной даты активации уже было
// установлено", a line break and the database's message.
#include "DateTime.h"
#include "Exceptions.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <array>

class MemDataSet;
namespace fb {
class Database;
}

VEX_DECLARE_EXCEPTION(EInvAutoGenDuplicate, Exception)

struct TInvAutoGenFilter
{
    qint64 IdOrg = 0;
    QString OrgText;
    qint64 IdStorage = 0;
    QString StorageText;
    int Order = 0; // 0 "Поставщик, Склад", 1 "Склад, Поставщик"
};

struct TInvAutoGenRule
{
    qint64 Id = 0; // 0: a new rule
    qint64 IdOrg = 0, IdStorage = 0;
    std::array<bool, 7> Days{};
    QString NameTemplate;
};

struct TInvAutoGenTransfer
{
    qint64 Id = 0;
    DateTime DateTo = 0, DateFrom = 0; // 0 = empty
    bool IsReplace = false;
};

QStringList InvAutoGenOrderItems();
void LoadInvAutoGenRules(fb::Database *db, MemDataSet &Rules, const TInvAutoGenFilter &Filter);
void LoadInvAutoGenTransfers(fb::Database *db, MemDataSet &Transfers);
qint64 SaveInvAutoGenRule(fb::Database *db, const TInvAutoGenRule &Rule);
void DeleteInvAutoGenRule(fb::Database *db, qint64 Id);
qint64 SaveInvAutoGenTransfer(fb::Database *db, const TInvAutoGenTransfer &Transfer);
void DeleteInvAutoGenTransfer(fb::Database *db, qint64 Id);
// The keys of the database-wide section "in_invoices_templates", preceded by an empty item.
QStringList InvAutoGenTemplateItems();
