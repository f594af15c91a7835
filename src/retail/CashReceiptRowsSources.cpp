// Where the rows of the cash receipt come from: a goods item, a lot, the lot picker's lines, a
// goods code and scanned barcodes (weight barcodes, goods sold without a lot), with the
// duplicate-lot and request-label checks.
#include "CashReceiptRows.h"

#include "AppIniFile.h"
#include "CashDeskPrivate.h"
#include "DM.h"
#include "MarkService.h"
#include "Field.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "zvShowHintUnit.h"

using namespace cashdesk;

namespace {

const QString kNoStock = QStringLiteral("Нет в наличии такого товара!");
const QString kAllTaken = QStringLiteral("Нет в наличии такого товара или выбрано всё, что оставалось, в чек!");
const QString kWeightShort = QStringLiteral("Не удалось списать товара в таком количестве");
const QString kDoubleCard = QStringLiteral("Нельзя выбирать два раза одну карточку\rв один документ!");

// A weight barcode's quantity digits, the last three of them decimals, read exactly as a
// decimal fraction; anything but digits reads as 0.
TRational WeightQuantity(QString text)
{
    // The text is checked digit by digit before parsing, so a sign, a letter or a point in it
    // gives 0. With 0 there is nothing to distribute, and setBarCodeRows adds no row.
    if (text.isEmpty())
        return RationalInit(0);
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return RationalInit(0);
    // The point goes in front of the last three digits: 01250 becomes 01.250, a quantity of 1.25.
    if (text.size() > 3)
        text.insert(text.size() - 3, QLatin1Char('.'));
    return ParseStringToRational(text);
}

} // namespace

// ---- goods into the receipt

qint64 TCashReceiptRows::GetIDGoods() const
{
    if (FReceipt.Table().IsEmpty())
        return 0;
    return FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
}

bool TCashReceiptRows::IDISInTable(qint64 ID)
{
    // The search runs on a clone, so the receipt's own current row, which may be the one being
    // worked on, does not move.
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    return c.Locate(QStringLiteral("ID"), Variant(ID));
}

TRational TCashReceiptRows::lotInReceipt(qint64 lot)
{
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    // Quantities are fractions held in two fields, numerator and denominator, and are added as
    // such: rows of 1/10 and 3/10 of one lot give 4/10. A lot that is not in the receipt gives 0.
    TRational sum = RationalInit(0);
    for (c.First(); !c.Eof(); c.Next())
        if (c.FieldByName(QStringLiteral("ID"))->AsLargeInt() == lot)
            sum = sum + RationalOf(c.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                   c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
    return sum;
}

bool TCashReceiptRows::NeedOwnRowPerUnit(qint64, qint64 IDLot)
{
    // The goods id plays no part; the lot alone decides. Lot 0, a row sold without a lot, or an
    // absent data module answers false.
    return IDLot != 0 && DM() && DM()->Marks().IsMarking(IDLot);
}

bool TCashReceiptRows::CheckDoubleCard(bool ShowWarning, qint64 IDGoods, qint64 IDLot)
{
    TMyDBIniFile *ini = Ini();
    // True means the lot may be added. A row without a lot has nothing to repeat, and with the
    // setting off repeats are allowed.
    if (IDLot == 0 || !ini || !ini->NotDoubleKartInNakl())
        return true;
    // This looks at the receipt's current row, not at the lot being added: while that row has a
    // parent, the duplicate check is waived.
    if (!FReceipt.Table().IsEmpty() && FReceipt.Table().FieldByName(QStringLiteral("IDPRIMARY_PARENT"))->AsInteger() != 0)
        return true;
    // A lot sold one unit per row has to appear in several rows, so the duplicate rule cannot
    // apply to it.
    if (NeedOwnRowPerUnit(IDGoods, IDLot))
        return true;
    const bool free = !IDISInTable(IDLot);
    if (!free && ShowWarning)
        CreateHintE(kDoubleCard, QString(), 10);
    return free;
}

bool TCashReceiptRows::CheckInfoPreq(const QString &LotInfoPreq, const QString &GoodsName, bool ShowWarnings)
{
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return true;
    const QString label = FHead.EditInfoPreq.trimmed();
    // The receipt counts as a request either by the mode switch or by a label that is not blank.
    // With the switch on and no label typed, a labelled lot still differs from the empty label and
    // can be refused by the second rule below.
    const bool receiptHas = FModes.Checked(smPreq) || !label.isEmpty();
    QString refusal;
    if (ini->BlockInfoPreqFromNotInfoPreqIn() && LotInfoPreq.isEmpty() && receiptHas)
        refusal = QStringLiteral("Нельзя выбирать товар без метки \"Заявка\" в чек с меткой \"Заявка\": ") + GoodsName;
    else if (ini->BlockDifferentInfoPreq() && receiptHas && !LotInfoPreq.isEmpty() && LotInfoPreq != FHead.EditInfoPreq)
        refusal = QStringLiteral("Нельзя в чек с меткой \"Заявка\" выбирать товар с отличающейся пометкой \"Заявка\" : ") +
                  GoodsName;
    else if (ini->BlockNotInfoPreqFromInfoPreqIn() && !receiptHas && !LotInfoPreq.isEmpty())
        refusal = QStringLiteral("Нельзя выбирать товар с меткой \"Заявка\" в обычный чек: ") + GoodsName;
    if (refusal.isEmpty())
        return true;
    // Callers pass false to test a lot quietly and then take another way, such as opening the
    // picker. The answer is the same with or without the hint.
    if (ShowWarnings)
        CreateHintW(refusal, QString(), 60);
    return false;
}

void TCashReceiptRows::addLot(qint64 lot, TRational quantity)
{
    // This comes before the table is touched, so a refusal by exception leaves no half-made row
    // behind.
    FSteps.refusePartlyPrinted();
    // A row still being typed is posted with its checks first; a refusal keeps it in edit.
    FReceipt.Table().CheckBrowseMode();
    // The order matters: the lot id is written first because SetRecord fills the row from it, the
    // quantity follows once the row is filled, and Post comes last. FRowsAdded grows only after
    // Post has succeeded, so a failed row does not set off the gift check.
    FReceipt.Table().Append();
    try {
        FReceipt.Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(lot);
        // A row the filling refused (expired, over the maximum price) keeps its quantity 0.
        FRowRefused = false;
        SetRecord();
        if (!FRowRefused)
            SetQuantity(quantity);
        FReceipt.Table().Post();
        ++FRowsAdded;
    } catch (...) {
        // A row that never got posted is dropped, so the table is not left in insert mode; the
        // exception still goes on to the caller.
        if (FReceipt.Table().State() == dsInsert)
            FReceipt.Table().Cancel();
        throw;
    }
}

void TCashReceiptRows::fromPicker(TLotPicker &picker)
{
    // With no view installed, or when the cashier declines, the receipt stays as it was.
    if (!ChooseLots || !ChooseLots(picker))
        return;
    DataSet &l = picker.TaThis;
    for (l.First(); !l.Eof(); l.Next()) {
        const TRational q = RationalOf(l.FieldByName(QStringLiteral("THQUANTITY"))->Value(),
                                       l.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->Value());
        // The picker's dataset also holds the lots that were not chosen; they are recognised by a
        // zero quantity.
        if (q == RationalInit(0))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        Field *preq = l.FindField(QStringLiteral("INFO_PREQ_II"));
        Field *preqSup = l.FindField(QStringLiteral("INFO_PREQ_II_SUP"));
        QString label = preq ? preq->AsString() : QString();
        // The lot's own request label comes first; the second field is used only when the first is
        // absent or empty.
        if (label.isEmpty() && preqSup)
            label = preqSup->AsString();
        Field *name = l.FindField(QStringLiteral("NAME_GOODS"));
        // Each lot is judged by itself: a refused one shows its hint and is skipped, and the
        // remaining lots are still added. The duplicate check runs first, so a lot shows one
        // refusal at most.
        if (CheckDoubleCard(true, goods, lot) && CheckInfoPreq(label, name ? name->AsString() : QString(), true))
            addLot(lot, q);
    }
}

namespace {
QString PickerLabel(DataSet &l)
{
    Field *preq = l.FindField(QStringLiteral("INFO_PREQ_II"));
    return preq ? preq->AsString() : QString();
}
QString PickerName(DataSet &l)
{
    Field *name = l.FindField(QStringLiteral("NAME_GOODS"));
    return name ? name->AsString() : QString();
}
} // namespace

bool TCashReceiptRows::sellWithoutLot(const QString &barcode)
{
    MemDataSet g;
    // The storage condition stands in the join and not in the where clause, so goods without a
    // general registry price are still found, with a null price. Ini() must exist by now;
    // setBarCodeRows checks it before calling.
    DM()->ReadQuery(&g,
                    QStringLiteral("select a.id, a.code, a.name, b.price_current from goods a left join goods_registries b "
                                   "on a.id = b.id_goods and b.id_storage is null where a.barcode = :barcode"),
                    {Variant(barcode)});
    if (g.IsEmpty())
        // A producer's barcode: its row names the goods.
        DM()->ReadQuery(&g,
                        QStringLiteral("select a.id, a.code, a.name, b.price_current from goods a join producers_barcodes c "
                                       "on c.id_goods = a.id left join goods_registries b on a.id = b.id_goods and "
                                       "b.id_storage is null where c.barcode = :barcode"),
                        {Variant(barcode)});
    if (g.IsEmpty()) {
        CreateHintW(kNoStock, QString(), 5);
        return false;
    }
    TMyDBIniFile *ini = Ini();
    const QString code = g.FieldByName(QStringLiteral("CODE"))->AsString();
    // Despite its name the list permits: when it is not empty, only goods whose code it contains
    // may be sold without a lot. An empty list sets no limit.
    if (!ini->MinusGroups()->isEmpty() && !ini->CodeInMinusGroups(code)) {
        CreateHintW(QStringLiteral("Товар \"") + g.FieldByName(QStringLiteral("NAME"))->AsString() +
                        QStringLiteral("\" не входит в список разрешенных к выбору без карточки."),
                    QString(), 10);
        return false;
    }
    FReceipt.Table().CheckBrowseMode();
    FReceipt.Table().Append();
    try {
        FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(g.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        SetRecord();
        SetQuantity(RationalInit(1));
        const Variant pc = g.FieldByName(QStringLiteral("PRICE_CURRENT"))->Value();
        // The registry price is written after SetRecord and SetQuantity, so nothing they put into
        // PRICE replaces it. A null price becomes 0.
        FReceipt.Table().FieldByName(QStringLiteral("PRICE"))
            ->SetAsCurrency(Currency::fromDouble(zvRoundTo(pc.isNull() ? 0.0 : pc.toDouble(), -4)));
        FReceipt.Table().Post();
        ++FRowsAdded;
    } catch (...) {
        if (FReceipt.Table().State() == dsInsert)
            FReceipt.Table().Cancel();
        throw;
    }
    return true;
}

// Goods added by a way of their own offer the gift they earn once, after the last row.
void TCashReceiptRows::SetBarCode(const QString &Value)
{
    const TCashReceipt::BalanceScope balances(FReceipt);
    // Comparing the counter before and after tells whether anything got in, whichever branch did
    // the work. Several lots from one scan thus lead to a single gift check, and a scan that added
    // nothing leads to none.
    const int before = FRowsAdded;
    setBarCodeRows(Value);
    if (FRowsAdded != before)
        FSteps.CheckGifts();
}

void TCashReceiptRows::SetCodeGoods(const QString &Value, bool DialogForOneVariant)
{
    const int before = FRowsAdded;
    setCodeGoodsRows(Value, DialogForOneVariant);
    if (FRowsAdded != before)
        FSteps.CheckGifts();
}

void TCashReceiptRows::SetIDGOODS(qint64 Value, bool DialogForOneVariant)
{
    const int before = FRowsAdded;
    setIDGoodsRows(Value, DialogForOneVariant);
    if (FRowsAdded != before)
        FSteps.CheckGifts();
}

void TCashReceiptRows::setBarCodeRows(const QString &Value)
{
    TMyDBIniFile *ini = Ini();
    QString code = Value;
    bool weight = false;
    TRational weightQty = RationalInit(0);
    if (ini) {
        const QString prefix = ini->FloatBarcodePredicate();
        const int len = ini->FloatBarcodeLength();
        // A weight barcode is the prefix, the goods code of the set length, then the quantity.
        // With prefix 22 and length 5, 220012301250 splits into 22, 00123 and 01250: goods 123,
        // quantity 1.25.
        if ((code.size() == 12 || code.size() == 13) && len > 0 && !prefix.isEmpty() && code.startsWith(prefix)) {
            weight = true;
            // The quantity must be taken before the next line cuts the barcode down to its goods
            // code.
            weightQty = WeightQuantity(code.mid(prefix.size() + len, 12));
            code = code.mid(prefix.size(), len);
            while (code.startsWith(QLatin1Char('0')))
                code.remove(0, 1);
        }
    }
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    picker.SetBarCode(code);
    DataSet &l = picker.TaThis;
    if (weight) {
        if (!picker.HasRecords()) {
            CreateHintW(kNoStock, QString(), 5);
            return;
        }
        // The weight is spread over the lots in the picker's order. For 1.5 with lots of 1 and 2
        // free, the first row takes 1 and the second 0.5; the remainder then falls to -1.5, which
        // ends the loop and counts as fully covered.
        TRational remaining = weightQty;
        for (l.First(); !l.Eof() && remaining > RationalInit(0); l.Next()) {
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            // What the receipt's rows already hold is taken off the balance, so scanning the same
            // goods again does not promise the same stock twice.
            const TRational available =
                RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(), l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value()) -
                lotInReceipt(lot);
            if (available > RationalInit(0)) {
                addLot(lot, available < remaining ? available : remaining);
                remaining = remaining - available;
            }
        }
        if (remaining > RationalInit(0))
            CreateHintW(kWeightShort, QString(), 5);
        return;
    }
    if (!picker.HasRecords()) {
        TAppIniFile *app = GetAppIniFile();
        // With no lot found, the quiet label check decides what follows: if it passes, the goods
        // are sold without a lot where both settings allow it, or the shortage is reported; if it
        // fails, the picker opens.
        if (CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
            if (ini && ini->CanChooseWithoutKart() && app && app->CanChooseWithoutKartCurrent())
                sellWithoutLot(code);
            else
                CreateHintW(kNoStock, QString(), 5);
            return;
        }
        fromPicker(picker);
        return;
    }
    // The direct way is for an unambiguous find: one variant, no divisible packs and no label
    // conflict. Everything else is left to the cashier in the picker.
    if (!picker.HasMultiRecords() && !picker.HasDivNum() && CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
        for (l.First(); !l.Eof(); l.Next()) {
            const TRational balance =
                RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(), l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value());
            if (!(balance > RationalInit(0)))
                continue;
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            const TRational already = lotInReceipt(lot);
            // A lot new to the receipt, or one that needs a row per unit, gets a new row of 1.
            // Otherwise the scan raises the quantity of the existing row.
            if (!IDISInTable(lot) || NeedOwnRowPerUnit(goods, lot)) {
                addLot(lot, RationalInit(1));
                return;
            }
            // A whole unit must still be free: with a balance of 5, a receipt holding 4 takes one
            // more, while one holding 5 moves on to the next lot.
            if (already <= balance - RationalInit(1)) {
                FReceipt.Table().Locate(QStringLiteral("ID"), Variant(lot));
                FReceipt.Table().Edit();
                SetRecord();
                SetQuantity(FReceipt.rowQuantity() + RationalInit(1));
                FReceipt.Table().Post();
                // No row is added here, but the count still grows so that SetBarCode checks the
                // gifts for the larger quantity.
                ++FRowsAdded;
                return;
            }
        }
        CreateHintW(kAllTaken, QString(), 5);
        return;
    }
    fromPicker(picker);
}

void TCashReceiptRows::setCodeGoodsRows(const QString &Value, bool DialogForOneVariant)
{
    if (Value.isEmpty())
        return;
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    picker.SetCodeGoods(Value);
    DataSet &l = picker.TaThis;
    if (picker.HasRecords()) {
        if (!picker.HasMultiRecords()) {
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            // A single lot skips the picker only if the caller asked for that, the lot is not in
            // the receipt yet and the quiet checks pass. Since the dialog flag is true by default,
            // a plain call shows the picker even for one lot.
            if (!IDISInTable(lot) && !DialogForOneVariant && CheckDoubleCard(false, goods, lot) &&
                CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
                addLot(lot, RationalInit(1));
                return;
            }
        }
        fromPicker(picker);
        return;
    }
    CreateHintW(QStringLiteral("Нет в наличии товара с симв. кодами, похожими на : ") + Value, QString(), 5);
}

void TCashReceiptRows::setIDGoodsRows(qint64 Value, bool DialogForOneVariant)
{
    if (Value == 0)
        return;
    // The goods are looked up first, so an unknown id is reported as such and not as a lack of
    // stock. The code read here serves the permitted list further down.
    const VarArr g = DM()->QueryValues(QStringLiteral("select id,code from goods where id = :ID"), {Variant(Value)});
    if (g.empty() || g[0].isNull()) {
        CreateHintW(QStringLiteral("Нет в справочнике товаров такого кода: ") + QString::number(Value), QString(), 5);
        return;
    }
    const QString code = g.size() > 1 ? g[1].toString() : QString();
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    picker.SetID_GOODS(Value);
    DataSet &l = picker.TaThis;
    if (picker.HasRecords()) {
        if (!picker.HasMultiRecords()) {
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            if (!IDISInTable(lot) && !DialogForOneVariant && CheckDoubleCard(false, Value, lot) &&
                CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
                addLot(lot, RationalInit(1));
                return;
            }
        }
        fromPicker(picker);
        return;
    }
    TMyDBIniFile *ini = Ini();
    TAppIniFile *app = GetAppIniFile();
    // Selling without a lot needs the permission in both settings, and the goods' code must be in
    // the permitted list unless that list is empty, the same rule as in sellWithoutLot.
    if (ini && ini->CanChooseWithoutKart() && app && app->CanChooseWithoutKartCurrent() &&
        (ini->MinusGroups()->isEmpty() || ini->CodeInMinusGroups(code))) {
        FReceipt.Table().Append();
        FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(Value);
        SetRecord();
        SetQuantity(RationalInit(1));
        FReceipt.Table().Post();
        ++FRowsAdded;
        return;
    }
    CreateHintW(QStringLiteral("Нет в наличии такого товара: ") + QString::number(Value) + QStringLiteral(" : ") + code,
                QString(), 5);
}

qint64 TCashReceiptRows::AddFromRefGoods(qint64 ID)
{
    // The id comes back whether or not a row was added; a caller that needs to know compares
    // RowsAdded() before and after.
    SetIDGOODS(ID);
    return ID;
}
