#pragma once
// The summary movement by accounts: for a period, the sum of the postings between each pair of
// a debit and a credit account, with a subtotal line per debit account (ISANALITACC 0) before
// its pairs (ISANALITACC 1), ordered by the debit account's code and within it by the credit
// account's code or name. The period and the storage select the operations; the filter code
// (typed, else the chosen synthetic account's) and the account set limit the debit account
// only, so a credit correspondent may lie outside them. The total is sum(isanalitacc*summary):
// every posting counts once. Every value reaches the statement as a parameter.
#include "Currency.h"
#include "DateTime.h"
#include "LedgerAccounts.h"

#include <QString>

class MemDataSet;
namespace fb {
class Database;
}

struct TAccSummMovementInput
{
    DateTime MinDate = 0; // 0: no bound
    DateTime MaxDate = 0;
    qint64 IDStorage = 0;
    QString AccountsGroupsCode; // typed
    QString ChosenGroupCode;    // the chosen synthetic account's code
    qint64 IDAccountsCollects = 0;
    bool KreditByName = false;  // "Кредит по алфавиту" (else "Кредит по коду")
};

class TAccSummMovement
{
public:
    TAccSummMovementInput Input;

    QString FilterCode() const;
    TLedgerQuery Query() const;
    void Open(fb::Database *db, MemDataSet *dest) const;
    // sum(isanalitacc*summary) over the loaded lines.
    static Currency Total(MemDataSet &rows);
};
