#pragma once
// What the sale modes and the discounts of a receipt both read, below both: the ten sale-mode
// toggles (the one holder of which payment and discount mode is checked), the reasons and
// register sections a price script chose per payment kind, and the receipt percents with their
// price rounding. The desk owns one of each and gives them to the parts that read them.
#include "DateTime.h"
#include "ReceiptReason.h"

#include <QString>
#include <functional>

// The ten sale modes of a receipt: the four payment buttons (cash, cashless, bank card,
// certificate), then the six discount modes (discount card, cumulative card, pensioner, VIP,
// insurance, order). The window's actions of the same names are its own (TCashForm).
enum TSaleModeKind { smNal, smBeznal, smKredit, smSert, smDiskont, smDiskont1, smPension, smVip, smInsurance, smPreq };

// Whether the time of day now lies between the times of day of TimeStart and TimeEnd (an end of
// 0: no end); outside it MSGNo, when given, is shown (5 s).
bool CashCheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo);

class TCashModeState
{
public:
    // The ten sale modes: checked and enabled.
    struct TSaleMode
    {
        TSaleModeKind Kind;
        const char *Caption;
        bool Checked = false;
        bool Enabled = true;
    };
    static constexpr int Count = 10;
    // The four payment buttons and the six discount modes.
    static const TSaleModeKind Payments[4];
    static const TSaleModeKind DiscountModes[6];
    static bool IsPayment(TSaleModeKind mode) { return mode <= smSert; }
    // The settings key of a discount mode ("Pension" …); empty for a payment button.
    static QString ModeKey(TSaleModeKind mode);

    const TSaleMode *begin() const { return FModes; }
    const TSaleMode *end() const { return FModes + Count; }
    const TSaleMode &Mode(TSaleModeKind mode) const { return FModes[mode]; }
    bool Checked(TSaleModeKind mode) const { return FModes[mode].Checked; }
    void SetChecked(TSaleModeKind mode, bool on);
    void SetEnabled(TSaleModeKind mode, bool on) { FModes[mode].Enabled = on; }
    // Every mode of the group of `except` (the payments or the discount modes) but it unchecked.
    void UncheckOthers(TSaleModeKind except);
    bool AnyDiscountMode() const;
    // The checked payment kind, and its settings suffix: "BN", "BN1", "Sert", empty for cash.
    TCashPayKind PayKind() const;
    QString PaymentSuffix() const { return CashPayKindSuffix(PayKind()); }
    // The settings key of the checked discount mode ("Diskont" …); empty: none.
    QString CheckedDiscountMode() const;

    // The reasons and register sections a price script chose, per payment kind (0: none).
    struct TScriptChoices
    {
        int AdvSection = 0, AdvSectionBN = 0, AdvSectionBN1 = 0, AdvSectionSert = 0;
        qint64 AdvOsnov = 0, AdvOsnovBN = 0, AdvOsnovBN1 = 0, AdvOsnovSert = 0;
    };
    const TScriptChoices &ScriptChoices() const { return FScript; }
    void SetScriptChoices(const TScriptChoices &choices);
    void ClearScriptChoices() { SetScriptChoices(TScriptChoices()); }
    // The script's reason of the checked payment kind.
    qint64 ScriptReason() const;

    // Called after every change of a toggle or of the script's choices (the receipt's reason
    // follows them).
    std::function<void()> Changed;

private:
    void NotifyChanged()
    {
        if (Changed)
            Changed();
    }
    TScriptChoices FScript;
    TSaleMode FModes[Count] = {{smNal, "Нал", true},   {smBeznal, "Бн"},     {smKredit, "Бк"},
                               {smSert, "Се"},         {smDiskont, "Ди"},    {smDiskont1, "Ди1"},
                               {smPension, "Пн"},      {smVip, "VIP"},       {smInsurance, "Ст."},
                               {smPreq, "Зак"}};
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
