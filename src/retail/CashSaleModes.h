#pragma once
// The sale modes of the receipt: the payment buttons and discount modes, the chain that turns
// them into the receipt percents, the check that a discount is allowed, the receipt's reason
// (ReceiptReason) and the certificate split (see TCashReceipt for the parts of the desk).
#include "CashGoodsLinks.h"

class TCashSaleModes : public TCashGoodsLinks
{
    friend class TCashReceipt;
    friend class TCashReceiptRows;
    friend class TCashGoodsLinks;

public:
    // The ten sale-mode actions: checked and enabled, by object name (ActionNal …).
    struct TSaleMode
    {
        const char *Name;
        const char *Caption;
        bool Checked = false;
        bool Enabled = true;
    };
    TSaleMode Modes[10] = {{"ActionNal", "Нал"},           {"ActionBeznal", "Бн"}, {"ActionKredit", "Бк"},
                           {"ActionSert", "Се"},           {"ActionDiskont", "Ди"}, {"ActionDiskont1", "Ди1"},
                           {"ActionPension", "Пн"},        {"ActionVip", "VIP"},   {"ActionInsurance", "Ст."},
                           {"ActionPreq", "Зак"}};
    TSaleMode *Mode(const QString &name);
    // The six discount modes (object names) and their settings key ("Pension" …).
    static const char *const DiscountModes[6];
    static QString ModeKey(const QString &action);
    bool Checked(const QString &name) { return Mode(name)->Checked; }
    bool ActionNal = true;       // paid in cash (kept equal to the "ActionNal" mode)
    bool ActionPreq = false;     // request sale mode (kept equal to the "ActionPreq" mode)
    qint64 ClientID = 0;         // the client of the receipt (EditAgent)
    QString EditAddInfo;
    qint64 FDSC_CP_ID_USED = 0;  // the discount coupon spent by this receipt
    QString EditInfoPreq;        // the receipt's request label
    bool ActionDiskont = false, ActionDiskont1 = false;
    int AdvSection = 0, AdvSectionBN = 0, AdvSectionBN1 = 0, AdvSectionSert = 0;
    qint64 AdvOsnov = 0, AdvOsnovBN = 0, AdvOsnovBN1 = 0, AdvOsnovSert = 0;
    // ---- sale modes
    // The handler of the ten sale-mode actions (by object name).
    void ActionDiskontExecute(const QString &action);
    bool CheckModificators(bool ShowWarnings);
    bool CheckDiscountAllowed(bool Force, bool ShowWarnings, qint64 CouponID);
    // The receipt's reason (ReceiptReason over the checked modes and the price scripts' reasons).
    qint64 GetOsnov();
    // The checked payment kind, and its settings suffix: "BN", "BN1", "Sert", empty for cash.
    TCashPayKind PayKind();
    QString PaymentSuffix();
    // The settings key of the checked discount mode ("Diskont" …); empty: none.
    QString CheckedDiscountMode();
    bool CheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo);
    // The base percents of a new receipt: the hourly discount, else the permanent one.
    void ApplyBaseDiscount();
    // With DefaultSkRovn: the total rounded to tens of kopecks through the last row's price.
    void CheckSKRovn();
    // ---- a certificate smaller than the receipt: rows worth Summary stay under the certificate,
    // the rest moves to the cash reason DivideID_DOC_REASONS, rows split where the sums demand.
    void DivideCashWithSummary(Currency Summary, const QString &DivideID_DOC_REASONS);
};
