// The contacts journal offscreen: the menu items, the client list's "Контакты", the colour
// page, the editors, and a picture of a month of contacts.
#include "ClubBooksFixture.h"

#include "AppIniFile.h"
#include "ContactsUnit.h"
#include "CustomIniFile.h"
#include "DateEdit.h"
#include "EditContactUnit.h"
#include "ModalSteps.h"
#include "MyDBIniFile.h"
#include "PaymentFormsCommon.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RefFormRegistry.h"
#include "RegisterClientsUnit.h"
#include "RegisterSettlementsUnit.h"
#include "p2RefClubMansUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

// Blocks until the form's background query ends, polling IsRunning through WaitPaymentQuery. Call
// it after every action that reopens the journal and before reading Journal.TaThis. The lambda
// holds the bare pointer, so the form must stay alive during the wait.
void WaitLoaded(TContactsForm *f)
{
    WaitPaymentQuery([f] { return f->IsRunning(); });
}

// Finds journals among the application's top-level widgets, so one embedded in another window
// would not be listed. Comparing the lists taken before and after an action shows which window
// that action opened.
QList<TContactsForm *> Journals()
{
    QList<TContactsForm *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TContactsForm *>(w))
            r << f;
    return r;
}

} // namespace

class clients_ui_Contacts : public ClubBooksTest
{
protected:
    // Id of the agent row inserted by SetUp. Client and Contact write it into their rows, so both
    // depend on SetUp having run.
    qint64 Manager = 0;
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ClubBooksTest::SetUp();
        RegisterSettlementsWindows();
        RegisterClients();
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
        Manager = Id(QStringLiteral("insert into orgs (name, is_agent) values ('Соколова Анна', 1) returning id"));
    }
    // Adds a client tied to Manager, with a fixed mobile number that the editor test later looks
    // for among the telephones.
    qint64 Client(const QString &name)
    {
        return Id(QStringLiteral("insert into orgs (name, is_out_orgs, id_manager, telephone_mobile) values (:n, 1, :m, '+7 912 000-00-01') returning id"),
                  {name, Manager});
    }
    // Adds a contact on the given day of March 2024. The hour is stored as a fraction of a day, so
    // 12 becomes 0.5; 0 stores a null time, which means midnight cannot be expressed here.
    qint64 Contact(qint64 org, int day, const QString &info, double hour = 0)
    {
        return Id(QStringLiteral("insert into contacts (date_doc, time_doc, id_orgs, id_manager, info) values (:d, :t, :o, :m, :i) returning id"),
                  {Variant::fromDateTime(dt::EncodeDate(2024, 3, day)), hour ? Variant::fromDateTime(hour / 24) : Variant::null(), org, Manager, info});
    }
};

TEST_F(clients_ui_Contacts, ClientListOpensTheJournalOnItsClient)
{
    const qint64 ivanov = Client(QStringLiteral("Иванов Иван"));
    const qint64 petrov = Client(QStringLiteral("Петров Пётр"));
    const qint64 a = Contact(ivanov, 1, QStringLiteral("звонок"));
    Contact(petrov, 2, QStringLiteral("встреча"));
    // The contacts_check row shares the contact's id, and this is what makes IsDone true below.
    // The other client's contact gets no such row.
    Exec(QStringLiteral("insert into contacts_check (id, info_result) values (:id, 'ок')"), {a});
    std::unique_ptr<tP2RefClubMansForm> list(CreateRefForm<tP2RefClubMansForm>(nullptr));
    list->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->ActionContacts->isVisible());
    ASSERT_TRUE(list->Table->LocateID(ivanov));
    // Taken before the trigger, so that a journal already open is not mistaken for the new one.
    const QList<TContactsForm *> before = Journals();
    list->ActionContacts->trigger();
    TContactsForm *f = nullptr;
    for (TContactsForm *j : Journals())
        if (!before.contains(j))
            f = j;
    ASSERT_NE(f, nullptr);
    WaitLoaded(f);
    EXPECT_EQ(f->GetIDORG(), ivanov);
    // Every status and a zero start date are needed here: the client's only contact is already
    // done, and a filter on open contacts would hide it.
    EXPECT_EQ(f->EditStatus->currentText(), QStringLiteral("Все"));
    EXPECT_EQ(f->EditMindate->Date(), 0.0);
    ASSERT_TRUE(f->Journal.TaThis.Active());
    EXPECT_EQ(f->Journal.TaThis.RecordCount(), 1);
    EXPECT_EQ(f->Journal.CurrentID(), a);
    EXPECT_TRUE(f->Journal.IsDone());

    // The colour page's "Принять" writes the section and repaints with the new rule.
    f->EditNotActiveColor->setText(QString::number(0x0000FF));
    f->CheckNotActiveBold->setChecked(true);
    f->findChild<QPushButton *>(QStringLiteral("ButtonApplyColors"))->click();
    // The fallbacks 0 and false differ from the expected values, so a key that was never written
    // fails the check.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("contact_colors"), QStringLiteral("notactivecolor"), 0), 0x0000FF);
    EXPECT_TRUE(GetAppIniFile()->ReadBool(QStringLiteral("contact_colors"), QStringLiteral("notactivebold"), false));
    CellFont font;
    TColor bg = 0;
    // The grid's handler is called directly, without waiting for a repaint. The current row is the
    // done contact, so the "not active" colour and bold face must apply to it.
    f->Grid->OnGetCellParams(f->Grid, f->Journal.TaThis.FieldByName(QStringLiteral("INFO")), font, bg, false);
    EXPECT_EQ(font.Color, TColor(0x0000FF));
    EXPECT_TRUE(font.Font.bold());
    delete f;
}

TEST_F(clients_ui_Contacts, EditorTakesTheClientsManagerAndTelephones)
{
    const qint64 ivanov = Client(QStringLiteral("Иванов Иван"));
    TEditContactForm dlg(nullptr, true);
    // The dialog is never shown, so isVisible would be false whatever the flag; isVisibleTo asks
    // whether the box would appear along with the dialog. The form built without arguments below
    // must keep it hidden.
    EXPECT_TRUE(dlg.CheckCloseOld->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.CheckTimeDoc->isChecked());
    SetBoundID(dlg.EditOrg, ivanov);
    if (BoundID(dlg.EditManager) == 0) // the bound field reports the choice asynchronously on some styles
        QCoreApplication::processEvents();
    EXPECT_EQ(BoundID(dlg.EditManager), Manager);
    EXPECT_TRUE(dlg.MemoPhones->toPlainText().contains(QStringLiteral("+7 912 000-00-01")));
    // The box was checked to be clear above, so the tick found next comes from entering a time.
    dlg.EditTimeDoc->setTime(QTime(10, 30));
    EXPECT_TRUE(dlg.CheckTimeDoc->isChecked());
    TEditContactForm plain;
    EXPECT_FALSE(plain.CheckCloseOld->isVisibleTo(&plain));
}

TEST_F(clients_ui_Contacts, MonthOfContactsPicture)
{
    const char *names[] = {"Иванов Иван", "Петрова Мария", "Смирнов Алексей", "Кузнецова Ольга", "Васильев Дмитрий", "Морозова Елена"};
    const char *texts[] = {"звонок: продление абонемента", "напомнить о заморозке", "пригласить на пробное занятие",
                           "уточнить расписание", "поздравить с днём рождения", "обсудить персональные тренировки"};
    QList<qint64> clients;
    for (const char *n : names)
        clients << Client(QString::fromUtf8(n));
    // Odd days 1 to 27 give 14 contacts. Day 9, for instance, takes client and text 9 % 6 = 3 and
    // hour 9 + 9 % 8 = 10. The six contacts before day 12 are marked done, so the picture shows
    // both states.
    for (int day = 1; day <= 28; day += 2) {
        const qint64 id = Contact(clients[day % 6], day, QString::fromUtf8(texts[day % 6]), 9 + day % 8);
        if (day < 12)
            Exec(QStringLiteral("insert into contacts_check (id, info_result) values (:id, 'выполнено')"), {id});
    }
    // The colours are stored before the form is created, so it can pick them up from the start.
    GetAppIniFile()->WriteInteger(QStringLiteral("contact_colors"), QStringLiteral("notactivecolor"), 0x808080);
    GetAppIniFile()->WriteInteger(QStringLiteral("contact_colors"), QStringLiteral("activecolorbg"), 0xE0FFE0);
    auto *f = new TContactsForm;
    f->resize(1280, 560);
    f->show();
    // Index 0 stands for every status; the count of 14 below includes the six done contacts.
    f->EditStatus->setCurrentIndex(0);
    f->EditMindate->SetDate(dt::EncodeDate(2024, 3, 1));
    f->EditMaxDate->SetDate(dt::EncodeDate(2024, 3, 31));
    f->ActionOpen->trigger();
    WaitLoaded(f);
    EXPECT_EQ(f->Journal.TaThis.RecordCount(), 14);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->grab().save(QDir::temp().filePath(QStringLiteral("vex_contacts_journal.png"))));
    delete f;
}

TEST_F(clients_ui_Contacts, ForbiddenDateBlocksEditingAndDeletingAndTheClientFilterToggles)
{
    // The limit falls between the two contacts: the one of 1 March is locked, the one of 8 March
    // is not.
    dm()->Ini()->SetMinDateDocsEdit(dt::EncodeDate(2024, 3, 5));
    UserProgram()->SetUserLevel(5); // not an administrator
    const qint64 ivanov = Client(QStringLiteral("Иванов Иван"));
    const qint64 old = Contact(ivanov, 1, QStringLiteral("звонок"));
    Contact(Client(QStringLiteral("Петров Пётр")), 8, QStringLiteral("встреча"));
    auto *f = new TContactsForm;
    f->show();
    f->EditMindate->SetDate(0);
    f->ActionOpen->trigger();
    WaitLoaded(f);
    ASSERT_EQ(f->Journal.TaThis.RecordCount(), 2);
    // Delete, edit and the filter act on the current row, so the locked contact has to be the one
    // selected.
    ASSERT_TRUE(f->Journal.TaThis.Locate(QStringLiteral("ID"), Variant(old)));
    // Empties the recorded prompts, so a confirmation found below can only come from the delete.
    port().Clear();
    f->ActionDelete->trigger();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from contacts where id = :id"), {old}), 1);
    EXPECT_TRUE(port().Records(UiRecord::Confirm).isEmpty()) << "the date check comes before the question";
    // Starts as true, so the check also fails if the dialog never opens.
    bool okEnabled = true;
    // Must be set up before the edit action, whose modal dialog would otherwise wait for a user.
    // The step notes the button's state and closes the dialog.
    OnModal<TEditContactForm>([&](TEditContactForm *d) {
        okEnabled = d->ButtonOk->isEnabled();
        d->reject();
    });
    f->ActionEdit->trigger();
    EXPECT_FALSE(okEnabled);
    // Calling accept directly bypasses the disabled button, so this checks that the editor itself
    // refuses a locked date.
    TEditContactForm editor;
    editor.SetValues(f->Journal.CurrentValues());
    editor.accept();
    EXPECT_NE(editor.result(), int(QDialog::Accepted));

    // "Фильтр": on, the row's client with every status; off, open contacts again.
    f->ActionFilter->trigger();
    WaitLoaded(f);
    EXPECT_TRUE(f->ActionFilter->isChecked());
    EXPECT_EQ(f->GetIDORG(), ivanov);
    EXPECT_EQ(f->EditStatus->currentIndex(), 0);
    // Only the selected client's contact is left of the two.
    EXPECT_EQ(f->Journal.TaThis.RecordCount(), 1);
    f->ActionFilter->trigger();
    WaitLoaded(f);
    EXPECT_FALSE(f->ActionFilter->isChecked());
    EXPECT_EQ(f->GetIDORG(), 0);
    EXPECT_EQ(f->EditStatus->currentIndex(), 1);
    delete f;
    UserProgram()->SetUserLevel(0);
}
