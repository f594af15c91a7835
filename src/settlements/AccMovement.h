#pragma once
// The account card: the movement of one analytic account, or of every analytic account whose
// code begins with a code, over a period.
//
// TAccMovement builds the one server block the card runs: the opening line (TAG_TYPE 0), one
// line per posting that touches a card's account (TAG_TYPE 1), ordered by date, operation and
// posting, with the running balance after it, and the closing line (TAG_TYPE 2) with the
// turnover of the listed lines. The balance rule: an account's signed balance is every
// ACCOUNTS_BALANCES_INIT row of it (whatever its date and storage) plus its debit postings minus
// its credit postings; each account's balance is split into debit and credit by its own type
// and the parts are added side by side, never netted across accounts.
//
// The opening balance counts every storage; the lines and the running balance count only the
// chosen storage's operations. The running balance moves with every posting of the period; the
// correspondent and operation-type filters only choose which lines are listed and counted into
// the turnover. A correspondent code is ignored when a correspondent account is chosen. Every
// value reaches the block as a parameter.
#include "Currency.h"
#include "DateTime.h"
#include "LedgerAccounts.h"

#include <QString>

class MemDataSet;
namespace fb {
class Database;
}

struct TAccMovementInput
{
    DateTime MinDate = 0; // 0: no start
    DateTime MaxDate = 0; // 0: no end
    qint64 IDStorage = 0;
    qint64 IDOperTypes = 0;
    qint64 IDAccount = 0;       // an analytic account, or
    QString CodeAccount;        // every account under this code
    qint64 IDCorrAccount = 0;   // a correspondent account, or
    QString CodeCorrAccount;    // correspondents under this code
};

// The nine totals under the card's grid: opening from the first line, closing and turnover
// from the last.
struct TAccMovementTotals
{
    Currency Debet1, Kredit1;
    Currency OborotDebet, OborotKredit;
    Currency Debet2, Kredit2;
    Currency Balance1() const { return Debet1 - Kredit1; }
    Currency OborotBalance() const { return OborotDebet - OborotKredit; }
    Currency Balance2() const { return Debet2 - Kredit2; }
};

class TAccMovement
{
public:
    TAccMovementInput Input;

    // "Не указан аналитический или синтетически счет для запроса движения" without an account
    // and with a blank code.
    static const QString NoAccountText;
    bool HasAccount() const;

    // The block and its parameters for Input.
    TLedgerQuery Query() const;
    // Runs it on db (a read transaction of its own) into dest.
    void Open(fb::Database *db, MemDataSet *dest) const;
    // The totals of a loaded card; the data set's position is kept.
    static TAccMovementTotals Totals(MemDataSet &rows);
};
