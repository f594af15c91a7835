// How rows enter an outgoing invoice: a goods item (its lots chosen in the lot picker), a goods
// code, a given lot, a name fragment and scanned codes (goods barcodes, weight barcodes, marks);
// the quantity handler that keeps the fraction, its text, places and loose units in step and
// refuses quantities; the duplicate-lot check and the deletion of rows.
#include "OutInvoiceDocument.h"

#include "AppIniFile.h"
#include "MyDBIniFile.h"
#include "StringList.h"
#include "DM.h"
#include "Identifiers.h"
#include "LotPicker.h"
#include "MDLPMarkCodes.h"
#include "MarkStatus.h"
#include "MoneyText.h"
#include "OrgsSpecUnit.h"
#include "Rounding.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

const char *const kRightBody = "OPER:OUT_INVOICES:EDIT:BODY";
const QString kNoBodyRight = QStringLiteral("Нельзя редактировать состав документа данному пользователю");
const QString kNoStock = QStringLiteral("Нет в наличии такого товара!");
const QString kAllTaken = QStringLiteral("Нет в наличии такого товара или выбрано всё, что оставалось, в чек!");

QString S(const char *s) { return QString::fromUtf8(s); }
QString asText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// A quantity from its numerator and denominator (0 or empty: whole units).
TRational RationalOf(const Variant &num, const Variant &dnmr)
{
    const int d = dnmr.isNullOrEmpty() ? 1 : dnmr.toInt();
    return MakeRational(num.isNullOrEmpty() ? 0 : num.toInt64(), d <= 0 ? 1 : d);
}

TRational lineQuantity(DataSet &l, const char *num, const char *dnmr)
{
    return RationalOf(l.FieldByName(QLatin1String(num))->Value(), l.FieldByName(QLatin1String(dnmr))->Value());
}
Currency lineMoney(DataSet &l, const char *name)
{
    Field *f = l.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsCurrency() : Currency();
}
QString lineText(DataSet &l, const char *name)
{
    Field *f = l.FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}// The request label of a picker line: its receipt's, else the supplier receipt's.
QString lineLabel(DataSet &l)
{
    QString label = lineText(l, "INFO_PREQ_II");
    return label.isEmpty() ? lineText(l, "INFO_PREQ_II_SUP") : label;
}


} // namespace

void OutInvoiceDocument::playSound(const char *name)
{
    if (Sound)
        Sound(QLatin1String(name));
    else if (TAppIniFile *app = GetAppIniFile())
        app->PlaySound(QLatin1String(name));
}

// The current row's calculated fields, computed anew (a change of the display record does it).
void OutInvoiceDocument::recalcCurrentRow()
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return;
    ++CalcFieldsDisabled;
    TaThis.SetDisplayRecord(0);
    --CalcFieldsDisabled;
    TaThis.SetDisplayRecord(-1);
}

bool OutInvoiceDocument::chooseLots(TLotPicker &picker)
{
    return ChooseLots ? ChooseLots(picker) : ShowLotPicker(picker);
}

void OutInvoiceDocument::requireBody()
{
    if (!policy(QLatin1String(kRightBody)))
        throw ExceptionWarning(kNoBodyRight);
}

// Sets the row's quantity, the denominator first so that the handler sees the final fraction.
void OutInvoiceDocument::setQuantity(TRational q)
{
    fld(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(q.Denominator);
    fld(QStringLiteral("QUANTITY"))->SetAsLargeInt(q.Numerator);
}

// ---------------------------------------------------------------------------------------------
// The sale price

Currency OutInvoiceDocument::SalePrice(qint64 goods, bool partialDiscount, Currency priceOut, Currency priceCards,
                                       int digits) const
{
    double percent = ActiveInvoicePercent;
    if (activepartialdiscount && !partialDiscount)
        percent = 0;
    if (FDM->IsReturn(IDDocReason))
        return priceCards;
    const int g = ActiveNacGroup == 0 ? 1 : (FDM->IsGoodsInGroup(goods, ActiveNacGroup) ? 1 : 0);
    return Currency::fromDouble(zvRoundTo(priceOut.toDouble() * (1.0 + g * percent / 100.0), -digits));
}

TOrgsSpecPrice OutInvoiceDocument::GetRowSpecPrice()
{
    if (!FDM->Ini()->CensFromSpec())
        return {};
    TOrgsSpecLookup lookup(DB());
    if (Today)
        lookup.Today = Today;
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 producer = fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    const QString barcode = fld(QStringLiteral("BarCode"))->AsString();
    if (FID_CONTRACTS)
        return lookup.GetPriceFromSpecByContract(false, FID_CONTRACTS, goods, producer, barcode);
    return lookup.GetPriceFromSpecByOrg(false, IDOrg, goods, producer, barcode);
}

// The last steps of the sale price: a contract goods list row for the row gives its price and
// is remembered in ID_SPEC; the price goes into PRICE.
void OutInvoiceDocument::setRowSalePrice(Currency price)
{
    const TOrgsSpecPrice spec = GetRowSpecPrice();
    if (spec.ID) {
        fld(QStringLiteral("ID_SPEC"))->SetAsLargeInt(spec.ID);
        price = spec.Price;
    } else if (!fld(QStringLiteral("ID_SPEC"))->IsNull()) {
        fld(QStringLiteral("ID_SPEC"))->Clear();
    }
    if (fld(QStringLiteral("PRICE"))->IsNull() || fld(QStringLiteral("PRICE"))->AsCurrency() != price)
        fld(QStringLiteral("PRICE"))->SetAsCurrency(price);
}

// ---------------------------------------------------------------------------------------------
// Goods, codes and lots

qint64 OutInvoiceDocument::GetIDGoods() const
{
    return TaThis.Active() ? fld(QStringLiteral("ID_GOODS"))->AsLargeInt() : 0;
}

QString OutInvoiceDocument::GetCODEGoods() const
{
    return TaThis.Active() ? fld(QStringLiteral("CODE_GOODS"))->AsString() : QString();
}

QString OutInvoiceDocument::GetBarcode() const
{
    return TaThis.Active() ? fld(QStringLiteral("BarCode"))->AsString() : QString();
}

qint64 OutInvoiceDocument::AddFromRefGoods(qint64 ID)
{
    SetIDGoods(ID);
    return ID;
}

void OutInvoiceDocument::SetCODEGoods(const QString &Code)
{
    const Variant id = cachedValue(QStringLiteral("select id from goods where code = :code"), {Variant(Code)});
    if (id.isNullOrEmpty())
        CreateHintW(QStringLiteral("Код ") + Code + QStringLiteral(" не найден в справочнике товаров"));
    else
        SetIDGoods(id.toInt64());
}

// One row from a picker line: the lot, its card, goods, VAT, sale price and the chosen quantity
// (or one unit), the capacities and the two checks; a line without a lot gives a row of its
// goods at the goods' price.
void OutInvoiceDocument::appendFromLine(TLotPicker &picker, bool oneUnit)
{
    TaThis.Append();
    fillFromLine(picker.TaThis, oneUnit);
    fromGoods(picker.TaThis);
    SetRecordSummary();
    TaThis.Post();
}

// The current row takes the line's lot, goods, VAT, sale price, quantity (or one unit),
// capacities and card.
void OutInvoiceDocument::fillFromLine(DataSet &l, bool oneUnit)
{
    auto *ini = FDM->Ini();
    const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    if (fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() != lot)
        fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(lot);
    ++FDisableID_GoodsOnChange;
    fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
    --FDisableID_GoodsOnChange;
    SetRecord();
    if (!ini->NotNDSProdRS() && lot)
        fld(QStringLiteral("NDS"))->SetValue(l.FieldByName(QStringLiteral("NDS"))->Value());
    if (lot) {
        setRowSalePrice(SalePrice(goods, fld(QStringLiteral("ISPARTIAL_DISCOUNT"))->AsInteger() != 0,
                                  lineMoney(l, "PRICE_OUT"), lineMoney(l, "PRICE_CARDS")));
    }
    fld(QStringLiteral("PLACE_CAP"))->SetAsInteger(l.FieldByName(QStringLiteral("PLACE_CAP"))->AsInteger());
    fld(QStringLiteral("PLACE_CAP1"))->SetAsInteger(l.FieldByName(QStringLiteral("PLACE_CAP1"))->AsInteger());
    if (oneUnit)
        setQuantity(RationalInit(1));
    else
        setQuantity(lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR"));
    const qint64 card = l.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
    if (fld(QStringLiteral("ID_CARDS"))->AsLargeInt() != card) {
        ++FSuppressRowEvents;
        fld(QStringLiteral("ID_CARDS"))->SetAsLargeInt(card);
        --FSuppressRowEvents;
    }
}

// The goods with its price: a row still without price (no lot) takes it, and the VAT of the
// goods when the lot gave none; without EmFromKart the capacities are the goods'. The price is
// the goods' base price (CENA) after a change of goods, else its current price in the storage
// (or the common one).
void OutInvoiceDocument::fromGoods(DataSet &l, bool basePrice)
{
    auto *ini = FDM->Ini();
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    if (!goods)
        return;
    const auto rows =
        basePrice ? cached(QStringLiteral("select a.cena, a.nds, a.place_cap, a.place_cap1, a.ispartial_discount "
                                          "from goods a where a.id = :id"),
                           {Variant(goods)})
                  : cached(QStringLiteral("select coalesce((select price_current from goods_registries r where "
                                          "r.id_goods = a.id and r.id_storage = :st), (select price_current from "
                                          "goods_registries r where r.id_goods = a.id and r.id_storage is null)), "
                                          "a.nds, a.place_cap, a.place_cap1, a.ispartial_discount from goods a where a.id = :id"),
                           {Variant(IDStorage), Variant(goods)});
    if (rows.empty())
        return;
    const auto &g = rows[0];
    if (fld(QStringLiteral("PRICE"))->AsCurrency() == Currency()) {
        const Currency base = g[0].isNullOrEmpty() ? Currency() : Currency::fromDouble(g[0].toDouble());
        setRowSalePrice(SalePrice(goods, !g[4].isNullOrEmpty() && g[4].toInt() != 0, base, lineMoney(l, "PRICE_CARDS")));
    }
    if (fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() == 0 && fld(QStringLiteral("NDS"))->IsNull()
        && !ini->NotNDSProdRS())
        fld(QStringLiteral("NDS"))->SetValue(g[1]);
    if (!ini->EmFromKart()) {
        fld(QStringLiteral("PLACE_CAP"))->SetValue(g[2]);
        fld(QStringLiteral("PLACE_CAP1"))->SetValue(g[3]);
    }
}

// The goods of a row changed: the row is bound to a line of its stock card (taken at once when
// it is the only one, else chosen in the picker); further chosen lines become rows of their
// own; without a line the goods stays without a lot only where that is allowed.
void OutInvoiceDocument::TaThisID_GOODSChange()
{
    if (FDisableID_GoodsOnChange > 0 || FIsOpening || FSuppressRowEvents)
        return;
    ++FDisableID_GoodsOnChange;
    AutoShowHold hold(*this);
    const bool wasEditing = TaThis.State() == dsEdit || TaThis.State() == dsInsert;
    auto leave = [&] {
        --FDisableID_GoodsOnChange;
        if (!wasEditing && (TaThis.State() == dsEdit || TaThis.State() == dsInsert))
            TaThis.Post();
    };
    try {
        goodsChanged(wasEditing);
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void OutInvoiceDocument::goodsChanged(bool wasEditing)
{
    auto *ini = FDM->Ini();
    if (!policy(QLatin1String(kRightBody))) {
        CreateHintW(kNoBodyRight);
        // The row keeps the goods it had.
        if (FEditOldGoods)
            fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(FEditOldGoods);
        else
            fld(QStringLiteral("ID_GOODS"))->Clear();
        return;
    }
    auto clearGoods = [&] {
        fld(QStringLiteral("ID_GOODS"))->Clear();
        SetRecord();
    };
    if (fld(QStringLiteral("ID_GOODS"))->IsNull()) {
        TaThis.Edit();
        fld(QStringLiteral("NAME"))->Clear();
        ++FSuppressRowEvents;
        if (!fld(QStringLiteral("ID_CARDS"))->IsNull())
            fld(QStringLiteral("ID_CARDS"))->Clear();
        if (!fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->IsNull())
            fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->Clear();
        --FSuppressRowEvents;
        return;
    }
    const qint64 card = fld(QStringLiteral("ID_CARDS"))->AsLargeInt();
    if (card && card == fld(QStringLiteral("ID_CARDS_ORIGIN"))->AsLargeInt()
        && fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt())
        return;
    TaThis.Edit();
    TLotPicker picker;
    picker.ThID = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    picker.ThSTORAGE = IDStorage;
    picker.SetID_Cards(card);
    DataSet &l = picker.TaThis;
    int sameCard = 0;
    for (l.First(); !l.Eof(); l.Next())
        if (card && l.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt() == card)
            ++sameCard;
    auto checks = [&] {
        if (TaThis.ControlsDisabled() || !fld(QStringLiteral("ID_CARDS"))->AsLargeInt()
            || !fld(QStringLiteral("ID_GOODS"))->AsLargeInt() || !fld(QStringLiteral("QUANTITY"))->AsLargeInt())
            return;
        if (!CheckCard(true, fld(QStringLiteral("IDPRIMARY"))->AsLargeInt(), fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt())
            || !CheckInfoPreq(fld(QStringLiteral("INFO_PREQ"))->AsString(), fld(QStringLiteral("NAME"))->AsString(), true))
            fld(QStringLiteral("QUANTITY"))->Clear();
    };
    if (sameCard == 1 && l.RecordCount() == 1) {
        l.First();
        const TRational chosen = lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR");
        const TRational keep = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        fillFromLine(l, false);
        if (chosen.Numerator == 0)
            setQuantity(keep);
        if (!ini->EmFromKart()) {
            const auto g = cached(QStringLiteral("select place_cap, place_cap1 from goods where id = :id"),
                                  {Variant(fld(QStringLiteral("ID_GOODS"))->AsLargeInt())});
            if (!g.empty()) {
                fld(QStringLiteral("PLACE_CAP"))->SetValue(g[0][0]);
                fld(QStringLiteral("PLACE_CAP1"))->SetValue(g[0][1]);
            }
        }
    } else if (!l.IsEmpty()) {
        l.First();
        bool ok = lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR") > RationalInit(0) || chooseLots(picker);
        if (l.State() == dsEdit || l.State() == dsInsert)
            l.Post();
        bool first = true;
        for (l.First(); ok && !l.Eof(); l.Next()) {
            if (!(lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR") > RationalInit(0)))
                continue;
            if (first) {
                first = false;
                if (!wasEditing) {
                    TaThis.Post();
                    TaThis.Append();
                }
                fillFromLine(l, false);
                checks();
                continue;
            }
            // Each further chosen line is a row of its own, filled like the first.
            SetRecordSummary();
            TaThis.Post();
            TaThis.Append();
            fillFromLine(l, false);
            checks();
            fromGoods(l, true);
        }
    } else {
        const bool free = ini->CanChooseWithoutKart() && GetAppIniFile() && GetAppIniFile()->CanChooseWithoutKartCurrent();
        const QString code = asText(cachedValue(QStringLiteral("select code from goods where id = :id"),
                                                {Variant(fld(QStringLiteral("ID_GOODS"))->AsLargeInt())}));
        const bool groupAllows = ini->MinusGroups()->isEmpty() || ini->CodeInMinusGroups(code);
        if (!(free && groupAllows)) {
            CreateHintW(kNoStock);
            clearGoods();
            return;
        }
    }
    if (fld(QStringLiteral("ID_GOODS"))->IsNull())
        return;
    if (cached(QStringLiteral("select id from goods where id = :id"), {Variant(fld(QStringLiteral("ID_GOODS"))->AsLargeInt())})
            .empty()) {
        CreateHintE(kNoStock);
        clearGoods();
        return;
    }
    SetRecord();
    fromGoods(l, true);
    SetRecordSummary();
}

// Every picker line with a chosen quantity that passes the duplicate-lot and request-label
// checks becomes a row, in the picker's order.
void OutInvoiceDocument::appendChosenLines(TLotPicker &picker)
{
    DataSet &l = picker.TaThis;
    if (l.State() == dsEdit || l.State() == dsInsert)
        l.Post();
    for (l.First(); !l.Eof(); l.Next()) {
        if (lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR").Numerator == 0)
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        if (!CheckCard(true, 0, lot) || !CheckInfoPreq(lineLabel(l), lineText(l, "NAME_GOODS"), true))
            continue;
        appendFromLine(picker, false);
    }
}

void OutInvoiceDocument::SetIDGoods(qint64 ID)
{
    AutoShowHold hold(*this);
    requireBody();
    if (cached(QStringLiteral("select id, code from goods where id = :id"), {Variant(ID)}).empty())
        throw ExceptionWarning(QStringLiteral("Не найден товар в справочнике с кодом ID = ") + QString::number(ID));
    TLotPicker picker;
    picker.ThID = 0;
    picker.ThSTORAGE = IDStorage;
    picker.SetID_GOODS(ID);
    if (!chooseLots(picker))
        return;
    appendChosenLines(picker);
}

void OutInvoiceDocument::AddIDInInvoicesRows(qint64 ID, TRational Quantity, Currency Price)
{
    AutoShowHold hold(*this);
    requireBody();
    if (!CheckCard(true, 0, ID))
        return;
    TaThis.Append();
    fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(ID);
    setQuantity(Quantity);
    SetRecord();
    if (Price != Currency())
        fld(QStringLiteral("PRICE"))->SetAsCurrency(Price);
    SetRecordSummary();
    TaThis.Post();
}

bool OutInvoiceDocument::CheckCard(bool ShowHint, qint64 IDPRIMARY, qint64 ID_IN_INVOICES_ROWS)
{
    if (ID_IN_INVOICES_ROWS == 0 || !FDM->Ini()->NotDoubleKartInNakl() || FDM->IsReturnOrTransfer(IDDocReason))
        return true;
    if (!TaThis.Active())
        return true;
    ++CalcFieldsDisabled;
    QString list;
    bool conflict = false;
    const bool counts = TaThis.State() != dsInsert || fld(QStringLiteral("QUANTITY"))->AsLargeInt() != 0 || IDPRIMARY == 0;
    MemDataSet clone;
    clone.CloneCursor(TaThis);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        if (clone.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == IDPRIMARY && IDPRIMARY != 0)
            continue;
        if (clone.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() != ID_IN_INVOICES_ROWS)
            continue;
        if (!counts)
            continue;
        conflict = true;
        list += QStringLiteral("  ") + clone.FieldByName(QStringLiteral("ID"))->AsString();
    }
    --CalcFieldsDisabled;
    if (conflict && ShowHint)
        CreateHintW(QStringLiteral("Нельзя выбирать два раза одну карточку\rв один документ! Карточки: ") + list);
    return !conflict;
}

// ---------------------------------------------------------------------------------------------
// Deleting

void OutInvoiceDocument::DelRecord()
{
    if (!TaThis.Active() || TaThis.IsEmpty() || !policy(QLatin1String(kRightBody)))
        return;
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    TaThis.DisableControls();
    ++CalcFieldsDisabled;
    try {
        const bool selected = !SelectedRows.isEmpty();
        const QString question =
            QStringLiteral("Удалить запис") + (selected ? QStringLiteral("и") : QStringLiteral("ь")) + QStringLiteral("?");
        if (GetConfirm(question) == 1) {
            // The row's marks go first (TaThisBeforeDelete), then the row.
            if (selected) {
                TaThis.First();
                while (!TaThis.Eof()) {
                    if (SelectedRows.contains(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt()))
                        TaThis.Delete();
                    else
                        TaThis.Next();
                }
                SelectedRows.clear();
            } else {
                TaThis.Delete();
            }
            SetDocIsChanged(true);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу удалить строку!"));
    }
    --CalcFieldsDisabled;
    ShowSummary();
    TaThis.EnableControls();
}

// ---------------------------------------------------------------------------------------------
// The quantity handler

void OutInvoiceDocument::TaThisQUANTITYChange(const QString &fieldName)
{
    if (FDisableQuantityOnChange > 0 || FIsOpening || FSuppressRowEvents)
        return;
    ++FDisableQuantityOnChange;
    const QString n = fieldName.toUpper();
    bool rowSums = false, totals = false;
    auto pair = [&](const char *num, const char *dnmr, const char *text) {
        const QString N = QLatin1String(num);
        if (n == QLatin1String(text)) {
            const TRational q = ParseStringToRational(fld(QLatin1String(text))->AsString());
            fld(QLatin1String(dnmr))->SetAsInteger(q.Denominator);
            fld(N)->SetAsLargeInt(q.Numerator);
            return true;
        }
        if (n == N || n == QLatin1String(dnmr)) {
            TRational q = fieldRational(N, QLatin1String(dnmr));
            fld(QLatin1String(text))->SetAsString(RationalToString(q, true));
            return true;
        }
        return false;
    };
    try {
        if (pair("QUANTITY", "QUANTITY_DNMR", "QUANTITY_STRING"))
            rowSums = true;
        else if (pair("QUANTITY_SCATTERED", "QUANTITY_SCATTERED_DNMR", "QUANTITY_SCATTERED_STRING"))
            ;
        else if (pair("QUANTITY_DIV_INVOICE", "QUANTITY_DIV_INVOICE_DNMR", "QUANTITY_DIV_INVOICE_STRING"))
            totals = true;
        const bool quantityField =
            n == QLatin1String("QUANTITY") || n == QLatin1String("QUANTITY_DNMR") || n == QLatin1String("QUANTITY_STRING");
        const bool scatteredField = n.startsWith(QLatin1String("QUANTITY_SCATTERED"));
        const bool controls = !TaThis.ControlsDisabled();
        bool refused = false;
        if (controls) {
            const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
            const qint64 card = fld(QStringLiteral("ID_CARDS"))->AsLargeInt();
            const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
            const qint64 lot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
            const bool positive = q > RationalInit(0);
            QString refusal;
            if (card && goods && q.Numerator != 0) {
                if (!CheckCard(true, fld(QStringLiteral("IDPRIMARY"))->AsLargeInt(), lot)
                    || !CheckInfoPreq(fld(QStringLiteral("INFO_PREQ"))->AsString(), fld(QStringLiteral("NAME"))->AsString(), true))
                    refused = true;
            }
            if (!refused && positive && FDM->Ini()->CannotMinusOstat()) {
                const TRational old = TaThis.State() == dsInsert ? RationalInit(0) : FEditOldQuantity;
                bool negative = false;
                if (goods && FDM->GetBalances1(goods, IDStorage, 0) - q + old < RationalInit(0))
                    negative = true;
                else if (lot && FDM->GetBalances(lot, 0) - q + old < RationalInit(0))
                    negative = true;
                if (negative)
                    refusal = QStringLiteral("Запрещены отрицательные остатки!");
            }
            if (!refused && refusal.isEmpty() && positive
                && FDM->DocReasonIsDisabled(fld(QStringLiteral("CODE_DOC_REASONS_IN"))->AsString()))
                refusal = QStringLiteral("Товар с данным основанием запрещен к отгрузке");
            if (!refused && refusal.isEmpty() && positive) {
                const QString code = asText(cachedValue(QStringLiteral("select code from doc_reasons where id = :id"),
                                                        {Variant(IDDocReason)}));
                if (FDM->FinanceIsDisabledForDocReason(fld(QStringLiteral("ID_SOURCE_OF_FINANCE"))->AsLargeInt(), code))
                    refusal = QStringLiteral("Товар с данным источником финансирования запрещен к отгрузке с данным основанием");
            }
            if (!refusal.isEmpty()) {
                CreateHintW(refusal);
                refused = true;
            }
            if (refused) {
                fld(QStringLiteral("QUANTITY"))->Clear();
                fld(QStringLiteral("QUANTITY_STRING"))->Clear();
                rowSums = totals = true;
            }
        }
        TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        const int cap = fld(QStringLiteral("PLACE_CAP"))->AsInteger();
        const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsLargeInt();
        const TRational loose = fieldRational(QStringLiteral("QUANTITY_SCATTERED"), QStringLiteral("QUANTITY_SCATTERED_DNMR"));
        auto setQ = [&](TRational v) {
            fld(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(v.Denominator);
            fld(QStringLiteral("QUANTITY"))->SetAsLargeInt(v.Numerator);
            fld(QStringLiteral("QUANTITY_STRING"))->SetAsString(RationalToString(v, true));
            q = v;
            rowSums = totals = true;
        };
        auto asDouble = [](TRational r) { return double(r.Numerator) / double(r.Denominator <= 0 ? 1 : r.Denominator); };
        const bool capField = n == QLatin1String("PLACE_CAP");
        if (!refused) {
            const TRational byPlaces = loose + RationalInit(places * cap);
            if (scatteredField) {
                if (byPlaces != q)
                    setQ(byPlaces);
            } else if (cap > 0 && !quantityField && !(capField && q.Numerator != 0)
                       && qint64(asDouble(q) / cap) != places) {
                setQ(byPlaces);
            }
        }
        qint64 placesNow = fld(QStringLiteral("QUANTITY_PLACES"))->AsLargeInt();
        if (cap >= 1 && qint64(asDouble(q) / cap) != placesNow && (quantityField || (capField && q.Numerator != 0))) {
            placesNow = qint64(asDouble(q) / cap);
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsLargeInt(placesNow);
            rowSums = totals = true;
        } else if (cap == 0 && placesNow != 0) {
            placesNow = 0;
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsLargeInt(0);
            rowSums = totals = true;
        }
        const TRational looseNow = fieldRational(QStringLiteral("QUANTITY_SCATTERED"), QStringLiteral("QUANTITY_SCATTERED_DNMR"));
        if (looseNow + RationalInit(placesNow * cap) != q) {
            TRational rest = q - RationalInit(placesNow * cap);
            fld(QStringLiteral("QUANTITY_SCATTERED_DNMR"))->SetAsInteger(rest.Denominator);
            fld(QStringLiteral("QUANTITY_SCATTERED"))->SetAsLargeInt(rest.Numerator);
            fld(QStringLiteral("QUANTITY_SCATTERED_STRING"))->SetAsString(RationalToString(rest, true));
            totals = true;
        }
    } catch (...) {
        --FDisableQuantityOnChange;
        throw;
    }
    --FDisableQuantityOnChange;
    if (!TaThis.ControlsDisabled()) {
        if (rowSums)
            SetRecordSummary();
        if (totals && FAutoShowSumma)
            ShowSummary();
    }
}

void OutInvoiceDocument::TaThisID_CARDSChange()
{
    if (FIsOpening || FSuppressRowEvents)
        return;
    if (fld(QStringLiteral("ID_CARDS"))->IsNull() && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() != 0) {
        ++FDisableID_GoodsOnChange;
        fld(QStringLiteral("ID_GOODS"))->Clear();
        --FDisableID_GoodsOnChange;
        fld(QStringLiteral("NAME"))->Clear();
        fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->Clear();
    }
}

namespace {
// A flag typed as text: anything but an empty text or "0" is 1.
int flagOfText(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("0") ? 0 : 1;
}
} // namespace

void OutInvoiceDocument::TaThisindividual_orderSetText(const QString &Text)
{
    fld(QStringLiteral("individual_order"))->SetAsInteger(flagOfText(Text));
}

void OutInvoiceDocument::TaThisISMARKINGSetText(const QString &Text)
{
    fld(QStringLiteral("ISMARKING"))->SetAsInteger(flagOfText(Text));
}

// ---------------------------------------------------------------------------------------------
// Name fragments and codes

void OutInvoiceDocument::SetNameLike(const QString &Value)
{
    if (Value.isEmpty())
        return;
    AutoShowHold hold(*this);
    TLotPicker picker;
    picker.ThSTORAGE = IDStorage;
    picker.SetNameLike(Value);
    if (!picker.HasRecords()) {
        CreateHintW(QStringLiteral("Нет в наличии товаров с похожими наименованиями!"), QString(), 5);
        return;
    }
    if (!chooseLots(picker))
        return;
    appendChosenLines(picker);
}

// The quantity of a lot over the document's rows, and the key of its first row.
TRational OutInvoiceDocument::lotInDocument(qint64 lot, qint64 *firstKey)
{
    TRational sum = RationalInit(0);
    if (firstKey)
        *firstKey = 0;
    MemDataSet clone;
    clone.CloneCursor(TaThis);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        if (clone.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() != lot)
            continue;
        sum = sum + RationalOf(clone.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                               clone.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
        if (firstKey && !*firstKey)
            *firstKey = clone.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    }
    return sum;
}

bool OutInvoiceDocument::locateRow(const QString &field, const Variant &value)
{
    return TaThis.Locate(field, value);
}

// One unit more without the picker: the first lot with stock not yet in the document gets a row
// of 1, or the first row of a lot with a unit left is raised by one whole unit.
void OutInvoiceDocument::walkOneUnit(TLotPicker &picker)
{
    DataSet &l = picker.TaThis;
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    for (l.First(); !l.Eof(); l.Next()) {
        const TRational balance = lineQuantity(l, "BALANCE", "BALANCE_DNMR");
        if (!(balance > RationalInit(0)))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        qint64 key = 0;
        const TRational used = lotInDocument(lot, &key);
        if (!key) {
            if (!CheckInfoPreq(lineLabel(l), lineText(l, "NAME_GOODS"), true)) {
                playSound("InvoiceMarkError");
                return;
            }
            appendFromLine(picker, true);
            return;
        }
        if (used <= balance - RationalInit(1)) {
            locateRow(QStringLiteral("IDPRIMARY"), Variant(key));
            TaThis.Edit();
            // One whole unit, whatever the row's denominator.
            setQuantity(fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR")) + RationalInit(1));
            TaThis.Post();
            return;
        }
    }
    playSound("InvoiceMarkError");
    CreateHintW(kAllTaken, QString(), 10);
}

// A weight over the lots in the picker's order by their free stock: each lot a row of its own
// (a new, still empty row being inserted takes the first).
void OutInvoiceDocument::weightWalk(TLotPicker &picker, TRational weight)
{
    DataSet &l = picker.TaThis;
    auto *ini = FDM->Ini();
    TRational remaining = weight;
    const int digits = ini->CenaDigits();
    const bool reuse = TaThis.State() == dsInsert && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() == 0
                       && fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() == 0;
    bool first = true;
    if (!reuse && (TaThis.State() == dsEdit || TaThis.State() == dsInsert))
        TaThis.Post();
    for (l.First(); !l.Eof() && remaining > RationalInit(0); l.Next()) {
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const TRational free = lineQuantity(l, "BALANCE", "BALANCE_DNMR") - lotInDocument(lot);
        if (!(free > RationalInit(0)))
            continue;
        if (!(first && reuse))
            TaThis.Append();
        first = false;
        const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(lot);
        ++FDisableID_GoodsOnChange;
        fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        --FDisableID_GoodsOnChange;
        fld(QStringLiteral("ID_CARDS"))->SetAsLargeInt(l.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt());
        SetRecord();
        fld(QStringLiteral("BarCode"))->SetAsString(lineText(l, "BARCODE"));
        fld(QStringLiteral("NDS"))->SetValue(l.FieldByName(QStringLiteral("NDS"))->Value());
        setRowSalePrice(SalePrice(goods, fld(QStringLiteral("ISPARTIAL_DISCOUNT"))->AsInteger() != 0,
                                  lineMoney(l, "PRICE_OUT"), lineMoney(l, "PRICE_CARDS"), digits));
        const TRational take = free < remaining ? free : remaining;
        setQuantity(take);
        remaining = remaining - take;
        SetRecordSummary();
        TaThis.Post();
    }
    if (remaining > RationalInit(0))
        CreateHintW(QStringLiteral("Не удалось списать товара в таком количестве"));
}

void OutInvoiceDocument::SetBarcode(const QString &Code)
{
    if (!TaThis.Active())
        return;
    AutoShowHold hold(*this);
    auto *ini = FDM->Ini();
    QString s = Code;
    TRational weight = RationalInit(0);
    const QString prefix = ini->FloatBarcodePredicate();
    const int length = ini->FloatBarcodeLength();
    if (s.size() == 13 && length > 0 && !prefix.isEmpty() && s.startsWith(prefix)) {
        QString w = s.mid(prefix.size() + length);
        if (w.size() > 3)
            w.insert(w.size() - 3, QLatin1Char('.'));
        weight = ParseStringToRational(w);
        s = s.mid(prefix.size(), length);
        while (s.startsWith(QLatin1Char('0')))
            s.remove(0, 1);
    }
    if (s.size() >= 15) {
        if (TaThis.IsEmpty()) {
            playSound("InvoiceMarkError");
            CreateHintW(QStringLiteral("Не введено еще ни одного товара, для которого может быть указана марка"));
            return;
        }
        markCodes(s);
        return;
    }
    TLotPicker picker;
    picker.ThID = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    picker.ThSTORAGE = IDStorage;
    picker.SetBarCode(s);
    if (weight.Numerator != 0) {
        if (picker.HasRecords()) {
            weightWalk(picker, weight);
        } else {
            playSound("InvoiceMarkError");
            CreateHintW(kNoStock);
        }
        return;
    }
    if (!picker.HasRecords()) {
        playSound("InvoiceMarkError");
        CreateHintE(kNoStock);
        return;
    }
    if (!picker.HasMultiRecords() && !picker.HasDivNum()) {
        walkOneUnit(picker);
        return;
    }
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    if (!chooseLots(picker))
        return;
    DataSet &l = picker.TaThis;
    if (l.State() == dsEdit || l.State() == dsInsert)
        l.Post();
    for (l.First(); !l.Eof(); l.Next()) {
        const TRational q = lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR");
        if (!(q > RationalInit(0)))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        if (lot && locateRow(QStringLiteral("ID_IN_INVOICES_ROWS"), Variant(lot))) {
            TaThis.Edit();
            setQuantity(q);
            TaThis.Post();
        } else {
            appendFromLine(picker, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Marks

bool OutInvoiceDocument::markCodes(const QString &s)
{
    const int before = TaThis.RecNo();
    auto backToCurrent = [&] {
        try {
            TaThis.SetRecNo(before);
        } catch (...) {
        }
    };
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    auto findMark = [&](const QString &field, const QString &value) -> bool {
        for (CDSMarks.First(); !CDSMarks.Eof(); CDSMarks.Next())
            if (CDSMarks.FieldByName(field)->AsString() == value) {
                locateRow(QStringLiteral("IDPRIMARY"), CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
                return true;
            }
        return false;
    };
    if (findMark(QStringLiteral("BARCODE"), s)) {
        playSound("InvoiceMarkDoubleError");
        CreateHintW(QStringLiteral("Марка уже введена в накладную!"));
        return false;
    }
    QString gtin, serial, batch, expiry;
    if (MDLPDecodeMarkMed(s, gtin, serial, batch, expiry) && !gtin.isEmpty() && !serial.isEmpty()) {
        const QString sgtin = gtin + serial;
        if (findMark(QStringLiteral("SGTIN"), sgtin)) {
            playSound("InvoiceMarkDoubleError");
            CreateHintW(QStringLiteral("Данный SGTIN уже введен в накладную!"));
            return false;
        }
        const QString ean = CorrectBarCode(gtin.mid(1), false, true, false, false);
        if (fld(QStringLiteral("BarCode"))->AsString() == ean || fld(QStringLiteral("GTIN"))->AsString() == gtin)
            return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена к списку марок для текущей позиции"),
                                QStringLiteral("Маркированные товары"), 1);
        if (locateRow(QStringLiteral("BarCode"), Variant(ean)) || locateRow(QStringLiteral("GTIN"), Variant(gtin)))
            return AddMarkToRow(s, sgtin, QString(), QString(),
                                QStringLiteral("Марка добавлена к списку марок для штрихкода: ") + fld(QStringLiteral("BarCode"))->AsString(),
                                QStringLiteral("Маркированные товары"), 1);
        backToCurrent();
        const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
        if (!FDM->IDGOODSInFilterMED(goods) && fld(QStringLiteral("ISMARKING"))->AsInteger() == 0) {
            playSound("InvoiceMarkConfirm");
            if (GetConfirm(S("Введенная марка опознана как мед.изделие, но её GTIN не совпадает ни с одним из имеющихся в "
                             "накладной штрихкодов (EAN13)\r\nДобавить эту марку в текущую позицию, не помеченную как "
                             "маркированный товар?"))
                == 1)
                return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена в текущую позицию"),
                                    QStringLiteral("Маркированные мед.изделия"), 1);
            return false;
        }
        if (!fld(QStringLiteral("BarCode"))->AsString().isEmpty()) {
            playSound("InvoiceMarkConfirm");
            if (GetConfirm(S("Код GTIN марки не найден в накладной\r\nДобавить эту марку в текущую позицию (GTIN марки и "
                             "штрихкод не совпадают)?"))
                == 1)
                return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена в текущую позицию"),
                                    QStringLiteral("Маркированные мед.изделия"), 1);
            return false;
        }
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(S("Соответствующий товар не найден по GTIN, но выделенный товар имеет пустой штрихкод, а также является "
                         "маркируемым.\r\nДобавить марку и штрихкод к этому товару?"))
            == 1)
            return AddMarkToRow(s, sgtin, ean, QString(),
                                QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"),
                                QStringLiteral("Маркированные мед.изделия"), 1);
        return false;
    }
    const QString sscc = MDLPExtractSSCC(s);
    if (!sscc.isEmpty()) {
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(QStringLiteral("Добавить данный SSCC в текущую строку?")) == 1)
            return AddMarkToRow(s, QString(), QString(), sscc, QStringLiteral("Марка добавлена в текущую позицию"),
                                QStringLiteral("Маркированные мед.изделия"), 1);
        return false;
    }
    if (CheckIntegerText(s.left(14))) {
        const QString sgtin = s.left(21);
        const QString ean = CorrectBarCode(s.mid(1, 13), false, true, false, false);
        const QString rowBarcode = fld(QStringLiteral("BarCode"))->AsString();
        if (rowBarcode == ean)
            return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена к списку марок для текущей позиции"),
                                QStringLiteral("Маркированный товар"), 1);
        if (rowBarcode.isEmpty() && FDM->IDGOODSInFilterTOBACCO(fld(QStringLiteral("ID_GOODS"))->AsLargeInt()))
            return AddMarkToRow(s, sgtin, ean, QString(),
                                QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"),
                                QStringLiteral("Табачные изделия"), 1);
        if (locateRow(QStringLiteral("BarCode"), Variant(ean)))
            return AddMarkToRow(s, QString(), QString(), QString(),
                                QStringLiteral("Марка добавлена к списку марок для штрихкода ") + fld(QStringLiteral("BarCode"))->AsString(),
                                QStringLiteral("Маркированный товар"), 1);
        backToCurrent();
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(S("Если это маркируемый товар, то его GTIN не совпадает ни с одним из имеющихся в накладной штрихкодов "
                         "(EAN13)\r\nДобавить эту марку в текущую позицию?"))
            == 1)
            return AddMarkToRow(s, sgtin, QString(), QString(), QStringLiteral("Марка добавлена в текущую позицию"),
                                QStringLiteral("Марка"), 1);
        return false;
    }
    if (FDM->IDGOODSInFilterEGAIS(fld(QStringLiteral("ID_GOODS"))->AsLargeInt()))
        return AddMarkToRow(s, QString(), QString(), QString(), QStringLiteral("Марка добавлена к списку марок в текущей строке"),
                            QStringLiteral("Марка ЕГАИС"), 3);
    playSound("InvoiceMarkError");
    CreateHintW(QStringLiteral("Марка не опознана как принадлежащая товарам, подлежащим маркировке, ввести невозможно."));
    return false;
}

bool OutInvoiceDocument::AddMarkToRow(const QString &Mark, const QString &SGTIN, const QString &RowBarcode, const QString &Box,
                                      const QString &Message, const QString &Header, int Seconds)
{
    QString message = Message;
    // The mark's state in the row's lot, when the database asks for it.
    if (FDM->Ini()->MDLPNeedCheckMarksOutInvoices()) {
        const TMarkType kind = !SGTIN.isEmpty() ? mtSGTIN : !Box.isEmpty() ? mtSSCC : mtMark;
        const QString code = !SGTIN.isEmpty() ? SGTIN : !Box.isEmpty() ? Box : Mark;
        const TMarkStatus status =
            FDM->MarkStatus(fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(), code, kind, false);
        QString question;
        switch (status.Status) {
        case mrsReady:
            break;
        case mrsReadyPartial:
        case mrsIsOut:
            question = S("Данная марка найдена в карточке, но она уже отгружалась.\r\nДобавить марку в данную позицию?");
            break;
        case mrsNotShipped:
            question = S("Данная марка найдена в карточке, но пока не отгружена.\r\nДобавить марку в данную позицию?");
            break;
        case mrsDisabled:
            question = S("Данная марка найдена в карточке, но отгрузка данного товара запрещена.\r\nДобавить марку в данную "
                         "позицию?");
            break;
        case mrsNotFound:
            CreateHintW(QStringLiteral("Не найдена марка в данной карточке. Отгрузка невозможна!"), QStringLiteral("Внимание!"), 5);
            return false;
        }
        if (!question.isEmpty() && GetConfirm(question) != 1)
            return false;
    }
    const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    if (!(q > RationalInit(fld(QStringLiteral("MARKS_COUNT"))->AsInteger()))) {
        playSound("InvoiceMarkConfirm");
        if (GetConfirm(S("Количество введенный в данную позицию марок больше или равно количеству единиц.\r\nВы хотите "
                         "продолжить ввод марок в данную позицию?"))
            != 1)
            return false;
        message.clear();
    }
    if (MDLPDocReasonOutIsDisabled(IDDocReason)) {
        playSound("InvoiceMarkError");
        CreateHintW(S("Данное основание в списке запрещенных в отгрузке товаров с марками, сохранение будет невозможно!"),
                    QStringLiteral("Вставка марки"), 5);
    }
    CDSMarks.Append();
    CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt());
    CDSMarks.FieldByName(QStringLiteral("BARCODE"))->SetAsString(Mark);
    if (!SGTIN.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(SGTIN);
    if (!Box.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(Box);
    CDSMarks.Post();
    TaThis.DisableControls();
    TaThis.Edit();
    fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(fld(QStringLiteral("MARKS_COUNT"))->AsInteger() + 1);
    if (!RowBarcode.isEmpty())
        fld(QStringLiteral("BarCode"))->SetAsString(RowBarcode);
    TaThis.Post();
    TaThis.EnableControls();
    playSound("InvoiceMarkInserted");
    if (!message.isEmpty())
        CreateHint(message, Header, Seconds, mtCustom);
    SetDocIsChanged(true);
    return true;
}
