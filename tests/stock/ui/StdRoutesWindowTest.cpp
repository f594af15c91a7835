// The windows of standard routes, of filling a route sheet from a route and of the jobs
// journal offscreen: the keys and menu commands, browsing without the edit key, the edit
// dialogs' refusals, the choice dialog, a filling started from the route sheet's route field,
// the jobs journal's refresh of one row and delete, and a picture of the filling dialog.
#include "../StdRoutesFixture.h"

#include "ActionGateCheck.h"
#include "AppIniFile.h"
#include "DateEdit.h"
#include "EditStdWaybillUnit.h"
#include "EditWayBillJobUnit.h"
#include "FillWaybillFromStdUnit.h"
#include "KnownForms.h"
#include "RegisterStockWindows.h"
#include "RightsGate.h"
#include "SelectStdWaybillUnit.h"
#include "StdWaybillUnit.h"
#include "WayBill.h"
#include "WayBillJobJournalUnit.h"
#include "WayBillUnit.h"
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
#include <QPlainTextEdit>
#include <QPushButton>

// Works the route, filling and journal windows without a person, by replacing the function that
// runs their dialogs. StdRoutesExecDialog() gives access to that function; a test assigns a lambda
// that fills in fields, presses buttons and returns the dialog's result. Confirmations are
// answered in advance through port, and the messages shown are read back from it with alerts. The
// filling dialog and the journal load in the background, so waitFor has to stand between starting
// a load and reading its rows. SetUp saves the dialog function and TearDown restores it together
// with the user's group and the registered commands.
class stock_StdRoutesWindow : public StdRoutesTest
{
protected:
    void SetUp() override
    {
        StdRoutesTest::SetUp();
        FSavedExec = StdRoutesExecDialog();
        // Settings kept by an earlier test would otherwise reach the windows opened in this one.
        GetAppIniFile()->EraseSection(QStringLiteral("common_components"));
        GetAppIniFile()->EraseSection(QStringLiteral("TWayBillJobJournalForm"));
    }
    void TearDown() override
    {
        // The tests' lambdas capture their local variables by reference, so none may stay
        // installed once the test body has ended.
        StdRoutesExecDialog() = FSavedExec;
        // Undoes refuse: the user leaves the group, and the cached policies go so that the next
        // test does not see the refusal.
        UserProgram()->SetUserGroup(0);
        DropPolicyCaches();
        ClearKnownForms();
        for (const QString &a : {QStringLiteral("ActionWaybillJobJournal"), QStringLiteral("ActionNewWaybillJob")})
            UnregisterActionHandler(a);
        StdRoutesTest::TearDown();
    }
    // The current user joins a group that is refused the key.
    void refuse(const QString &key)
    {
        // The group is no administrators' group and its policy row has enabled 0, which is the
        // refusal. Its id is fixed at 7, so call this once in a test.
        exec(QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (7, 'Диспетчеры', 0, 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (:n, 7, 0)"), {Variant(key)});
        // Policies are cached; without dropping them a right that was already looked up would keep
        // its old answer.
        DropPolicyCaches();
        UserProgram()->SetUserGroup(7);
        UserProgram()->SetUserLevel(2);
    }
    // Gives the hints in the order they were shown since the last Clear. A test that compares the
    // whole list has to clear port just before the action.
    QStringList alerts() const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Text;
        return out;
    }
    template <class F> static void waitFor(const F &running)
    {
        QElapsedTimer t;
        t.start();
        // Runs for at least 20 ms even if nothing is loading yet, so that a load still waiting in
        // the event queue can begin. It gives up after 20 seconds without reporting it; the checks
        // that follow then fail on the missing rows.
        while ((running() || !t.hasExpired(20)) && !t.hasExpired(20000))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static QString pictureDir()
    {
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        return dir;
    }
    // The dialog function that was in place before the test.
    std::function<int(QDialog *)> FSavedExec;
};

TEST_F(stock_StdRoutesWindow, KeysAndCommands)
{
    RegisterStockWindows();
    // The keys' captions are checked with the route sheet's keys (WayBillWindowTest).
    struct Case { const char *action; const char *key; } cases[] = {
        {"ActionSTDWayBills", "REF:STD_WAYBILLS"},
        {"ActionWaybillJobJournal", "OPER:WAYBILLJOB"},
        {"ActionNewWaybillJob", "OPER:WAYBILLJOB:EDIT"},
    };
    for (const Case &c : cases)
        for (const bool holds : {false, true}) {
            SCOPED_TRACE(std::string(c.action) + (holds ? " held" : " refused"));
            EXPECT_EQ(CommandVisibleWithKey(QLatin1String(c.action), QLatin1String(c.key), holds), holds);
        }

    // The journal command opens the journal loaded.
    FindActionHandler(QStringLiteral("ActionWaybillJobJournal"))();
    TWayBillJobJournalForm *journal = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *j = qobject_cast<TWayBillJobJournalForm *>(w))
            journal = j;
    ASSERT_NE(journal, nullptr);
    waitFor([&] { return journal->IsRunning(); });
    EXPECT_EQ(journal->MainCDS.RecordCount(), 3);
    // The command created this window and the test has no other owner for it, so it is deleted
    // here, before TearDown.
    delete journal;
}

TEST_F(stock_StdRoutesWindow, WithoutTheEditKeyRoutesAreBrowsedOnly)
{
    // The refusal comes before the form is built, so the form already finds the right missing when
    // it sets up its actions.
    refuse(QStringLiteral("REF:STD_WAYBILLS:EDIT"));
    TStdWaybillForm f;
    // The form lives on the stack; deleting itself on close would free memory it does not own.
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.show();
    // Moving to a route loads its points and sub-routes: three and one for R1, then two and none
    // for R2.
    ASSERT_TRUE(f.MainCDS.Locate(QStringLiteral("ID"), Variant(R1)));
    EXPECT_EQ(f.RowsCDS.RecordCount(), 3);
    EXPECT_EQ(f.SiblingCDS.RecordCount(), 1);
    ASSERT_TRUE(f.MainCDS.Locate(QStringLiteral("ID"), Variant(R2)));
    EXPECT_EQ(f.RowsCDS.RecordCount(), 2) << "moving to another route reloads its points";
    EXPECT_EQ(f.SiblingCDS.RecordCount(), 0);
    for (QAction *a : {f.ActionEditMain, f.ActionAddMain, f.ActionDeleteMain, f.ActionEditRows, f.ActionAddRows, f.ActionDeleteRows,
                       f.ActionEditSibling, f.ActionAddSibling, f.ActionDeleteSibling, f.ActionMoveUp, f.ActionMoveDown}) {
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_FALSE(a->isEnabled());
    }
    for (QAction *a : {f.ActionRefreshMain, f.ActionRefreshRows, f.ActionRefreshSibling})
        EXPECT_TRUE(a->isEnabled());
    // The methods are called directly, past the disabled actions, so they have to check the right
    // themselves. The counter shows that none gets as far as opening a dialog, and both routes
    // must still be in the database.
    int dialogs = 0;
    StdRoutesExecDialog() = [&](QDialog *) { ++dialogs; return int(QDialog::Rejected); };
    f.DeleteMain();
    f.EditRow(true);
    f.MovePoint(true);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from std_waybills")).toInt64(), 2);
}

TEST_F(stock_StdRoutesWindow, EditDialogsRefuseMissingValuesAndStayOpen)
{
    TStdWaybillForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(f.ActionAddMain->isEnabled());
    // Each dialog: first "Принять" as it opens (refused, stays open), then with a value.
    QStringList refusals;
    // One handler serves three dialogs. The cast to their common base gives it BtnOk, and the
    // qobject_cast chain below finds out which dialog it is and supplies the value that was
    // missing.
    StdRoutesExecDialog() = [&](QDialog *d) {
        auto *dlg = static_cast<TStdWaybillEditDialog *>(d);
        // Cleared for each dialog, so that alerts holds the refusal of this click alone.
        port->Clear();
        dlg->BtnOk->click();
        EXPECT_EQ(dlg->result(), 0) << "the dialog stays open";
        refusals << alerts();
        if (auto *r = qobject_cast<TEditStdWaybillForm *>(d))
            r->EditName->setText(QStringLiteral("Утренний"));
        else if (auto *p = qobject_cast<TEditStdWaybillRowForm *>(d))
            p->SetIDOrg(D), p->EditRowOrder->setText(QStringLiteral("9"));
        else if (auto *s = qobject_cast<TEditStdWaybillSiblingForm *>(d))
            s->SetID_Sibling(R2);
        // Now that the value is there, the second click must accept, and its result is what the
        // calling form receives.
        dlg->BtnOk->click();
        return dlg->result();
    };
    // The new route becomes the current one, so the point and the sub-route added below belong to
    // it.
    f.EditMain(true);
    const qint64 route = f.CurrentRoute();
    EXPECT_EQ(value(QStringLiteral("select name from std_waybills where id = :id"), {Variant(route)}).toString(), QStringLiteral("Утренний"));
    f.EditRow(true);
    f.EditSibling(true);
    // One refusal per dialog, in the order the dialogs were opened: route, point, sub-route.
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("Необходимо указать наименование"), QStringLiteral("Необходимо указать контрагента"),
                                     QStringLiteral("Необходимо указать маршрут")}));
    EXPECT_EQ(f.RowsCDS.RecordCount(), 1);
    EXPECT_EQ(f.RowsCDS.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("Точка Дельта"));
    EXPECT_EQ(f.SiblingCDS.FieldByName(QStringLiteral("NAME_SIBLING"))->AsString(), QStringLiteral("R2"));

    // Deleting asks first; the route's points and sub-routes go with it.
    port->PushAnswer(mrConfirmOk);
    f.DeleteMain();
    EXPECT_TRUE(value(QStringLiteral("select count(*) from std_waybill_rows where id_std_waybills = :r"), {Variant(route)}).toInt64() == 0);
    EXPECT_FALSE(f.MainCDS.Locate(QStringLiteral("ID"), Variant(route)));
}

TEST_F(stock_StdRoutesWindow, ChoosingFromAnEmptyListWarnsAndCancelKeepsTheID)
{
    exec(QStringLiteral("delete from std_waybills"));
    // An arbitrary value that must survive: a cancelled choice may not overwrite the caller's id.
    qint64 id = 77;
    StdRoutesExecDialog() = [&](QDialog *d) {
        auto *s = qobject_cast<TSelectStdWaybillForm *>(d);
        // Accepting with nothing in the list only warns and leaves the dialog open, so the test
        // has to leave it through Cancel.
        s->BtnOk->click();
        EXPECT_EQ(s->result(), 0);
        s->BtnCancel->click();
        return s->result();
    };
    EXPECT_FALSE(SelectStdWaybill(id));
    EXPECT_EQ(id, 77);
    EXPECT_TRUE(alerts().contains(QStringLiteral("Список пуст")));
}

TEST_F(stock_StdRoutesWindow, TheRouteFieldFillsTheSheet)
{
    TWayBillForm sheet;
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.Doc().CurrentUser = [] { return qint64(0); };
    sheet.show();
    ASSERT_TRUE(sheet.EditStdWaybill->isVisible());
    // Set before the route field is used, because the filling dialog takes its latest date from
    // the sheet.
    sheet.EditDateDoc->SetDate(day(3, 6));
    QString chosenText, noListWarning;
    // One click on the route field runs this handler twice, first for the choice of a route and
    // then for the filling, and the type of the dialog tells which it is.
    StdRoutesExecDialog() = [&](QDialog *d) {
        if (auto *s = qobject_cast<TSelectStdWaybillForm *>(d)) {
            s->List.Locate(QStringLiteral("ID"), Variant(R1));
            s->BtnOk->click();
            return s->result();
        }
        auto *fill = qobject_cast<TFillWaybillFromStdForm *>(d);
        waitFor([&] { return fill->IsRunning(); });
        EXPECT_EQ(fill->EditMaxDate->Date(), day(3, 6));
        EXPECT_EQ(fill->EditStdWaybill->text(), QStringLiteral("R1"));
        EXPECT_EQ(fill->ComboPresence->currentText(), QStringLiteral("Еще не отправлена"));
        // The first load ran before the sheet's date was set; reload with it.
        fill->BtnRefresh->click();
        waitFor([&] { return fill->IsRunning(); });
        // A: OA1 100, OA2 200; B: OA2 200; C: OC 50; D: JD1.
        EXPECT_EQ(fill->Candidates.List.RecordCount(), 5);
        // 100 + 200 + 200 + 50 = 550, with the job adding nothing. The checked sum is equal, so
        // the candidates start out checked.
        EXPECT_EQ(fill->LabSummary->text(), QStringLiteral("550,00"));
        EXPECT_EQ(fill->LabChecked->text(), QStringLiteral("550,00"));
        // The toggle works on the current record: unchecking OA1 takes off its 100 and leaves 450.
        fill->Candidates.List.Locate(QStringLiteral("ID_INVOICE"), Variant(OA1));
        fill->ActionToggle->trigger();
        EXPECT_EQ(fill->LabChecked->text(), QStringLiteral("450,00"));
        // Carried out of the handler, so the check after the click also proves that the filling
        // dialog was reached.
        chosenText = fill->LabChecked->text();
        fill->BtnOk->click();
        return fill->result();
    };
    port->Clear();
    emit sheet.EditStdWaybill->ButtonClick();
    EXPECT_EQ(chosenText, QStringLiteral("450,00"));
    EXPECT_EQ(sheet.ID_StdWaybill(), R1);
    EXPECT_EQ(sheet.EditStdWaybill->text(), QStringLiteral("R1"));
    // OA2 (twice: once added, once present), OC and JD1.
    EXPECT_EQ(sheet.Doc().Table.RecordCount(), 3);
    EXPECT_TRUE(alerts().contains(QStringLiteral("Добавлено 3 документов\r\nПропущено (уже присутствует в списке): 1"))) << alerts().join('|').toStdString();

    // A route chosen and the filling cancelled: the sheet keeps the route and is not changed.
    TWayBillForm other;
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    other.Doc().CurrentUser = [] { return qint64(0); };
    other.show();
    ASSERT_FALSE(other.DocIsChanged());
    StdRoutesExecDialog() = [&](QDialog *d) {
        if (auto *s = qobject_cast<TSelectStdWaybillForm *>(d)) {
            s->List.Locate(QStringLiteral("ID"), Variant(R2));
            s->BtnOk->click();
            return s->result();
        }
        waitFor([&] { return static_cast<TFillWaybillFromStdForm *>(d)->IsRunning(); });
        return int(QDialog::Rejected);
    };
    // The double click leads to the same choice and filling as the button.
    emit other.EditStdWaybill->DoubleClick();
    EXPECT_EQ(other.ID_StdWaybill(), R2);
    EXPECT_FALSE(other.DocIsChanged());
    EXPECT_EQ(other.Doc().Table.RecordCount(), 0);

    // The selection commands on no list.
    TFillWaybillFromStdForm empty;
    port->Clear();
    // This dialog has no route and so no open list; the command has to warn and not touch it.
    empty.ActionSelectAll->trigger();
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Таблица не открыта")});
}

TEST_F(stock_StdRoutesWindow, JobsJournalEditsOneRowAndDeletes)
{
    TWayBillJobJournalForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.show();
    f.Open(true, 0);
    waitFor([&] { return f.IsRunning(); });
    ASSERT_EQ(f.MainCDS.RecordCount(), 3);
    ASSERT_TRUE(f.MainCDS.Locate(QStringLiteral("ID"), Variant(JD1)));
    int reloads = 0;
    // Installed after the first load, so it counts just the openings caused by the edit. A full
    // reload would open the data set again.
    f.MainCDS.AfterOpen = [&](DataSet &) { ++reloads; };
    StdRoutesExecDialog() = [&](QDialog *d) {
        auto *e = qobject_cast<TEditWayBillJobForm *>(d);
        EXPECT_EQ(e->EditContent->toPlainText(), QStringLiteral("Забрать тару"));
        // Text made of spaces counts as empty and is refused.
        e->EditContent->setPlainText(QStringLiteral("   "));
        port->Clear();
        e->BtnOk->click();
        EXPECT_EQ(alerts(), QStringList{QStringLiteral("Необходимо указать текст задания")});
        e->EditContent->setPlainText(QStringLiteral("Забрать тару и ящики"));
        e->EditCntFullBoxes2->setText(QStringLiteral("4"));
        e->BtnOk->click();
        return e->result();
    };
    f.ActionEdit->trigger();
    EXPECT_EQ(reloads, 0) << "no full reload";
    // The journal must still stand on the edited job and show the new values, although its list
    // was not loaded again.
    EXPECT_EQ(f.MainCDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), JD1);
    EXPECT_EQ(f.MainCDS.FieldByName(QStringLiteral("JOB_CONTENT"))->AsString(), QStringLiteral("Забрать тару и ящики"));
    EXPECT_EQ(f.MainCDS.FieldByName(QStringLiteral("CNT_FULL_BOXES2"))->AsInteger(), 4);

    // The answer is queued before Clear, so this order relies on Clear leaving queued answers in
    // place.
    port->PushAnswer(mrConfirmOk);
    port->Clear();
    f.ActionDelete->trigger();
    EXPECT_TRUE(alerts().contains(QStringLiteral("Задание удалено")));
    EXPECT_EQ(f.MainCDS.RecordCount(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from waybill_jobs where id = :id"), {Variant(JD1)}).toInt64(), 0);

    // The storage typed as text filters by "containing"; the box hides distributed jobs.
    f.MainCDS.AfterOpen = nullptr;
    // Part of a name is enough: "Дельт" has to match a storage whose name contains it, and one of
    // the two remaining jobs does.
    f.EditStorage->setText(QStringLiteral("Дельт"));
    f.Open(true, 0);
    waitFor([&] { return f.IsRunning(); });
    EXPECT_EQ(f.MainCDS.RecordCount(), 1);
}

TEST_F(stock_StdRoutesWindow, WithoutTheEditKeyTheJournalOnlyReads)
{
    refuse(QStringLiteral("OPER:WAYBILLJOB:EDIT"));
    TWayBillJobJournalForm f;
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.Open(true, 0);
    // The actions are checked after the load, when there are rows that could be edited, so an
    // empty list cannot be what disables them.
    waitFor([&] { return f.IsRunning(); });
    for (QAction *a : {f.ActionAdd, f.ActionEdit, f.ActionDelete})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(f.ActionRefresh->isEnabled());
}

TEST_F(stock_StdRoutesWindow, PictureOfTheFillingDialog)
{
    // Set before the dialog is built, so that incoming invoices can be among its candidates.
    dm->Ini()->SetWayBillsInvoicesTypes(2);
    // More documents of every kind for the picture: 15 candidates with blank points.
    const qint64 E = org(QStringLiteral("Аптека Эпсилон"));
    const qint64 F = org(QStringLiteral("Склад Фета"), true);
    // Three more points for R1. The first two get documents below; the third gets none and so
    // gives the picture a blank point.
    point(R1, E, 4);
    point(R1, F, 5);
    point(R1, org(QStringLiteral("Аптека Зета")), 6);
    // Four outgoing documents for the first new point, dated 4 to 7 March, with sums of 120, 155,
    // 190 and 225.
    for (int i = 0; i < 4; ++i)
        outDoc(310 + i, E, 0, day(3, 4 + i), 120 + 35 * i);
    for (int i = 0; i < 2; ++i)
        newId(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, summary_price) values (:n, :d, :s, :o, :p) returning id"),
              {Variant(420 + i), Variant::fromDateTime(day(3, 5 + i)), Variant(F), Variant(Supplier), Variant(700.0 + 80 * i)});
    job(F, day(3, 7), QStringLiteral("Вернуть термоконтейнеры"));
    StdRoutesExecDialog() = [](QDialog *) { return int(QDialog::Rejected); };
    TFillWaybillFromStdForm fill;
    // The date goes in before the route and before show, so a load started by either already uses
    // it.
    fill.EditMaxDate->SetDate(day(3, 10));
    fill.SetID_StdWaybill(R1);
    fill.show();
    waitFor([&] { return fill.IsRunning(); });
    int documents = 0, blank = 0;
    QSet<int> kinds;
    for (fill.Candidates.List.First(); !fill.Candidates.List.Eof(); fill.Candidates.List.Next()) {
        // A point without documents appears as a row whose ID_INVOICE is null, so INVOICE_TYPE is
        // read from the other rows only.
        if (fill.Candidates.List.FieldByName(QStringLiteral("ID_INVOICE"))->IsNull())
            ++blank;
        else
            ++documents, kinds.insert(fill.Candidates.List.FieldByName(QStringLiteral("INVOICE_TYPE"))->AsInteger());
    }
    EXPECT_EQ(documents + blank, 15);
    EXPECT_GE(blank, 1);
    // The set ignores how many documents there are of a kind, but the three kinds must all occur,
    // or the picture would miss one.
    EXPECT_EQ(kinds, (QSet<int>{-1, 0, 1}));
    // The dialog makes a combo box for an additional field and names it after the field's id,
    // which is how the tests find it.
    EXPECT_TRUE(fill.findChild<QComboBox *>(QStringLiteral("ComboBox_AdvInfo_OUT_%1").arg(Urgent))) << alerts().join('|').toStdString();
    // One candidate is toggled so that the picture shows checked and unchecked rows; the list then
    // returns to its top.
    fill.Candidates.List.Locate(QStringLiteral("ID_INVOICE"), Variant(OA2));
    fill.ActionToggle->trigger();
    fill.Candidates.List.First();
    // Lets pending changes be drawn before the window is captured.
    QApplication::processEvents();
    const QImage shot = fill.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(pictureDir()).filePath(QStringLiteral("stock_fill_waybill_from_std.png"))));
}

TEST_F(stock_StdRoutesWindow, TheFillingDialogKeepsItsFilters)
{
    const DateTime weekAgo = day(3, 3);   // the fixture's today is 10.03.2024
    struct Step { bool fix; DateTime typed; DateTime expectedNext; };
    // The third step follows one that kept 1 February: with the box cleared again, the next dialog
    // must go back to a week ago and show neither that date nor the 15 January just typed.
    const Step steps[] = {
        {false, day(2, 1), weekAgo},     // without the fix box the first date is not kept
        {true, day(2, 1), day(2, 1)},    // with it the typed date comes back
        {false, day(1, 15), weekAgo},
    };
    {
        TFillWaybillFromStdForm first;
        EXPECT_EQ(first.EditMinDate->Date(), weekAgo);
        EXPECT_EQ(first.EditMaxDate->Date(), 0);
        EXPECT_EQ(first.ComboPresence->currentText(), QStringLiteral("Еще не отправлена"));
        EXPECT_TRUE(first.CheckShowBlank->isChecked());
        EXPECT_FALSE(first.CheckUseOr->isChecked());
    }
    for (const Step &s : steps) {
        SCOPED_TRACE(s.fix);
        {
            // No button is pressed here. The dialog ends with its block, and by then it must have
            // stored the filters that the next one reads.
            TFillWaybillFromStdForm f;
            f.CheckFixDate->setChecked(s.fix);
            f.EditMinDate->SetDate(s.typed);
            f.ComboPresence->setCurrentIndex(wpAll);
            f.CheckUseOr->setChecked(true);
            f.findChild<QComboBox *>(QStringLiteral("ComboBox_AdvInfo_OUT_%1").arg(Urgent))->setCurrentIndex(2);
        }
        // A new dialog shows what was kept. The presence, the "or" box and the additional field
        // come back in every step, while the date depends on the fix box.
        TFillWaybillFromStdForm next;
        EXPECT_EQ(next.EditMinDate->Date(), s.expectedNext);
        EXPECT_EQ(next.ComboPresence->currentIndex(), int(wpAll));
        EXPECT_TRUE(next.CheckUseOr->isChecked());
        const FillWaybillFilter f = next.Filter();
        ASSERT_EQ(f.OutFilters.size(), 3u);   // "Мест", "Срочно", "Примечание"
        // The field is looked up by its id, so the test does not depend on the order of the
        // filters. The assertion after it protects the uses of the iterator.
        const auto urgent = std::find_if(f.OutFilters.begin(), f.OutFilters.end(), [&](const FillWaybillAdvFilter &x) { return x.ID == Urgent; });
        ASSERT_NE(urgent, f.OutFilters.end());
        EXPECT_TRUE(urgent->IsBool);
        EXPECT_EQ(urgent->ItemIndex, 2);
        EXPECT_TRUE(f.InFilters.empty()) << "incoming fields only when the setting offers incoming invoices";
    }
}
