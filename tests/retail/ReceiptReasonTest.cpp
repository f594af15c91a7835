// The receipt's reason from the settings, the payment kind and the discount mode, the reason of
// a group of rows, and the documents of a receipt carrying the reasons the same rule gives.
#include "CashScriptsFixture.h"

#include "CashDocSave.h"
#include "ReceiptReason.h"

// Gives every preset a number of its own, so the number a test gets back shows which setting was
// used.
class retail_reason : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        TMyDBIniFile *ini = dm()->Ini();
        ini->SetDefaultOsnov(QStringLiteral("Default"), QString(), 1);
        ini->SetDefaultOsnov(QStringLiteral("BN"), QString(), 2);
        ini->SetDefaultOsnov(QStringLiteral("BN1"), QString(), 3);
        // The Pension mode has a preset for cash and one for cashless, but none for bank cards.
        // Returns likewise have none for cashless. The cases expecting 0 depend on these gaps.
        ini->SetDefaultOsnov(QStringLiteral("Pension"), QString(), 11);
        ini->SetDefaultOsnov(QStringLiteral("Pension"), QStringLiteral("BN"), 12);
        ini->SetDefaultOsnovReturn(QStringLiteral("Default"), 21);
        ini->SetDefaultOsnovReturn(QStringLiteral("BN1"), 23);
    }
    // Zero clears a preset. Every key set in SetUp is cleared here, and so is the division by
    // reason, which a test switches on.
    void TearDown() override
    {
        TMyDBIniFile *ini = dm()->Ini();
        for (const char *k : {"Default", "BN", "BN1", "Pension"})
            ini->SetDefaultOsnov(QString::fromLatin1(k), QString(), 0);
        // The loop passes an empty second key, so the Pension and BN pair needs a call of its own.
        ini->SetDefaultOsnov(QStringLiteral("Pension"), QStringLiteral("BN"), 0);
        ini->SetDefaultOsnovReturn(QStringLiteral("Default"), 0);
        ini->SetDefaultOsnovReturn(QStringLiteral("BN1"), 0);
        ini->SetRosnDivideByOsn(false);
        retail_cash::TearDown();
    }
};

TEST_F(retail_reason, FromSettingsPaymentAndMode)
{
    // The cases fix the precedence. A script's reason 77 beats the cashless preset 2, yet a
    // discount mode beats 77 and gives 11. A mode without a reason for the payment kind gives 0
    // and does not fall back to the plain preset 3.
    const struct
    {
        const char *Name;
        TReceiptReasonInput In;
        qint64 Reason;
    } cases[] = {
        {"cash", {TCashPayKind::Cash, QString(), 0, false}, 1},
        {"cashless", {TCashPayKind::Cashless, QString(), 0, false}, 2},
        {"bank card", {TCashPayKind::BankCard, QString(), 0, false}, 3},
        {"certificate without a preset", {TCashPayKind::Certificate, QString(), 0, false}, 0},
        {"a price script's reason wins over the preset", {TCashPayKind::Cashless, QString(), 77, false}, 77},
        {"a discount mode's reason for cash", {TCashPayKind::Cash, QStringLiteral("Pension"), 77, false}, 11},
        {"a discount mode's reason for the payment kind", {TCashPayKind::Cashless, QStringLiteral("Pension"), 0, false}, 12},
        {"a discount mode without a reason for the kind", {TCashPayKind::BankCard, QStringLiteral("Pension"), 0, false}, 0},
        {"a return in cash", {TCashPayKind::Cash, QString(), 0, true}, 21},
        {"a return by bank card", {TCashPayKind::BankCard, QString(), 0, true}, 23},
        {"a return without a preset", {TCashPayKind::Cashless, QString(), 0, true}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReceiptReason(*dm()->Ini(), c.In), c.Reason);
    }
    // Rows give their own reason only when all of them share the same nonzero one. A mix, a row
    // with 0, an empty list or the disabled flag gives the fallback, passed as 1.
    const struct
    {
        QList<qint64> Rows;
        bool Disabled;
        qint64 Reason;
    } groups[] = {
        {{5, 5}, false, 5}, {{5, 7}, false, 1}, {{0, 5}, false, 1}, {{0, 0}, false, 1}, {{5, 5}, true, 1}, {{}, false, 1},
    };
    for (const auto &g : groups) {
        SCOPED_TRACE(QStringLiteral("%1 rows, disabled %2").arg(g.Rows.size()).arg(g.Disabled).toStdString());
        EXPECT_EQ(RowsReason(g.Rows, g.Disabled, 1), g.Reason);
    }
}

TEST_F(retail_reason, DeskAndDocumentsFollowTheRule)
{
    // Set before OpenNaklad, in the same order as in the marked goods fixture.
    desk->Receipt().SetStopRestoreCashSession(true);
    desk->OpenNaklad();
    // The inputs are built again on each call, so the result follows the rows and settings of that
    // moment, with one reason per document.
    auto reasons = [&] {
        QList<qint64> r;
        for (const TCashDocInput &in : desk->Save().CashDocInputs())
            r << in.DocReason;
        return r;
    };
    // The payment buttons and a discount mode choose the receipt's reason.
    desk->SaleModes().ActionDiskontExecute(smBeznal);
    EXPECT_EQ(desk->Receipt().GetOsnov(), 2);
    // The payment is still cashless, so the mode's cashless reason 12 applies and not its cash
    // reason 11.
    desk->SaleModes().ActionDiskontExecute(smPension);
    EXPECT_EQ(desk->Receipt().GetOsnov(), 12);
    // Choosing the mode again switches it off. Were it still on, cash would give 11 below and not
    // 1.
    desk->SaleModes().ActionDiskontExecute(smPension);
    desk->SaleModes().ActionDiskontExecute(smNal);
    EXPECT_EQ(desk->Receipt().GetOsnov(), 1);
    // Rows sharing a fixed reason are stored under it; rows of two reasons under the receipt's,
    // unless the receipt is divided by reason.
    Row(100, 5);
    Row(100, 5);
    EXPECT_EQ(reasons(), QList<qint64>{5});
    Row(100, 7);
    // The rows now hold 5, 5 and 7, which do not agree, so the single document takes the receipt's
    // reason 1.
    EXPECT_EQ(reasons(), QList<qint64>{1});
    // This row has no reason of its own and falls under the receipt's reason once the receipt is
    // divided.
    Row(100);
    dm()->Ini()->SetRosnDivideByOsn(true);
    // Four rows make three documents: the two rows with 5 share one, 7 has its own, and the row
    // without a reason goes under 1.
    EXPECT_EQ(reasons(), (QList<qint64>{5, 7, 1}));
}
