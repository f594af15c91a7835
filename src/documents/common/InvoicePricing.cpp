/*
 * Reprices the rows of an open invoice dataset in bulk. Apart from the price script, the runs hand
 * walk a function that works out one row's price, puts the row in edit, writes the fields and
 * posts; walk counts the rows for which it returned true. Rounding settings live in the state
 * shared with the host: StdNac stores new ones through ApplyParams before its walk, while the
 * other runs use what is there. Calculated fields are suspended during a walk, so maximum prices
 * may be read only after calcRow. A script gets the dataset itself, and the rows are recalculated
 * after it.
 */
#include "InvoicePricing.h"


#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "DataSet.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "MyFastScript.h"
#include "OrgsSpecUnit.h"
#include "PreparedSQL.h"
#include "PriceDivision.h"
#include "PriceScripts.h"
#include "Prices.h"
#include "Rounding.h"
#include "ScriptDataSets.h"
#include "TaxSummaryUnit.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The goods' own maximum discount and those of its groups, smallest first.
const char *const kMaxDiscountSQL =
    "select abs(maxdiscount) as maxdiscount from goods  where id = :id and maxdiscount is not null "
    "union select abs(gg.maxdiscount)  from goods_groups gg  join goods_groups_ref ggr on ggr.id_goods_groups = gg.id  "
    "where ggr.id_goods = :id and gg.maxdiscount is not null order by 1";
// Whether the goods belongs to any goods group.
const char *const kHasGroupsSQL =
    "select first 1 ggr.id from goods_groups_ref ggr join goods_groups gg on ggr.id_goods_groups = gg.id "
    "where ggr.id_goods = :id";

const char *const kWaitText = "Расценка накладной";
const char *const kNoFixedDiscounts =
    "В настройках фиксированных надбавок/скидок данное основание расходных документов не зафиксировано";
const char *const kFixedDiscountsDone = "Проверка фиксированных надбавок-скидок завершена, найдено и изменено цен: ";
const char *const kNoOrgNoContract = "Необходимо указать контрагента или договор";
const char *const kScriptRunError = "Ошибка при выполнении скрипта";

QString S(const char *s) { return QString::fromUtf8(s); }

// The percent is signed: 200 with 10 gives 220, and with -10 gives 180.
Currency times(Currency base, double percent) { return Currency::fromDouble(base.toDouble() * (1 + percent / 100)); }

} // namespace

// Controls, calculated fields and automatic totals as they were, and the totals shown, on
// every way out of a run.
struct TInvoicePricing::Guard
{
    // The old automatic-totals switch and the suspension counter are saved before either is
    // changed, so the destructor can put back exactly what the host had.
    explicit Guard(TInvoicePricingHost &h) : H(h)
    {
        WasAuto = H.AutoShowSumma ? H.AutoShowSumma() : false;
        Calc = H.CalcFieldsDisabled ? *H.CalcFieldsDisabled : 0;
        if (H.SetAutoShowSumma)
            H.SetAutoShowSumma(false);
        H.Rows->DisableControls();
        // The balances of every row scrolled past are not needed; the maximum prices are
        // computed for the rows that need them (calcRow).
        if (H.CalcFieldsDisabled)
            ++*H.CalcFieldsDisabled;
    }
    ~Guard()
    {
        // A row still in edit here means that the row's function threw between Edit and Post. Its
        // half-written values are dropped; rows posted earlier keep their new prices.
        if (H.Rows->State() == dsEdit || H.Rows->State() == dsInsert)
            H.Rows->Cancel();
        // The saved value is put back rather than decremented, and before EnableControls, so
        // calculated fields work again by the time the controls are live.
        if (H.CalcFieldsDisabled)
            *H.CalcFieldsDisabled = Calc;
        H.Rows->EnableControls();
        if (H.SetAutoShowSumma)
            H.SetAutoShowSumma(WasAuto);
        // Switching the totals on shows them; otherwise they are shown here once.
        if (!WasAuto && H.ShowSummary && H.Rows->Active())
            H.ShowSummary();
    }
    TInvoicePricingHost &H;
    bool WasAuto = false;
    int Calc = 0;
};

// For an incoming invoice the runs set the sale price PRICE_OUT, and RowRounding rounds to
// hundredths before the configured rounding.
TInvoicePricingProfile TInvoicePricingProfile::Incoming(std::function<void()> refill)
{
    return {false, QStringLiteral("PRICE_OUT"), true, std::move(refill)};
}

// For an outgoing invoice the price set is PRICE, and RowRounding goes straight to the configured
// rounding.
TInvoicePricingProfile TInvoicePricingProfile::Outgoing(std::function<void()> refill)
{
    return {true, QStringLiteral("PRICE"), false, std::move(refill)};
}

// The division-rounding setting is read once here, so a later change of it does not reach this
// object.
TInvoicePricing::TInvoicePricing(TInvoicePricingProfile profile, TInvoicePricingHost host)
    : FProfile(std::move(profile)), FHost(std::move(host))
{
    FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, FHost.DM->GetDB());
    FCheckDivnRound = FHost.DM->Ini()->CheckDivnRound();
}

// Defaulted in this file, where the classes held by unique_ptr are complete types, as their
// destruction requires.
TInvoicePricing::~TInvoicePricing() = default;
TInvoicePricing::TInvoicePricing(TInvoicePricing &&) noexcept = default;

// Found fields are remembered only while a walk runs, which saves a lookup by name on every row.
// Outside a walk the dataset is asked each time, because reopening it may replace its Field
// objects.
Field *TInvoicePricing::F(const char *name) const
{
    if (!FWalking)
        return FHost.Rows->FieldByName(QLatin1String(name));
    for (const TFoundField &f : FFound)
        if (f.Name == name)
            return f.F;
    Field *f = FHost.Rows->FieldByName(QLatin1String(name));
    FFound.push_back({name, f});
    return f;
}

// No selection, or an empty one, means that every row passes; otherwise the row's IDPRIMARY must
// be in the set.
bool TInvoicePricing::passesSelection() const
{
    if (!FHost.SelectedRows || FHost.SelectedRows->isEmpty())
        return true;
    return FHost.SelectedRows->contains(F("IDPRIMARY")->AsLargeInt());
}

bool TInvoicePricing::isLive() const { return F("ISLIVENEED")->AsInteger() != 0; }

// With the division check switched off the rounding gets 0 instead of the goods' denominator.
int TInvoicePricing::divisor() const { return FCheckDivnRound ? F("GOODS_DNMR")->AsInteger() : 0; }

Currency TInvoicePricing::roundHundredths(Currency P) const { return zvRoundToCurrency(P, -2); }

// ISLIVENEED of the current row chooses between two separate pairs of settings, rounding and
// direction, so one run may round neighbouring rows differently.
Currency TInvoicePricing::getRounding(Currency P, bool trimValue)
{
    const TInvoicePricingState &s = *FHost.State;
    const bool live = isLive();
    // A capped maximum is rounded down so that it stays at or under the maximum.
    const bool up = trimValue ? false : (live ? s.ActiveRoundingUpIsLiveneed : s.ActiveRoundingUp);
    return GetRoundingMoney(P, live ? s.ActiveRoundingIsLiveneed : s.ActiveRounding, up, trimValue, divisor());
}

// For example, 12.3456 reaches getRounding as 12.35 on an incoming invoice and as 12.3456 on an
// outgoing one.
Currency TInvoicePricing::RowRounding(Currency P)
{
    return getRounding(FProfile.HundredthsFirst ? roundHundredths(P) : P, false);
}

// Lowers a price to the row's maximums without rounding it. A maximum of 0 means no limit, and the
// second one counts only for ISLIVENEED rows. With P 120, MAXPRICE_OUT 110 and MAXPRICE_OUT_REG
// 105, such a row gets 105 and another row 110. Call it before the row is put in edit, as the runs
// here do, since calcRow switches the display record.
Currency TInvoicePricing::capExact(Currency P)
{
    calcRow();
    const Currency maxOut = F("MAXPRICE_OUT")->AsCurrency();
    if (maxOut > Currency() && P > maxOut)
        P = maxOut;
    const Currency maxReg = F("MAXPRICE_OUT_REG")->AsCurrency();
    if (isLive() && maxReg > Currency() && P > maxReg)
        P = maxReg;
    return P;
}

// Worked out on the first call and then kept, so the reason is not looked up again for every row.
qint64 TInvoicePricing::groupStorage() const
{
    // An outgoing transfer is priced by the receiving storage's fixed prices and groups.
    if (!FGroupStorage)
        FGroupStorage = FProfile.IsOutput && FHost.DocReason && FHost.DM->RefLookups().Reasons.IsTransfer(FHost.DocReason) ? FHost.Org : FHost.Storage;
    return *FGroupStorage;
}

// The base is the supplier's price. When that is 0 an incoming invoice falls back to PRICE, while
// an outgoing one stays at 0: with PRICE_SUP 0 and PRICE 80 the base is 80 or 0.
Currency TInvoicePricing::priceFromGroups(int variant)
{
    const Currency sup = F("PRICE_SUP")->AsCurrency();
    const Currency base = FProfile.IsOutput ? sup : (sup.isZero() ? F("PRICE")->AsCurrency() : sup);
    // Created on first use and kept, so the following rows share one TPrices object.
    if (!FPrices)
        FPrices = std::make_unique<TPrices>(*FHost.DM, FHost.DM->Ini());
    return FPrices->GetOutPricesFromGroupList(F("ID_GOODS")->AsLargeInt(), F(FProfile.Target.toLatin1().constData())->AsCurrency(), base,
                                              groupStorage(), variant);
}

bool TInvoicePricing::hasGroups(qint64 goods)
{
    return !doctools::PreparedValue(*FPrepared, QString::fromLatin1(kHasGroupsSQL), {Variant(goods)}).isNull();
}

// Gives the deepest discount allowed as a negative percent in L; on false L is left untouched and
// there is no limit. For ISLIVENEED rows with a PRICE_FIRST, a second limit replaces the first
// when it is stricter: 15 from the goods or groups and 10 from GetGNVLSMaxDiscount give -10, while
// 15 and 20 stay at -15. INT_MAX stands for no second limit.
bool TInvoicePricing::maxDiscount(qint64 goods, double &L)
{
    bool set = false;
    const Variant m = doctools::PreparedValue(*FPrepared, QString::fromLatin1(kMaxDiscountSQL), {Variant(goods)});
    if (!m.isNullOrEmpty()) {
        L = -m.toDouble();
        set = true;
    }
    const Currency first = F("PRICE_FIRST")->AsCurrency();
    if (isLive() && !first.isZero()) {
        const int G = GetGNVLSMaxDiscount(first);
        if (G != INT_MAX && (!set || std::fabs(L) > std::abs(G))) {
            L = -std::abs(G);
            set = true;
        }
    }
    return set;
}

// The row must already be in edit. The price is written first, so that Refill and the
// recalculation that follow find the new value in the row.
void TInvoicePricing::setTarget(Currency P)
{
    F(FProfile.Target.toLatin1().constData())->SetAsCurrency(P);
    if (FProfile.Refill)
        FProfile.Refill();
    recalcRow();
}

// Visits the rows from first to last and returns how many priceRow accepted. The Guard is created
// before the field cache and so destroyed after it: on any way out the remembered fields go first,
// then the dataset and the totals are restored.
int TInvoicePricing::walk(bool followSelection, const std::function<bool()> &priceRow, TMyWait *wait)
{
    int priced = 0;
    Guard guard(FHost);
    struct Walking
    {
        TInvoicePricing &P;
        explicit Walking(TInvoicePricing &p) : P(p)
        {
            P.FFound.clear();
            P.FWalking = true;
        }
        ~Walking()
        {
            P.FWalking = false;
            P.FFound.clear();
        }
    } walking(*this);
    DataSet &rows = *FHost.Rows;
    if (wait) {
        wait->SetProgressBounds(0, rows.RecordCount());
        wait->ShowProgress();
    }
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Progress advances before the selection is tested, because its upper bound is the count
        // of all rows, skipped ones included.
        if (wait)
            wait->IncProgress();
        if (followSelection && !passesSelection())
            continue;
        if (priceRow())
            ++priced;
    }
    return priced;
}

void TInvoicePricing::markChanged()
{
    if (FHost.MarkChanged)
        FHost.MarkChanged();
}

// Brings the current row's maximum prices up to date during a walk. It acts only when the counter
// is exactly 1, the single suspension made by Guard: at 0 the fields are not suspended, and a
// higher value means that someone outside suspended them too.
void TInvoicePricing::calcRow()
{
    int *disabled = FHost.CalcFieldsDisabled;
    DataSet &rows = *FHost.Rows;
    if (!disabled || *disabled != 1)
        return;
    // Another display record (computed while still suspended), then the current one anew with
    // its prices and limits only.
    rows.SetDisplayRecord(0);
    *disabled = doctools::kCalcPricesOnly;
    // Restores the plain suspension even if the recalculation throws; otherwise the rows scrolled
    // to next would be calculated as well.
    struct Back
    {
        int *D;
        ~Back() { *D = 1; }
    } back{disabled};
    rows.SetDisplayRecord(-1);
}

void TInvoicePricing::recalcRow()
{
    if (FHost.RecalcRow)
        FHost.RecalcRow();
}

void TInvoicePricing::ApplyParams(const TNaklNacParams &p)
{
    TInvoicePricingState &s = *FHost.State;
    s.activepartialdiscount = p.Partial;
    s.ActiveNacGroup = p.NacGroup;
    s.ActiveRounding = p.Rovn;
    s.ActiveRoundingUp = p.RovnUp;
    s.ActiveRoundingIsLiveneed = p.RovnIsLiveneed;
    s.ActiveRoundingUpIsLiveneed = p.RovnUpIsLiveneed;
    // The percent is kept for CenaIndex 0 alone: -5 with index 0 is stored as -5, but 20 with
    // index 1 is stored as 0.
    s.ActiveInvoicePercent = p.CenaIndex == 0 ? p.Nacen : 0;
}

TNaklNacParams TInvoicePricing::ParamsFromState() const
{
    const TInvoicePricingState &s = *FHost.State;
    TNaklNacParams p;
    p.Partial = s.activepartialdiscount;
    p.Rovn = s.ActiveRounding;
    p.NacGroup = s.ActiveNacGroup;
    // The state does not hold the price basis, so it comes back as -1. StdNac takes any value
    // other than 0 and 1 into its last branch, so set the index before passing these parameters
    // on.
    p.CenaIndex = -1;
    p.RovnUpIsLiveneed = s.ActiveRoundingUpIsLiveneed;
    p.RovnIsLiveneed = s.ActiveRoundingIsLiveneed;
    p.RovnUp = s.ActiveRoundingUp;
    p.Nacen = s.ActiveInvoicePercent;
    return p;
}

// Prices the selected rows by the dialog's parameters. ApplyParams has to run before the walk,
// since the row function reads the partial-discount flag and the rounding settings from the state,
// not from p.
int TInvoicePricing::StdNac(const TNaklNacParams &p)
{
    markChanged();
    ApplyParams(p);
    const bool out = FProfile.IsOutput;
    const char *target = out ? "PRICE" : "PRICE_OUT";
    DataSet &rows = *FHost.Rows;
    return walk(true, [&] {
        const qint64 goods = F("ID_GOODS")->AsLargeInt();
        double L = 0;
        const bool limited = out && maxDiscount(goods, L);
        const bool inGroup = p.NacGroup == 0 || FHost.DM->RefLookups().Groups.IsGoodsInGroup(goods, p.NacGroup);
        const bool groups = hasGroups(goods);
        // Rows left alone: already priced when only zero prices are wanted, outside the chosen
        // group, not open to a partial discount on an outgoing invoice, or belonging to a group
        // when ForNotBlankAltGr is 1.
        if ((p.ForNullCens && !F(target)->AsCurrency().isZero()) || !inGroup
            || (out && FHost.State->activepartialdiscount && F("ISPARTIAL_DISCOUNT")->AsInteger() == 0)
            || (groups && p.ForNotBlankAltGr == 1))
            return false;
        // Both limits stay 0, which means no cap, unless one of the checks is asked for. They are
        // read before Edit because calcRow switches the display record.
        Currency maxOut, maxReg;
        if (p.CheckMaxCena || p.CheckMaxCenaIsLiveneed) {
            calcRow();
            maxOut = F("MAXPRICE_OUT")->AsCurrency();
            maxReg = F("MAXPRICE_OUT_REG")->AsCurrency();
        }
        rows.Edit();
        const Currency sup = F("PRICE_SUP")->AsCurrency();
        const Currency base = out ? sup : (sup.isZero() ? F("PRICE")->AsCurrency() : sup);
        Currency P;
        // Values 2 and 3 price goods that belong to a group by variant 0 or 1 of the group prices;
        // goods without a group fall through to CenaIndex.
        if ((p.ForNotBlankAltGr == 2 || p.ForNotBlankAltGr == 3) && groups) {
            P = RowRounding(roundHundredths(priceFromGroups(p.ForNotBlankAltGr == 2 ? 0 : 1)));
        } else if (p.CenaIndex == 0) {
            // Index 0 applies the percent to the other price of the row. The discount limit works
            // through max, as both numbers are negative: Nacen -20 with L -10 gives -10, so 200
            // becomes 180 before rounding. A source price of 0 gives 0.
            const Currency from = F(out ? "PRICE_OUT" : "PRICE")->AsCurrency();
            const double percent = limited ? std::max(p.Nacen, L) : p.Nacen;
            P = from.isZero() ? Currency() : RowRounding(roundHundredths(times(from, percent)));
        } else if (p.CenaIndex == 1) {
            // Index 1 applies the percent to the base. With 0 percent the base is taken as it
            // stands, without any rounding.
            P = times(base, p.Nacen);
            if (p.Nacen != 0)
                P = RowRounding(roundHundredths(P));
        } else {
            P = GetOutPriceFromFirstPercent(p.Nacen, base, F("PRICE_FIRST")->AsCurrency(), F("PRICE_RP")->AsCurrency(),
                                            F("PRICE_REGISTRY")->AsCurrency(), F("NDS_OUT")->AsInteger(),
                                            F("NDS_SUP")->AsInteger(), qint16(F("ISLIVENEED")->AsInteger()),
                                            qint16(F("ISNARCOTIC")->AsInteger()), FHost.IsWHSStorage,
                                            FHost.FirstNacenType, FHost.FirstPercentFormulaGNVLS);
        }
        // The caps come after the rounding, because rounding up could lift a price over its
        // maximum; the capped value is then rounded down. The ISLIVENEED cap is tested against the
        // result of the first.
        if (p.CheckMaxCena && maxOut > Currency() && maxOut < P)
            P = getRounding(maxOut, true);
        if (isLive() && p.CheckMaxCenaIsLiveneed && maxReg > Currency() && maxReg < P)
            P = getRounding(maxReg, true);
        if (FCheckDivnRound)
            P = RoundPriceForDivision(F("GOODS_DNMR")->AsInteger(), P);
        setTarget(P);
        rows.Post();
        return true;
    });
}

// Prices the selected rows from the group prices. The row function accepts every row it gets, so
// the result is the number of rows that passed the selection.
int TInvoicePricing::NacAltGr(int variant, TMyWait *wait)
{
    FHost.State->NacAltGrChecked = true;
    DataSet &rows = *FHost.Rows;
    const int priced = walk(
        true,
        [&] {
            // Capped at the maximum first, then rounded, without the rounding to hundredths.
            Currency P = getRounding(capExact(priceFromGroups(variant)), false);
            rows.Edit();
            if (FCheckDivnRound)
                P = RoundPriceForDivision(F("GOODS_DNMR")->AsInteger(), P);
            setTarget(P);
            rows.Post();
            return true;
        },
        wait);
    markChanged();
    return priced;
}

// Works back from the sale price to PRICE_FIRST or PRICE on all rows, ignoring the selection. The
// storage's type is read once before the walk, as it is the same for every row.
int TInvoicePricing::ZakupNac(double Percent, int Digits, bool Producer)
{
    DataSet &rows = *FHost.Rows;
    const qint16 nacenType = FHost.DM->Stock().GetFirstNacenTypeFromOrg(FHost.Storage);
    return walk(false, [&] {
        const Currency out = F("PRICE_OUT")->AsCurrency();
        double V = 0;
        // At -100 percent the divisor 1 + Percent / 100 would be 0, so the price is set to 0
        // instead. Otherwise 125 at 25 percent gives 100.
        if (Percent != -100) {
            if (Producer) {
                const Currency sup = F("PRICE_SUP")->AsCurrency();
                const Currency base = sup.isZero() ? F("PRICE")->AsCurrency() : sup;
                V = CalcPriceFirstFromSalePrice(F("NDS_OUT")->AsInteger(), F("NDS_SUP")->AsInteger(),
                                                F("ISLIVENEED")->AsInteger(), Percent, out, base, F("PRICE_RP")->AsCurrency(),
                                                F("PRICE_REGISTRY")->AsCurrency(), F("ISNARCOTIC")->AsInteger(), nacenType)
                        .toDouble();
            } else {
                V = out.toDouble() / (1 + Percent / 100);
            }
            // Digits counts decimals: 115 at 20 percent is 95.8333, and with Digits 2 becomes
            // 95.83.
            V = zvRoundTo(V, -Digits);
        }
        rows.Edit();
        F(Producer ? "PRICE_FIRST" : "PRICE")->SetAsCurrency(Currency::fromDouble(V));
        recalcRow();
        rows.Post();
        return true;
    });
}

// Fills PRICE_FIRST on all rows, whatever is selected. Unlike the other runs it does not call
// recalcRow.
int TInvoicePricing::SetReestrCens()
{
    TWaitCursor cursor;
    DataSet &rows = *FHost.Rows;
    return walk(false, [&] {
        const long double v = FirstMoreThan({F("PRICE_REGISTRY")->AsCurrency().toDouble(), F("PRICE_RP")->AsCurrency().toDouble()}, 0);
        rows.Edit();
        F("PRICE_FIRST")->SetAsCurrency(Currency::fromDouble(double(v)));
        rows.Post();
        return true;
    });
}

// Returns -1 when the document's reason has no active fixed discounts, which differs from 0, a
// finished run that changed nothing. The selection is not followed.
int TInvoicePricing::NacFromFDSC()
{
    TDM *dm = FHost.DM;
    if (!dm->Stock().FixedDiscountsDocReasonActive(FHost.DocReason)) {
        CreateHintW(S(kNoFixedDiscounts));
        return -1;
    }
    TWaitCursor cursor;
    DataSet &rows = *FHost.Rows;
    const bool marksCount = dm->Ini()->MDLPIsMarkingIfHasMarks();
    const int changed = walk(false, [&] {
        // The row's own flag and count are tested first, so the marks service is asked only when
        // they do not settle the answer and the setting lets marks count.
        const bool marked = F("ISMARKING")->AsInteger() != 0
                            || (marksCount && (F("MARKS_COUNT")->AsInteger() > 0
                                               || dm->Marks().HasMarks(F("ID_IN_INVOICES_ROWS")->AsLargeInt()) > 0));
        const FixedDiscRec D = dm->Stock().GetFixedDiscounts(F("ID_GOODS")->AsLargeInt(), FHost.Storage, F("SHELF_LIFE")->AsDateTime(),
                                                     F("DATE_DOC_IN")->AsDateTime(), F("ID_DOC_REASONS_IN")->AsLargeInt(),
                                                     F("BarCode")->AsString(), false, FHost.DocReason, marked);
        if (!D.IsDiscount)
            return false;
        // A percent takes precedence over a fixed sum: 200 with percent 10 becomes 220, and with
        // percent 0 and sum -15 becomes 185. With both 0 the price is still capped, rounded and
        // counted as changed.
        Currency P = F("PRICE")->AsCurrency();
        if (D.DiscountValue != 0)
            P = roundHundredths(times(P, D.DiscountValue));
        else if (D.DiscountSummaryValue != 0)
            P = roundHundredths(P + Currency::fromDouble(D.DiscountSummaryValue));
        P = capExact(P);
        const TInvoicePricingState &s = *FHost.State;
        const bool live = isLive();
        P = GetRoundingMoney(P, live ? s.ActiveRoundingIsLiveneed : s.ActiveRounding,
                             live ? s.ActiveRoundingUpIsLiveneed : s.ActiveRoundingUp, false, 0);
        if (FCheckDivnRound)
            P = RoundPriceForDivision(F("QUANTITY_DNMR")->AsInteger(), P);
        rows.Edit();
        F("PRICE")->SetAsCurrency(P);
        F("FixedDiscount")->SetAsFloat(D.DiscountValue);
        F("FixedDiscount_Summary")->SetAsFloat(D.DiscountSummaryValue);
        recalcRow();
        rows.Post();
        return true;
    });
    FHost.State->NacFromFDSCChecked = true;
    markChanged();
    CreateHintI(S(kFixedDiscountsDone) + QString::number(changed));
    return changed;
}

// Takes prices from the contract's list, or from the organisation's when there is no contract.
// Returns -1 when neither is given.
int TInvoicePricing::NacFromSpec()
{
    if (FHost.Org == 0 && FHost.Contract == 0) {
        CreateHintW(S(kNoOrgNoContract));
        return -1;
    }
    TWaitCursor cursor;
    DataSet &rows = *FHost.Rows;
    // One lookup serves the whole run. The row count is held at 0 or more before its conversion to
    // size_t, where a negative number would turn into a huge limit.
    TOrgsSpecLookup lookup(FHost.DM->GetDB());
    // Which goods and producers the contract's list names, read once when it is not much longer
    // than the invoice: the rows whose keys it cannot answer then ask nothing.
    if (FHost.Contract)
        lookup.ReadContractKeys(false, FHost.Contract, size_t(std::max(rows.RecordCount(), 0)) * 2);
    const int priced = walk(true, [&] {
        const qint64 goods = F("ID_GOODS")->AsLargeInt(), producer = F("ID_PRODUCERS")->AsLargeInt();
        const QString barcode = F("BarCode")->AsString();
        const TOrgsSpecPrice spec =
            FHost.Contract ? lookup.GetPriceFromSpecByContract(false, FHost.Contract, goods, producer, barcode)
                           : lookup.GetPriceFromSpecByOrg(false, FHost.Org, goods, producer, barcode);
        // ID 0 means that the list has no price for the row, which then keeps its own. A price
        // that is found is written as it is, without caps or rounding.
        if (spec.ID == 0)
            return false;
        rows.Edit();
        F("ID_SPEC")->SetAsLargeInt(spec.ID);
        F("PRICE")->SetAsCurrency(spec.Price);
        recalcRow();
        rows.Post();
        return true;
    });
    markChanged();
    return priced;
}

// Runs a configured script over the dataset without walk or its Guard, so totals and controls are
// handled here. False means that it did not load or compile, or stopped with an error; rows
// changed before such an error keep their changes.
bool TInvoicePricing::RunPriceScript(const QString &ConfiguredName, const QString &Caption)
{
    TMyFastScript script;
    try {
        // The names come from a database-wide section: found only where the host looks.
        const QString name = PriceScriptNameFromSetting(ConfiguredName);
        CheckPriceScriptName(name);
        script.LoadFromFile(name);
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return false;
    }
    script.ScriptVarName = Caption;
    TMyDBIniFile *ini = FHost.DM->Ini();
    script.SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataset"), ScriptDataSetValue(&script, FHost.Rows));
    script.SetVariable(QStringLiteral("FirstPercentFormula"), QStringLiteral("integer"), Variant(qint32(ini->FirstPercentFormula())));
    script.SetVariable(QStringLiteral("FirstPercentType"), QStringLiteral("integer"), Variant(qint32(ini->FirstNacenType())));
    script.SetVariable(QStringLiteral("FirstPercentFormulaGNVLS"), QStringLiteral("integer"),
                       Variant(qint32(ini->FirstPercentFormulaGNVLS())));
    script.SetVariable(QStringLiteral("IsOutput"), QStringLiteral("boolean"), Variant(FProfile.IsOutput));
    script.SetVariable(QStringLiteral("Storage"), QStringLiteral("int64"), Variant(FHost.Storage));
    if (!script.Compile()) {
        script.ShowErrorStr();
        return false;
    }
    const bool wasAuto = FHost.AutoShowSumma ? FHost.AutoShowSumma() : false;
    if (FHost.SetAutoShowSumma)
        FHost.SetAutoShowSumma(false);
    bool ok = true;
    // Both kinds of exception end here, so the steps below still post the open row, recalculate
    // and restore the totals after a failed script.
    try {
        script.Execute();
    } catch (const Exception &e) {
        ok = false;
        CreateHintE(e.message(), S(kScriptRunError));
    } catch (const std::exception &e) {
        ok = false;
        CreateHintE(QString::fromUtf8(e.what()), S(kScriptRunError));
    }
    // A row the script left in edit keeps what it wrote; the sums follow the prices it wrote.
    DataSet &rows = *FHost.Rows;
    if (rows.State() == dsEdit || rows.State() == dsInsert)
        rows.Post();
    // All rows are recalculated, as nothing records which ones the script touched. Controls are
    // switched off meanwhile and come back through the destructor even if a row throws.
    if (FHost.RecalcRow && rows.Active()) {
        struct Controls
        {
            DataSet &D;
            ~Controls() { D.EnableControls(); }
        } controls{rows};
        rows.DisableControls();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            rows.Edit();
            FHost.RecalcRow();
            rows.Post();
        }
    }
    if (FHost.SetAutoShowSumma)
        FHost.SetAutoShowSumma(wasAuto);
    // If automatic totals were off before the run, they are shown once here, as Guard does after a
    // walk.
    if (!wasAuto && FHost.ShowSummary)
        FHost.ShowSummary();
    return ok;
}
