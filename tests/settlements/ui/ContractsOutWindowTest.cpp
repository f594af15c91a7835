// The client contracts journal as a window: the list, totals, freezes and goods and service lists of a
// loaded journal, "Оплата" through the payment routine, the typical-contract tree mirrored with
// its field, the clients book's way in (client filter, then load), and one screenshot.
#include "ContractsJournalFixture.h"
#include "AppIniFile.h"
#include "ColorBox.h"
#include "ContractColorsPage.h"
#include "ContractsOutUnit.h"
#include "DateEdit.h"
#include "EditOutOrgsSleepUnit.h"
#include "KnownForms.h"
#include "PaymentFormsCommon.h"
#include "RegisterSettlementsUnit.h"
#include "SelectContractOutUnit.h"
#include "ShowColumnProperties.h"
#include "TestDirs.h"
#include "TreeViewHelper.h"
#include "ZVCurrencyLabel.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the contracts journal, the contract chooser and the freeze dialog as real widgets over
// rows that the tests insert through the ContractsJournalTest helpers. A load goes on while events
// are processed, so a test opens a window, waits until IsRunning turns false and only then reads
// lists and labels. Payments go through the EditPayment hook, which a test replaces with its own
// function. Colour settings travel through the program's ini file, the one state that windows
// created one after another share here.
class settlements_ContractsOutWindow : public ContractsJournalTest
{
protected:
    void SetUp() override
    {
        ContractsJournalTest::SetUp();
        RegisterSettlementsWindows();
    }
    static void Settle(TContractsOutForm *f)
    {
        // Pumps events until the load ends or 20 seconds pass. A timeout is not reported here; it
        // shows up in the caller's next checks. The last processEvents delivers what was queued as
        // the load ended.
        QElapsedTimer t;
        t.start();
        while (f->IsRunning() && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    }
    static QString ScreenshotPath(const QString &name)
    {
        // VEX_SCREENSHOT_DIR overrides the default folder beside the test binaries. The folder is
        // created first, because saving an image does not create missing directories.
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = vex::test::BinaryDir(u"/screenshots");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }
};

TEST_F(settlements_ContractsOutWindow, LoadsWithTotalsPanelsAndPaysTheBalance)
{
    const qint64 client = Org(QStringLiteral("Смирнова Ольга"));
    const qint64 type = Id(QStringLiteral("insert into out_orgs_contract_types (name, max_sleep_days) values ('Абонемент 3 мес.', 20) returning id"));
    const qint64 other = Id(QStringLiteral("insert into out_orgs_contract_types (name) values ('Разовое посещение') returning id"));
    Id(QStringLiteral("insert into out_orgs_contract_types (name) values ('Годовой') returning id"));
    // The day fields are offsets from today: this contract began 30 days ago and its payment is
    // due in 10 days. Of the three contracts it alone is given a deadline.
    const qint64 k = Contract({.Org = client, .StartDays = -30, .Term = 90, .Sum = 9000, .Visits = 24, .DeadlineDays = 10, .Type = type,
                               .Number = QStringLiteral("А-17")});
    const qint64 k2 = Contract({.Org = A, .Sum = 1500, .Visits = 1, .Type = other, .Number = QStringLiteral("Р-3")});
    Contract({.Org = B, .EndDays = -3, .Sum = 4000, .Number = QStringLiteral("Б-1")});
    // The payment is joined in full to this contract, which leaves 9000 - 3000 = 6000 to pay.
    Join(Payment(true, client, Money(3000)), k, Money(3000));
    Freeze(k, -10, 5);
    Freeze(k, 2, 3);
    for (int i = 1; i <= 6; ++i)
        Visit(client, -25 + i);
    // Three of the 8 pool visits are used, so the row has 5 left; the sauna row below is used up
    // with 2 of 2.
    const qint64 pool = ServiceRow(k, Service(QStringLiteral("Бассейн")), 8, 500);
    UseServiceRow(client, pool, 3);
    const qint64 sauna = ServiceRow(k, Service(QStringLiteral("Сауна")), 2, 700);
    UseServiceRow(client, sauna, 2);
    GoodsRow(k, QStringLiteral("4607001234567"));

    auto *f = new TContractsOutForm;
    f->resize(1300, 760);
    f->show();
    // The lower date is set to 0 so that it cannot cut off the contract that began 30 days ago.
    f->EditMindate->SetDate(0);
    // The second argument names the contract that should be current once the list is loaded; later
    // calls pass 0 and ask for no particular row.
    f->Open(true, k);
    Settle(f);
    ASSERT_TRUE(f->Journal.List.Active());
    EXPECT_EQ(f->Journal.List.RecordCount(), 3);
    EXPECT_EQ(f->Journal.CurrentID(), k);
    EXPECT_EQ(f->PageControl->tabText(f->PageControl->currentIndex()), QStringLiteral("Данные"));
    // 9000 + 1500 + 4000 = 14500 in contracts; less the 3000 paid, 11500 remains.
    EXPECT_EQ(f->LabSummary->Value(), 14500.0);
    EXPECT_EQ(f->LabSummaryPay->Value(), 3000.0);
    EXPECT_EQ(f->LabSummaryBalance->Value(), 11500.0);
    // The overdue sum is 1500 + 4000 = 5500, from the two contracts without a deadline.
    EXPECT_EQ(f->LabSummaryExpired->Value(), 5500.0) << "empty deadlines are overdue; the open balance due in 10 days is not";
    // The freeze panel and the service page of the current contract.
    EXPECT_TRUE(f->Freezes.List.Active());
    EXPECT_EQ(f->Freezes.List.RecordCount(), 2);
    // The freezes of 5 and 3 days add up to 8. The type allows 20, so 12 are left and another
    // freeze can be added.
    EXPECT_EQ(f->LabDaysCount->text(), QStringLiteral("8"));
    EXPECT_EQ(f->LabDaysMax->text(), QStringLiteral("20"));
    EXPECT_EQ(f->LabDaysRest->text(), QStringLiteral("12"));
    EXPECT_TRUE(f->ActionAddSleep->isEnabled());
    EXPECT_FALSE(f->ActionEditSleep->isVisible());
    ASSERT_TRUE(f->Journal.SpecSJ.List.Active());
    EXPECT_EQ(f->Journal.SpecSJ.List.RecordCount(), 2);
    EXPECT_TRUE(f->ActionAddSpec->isEnabled());
    EXPECT_FALSE(f->ActionServiceJobs->isVisible()) << "no service-job journal is registered";

    // The screenshot shows the goods page's neighbour: the services page with a used-up row.
    f->Journal.SpecSJ.List.Locate(QStringLiteral("ID"), Variant(pool));
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(ScreenshotPath(QStringLiteral("settlements_contracts_journal.png"))));
    f->PageControlBottom->setCurrentIndex(1);
    QApplication::processEvents();
    // Turning to the goods page opens its list and closes the service list, which was active until
    // then.
    ASSERT_TRUE(f->Journal.SpecGoods.Active());
    EXPECT_EQ(f->Journal.SpecGoods.RecordCount(), 1);
    EXPECT_FALSE(f->Journal.SpecSJ.List.Active());
    EXPECT_TRUE(f->grab().save(ScreenshotPath(QStringLiteral("settlements_contracts_journal_goods.png"))));

    // "Оплата": kind 2, the contract, its counterparty and its balance; the list reloads on it.
    struct Call
    {
        int kind = -1;
        qint64 org = 0, doc = 0;
        Currency sum;
    } call;
    // Takes the place of the payment editor. It records the arguments, then really inserts and
    // joins a payment, so the reload that follows finds the contract paid, and it returns the id
    // of that payment.
    f->EditPayment = [&](int kind, qint64 org, qint64, qint64 doc, Currency sum) {
        call = {kind, org, doc, sum};
        const qint64 p = Payment(true, org, sum);
        Join(p, doc, sum);
        return p;
    };
    f->ActionPay->trigger();
    Settle(f);
    EXPECT_EQ(call.kind, 2);
    EXPECT_EQ(call.org, client);
    EXPECT_EQ(call.doc, k);
    // The proposed sum is the current contract's balance, 9000 - 3000 = 6000, not the balance of
    // the whole list. Once it is paid, the paid total becomes 3000 + 6000 = 9000.
    EXPECT_EQ(call.sum, Money(6000));
    EXPECT_EQ(f->Journal.CurrentID(), k);
    EXPECT_EQ(f->Journal.Current("SUMMARY_BALANCE").toCurrency(), Currency());
    EXPECT_EQ(f->LabSummaryPay->Value(), 9000.0);
    // Earlier alerts are dropped so that the comparison sees only the warning of this second
    // attempt, made on a balance of zero.
    port().Clear();
    f->ActionPay->trigger();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Остаток уже оплачен")});

    // The tree and the typical-contract field mirror each other.
    TTreeViewHelper *tree = f->ContractTypesTree;
    ASSERT_NE(tree, nullptr);
    // Ticked as the user ticks them.
    tree->Model()->UserSetCheck(tree->FindNode(type, false), true);
    // A single ticked node is carried over into the field.
    EXPECT_EQ(ComboID(f->EditContractType), type);
    tree->Model()->UserSetCheck(tree->FindNode(other, false), true);
    EXPECT_EQ(ComboID(f->EditContractType), 0) << "two ticked nodes clear the field";
    f->Open(true, 0);
    Settle(f);
    EXPECT_EQ(f->Journal.List.RecordCount(), 2) << "filtered by both ticked types";
    SetComboID(f->EditContractType, other);
    // A choice in the field replaces the ticks in the tree: of the two ticked types only the
    // chosen one remains.
    EXPECT_EQ(tree->GetCheckedIDsArr(), TInt64DynArray{other});
    f->Open(true, 0);
    Settle(f);
    EXPECT_EQ(f->Journal.List.RecordCount(), 1);
    EXPECT_EQ(f->Journal.CurrentID(), k2);
    // Clearing the field unticks its single node, as in the other filter windows.
    SetComboID(f->EditContractType, 0);
    EXPECT_TRUE(tree->GetCheckedIDsArr().isEmpty());
    f->close();
    QApplication::processEvents();
}

TEST_F(settlements_ContractsOutWindow, TheClientsBookOpensItOnTheClient)
{
    const qint64 client = Org(QStringLiteral("Кузнецов Иван"));
    const qint64 mine = Contract({.Org = client, .Number = QStringLiteral("К-1")});
    Contract({.Org = A, .Number = QStringLiteral("А-1")});
    // What the clients book's "Договоры" does: the known form, its client, then a load.
    QWidget *w = CreateKnownForm(QStringLiteral("TContractsOutForm"));
    ASSERT_NE(w, nullptr);
    // The caller knows the window only through these two interfaces. Neither is reached from
    // QWidget by a static conversion, so dynamic_cast finds them in the actual object and gives
    // null if one is not implemented.
    auto *org = dynamic_cast<IInterfaceIDOrg *>(w);
    auto *open = dynamic_cast<IInterfaceOpen *>(w);
    ASSERT_TRUE(org && open);
    // The client has to be set before Open, because the load applies the filter as it stands then.
    // Of the two contracts only this client's is listed.
    org->SetIDORG(client);
    open->Open(0, 0);
    auto *f = qobject_cast<TContractsOutForm *>(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Договоры с клиентами "));
    Settle(f);
    ASSERT_TRUE(open->IsOpened());
    EXPECT_EQ(f->Journal.List.RecordCount(), 1);
    EXPECT_EQ(f->Journal.CurrentID(), mine);
    EXPECT_EQ(org->GetIDORG(), client);
    delete w;
}

TEST_F(settlements_ContractsOutWindow, ChooserButtons)
{
    const qint64 k = Contract({.Org = A, .Number = QStringLiteral("1")});
    const qint64 row = ServiceRow(k, Service(QStringLiteral("Массаж")), 4, 1200);
    Contract({.Org = A, .Number = QStringLiteral("2")});
    // Both passes share the same presets and load and differ only in the button pressed. The form
    // is returned alive, since its result and choice are read after the click; the caller deletes
    // it.
    auto run = [&](const char *button) {
        auto *form = new TSelectContractOutForm;
        // The contract and its service row are given before Open, so the load can make both of
        // them current.
        form->Chooser.ID = k;
        form->Chooser.ID_SpecSJ = row;
        form->SetID_ORG(A);
        form->EditMindate->SetDate(0);
        form->show();
        form->Open();
        QElapsedTimer t;
        t.start();
        while (form->IsRunning() && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        EXPECT_EQ(form->Chooser.List.RecordCount(), 2);
        EXPECT_EQ(form->Chooser.SpecSJ.CurrentID(), row) << "the preset row is current";
        form->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        return form;
    };
    TSelectContractOutForm *no = run("ButtonNo");
    // Declining has a result code of its own, which a caller can tell from Accepted, and the
    // client stays set.
    EXPECT_EQ(no->result(), TSelectContractOutForm::ResultNo);
    EXPECT_EQ(no->ID_ORG(), A);
    delete no;
    TSelectContractOutForm *ok = run("ButtonOk");
    EXPECT_EQ(ok->result(), int(QDialog::Accepted));
    EXPECT_EQ(ok->Chooser.ID, k);
    EXPECT_EQ(ok->Chooser.ID_SpecSJ, row);
    // The price is that of the chosen service row, 1200.
    EXPECT_EQ(ok->Price(), Money(1200));
    delete ok;
}

TEST_F(settlements_ContractsOutWindow, FreezeDialogCouplesDaysAndEndDateWithinItsMaximum)
{
    TEditOutOrgsSleepForm dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Заморозка договора:"));
    EXPECT_EQ(dlg.Date(), Today);
    EXPECT_EQ(dlg.Days(), 1);
    dlg.SetDays(10);
    // Both the first and the last day count, so 10 days from today end on today + 9. In the other
    // direction an end on today + 4 gives 5 days.
    EXPECT_EQ(dlg.EditMaxDate->Date(), Today + 9);
    dlg.EditMaxDate->SetDate(Today + 4);
    EXPECT_EQ(dlg.Days(), 5);
    dlg.EditMaxDate->SetDate(Today - 1);
    EXPECT_EQ(dlg.Days(), 0) << "an end before the start gives no days";
    dlg.SetMaxDays(5);
    // Days stood at 0 before this, so the 5 read below is the input of 9 cut to the maximum; the
    // end date follows the cut value to today + 4.
    dlg.EditDays->setValue(9);
    EXPECT_EQ(dlg.Days(), 5) << "input above the limit left is refused";
    EXPECT_EQ(dlg.EditMaxDate->Date(), Today + 4);
}

} // namespace

namespace {
// The font colour of the grid's rule of that name (clDefault when there is none).
TColor ruleFont(TzvDBGrid *g, const QString &name)
{
    // Names and Colors share one index, so the rule is found by its name wherever it stands in the
    // list.
    const TShowColumnProperties *rules = g->ShowColumnProperties();
    for (int i = 0; i < rules->Count(); ++i)
        if (rules->Names(i) == name)
            return rules->Colors(i);
    return clDefault;
}

QStringList contractColorsSection()
{
    QStringList out;
    for (const char *key : {"activecolor", "activecolorbg", "activebold", "activefields", "notactivecolor", "notactivecolorbg",
                            "notactivebold", "notactivefields"})
        out << GetAppIniFile()->ReadString(QStringLiteral("contract_colors"), QLatin1String(key), QStringLiteral("<none>"));
    return out;
}
} // namespace

TEST_F(settlements_ContractsOutWindow, ColourBoxesRoundTripAndTheChooserNeverWrites)
{
    Contract({.Org = A, .Number = QStringLiteral("1")});
    // This form must be built while no contract colours are saved, since a saved section would
    // replace the design values checked below.
    auto *f = new TContractsOutForm;
    TContractColorsPage *p = f->ColorsPage;
    ASSERT_NE(p, nullptr);
    // the design values: none, none, gray, none
    EXPECT_EQ(p->EditActiveColor->Selected(), clNone);
    EXPECT_EQ(p->EditActiveColorBG->Selected(), clNone);
    EXPECT_EQ(p->EditNotActiveColor->Selected(), clGray);
    EXPECT_EQ(p->EditNotActiveColorBG->Selected(), clNone);
    // The four colours all differ, so two boxes swapped on writing or reading would be noticed.
    p->EditActiveColor->SetSelected(clRed);
    p->EditActiveColorBG->SetSelected(clYellow);
    p->EditNotActiveColor->SetSelected(clBlue);
    p->EditNotActiveColorBG->SetSelected(clAqua);
    p->EditActiveFields->setText(QStringLiteral("NUMBER_DOC"));
    p->CheckNotActiveBold->setChecked(true);
    p->Button1->click();
    // The first four entries belong to active contracts, the last four to the others. Bold is
    // stored as 0 or 1, and the untouched field list is written as an empty text, not left out.
    const QStringList written{QString::number(clRed), QString::number(clYellow), QStringLiteral("0"), QStringLiteral("NUMBER_DOC"),
                              QString::number(clBlue), QString::number(clAqua), QStringLiteral("1"), QString()};
    EXPECT_EQ(contractColorsSection(), written);
    EXPECT_EQ(ruleFont(f->Grid, QStringLiteral("Active")), clRed);
    EXPECT_EQ(ruleFont(f->Grid, QStringLiteral("NotActive")), clBlue);
    // The first journal is gone before the next is created, so the colours found there can only
    // come from the saved settings.
    delete f;

    // a new journal reads them back
    f = new TContractsOutForm;
    EXPECT_EQ(f->ColorsPage->EditActiveColor->Selected(), clRed);
    EXPECT_EQ(f->ColorsPage->EditActiveColorBG->Selected(), clYellow);
    EXPECT_EQ(f->ColorsPage->EditNotActiveColor->Selected(), clBlue);
    EXPECT_EQ(f->ColorsPage->EditNotActiveColorBG->Selected(), clAqua);
    delete f;

    // the chooser shows the same page, and its "Принять" recolours its own list only
    const QStringList before = contractColorsSection();
    auto *c = new TSelectContractOutForm;
    ASSERT_NE(c->ColorsPage, nullptr);
    EXPECT_FALSE(c->ColorsPage->Writes());
    EXPECT_EQ(c->ColorsPage->EditActiveColor->Selected(), clRed);
    EXPECT_EQ(ruleFont(c->Grid, QStringLiteral("Active")), clRed);
    // Green differs from the saved red, so a write by the chooser would show up in the comparison
    // with the section taken before.
    c->ColorsPage->EditActiveColor->SetSelected(clGreen);
    c->ColorsPage->Button1->click();
    EXPECT_EQ(ruleFont(c->Grid, QStringLiteral("Active")), clGreen);
    EXPECT_EQ(contractColorsSection(), before);
    delete c;
    // Compared once more after the deletion, because the window could also write its settings
    // while being destroyed.
    EXPECT_EQ(contractColorsSection(), before);
}
