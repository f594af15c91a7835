// The balances, turnover, binding check and supplier contracts windows offscreen: a load with
// its panel and colours (and its picture), paying off a debit and a credit balance with only
// that row recomputed, the turnover keeping its row after a reload, the card's check button,
// and the supplier list's "Новый" presets.
#include "ShippedLayoutPrinting.h"
#include "RepoManager.h"
#include "SettlementsFixture.h"

#include "CheckPayTovarUnit.h"
#include "ComboeditClassHelper.h"
#include "ContractsInUnit.h"
#include "DateEdit.h"
#include "EditInPayUnit.h"
#include "EditOutPayUnit.h"
#include "ModalSteps.h"
#include "MoneyOrgBalancesUnit.h"
#include "MoneyOrgCardUnit.h"
#include "MoneyOrgOborotUnit.h"
#include "PaymentFormsCommon.h"
#include "RegisterSettlementsUnit.h"
#include "TestDirs.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

namespace {

// Works the settlement windows through their own actions and compares labels, rows and tables with
// sums that follow from the inserted contracts and payments. Loads go on while events are
// processed, so a refresh that should succeed is followed by WaitForBalances, which pumps events
// until its condition holds or 20 seconds pass and then returns the condition evaluated afresh.
// Realistic supplies a mixed set of buyers and suppliers, and GoTo makes one of them current
// before an action that works on the current row. OnModal handlers answer the payment editors and
// are set before the action that opens them.
bool WaitForBalances(const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return cond();
}

class settlements_ui_Balances : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        RegisterSettlementsWindows();
        // The date comes from the database server, so the deadlines built from it agree with the
        // server's own idea of today.
        Today = Value(QStringLiteral("select current_date from rdb$database")).toDateTime();
    }
    // A DateTime counts days, so adding a whole number moves it by that many days.
    Variant Day(int offset) const { return Variant::fromDateTime(Today + offset); }
    // Pharmacies' buyers and suppliers: contracts due some days ago or ahead, payments, a
    // supplier's delivery contract.
    void Realistic()
    {
        // The deadline is in days from today, negative when it has passed. The hospital, for
        // example, owes 184500 - 60000 = 124500 and is 12 days late, while the entry that is 40
        // days late has paid in full and owes nothing.
        const struct
        {
            const char *name;
            int contract, deadline, paid;
            bool supplier;
        } orgs[] = {{"ГБУЗ \"Городская больница №3\"", 184500, -12, 60000, false},
                    {"ООО \"Аптека Здоровье\"", 92350, 20, 0, false},
                    {"АО \"Фармкомплект\"", 250000, -5, 100000, true},
                    {"ИП Соколова М.А.", 15400, -40, 15400, false},
                    {"ООО \"Медсервис\"", 48700, 3, 10000, false},
                    {"ЗАО \"ПротекФарм\"", 131200, 10, 31200, true},
                    {"Поликлиника №12", 27600, -2, 0, false}};
        for (const auto &o : orgs) {
            const qint64 org = Org(QString::fromUtf8(o.name));
            // The directions are mirrored: a supplier's contract is kept in the "in" table and
            // paid from the "out" payments, a buyer's the other way round.
            const qint64 c = Id(QStringLiteral("insert into %1_orgs_contracts (id_orgs, date_doc, summary, pay_deadline) values (:o, :d, :s, :p) returning id")
                                    .arg(o.supplier ? QStringLiteral("in") : QStringLiteral("out")),
                                {org, Day(-60), Money(o.contract), Day(o.deadline)});
            // An unpaid contract gets neither a payment nor a join, so its whole sum stays open.
            if (o.paid == 0)
                continue;
            const qint64 p = Id(QStringLiteral("insert into %1_payments (id_orgs, summary, date_doc, type_doc) values (:o, :s, :d, 0) returning id")
                                    .arg(o.supplier ? QStringLiteral("out") : QStringLiteral("in")),
                                {org, Money(o.paid), Day(-30)});
            // The marker %1 stands twice in the text and one argument fills both places. The
            // payment is joined for its full sum, so none of it is left unbound.
            Exec(QStringLiteral("insert into %1_payment_joins (id_%1_payments, id_%2_orgs_contracts, summary) values (:p, :c, :s)")
                     .arg(o.supplier ? QStringLiteral("out") : QStringLiteral("in"), o.supplier ? QStringLiteral("in") : QStringLiteral("out")),
                 {p, c, Money(o.paid)});
        }
    }
    static QString ScreenshotPath(const QString &name)
    {
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = vex::test::BinaryDir(u"/screenshots");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }
    static bool GoTo(MemDataSet &t, const QString &name)
    {
        // Moves the dataset's current row to that name; false means that no such row is listed.
        return t.Locate(QStringLiteral("NAME"), Variant(name));
    }
    DateTime Today = 0;
};

TEST_F(settlements_ui_Balances, LoadsThePanelAndPaysOffBalancesRecomputingOnlyThatRow)
{
    Realistic();
    TMoneyOrgBalancesForm f;
    f.resize(1150, 560);
    f.show();
    EXPECT_FALSE(f.SpeedButtonGr->isVisible()) << "no chart window is known in this program";
    EXPECT_FALSE(f.SpeedButtonPie->isVisible());
    f.EditSort->setCurrentIndex(2);
    f.SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitForBalances([&] { return !f.IsLoading(); }));
    ASSERT_TRUE(f.CDS.Active());
    EXPECT_EQ(f.CDS.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ГБУЗ \"Городская больница №3\""))
        << "the largest debit first, on the first row";
    EXPECT_EQ(f.LabDebet->text(), MoneyText(f.Totals.Debet));
    // The two suppliers are owed 250000 - 100000 = 150000 and 131200 - 31200 = 100000.
    EXPECT_EQ(f.LabKredit->text(), MoneyText(Money(150000 + 100000)));
    // Two buyers are late and still owe: 184500 - 60000 = 124500 and 27600, of which nothing was
    // paid. Debts due on a later day stay out of this sum.
    EXPECT_EQ(f.LabDebetSummaryDeadline2->text(), MoneyText(Money(124500 + 27600)))
        << "the fixture's own contracts have no deadline: overdue only where one has passed";
    EXPECT_TRUE(f.LabDebetSummaryDeadline2->font().bold());
    EXPECT_TRUE(f.grab().save(ScreenshotPath(QStringLiteral("settlements_counterparty_balances.png"))));
    // "Печать" through the shipped layout prints only what the window hands over.
    {
        // The helper lives only inside this block, so the payment steps that follow run without
        // it.
        ShippedLayoutPrinting shipped({f.RepoManager->GroupName + QStringLiteral("[Основной]")});
        ASSERT_TRUE(shipped.Ready);
        f.SpButtonPrint->trigger();
        EXPECT_EQ(shipped.Group, f.RepoManager->GroupName);
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "") << ShippedLayoutFields::FieldNames(f.CDS);
        EXPECT_TRUE(shipped.Text().contains(QStringLiteral("ГБУЗ \"Городская больница №3\""))) << shipped.Text().toStdString();
    }

    // A debit balance proposes an incoming payment of it; only that row changes.
    ASSERT_TRUE(GoTo(f.CDS, QStringLiteral("ООО \"Аптека Здоровье\"")));
    // The handler is in place before the trigger, so it is there when the editor opens. It checks
    // the proposed sum, the full 92350 debt, and accepts it.
    OnModal<TEditInPayForm>([](TEditInPayForm *e) {
        EXPECT_EQ(e->EditSumma->text(), MoneyText(Money(92350)));
        e->CheckNotAuto->setChecked(true);
        e->BtnOk->click();
    });
    f.SpButtonAdd->trigger();
    // The row is looked up again by name, so the check does not depend on where the update left
    // the current row.
    ASSERT_TRUE(GoTo(f.CDS, QStringLiteral("ООО \"Аптека Здоровье\"")));
    EXPECT_TRUE(f.CDS.FieldByName(QStringLiteral("BALANCE"))->AsCurrency().isZero()) << "recomputed in place, still listed";
    ASSERT_TRUE(GoTo(f.CDS, QStringLiteral("A")));
    EXPECT_EQ(f.CDS.FieldByName(QStringLiteral("BALANCE"))->AsCurrency(), Money(1500));

    // A credit balance proposes an outgoing one to that supplier.
    ASSERT_TRUE(GoTo(f.CDS, QStringLiteral("АО \"Фармкомплект\"")));
    // Here the balance is owed to the supplier, so the outgoing editor opens, with the
    // counterparty locked. It is cancelled, and the 150000 must stand unchanged afterwards.
    OnModal<TEditOutPayForm>([](TEditOutPayForm *e) {
        EXPECT_FALSE(e->EditOrg->isEnabled());
        EXPECT_EQ(e->EditSumma->text(), MoneyText(Money(150000)));
        e->BtnCancel->click();
    });
    f.SpButtonAdd->trigger();
    ASSERT_TRUE(GoTo(f.CDS, QStringLiteral("АО \"Фармкомплект\"")));
    EXPECT_EQ(f.CDS.FieldByName(QStringLiteral("KREDIT_BALANCE"))->AsCurrency(), Money(150000)) << "a cancelled editor changes nothing";
}

TEST_F(settlements_ui_Balances, StorageTextWithoutChoiceIsRefusedAndTheWindowStaysUsable)
{
    TMoneyOrgBalancesForm f;
    f.show();
    // Text is typed without picking a storage from the list. The refresh must then stop with a
    // warning before the dataset opens, and leave the grid enabled.
    f.EditStorage->setText(QStringLiteral("Апт"));
    f.SpButtonRefresh->trigger();
    EXPECT_FALSE(f.CDS.Active());
    EXPECT_TRUE(Alerts(mtWarning).join(QString()).contains(QStringLiteral("Склад не выбран")));
    EXPECT_TRUE(f.Grid->isEnabled());
}

TEST_F(settlements_ui_Balances, TurnoverReturnsToTheCurrentCounterpartyAndCannotPay)
{
    Realistic();
    TMoneyOrgOborotForm f;
    f.show();
    EXPECT_FALSE(f.SpButtonAdd->isEnabled());
    EXPECT_FALSE(f.Nadd->isEnabled());
    f.EditMindate->SetDate(0);
    f.SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitForBalances([&] { return !f.IsLoading(); }));
    ASSERT_TRUE(GoTo(f.CDS, QStringLiteral("ЗАО \"ПротекФарм\"")));
    // The id is remembered before the second refresh, which has to bring the window back to the
    // same counterparty.
    const qint64 current = f.CurrentOrg();
    EXPECT_EQ(f.LabBalance2->text(), MoneyText(f.Totals.Balance2()));
    // The closing balance is the opening balance plus the turnover of the period.
    EXPECT_EQ(f.Totals.Balance2(), f.Totals.Balance1() + f.Totals.Summary());
    {
        ShippedLayoutPrinting shipped({f.RepoManager->GroupName + QStringLiteral("[Основной]")});
        ASSERT_TRUE(shipped.Ready);
        f.SpButtonPrint->trigger();
        EXPECT_EQ(shipped.Group, f.RepoManager->GroupName);
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "") << ShippedLayoutFields::FieldNames(f.CDS);
        // 30.12.1899 is how a DateTime of 0 prints. The lower date was set to 0 above, so the
        // printout must leave it out instead of showing it as a date.
        EXPECT_FALSE(shipped.Text().contains(QStringLiteral("30.12.1899"))) << shipped.Text().toStdString();
    }
    f.SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitForBalances([&] { return !f.IsLoading(); }));
    EXPECT_EQ(f.CurrentOrg(), current);
}

TEST_F(settlements_ui_Balances, TheCardsCheckButtonOpensTheCheckOnItsCounterparty)
{
    // Of the 650 paid, 600 is joined to the contract, so 50 stays unbound; that is the sum the
    // check window has to show.
    const qint64 pay = Payment(true, A, Money(650));
    Join(pay, C1, Money(600));
    TMoneyOrgCardForm card;
    card.show();
    ASSERT_TRUE(card.SpButtonCheckPayTovar->isVisible());
    card.SetOrg(A);
    card.SpButtonCheckPayTovar->trigger();
    // The check window is created as a child of the card, which is how it is found here.
    auto *check = card.findChild<TCheckPayTovarForm *>();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(WaitForBalances([&] { return !check->IsOpening(); }));
    EXPECT_EQ(ComboID(check->EditOrg), A);
    ASSERT_TRUE(check->IsOpened());
    EXPECT_EQ(check->Model.CurrentID(), pay);
    EXPECT_EQ(check->LabBadSumma->text(), MoneyText(Money(50)));
    EXPECT_FALSE(check->NDel->isEnabled());
    check->SpButtonDo->trigger();
    ASSERT_TRUE(WaitForBalances([&] { return !check->IsOpening(); }));
    // The action joins the remaining 50, so the joins add up to 600 + 50 = 650 and the payment
    // drops out of the list.
    EXPECT_EQ(Value(QStringLiteral("select sum(summary) from in_payment_joins where id_in_payments = :p"), {pay}).toCurrency(), Money(650));
    EXPECT_TRUE(check->Model.Query.IsEmpty());
}

TEST_F(settlements_ui_Balances, SupplierListNewPresetsTheFilteredSupplierAndEditKeepsIt)
{
    TContractsInForm f;
    f.show();
    f.EditMinDate->SetDate(0);
    std::vector<std::tuple<bool, qint64, qint64>> calls;
    qint64 made = 0;
    // Takes the place of the contract editor. Id 0 asks for a new contract, so one is inserted for
    // B and its id returned; any other id comes back unchanged, as after an edit.
    f.EditContract = [&](bool editable, qint64 org, qint64 id) {
        calls.emplace_back(editable, org, id);
        if (id == 0)
            made = Contract(false, B, 2024, 2, 1, Money(10));
        return id == 0 ? made : id;
    };
    SetComboID(f.EditOrg, B);
    f.ActionInsert->trigger();
    ASSERT_TRUE(WaitForBalances([&] { return !f.IsLoading(); }));
    // The count is asserted first, because calls[0] must not be read from an empty vector.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(false, qint64(0), qint64(0))) << "a closed list hands over no supplier, but a chosen one locks it";
    ASSERT_TRUE(f.IsOpened()) << "the never-opened list opens with the new contract";
    EXPECT_EQ(f.Query.List.RecordCount(), 1);

    // The list is open by now and filtered by B, so this time the supplier is handed over, still
    // locked.
    f.ActionInsert->trigger();
    EXPECT_EQ(calls[1], std::make_tuple(false, B, qint64(0)));
    f.ActionEdit->trigger();
    EXPECT_EQ(calls[2], std::make_tuple(false, B, f.Query.CurrentID())) << "editing never frees the supplier";
    // Two insertions made two contracts; the edit added none.
    EXPECT_EQ(f.Query.List.RecordCount(), 2);
}

} // namespace
