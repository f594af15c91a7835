#pragma once
// The register and the card terminal: printing the receipt as fiscal receipts per reason and tax
// type, switching the devices, a receipt for a sum without goods, the payment kind of a reason
// and the cash log (see TCashReceipt for the parts of the desk).
#include "CashReceipt.h"

class TCashSaleModes;

class TCashRegister
{
public:
    // The desk's steps a print or a switch starts: the state the window shows refreshed, the
    // register section of the active modes, the receipt cancelled.
    struct TSteps
    {
        std::function<void()> RefreshCashState, ActionCancelExecute;
        std::function<int()> GetCurrentSection;
    };
    TCashRegister(TCashReceipt &receipt, TCashSaleModes &saleModes, TCashModeState &modes, TCashPercents &percents,
                  TCashReceiptHead &head, TSteps steps)
        : FReceipt(receipt), FSaleModes(saleModes), FModes(modes), FPercents(percents), FHead(head),
          FSteps(std::move(steps))
    {
    }
    TCashRegister(const TCashRegister &) = delete;
    TCashRegister &operator=(const TCashRegister &) = delete;

    // The causes of the error alerts shown up to the moment are gone (a receipt was saved, the
    // register was switched off): the window takes those alerts away.
    std::function<void(DateTime shownUpTo)> ErrorsSettled;
    // A receipt is being printed (the busy counter of PrintCash; the desk's timers and the scans
    // wait meanwhile). PrintingScope counts one print for its life.
    bool Printing() const { return FCashPrinting > 0; }
    void ResetPrinting() { FCashPrinting = 0; }
    class PrintingScope
    {
    public:
        explicit PrintingScope(TCashRegister &r) : FR(r) { ++FR.FCashPrinting; }
        ~PrintingScope() { --FR.FCashPrinting; }
        PrintingScope(const PrintingScope &) = delete;
        PrintingScope &operator=(const PrintingScope &) = delete;

    private:
        TCashRegister &FR;
    };
    // The register is not used / the card terminal is not used.
    bool CheckNotKassa() const { return FCheckNotKassa; }
    void SetCheckNotKassa(bool off) { FCheckNotKassa = off; }
    bool CheckNotCards() const { return FCheckNotCards; }
    void SetCheckNotCards(bool off) { FCheckNotCards = off; }
    // The last receipt was saved without the register; the status line says so until the next
    // receipt gets its first row or the register is switched.
    bool SavedWithoutRegister() const { return FSavedWithoutRegister; }
    void SetSavedWithoutRegister(bool saved) { FSavedWithoutRegister = saved; }
    // 0: the sum of the groups' sums, 1: of their discount sums, else 0.
    Currency GetSummGrAll(int FieldNum) const;
    // The payment kind of a reason: the buttons for the receipt's own reason (or 0), else the
    // configured reasons of the checked payment button.
    TTypeClose GetTypeClose(qint64 CurrOsnov);
    // The database flag "fixed reasons disabled" of the active mode and payment kind.
    bool GetIsDisabledFixOsn();
    // The reasons (and tax types) of the rows, indexed "id_doc_reasons;taxtype"; one empty row
    // when none is found or EmptyOnly.
    std::unique_ptr<MemDataSet> GetReasonTaxGroups(bool ByTaxType, bool EmptyOnly);
    // ---- printing on the register (the register and card-terminal scripts)
    bool IsVozvrat() const { return FIsVozvrat; } // the receipt is a return
    // The register's numbers of the last printed fiscal receipt.
    const QString &CashSerialNumber() const { return FCashSerialNumber; }
    const QString &CashSession() const { return FCashSession; }
    int CashNumberDoc() const { return FCashNumberDoc; }
    void SetCashNumbers(const QString &serialNumber, const QString &session, int numberDoc)
    {
        FCashSerialNumber = serialNumber;
        FCashSession = session;
        FCashNumberDoc = numberDoc;
    }
    void ClearCashNumbers() { SetCashNumbers(QString(), QString(), 0); }
    // A fiscal receipt printed for one reason and tax type (-1: none) of this receipt; kept until
    // the receipt is saved, cancelled or closed, so that printing again skips it.
    struct TPrintedPass
    {
        qint64 Reason = -1;
        qint64 TaxType = -1;
        QString CashSerialNumber, CashSession;
        int CashNumberDoc = 0;
    };
    void ClearPrintedPasses() { FPrintedPasses.clear(); }
    bool PartlyPrinted() const { return !FPrintedPasses.isEmpty() || !FSavedDocs.isEmpty(); }
    // Why the rows of such a receipt cannot change.
    QString PartlyPrintedText() const;
    static QString SavedNotPrintedText();
    // A partly printed receipt: PartlyPrintedText shown and the change aborted (its rows stay).
    void refusePartlyPrinted();
    // The documents of the open receipt already stored while it waits for the register (the
    // receipt is printed after it is saved and the printing failed): "ЧЕК" only prints it again
    // and writes the register's numbers into them. Kept until the receipt is closed.
    const QList<qint64> &SavedDocs() const { return FSavedDocs; }
    void SetSavedDocs(const QList<qint64> &docs) { FSavedDocs = docs; }
    void ClearSavedDocs() { FSavedDocs.clear(); }
    // Prints the open receipt: one fiscal receipt per reason and tax type (one for all when
    // fixed reasons are disabled), paid through the card terminal first when it takes part.
    // True only when every pass is printed (now or before).
    bool PrintCash();
    // One line in "savecashlog.log" (any thread).
    static void WriteCashLog(const QString &Text);
    // "Касса": asks, then switches the register between connected and autonomous (the card
    // terminal follows); "Карты": the card terminal, only while the register is connected.
    void SwitchKassa();
    void SwitchCards();
    // "Отмена зависшего чека" and "Продолжить печать после зависания".
    void SysAdminCancelCheck();
    void ContinuePrint();
    static QString CashLogFileName();
    // ---- a receipt or return for a sum without goods
    struct TSumWithoutGoods
    {
        Currency Sum;
        int Section = 1;
        int CheckType = 0; // 0 cash, 1 cashless, 2 bank card, 3 certificate
        int TaxTypeNum = 0; // 0 default, 1 main, 2 additional
        QString GoodsName;
        qint64 Agent = 0;
    };
    // The dialog: false when cancelled; the model repeats it after a refused entry.
    std::function<bool(TSumWithoutGoods &)> AskSumWithoutGoods;
    void ActionSummaWithoutTovarExecute();
    void ActionVozvratWithoutTovarExecute();
    // The one-row receipt printed for the entry (no dialog); Return prints it as a return.
    void PrintSumWithoutGoods(const TSumWithoutGoods &Entry, bool Return);
    // The report variables of the non-fiscal printout ("Печать"), name and value in order.
    QList<QPair<QString, Variant>> PrintReportVariables();

private:
    void sumWithoutGoods(bool Return);
    int FCashPrinting = 0;
    bool FCheckNotKassa = true;
    bool FCheckNotCards = true;
    bool FSavedWithoutRegister = false;
    QList<SummGr> SummGroup;
    bool FIsVozvrat = false;
    QString FCashSerialNumber, FCashSession;
    int FCashNumberDoc = 0;
    QList<TPrintedPass> FPrintedPasses;
    QList<qint64> FSavedDocs;
    TCashReceipt &FReceipt;
    TCashSaleModes &FSaleModes;
    TCashModeState &FModes;
    TCashPercents &FPercents;
    TCashReceiptHead &FHead;
    const TSteps FSteps;
};
