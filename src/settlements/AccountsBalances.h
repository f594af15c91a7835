#pragma once
// The account balances at a date and the turnover sheet of a period: one statement builder with
// two modes.
//
// Every analytic account gets its signed balance by the ledger's balance rule (its initial
// balances plus debit minus credit postings; with a storage only that storage's operations and
// initial balances) and is split into debit and credit by its own type. Lines: one per synthetic
// account summing the split parts of every analytic account whose own synthetic account (the
// longest code that begins the account's code) lies in its subtree; synthetic accounts without
// any analytic account with zeros; "{Не указано}" for analytic accounts no synthetic code
// begins; then the analytic lines, or with the synthetic-only option one line " ИТОГО: ".
// "Ненулевые остатки" drops lines whose sums are all 0. The filter code (typed, else the chosen
// synthetic account's) and the account set limit the analytic accounts.
//
// In the turnover sheet the opening balance counts operations before the start date (an empty
// start is the zero date: the initial balances alone), the turnover those from the start to the
// end date inclusive, and the closing balance everything up to the end date.
//
// The totals are the sums of ISANALITACC times each sum column, so each analytic account counts
// once and synthetic lines never do. Every value reaches the statement as a parameter.
#include "Currency.h"
#include "DateTime.h"
#include "LedgerAccounts.h"

#include <QString>
#include <QStringList>
#include <vector>

class MemDataSet;
namespace fb {
class Database;
}

enum class TAccountsReportMode { Balances, Oborot };

struct TAccountsBalancesInput
{
    TAccountsReportMode Mode = TAccountsReportMode::Balances;
    DateTime Date = 0;          // balances: the date (0: every operation)
    DateTime MinDate = 0;       // turnover sheet: the period (0: open)
    DateTime MaxDate = 0;
    qint64 IDStorage = 0;
    QString AccountsGroupsCode; // the typed code
    QString ChosenGroupCode;    // the code of the chosen synthetic account
    qint64 IDAccountsCollects = 0;
    bool NonZero = true;        // "Ненулевые остатки" (else "Все остатки")
    bool OnlyGroups = false;
    bool OrderByName = false;   // "Аналит.группа по алфавиту" (else by code)
};

class TAccountsBalancesQuery
{
public:
    TAccountsBalancesInput Input;

    // The typed code, else the chosen synthetic account's; upper case, trimmed.
    QString FilterCode() const;
    // The sum columns of the mode, in the result's order.
    QStringList SumColumns() const;
    TLedgerQuery Query() const;
    void Open(fb::Database *db, MemDataSet *dest) const;
    // sum(isanalitacc*column) over the loaded lines, one per SumColumns entry.
    std::vector<Currency> Totals(MemDataSet &rows) const;
};

// The four reports' texts of the balance filter and the orders.
QStringList AccountsBalanceFilterItems();
