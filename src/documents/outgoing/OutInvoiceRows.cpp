// The rows of the outgoing invoice as the user edits them: the sounds and the body right, the
// sale price of a row (percent, markup group, return rule, the contract goods list), the
// quantity handler that keeps the fraction, its text, places and loose units in step and
// refuses quantities, the lot cleared, the flags typed as text and the deletion of rows.
#include "OutInvoiceDocument.h"

#include "AppIniFile.h"
#include "DM.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "OrgsSpecUnit.h"
#include "OutInvoiceDocumentPrivate.h"
#include "Rounding.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

using namespace outinvoice;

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
