// The binding routines as script procedures: their declarations in the module list and calls
// from a script, with the transaction omitted, nil and a script's own.
#include "SettlementsFixture.h"

#include "FormatSettings.h"
#include "MyFastScript.h"
#include "RegisterSettlements.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "engine/fsScope.h"

class settlements_Scripts : public SettlementsTest
{
protected:
    // The module list is one object for the whole process, so it is emptied before registration.
    // Otherwise modules left by an earlier test would be counted here.
    void SetUp() override
    {
        SettlementsTest::SetUp();
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        RegisterSettlementsLogic();
        RegisterSettlementsLogic(); // a second start-up adds nothing
    }
    void TearDown() override
    {
        ScriptModuleList::instance().ResetForTests();
        SettlementsTest::TearDown();
    }
    // A failed ASSERT leaves this function only, so after a compile error the script isn't run but
    // the calling test goes on to its next check. Each call uses a new host, so no script state
    // carries over.
    void Run(const QString &text)
    {
        TMyFastScript host;
        host.SetText(text);
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
    }
};

TEST_F(settlements_Scripts, DeclarationsAndCalls)
{
    int modules = 0;
    // Each match adds 1, so the total shows that the second registration in SetUp made no
    // duplicate.
    for (const ScriptModule &m : ScriptModuleList::instance().Modules())
        modules += m.name == QLatin1String("Tcallmethodclass") && m.slot == ScriptModuleSlot::Product;
    EXPECT_EQ(modules, 1);

    {
        TMyFastScript host;
        struct Case
        {
            const char *name;
            const char *decl;
            const char *description;
        };
        const Case cases[] = {
            {"SummaryJoinDoc",
             "procedure SummaryJoinDoc(IsPayIn :boolean; ID_PAYMENT: int64;TYPE_DOC: Integer;ID_DOC: Int64;SUMMARY: Currency;Transaction: TfibTransaction = Nil)",
             "Увязать оплату с товаром накладной"},
            {"SummaryJoin", "procedure SummaryJoin(IsPayIn: Boolean; ID_PAYMENT: Int64; Transaction: TFibTransaction = nil)",
             "Увязать оплату с товаром контрагента"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // The cast gives null both for an unknown name and for an item that isn't a routine,
            // and the assertion stops the test before the pointer is used.
            auto *r = dynamic_cast<fs::fsRoutineItem *>(host.Find(QString::fromLatin1(c.name)));
            ASSERT_NE(r, nullptr);
            // The declaration is compared character by character, including its uneven case and
            // spacing, so tidying the registered text would break this check.
            EXPECT_EQ(r->declaration, QString::fromUtf8(c.decl));
            EXPECT_EQ(r->category, QStringLiteral("Peloria"));
            EXPECT_EQ(r->description, QString::fromUtf8(c.description));
        }
    }

    const qint64 p = Payment(true, A, Money(1000));
    Run(QStringLiteral("begin SummaryJoin(True, %1); end.").arg(p));
    // The 1000 is spread as 200 + 600, and the remaining 200 goes to C2 out of its 700.
    EXPECT_EQ(Joins(p), (QStringList{J("S", S, Money(200)), J("C", C1, Money(600)), J("C", C2, Money(200))}));

    const qint64 p2 = Payment(true, B, Money(500));
    // Kind 2 selects a contract. The payment is B's while C1 is A's and already fully covered by
    // p, yet the pair is set to 150: this call checks neither the counterparty nor the open sum.
    Run(QStringLiteral("begin SummaryJoinDoc(True, %1, 2, %2, 150); end.").arg(p2).arg(C1));
    EXPECT_EQ(Joins(p2), QStringList{J("C", C1, Money(150))});
    // The pair is set, not added to, so 150 becomes 120 and not 270. An explicit nil behaves like
    // the omitted argument, and the result is stored when the script ends.
    Run(QStringLiteral("begin SummaryJoinDoc(True, %1, 2, %2, 120, nil); end.").arg(p2).arg(C1));
    EXPECT_EQ(Joins(p2), QStringList{J("C", C1, Money(120))});

    // A script's own transaction: nothing is stored until the script commits it.
    Run(QStringLiteral("var tr: TpFIBTransaction;\nbegin tr := DBCreateFibTransaction; tr.StartTransaction;"
                       " SummaryJoinDoc(True, %1, 2, %2, 100, tr); tr.Rollback;"
                       " tr.StartTransaction; SummaryJoinDoc(True, %1, 2, %2, 80, tr); tr.Commit; tr.Free; end.")
            .arg(p2)
            .arg(C2));
    EXPECT_EQ(Joins(p2), (QStringList{J("C", C1, Money(120)), J("C", C2, Money(80))}));
}
