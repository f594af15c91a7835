#pragma once
// What a receipt row brings along: the gifts a row earns, the related goods offered with it and
// the receipt notifications (see TCashReceipt for the parts of the desk; the marking codes are
// the part TCashMarks).
#include "CashReceipt.h"

class TCashReceiptRows;

class TCashGoodsLinks
{
public:
    // ActionNewExecute: the desk's "ЧЕК" that the notifications on demand may start.
    TCashGoodsLinks(TCashReceipt &receipt, TCashReceiptRows &rows, TCashReceiptHead &head,
                    std::function<void()> ActionNewExecute)
        : FReceipt(receipt), FRows(rows), FHead(head), FActionNewExecute(std::move(ActionNewExecute))
    {
    }
    TCashGoodsLinks(const TCashGoodsLinks &) = delete;
    TCashGoodsLinks &operator=(const TCashGoodsLinks &) = delete;

    // "Уведомл.": the notifications of the receipt on demand. True when the cashier chose to
    // close the receipt (Head().FCAshMessagesAutoChecked is then set and the caller runs "ЧЕК").
    bool CashMessagesOnDemand();
    void ActionCashMessagesExecute();
    // The names of the related goods of the receipt's rows, each once, in the order found (the
    // memo under the grid); emptied when a receipt opens. GoodsJoinInfoChanged follows each change.
    const QStringList &GoodsJoinInfo() const { return FGoodsJoinInfo; }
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
    // The window selects a grid column ("QUANTITY_STRING" after a row got its code).
    std::function<void(const QString &)> SelectColumn;

private:
    QStringList FGoodsJoinInfo;
    void addGiftRow(DataSet &lot, TRational take, qint64 parent, const struct TGoodsGiftRec &rule, qint64 boughtGoods);
    TCashReceipt &FReceipt;
    TCashReceiptRows &FRows;
    TCashReceiptHead &FHead;
    const std::function<void()> FActionNewExecute;
};
