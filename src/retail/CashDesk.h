#pragma once
// The cash desk: the owner of the receipt's parts and the receipt's life over them (creation, a
// new receipt, cancelling, the storage, the state the window shows, typing into the grid, the
// timers). The window (TCashForm) holds one and binds its widgets to it and to its parts; see
// TCashReceipt for the parts and how they are put together.
#include "CashDiscounts.h"
#include "CashGoodsLinks.h"
#include "CashMarks.h"
#include "CashReceipt.h"
#include "CashReceiptRows.h"
#include "CashReceiptSave.h"
#include "CashRegister.h"
#include "CashSaleModes.h"
#include "CashScanDispatch.h"

#include <memory>

class TCashDesk
{

public:
    TCashDesk();
    ~TCashDesk();

    // ---- the parts, made and wired by the constructor (CashDesk.cpp)
    TCashReceipt &Receipt();
    const TCashReceipt &Receipt() const;
    TCashReceiptRows &Rows();
    const TCashReceiptRows &Rows() const;
    TCashGoodsLinks &Links();
    const TCashGoodsLinks &Links() const;
    TCashSaleModes &SaleModes();
    const TCashSaleModes &SaleModes() const;
    TCashDiscounts &Discounts();
    const TCashDiscounts &Discounts() const;
    TCashRegister &Register();
    const TCashRegister &Register() const;
    TCashReceiptSave &Save();
    const TCashReceiptSave &Save() const;
    TCashScanDispatch &Scan();
    const TCashScanDispatch &Scan() const;
    TCashMarks &Marks();
    const TCashMarks &Marks() const;
    TCashModeState &Modes();
    const TCashModeState &Modes() const;
    TCashPercents &Percents();
    const TCashPercents &Percents() const;
    TCashReceiptHead &Head();
    const TCashReceiptHead &Head() const;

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
    // Register section of the active sale modes, never 0.
    int GetCurrentSection();
    // Asks once whether to go on when a row would leave a negative balance; where the settings
    // forbid negative balances (CannotMinusOstat) refuses at once with the goods and the lot.
    bool CheckOstat();
    // Display texts: the total, the total plus RosnAdvSumPerc, the change ("???" when the
    // received sum is short) and the discount label of the totals panel.
    QString SummaText() const;
    QString SummaAdvText() const;
    QString ChangeText() const;
    QString NacenText() const;
    // The received sum back to 0 and totals shown (the clear timer, a key, a click).
    void ResetReceivedSum();
    // Typing into the receipt grid: the text confirmed in the cell's edit box of Column.
    // False when the text is refused and the box opens again.
    bool GridTypeIn(const QString &Column, const QString &Text);
    // A new receipt: the unsaved one of today is offered back first.
    void OpenNaklad();
    void CloseNaklad();
    // Every row's balances, the current row kept (the window's 10 s timer); nothing while the
    // receipt is printed or saved, nor while the database is away.
    void TimerBalancesTimer();

private:
    // The payment button of a new receipt: 1 bank card, 2 cashless, else cash.
    void ApplyDefaultPayMode();
    // Head().PanelReceptVisible: true keeps it or shows it for the current row; false walks all rows.
    void UpdateReceptPanel(bool CurrentOnly);
    // The current row's balances rewritten only when the stored ones moved; true when it was.
    // A failed read is an alert, the database away (ConnectionAwayError) raises to the caller.
    bool RefreshRowBalancesIfChanged();
    // A new receipt opened (the default payment, no discount mode, the base percents), and the
    // steps that end every opening: the prescription panel, the modes' usability, the coupons.
    void openNewReceipt();
    void commonEnd();
    void restoreSession();
    void afterNewOrEdit();
    void readStorageFlags();
    int FKassaApplied = -1; // the register state RefreshCashState last applied
    QString FKassaFailure;  // why the register could not be switched on (shown in KassaHint)
    bool FOstatAsked = false; // CheckOstat asked already: a negative balance is not asked again
    struct TParts;
    std::unique_ptr<TParts> P;
};
