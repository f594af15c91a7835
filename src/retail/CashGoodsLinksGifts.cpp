// Gifts in the receipt: a goods_gifts rule of the row's goods offers its gift once the ordinary
// rows of that goods reach the rule's quantity; the gift comes from the gift goods' lots as rows
// linked to the row that earned it. A gift row sells at the rule's price (its PRICE, or the lot's
// list price less the rule's "% скидки" when that is set) and is never re-priced.
#include "CashGoodsLinks.h"
#include "CashReceiptRows.h"

#include "CashDeskPrivate.h"
#include "DM.h"
#include "StockService.h"
#include "Discounts.h"
#include "Field.h"
#include "LotPicker.h"
#include "Rounding.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <cmath>

using namespace cashdesk;

namespace {

const QString kGiftOffer = QStringLiteral("Для данного товара действует подарочная акция, выбрать в чек подарок?");
const QString kGiftAdded = QStringLiteral("Добавлен подарок");
const QString kGift = QStringLiteral("Подарок!");

// A row is ordinary while both links are zero. Once LinkGiftRow has filled IDPRIMARY_GIFT the row
// stops counting, so the same purchase does not earn a second gift.
bool ordinaryRowOf(DataSet &c, qint64 goods)
{
    return c.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt() == goods &&
           c.FieldByName(QStringLiteral("IDPRIMARY_GIFT"))->AsLargeInt() == 0 &&
           c.FieldByName(QStringLiteral("IDPRIMARY_PARENT"))->AsLargeInt() == 0;
}

// A negative balance is read as zero, so the smaller-of comparisons in CheckGifts never give a
// negative quantity to take.
TRational lotBalance(DataSet &l)
{
    const TRational b = RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(),
                                   l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value());
    return b < RationalInit(0) ? RationalInit(0) : b;
}

QString takenText(TRational take)
{
    return RationalToString(take, false) + QStringLiteral(" ед.");
}

} // namespace

// Adds the quantities as fractions, so 1/3 and 2/3 of a pack make exactly 1 and reach a rule
// quantity of 1. The clone leaves the receipt's current row in place.
TRational TCashGoodsLinks::SumGoodsQuantity(qint64 IDGoods)
{
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    TRational sum = RationalInit(0);
    for (c.First(); !c.Eof(); c.Next())
        if (ordinaryRowOf(c, IDGoods))
            sum = sum + RationalOf(c.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                   c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
    return sum;
}

// Marks every ordinary row of the goods, not just the one that triggered the offer, because all of
// them were counted by SumGoodsQuantity. When a gift comes from several lots, the first gift row
// takes the links and later calls find no ordinary row left.
void TCashGoodsLinks::LinkGiftRow(qint64 IDPrimary, qint64 IDGoods)
{
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    for (c.First(); !c.Eof(); c.Next())
        if (ordinaryRowOf(c, IDGoods)) {
            c.Edit();
            c.FieldByName(QStringLiteral("IDPRIMARY_GIFT"))->SetAsLargeInt(IDPrimary);
            c.Post();
        }
}

// Works on the current row, so the caller must have posted the bought row and left the cursor on
// it. It finds the rule, computes the gift count n, asks the cashier, then takes the gift from a
// single lot directly or from the lots chosen in the picker.
void TCashGoodsLinks::CheckGifts()
{
    if (!FReceipt.Table().Active() || FReceipt.Table().IsEmpty() || !DM())
        return;
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    // A gift row earns no gift of its own, and a row already linked to a gift is not offered
    // another.
    if (f("IDPRIMARY_PARENT")->AsLargeInt() != 0 || f("IDPRIMARY_GIFT")->AsLargeInt() != 0)
        return;
    const qint64 goods = f("ID_GOODS")->AsLargeInt();
    const qint64 parent = f("IDPRIMARY")->AsLargeInt();
    // The scan's lot read may have found that the goods has no gift rule in force.
    if (FReceipt.keptNoGift(goods))
        return;
    const TRational bought = SumGoodsQuantity(goods);
    const TGoodsGiftRec rule = DM()->Stock().GetGoodsGifts(goods, FReceipt.CurrStorage());
    if (rule.ID == 0)
        return;
    if (bought == RationalInit(0) || bought < rule.QUANTITY)
        return;
    // The gift count: per whole rule quantity bought (a rule quantity below 1 counts as 1) when
    // multiple, else once; a gift quantity of 0 gives the quantity bought, respectively one.
    TRational n = rule.QUANTITY_GIFT;
    if (rule.MULTIPLE_QNT) {
        // With a rule of 1 gift per 3, buying 7 gives trunc(7 / 3) = 2 gifts. With a rule quantity
        // of 1/2 the divisor becomes 1, so buying 5/2 also gives 2.
        if (n != RationalInit(0)) {
            const double per = std::max(1.0, RationalToDouble(rule.QUANTITY));
            n = n * RationalInit(qint64(std::trunc(RationalToDouble(bought) / per)));
        } else {
            n = bought;
        }
    } else if (n == RationalInit(0)) {
        n = RationalInit(1);
    }
    // The count can still be zero here: a multiple rule with quantity 1/2 and 1/2 bought gives
    // trunc(0.5 / 1) = 0, and nothing is offered.
    if (n == RationalInit(0) || GetConfirm(kGiftOffer) != 1)
        return;
    const QString name =
        DM()->QueryValue(QStringLiteral("select name from goods where id = :id"), {Variant(rule.ID_GOODS_GIFT)}).toString();
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    picker.SetID_GOODS(rule.ID_GOODS_GIFT);
    DataSet &l = picker.TaThis;
    if (!picker.HasRecords()) {
        CreateHintW(QStringLiteral("Нет в наличии такого товара: ") + name, QStringLiteral("Подарки закончились!"), 5);
        return;
    }
    // One lot that needs no choice is taken without showing the picker. If CheckInfoPreq refuses
    // its label, control falls through to the picker below instead of giving up.
    if (!picker.HasMultiRecords() && !picker.HasDivNum()) {
        l.First();
        Field *label = l.FindField(QStringLiteral("INFO_PREQ_II"));
        if (FRows.CheckInfoPreq(label ? label->AsString() : QString(), name, false)) {
            const TRational balance = lotBalance(l);
            // The smaller of the count due and the lot's balance: 3 due with 2 in stock adds 2 and
            // warns of the shortage.
            const TRational take = balance > n ? n : balance;
            if (take == RationalInit(0)) {
                CreateHintW(QStringLiteral("Не удалось выбрать подарок, нет в наличии"), kGift, 60);
                return;
            }
            addGiftRow(l, take, parent, rule, goods);
            if (n - take > RationalInit(0))
                CreateHintW(name + QStringLiteral(", ") + takenText(take) + QStringLiteral("\rНедостаточное количество в наличии"),
                            kGiftAdded, 5);
            else
                CreateHintI(name + QStringLiteral(", ") + takenText(take), kGiftAdded, 5);
            return;
        }
    }
    if (!FRows.ChooseLots || !FRows.ChooseLots(picker))
        return;
    // Goes through the lots until the gift count is used up. With 3 due and 2 chosen in each of
    // two lots, the first gives 2 and the second only 1.
    for (l.First(); !l.Eof() && n > RationalInit(0); l.Next()) {
        const TRational chosen = RationalOf(l.FieldByName(QStringLiteral("THQUANTITY"))->Value(),
                                            l.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->Value());
        if (chosen == RationalInit(0))
            continue;
        const TRational balance = lotBalance(l);
        const TRational available = chosen < balance ? chosen : balance;
        const TRational take = available > n ? n : available;
        if (take > RationalInit(0)) {
            addGiftRow(l, take, parent, rule, goods);
            n = n - take;
            CreateHintI(name + QStringLiteral(", ") + takenText(take), kGiftAdded, 5);
        }
    }
    // Warns also when the cashier chose less than was due, since n holds whatever was not taken.
    if (n > RationalInit(0))
        CreateHintW(QStringLiteral("Недостаточное количество подарков в наличии"), kGift, 60);
}

void TCashGoodsLinks::addGiftRow(DataSet &lot, TRational take, qint64 parent, const TGoodsGiftRec &rule, qint64 boughtGoods)
{
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    FReceipt.Table().CheckBrowseMode();
    FReceipt.Table().Append();
    try {
        f("ID_GOODS")->SetAsLargeInt(rule.ID_GOODS_GIFT);
        f("ID")->SetAsLargeInt(lot.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        f("IDPRIMARY_PARENT")->SetAsLargeInt(parent);
        f("ID_GOODS_GIFTS")->SetAsLargeInt(rule.ID);
        FRows.SetRecord();
        FRows.SetQuantity(take);
        // The price is set after SetRecord and SetQuantity, so the rule's price is the one that
        // gets posted. A list price of 200 with PERCENT 15 gives 200 * 0.85 = 170, and -15 gives
        // the same because the sign is dropped.
        const Currency price =
            rule.PERCENT != 0
                ? Currency::fromDouble(zvRoundTo(f("PRICE_OUT")->AsCurrency().toDouble() * (1 - std::fabs(rule.PERCENT) / 100),
                                                 -FRows.CheckCenaDigits()))
                : rule.PRICE;
        f("PRICE")->SetAsCurrency(price);
        FReceipt.Table().Post();
    } catch (...) {
        // Drops the half-filled row before the error goes on, so no gift row without its price
        // stays in the receipt.
        if (FReceipt.Table().State() == dsInsert)
            FReceipt.Table().Cancel();
        throw;
    }
    FRows.CountAddedRow();
    // Relies on the posted gift row still being current: its IDPRIMARY is what the bought rows are
    // linked to.
    LinkGiftRow(f("IDPRIMARY")->AsLargeInt(), boughtGoods);
}
