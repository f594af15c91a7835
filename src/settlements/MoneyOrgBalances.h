#pragma once
// The balances of every counterparty at a calculation date, by the card's balance rule: debit
// amounts (our payments, client contracts, sales, returns to us, services) minus credit amounts
// (their payments, supplier contracts, purchases, returns by us), with the open part of every
// paid document and its overdue part. Which invoices count, a return's open part and the
// deviation ("Отклонение") follow the rule the card shares (CounterpartyMoneyRules.h).
//
// Differences from the card: there is no start date; a calculation date keeps documents dated
// on or before it, counts only bindings whose payment is dated on or before it and is the
// reference date of overdue, while without one everything counts and overdue is measured
// against the server's current_date; participants of cancelled jobs count too.
//
// Filters: the counterparty type (through a join of ORGS), the storage of the document (the
// job's for services), one counterparty (the in-place recomputation), and the balance filter:
// "Ненулевые остатки" drops an exactly-zero balance whatever its overdue parts, "Только
// ненулевые просроченные" keeps rows with a non-zero overdue part. Every value is a parameter.
//
// The in-place recomputation replaces the counterparty's rows with the returned ones, each
// storage row with the returned row of its own storage; a row with nothing returned keeps its
// name and code and loses its sums.
#include "Currency.h"
#include "DateTime.h"
#include "LedgerAccounts.h"

#include <QString>
#include <QStringList>

class DataSet;
class MemDataSet;
namespace fb {
class Database;
}

struct TMoneyOrgBalancesInput
{
    DateTime Date = 0;          // 0: no calculation date
    int OstatFilter = 0;        // "Ненулевые остатки", "Все остатки", "Только ненулевые просроченные"
    int OrgType = 0;            // "Все", "Поставщики", "Покупатели"
    qint64 StorageID = 0;       // 0: every storage
    bool DetailStorages = false;
    qint64 OrgID = 0;           // one counterparty; 0: all
};

// The panel under the list.
struct TMoneyOrgBalancesTotals
{
    Currency Debet, Kredit;                 // "Итого сальдо:"
    Currency DebetDeadline, KreditDeadline; // "Просрочено:"
    Currency DebetBad, KreditBad;           // "Отклонение:"
    Currency Balance() const { return Debet - Kredit; }
};

class TMoneyOrgBalances
{
public:
    TMoneyOrgBalancesInput Input;

    static QStringList SortNames();
    static QStringList OstatFilterNames();
    static QStringList OrgTypeNames();

    TLedgerQuery Query() const;
    // The whole list (or Input.OrgID's rows) into dest, with the display formats.
    void Open(fb::Database *db, MemDataSet *dest) const;
    // Recomputes counterparty OrgID in List (the list's own filters); the list's order and
    // position are the caller's.
    void Recompute(fb::Database *db, MemDataSet &List, qint64 OrgID) const;

    static void SetFormats(MemDataSet &List);
    static TMoneyOrgBalancesTotals Totals(MemDataSet &List);
    // "Наименование", "Код", "Остаток Дебет (-)" (index ORDER1 descending on BALANCE), "Остаток
    // Кредит (-)" (ascending on BALANCE); the list goes to its first row.
    static void SetOrder(MemDataSet &List, int Sort);
    static bool SortedByBalance(int Sort) { return Sort == 2 || Sort == 3; }
};

// The chart data of a list in its current order: fields ID, "Номер" (the counterparty),
// "Остаток" (|BALANCE|) and "Наименование". Bars: the first 30 rows at ID −1 … −30, then
// "Другие" at −31 with "Номер" 0 when the rest of |BALANCE| sums above 0. Pie: every row with
// |BALANCE| above 0, numbered from 1. The list's position is kept. Returns the rows written.
int FillBalancesChart(DataSet &List, MemDataSet &Table, bool Pie);
