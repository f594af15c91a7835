#pragma once
// The check of bindings: the payments whose bound sum differs from their own sum, or that are
// bound to documents of another counterparty (for incoming payments also to participants of
// another counterparty or served under a client contract), and their repairs.
//
// Repairs, each in a committed transaction of its own: CheckOtherPays removes a payment's
// bindings to foreign documents; RepairOne then removes all bindings of a payment marked
// IS_WITHOUT_JOINS, else balances it with SummaryJoin. RepairAll runs three passes over the
// list (clear the marked payments, then the over-bound, then the under-bound ones), reloading
// between passes when one acted; Clean runs CheckOtherPays on every row. Both walk the list
// behind a wait window: its progress follows the rows, and a Stop pressed there ends the walk
// after the current row. Table prefixes come only from the sides "in" and "out"; every ID is a
// parameter.
#include "Currency.h"
#include "LedgerAccounts.h"
#include "MemDataSet.h"

#include <functional>

class TMyWait;

struct TCheckPayTovarInput
{
    int PO = 0;        // "Все документы", "Исходящие выплаты", "Входящие выплаты"
    qint64 OrgID = 0;  // the payments' counterparty; 0: all
    qint64 Org1ID = 0; // only foreign bindings to this counterparty's documents count
};

struct TCheckPayTovarTotals
{
    Currency MonSumma, TovSumma, TovSumma1;
    Currency BadSumma() const { return MonSumma - TovSumma; }
};

class TCheckPayTovar
{
public:
    TCheckPayTovarInput Input;
    MemDataSet Query;
    // The pause after each row of the "all" action, in milliseconds.
    int PauseMs = 50;
    // Called after each row of a walk, once the wait window has been told (for tests, which
    // press Stop from here).
    std::function<void()> AfterRow;

    static QStringList PONames();
    TLedgerQuery Statement() const;
    // Loads the list on the data module's attachment and goes to payment KeepID (else the
    // first row).
    void Load(qint64 KeepID = 0);
    bool IsOpened() const { return Query.Active(); }
    TCheckPayTovarTotals Totals();

    // The current row.
    qint64 CurrentID() const;
    bool CurrentIsIn() const; // type_pay 0
    // Removes the current payment's bindings to foreign documents; true when its statement ran
    // (the list is open and the row's summary_join is not 0).
    bool CheckOtherPays();
    // "Привязать" on the current row; the caller reloads.
    void RepairOne();
    // "Привяз.все": false when stopped. Texts of the passes go to the wait window.
    bool RepairAll(TMyWait &Wait);
    // "Очистить": the number of rows whose foreign bindings were removed; stops at Stop.
    int Clean(TMyWait &Wait);

private:
    void deleteAllJoins(qint64 ID, bool In);
    void afterRow(TMyWait &Wait, bool Pause);
};
