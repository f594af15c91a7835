// The receipt's notifications on demand and its related goods: the memo of their names and the
// offer of their lots ("Допродажи").
#include "CashGoodsLinks.h"
#include "CashReceiptRows.h"
#include "CashMessages.h"
#include "Field.h"
#include "GoodsJoinCash.h"
#include "LotPicker.h"
#include "zvShowHintUnit.h"

namespace {
const char *const JoinHeader = "Допродажи";
}

bool TCashGoodsLinks::CashMessagesOnDemand()
{
    if (ShowCashMessages(FReceipt.Table(), false, FReceipt.CurrStorage()) != 8)
        return false;
    FHead.FCAshMessagesAutoChecked = true;
    return true;
}

void TCashGoodsLinks::ActionCashMessagesExecute()
{
    if (CashMessagesOnDemand())
        FActionNewExecute();
}

void TCashGoodsLinks::ClearGoodsJoinInfo()
{
    FGoodsJoinInfo.clear();
    if (GoodsJoinInfoChanged)
        GoodsJoinInfoChanged();
}

void TCashGoodsLinks::CheckGoodsJoinCashInfo()
{
    if (!FReceipt.Table().Active() || FReceipt.Table().IsEmpty())
        return;
    Field *goods = FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"));
    if (goods->IsNull() || goods->AsLargeInt() == 0)
        return;
    // The scan's lot read may have found that the goods has no related goods.
    if (FReceipt.keptNoRelatedGoods(goods->AsLargeInt()))
        return;
    bool changed = false;
    for (const QString &name : GoodsJoinNames(goods->AsLargeInt()))
        if (!FGoodsJoinInfo.contains(name)) {
            FGoodsJoinInfo << name;
            changed = true;
        }
    if (changed && GoodsJoinInfoChanged)
        GoodsJoinInfoChanged();
}

void TCashGoodsLinks::CheckGoodsJoinCash()
{
    if (!FReceipt.Table().Active() || FReceipt.Table().IsEmpty()) {
        CreateHintW(QStringLiteral("Нет товаров в чеке"), QString::fromUtf8(JoinHeader), 5);
        return;
    }
    // The goods of every row in row order; only IDs read as numbers go into the list.
    QStringList ids;
    {
        MemDataSet c;
        c.CloneCursor(FReceipt.Table());
        Field *goods = c.FieldByName(QStringLiteral("ID_GOODS"));
        for (c.First(); !c.Eof(); c.Next())
            if (!goods->IsNull() && goods->AsLargeInt() != 0)
                ids << QString::number(goods->AsLargeInt());
    }
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    picker.SetGoodsJoinCash(ids.join(QLatin1Char(',')));
    if (!picker.HasRecords()) {
        CreateHint(QStringLiteral("Не найдено сопутствующих товаров по указанному списку!"), QString::fromUtf8(JoinHeader), 5);
        return;
    }
    const int before = FRows.RowsAdded();
    FRows.fromPicker(picker);
    if (FRows.RowsAdded() != before && SelectColumn)
        SelectColumn(QStringLiteral("QUANTITY_STRING"));
    FReceipt.ShowSumma();
}
