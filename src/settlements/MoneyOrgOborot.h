#pragma once
// The turnover of every counterparty over a period by the card's balance rule: the opening
// balance of everything dated before the start, the period's payments, contracts, invoices and
// services, and the closing balance = opening + debit turnover − credit turnover.
//
// Differences from the card: only amounts count (no open or overdue parts); an invoice counts
// when its reason's money flag (is_money_client for sales, is_money_supplier for purchases) is
// 1, or it is 0 and the reason's invoice_type is 2; services count participants not under a
// client contract, of jobs not cancelled, with a summary not 0. Without a start date :MIN_DATE
// is the zero date, so the opening is 0 and the whole history up to the end is turnover.
// "Ненулевые остатки" keeps rows with an opening, a closing balance or any turnover.
#include "Currency.h"
#include "DateTime.h"
#include "LedgerAccounts.h"

#include <QStringList>

class MemDataSet;
namespace fb {
class Database;
}

struct TMoneyOrgOborotInput
{
    DateTime MinDate = 0, MaxDate = 0; // 0: open
    int OstatFilter = 0;               // "Ненулевые остатки", "Все остатки"
    int OrgType = 0;                   // "Все", "Поставщики", "Покупатели"
    qint64 StorageID = 0;
    bool DetailStorages = false;
};

// The panel's seven rows.
struct TMoneyOrgOborotTotals
{
    Currency DebetBalance1, KreditBalance1;
    Currency DebetSummary, KreditSummary;
    Currency DebetInvoices, KreditInvoices;
    Currency DebetPayments, KreditPayments;
    Currency DebetContracts, KreditContracts;
    Currency DebetServiceJobs;
    Currency DebetBalance2, KreditBalance2;
    Currency Balance1() const { return DebetBalance1 - KreditBalance1; }
    Currency Summary() const { return DebetSummary - KreditSummary; }
    Currency Balance2() const { return DebetBalance2 - KreditBalance2; }
};

class TMoneyOrgOborot
{
public:
    TMoneyOrgOborotInput Input;

    static QStringList SortNames();       // "Наименование", "Код", "Остаток (-)"
    static QStringList OstatFilterNames(); // "Ненулевые остатки", "Все остатки"

    TLedgerQuery Query() const;
    void Open(fb::Database *db, MemDataSet *dest) const;
    static TMoneyOrgOborotTotals Totals(MemDataSet &List);
    // "Остаток (-)" sorts descending on the closing balance BALANCE2 (index ORDER1).
    static void SetOrder(MemDataSet &List, int Sort);
};
