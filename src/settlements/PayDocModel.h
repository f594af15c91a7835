#pragma once
// The distribution of one incoming payment over the counterparty's open client contracts and
// service participants by hand: the list of open documents with the part this payment pays
// ("Оплачено здесь", SUMMARY_THIS), paying and unpaying one row or all rows, the manual edit
// of that part (cut to the document's sum less what other payments pay, with a warning), the
// totals and the save of every changed pair through SummaryJoinDoc.
//
// The list is one statement (LoadSQL) that the window runs on a query thread and the model can
// run itself (Open); AfterOpen then takes the rows. Outgoing payments are not distributed by
// hand: loading them only warns. All sums are Currency.
#include "Currency.h"
#include "MemDataSet.h"

#include <QString>
#include <vector>

class Variant;
namespace fb {
class Transaction;
}

class TPayDocModel
{
public:
    TPayDocModel();
    ~TPayDocModel();

    bool IsPayIn = true;
    qint64 IdOrg = 0;  // the counterparty (EditORG)
    qint64 ThisID = 0; // the payment; 0 while it is not saved
    // A document to preset and the amount to put on it (0: its whole balance).
    qint64 ThisDOC = 0;
    int ThisTypedoc = 0;
    Currency ThisSummary;

    // The labels: the payment's sum set by the opener ("Оплата здесь:"), the open balance of
    // all rows ("Остаток:") and the sum bound here ("Привязано здесь:").
    Currency SummaFull;
    Currency Summa;
    Currency SummaThis;

    MemDataSet Table;

    // The warning that stops a load ("Работа с поставщиками …", "Не указана организация"),
    // shown; false when the list must not be loaded.
    bool CanOpen() const;
    // The list's statement and its parameters in the order of the text.
    QString LoadSQL(std::vector<Variant> &params, QStringList &names) const;
    // Loads the list here (the window loads it on a query thread) and runs AfterOpen.
    void Open();
    // Display formats, the manual-edit hook, the totals and the preset document.
    void AfterOpen();

    // What the payment can still cover: the payment's sum (the balances when it is 0) less
    // the sum bound here.
    Currency Avail() const;
    // The current row: 1 pay, -1 unpay, 0 toggle, 2 recompute after a manual edit.
    void PayDoc(int PayType);
    // Every row paid (1) or unpaid (-1) with the amount available before the action; warns
    // "Таблица не открыта" or "Таблица пуста" when there is nothing to work on.
    void PayAll(int PayType);
    void ShowSummary();
    // The manual edit of "Оплачено здесь" on the current row, as the grid makes it.
    void SetSummaryThis(Currency value);
    // The rows whose SUMMARY_THIS differs from the loaded one (the current row stays).
    int ChangedCNT();
    // Whether the payment's sum differs from the bound sum (the label turns green).
    bool FullDiffers() const { return !SummaFull.isZero() && SummaFull != SummaThis; }
    // The accept question when the bound sum is not the payment's: 1 take the bound sum as the
    // payment's, 0 keep the payment's sum, -1 stop. Without a difference 1 and no question.
    int AskSaveSummary() const;
    // Writes the payment's new sum (SaveSummary) and every changed pair in the transaction (its
    // own, committed at the end, when tr is null). Nothing while ThisID is 0. An error rolls
    // back what this call started and passes on.
    void SaveChanges(bool SaveSummary, fb::Transaction *tr);

    // A batch (the "all" actions, the totals, a save) is running: manual-edit rules wait.
    bool InBatch() const { return FBatch > 0; }

private:
    void summaryThisChanged(Field &f);
    void recomputeRow();
    int FBatch = 0;
    bool FManualEdit = false;
};
