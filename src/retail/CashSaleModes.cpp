// The sale modes of the receipt: payment kinds and discount modes, the chain that turns them
// into the receipt percents, the check that a discount is allowed and the reason of the modes.
#include "CashSaleModes.h"
#include "CashReceiptRows.h"
#include "CashDeskPrivate.h"

#include "DM.h"
#include "StockService.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "MyDBIniFile.h"
#include "ReceiptReason.h"
#include "Rounding.h"
#include "zvShowHintUnit.h"

#include <cmath>

namespace {

using cashdesk::Ini;

} // namespace

// Turns the checked payment and discount modes into the negative percents by which receipt rows
// are re-priced. A press goes through switchMode, which updates the mode flags, refreshes which
// buttons are usable, takes the base percents and lets the first matching mode replace them. Rows
// are then re-priced, the total is rounded through one row's price and the sum is shown, in that
// order, since each step reads the result of the one before. The mode flags, the percents and the
// receipt head are shared by reference with the rest of the desk, so a change here is seen there
// at once. Refused presses return before any flag or percent changes.
void TCashSaleModes::ApplyBaseDiscount()
{
    // Both percents are zeroed first, so without settings, or outside the main discount's hours,
    // the receipt has no base discount.
    TMyDBIniFile *ini = Ini();
    FPercents.ActiveNakladNacenka = FPercents.ActiveNakladNacenkaIsLiveneed = 0;
    if (!ini)
        return;
    // The value 1 takes SkidkiProcent, 2 takes SkidkiProcent1 and others take the main discount.
    // When CheckSkidkiNotBNOrBK is on and smBeznal or smKredit is checked, 1 and 2 also fall back
    // to the main discount.
    const int k = DM()->Stock().IsSkidki();
    const bool card = FModes.Checked(smBeznal) || FModes.Checked(smKredit);
    if (k == 1 && (!card || !ini->CheckSkidkiNotBNOrBK())) {
        // The sign in the settings does not matter: 5 and -5 both become -5, a reduction.
        FPercents.ActiveNakladNacenka = -std::fabs(ini->SkidkiProcent());
        FPercents.ActiveNakladNacenkaIsLiveneed = -std::fabs(ini->SkidkiProcentIsLiveneed());
    } else if (k != 2 || (card && ini->CheckSkidkiNotBNOrBK())) {
        if (CheckNowTime(ini->DiscountTimeMin(QStringLiteral("MAIN")), ini->DiscountTimeMax(QStringLiteral("MAIN")),
                         QString())) {
            FPercents.ActiveNakladNacenka = -std::fabs(ini->MainDiscountPercent());
            FPercents.ActiveNakladNacenkaIsLiveneed = -std::fabs(ini->MainDiscountPercentIsLiveneed());
        }
    } else {
        FPercents.ActiveNakladNacenka = -std::fabs(ini->SkidkiProcent1());
        FPercents.ActiveNakladNacenkaIsLiveneed = -std::fabs(ini->SkidkiProcent1IsLiveneed());
    }
    // The IsLiveneed percent cannot stand alone: with a zero ordinary percent it is dropped too.
    if (FPercents.ActiveNakladNacenka == 0)
        FPercents.ActiveNakladNacenkaIsLiveneed = 0;
}

// A press passes four stages: the flags change, usability is refreshed, the percents are worked
// out from nothing but the new flags, the settings and the client, and the rows follow. A null
// pressed skips the first stage and still runs the others, which is how a plain re-pricing is
// done.
void TCashSaleModes::switchMode(const TSaleModeKind *pressed)
{
    TMyDBIniFile *ini = Ini();
    // Without a sender (a sale-mode barcode of the "Default" kind) no mode is switched.
    TCashModeState &modes = FModes;
    const TSaleModeKind action = pressed ? *pressed : smNal;
    const bool isPayment = TCashModeState::IsPayment(action);
    // The state before the press decides between switching on and off, so it is read before any
    // flag is touched.
    const bool was = pressed && modes.Checked(action);
    if (!pressed) {
    } else if (isPayment) {
        // Going back to cash needs no permission, and neither does pressing a payment that is
        // already checked. Other payments must pass the minimum sum, with Force set because the
        // new mode is not checked yet.
        if (action != smNal && !was && !CheckDiscountAllowed(true, true, 0))
            return;
        // A payment does not toggle: pressing the checked one leaves it checked, so the receipt is
        // not left without a payment kind.
        modes.SetChecked(action, true);
        modes.UncheckOthers(action);
    } else if (action == smDiskont1) {
        if (!was && !CheckDiscountAllowed(true, true, 0))
            return;
        if (was) {
            modes.SetChecked(action, false);
        } else {
            // This runs before the client is asked for, so its effect stays even when the choice
            // ends without a client.
            modes.UncheckOthers(action);
            // Without a client the programme's client is asked for; none chosen, the mode stays off.
            if (FHead.ClientID == 0 && ChooseDiscountOrg) {
                FHead.ClientID = ChooseDiscountOrg();
                if (FHead.ClientID != 0)
                    FHead.EditAgentText = DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"),
                                                     {Variant(FHead.ClientID)}).toString();
            }
            // A scanned client card fills ClientID before pressing this mode, and then no choice
            // is offered.
            if (FHead.ClientID != 0)
                modes.SetChecked(action, true);
        }
    } else {
        if (!was) {
            if (!CheckDiscountAllowed(true, true, 0))
                return;
            // Requests and coupons exclude each other. The opposite order, a coupon scanned into a
            // request, is refused in applyCoupon.
            if (action == smPreq && FHead.FDSC_CP_ID_USED != 0) {
                CreateHintW(QStringLiteral("Нельзя использовать купон на скидку для заявок"));
                return;
            }
        }
        modes.SetChecked(action, !was);
        if (!was)
            modes.UncheckOthers(action);
    }
    // The result is not used here: the call refreshes the enabled flags and warns the cashier, and
    // the percents are still worked out for an impossible combination.
    CheckModificators(true);
    // A client belongs to a discount mode or a non-cash payment. Once plain cash remains, the
    // client is forgotten, so the client query below is skipped.
    if (!modes.AnyDiscountMode() && FModes.Checked(smNal)) {
        FHead.ClientID = 0;
        FHead.EditAddInfo.clear();
    }
    // This must follow the flag changes, because it looks at the checked payment, and precede the
    // reading of base below.
    ApplyBaseDiscount();
    // The mode chain: the first checked mode sets the receipt percents.
    const QString pay = FModes.PaymentSuffix();
    // The base is kept as positive magnitudes so that it can be compared with or added to the
    // mode's percent, and the sign is put back on assignment.
    const double base = std::fabs(FPercents.ActiveNakladNacenka), baseL = std::fabs(FPercents.ActiveNakladNacenkaIsLiveneed);
    auto pct = [&](const QString &m, const QString &p) { return std::fabs(ini->ProcentByKey(m, p)); };
    auto pctL = [&](const QString &m, const QString &p) { return std::fabs(ini->ProcentByKeyIsLiveneed(m, p)); };
    auto inWindow = [&](const QString &m, const QString &msg) {
        return CheckNowTime(ini->DiscountTimeMin(m), ini->DiscountTimeMax(m), msg);
    };
    auto larger = [&](const QString &m, const QString &p, const QString &msg, bool add) {
        // Outside the mode's hours the base discount is lost as well, not just the mode's own
        // percent.
        if (!inWindow(m, msg)) {
            FPercents.ActiveNakladNacenka = FPercents.ActiveNakladNacenkaIsLiveneed = 0;
            return;
        }
        // With a mode percent of 7 and a base of 5, the result is -12 when the two are added and
        // -7 when the larger is taken.
        FPercents.ActiveNakladNacenka = add ? -(pct(m, p) + base) : -std::max(pct(m, p), base);
        FPercents.ActiveNakladNacenkaIsLiveneed = add ? -(pctL(m, p) + baseL) : -std::max(pctL(m, p), baseL);
    };
    if (ini) {
        const VarArr client = FHead.ClientID != 0
                                  ? DM()->QueryValues(QStringLiteral("select discount_percent, mg_discount_percent from "
                                                                     "orgs_cash_discounts where id_orgs = :id"),
                                                      {Variant(FHead.ClientID)})
                                  : VarArr();
        // Fractions of a client's percent are cut off, not rounded: 7.9 counts as 7. A missing row
        // or a null gives 0. When both values are 0 the smDiskont1 branch is passed over, and the
        // payment's own percent can apply.
        const double d = client.size() > 0 && !client[0].isNull() ? std::trunc(client[0].toDouble()) : 0;
        const double g = client.size() > 1 && !client[1].isNull() ? std::trunc(client[1].toDouble()) : 0;
        if (FModes.Checked(smPension))
            larger(QStringLiteral("Pension"), pay, QStringLiteral("Скидки для пенсионеров отключены в это время"),
                   ini->CheckSkidkiPensionAdd());
        else if (FModes.Checked(smVip))
            larger(QStringLiteral("VIP"), pay, QStringLiteral("Скидки для VIP отключены в это время"), false);
        else if (FModes.Checked(smInsurance))
            larger(QStringLiteral("Insurance"), pay, QStringLiteral("Скидки для страховых полюсов отключены в это время"),
                   false);
        else if (FModes.Checked(smPreq))
            FPercents.ActiveNakladNacenka = FPercents.ActiveNakladNacenkaIsLiveneed = 0;
        else if (FModes.Checked(smDiskont))
            larger(QStringLiteral("Diskont"), pay, QStringLiteral("Скидки для дисконтников отключены в это время"),
                   ini->CheckSkidkiDiskontAdd());
        else if (FModes.Checked(smDiskont1) && FHead.ClientID != 0 && (d != 0 || g != 0)) {
            if (!inWindow(QStringLiteral("Diskont1"), QStringLiteral("Скидки для накопительных дисконтников отключены в это время"))) {
                FPercents.ActiveNakladNacenka = FPercents.ActiveNakladNacenkaIsLiveneed = 0;
                FPercents.ActiveNakladNacenkaMG = FPercents.ActiveNakladNacenkaMGIsLiveneed = 0;
            } else {
                // The client's percent competes with the base, and the winner serves both kinds of
                // goods: a client's 3 against a base of 5 gives -5 in both fields.
                FPercents.ActiveNakladNacenka = FPercents.ActiveNakladNacenkaIsLiveneed = -std::max(std::fabs(d), base);
                FPercents.ActiveNakladNacenkaMG = -std::fabs(g);
                if (FPercents.ActiveNakladNacenkaMG != 0)
                    FPercents.ActiveNakladNacenkaMGIsLiveneed = FPercents.ActiveNakladNacenkaMG;
            }
        } else if (FModes.Checked(smBeznal))
            larger(QStringLiteral("BN"), QString(), QStringLiteral("Скидки по безналу отключены в это время"), false);
        else if (FModes.Checked(smKredit))
            larger(QStringLiteral("BN1"), QString(), QStringLiteral("Скидки для кредитных карт отключены в это время"), false);
        else if (FModes.Checked(smSert))
            larger(QStringLiteral("Sert"), QString(), QStringLiteral("Скидки по сертификатам отключены в это время"), false);
    }
    // The same rule as in ApplyBaseDiscount, repeated because a mode may have an IsLiveneed
    // percent while its ordinary percent is 0.
    if (FPercents.ActiveNakladNacenka == 0)
        FPercents.ActiveNakladNacenkaIsLiveneed = 0;
    // Re-pricing comes first because the rounding needs the new total, and the sum is shown last
    // because the rounding may change a price.
    FRepriceRows();
    CheckSKRovn();
    FReceipt.ShowSumma();
}

// Works out anew which buttons may be used, then reports whether the checked ones are among them.
// Without settings nothing is restricted and the flags stay as they were.
bool TCashSaleModes::CheckModificators(bool ShowWarnings)
{
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return true;
    // A mode is usable only where the receipt would have a reason with it.
    auto osnov = [ini](const QString &m, TCashPayKind p) { return ReceiptReason(*ini, {p, m, 0, false}); };
    // Pairs each payment button with the kind that ReceiptReason expects; both loops below go
    // through these four.
    const struct
    {
        TSaleModeKind Action;
        TCashPayKind Kind;
    } pays[] = {{smNal, TCashPayKind::Cash},
                {smBeznal, TCashPayKind::Cashless},
                {smKredit, TCashPayKind::BankCard},
                {smSert, TCashPayKind::Certificate}};
    // A payment is disabled when a checked discount mode has no reason with it. With no discount
    // mode checked, all four payments are enabled.
    for (const auto &p : pays) {
        bool enabled = true;
        for (TSaleModeKind d : TCashModeState::DiscountModes)
            if (FModes.Checked(d) && osnov(TCashModeState::ModeKey(d), p.Kind) == 0)
                enabled = false;
        FModes.SetEnabled(p.Action, enabled);
    }
    // The same test from the other side: a discount mode is disabled when the checked payment
    // gives it no reason.
    for (TSaleModeKind d : TCashModeState::DiscountModes) {
        const QString m = TCashModeState::ModeKey(d);
        bool enabled = true;
        for (const auto &p : pays)
            if (FModes.Checked(p.Action) && osnov(m, p.Kind) == 0)
                enabled = false;
        FModes.SetEnabled(d, enabled);
    }
    for (const TSaleMode &m : FModes) {
        // A disabled button is no error by itself; it becomes one when it is also checked. The
        // first such mode ends the search, so one warning is shown at most.
        if (m.Checked && !m.Enabled) {
            if (ShowWarnings)
                CreateHintW(QStringLiteral("Использование \"") + QString::fromUtf8(m.Caption) +
                                QStringLiteral("\" сейчас невозможно.\nЧек не будет сохранен"),
                            QString(), 60);
            return false;
        }
    }
    return true;
}

// Applies two limits in turn: the shop's minimum sum for a discount, then the minimum of the
// coupon. The second is looked at when the first passes.
bool TCashSaleModes::CheckDiscountAllowed(bool Force, bool ShowWarnings, qint64 CouponID)
{
    TMyDBIniFile *ini = Ini();
    Currency discount;
    const Currency total = FReceipt.ShowSummaWithNalog(true, QString(), discount);
    // The call above fills discount, and both minimums are compared with the total less that
    // value, not with the total itself.
    const Currency listSum = total - discount;
    bool result = true;
    const double least = ini ? ini->MinRosnSummaryForDiscount() : 0;
    const bool anyDiscount = FModes.AnyDiscountMode();
    // A minimum of 0 switches the limit off, and a sum equal to the minimum passes. Without Force
    // the limit concerns receipts that already have a discount mode, a payment other than cash or
    // a non-zero percent.
    if (least > 0 && listSum.toDouble() < least &&
        (Force || !FModes.Checked(smNal) || anyDiscount || FPercents.ActiveNakladNacenka != 0 ||
         FPercents.ActiveNakladNacenkaIsLiveneed != 0)) {
        result = false;
        if (ShowWarnings)
            CreateHintW(QStringLiteral("Текущими настройками запрещена скидка и модификация чека при сумме меньше ") +
                            FormatFloat(QStringLiteral("### ### ### ###.00"), least),
                        QString(), 10);
    }
    if (result) {
        // A coupon being scanned takes precedence. With 0 the coupon already applied is tested
        // again, so a mode press is refused once the receipt falls to its minimum or below.
        const qint64 coupon = CouponID != 0 ? CouponID : FHead.FDSC_CP_ID_USED;
        if (coupon != 0) {
            const VarArr type = DM()->QueryValues(
                QStringLiteral("select a.id,a.min_summary_use from discount_coupon_types a join discount_coupons b on "
                               "a.id=b.id_discount_coupon_types where b.id = :id"),
                {Variant(coupon)});
            if (type.empty() || type[0].isNull()) {
                result = false;
                if (ShowWarnings)
                    CreateHintW(QStringLiteral("При проверке возможности скидки на купон не найдены данные для типового "
                                               "купона (ID купона = ") +
                                    QString::number(coupon) + QLatin1Char(')'));
            } else {
                const Currency minimum = type.size() > 1 && !type[1].isNull() ? type[1].toCurrency() : Currency();
                // The sum must exceed the minimum: with 500.00 required, a receipt of exactly
                // 500.00 is refused. A null minimum counts as zero, which still refuses an empty
                // receipt.
                result = listSum > minimum;
                if (!result && ShowWarnings)
                    CreateHintW(QStringLiteral("Недостаточная сумма чека для применения купона, необходимо: ") +
                                FormatCurr(QStringLiteral(",0.00"), minimum));
            }
        }
    }
    return result;
}

void TCashSaleModes::refreshReason()
{
    TMyDBIniFile *ini = Ini();
    // The reason depends on the flags as they stand now, so this has to run after a toggle, not
    // before it. Without settings the reason becomes 0.
    FReceipt.SetReason(ini ? ReceiptReason(*ini, {FModes.PayKind(), FModes.CheckedDiscountMode(), FModes.ScriptReason(), false})
                  : 0);
}

// The receipt total made a whole number of tens of kopecks under a receipt percent: the
// difference goes into the price of the last row that has a quantity.
void TCashSaleModes::CheckSKRovn()
{
    TMyDBIniFile *ini = Ini();
    if (!ini || !ini->DefaultSkRovn() || (ini->DisableRoundForCashPay() && !FModes.Checked(smNal)))
        return;
    const Currency total = FReceipt.ShowSumma(true);
    // With all four percents zero the prices are list prices and are left alone.
    if (!FReceipt.Table().Active() || FReceipt.Table().IsEmpty() ||
        (FPercents.ActiveNakladNacenka == 0 && FPercents.ActiveNakladNacenkaIsLiveneed == 0 && FPercents.ActiveNakladNacenkaMG == 0 &&
         FPercents.ActiveNakladNacenkaMGIsLiveneed == 0))
        return;
    const double t = total.toDouble();
    const double tenths = zvRoundTo(t, -1);
    // A total that is already round to ten kopecks, such as 123.50, needs no correction, so
    // repeating the call does not shift the price again.
    if (zvRoundTo(t, -2) == tenths)
        return;
    // The walk moves the table's own cursor, and the edit below relies on where it stops. It can
    // stop on the first row even when that row has no quantity, hence the test of q.
    FReceipt.Table().Last();
    while (!FReceipt.Table().Bof() && FReceipt.Table().FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() <= 0 && FReceipt.Table().RecNo() > 1)
        FReceipt.Table().Prior();
    // Quantities are fractions, so 3 with a denominator of 2 is 1.5. A null or zero denominator is
    // read as 1 to keep the division defined.
    const int dnmr = std::max(1, FReceipt.Table().FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger());
    const double q = double(FReceipt.Table().FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt()) / dnmr;
    if (q <= 0)
        return;
    const double excess = t - tenths;
    const double price = FReceipt.Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency().toDouble();
    FReceipt.Table().Edit();
    // The excess is spread over the row's quantity. A total of 123.47 rounds to 123.50, so the
    // excess is -0.03; a row of 2 at 10.00 gets (20.00 + 0.03) / 2 = 10.015, and its worth grows
    // by the missing 0.03.
    FReceipt.Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(zvRoundTo((price * q - excess) / q, -6)));
    FReceipt.Table().Post();
}
