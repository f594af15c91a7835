// The scheduler's editor offscreen, over a scheduler whose files lie in a folder of the test's
// own: the kind typed into "Тип действия", the command's file dialog, saving and the close
// question.
#include "EditSchedulerForm.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "PeriodFuncUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "zvDBGridControl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Drives a live editor window as a user would and checks the result in three places: the window's
// in-memory table, the XML file on disk and the table that the scheduler itself loads. The fixture
// builds a scheduler and a window for each test, with a fixed date and a job callback that does
// nothing. Rows go in through Table.Append or Table.Edit and then type(). Questions are answered
// through the recording port, so an answer has to be pushed before the call that asks.
class shell_SchedulerEditor : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;
    std::unique_ptr<TPeriodFuncScheduler> scheduler;
    // Turns null by itself once the window is destroyed, so TearDown deletes only a window that
    // still exists.
    QPointer<TEditSchedulerForm> form;

    void SetUp() override
    {
        UsePrivateProgramFolder();
        previous = SetUiPort(port);
        scheduler = std::make_unique<TPeriodFuncScheduler>([] { return dt::EncodeDate(2026, 3, 2); },
                                                           [](const QString &, int, bool, QString &) {}, dir.path());
        // The window keeps working with a raw pointer to the scheduler, so the scheduler is built
        // first; TearDown deletes the window while the scheduler is still alive.
        form = new TEditSchedulerForm(scheduler.get());
        form->show();
    }
    void TearDown() override
    {
        if (form) {
            form->BtnSave->setEnabled(false);
            delete form;
        }
        // The old port comes back only after the window is gone, so whatever the window shows
        // while being destroyed still goes to the recorder.
        SetUiPort(previous);
    }
    // Types a text into a cell of the current row, as the grid's editor does.
    void type(const QString &field, const QString &text)
    {
        const int col = FindGridColumnIndex(form->Grid, field);
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the cell unchanged.
        ASSERT_GE(col, 0) << field.toStdString();
        // A row still being inserted is located by its displayed position. Otherwise RecNo counts
        // from 1 and model rows from 0, so record 1 is row 0.
        const int row = form->Table.State() == dsInsert ? form->Table.DisplayCurrentRow() : form->Table.RecNo() - 1;
        ASSERT_TRUE(form->Grid->model()->setData(form->Grid->model()->index(row, col), text, Qt::EditRole));
    }
    QString ownFile() const { return dir.filePath(u"vexlager.PeriodFunc.v4.xml"_s); }
};
} // namespace

// Only TypeName is typed; TypeID has to follow from it by the time the row is posted. "Печатная
// форма" gives 4, while the same words with a small first letter give null. Each case appends its
// own row, so an earlier case cannot supply the value read for a later one.
TEST_F(shell_SchedulerEditor, KindNamePostsItsTypeID)
{
    struct Case
    {
        QString typed;
        Variant typeId;
    };
    const std::vector<Case> cases = {
        {u"Печатная форма"_s, Variant(4)},
        {u"Отключено"_s, Variant(0)},
        {u"Встроенный скрипт"_s, Variant(3)},
        {u"печатная форма"_s, Variant::null()}, // exact match only
        {u"Что-то своё"_s, Variant::null()},
    };
    EXPECT_FALSE(form->BtnSave->isEnabled());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        form->Table.Append();
        type(u"Name"_s, u"вариант"_s);
        type(u"TypeName"_s, c.typed);
        form->Table.Post();
        // Read as a variant because null and 0 differ here: "Отключено" posts 0, an unknown name
        // posts null.
        const Variant posted = form->Table.FieldByName(u"TypeID"_s)->AsVariant();
        EXPECT_EQ(posted.isNull(), c.typeId.isNull());
        if (!c.typeId.isNull())
            EXPECT_EQ(posted.toInt(), c.typeId.toInt());
    }
    EXPECT_TRUE(form->BtnSave->isEnabled()) << "a post marks the schedule changed";
    EXPECT_TRUE(form->Table.FieldByName(u"LastStarted"_s)->ReadOnly);
}

TEST_F(shell_SchedulerEditor, EllipsisWritesTheChosenFileAndSaveReachesTheTimersTable)
{
    form->Table.Append();
    type(u"Name"_s, u"Отчёт"_s);
    type(u"TypeName"_s, u"Программа"_s);
    form->Table.Post();
    // A value the callback is not expected to receive, so finding an empty string later proves
    // that the callback ran and was given the empty command.
    QString offered = u"<none>"_s;
    // Takes the place of the file dialog: it receives the command now in the row, and the path it
    // returns is written to the Command field.
    form->ChooseFile = [&](const QString &current) {
        offered = current;
        return u"/opt/tools/report.sh"_s;
    };
    form->CommandEditButtonClick();
    EXPECT_EQ(offered, QString());
    // No Post is called here, so browse state shows that the button left no pending edit behind.
    EXPECT_EQ(form->Table.State(), dsBrowse);
    EXPECT_EQ(form->Table.FieldByName(u"Command"_s)->AsString(), u"/opt/tools/report.sh"_s);

    // The cell's own ellipsis button does the same while the cell is edited.
    form->ChooseFile = [](const QString &) { return u"/opt/tools/other.sh"_s; };
    const QModelIndex cell = form->Grid->model()->index(0, FindGridColumnIndex(form->Grid, u"Command"_s));
    form->Grid->setCurrentIndex(cell);
    // The ellipsis button is looked up among the grid's children while the cell editor is open, so
    // the edit has to start before the search.
    form->Grid->edit(cell);
    auto *ellipsis = form->Grid->findChild<QToolButton *>(u"BtnCommandEllipsis"_s);
    ASSERT_NE(ellipsis, nullptr);
    ellipsis->click();
    EXPECT_EQ(form->Table.State(), dsBrowse);
    EXPECT_EQ(form->Table.FieldByName(u"Command"_s)->AsString(), u"/opt/tools/other.sh"_s);
    // Goes back to the first path, so the saved value must be the latest choice and not the one
    // written through the cell's button.
    form->ChooseFile = [](const QString &) { return u"/opt/tools/report.sh"_s; };
    form->CommandEditButtonClick();

    // Drops earlier records so that the count of hints below covers saving alone.
    port->Clear();
    ASSERT_TRUE(form->BtnSaveClick());
    EXPECT_FALSE(form->BtnSave->isEnabled());
    ASSERT_EQ(port->Records(UiRecord::PrepareHint).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::PrepareHint)[0].Text, u"Сохранено"_s);
    ASSERT_TRUE(QFile::exists(ownFile()));
    // The timer's table is the saved one.
    MemDataSet *t = scheduler->LoadSchedulerData();
    ASSERT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName(u"Command"_s)->AsString(), u"/opt/tools/report.sh"_s);
    // The number was never typed: it comes from "Программа" entered in TypeName above.
    EXPECT_EQ(t->FieldByName(u"TypeID"_s)->AsInteger(), 1);
}

TEST_F(shell_SchedulerEditor, ClosingUnsavedAsksAndStopKeepsTheWindow)
{
    form->Table.Append();
    type(u"Name"_s, u"ночной"_s);
    type(u"Command"_s, u"night.pas"_s);
    form->Table.Post();

    port->PushAnswer(5); // "Стоп!"
    EXPECT_FALSE(form->close());
    // An ASSERT, because the rest of the test uses the window through this pointer.
    ASSERT_FALSE(form.isNull());
    const QList<UiRecord> asked = port->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Confirm_.Text, u"Сохранить изменения?"_s);
    EXPECT_EQ(asked[0].Confirm_.IgnoreText, u"Стоп!"_s);
    EXPECT_FALSE(QFile::exists(ownFile()));

    // A row left in editing is posted before the question; OK saves and closes.
    form->Table.Edit();
    // The 15 is typed but not posted by the test, so finding it in the file shows that closing
    // posted the row itself.
    type(u"EveryMin"_s, u"15"_s);
    port->PushAnswer(1);
    EXPECT_TRUE(form->close());
    QApplication::processEvents();
    ASSERT_TRUE(QFile::exists(ownFile()));
    // The file is loaded into a separate data set, so the check rests on what was written to disk
    // and not on a table still held in memory.
    MemDataSet saved;
    saved.LoadFromFile(ownFile());
    ASSERT_EQ(saved.RecordCount(), 1);
    EXPECT_EQ(saved.FieldByName(u"EveryMin"_s)->AsInteger(), 15);
}

// Together with the test above this covers the three outcomes of the question: answer 1 saves and
// closes, 2 closes and drops the changes, 5 keeps the window open.
TEST_F(shell_SchedulerEditor, CancelClosesWithoutSaving)
{
    form->Table.Append();
    type(u"Name"_s, u"x"_s);
    form->Table.Post();
    port->PushAnswer(2);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(QFile::exists(ownFile()));
}

// A row is added from the tool bar, "Сохранить" wakes as soon as the row is typed into (not only
// after it is left) and saves the row still being edited; the Windows-only kind is not offered.
TEST_F(shell_SchedulerEditor, AddFromTheToolBarAndSaveWhileTheRowIsEdited)
{
    EXPECT_FALSE(form->BtnSave->isEnabled());
    form->BtnAdd->trigger();
    EXPECT_EQ(form->Table.State(), dsInsert);
    // The button is enabled before any cell is typed into; entering insert state is enough.
    EXPECT_TRUE(form->BtnSave->isEnabled());
    type(u"Name"_s, u"Обмен МДЛП"_s);
    type(u"TypeName"_s, u"Встроенный скрипт"_s);
    ASSERT_TRUE(form->BtnSaveClick());
    MemDataSet *t = scheduler->LoadSchedulerData();
    ASSERT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(t->FieldByName(u"Name"_s)->AsString(), u"Обмен МДЛП"_s);
    EXPECT_EQ(t->FieldByName(u"TypeID"_s)->AsInteger(), 3);

    // Typing into a saved row wakes the button again.
    EXPECT_FALSE(form->BtnSave->isEnabled());
    form->Table.First();
    form->Table.Edit();
    EXPECT_TRUE(form->BtnSave->isEnabled());
    // Returns the table to browse state, so the cell editor below is created over a row that is
    // not being edited.
    form->Table.Cancel();

    // The kinds offered in the cell.
    const int col = FindGridColumnIndex(form->Grid, u"TypeName"_s);
    const QModelIndex cell = form->Grid->model()->index(0, col);
    QStyleOptionViewItem option;
    // The delegate is called directly, so the test owns the editor. It is destroyed at the end of
    // the test, before TearDown deletes the grid that is its parent.
    std::unique_ptr<QWidget> editor(form->Grid->itemDelegateForColumn(col)->createEditor(form->Grid, option, cell));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(box, nullptr);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    // The order is compared too. A position in this list is not the type number: "Встроенный
    // скрипт" is at index 2 but posts TypeID 3.
    EXPECT_EQ(offered, (QStringList{u"Отключено"_s, u"Программа"_s, u"Встроенный скрипт"_s, u"Печатная форма"_s}));
}
