#pragma once
// The cash desk: its life over the parts of the receipt (creation, a new receipt, cancelling,
// the storage, the state the window shows, typing into the grid, the scan dispatch). The window
// (TCashForm) holds one and binds its widgets to it; see TCashReceipt for the parts.
#include "CashMarks.h"
#include "CashReceiptSave.h"

class TCashDesk : public TCashReceiptSave
{

public:
    TCashDesk();
    ~TCashDesk();

    // ---- state the window shows
    QString StorageName;               // name of CurrStorage
    // RefreshCashState's texts: the window caption, the discount label, the register and
    // card-terminal status hints.
    QString Caption, DiscountLabel, KassaHint, CardsHint;
    bool GridEnabled = false;
    // The status line's words on the register: whether the receipts go through it or are saved
    // without it, or that the last one was saved without it.
    QString RegisterStatusText();
    // The creation steps that are not layout: state cleared, the storage and its flags, the
    // timed base percents, the mode buttons; any error shows "Ошибка: " + message (10 s).
    void Create();
    // Runs "ЧЕК" once: with no receipt open, a new one (reset modes and percents, OpenNaklad).
    bool NewOpen();
    void ActionNewExecute();
    // The receipt's rows logged as cancelled, the receipt closed and a new one opened.
    void ActionCancelExecute();
    void RefreshCashState();
    // Another storage for the window (the receipt empty): its wholesale flag and first mark-up
    // rules read again, the caption refreshed.
    void SwitchStorage(qint64 Storage);
    // The payment button of a new receipt: 1 bank card, 2 cashless, else cash.
    void ApplyDefaultPayMode();
    // Register section of the active sale modes, never 0.
    int GetCurrentSection();
    // Asks once whether to go on when a row would leave a negative balance; where the settings
    // forbid negative balances (CannotMinusOstat) refuses at once with the goods and the lot.
    bool CheckOstat();
    // Head().PanelReceptVisible: true keeps it or shows it for the current row; false walks all rows.
    void UpdateReceptPanel(bool CurrentOnly);
    void TaThisAfterScroll();
    // Display texts: the total, the total plus RosnAdvSumPerc, the change ("???" when the
    // received sum is short) and the discount label of the totals panel.
    QString SummaText() const;
    QString SummaAdvText() const;
    QString ChangeText() const;
    QString NacenText() const;
    // Automatic totals.
    // The received sum back to 0 and totals shown (the clear timer, a key, a click).
    void ResetReceivedSum();
    // Typing into the receipt grid: the text confirmed in the cell's edit box of Column.
    // False when the text is refused and the box opens again.
    bool GridTypeIn(const QString &Column, const QString &Text);
    // Ctrl+B: an empty row appended for a barcode to be typed.
    void ActionGetBarCodeExecute();
    void SetNameLike(const QString &Value);
    void SetMNN(const QString &Value);
    void SetMNNLike(const QString &Value);
    void SetSeria(const QString &Value);
    void SetPrice(Currency Value, bool Partial = false);
    // A new receipt: the unsaved one of today is offered back first.
    void OpenNaklad();
    void CloseNaklad();
    // The current row's balances rewritten only when the stored ones moved; true when it was.
    // A failed read is an alert, the database away (ConnectionAwayError) raises to the caller.
    bool RefreshRowBalancesIfChanged();
    // Every row's balances, the current row kept (the window's 10 s timer); nothing while the
    // receipt is printed or saved, nor while the database is away.
    void TimerBalancesTimer();
    // ---- the scan dispatch (CashScanDispatch.cpp)
    // Every scanned or typed code: the scan script, a discount barcode, a client card, a
    // sale-mode barcode, a script button, a coupon, a goods barcode or a marking code, in this
    // order; the first that applies consumes the code (ScanCode emptied). Nothing while the
    // receipt is saved or printed. Errors are shown under "Ввод штрихкода", never raised.
    void zvBarCodeScanerReceiverScannerEvent(bool FromScanner, QString &ScanCode);
    // Presses of buttons the dispatch makes that the model does not own: ButtonNacDef (the hard
    // discount) by default runs ActionNacDefExecute.
    std::function<void()> PressButtonNacDef;
    // The client field got an organisation (the window shows its name); unset: nothing.
    std::function<void(qint64)> ClientChosen;
    // A new receipt opened (the default payment, no discount mode, the base percents), and the
    // steps that end every opening: the prescription panel, the modes' usability, the coupons.
    void openNewReceipt();
    void commonEnd();
    // The marking codes of the receipt's rows.
    TCashMarks &Marks() { return FMarks; }
    // ---- goods by stock-card number (the "№ Карточки" column)
    void SetCard(const QString &Value);

protected:
    void searchLots(const std::function<void(TLotPicker &)> &filter, const QString &NotFound);
    void restoreSession();
    void afterNewOrEdit();
    void dispatchScan(bool FromScanner, QString &code);
    bool applyCoupon(const QString &code);
    bool saleModeBarcode(const QString &code);
    double FLastBarcodePercent = 0;
    void readStorageFlags();
    int FKassaApplied = -1; // the register state RefreshCashState last applied

private:
    TCashModeState FOwnModes;
    TCashPercents FOwnPercents;
    TCashReceiptHead FOwnHead;
    // The steps the lower classes start, each passed on to this desk.
    class TSteps final : public TCashDeskSteps
    {
    public:
        explicit TSteps(TCashDesk &desk) : D(desk) {}
        void beforePost() override { D.beforePost(); }
        void beforeDelete() override { D.beforeDelete(); }
        void CheckGifts() override { D.CheckGifts(); }
        void CheckGoodsJoinCashInfo() override { D.CheckGoodsJoinCashInfo(); }
        void RepriceRows() override { D.RepriceRows(); }
        void CheckScriptDiscountPercent(double &p, double &s) override { D.CheckScriptDiscountPercent(p, s); }
        void CheckAfterSelectEvent() override { D.CheckAfterSelectEvent(); }
        void refusePartlyPrinted() override { D.refusePartlyPrinted(); }
        void ActionNewExecute() override { D.ActionNewExecute(); }
        void ActionCancelExecute() override { D.ActionCancelExecute(); }
        void openNewReceipt() override { D.openNewReceipt(); }
        void commonEnd() override { D.commonEnd(); }
        void CloseNaklad() override { D.CloseNaklad(); }
        bool CheckOstat() override { return D.CheckOstat(); }
        void RefreshCashState() override { D.RefreshCashState(); }
        void UpdateReceptPanel(bool CurrentOnly) override { D.UpdateReceptPanel(CurrentOnly); }
        int GetCurrentSection() override { return D.GetCurrentSection(); }

    private:
        TCashDesk &D;
    };
    TSteps FOwnSteps{*this};
    TCashMarks FMarks{*this, FOwnSteps};
};

