#pragma once
// The receipt of the cash desk without its window: one row per stock lot in the in-memory table
// TaThis, filled from the lot, its card and the goods, priced at the lot's sale price rounded to
// the sale-price digits, with quantities kept as fractions and checked against the balances.
//
// Every quantity in the receipt is also counted in FQuantities per lot ("ID : <lot>") and per
// goods ("ID_GOODS : <goods>"), so a scan never takes more of a lot than its balance and the
// "future" balances of a row read what is left after the receipt. The count follows every post
// (the quantity as it is now against the quantity when Edit began) and every delete.
//
// The model talks to the user through the foundation's alerts only; the lot picker is shown
// through ChooseLots, which the window replaces with the real dialog and tests with a function
// that marks the chosen lots.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Rational.h"

#include <QHash>
#include <QString>
#include <functional>

class TLotPicker;

enum TUserLogSaveType { sulsEdit, sulsDelete, sulsCancel, sulsClose };

class TCashDesk
{
public:
    TCashDesk();
    ~TCashDesk();
    TCashDesk(const TCashDesk &) = delete;
    TCashDesk &operator=(const TCashDesk &) = delete;

    // The receipt table (opened by the constructor).
    MemDataSet TaThis;

    // ---- window state
    qint64 CurrStorage = 0;
    // The ten sale-mode actions: checked and enabled, by object name (ActionNal …).
    struct TSaleMode
    {
        const char *Name;
        const char *Caption;
        bool Checked = false;
        bool Enabled = true;
    };
    TSaleMode Modes[10] = {{"ActionNal", "Нал"},           {"ActionBeznal", "Бн"}, {"ActionKredit", "Бк"},
                           {"ActionSert", "Се"},           {"ActionDiskont", "Ди"}, {"ActionDiskont1", "Ди1"},
                           {"ActionPension", "Пн"},        {"ActionVip", "VIP"},   {"ActionInsurance", "Ст."},
                           {"ActionPreq", "Зак"}};
    TSaleMode *Mode(const QString &name);
    bool Checked(const QString &name) { return Mode(name)->Checked; }
    bool ActionNal = true;       // paid in cash (kept equal to the "ActionNal" mode)
    bool ActionPreq = false;     // request sale mode (kept equal to the "ActionPreq" mode)
    qint64 ClientID = 0;         // the client of the receipt (EditAgent)
    QString EditAddInfo;
    qint64 FDSC_CP_ID_USED = 0;  // the discount coupon spent by this receipt
    QString EditInfoPreq;        // the receipt's request label
    // The receipt's percents (negative: a discount), for ordinary goods and vital drugs, and
    // the percent applied to the lot's margin only.
    double ActiveNakladNacenka = 0, ActiveNakladNacenkaIsLiveneed = 0;
    double ActiveNakladNacenkaMG = 0, ActiveNakladNacenkaMGIsLiveneed = 0;
    QString aCTIVENakladNacNN; // goods-code prefix limiting the receipt percent
    bool ActiveNakladPartialDiscount = false;
    bool ActionDiskont = false, ActionDiskont1 = false;
    // Price rounding of the receipt (a money rounding type; below 0 none).
    int CurrRovnParam = -1, CurrRovnParamIsLiveneed = -1;
    bool CurrRovnparamUp = false, CurrRovnParamUpIsLiveneed = false;
    bool FDisableChangeKol = false;
    int FCashPrinting = 0;
    int FInvoiceSaving = 0;
    QHash<QString, TRational> FQuantities;
    Currency FShowSumma; // the receipt total of the last totals run

    // The lot picker shown modally; true when the cashier accepted (the chosen lots then carry
    // thquantity / thquantity_dnmr). The default shows the installed picker view.
    std::function<bool(TLotPicker &)> ChooseLots;

    // ---- the receipt's life and its recovery file
    // The window's object name ("CashForm", "CashForm_1" …): names the recovery file.
    QString Name = QStringLiteral("CashForm");
    bool StopRestoreCashSession = false;
    // The user data folder + "cashtmp/" + Name + "_cashform.cds".
    QString RecoveryFileName() const;
    // Writes the whole table (an empty one when it is closed).
    void SaveRecoveryFile();
    // A new receipt: the unsaved one of today is offered back first.
    void OpenNaklad();
    void CloseNaklad();

    // ---- sale modes
    // The handler of the ten sale-mode actions (by object name).
    void ActionDiskontExecute(const QString &action);
    bool CheckModificators(bool ShowWarnings);
    bool CheckDiscountAllowed(bool Force, bool ShowWarnings, qint64 CouponID);
    qint64 GetOsnov();
    bool CheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo);
    // The base percents of a new receipt: the hourly discount, else the permanent one.
    void ApplyBaseDiscount();
    // Every row priced again with the receipt percents (generated rows keep their price).
    void RepriceRows();

    // ---- the cashier's log ("cashuserlog"): edits and deletions of rows, cancelled receipts
    // and receipts left by closing the window; never raises.
    void CheckUserLog(TUserLogSaveType Action);

    // ---- goods into the receipt
    void SetBarCode(const QString &Value);
    void SetCodeGoods(const QString &Value, bool DialogForOneVariant = true);
    void SetIDGOODS(qint64 Value, bool DialogForOneVariant = true);
    qint64 AddFromRefGoods(qint64 ID);
    qint64 GetIDGoods() const;
    bool IDISInTable(qint64 ID);
    bool CheckDoubleCard(bool ShowWarning, qint64 IDGoods, qint64 IDLot);
    bool CheckInfoPreq(const QString &LotInfoPreq, const QString &GoodsName, bool ShowWarnings);

    // ---- totals: the receipt total over the rows that OnlyGroup lets through (":N<rate>" a
    // VAT rate, "<n>:<v>" the goods-group column n, else a goods-code prefix) and its discount.
    Currency ShowSummaWithNalog(bool OnlyCalc, const QString &OnlyGroup, Currency &thNacenSumma);
    Currency ShowSumma(bool OnlyCalc = false, const QString &OnlyGroup = QString());

    // ---- rows
    void SetRecord();
    void SetRecordPrice(double CurrDSCSummary);
    int CheckCenaDigits() const;
    Currency CheckPriceDivNum(Currency CurrentPrice, Currency PriceOut, int DNMR, TRational Quantity) const;
    Currency CheckPositiveNacen(Currency CurrentPrice, Currency PriceIn, Currency PriceOut, int DNMR,
                                TRational Quantity) const;
    void SetQuantity(TRational Value);
    void SetQuantity(qint64 Num, int DNMR) { SetQuantity(MakeRational(Num, DNMR)); }
    void ActionIncKolExecute();
    void ActionDecKolExecute();
    // Deletes the current row after the question.
    void DelRecord();
    void RefreshRowBalances();

    void AddQuantityByLot(const TRational &Value, qint64 ID);
    void AddQuantityByGoods(const TRational &Value, qint64 ID);
    TRational GetQuantityByLot(qint64 ID) const;
    TRational GetQuantityByGoods(qint64 ID) const;

    // Goods of a kind sold one unit per row (the card's marking flag of the lot here).
    bool NeedOwnRowPerUnit(qint64 IDGoods, qint64 IDLot);

private:
    int FNextPrimary = 1;
    bool FHaveOld = false;
    bool FRowRefused = false;
    bool FRestoring = false;
    TRational FOldQuantity;
    Variant FOldGoods, FOldPrice;

    void defineTable();
    void restoreSession();
    void calcFields();
    void addLot(qint64 lot, TRational quantity);
    void fromPicker(TLotPicker &picker);
    bool sellWithoutLot(const QString &barcode);
    TRational rowQuantity() const;
    bool quantityIsZero() const;
    TRational lotInReceipt(qint64 lot);
    void beforePost();
    void beforeDelete();
    void afterNewOrEdit();
    void refreshFutureBalances();
    void zeroQuantity();
    void setQuantityQuietly(TRational Value);
    void checkMaxPrice();
    void checkExpiry();
};
