#pragma once
// The quarantine register: incoming rows blocked for sale (IN_INVOICES_ROWS_BLOCK) with their
// goods, lot, balance, prices and invoice, filtered by status, unsold balance, invoice dates,
// storage (a chosen one by ID, or every storage whose name contains a typed text) and ordered
// by name or by the time of the last change. Every value is bound: the dates as :dt1, :dt2,
// the storage as :id_storage, the typed text as :nm.
//
// The toggle goes through the data module's ChangeInInvoicesRowsBlock in a unit of work of its
// own and reads back the row's ISENABLED and REGDT.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace fb {
class Database;
}

struct TInInvoicesRowsBlockFilter
{
    int Status = 1;         // 0 every row, 1 blocked ("Заблокированные"), 2 released ("Блокировка снята")
    int Balances = 0;       // 0 every row, 1 unsold only ("Непроданные")
    DateTime MinDate = 0, MaxDate = 0;
    qint64 IDStorage = 0;   // a chosen storage
    QString StorageText;    // else a part of a storage name
    int Order = 0;          // 0 name, 1 time of the status change
};

struct TInInvoicesRowsBlockStatement
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
};

TInInvoicesRowsBlockStatement BuildInInvoicesRowsBlockStatement(const TInInvoicesRowsBlockFilter &f);

struct TInInvoicesRowsBlockState
{
    Variant IsEnabled, RegDT;
};
// Toggles the block of the incoming row and reads the new state back.
TInInvoicesRowsBlockState ToggleInInvoicesRowsBlock(fb::Database *db, qint64 ID);
