// The sale-mode toggles of a receipt and the script's choices per payment kind.
#include "CashModeState.h"

#include "Exceptions.h"
#include "zvShowHintUnit.h"

#include <QHash>
#include <algorithm>
#include <cmath>

const char *const TCashModeState::Payments[4] = {"ActionNal", "ActionBeznal", "ActionKredit", "ActionSert"};
const char *const TCashModeState::DiscountModes[6] = {"ActionDiskont", "ActionDiskont1", "ActionPension",
                                                      "ActionVip",     "ActionInsurance", "ActionPreq"};

QString TCashModeState::ModeKey(const QString &action)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("ActionDiskont"), QStringLiteral("Diskont")},
        {QStringLiteral("ActionDiskont1"), QStringLiteral("Diskont1")},
        {QStringLiteral("ActionPension"), QStringLiteral("Pension")},
        {QStringLiteral("ActionVip"), QStringLiteral("VIP")},
        {QStringLiteral("ActionInsurance"), QStringLiteral("Insurance")},
        {QStringLiteral("ActionPreq"), QStringLiteral("Preq")},
    };
    return keys.value(action);
}

TCashModeState::TSaleMode &TCashModeState::mode(const QString &name)
{
    for (TSaleMode &m : FModes)
        if (name == QLatin1String(m.Name))
            return m;
    throw Exception(QStringLiteral("Неизвестный режим продажи ") + name);
}

const TCashModeState::TSaleMode &TCashModeState::Mode(const QString &name) const
{
    return const_cast<TCashModeState *>(this)->mode(name);
}

void TCashModeState::SetChecked(const QString &name, bool on)
{
    mode(name).Checked = on;
    NotifyChanged();
}

void TCashModeState::SetEnabled(const QString &name, bool on) { mode(name).Enabled = on; }

void TCashModeState::UncheckOthers(const char *const *group, int n, const QString &except)
{
    for (int i = 0; i < n; ++i)
        if (except != QLatin1String(group[i]))
            mode(QString::fromLatin1(group[i])).Checked = false;
    NotifyChanged();
}

bool TCashModeState::AnyDiscountMode() const
{
    return std::any_of(std::begin(DiscountModes), std::end(DiscountModes),
                       [this](const char *d) { return Checked(QString::fromLatin1(d)); });
}

TCashPayKind TCashModeState::PayKind() const
{
    return Checked(QStringLiteral("ActionKredit"))   ? TCashPayKind::BankCard
           : Checked(QStringLiteral("ActionBeznal")) ? TCashPayKind::Cashless
           : Checked(QStringLiteral("ActionSert"))   ? TCashPayKind::Certificate
                                                     : TCashPayKind::Cash;
}

QString TCashModeState::CheckedDiscountMode() const
{
    for (const char *d : DiscountModes)
        if (Checked(QString::fromLatin1(d)))
            return ModeKey(QString::fromLatin1(d));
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

void TCashModeState::ClearScriptChoices()
{
    AdvOsnov = AdvOsnovBN = AdvOsnovBN1 = AdvOsnovSert = 0;
    AdvSection = AdvSectionBN = AdvSectionBN1 = AdvSectionSert = 0;
    NotifyChanged();
}

qint64 TCashModeState::ScriptReason() const
{
    switch (PayKind()) {
    case TCashPayKind::Cashless: return AdvOsnovBN;
    case TCashPayKind::BankCard: return AdvOsnovBN1;
    case TCashPayKind::Certificate: return AdvOsnovSert;
    default: return AdvOsnov;
    }
}
