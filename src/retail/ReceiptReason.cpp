#include "ReceiptReason.h"

#include "MyDBIniFile.h"

QString CashPayKindKey(TCashPayKind Kind)
{
    const QString suffix = CashPayKindSuffix(Kind);
    return suffix.isEmpty() ? QStringLiteral("Default") : suffix;
}

QString CashPayKindSuffix(TCashPayKind Kind)
{
    switch (Kind) {
    case TCashPayKind::Cashless:
        return QStringLiteral("BN");
    case TCashPayKind::BankCard:
        return QStringLiteral("BN1");
    case TCashPayKind::Certificate:
        return QStringLiteral("Sert");
    case TCashPayKind::Cash:
        break;
    }
    return QString();
}

qint64 ReceiptReason(TMyDBIniFile &Ini, const TReceiptReasonInput &Input)
{
    if (Input.Return)
        return Ini.DefaultOsnovReturn(CashPayKindKey(Input.Pay));
    if (!Input.DiscountMode.isEmpty())
        return Ini.DefaultOsnov(Input.DiscountMode, CashPayKindSuffix(Input.Pay));
    if (Input.ScriptReason != 0)
        return Input.ScriptReason;
    return Ini.DefaultOsnov(CashPayKindKey(Input.Pay), QString());
}

qint64 RowsReason(const QList<qint64> &RowReasons, bool FixedReasonsDisabled, qint64 ReceiptReasonID)
{
    if (FixedReasonsDisabled || RowReasons.isEmpty())
        return ReceiptReasonID;
    const qint64 first = RowReasons.first();
    for (qint64 r : RowReasons)
        if (r != first)
            return ReceiptReasonID;
    return first > 0 ? first : ReceiptReasonID;
}
