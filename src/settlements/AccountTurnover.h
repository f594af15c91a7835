#pragma once
// The turnover of analytic accounts over a period by the ledger's balance rule.
//
// For each account (one analytic account, or every analytic account whose code begins with a
// code prefix) the signed opening balance S is every ACCOUNTS_BALANCES_INIT row of the account,
// whatever its date, plus the postings of operations dated before the start (debit adds,
// credit subtracts); the period's debit and credit sums are its postings from the start to the
// end date inclusive; the closing S is the opening S plus debit minus credit. Each balance is
// split into debit and credit parts by the side rule of its own account; the parts of several
// accounts are added side by side and never netted across accounts. Money is exact Currency.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <vector>

namespace fb {
class Database;
}

struct TAccountTurnoverRow
{
    qint64 ID = 0;
    QString Code;
    QString Name;
    int AccountType = 0;
    Currency Opening;        // signed
    Currency Debet, Kredit;  // the period's turnover
    Currency Closing;        // signed
};

struct TAccountTurnoverTotals
{
    Currency OpeningDebet, OpeningKredit;
    Currency Debet, Kredit;
    Currency ClosingDebet, ClosingKredit;
};

class TAccountTurnover
{
public:
    explicit TAccountTurnover(fb::Database *db) : FDB(db) {}

    // One analytic account (IDAccount not 0) or a code prefix; DateFrom and DateTo are days
    // (0: open end).
    void Calc(qint64 IDAccount, const QString &CodePrefix, DateTime DateFrom, DateTime DateTo);

    const std::vector<TAccountTurnoverRow> &Rows() const { return FRows; }
    const TAccountTurnoverTotals &Totals() const { return FTotals; }

private:
    fb::Database *FDB;
    std::vector<TAccountTurnoverRow> FRows;
    TAccountTurnoverTotals FTotals;
};
