// Where the rows of an outgoing invoice come from: a goods item (its lots chosen in the lot
// picker), a goods code, a given lot and a name fragment; a picker line becomes a row with its
// lot, goods, VAT, sale price and quantity; the duplicate-lot check.
#include "OutInvoiceDocument.h"

#include "AppIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "OutInvoiceDocumentPrivate.h"
#include "zvShowHintUnit.h"

using namespace outinvoice;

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
    // The ID is returned as given even when the user leaves the lot picker and no row is added; an
    // ID missing from the goods table raises in SetIDGoods.
    SetIDGoods(ID);
    return ID;
}

void OutInvoiceDocument::SetCODEGoods(const QString &Code)
{
    const Variant id = cachedValue(QStringLiteral("select id from goods where code = :code"), {Variant(Code)});
    // An unknown code only shows a hint and leaves the document as it was, unlike an unknown ID,
    // for which SetIDGoods raises.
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
    // The order matters: the line's price is set first, and fromGoods then fills in a price only
    // where none was set. The row is totalled once both price and quantity are in, and then
    // posted.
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
    // While the counter is above 0, TaThisID_GOODSChange returns at once; without it, writing the
    // goods here would start a new lot search for the row being filled. It is a counter and not a
    // flag because goodsChanged calls this method with it already raised: it goes from 1 to 2 and
    // back to 1, so the outer hold survives.
    ++FDisableID_GoodsOnChange;
    fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
    --FDisableID_GoodsOnChange;
    // Runs once the lot and goods are in the row. The line's VAT and price are written after it,
    // so that the lot's values are the ones that stay.
    SetRecord();
    if (!ini->NotNDSProdRS() && lot)
        fld(QStringLiteral("NDS"))->SetValue(l.FieldByName(QStringLiteral("NDS"))->Value());
    // A line without a lot sets no price here; the row is left for fromGoods to price.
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
        // The card is written with row events held off, since TaThisID_GOODSChange and other row
        // handling that honours this counter must not react to a row that is only half filled.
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
    // Both queries return the same five columns in the same order, and the code below reads them
    // by index: price, VAT, the two capacities, the partial-discount mark. In the second query the
    // storage's own price wins, and the record with a null storage is used only when that gives
    // NULL. Each inner select must find at most one record, or the statement fails.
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
    // Only a zero price is replaced. A row that took 120 from its lot keeps 120, while a row whose
    // lot had no price falls through to the goods' price.
    if (fld(QStringLiteral("PRICE"))->AsCurrency() == Currency()) {
        const Currency base = g[0].isNullOrEmpty() ? Currency() : Currency::fromDouble(g[0].toDouble());
        // lineMoney gives zero for a missing or null PRICE_CARDS, which matters because
        // goodsChanged may pass a line set that is empty or already past its end.
        setRowSalePrice(SalePrice(goods, !g[4].isNullOrEmpty() && g[4].toInt() != 0, base, lineMoney(l, "PRICE_CARDS")));
    }
    if (fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt() == 0 && fld(QStringLiteral("NDS"))->IsNull()
        && !ini->NotNDSProdRS())
        fld(QStringLiteral("NDS"))->SetValue(g[1]);
    // This overwrites the capacities that fillFromLine copied from the lot, so it has to run after
    // that method.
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
    // The handler stays silent while another method sets the goods, while the document is opening
    // and while row events are held off.
    if (FDisableID_GoodsOnChange > 0 || FIsOpening || FSuppressRowEvents)
        return;
    ++FDisableID_GoodsOnChange;
    AutoShowHold hold(*this);
    // Noted before goodsChanged calls Edit. A row that was already being edited stays open for the
    // user; one opened only by this handler is posted on the way out.
    const bool wasEditing = TaThis.State() == dsEdit || TaThis.State() == dsInsert;
    auto leave = [&] {
        --FDisableID_GoodsOnChange;
        if (!wasEditing && (TaThis.State() == dsEdit || TaThis.State() == dsInsert))
            TaThis.Post();
    };
    // The clean-up runs on both paths. If an exception skipped it, the counter would stay raised
    // and later changes of goods would be ignored.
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
    // Writing the old goods back below does not start this handling again, because the caller has
    // already raised FDisableID_GoodsOnChange.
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
    // Emptied goods take the name, card and lot with them, since these belong to the goods that
    // are gone. Price and quantity are not touched here.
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
    // A row that still has its original card and a lot is already bound to stock, so nothing is
    // looked up and the lot stays as it is.
    if (card && card == fld(QStringLiteral("ID_CARDS_ORIGIN"))->AsLargeInt()
        && fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt())
        return;
    TaThis.Edit();
    TLotPicker picker;
    picker.ThID = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    picker.ThSTORAGE = IDStorage;
    picker.SetID_Cards(card);
    DataSet &l = picker.TaThis;
    // With no card in the row this count stays 0, so the automatic branch below, which needs
    // exactly one match, cannot be taken.
    int sameCard = 0;
    for (l.First(); !l.Eof(); l.Next())
        if (card && l.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt() == card)
            ++sameCard;
    // A row that fails the duplicate-lot or request-label check is kept, but its quantity is
    // cleared. Its own IDPRIMARY is passed so that the row is not counted as its own duplicate.
    // Nothing is checked until card, goods and quantity are all present.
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
        // Saved before fillFromLine overwrites it. If the row holds 5 and the line's chosen
        // quantity is 0, the fill writes 0 and the test below puts 5 back; a chosen quantity of 2
        // would replace the 5.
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
        // The picker is shown only when its first line has no quantity yet; a quantity already
        // there counts as the choice. If the user cancels, ok is false and the loop below takes no
        // line.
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
            // Closes the row of the previous line before the next one is appended. With three
            // chosen lines this runs twice and the third row stays open; it is finished by the
            // code after the branches and, when the row was not being edited at the start, posted
            // by TaThisID_GOODSChange.
            TaThis.Post();
            TaThis.Append();
            fillFromLine(l, false);
            checks();
            fromGoods(l, true);
        }
    } else {
        // Goods without a stock line need both the general setting and the one in the
        // application's ini file, whose object may be absent.
        const bool free = ini->CanChooseWithoutKart() && GetAppIniFile() && GetAppIniFile()->CanChooseWithoutKartCurrent();
        const QString code = asText(cachedValue(QStringLiteral("select code from goods where id = :id"),
                                                {Variant(fld(QStringLiteral("ID_GOODS"))->AsLargeInt())}));
        // An empty group list places no limit; otherwise the goods' code must belong to one of the
        // listed groups.
        const bool groupAllows = ini->MinusGroups()->isEmpty() || ini->CodeInMinusGroups(code);
        if (!(free && groupAllows)) {
            CreateHintW(kNoStock);
            clearGoods();
            return;
        }
    }
    if (fld(QStringLiteral("ID_GOODS"))->IsNull())
        return;
    // The branch without stock does not notice goods that are missing from the table: their code
    // merely comes back empty, which an empty group list lets through. This query catches them.
    if (cached(QStringLiteral("select id from goods where id = :id"), {Variant(fld(QStringLiteral("ID_GOODS"))->AsLargeInt())})
            .empty()) {
        CreateHintE(kNoStock);
        clearGoods();
        return;
    }
    SetRecord();
    // A row priced from its lot keeps that price; the base price goes only to a row still at zero.
    // The totals follow because they depend on it.
    fromGoods(l, true);
    SetRecordSummary();
}

// Every picker line with a chosen quantity that passes the duplicate-lot and request-label
// checks becomes a row, in the picker's order.
void OutInvoiceDocument::appendChosenLines(TLotPicker &picker)
{
    DataSet &l = picker.TaThis;
    // A quantity typed into the picker may still be unposted, and moving through the lines must
    // start from posted values.
    if (l.State() == dsEdit || l.State() == dsInsert)
        l.Post();
    for (l.First(); !l.Eof(); l.Next()) {
        if (lineQuantity(l, "THQUANTITY", "THQUANTITY_DNMR").Numerator == 0)
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // The row does not exist yet, so 0 is passed as its key and each row already holding the
        // lot counts as a conflict. As appendFromLine posts before the next turn, a lot repeated
        // among the chosen lines is caught as well. A refused line is skipped and the remaining
        // ones still go in.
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
    // Leaving the picker without a choice adds no row.
    if (!chooseLots(picker))
        return;
    appendChosenLines(picker);
}

void OutInvoiceDocument::AddIDInInvoicesRows(qint64 ID, TRational Quantity, Currency Price)
{
    AutoShowHold hold(*this);
    requireBody();
    // Unlike the other sources, this one shows no picker: the caller names the lot, and a
    // duplicate ends the call with just the hint.
    if (!CheckCard(true, 0, ID))
        return;
    TaThis.Append();
    fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(ID);
    setQuantity(Quantity);
    SetRecord();
    // A Price of zero means that none was given, and the row keeps what it has after SetRecord.
    // Another value is written after SetRecord and before the totals, so the totals use it.
    if (Price != Currency())
        fld(QStringLiteral("PRICE"))->SetAsCurrency(Price);
    SetRecordSummary();
    TaThis.Post();
}

bool OutInvoiceDocument::CheckCard(bool ShowHint, qint64 IDPRIMARY, qint64 ID_IN_INVOICES_ROWS)
{
    // Repeating a lot is allowed when there is no lot, when the setting is off, and for returns
    // and transfers.
    if (ID_IN_INVOICES_ROWS == 0 || !FDM->Ini()->NotDoubleKartInNakl() || FDM->RefLookups().Reasons.IsReturnOrTransfer(IDDocReason))
        return true;
    if (!TaThis.Active())
        return true;
    ++CalcFieldsDisabled;
    QString list;
    bool conflict = false;
    // False only for a row being inserted that has its own key and still no quantity, so a
    // half-filled row is not refused too early. With IDPRIMARY 7 and quantity 0 during an insert
    // the check passes; with quantity 1, or with IDPRIMARY 0, it is made.
    const bool counts = TaThis.State() != dsInsert || fld(QStringLiteral("QUANTITY"))->AsLargeInt() != 0 || IDPRIMARY == 0;
    MemDataSet clone;
    // A clone walks the same rows with a cursor of its own, so the row being edited in TaThis is
    // not left or posted.
    clone.CloneCursor(TaThis);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        // Skips the row being checked. The test for 0 keeps rows whose key is 0 in the comparison
        // when the caller has no row yet.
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
// Lot numbers

void OutInvoiceDocument::AddRowByLotNumber(const QString &Text)
{
    AutoShowHold hold(*this);
    TLotPicker picker;
    picker.ThSTORAGE = IDStorage;
    // A row still being edited is discarded, not posted, before the lot is looked up.
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Cancel();
    bool ok = false;
    const qint64 lot = Text.trimmed().toLongLong(&ok);
    // Spaces around the number are ignored, and text that is not a whole number is looked up as
    // card 0: " 1024 " gives 1024, "12a" gives 0.
    picker.SetID_Cards(ok ? lot : 0);
    if (!picker.HasRecords()) {
        CreateHintW(QStringLiteral("Нет в наличии товаров с данной карточкой"), QString(), 5);
        return;
    }
    DataSet &l = picker.TaThis;
    // A single line whose label passes goes in as one unit without showing the picker. The label
    // check is silent here because a failure leads to the picker, and appendChosenLines repeats
    // the check with its hint.
    if (!picker.HasMultiRecords() && !picker.HasDivNum()
        && CheckInfoPreq(lineLabel(l), lineText(l, "NAME_GOODS"), false)) {
        if (!walkOneUnit(picker, true))
            CreateHintW(QStringLiteral("Нет в наличии такого товара или Вы уже выбрали все, что оставалось, в чек!"),
                        QString(), 5);
        return;
    }
    if (!chooseLots(picker))
        return;
    appendChosenLines(picker);
}

// ---------------------------------------------------------------------------------------------
// Name fragments

void OutInvoiceDocument::SetNameLike(const QString &Value)
{
    if (Value.isEmpty())
        return;
    AutoShowHold hold(*this);
    TLotPicker picker;
    picker.ThSTORAGE = IDStorage;
    picker.SetNameLike(Value);
    // Tested before the picker is shown, so that a fragment without matches gives a hint and not
    // an empty window.
    if (!picker.HasRecords()) {
        CreateHintW(QStringLiteral("Нет в наличии товаров с похожими наименованиями!"), QString(), 5);
        return;
    }
    if (!chooseLots(picker))
        return;
    appendChosenLines(picker);
}
