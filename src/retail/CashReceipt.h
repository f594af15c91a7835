#pragma once
// The cash desk's receipt without its window: one owner, TCashDesk (CashDesk.h), and its parts,
// each a class with its own state and no base class among them. The desk makes them in this
// order, each given by reference the parts below it that it uses, and nothing else:
//   TCashModeState, TCashPercents (CashModeState.h): the sale-mode toggles and the receipt
//     percents, read by the rows, the sale modes, the discounts, the register and the save;
//   TCashReceiptHead (CashReceiptHead.h): the buyer, the prescription, the coupons, the sum paid;
//   TCashReceipt (this one): the receipt table, the quantities, the totals, the recovery file;
//   TCashReceiptRows: a row's values and the goods put into the receipt;
//   TCashGoodsLinks: the gifts and related goods a row brings, the notifications;
//   TCashSaleModes: the payment and discount modes and the receipt's reason;
//   TCashDiscounts: the re-pricing of the rows and the discount and price scripts;
//   TCashRegister: printing on the register and the card terminal;
//   TCashReceiptSave: "ЧЕК" and the save of the receipt's documents;
//   TCashMarks: the marking codes of the rows;
//   TCashScanDispatch: what a scanned or typed code and the grid's searches put in.
// A step of a part above (the rows asking the register to refuse a partly printed receipt, the
// table's events starting the rows' checks) is a small struct of functions (TSteps, TRowEvents)
// or one function the part's constructor takes; the desk wires them to the part or to its own
// receipt life (CashDesk.cpp). No part sees the desk or a part it is not given: a part's source
// includes the headers of the parts it is given, never CashDesk.h, and a part's state is private,
// changed through its own functions (tests/cmake/parts checks both).
// A new part: a class of its own taking references to the parts it reads and the functions for
// the steps above it it starts; a member of TCashDesk::TParts declared after the parts it reads,
// wired in TParts' constructor; an accessor pair on the desk for the window and the tests.
//
// The receipt table TaThis: one row per stock lot, filled from the lot, its card and the goods,
// priced at the lot's sale price rounded to the sale-price digits, with quantities kept as
// fractions and checked against the balances. Every quantity in the receipt is also counted in
// FQuantities per lot ("ID : <lot>") and per goods ("ID_GOODS : <goods>"), so a scan never takes
// more of a lot than its balance and the "future" balances of a row read what is left after the
// receipt. The count follows every post (the quantity as it is now against the quantity when
// Edit began) and every delete. Here too: the totals, the recovery file and the cashier's log.
//
// The model talks to the user through the foundation's alerts only; the lot picker is shown
// through ChooseLots, which the window replaces with the real dialog and tests with a function
// that marks the chosen lots.
#include "CashModeState.h"
#include "CashReceiptHead.h"
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "ReceiptReason.h"

#include <QHash>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class TLotPicker;
class TDM;
class TMyFastScript;
struct TMarkStatus;
struct TReserveJournalLine;

enum TUserLogSaveType { sulsEdit, sulsDelete, sulsCancel, sulsClose };
// How the register closes a receipt: cash, cashless, bank card, certificate.
enum TTypeClose { tcNal, tcBeznal, tcKredit, tcSert };

// The register's answer and the sums of one cash device group of a printed receipt.
struct SummGr
{
    Currency Summ, SummNac;
    QString CashSerialNumber, CashSession;
    int CashNumberDoc = 0;
};

// The warning of a workstation without a storage for the logged-in user: receipts cannot be
// saved, and where the storage is set (CashStorage.h).
QString NoStorageText();
// The refusal of a receipt whose sale mode and payment kind have no reason, and where it is set.
QString NoCashReasonText();

class TCashReceipt
{
public:
    TCashReceipt(const TCashReceipt &) = delete;
    TCashReceipt &operator=(const TCashReceipt &) = delete;

    // What the table's events start in the parts above the receipt (the desk wires them): the
    // checks and counts of a row about to be posted or deleted, and what follows a row posted
    // (unless the table's controls are disabled) or deleted.
    struct TRowEvents
    {
        std::function<void()> BeforePost, BeforeDelete, Posted, Deleted;
    };
    explicit TCashReceipt(TRowEvents events) : FEvents(std::move(events)) { defineTable(); }

    // The receipt's reason (0: none), kept as the sale modes set it whenever a toggle or a
    // script's reason changes; printing, saving and the checks read it.
    qint64 GetOsnov() const { return FReason; }
    void SetReason(qint64 reason) { FReason = reason; }

    // The receipt table (opened by the constructor).
    MemDataSet &Table() { return TaThis; }
    const MemDataSet &Table() const { return TaThis; }
    // A cursor of its own over the table with the calculated fields too (SUMMA …), as the
    // scripts get the rows.
    void CloneWithCalcFields(MemDataSet &c);
    // ---- window state
    qint64 CurrStorage() const { return FCurrStorage; }
    void SetCurrStorage(qint64 storage) { FCurrStorage = storage; }
    // The storage's flags: it sells wholesale, its first mark-up rules.
    bool IsWhsStorage() const { return FIsWhsStorage; }
    int FirstNacenType() const { return FFirstNacenType; }
    int FirstPercentFormulaGNVLS() const { return FFirstPercentFormulaGNVLS; }
    void SetStorageFlags(bool wholesale, int firstNacenType, int firstPercentFormulaGNVLS)
    {
        FIsWhsStorage = wholesale;
        FFirstNacenType = firstNacenType;
        FFirstPercentFormulaGNVLS = firstPercentFormulaGNVLS;
    }
    // While set, a posted row's quantity is taken as it is (no balance checks, no gifts): the
    // receipt is being rebuilt by the program, not typed.
    bool QuantityChangesOff() const { return FDisableChangeKol; }
    void SetQuantityChangesOff(bool off) { FDisableChangeKol = off; }
    // The receipt total of the last totals run, and the discount sum the totals panel shows.
    Currency ShownSumma() const { return FShowSumma; }
    void SetShownSumma(Currency summa) { FShowSumma = summa; }
    Currency NacenSumma() const { return FNacenSumma; }
    void SetNacenSumma(Currency summa) { FNacenSumma = summa; }
    bool ReceiptOpen() const { return TaThis.Active(); }
    // ---- the receipt's life and its recovery file
    // The window's object name ("CashForm", "CashForm_1" …): names the recovery file.
    const QString &Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }
    // Set: a new receipt does not offer the unsaved one of today back.
    bool StopRestoreCashSession() const { return FStopRestoreCashSession; }
    void SetStopRestoreCashSession(bool stop) { FStopRestoreCashSession = stop; }
    // The user data folder + "cashtmp/" + Name + "_cashform.cds".
    QString RecoveryFileName() const;
    // Writes the whole table (an empty one when it is closed): after a row changed, through
    // the background writer (the latest table of a burst of changes is written, a few
    // milliseconds later); when a receipt opens or closes and when the window goes, at once,
    // before the call returns.
    void SaveRecoveryFile();
    void SaveRecoveryFileNow();
    // ---- the cashier's log ("cashuserlog"): edits and deletions of rows, cancelled receipts
    // and receipts left by closing the window; never raises.
    void CheckUserLog(TUserLogSaveType Action);
    // ---- totals: the receipt total over the rows that OnlyGroup lets through (":N<rate>" a
    // VAT rate, "<n>:<v>" the goods-group column n, else a goods-code prefix) and its discount.
    Currency ShowSummaWithNalog(bool OnlyCalc, const QString &OnlyGroup, Currency &thNacenSumma);
    Currency ShowSumma(bool OnlyCalc = false, const QString &OnlyGroup = QString());
    // Automatic totals: ShowSumma after a change unless switched off (counted).
    bool AutoshowSummaryEnabled() const { return FAutoShowSummaryDisabled == 0; }
    void DisableAutoShowSummary() { ++FAutoShowSummaryDisabled; }
    void EnableAutoShowSummary() { if (FAutoShowSummaryDisabled > 0) --FAutoShowSummaryDisabled; }
    // Automatic totals on again whatever was switched off (a new window).
    void ResetAutoShowSummary() { FAutoShowSummaryDisabled = 0; }
    void AutoShowSumma() { if (AutoshowSummaryEnabled()) ShowSumma(); }
    void RefreshRowBalances();
    // The per-lot and per-goods counts of the receipt's quantities.
    void AddQuantityByLot(const TRational &Value, qint64 ID);
    void AddQuantityByGoods(const TRational &Value, qint64 ID);
    TRational GetQuantityByLot(qint64 ID) const;
    TRational GetQuantityByGoods(qint64 ID) const;
    void ClearQuantities() { FQuantities.clear(); }

    // ---- the row being changed: its quantity when Edit began (HaveOldQuantity false for a new
    // row), and the rows being put back from the recovery file (no checks, no recovery writes).
    bool HaveOldQuantity() const { return FHaveOld; }
    TRational OldQuantity() const { return FOldQuantity; }
    bool Restoring() const { return FRestoring; }
    void SetRestoring(bool restoring) { FRestoring = restoring; }
    TRational rowQuantity() const;
    bool quantityIsZero() const;
    void refreshFutureBalances();
    // The stored balances of the goods in the window's storage and of a lot. While a scan adds
    // its row (BalanceScope) each is read once: the row's filling, its quantity and its posting
    // see the same figure.
    TRational storedGoodsBalance(qint64 goods);
    TRational storedLotBalance(qint64 lot);
    // What the row's lot read brought along (the goods' and the lot's balance, the lot's block
    // flag), kept for the rest of the scan when a scan is adding its row; outside a scan nothing
    // is kept and each is read when asked.
    void keepLotReads(qint64 goods, TRational goodsBalance, qint64 lot, TRational lotBalance, bool blocked);
    // The goods has no related goods / no gift rule in force, as the scan's lot read found it
    // (false when nothing was kept: then it is asked).
    void keepGoodsLinks(qint64 goods, bool hasRelated, bool hasGift);
    bool keptNoRelatedGoods(qint64 goods) const { return FBalances.Active && FBalances.Related.value(goods, true) == false; }
    bool keptNoGift(qint64 goods) const { return FBalances.Active && FBalances.Gifts.value(goods, true) == false; }
    // The lot's block flag as the scan's lot read found it; false in `known` when not kept.
    bool keptLotBlocked(qint64 lot, bool &known) const;
    class BalanceScope
    {
    public:
        explicit BalanceScope(TCashReceipt &r) : FR(r), FOuter(r.FBalances.Active) { FR.FBalances.Active = true; }
        ~BalanceScope()
        {
            if (FOuter)
                return;
            FR.FBalances.Active = false;
            FR.FBalances.Goods.clear();
            FR.FBalances.Lots.clear();
            FR.FBalances.Blocked.clear();
            FR.FBalances.Related.clear();
            FR.FBalances.Gifts.clear();
        }
        BalanceScope(const BalanceScope &) = delete;
        BalanceScope &operator=(const BalanceScope &) = delete;

    private:
        TCashReceipt &FR;
        bool FOuter;
    };

private:
    MemDataSet TaThis;
    qint64 FCurrStorage = 0;
    bool FIsWhsStorage = false;
    int FFirstNacenType = 0, FFirstPercentFormulaGNVLS = 0;
    bool FDisableChangeKol = false;
    QHash<QString, TRational> FQuantities;
    Currency FShowSumma;
    Currency FNacenSumma;
    QString FName = QStringLiteral("CashForm");
    bool FStopRestoreCashSession = false;
    int FAutoShowSummaryDisabled = 0;
    bool FHaveOld = false;
    bool FRestoring = false;
    TRational FOldQuantity;
    void defineTable();
    void calcFields();
    // The calculated fields of a row (RECN, SUMMA, PRICE_DNMR, DISCOUNTPERCENT) of the table or a
    // cursor over it.
    static void calcRowFields(DataSet &t);
    const TRowEvents FEvents;
    Variant FOldGoods, FOldPrice;
    qint64 FReason = 0;
    struct
    {
        bool Active = false;
        QHash<qint64, TRational> Goods, Lots;
        QHash<qint64, bool> Blocked, Related, Gifts;
    } FBalances;
};
