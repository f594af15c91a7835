#pragma once
// The cash desk's rows: a row's values, price and quantity set and checked, and the goods put
// into the receipt by barcode, code, goods, stock lot or the goods book (see TCashReceipt for the
// parts of the desk).
#include "CashReceipt.h"

class TCashReceiptRows
{
public:
    // The steps of the parts above that a row's change starts: a partly printed receipt refuses
    // it (the register), the row's gift (the links), the discount-percent script (the discounts).
    struct TSteps
    {
        std::function<void()> refusePartlyPrinted, CheckGifts;
        std::function<void(double &PercValue, double &SummValue)> CheckScriptDiscountPercent;
    };
    TCashReceiptRows(TCashReceipt &receipt, TCashModeState &modes, TCashPercents &percents, TCashReceiptHead &head,
                     TSteps steps)
        : FReceipt(receipt), FModes(modes), FPercents(percents), FHead(head), FSteps(std::move(steps))
    {
    }
    TCashReceiptRows(const TCashReceiptRows &) = delete;
    TCashReceiptRows &operator=(const TCashReceiptRows &) = delete;

    // The lot picker shown modally; true when the cashier accepted (the chosen lots then carry
    // thquantity / thquantity_dnmr). The default shows the installed picker view.
    std::function<bool(TLotPicker &)> ChooseLots;
    // ---- goods into the receipt
    void SetBarCode(const QString &Value);
    void SetCodeGoods(const QString &Value, bool DialogForOneVariant = true);
    void SetIDGOODS(qint64 Value, bool DialogForOneVariant = true);
    qint64 AddFromRefGoods(qint64 ID);
    qint64 GetIDGoods() const;
    bool IDISInTable(qint64 ID);
    bool CheckDoubleCard(bool ShowWarning, qint64 IDGoods, qint64 IDLot);
    bool CheckInfoPreq(const QString &LotInfoPreq, const QString &GoodsName, bool ShowWarnings);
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
    // Ctrl+B: an empty row appended for a barcode to be typed.
    void ActionGetBarCodeExecute();
    // Deletes the current row after the question.
    void DelRecord();
    // Goods of a kind sold one unit per row (the card's marking flag of the lot here).
    bool NeedOwnRowPerUnit(qint64 IDGoods, qint64 IDLot);
    // The quantity of a lot the receipt's rows hold.
    TRational lotInReceipt(qint64 lot);
    // The checks and counts of a row about to be posted or deleted (the table's events).
    void beforePost();
    void beforeDelete();

    // A lot into the receipt; the lots chosen in the picker into the receipt; the count of rows
    // they added.
    void addLot(qint64 lot, TRational quantity);
    void fromPicker(TLotPicker &picker);
    // The rows put into the receipt so far (a caller compares before and after a step), and one
    // more counted for a row another part added to the table (a gift).
    int RowsAdded() const { return FRowsAdded; }
    void CountAddedRow() { ++FRowsAdded; }

private:
    int FRowsAdded = 0;
    // A row being added was refused (a lot's checks, the register's partly printed receipt).
    bool FRowRefused = false;
    void setBarCodeRows(const QString &Value);
    void setCodeGoodsRows(const QString &Value, bool DialogForOneVariant);
    void setIDGoodsRows(qint64 Value, bool DialogForOneVariant);
    bool sellWithoutLot(const QString &barcode);
    void rowChecks();
    void zeroQuantity();
    void setQuantityQuietly(TRational Value);
    void checkMaxPrice();
    void checkExpiry();
    void goodsLimits(const Variant &MaxDiscount, const Variant &MaxPercent, const Variant &Partial);
    // KeptRegistryPrice: the registered price the row's lot read brought (none: asked here).
    void registerPriceAndSection(const Variant *KeptRegistryPrice = nullptr);
    void needMark();
    // The lot is flagged as marked or holds incoming marks; asked once per SetRecord.
    bool lotMarked(qint64 lot);
    qint64 FMarkedLot = 0;
    int FMarkedLotAnswer = -1; // -1: not asked for FMarkedLot yet
    TCashReceipt &FReceipt;
    TCashModeState &FModes;
    TCashPercents &FPercents;
    TCashReceiptHead &FHead;
    const TSteps FSteps;
};
