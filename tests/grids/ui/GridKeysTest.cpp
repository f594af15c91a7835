/*
 * Drives the grid by keys and direct calls over a fixture of ten records and five columns, and
 * checks what reaches the dataset, the columns and the painted picture. Answers to confirmations
 * are queued in the recording port before the key is sent, and the questions asked are read back
 * from it afterwards. Each test builds its own fixture, but the steps inside a test build on one
 * another, so record numbers and counts depend on their order.
 */
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "GridTestUtil.h"
#include "QtColors.h"
#include "SelectionRowsHelper.h"

#include <gtest/gtest.h>

// The count runs 10, 9, 9, 7, 6: one row deleted, a refusal, two selected rows, then one row
// without a question. Locate is needed beside the count, which does not tell which record went.
TEST(grids_ui, DeleteKeyAsksAndDeletesTheRowOrTheSelectedRows)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    // One row: asked about one record, OK deletes only it.
    f.ds.SetRecNo(4);
    // The answer must be waiting before the key is sent, because the question is asked while the
    // key is handled.
    f.port->PushAnswer(mrConfirmOk);
    f.key(Qt::Key_Delete);
    auto asked = f.port->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, "Вы хотите удалить запись?");
    EXPECT_EQ(f.ds.RecordCount(), 9);
    EXPECT_FALSE(f.ds.Locate("ID", Variant(4)));
    // Cancel deletes nothing.
    f.port->Clear();
    f.port->PushAnswer(mrConfirmNo);
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(f.ds.RecordCount(), 9);
    // Two selected rows: asked about the selected records, both deleted.
    g.SetOption(dgMultiSelect, true);
    f.ds.SetRecNo(1);
    // The mark goes to the current record, so the dataset is moved before each call.
    g.SelectedRows().SetCurrentRowSelected(true);
    f.ds.SetRecNo(2);
    g.SelectedRows().SetCurrentRowSelected(true);
    // The cursor stands on an unselected record, which shows that the selected rows are deleted
    // and not the current one.
    f.ds.SetRecNo(5);
    f.port->Clear();
    f.port->PushAnswer(mrConfirmOk);
    f.key(Qt::Key_Delete);
    asked = f.port->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, "Вы хотите удалить выделенные записи?");
    EXPECT_EQ(f.ds.RecordCount(), 7);
    EXPECT_FALSE(f.ds.Locate("ID", Variant(1)));
    EXPECT_FALSE(f.ds.Locate("ID", Variant(2)));
    // The marks go with their rows; the next Delete therefore takes only the current record.
    EXPECT_EQ(g.SelectedRows().Count(), 0);
    // Without the confirmation option nothing is asked.
    g.SetOption(dgConfirmDelete, false);
    f.port->Clear();
    f.key(Qt::Key_Delete);
    EXPECT_TRUE(f.port->Records(UiRecord::Confirm).isEmpty());
    EXPECT_EQ(f.ds.RecordCount(), 6);
}

// The three variants forbid deleting through the grid's CanDelete, the grid's read-only flag and
// the dataset's own read-only flag.
TEST(grids_ui, DeleteKeyIsSwallowedWhereDeletingIsNotAllowed)
{
    for (int variant = 0; variant < 3; ++variant) {
        GridFixture f;
        TzvDBGrid &g = *f.grid;
        if (variant == 0)
            g.SetCanDelete(false);
        else if (variant == 1)
            g.SetReadOnly(true);
        else
            f.ds.SetReadOnly(true);
        // With OK waiting, a question asked by mistake would be accepted and would also show in
        // the record count.
        f.port->PushAnswer(mrConfirmOk);
        f.key(Qt::Key_Delete);
        EXPECT_TRUE(f.port->Records(UiRecord::Confirm).isEmpty()) << variant;
        EXPECT_EQ(f.ds.RecordCount(), 10) << variant;
    }
}

TEST(grids_ui, InsertAndDownGuard)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.SetCanInsert(false);
    f.key(Qt::Key_Insert);
    EXPECT_EQ(f.ds.State(), dsBrowse);
    f.ds.SetRecNo(4);
    // Away from the last record Down only moves, from 4 to 5; the guard concerns the last record,
    // where Down would append.
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.ds.RecNo(), 5);
    f.ds.Last();
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_EQ(f.ds.RecordCount(), 10);
    EXPECT_EQ(g.model()->rowCount(), 10);
    // With inserting allowed the grid appends at the end, as the platform grid does.
    g.SetCanInsert(true);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.ds.State(), dsInsert);
    // The new record counts as a row before it is posted, and Escape takes it away again.
    EXPECT_EQ(g.model()->rowCount(), 11);
    f.key(Qt::Key_Escape);
    EXPECT_EQ(f.ds.State(), dsBrowse);
    f.key(Qt::Key_Insert);
    EXPECT_EQ(f.ds.State(), dsInsert);
}

// Enter is turned into Tab before OnKeyDown runs, so the handler sees Key_Tab. It gets the key by
// reference and can still change it.
TEST(grids_ui, EnterActsAsTabAndTheFormSeesTab)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.SetEnter2Tab(true);
    QList<int> seen;
    g.OnKeyDown = [&seen](int &key, Qt::KeyboardModifiers) { seen << key; };
    g.SetSelectedIndex(1);
    f.key(Qt::Key_Return);
    EXPECT_EQ(seen, QList<int>{Qt::Key_Tab});
    EXPECT_EQ(g.SelectedIndex(), 2);
    // The form may clear the key.
    g.OnKeyDown = [](int &key, Qt::KeyboardModifiers) { key = 0; };
    f.key(Qt::Key_Return);
    EXPECT_EQ(g.SelectedIndex(), 2);
}

TEST(grids_ui, FixedColumnsKeepTheCursorOut)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.show();
    g.SetFixedCols(2);
    EXPECT_EQ(g.FixedCols(), 2);
    // One indicator column and two fixed ones make 3, while SelectedIndex counts without the
    // indicator and has its first free column at 2.
    EXPECT_EQ(g.CalcLeftColumn(), 3);   // grid column: the indicator counted
    g.SetSelectedIndex(4);
    f.key(Qt::Key_Home);
    EXPECT_EQ(g.SelectedIndex(), 2);
    f.key(Qt::Key_Left);
    EXPECT_EQ(g.SelectedIndex(), 2);
    g.SetSelectedIndex(4);
    f.key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(g.SelectedIndex(), 2);
    // Setting the index in code is held to the same limit as the keys: 0 becomes 2.
    g.SetSelectedIndex(0);
    EXPECT_EQ(g.SelectedIndex(), 2);
    // A click on a fixed column moves the row, not into the column.
    g.setCurrentIndex(g.model()->index(6, 0));
    EXPECT_EQ(g.SelectedIndex(), 2);
    // Model rows count from 0 and records from 1, so row 6 is record 7.
    EXPECT_EQ(f.ds.RecNo(), 7);
    // More fixed columns than there are leave exactly one scrolling column.
    g.SetFixedCols(10);
    // Of five columns at most four can be fixed, which also pushes the cursor from 2 to 4.
    EXPECT_EQ(g.FixedCols(), 4);
    EXPECT_EQ(g.SelectedIndex(), 4);
    g.SetFixedCols(-1);
    EXPECT_EQ(g.FixedCols(), 0);
}

TEST(grids_ui, AutoSizeColumnsFillTheWidth)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.show();
    g.SetAutoSizeColumns(true);
    for (int width : {700, 900, 500}) {
        g.resize(width, 300);
        QApplication::processEvents();
        // The width to share out is the viewport plus the row header, less the constant indicator
        // width and one grid line for each column in ColCount. The row header's real width is
        // replaced by the constant, so the two need not be equal.
        const int available = g.viewport()->width() + g.verticalHeader()->width() - TzvDBGrid::IndicatorWidth
            - g.ColCount() * g.GridLineWidth();
        int sum = 0;
        for (int i = 0; i < g.Columns().Count(); ++i) {
            sum += g.Columns()[i]->Width();
            EXPECT_EQ(g.horizontalHeader()->sectionSize(i), g.Columns()[i]->Width());
        }
        // The sum must match to the pixel, so what is left over from dividing the width has to go
        // to some column.
        EXPECT_EQ(sum, available) << width;
    }
    // No column above the maximum.
    g.SetMaxColumnWidth(50);
    for (int i = 0; i < g.Columns().Count(); ++i)
        EXPECT_LE(g.Columns()[i]->Width(), 50);
}

TEST(grids_ui, ColouringRuleInCellParamsPaintsOnlyItsCell)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.SetStrippedRows(0);
    g.SetShowColumnProperty("MAXCENA", "PRICE_OUT", RGBToColor(255, 0, 0), clNone, false);
    // The handler can be called without a field, hence the test before the field's dataset is
    // used.
    g.OnGetCellParams = [&g](QObject *, Field *field, CellFont &font, TColor &bg, bool) {
        if (field && field->Dataset()->FieldByName("ID")->AsInteger() == 3)
            g.GetShowColumnProperty("MAXCENA", field, font, bg);
    };
    // A whole-row rule colours the background of every cell of row 5.
    g.SetShowColumnProperty("ROW", "", clNone, RGBToColor(0, 200, 0), zvUnassigned);
    // The first handler is copied before OnGetCellParams is replaced, and the new one captures
    // that copy. Calling g.OnGetCellParams from inside the new handler would call itself without
    // end.
    auto params = g.OnGetCellParams;
    g.OnGetCellParams = [&g, params](QObject *s, Field *field, CellFont &font, TColor &bg, bool h) {
        params(s, field, font, bg, h);
        if (field && field->Dataset()->FieldByName("ID")->AsInteger() == 5)
            g.GetShowColumnProperty("ROW", field, font, bg);
    };
    g.show();
    QApplication::processEvents();
    const QImage img = f.image();
    // Counts reddish pixels instead of looking for pure red, because smoothed text blends with the
    // background. visualRect is relative to the viewport, so it is moved by the viewport's
    // position to fit the picture of the grid.
    auto redIn = [&](int row, int col) {
        const QRect r = g.visualRect(g.model()->index(row, col)).translated(g.viewport()->pos());
        int red = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    ++red;
            }
        return red;
    };
    EXPECT_GT(redIn(2, 3), 0);    // PRICE_OUT of ID 3
    EXPECT_EQ(redIn(2, 2), 0);    // PRICE_IN of the same row
    EXPECT_EQ(redIn(2, 1), 0);
    EXPECT_EQ(redIn(3, 3), 0);    // PRICE_OUT of another row
    for (int col = 0; col < 5; ++col) {
        // The sampled point must lie on the side away from the text, or it could hit a letter
        // instead of the background.
        const bool textOnTheLeft = col == 1 || col == 4;   // numbers are right-aligned
        EXPECT_EQ(img.pixelColor(f.cellPoint(4, col, textOnTheLeft)), QColor(0, 200, 0)) << col;
    }
    EXPECT_NE(f.pixel(3, 1), QColor(0, 200, 0));
    // IsBold false leaves a bold column font bold.
    QFont bold = g.font();
    bold.setBold(true);
    g.Columns()[3]->SetFont(bold);
    CellFont cf;
    cf.Font = bold;
    TColor bg = clNone;
    g.GetShowColumnProperty("MAXCENA", f.ds.FieldByName("PRICE_OUT"), cf, bg);
    EXPECT_TRUE(cf.Font.bold());
}

TEST(grids_ui, SelectionHelperKeepsMarksByKey)
{
    GridFixture f;
    QObject notAGrid;
    // FAIL() ends the test if nothing is thrown, so an owner of the wrong class must raise the
    // exception.
    try {
        TSelectionRowsHelper bad(&notAGrid, 50);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Owner должен быть элементом класса TCustomDBGrid");
    }
    try {
        // A grid without a helper raises an exception here; callers do not get a null pointer.
        GetSelectionRowsHelper(f.grid.get());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "GetSelectionRowsHelper: искомый объект типа TSelectionRowsHelper не найден");
    }
    auto *h = new TSelectionRowsHelper(f.grid.get(), 50);
    EXPECT_EQ(GetSelectionRowsHelper(f.grid.get()), h);
    EXPECT_TRUE(h->GetSelectionIDArray().isEmpty());
    h->SetSelected("7", true);
    // Marking the same key twice keeps one mark.
    h->SetSelected("7", true);
    EXPECT_EQ(h->SelectionCount(), 1);
    h->SetSelected("10", true);
    h->InvertSelection("2");
    // Inverting the unmarked "2" marks it. Keys are strings and come back in text order, so "10"
    // stands before "2".
    EXPECT_EQ(h->GetSelectionIDArray(), (QStringList{"10", "2", "7"}));
    f.ds.SetRecNo(4);
    h->SetSelectionAll(TSelectionType::stInvert, "ID");
    // Ten records less the three marked leave 7. The pass over the dataset puts the cursor back on
    // record 4, and a second inversion restores the first three marks.
    EXPECT_EQ(h->SelectionCount(), 7);
    EXPECT_FALSE(h->IsSelected("7"));
    EXPECT_TRUE(h->IsSelected("1"));
    EXPECT_EQ(f.ds.RecNo(), 4);
    h->SetSelectionAll(TSelectionType::stInvert, "ID");
    EXPECT_EQ(h->GetSelectionIDArray(), (QStringList{"10", "2", "7"}));
    // Without a key field the record numbers are the keys.
    h->Clear();
    // Sorting by NAME shows that the keys are places in the current order and run from 1 to 10.
    f.ds.SetIndexFieldNames("NAME");
    h->SetSelectionAll(TSelectionType::stAll, "");
    EXPECT_EQ(h->SelectionCount(), 10);
    EXPECT_TRUE(h->IsSelected("10"));
    h->SetSelectionAll(TSelectionType::stNone, "");
    EXPECT_EQ(h->SelectionCount(), 0);
}

TEST(grids_ui, GridColumnHelpers)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    // Field names are matched without regard to case.
    EXPECT_EQ(FindGridColumnIndex(&g, "price_out"), 3);
    EXPECT_EQ(FindGridColumn(&g, "Name"), g.Columns()[1]);
    EXPECT_EQ(FindGridColumn(&g, "NOPE"), nullptr);
    EXPECT_EQ(FindGridColumnByField(&g, f.ds.FieldByName("DT")), g.Columns()[4]);
    // DT already has a column, so it is reused: the count stays 5 and the column moves to index 1,
    // behind the given position 0.
    TzvColumn *c = AddGridColumn(&g, "DT", "Дата", 77, 0);
    EXPECT_EQ(g.Columns().Count(), 5);
    EXPECT_EQ(c->Index(), 1);
    EXPECT_EQ(c->Title().Caption, "Дата");
    // The given width, or the date's text when that is wider.
    EXPECT_GE(c->Width(), 77);
    EXPECT_GT(c->Width(), g.fontMetrics().horizontalAdvance(f.ds.FieldByName("DT")->DisplayText()));
    // The model's header data still gives the field name, although the column's caption is now
    // "Дата".
    EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), "DT");
    EXPECT_EQ(g.model()->index(0, 1).data().toString(), f.ds.FieldByName("DT")->DisplayText());
    // Position -1 leaves the column where it is: moving DT to index 1 had already shifted PRICE_IN
    // from 2 to 3.
    TzvColumn *a = AddGridColumnAligned(&g, "PRICE_IN", "Цена", 0, -1, taCenter);
    EXPECT_EQ(a->Alignment(), taCenter);
    EXPECT_EQ(a->Index(), 3);
}
