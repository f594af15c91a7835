// The typical contracts' windows and the contract's services window offscreen,
// with pictures of the card "Типовой договор" and of the list with its service rows.
#include "AppIniFile.h"
#include "ContractPickersUnit.h"
#include "CustomIniFile.h"
#include "EditOrgsSpecSJUnit.h"
#include "EditOutOrgsContractTypesUnit.h"
#include "ModalSteps.h"
#include "RefCardHost.h"
#include "OrgsSpecSJUnit.h"
#include "PaymentFormsCommon.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RefDetailRows.h"
#include "RefFormRegistry.h"
#include "RegisterSettlementsUnit.h"
#include "SettlementsFixture.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimeEdit>

// Each test starts with two services and one group of contract types already inserted, and with a
// Qt dialog host installed for the reference forms.
class settlements_ui_TypicalContracts : public SettlementsTest
{
protected:
    // Ids the inserts in SetUp return. They are used as foreign keys by the tests' own inserts and
    // as the service chosen in the dialog.
    qint64 Pool = 0, Gym = 0, Group = 0;
    void SetUp() override
    {
        UsePrivateProgramFolder();
        SettlementsTest::SetUp();
        RegisterSettlementsWindows();
        // The host is set through a free function and not held by the fixture, so it would outlast
        // the test; TearDown therefore clears it before the base class tears down.
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
        Pool = Id(QStringLiteral("insert into service_jobs (name) values ('Бассейн') returning id"));
        Gym = Id(QStringLiteral("insert into service_jobs (name) values ('Тренажёрный зал') returning id"));
        Group = Id(QStringLiteral("insert into out_orgs_contract_types_gr (name) values ('Абонементы') returning id"));
    }
    void TearDown() override
    {
        SetRefDialogHost(nullptr);
        SettlementsTest::TearDown();
    }
};

// Walks one list form through its detail rows, its edit and delete commands and its saved
// splitter, then loads the card separately with a filled type and a bare one.
TEST_F(settlements_ui_TypicalContracts, ListShowsRowsAndTheCardKeepsItsRules)
{
    const qint64 month = Id(QStringLiteral("insert into out_orgs_contract_types (name, id_out_orgs_contract_types_gr, summary, days, visitors_count,"
                                           " max_sleep_days, time_start, time_end, iscommon) values ('Месяц безлимит', :g, 3500, 30, 30, 7,"
                                           " '08:00', '22:00', 1) returning id"),
                            {Group});
    // Only the name is given, so the times and the sleep limit have no entered values. This is the
    // type that must show an empty detail list and a blank card.
    const qint64 empty = Id(QStringLiteral("insert into out_orgs_contract_types (name) values ('Разовое посещение') returning id"));
    Exec(QStringLiteral("insert into out_orgs_ctypes_spec_sj (id_out_orgs_contract_types, id_service_jobs, price, quantity) values (:t, :s, 200, 12)"),
         {month, Pool});
    Exec(QStringLiteral("insert into out_orgs_ctypes_spec_sj (id_out_orgs_contract_types, id_service_jobs, price, quantity) values (:t, :s, 150, null)"),
         {month, Gym});
    // Owned by a pointer so that the test can destroy the form midway, before it reads the saved
    // splitter height.
    std::unique_ptr<tP2RefOutOrgsContractTypesForm> f(CreateRefForm<tP2RefOutOrgsContractTypesForm>(nullptr));
    f->show();
    f->resize(1100, 520);
    QCoreApplication::processEvents();
    ASSERT_NE(f->Rows->PanelDetail, nullptr);
    EXPECT_EQ(f->Rows->LabelDetail->text(), QStringLiteral("Типовая спецификация по услугам:"));
    ASSERT_TRUE(f->Table->LocateID(month));
    // Called directly after moving the cursor, so the detail rows belong to the located type
    // before they are counted: the two inserted above, one for each service.
    f->TableAfterScroll();
    EXPECT_EQ(f->TableDetail->RecordCount(), 2);
    EXPECT_EQ(f->Table->FieldByName(QStringLiteral("ISCOMMON"))->DisplayText(), QStringLiteral("V"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->grab().save(QDir::temp().filePath(QStringLiteral("vex_typical_contracts_list.png"))));

    // With the rows focused: "Изменить" on a type without rows asks for a new row; deleting
    // asks nothing.
    auto host = std::make_shared<TRecordingRefHost>();
    // The call hands back the host it replaces. The recording host only serves the empty type's
    // edit, and the earlier one is put back right after it.
    auto previous = SetRefDialogHost(host);
    ASSERT_TRUE(f->Table->LocateID(empty));
    f->TableAfterScroll();
    // Focus has to be in the detail grid before Update is called, since that is what directs the
    // command to the service rows instead of the contract type.
    f->Rows->GridDetail->setFocus();
    f->Rows->Update();
    // The whole list is compared, so exactly one dialog may be asked for, and it must be the
    // service row's dialog, not the type's card.
    EXPECT_EQ(host->Created, QStringList{QStringLiteral("TEditOrgsSpecSJForm")});
    SetRefDialogHost(previous);
    ASSERT_TRUE(f->Table->LocateID(month));
    f->TableAfterScroll();
    f->Rows->Delete();
    EXPECT_TRUE(port().Records(UiRecord::Confirm).isEmpty());
    // The month type had two rows, so one left means that a single row was deleted, and the empty
    // confirmation list above shows that no question came first.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_orgs_ctypes_spec_sj where id_out_orgs_contract_types = :t"), {month}).toInt64(), 1);

    // The rows' height is kept under the list's class.
    f->Rows->Splitter->setSizes({300, 130});
    // The form is destroyed before the setting is read, so the value must have been written by the
    // time it is gone.
    f.reset();
    // A missing entry reads as the default 0 and fails. The bound is 20 and not the requested 130
    // because a splitter fits the sizes it is given to its real height.
    EXPECT_GE(GetAppIniFile()->ReadInteger(QStringLiteral("tP2RefOutOrgsContractTypesForm"), QStringLiteral("splitter"), 0), 20);

    // The card: an unticked start shows 00:00; typing a time ticks the box.
    TEditOutOrgsContractTypesForm card;
    card.resize(460, 420);
    // One element and one card are reused for month, empty and month again, so each load also has
    // to overwrite what the previous type left in the controls.
    Tp2RefElementOutOrgsContractTypes e;
    e.SetIDInt(month);
    e.OnGetValues(&card);
    EXPECT_TRUE(card.StartTime.Check->isChecked());
    EXPECT_EQ(card.StartTime.Edit->time(), QTime(8, 0));
    EXPECT_EQ(card.findChild<QLineEdit *>(QStringLiteral("EditMaxSleepDays"))->text(), QStringLiteral("7"));
    e.SetIDInt(empty);
    e.OnGetValues(&card);
    EXPECT_FALSE(card.StartTime.Check->isChecked());
    EXPECT_EQ(card.StartTime.Edit->time(), QTime(0, 0));
    // The previous load put 7 here; a null limit must clear the field, not leave the old number or
    // show 0.
    EXPECT_EQ(card.findChild<QLineEdit *>(QStringLiteral("EditMaxSleepDays"))->text(), QString());
    card.EndTime.Edit->setTime(QTime(21, 0));
    EXPECT_TRUE(card.EndTime.Check->isChecked());
    // Loads the filled type again, so the picture does not show the bare type with the 21:00 typed
    // above.
    e.SetIDInt(month);
    e.OnGetValues(&card);
    card.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(card.grab().save(QDir::temp().filePath(QStringLiteral("vex_typical_contract_card.png"))));
}

// Covers the reuse of the single window, the edit command on an empty list and the way zeros typed
// in the dialog are stored.
TEST_F(settlements_ui_TypicalContracts, SpecificationWindowEditsAnEmptyListAsNew)
{
    TOrgsSpecSJForm *f = ShowOrgsSpecSJ(C1);
    ASSERT_NE(f, nullptr);
    // The second call returns the same window but moves it to the other contract; the title and
    // the saved row below are checked against C2.
    EXPECT_EQ(ShowOrgsSpecSJ(C2), f) << "one window at a time";
    // Opening goes on after the call returns, so the title and the list can be checked only once
    // IsOpening turns false.
    WaitPaymentQuery([f] { return f->IsOpening(); });
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Спецификация: A (покупатель)"));
    ASSERT_TRUE(f->IsOpened());
    EXPECT_TRUE(f->Spec.List.IsEmpty());
    // The step is set up before the action is triggered, because it has to act on the dialog while
    // that is open.
    OnModal<TEditOrgsSpecSJForm>([&](TEditOrgsSpecSJForm *d) {
        // Zero means no service is chosen yet: with no row to edit, the command has opened the
        // dialog for a new one.
        EXPECT_EQ(d->GetID_SERVICE_JOBS(), 0);
        d->SetID_SERVICE_JOBS(Pool);
        d->EditPrice->setText(QStringLiteral("0"));
        d->EditQuantity->setText(QStringLiteral("0"));
        d->accept();
    });
    f->ActionEdit->trigger();
    // Accepting the dialog makes the window load its list again, so the new row is looked for only
    // after that load ends.
    WaitPaymentQuery([f] { return f->IsOpening(); });
    ASSERT_EQ(f->Spec.List.RecordCount(), 1);
    const qint64 row = f->Spec.CurrentID();
    EXPECT_EQ(Value(QStringLiteral("select id_out_orgs_contracts from out_orgs_spec_sj where id = :id"), {row}).toInt64(), C2);
    // The 0 typed as quantity is stored as null, not as zero.
    EXPECT_TRUE(Value(QStringLiteral("select quantity from out_orgs_spec_sj where id = :id"), {row}).isNull());
    EXPECT_TRUE(f->FindRecord(QStringLiteral("NAME"), QStringLiteral("Бассейн")));
    delete f;
    EXPECT_EQ(TOrgsSpecSJForm::Instance(), nullptr);
}
