// The row reshaping tools of the incoming invoice: the multiplier/divider of one row and the
// automatic goods divider over all rows.
#include "DMQueries.h"
#include "Rational.h"
#include "Exceptions.h"
#include "InInvoiceDocument.h"
#include "Rounding.h"
#include "zvShowHintUnit.h"

namespace reshape {

// The order matters: GoodsDivide copies the prices by these positions and reads position 1 as
// PRICE_OUT.
const char *const kPrices[] = {"PRICE", "PRICE_OUT", "PRICE_FIRST", "PRICE_REGISTRY"};

// Keeps four decimals, so 10 divided by 3 gives 3.3333. Both callers pass n of at least 1, so
// there is no division by zero.
Currency scaled(Currency price, int n, bool divide)
{
    const double v = divide ? price.toDouble() / n : price.toDouble() * n;
    return Currency::fromDouble(zvRoundTo(v, -4));
}

} // namespace reshape

// Changes the current row only. Quantity and prices move in opposite directions, so the amount
// stays the same apart from rounding: 2 at 30.00 multiplied by 10 becomes 20 at 3.00. A closed or
// empty invoice gives a hint and false, while N below 1 raises.
bool InInvoiceDocument::DivideAmount(bool Divide, int N, qint64 Goods)
{
    if (!TaThis.Active()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return false;
    }
    if (TaThis.IsEmpty()) {
        CreateHintW(QStringLiteral("Накладная пуста"));
        return false;
    }
    if (N < 1)
        throw Exception(QStringLiteral("Множитель/делитель должен быть больше нуля"));
    const bool wasAuto = FAutoShowSumma;
    FAutoShowSumma = false;
    ensureEdit();
    TaThis.DisableControls();
    // This is a counter, so each way out must lower it exactly once; the catch block and the
    // normal path both do.
    ++FDisableQuantityOnChange;
    try {
        if (Goods && Goods != fld(QStringLiteral("ID_GOODS"))->AsLargeInt())
            fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(Goods);
        // The quantity is handled as a fraction, so 1 divided by 3 stays 1/3 and is not rounded.
        const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        if (q.Numerator != 0)
            setRational(QStringLiteral("QUANTITY"), Divide ? q / MakeRational(N, 1) : q * MakeRational(N, 1));
        // Prices go the other way: a multiplied quantity divides them.
        for (const char *name : reshape::kPrices) {
            Field *f = fld(name);
            if (!f->AsCurrency().isZero())
                f->SetAsCurrency(reshape::scaled(f->AsCurrency(), N, !Divide));
        }
        SetRecordSummary();
    } catch (...) {
        --FDisableQuantityOnChange;
        TaThis.EnableControls();
        // The row is posted on failure too, so changes made before the error stay in it. The
        // document is not marked as changed on this path.
        TaThis.Post();
        FAutoShowSumma = wasAuto;
        throw;
    }
    --FDisableQuantityOnChange;
    TaThis.EnableControls();
    TaThis.Post();
    FAutoShowSumma = wasAuto;
    SetDocIsChanged(true);
    ShowSummary();
    return true;
}

// Applies the divider rules to every row and returns how many rows had one, or -1 when the invoice
// is closed or empty. An empty Rule means GetGoodsDivide is asked.
int InInvoiceDocument::GoodsDivide(const TGoodsDivideRuleLookup &Rule)
{
    if (!TaThis.Active()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return -1;
    }
    if (TaThis.IsEmpty()) {
        CreateHintW(QStringLiteral("Накладная пуста"));
        return -1;
    }
    const TGoodsDivideRuleLookup lookup = Rule ? Rule : [](qint64 g, qint64 p, qint64 o) { return GetGoodsDivide(g, p, o); };
    const bool wasAuto = FAutoShowSumma;
    FAutoShowSumma = false;
    const int oldSort = FSortedIndex;
    // The walk runs at sort index 0, and restore() brings the former one back. Under an order by a
    // field changed here, a posted row could move and be skipped or met twice.
    SetSortedIndex(0);
    int count = 0;
    auto F = [this](const char *n) { return fld(n); };
    TaThis.DisableControls();
    auto restore = [&] {
        TaThis.EnableControls();
        SetSortedIndex(oldSort);
        TaThis.First();
        FAutoShowSumma = wasAuto;
    };
    try {
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            const TGoodsDivide rule = lookup(F("ID_GOODS")->AsLargeInt(), F("ID_PRODUCERS")->AsLargeInt(), IDOrg);
            if (rule.ID == 0)
                continue;
            ++count;
            // A multiple below 1 counts as 1: the goods can still be replaced and the row is
            // counted, but the quantity stays the same.
            const int n = rule.QntMultiple < 1 ? 1 : rule.QntMultiple;
            Currency kept[std::size(reshape::kPrices)];
            // The prices are saved before ID_GOODS is set, so the new ones are worked out from the
            // old values whatever that change does to the row.
            for (size_t i = 0; i < std::size(reshape::kPrices); ++i)
                kept[i] = F(reshape::kPrices[i])->AsCurrency();
            TaThis.Edit();
            ++FDisableQuantityOnChange;
            if (rule.IDGoodsTo && rule.IDGoodsTo != F("ID_GOODS")->AsLargeInt())
                F("ID_GOODS")->SetAsLargeInt(rule.IDGoodsTo);
            const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
            if (q.Numerator != 0)
                setRational(QStringLiteral("QUANTITY"), q * MakeRational(n, 1));
            --FDisableQuantityOnChange;
            // With n = 10, a quantity of 3 at 50.00 becomes 30 at 5.00. A price that was zero is
            // not written.
            for (size_t i = 0; i < std::size(reshape::kPrices); ++i)
                if (!kept[i].isZero())
                    F(reshape::kPrices[i])->SetAsCurrency(reshape::scaled(kept[i], n, true));
            // kept[1] is the old PRICE_OUT. Only when it was zero and still is do the price rules
            // supply one, and they need the PRICE already divided above.
            if (kept[1].isZero() && F("PRICE_OUT")->AsCurrency().isZero())
                CheckCenaInPrihod(true);
            F("ID_GOODS_DIVIDE")->SetAsLargeInt(rule.ID);
            SetRecordSummary();
            TaThis.Post();
        }
    } catch (...) {
        // An error in the rule look-up comes before Edit, when there is nothing to post, so the
        // state is checked first.
        if (TaThis.State() != dsBrowse)
            TaThis.Post();
        restore();
        throw;
    }
    restore();
    if (count)
        SetDocIsChanged(true);
    ShowSummary();
    CreateHint(QStringLiteral("Автоматический делитель товаров: заменено позиций: ") + QString::number(count), QString(), -1,
               mtCustom);
    return count;
}
