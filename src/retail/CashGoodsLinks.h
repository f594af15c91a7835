#pragma once
// What a receipt row brings along: its marking codes (attached to a row or naming a new one), the
// gifts a row earns, the related goods offered with it and the receipt notifications (see
// TCashReceipt for the parts of the desk).
#include "CashReceiptRows.h"

class TGoodsFilters;

class TCashGoodsLinks : public TCashReceiptRows
{
    friend class TCashReceipt;
    friend class TCashReceiptRows;

public:
    // "Уведомл.": the notifications of the receipt on demand. True when the cashier chose to
    // close the receipt (FCAshMessagesAutoChecked is then set and the caller runs "ЧЕК").
    bool CashMessagesOnDemand();
    void ActionCashMessagesExecute();
    // The names of the related goods of the receipt's rows, each once, in the order found (the
    // memo under the grid); emptied when a receipt opens. GoodsJoinInfoChanged follows each change.
    QStringList GoodsJoinInfo;
    std::function<void()> GoodsJoinInfoChanged;
    void ClearGoodsJoinInfo();
    // The current row's related goods into GoodsJoinInfo.
    void CheckGoodsJoinCashInfo();
    // "Допродажи": the lots of the goods related to the receipt's goods offered through the lot
    // picker; the chosen ones added as rows (the double-lot and request-label checks first).
    void CheckGoodsJoinCash();
    // The gift earned by the current row (goods_gifts): offered, then added from the gift's lots
    // as rows linked to it (IDPRIMARY_PARENT, ID_GOODS_GIFTS) at the rule's price.
    void CheckGifts();
    // The quantity of the ordinary rows (neither gift nor linked to one) of a goods.
    TRational SumGoodsQuantity(qint64 IDGoods);
    // The gift row into IDPRIMARY_GIFT of every ordinary row of a goods.
    void LinkGiftRow(qint64 IDPrimary, qint64 IDGoods);
    // ---- marking codes (CashMarks.cpp)
    // A code of 20 characters or more: a new row for the unit it names (ToCurrentRecord false)
    // or attached to the current row after the checks of the row's marked kind; true when a row
    // was added or the code attached. Refusals are warnings and change nothing.
    bool SetMark(const QString &Value, bool ToCurrentRecord);
    // The code is in a row of the receipt already (each line of both mark fields; the SGTIN of
    // the code too), the current row skipped when asked. The current row stays.
    bool MARK_BARCODEISInTable(const QString &Barcode, bool SkipCurrentRecord);
    // Rows of each marked kind (0 with no receipt open); the current row stays.
    int GoodsTobaccoCNT();
    int GoodsMilkCNT();
    int GoodsWaterCNT();
    int GoodsBadCNT();
    int GoodsMIZDCnt();
    int GoodsASEPTCnt();
    // The window selects a grid column ("QUANTITY_STRING" after a row got its code).
    std::function<void(const QString &)> SelectColumn;

protected:
    void addGiftRow(DataSet &lot, TRational take, qint64 parent, const struct TGoodsGiftRec &rule, qint64 boughtGoods);
    bool markCurrentRow(const QString &code);
    bool markNewRow(const QString &code);
    void writeMarkOnly(const QString &code);
    bool acceptMark(const TMarkStatus &st, const QString &code, bool medicine, const QString &sgtin, bool moveToLot);
    bool AddRowFromMark(qint64 Lot, const QString &Code, qint64 IDMark);
    int countRowsOf(bool (TGoodsFilters::*InFilter)(qint64));
};
