#pragma once
// Finishing and saving the receipt: "ЧЕК" (the checks, the alcohol cheque, printing, saving),
// the receipt's documents, their save on a worker thread through the outgoing invoice's writer,
// the reserve journal and the after-save script (see TCashReceipt for the parts of the desk).
#include "CashReceipt.h"

class TCashReceiptRows;
class TCashSaleModes;
class TCashRegister;

class TCashReceiptSave
{
public:
    // The desk's steps "ЧЕК" starts: the balance question, the prescription panel, the end of
    // every opening, and the receipt closed and a new one opened after the save.
    struct TSteps
    {
        std::function<bool()> CheckOstat;
        std::function<void(bool CurrentOnly)> UpdateReceptPanel;
        std::function<void()> commonEnd, CloseNaklad, openNewReceipt;
    };
    TCashReceiptSave(TCashReceipt &receipt, TCashReceiptRows &rows, TCashSaleModes &saleModes,
                     TCashRegister &cashRegister, TCashModeState &modes, TCashPercents &percents,
                     TCashReceiptHead &head, TSteps steps)
        : FReceipt(receipt), FRows(rows), FSaleModes(saleModes), FRegister(cashRegister), FModes(modes),
          FPercents(percents), FHead(head), FSteps(std::move(steps))
    {
    }
    TCashReceiptSave(const TCashReceiptSave &) = delete;
    TCashReceiptSave &operator=(const TCashReceiptSave &) = delete;

    // The receipt is being stored (the busy counter of SaveInvoice).
    bool Saving() const { return FInvoiceSaving > 0; }
    void ResetSaving() { FInvoiceSaving = 0; }
    // The receipt notifications window in automatic mode for a storage; its result (0, 1 and 8
    // let "ЧЕК" go on). Unset: no notifications, 0.
    std::function<int(qint64)> ShowCashMessagesAuto;
    // Announces when the alcohol sale hours opened or closed since the last call.
    void CheckEgaisSaleTime();
    // The reserve journal: the line of the current row of Rows (a cursor over TaThis), and every
    // row of the receipt when the workstation's RosnJournal is Mode (errors are shown under
    // "Резервный журнал (<mode>)" and logged; false then).
    struct TReserveJournalLine ReserveJournalLine(const DataSet &Rows) const;
    bool WriteReserveJournalRows(int Mode);
    // Rows whose goods is in the alcohol filter (with WithBeer also the beer filter); 0 with no
    // receipt open. The current row stays.
    int GoodsEgaisCnt(bool WithBeer);
    // "ЧЕК" on an open receipt: the checks, the reserve journal, printing (when the register is
    // used) and saving; saved, a new receipt opens; otherwise the receipt stays open.
    void FinishReceipt();
    // ---- saving the receipt
    // The receipt's documents: one per reason of the rows with rosndividebyosn, else one.
    QList<struct TCashDocInput> CashDocInputs();
    // Stores the open receipt (all its documents together) on a worker thread while events
    // are processed; ID_NEW of the rows filled afterwards; then the after-save script.
    bool SaveInvoice();

private:
    // A cheque registered before a print that failed goes back to the alcohol register.
    void cancelEgaisCheque();
    void printCoupon();
    bool printReceipt();
    void printSavedReceipt();
    void finishSaved();
    bool FFinishing = false;
    int FInvoiceSaving = 0;
    // The documents the last successful SaveInvoice stored.
    QList<qint64> LastSavedDocs;
    void runAfterSaveScript();
    bool FOldCheckEgais = false;
    // The EGAIS cheque of the receipt being finished (signature, URL, time, register numbers, text).
    QString FEgaisSign, FEgaisURL, FEgaisCashSErialNumber, FEgaisCashSession, FEgaisChequeDAta;
    DateTime FEgaisDT = 0;
    int FEgaisCashNumberDoc = 0;
    TCashReceipt &FReceipt;
    TCashReceiptRows &FRows;
    TCashSaleModes &FSaleModes;
    TCashRegister &FRegister;
    TCashModeState &FModes;
    TCashPercents &FPercents;
    TCashReceiptHead &FHead;
    const TSteps FSteps;
};
