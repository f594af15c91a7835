#pragma once
// What the sale modes and the discounts of a receipt both read, below both: the ten sale-mode
// toggles (the one holder of which payment and discount mode is checked), the reasons and
// register sections a price script chose per payment kind, and the receipt percents with their
// price rounding. The desk owns one of each and gives them to the parts that read them.
#include "DateTime.h"
#include "ReceiptReason.h"

#include <QString>
#include <functional>

// Whether the time of day now lies between the times of day of TimeStart and TimeEnd (an end of
// 0: no end); outside it MSGNo, when given, is shown (5 s).
bool CashCheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo);

class TCashModeState
{
public:
    // The ten sale-mode actions: checked and enabled, by object name (ActionNal …).
    struct TSaleMode
    {
        const char *Name;
        const char *Caption;
        bool Checked = false;
        bool Enabled = true;
    };
    static constexpr int Count = 10;
    // The four payment buttons and the six discount modes (object names).
    static const char *const Payments[4];
    static const char *const DiscountModes[6];
    // The settings key of a discount mode ("Pension" …).
    static QString ModeKey(const QString &action);

    const TSaleMode *begin() const { return FModes; }
    const TSaleMode *end() const { return FModes + Count; }
    // A mode by object name; an unknown name raises.
    const TSaleMode &Mode(const QString &name) const;
    bool Checked(const QString &name) const { return Mode(name).Checked; }
    void SetChecked(const QString &name, bool on);
    void SetEnabled(const QString &name, bool on);
    // Every mode but the named one of the group (Payments or DiscountModes) unchecked.
    void UncheckOthers(const char *const *group, int n, const QString &except);
    bool AnyDiscountMode() const;
    // The checked payment kind, and its settings suffix: "BN", "BN1", "Sert", empty for cash.
    TCashPayKind PayKind() const;
    QString PaymentSuffix() const { return CashPayKindSuffix(PayKind()); }
    // The settings key of the checked discount mode ("Diskont" …); empty: none.
    QString CheckedDiscountMode() const;

    // The reasons and register sections a price script chose, per payment kind (0: none).
    int AdvSection = 0, AdvSectionBN = 0, AdvSectionBN1 = 0, AdvSectionSert = 0;
    qint64 AdvOsnov = 0, AdvOsnovBN = 0, AdvOsnovBN1 = 0, AdvOsnovSert = 0;
    void ClearScriptChoices();
    // The script's reason of the checked payment kind.
    qint64 ScriptReason() const;

    // Called after every change of a toggle or of the script's choices (the receipt's reason
    // follows them).
    std::function<void()> Changed;
    void NotifyChanged()
    {
        if (Changed)
            Changed();
    }

private:
    TSaleMode &mode(const QString &name);
    TSaleMode FModes[Count] = {{"ActionNal", "Нал", true}, {"ActionBeznal", "Бн"},     {"ActionKredit", "Бк"},
                               {"ActionSert", "Се"},       {"ActionDiskont", "Ди"},    {"ActionDiskont1", "Ди1"},
                               {"ActionPension", "Пн"},    {"ActionVip", "VIP"},       {"ActionInsurance", "Ст."},
                               {"ActionPreq", "Зак"}};
};

// The receipt's percents (negative: a discount), for ordinary goods and vital drugs, the percent
// applied to the lot's margin only, and the price rounding of the receipt.
class TCashPercents
{
public:
    double ActiveNakladNacenka = 0, ActiveNakladNacenkaIsLiveneed = 0;
    double ActiveNakladNacenkaMG = 0, ActiveNakladNacenkaMGIsLiveneed = 0;
    QString aCTIVENakladNacNN; // goods-code prefix limiting the receipt percent
    bool ActiveNakladPartialDiscount = false;
    // Price rounding of the receipt (a money rounding type; below 0 none).
    int CurrRovnParam = -1, CurrRovnParamIsLiveneed = -1;
    bool CurrRovnparamUp = false, CurrRovnParamUpIsLiveneed = false;
    double ActiveNakladNacenkaWithSummary = 0;
    // Any of the four percents is set.
    bool Any() const
    {
        return ActiveNakladNacenka != 0 || ActiveNakladNacenkaIsLiveneed != 0 || ActiveNakladNacenkaMG != 0 ||
               ActiveNakladNacenkaMGIsLiveneed != 0;
    }
};
