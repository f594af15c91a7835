// The ledger windows offscreen: an operation chosen from a type, a sum typed and saved, then
// opened from the journal through IInterfaceID; the journal as a chooser; a picture of an
// operation of four postings; the main window's ledger actions following the rights.
#include "LedgerFixture.h"

#include "AccOperJournalUnit.h"
#include "AccOperUnit.h"
#include "RefCardForm.h"
#include "zvComboEdit.h"
#include "DateEdit.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "PrivateProgramFolder.h"
#include "AppIniFile.h"
#include "RegisterLedgerUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Pumps the event loop instead of sleeping, because queued calls and timers on this thread would
// otherwise not run. The condition is tested once more after the loop, so one that turns true in
// the last pass still counts, and a timeout comes back as false for the caller to check.
bool WaitFor(const std::function<bool()> &cond, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

// Reads the type back after setting it, which fails if the combo has no such entry. The assertion
// leaves only this helper, so callers still check the number of postings themselves.
void ChooseType(TAccOperForm &f, qint64 type)
{
    SetBoundID(f.EditOperType, type);
    ASSERT_EQ(BoundID(f.EditOperType), type);
}

// Writes to whatever posting is current in the table, so the caller must place the cursor first.
// Post ends the edit that Edit began.
void TypeSum(TAccOperForm &f, Currency sum)
{
    f.Doc.TaThis.Edit();
    f.Doc.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(sum);
    f.Doc.TaThis.Post();
}

} // namespace

class settlements_ui_Ledger : public LedgerTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        LedgerTest::SetUp();
    }
    void TearDown() override
    {
        // Deleting one window may take another with it. A QPointer then turns null and the later
        // delete does nothing, where a plain pointer would dangle.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TAccOperForm *>(w) || qobject_cast<TAccOperJournalForm *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        LedgerTest::TearDown();
    }
};

TEST_F(settlements_ui_Ledger, AnOperationFromATypeIsSavedAndOpenedFromTheJournal)
{
    const qint64 type = OperType(1);
    // One template row from account 50 to account 60.1 without a sum. Choosing the type must turn
    // it into exactly one posting, whose sum is then typed.
    TemplateRow(type, 1, A50, QString(), A601, QString(), Currency());
    auto *f = new TAccOperForm;
    f->show();
    ChooseType(*f, type);
    ASSERT_EQ(f->Doc.TaThis.RecordCount(), 1);
    TypeSum(*f, Money(150));
    EXPECT_TRUE(f->Doc.DocIsChanged);
    f->EditIDDoc->setText(QStringLiteral("Тест-7"));
    f->ActionSaveDoc->trigger();
    // The ID stays 0 when saving fails, and the collected error alerts are then printed with the
    // failure.
    ASSERT_NE(f->Doc.ID, 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    const qint64 id = f->Doc.ID;
    // Reads the database itself, with the number in the condition, so both the sum and the number
    // are shown to have been stored.
    EXPECT_EQ(Value(QStringLiteral("select summary from oper where id = :id and id_doc = 'Тест-7'"), {id}).toCurrency(), Money(150));
    EXPECT_FALSE(f->EditOperType->isEnabled());
    EXPECT_TRUE(f->ActionDeleteDoc->isEnabled());
    // The first form must go before the journal opens one. The search through the top-level
    // windows below could otherwise pick this form and pass without anything having been opened.
    delete f;

    TAccOperJournalForm j;
    j.EditMindate->SetDate(dt::EncodeDate(2024, 1, 1));
    j.EditMaxDate->SetDate(dt::EncodeDate(2024, 12, 31));
    j.ActionOpen->trigger();
    // The journal loads after the trigger has returned, so its rows and total may be read only
    // once IsRunning is false.
    ASSERT_TRUE(WaitFor([&] { return !j.IsRunning(); }));
    ASSERT_EQ(j.Journal.TaThis.RecordCount(), 1);
    EXPECT_EQ(j.LabSummary->text(), QStringLiteral("150,00"));
    j.ActionOpenAccDoc->trigger();
    TAccOperForm *opened = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *af = qobject_cast<TAccOperForm *>(w))
            opened = af;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetID(), id);
    EXPECT_EQ(opened->EditIDDoc->text(), QStringLiteral("Тест-7"));
    EXPECT_EQ(opened->Doc.TaThis.RecordCount(), 1);
}

TEST_F(settlements_ui_Ledger, TheChooserReturnsTheCurrentRow)
{
    const qint64 o1 = Oper(2024, 3, 10, QStringLiteral("A"), {{A50, A601, Money(1)}});
    const qint64 o2 = Oper(2024, 3, 10, QStringLiteral("B"), {{A50, A601, Money(2)}});
    // Queued before the call because SelectAccOper returns only when its window closes. The lambda
    // therefore runs inside that window's event loop, while the captured locals are still alive.
    QTimer::singleShot(0, [&] {
        TAccOperJournalForm *w = nullptr;
        // The condition also stores the window it finds in w. The result of the wait is ignored
        // because the next assertion catches a null.
        WaitFor([&] { return (w = qobject_cast<TAccOperJournalForm *>(QApplication::activeModalWidget())) != nullptr; });
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->PanelDialog->isVisible());
        ASSERT_TRUE(WaitFor([&] { return !w->IsRunning(); }));
        // Moving the cursor to o2 is what makes the choice: the select button returns the ID of
        // the current row.
        ASSERT_TRUE(w->Journal.TaThis.Locate(QStringLiteral("ID"), Variant(o2)));
        w->ButtonSelect->click();
    });
    EXPECT_EQ(TAccOperJournalForm::SelectAccOper(), o2);
    // The same window closed without a choice must give 0, even though it has rows and a current
    // one.
    QTimer::singleShot(0, [&] {
        TAccOperJournalForm *w = nullptr;
        WaitFor([&] { return (w = qobject_cast<TAccOperJournalForm *>(QApplication::activeModalWidget())) != nullptr; });
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !w->IsRunning(); }));
        w->ButtonClose->click();
    });
    EXPECT_EQ(TAccOperJournalForm::SelectAccOper(), 0);
    Q_UNUSED(o1);
}

TEST_F(settlements_ui_Ledger, PictureOfAnOperationWithFourPostings)
{
    // Raw currency counts ten-thousandths, so 2500000 is 250.
    const qint64 a41 = Account(QStringLiteral("41.1"), QStringLiteral("Товары на складе аптеки"), 1, Currency::fromRaw(2500000));
    const qint64 a19 = Account(QStringLiteral("19"), QStringLiteral("НДС по приобретенным ценностям"), 1);
    // The total of this type is tied to account 60. Rows 1, 2 and 4 credit its subaccounts, while
    // row 3 debits 60.1 and must stay out of the total.
    const qint64 type = Id(QStringLiteral("insert into oper_types (name, summary_type, code_summary_account) values ('Поступление товара от поставщика', 3, '60') returning id"));
    TemplateRow(type, 1, a41, QString(), A601, QString(), Currency());
    TemplateRow(type, 2, a19, QString(), A601, QString(), Currency());
    TemplateRow(type, 3, A601, QString(), A50, QString(), Currency());
    TemplateRow(type, 4, A50, QString(), A602, QString(), Currency());
    auto *f = new TAccOperForm;
    f->resize(1200, 420);
    f->show();
    ChooseType(*f, type);
    ASSERT_EQ(f->Doc.TaThis.RecordCount(), 4);
    f->Doc.TaThis.First();
    f->Doc.TaThis.Edit();
    // The first posting gets no typed sum: it follows from price and quantity, 25000 × 12 =
    // 300000.
    f->Doc.TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Money(25000));
    f->Doc.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("12"));
    f->Doc.TaThis.Post();
    // The first element only keeps the indexes equal to the row numbers and is never read, since
    // the loop starts at 1. The total is 300000 + 5000 + 1250.5 = 306250.5, without the 35000 of
    // the debit row.
    const Currency sums[] = {Currency(), Money(5000), Money(35000), M("1250.5")};
    for (int i = 1; i < 4; ++i) {
        // The cursor stands on row 0 after First, so stepping before typing puts sums[i] into row
        // i.
        f->Doc.TaThis.Next();
        TypeSum(*f, sums[i]);
    }
    f->EditIDDoc->setText(QStringLiteral("ПН-000123"));
    f->EditComment->setText(QStringLiteral("Поступление от ООО \"Фармкомплект\""));
    f->ActionSaveDoc->trigger();
    ASSERT_NE(f->Doc.ID, 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // The credits of 60.*: the goods 25 000 × 12, the tax 5 000 and 1 250,50.
    EXPECT_EQ(f->Doc.Summary, M("306250.5"));
    // Lets pending layout and repaint events run, so the picture shows the saved state.
    QCoreApplication::processEvents();
    const QString file = QDir::temp().filePath(QStringLiteral("vex_accoper.png"));
    ASSERT_TRUE(f->grab().save(file));
}

TEST_F(settlements_ui_Ledger, TheJournalRestoresItsFiltersAndRaisesAFixedEndDate)
{
    TAppIniFile *ini = GetAppIniFile();
    const QString section = QStringLiteral("TAccOperJournalForm");
    // The settings must be in place before the form is built, because its constructor restores
    // them. The section is the class name and the keys are the names of the controls.
    ini->WriteInteger(section, QStringLiteral("EditOrder"), 1);
    ini->WriteBool(section, QStringLiteral("CheckFixMindate"), false);
    ini->WriteBool(section, QStringLiteral("CheckFixMaxDate"), true);
    ini->WriteDate(section, QStringLiteral("EditMaxDate"), dt::EncodeDate(2024, 1, 31));
    {
        TAccOperJournalForm j;
        EXPECT_EQ(j.EditOrder->currentIndex(), 1);
        EXPECT_TRUE(j.CheckFixMaxDate->isChecked());
        EXPECT_EQ(j.EditMindate->Date(), dt::EncodeDate(2024, 3, 10));
        // The stored end, 31.01.2024, lies before the start of 10.03.2024 and is raised to it, so
        // that the period is not reversed.
        EXPECT_EQ(j.EditMaxDate->Date(), dt::EncodeDate(2024, 3, 10));
        // With the start now fixed as well, both dates must survive. The end of this block
        // destroys the form, and the next one has to find the values already stored.
        j.CheckFixMindate->setChecked(true);
        j.EditMindate->SetDate(dt::EncodeDate(2024, 2, 1));
        j.EditMaxDate->SetDate(dt::EncodeDate(2024, 2, 20));
    }
    TAccOperJournalForm again;
    EXPECT_EQ(again.EditMindate->Date(), dt::EncodeDate(2024, 2, 1));
    // The end of 20.02.2024 is kept this time, since it is not before the restored start of
    // 01.02.2024.
    EXPECT_EQ(again.EditMaxDate->Date(), dt::EncodeDate(2024, 2, 20));
}

class settlements_ui_LedgerMainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterLedgerUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'Кладовщики', 0)"));
        AddProgramUser(db(), QStringLiteral("keeper"), AdminPassword, 12);
        // Only the operation right is denied to group 12. The journal has no such row, so the same
        // user must still see it.
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('ACCOUNTS:ACCOPER', 12, 0)"));
    }
};

TEST_F(settlements_ui_LedgerMainWindow, ActionsFollowTheRights)
{
    // A null windowClass marks an action that is only checked for being hidden and is not
    // triggered.
    struct Case
    {
        const char *user, *action;
        bool visible;
        const char *windowClass;
    };
    const Case cases[] = {
        {"admin", "ActionAccOper", true, "TAccOperForm"},
        {"admin", "ActionAccOperJournal", true, "TAccOperJournalForm"},
        {"keeper", "ActionAccOper", false, nullptr},
        {"keeper", "ActionAccOperJournal", true, "TAccOperJournalForm"},
    };
    QString connected;
    std::unique_ptr<TMainVexlagerForm> form;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.action);
        // The cases are grouped by user, so a reconnection happens only when the name changes. The
        // window is destroyed before the data module, and the user and policy caches are emptied,
        // or the new window could be built with the previous user's rights.
        if (connected != QLatin1String(c.user)) {
            form.reset();
            dm.reset();
            UserProgram()->Clear();
            DropPolicyCaches();
            connectAs(QString::fromLatin1(c.user), AdminPassword);
            connected = QString::fromLatin1(c.user);
            form = std::make_unique<TMainVexlagerForm>();
            form->show();
        }
        QAction *a = form->Action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(QLatin1String(c.action) == QLatin1String("ActionAccOper") ? "Операция со счетом" : "Журнал операций"));
        EXPECT_EQ(a->isVisible(), c.visible);
        if (!c.windowClass)
            continue;
        a->trigger();
        QWidget *shown = nullptr;
        // The window may open as a child of the MDI area or on its own, so both places are
        // searched, by class name.
        for (QMdiSubWindow *s : form->MdiArea()->subWindowList())
            if (s->widget() && QString::fromLatin1(s->widget()->metaObject()->className()) == QLatin1String(c.windowClass))
                shown = s->widget();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String(c.windowClass))
                shown = w;
        ASSERT_NE(shown, nullptr);
        shown->close();
        // Deferred deletions are delivered here explicitly, so that a closed window cannot be
        // found again by the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form.reset();
}
