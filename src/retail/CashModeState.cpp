// The sale-mode toggles of a receipt and the script's choices per payment kind.
#include "CashModeState.h"

#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <algorithm>
#include <cmath>

const TSaleModeKind TCashModeState::Payments[4] = {smNal, smBeznal, smKredit, smSert};
const TSaleModeKind TCashModeState::DiscountModes[6] = {smDiskont, smDiskont1, smPension, smVip, smInsurance, smPreq};

QString TCashModeState::ModeKey(TSaleModeKind mode)
{
    switch (mode) {
    case smDiskont: return QStringLiteral("Diskont");
    case smDiskont1: return QStringLiteral("Diskont1");
    case smPension: return QStringLiteral("Pension");
    case smVip: return QStringLiteral("VIP");
    case smInsurance: return QStringLiteral("Insurance");
    case smPreq: return QStringLiteral("Preq");
    default: return QString();
    }
}

void TCashModeState::SetChecked(TSaleModeKind mode, bool on)
{
    FModes[mode].Checked = on;
    NotifyChanged();
}

void TCashModeState::UncheckOthers(TSaleModeKind except)
{
    for (TSaleMode &m : FModes)
        if (m.Kind != except && IsPayment(m.Kind) == IsPayment(except))
            m.Checked = false;
    NotifyChanged();
}

bool TCashModeState::AnyDiscountMode() const
{
    return std::any_of(std::begin(DiscountModes), std::end(DiscountModes), [this](TSaleModeKind d) { return Checked(d); });
}

TCashPayKind TCashModeState::PayKind() const
{
    return Checked(smKredit)   ? TCashPayKind::BankCard
           : Checked(smBeznal) ? TCashPayKind::Cashless
           : Checked(smSert)   ? TCashPayKind::Certificate
                               : TCashPayKind::Cash;
}

QString TCashModeState::CheckedDiscountMode() const
{
    for (TSaleModeKind d : DiscountModes)
        if (Checked(d))
            return ModeKey(d);
    return QString();
}

bool CashCheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo)
{
    const double t = dt::Now() - std::floor(dt::Now());
    const double s = TimeStart - std::floor(TimeStart);
    const double e = TimeEnd - std::floor(TimeEnd);
    const bool outside = t < s || (e > 0 && t > e);
    if (outside && !MSGNo.isEmpty())
        CreateHintI(MSGNo, QString(), 5);
    return !outside;
}

void TCashModeState::SetScriptChoices(const TScriptChoices &choices)
{
    FScript = choices;
    NotifyChanged();
}

qint64 TCashModeState::ScriptReason() const
{
    switch (PayKind()) {
    case TCashPayKind::Cashless: return FScript.AdvOsnovBN;
    case TCashPayKind::BankCard: return FScript.AdvOsnovBN1;
    case TCashPayKind::Certificate: return FScript.AdvOsnovSert;
    default: return FScript.AdvOsnov;
    }
}
