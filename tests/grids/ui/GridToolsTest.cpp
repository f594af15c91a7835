/*
 * Exercises the grid's popup menu, numbered bookmarks, row indicator, find dialog and ini-section
 * editor on a live grid, checking what the dataset, the selection and the recording port hold
 * afterwards. The tests call the grid's Loaded() before they look at its menu or bookmark actions,
 * and FindFixture adds an opened find dialog to that start. Questions and alerts go to the port,
 * so an answer has to be queued before the search that will ask for it. Record numbers count from
 * 1, grid rows and column indexes from 0.
 */
#include "CustomIniFile.h"
#include "Exceptions.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include "IndicatorImages.h"
#include "IniFile.h"
#include "MyParamsDatasetHelper.h"
#include "GridTestUtil.h"
#include "GridPopup.h"
#include "zvBookMark.h"
#include "zvFinder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Finds the action by object name anywhere below the grid, so a bookmark can be triggered without
// opening a menu. An unknown name gives null, and the callers trigger the result at once, so the
// name has to exist.
QAction *action(TzvDBGrid &g, const QString &name) { return g.findChild<QAction *>(name); }
QStringList texts(QMenu *m)
{
    QStringList out;
    // A separator becomes "-", so one list comparison checks the texts, their order and where the
    // separators stand.
    for (QAction *a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

TEST(grids_ui, PopupMenuOfTheTools)
{
    {
        GridFixture f;
        TzvDBGrid &g = *f.grid;
        g.Loaded();
        QMenu *m = g.PopupMenu();
        ASSERT_NE(m, nullptr);
        EXPECT_NE(qobject_cast<TzvCommonGridPopupMenu *>(m), nullptr);
        EXPECT_EQ(texts(m), (QStringList{"Поиск в таблице", "Закладки", "Сохранить в файле", "Редактор таблицы"}));
        QAction *find = m->actions()[0];
        EXPECT_EQ(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        EXPECT_EQ(find->property(HelpContextProperty).toInt(), 10100);
        QMenu *marks = m->actions()[1]->menu();
        ASSERT_NE(marks, nullptr);
        // Two runs of ten: index i carries Alt+digit and index 10 + i carries Ctrl+digit. For i =
        // 3 these are entry 3 with Alt+3 and entry 13 with Ctrl+3.
        ASSERT_EQ(marks->actions().size(), 20);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(marks->actions()[i]->shortcut(), QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + i)));
            EXPECT_EQ(marks->actions()[10 + i]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + i)));
            EXPECT_EQ(marks->actions()[i]->text(), QString::number(i));
        }
    }
    {
        // A form's own menu keeps its items, then "-", the finder's item and the bookmarks.
        GridFixture f;
        TzvDBGrid &g = *f.grid;
        QMenu form;
        bool clicked = false;
        form.addAction("Открыть");
        QAction *def = form.addAction("Изменить", [&clicked] { clicked = true; });
        form.setDefaultAction(def);
        g.SetPopupMenu(&form);
        g.Loaded();
        EXPECT_EQ(texts(&form), (QStringList{"Открыть", "Изменить", "-", "Поиск в таблице", "Закладки", "Сохранить в файле", "Редактор таблицы"}));
        // A double click without a handler runs the default item.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        // Sent to the viewport because a scroll area receives its mouse events there. sendEvent
        // returns after the event is handled, so the flag can be checked at once.
        QApplication::sendEvent(g.viewport(), &dbl);
        EXPECT_TRUE(clicked);
        // The form menu is declared after the fixture and so is destroyed before the grid.
        // Detaching it first keeps the grid's teardown from meeting a menu that is already gone.
        g.SetPopupMenu(nullptr);
    }
    {
        GridFixture f;
        TzvDBGrid &g = *f.grid;
        // With the finder's automatic item off, the search entry drops out and the menu is of the
        // bookmark class.
        g.SetFinderAutoPopup(false);
        g.Loaded();
        EXPECT_EQ(texts(g.PopupMenu()), (QStringList{"Закладки", "Сохранить в файле", "Редактор таблицы"}));
        EXPECT_NE(qobject_cast<TzvBookMarkPopupMenu *>(g.PopupMenu()), nullptr);
    }
}

TEST(grids_ui, BookmarksSetAndGoBack)
{
    GridFixture f(12);
    TzvDBGrid &g = *f.grid;
    g.Loaded();
    f.ds.SetRecNo(10);
    action(g, "zvBookMarkSet3")->trigger();
    // Moves away from the marked row, so that arriving at 10 can only come from the bookmark.
    f.ds.SetRecNo(2);
    action(g, "zvBookMarkGoto3")->trigger();
    EXPECT_EQ(f.ds.RecNo(), 10);
    // Record 10 is grid row 9; the view's current cell has to follow the dataset.
    EXPECT_EQ(g.currentIndex().row(), 9);
    // Nothing stored: nothing happens.
    f.ds.SetRecNo(2);
    action(g, "zvBookMarkGoto4")->trigger();
    EXPECT_EQ(f.ds.RecNo(), 2);
    // The stored row deleted: nothing happens.
    f.ds.SetRecNo(10);
    // With 12 rows, deleting record 10 moves the old row 11 into its place. A bookmark that kept a
    // mere record number would now jump to 10; staying on 2 shows that it is tied to the row
    // itself.
    f.ds.Delete();
    f.ds.SetRecNo(2);
    action(g, "zvBookMarkGoto3")->trigger();
    EXPECT_EQ(f.ds.RecNo(), 2);
    // Both silent cases must record no message, which also means that the single message counted
    // below comes from the closed dataset.
    EXPECT_TRUE(f.port->Records(UiRecord::Message).isEmpty());
    // A closed dataset: an error and nothing stored.
    f.ds.Close();
    action(g, "zvBookMarkSet1")->trigger();
    const auto msgs = f.port->Records(UiRecord::Message);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0].Text, "Таблица не открыта.");
    EXPECT_EQ(msgs[0].MessageKind, TMessageKind::Error);
    EXPECT_FALSE(g.zvBookMark()->IsSet(1));
}

TEST(grids_ui, IndicatorPicturesOnCurrentAndSelectedRows)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.SetOption(dgMultiSelect, true);
    g.show();
    QApplication::processEvents();
    auto picture = [&](int row) {
        // Which picture the indicator shows on the row, by comparing the painted pixels.
        const QImage img = g.grab().toImage();
        // The picture is of the whole grid, so the row's top is mapped from viewport to grid
        // coordinates, and the left edge comes from the vertical header, where the indicator is
        // drawn.
        const int top = g.viewport()->mapTo(&g, g.visualRect(g.model()->index(row, 0)).topLeft()).y();
        const QRect cell(g.verticalHeader()->mapTo(&g, QPoint(0, 0)).x(), top, TzvDBGrid::IndicatorWidth,
                         g.verticalHeader()->sectionSize(row));
        // Goes from the highest picture down because transparent pixels are skipped below: a
        // picture whose visible pixels all occur in a fuller one would match as well, and the
        // fuller one has to win.
        for (int pic = IndicatorImageCount - 1; pic >= 0; --pic) {   // the arrow is part of picture 4
            const QImage &p = IndicatorImage(pic);
            // Centres the picture in the indicator cell, but never left of x = 1. This has to
            // agree with where the grid paints it, or no picture matches.
            const int x0 = std::max(1, cell.left() + (cell.width() - p.width()) / 2);
            const int y0 = cell.top() + (cell.height() - p.height()) / 2;
            bool same = true;
            for (int x = 0; x < p.width() && same; ++x)
                for (int y = 0; y < p.height() && same; ++y)
                    if (p.pixelColor(x, y).alpha() > 0 && img.pixelColor(x0 + x, y0 + y) != p.pixelColor(x, y))
                        same = false;
            if (same)
                return pic;
        }
        // No picture matched, as on a row that is neither current nor selected.
        return -1;
    };
    f.ds.SetRecNo(2);
    f.ds.Edit();
    // Record 2 in edit, seen as row 1, shows the edit picture.
    EXPECT_EQ(picture(1), 1);
    f.ds.Cancel();
    for (int r : {3, 5, 7}) {
        f.ds.SetRecNo(r);
        g.SelectedRows().SetCurrentRowSelected(true);
    }
    f.ds.SetRecNo(5);
    // Records 3, 5 and 7 are selected and 5 is current: rows 2 and 6 show picture 3, row 4 shows
    // the combined picture 4, and row 0 shows none.
    EXPECT_EQ(picture(2), 3);
    EXPECT_EQ(picture(6), 3);
    EXPECT_EQ(picture(4), 4);
    EXPECT_EQ(picture(0), -1);
    EXPECT_EQ(g.SelectedRows().Count(), 3);
    g.GotoSelection(0);
    EXPECT_EQ(f.ds.RecNo(), 3);
    g.SelectAll();
    EXPECT_EQ(g.SelectedRows().Count(), 10);
    // SelectAll marks all ten rows without moving the current record from 3, where
    // GotoSelection(0) put it.
    EXPECT_EQ(f.ds.RecNo(), 3);
    g.UnselectAll();
    EXPECT_EQ(g.SelectedRows().Count(), 0);
}

namespace {
// Opens the find dialog over the fixture's grid and keeps a plain pointer to it. That pointer does
// not follow the dialog's deletion, so a test that closes the dialog needs a guarded one.
struct FindFixture : GridFixture
{
    TzvFindDialogForm *dlg = nullptr;
    explicit FindFixture(int rows = 10) : GridFixture(rows)
    {
        grid->Loaded();
        grid->Finder()->Execute();
        dlg = grid->Finder()->Dialog();
    }
    ~FindFixture()
    {
        // Asks the finder again instead of using dlg, which may already be deleted. This body runs
        // before the base destructor resets the grid, so the finder is still there.
        if (grid->Finder()->Dialog())
            delete grid->Finder()->Dialog();
    }
    // Runs the search within the click, so the result can be checked on return. A disabled button
    // ignores click(), and the button is disabled while there is no text.
    void find(const QString &text)
    {
        dlg->EditText->setText(text);
        dlg->BitBtnFind->click();
    }
    // Writes through the field's string form, so it serves number fields too. It leaves the
    // dataset on recNo; callers set their start position afterwards.
    void put(int recNo, const QString &field, const QString &text)
    {
        ds.SetRecNo(recNo);
        ds.Edit();
        ds.FieldByName(field)->SetAsString(text);
        ds.Post();
    }
};
} // namespace

TEST(grids_ui, FindMovesToTheNextMatchingCell)
{
    FindFixture f;
    ASSERT_NE(f.dlg, nullptr);
    EXPECT_EQ(f.dlg->windowTitle(), "Поиск в таблице");
    EXPECT_EQ(f.dlg->size(), QSize(531, 111));
    EXPECT_FALSE(f.dlg->BitBtnFind->isEnabled());
    // Text in column 1 of row 5 and column 3 of row 7 and of row 9; the cursor in column 2 of row 5.
    f.put(5, "ID", "555");
    f.put(7, "PRICE_IN", "555");
    f.put(9, "PRICE_IN", "5551");
    f.ds.SetRecNo(5);
    // Puts the cursor on NAME, to the right of the 555 in row 5's ID. The search goes forward from
    // the cursor, so that cell is found only after wrapping round.
    f.grid->SetSelectedIndex(1);
    f.find("555");
    EXPECT_EQ(f.ds.RecNo(), 7);
    EXPECT_EQ(f.grid->SelectedIndex(), 2);
    // The option keeps the found cell highlighted while the dialog, not the grid, has the focus.
    EXPECT_TRUE(f.grid->HasOption(dgAlwaysShowSelection));
    f.dlg->BitBtnFind->click();
    // "5551" counts as a match because the text may be just a part of the cell.
    EXPECT_EQ(f.ds.RecNo(), 9);
    // F3 searches again: past the end the question comes; OK goes on from the start.
    f.port->PushAnswer(mrConfirmOk);
    // A key release, not a press, is what starts the repeated search here.
    QKeyEvent f3(QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(f.dlg, &f3);
    auto asked = f.port->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, "Поиск достиг конца таблицы?\n продолжить с начала?");
    // Going on from the start reaches the ID of row 5, the cell skipped by the first search.
    EXPECT_EQ(f.ds.RecNo(), 5);
    EXPECT_EQ(f.grid->SelectedIndex(), 0);
    EXPECT_FALSE(f.dlg->InExecProc());
}

TEST(grids_ui, FindOptionsAndDirection)
{
    FindFixture f;
    f.put(3, "NAME", "Аспирин");
    f.put(6, "NAME", "аспирин форте");
    // One column: never the current row, and the selected column stays.
    f.ds.SetRecNo(3);
    f.grid->SetSelectedIndex(1);
    f.dlg->CheckOneColumn->setChecked(true);
    // Row 3 matches too, since case is ignored, but it is the current row, so row 6 is the answer.
    f.find("аспирин");
    EXPECT_EQ(f.ds.RecNo(), 6);
    EXPECT_EQ(f.grid->SelectedIndex(), 1);
    // Whole text only.
    f.dlg->CheckOneColumn->setChecked(false);
    f.dlg->CheckWholeWordsOnly->setChecked(true);
    f.ds.SetRecNo(1);
    f.grid->SetSelectedIndex(0);
    f.find("АСПИРИН");
    EXPECT_EQ(f.ds.RecNo(), 3);
    EXPECT_EQ(f.grid->SelectedIndex(), 1);
    // Up from the first row asks; Cancel stops where it is.
    f.dlg->CheckWholeWordsOnly->setChecked(false);
    f.dlg->DirectionUp->setChecked(true);
    f.ds.SetRecNo(1);
    // Column 4 is the last one, so going up still passes the cells to its left in row 1 before the
    // start is reached and the question comes.
    f.grid->SetSelectedIndex(4);
    f.port->PushAnswer(mrConfirmNo);
    f.find("nothing like this");
    auto asked = f.port->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, "Поиск достиг начала таблицы?\n продолжить с конца?");
    EXPECT_EQ(f.ds.RecNo(), 1);
    EXPECT_FALSE(f.dlg->InExecProc());
    // After Cancel the dialog is ready for the next search, with its text box enabled again.
    EXPECT_TRUE(f.dlg->EditText->isEnabled());
    // Enter with an empty text does nothing.
    f.dlg->EditText->clear();
    f.ds.SetRecNo(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(f.dlg, &enter);
    EXPECT_EQ(f.ds.RecNo(), 2);
    EXPECT_TRUE(f.port->Records(UiRecord::Confirm).size() == 1);
}

TEST(grids_ui, ClosingTheFindDialogStopsALongSearch)
{
    // 2000 rows keep the search busy long enough for the 30 ms timer to fire inside it, which
    // happens only because the search lets events through.
    FindFixture f(2000);
    // A guarded pointer turns null when the dialog is deleted, which both the timer and the final
    // check rely on.
    QPointer<TzvFindDialogForm> dlg = f.dlg;
    // Nothing matches: the search goes round; the dialog is closed while it runs.
    f.port->PushAnswer(mrConfirmOk);
    // Several OK answers are queued so that reaching the end does not stop the search before the
    // timer closes the dialog.
    f.port->PushAnswer(mrConfirmOk);
    f.port->PushAnswer(mrConfirmOk);
    bool wasRunning = false;
    QTimer::singleShot(30, [&] {
        wasRunning = dlg && dlg->InExecProc();
        if (dlg)
            dlg->close();
    });
    f.find("no such text");
    EXPECT_TRUE(wasRunning);
    QApplication::processEvents();
    // Deferred deletions are not carried out by processEvents() outside a running event loop, so
    // they are delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
    EXPECT_EQ(f.grid->Finder()->Dialog(), nullptr);
    EXPECT_FALSE(f.ds.ControlsDisabled());
}

TEST(grids_ui, FindOnAClosedDatasetIsAnError)
{
    // Uses the plain fixture because FindFixture would open the dialog while the dataset is still
    // open.
    GridFixture f;
    f.ds.Close();
    f.grid->Finder()->Execute();
    const auto alerts = f.port->Records(UiRecord::PrepareHint);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].Text, "Таблица не открыта.");
    EXPECT_EQ(alerts[0].HintType, mtError);
    EXPECT_EQ(f.grid->Finder()->Dialog(), nullptr);
}

TEST(grids_ui, ScriptListOfAnIniSectionInAGrid)
{
    // This test builds its grid without the fixture, so it installs the recording port itself and
    // has to put the old one back at the end.
    auto port = std::make_shared<TRecordingUiPort>();
    auto old = SetUiPort(port);
    MemIniFile ini;
    // The value splits at "//" into script, hotkey, barcode and hint, in that order and trimmed;
    // key b gives just the first part.
    ini.WriteString("scripts", "a", "s.pas // Ctrl+1 // 123 // подсказка");
    ini.WriteString("scripts", "b", "b.pas");
    TzvDBGrid g;
    ReadParamsSectionToGrid(&ini, "scripts", &g);
    DataSet *ds = g.DataSetOf();
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->First();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "a");
    EXPECT_EQ(ds->FieldByName("value")->AsString(), "s.pas");
    EXPECT_EQ(ds->FieldByName("hotkey")->AsString(), "Ctrl+1");
    EXPECT_EQ(ds->FieldByName("BARCODE")->AsString(), "123");
    EXPECT_EQ(ds->FieldByName("HINT")->AsString(), "подсказка");
    EXPECT_EQ(ds->FieldByName("HINT")->Size(), 200);
    EXPECT_TRUE(bool(g.OnEditButtonClick));
    // A row without a script is not posted.
    ds->Append();
    ds->FieldByName("name")->SetAsString("c");
    EXPECT_THROW(ds->Post(), EAbort);
    const auto alerts = port->Records(UiRecord::PrepareHint);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].Text, "Не указан скрипт");
    // The refused Post leaves the new row pending, so it is cancelled before another is appended.
    ds->Cancel();
    // A row without a name is posted as "Без имени".
    ds->Append();
    ds->FieldByName("value")->SetAsString("n.pas");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "Без имени");
    // Deleting a row removes its key; the others are written in all four parts.
    ds->First();
    ds->Delete();
    WriteParamsGridToSection(&ini, "scripts", &g);
    EXPECT_FALSE(ini.ValueExists("scripts", "a"));
    // Empty parts keep their separators: "b.pas" followed by " // " three times.
    EXPECT_EQ(ini.ReadString("scripts", "b", ""), "b.pas //  //  // ");
    EXPECT_EQ(ini.ReadString("scripts", "Без имени", ""), "n.pas //  //  // ");
    SetUiPort(old);
}
