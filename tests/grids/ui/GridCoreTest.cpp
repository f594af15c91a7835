#include "GridTestUtil.h"
#include "QtColors.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(grids_ui, GridShowsTheDatasetAndFollowsItsCurrentRecord)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    ASSERT_EQ(g.Columns().Count(), 5);
    EXPECT_EQ(g.Columns()[1]->FieldName(), "NAME");
    EXPECT_EQ(g.Columns()[1]->Title().Caption, "NAME");
    EXPECT_EQ(g.model()->rowCount(), 10);
    EXPECT_EQ(g.model()->index(3, 1).data().toString(), "name4");
    // The dataset moves: the view follows.
    f.ds.SetRecNo(6);
    EXPECT_EQ(g.currentIndex().row(), 5);
    // The view moves: the dataset follows.
    g.setCurrentIndex(g.model()->index(2, 1));
    EXPECT_EQ(f.ds.RecNo(), 3);
    EXPECT_EQ(g.SelectedIndex(), 1);
    EXPECT_EQ(g.CurrentCol(), 2);
    EXPECT_EQ(g.CurrentRow(), 3);
    // Rows appear and disappear with the dataset.
    f.ds.Append();
    EXPECT_EQ(g.model()->rowCount(), 11);
    f.ds.Cancel();
    EXPECT_EQ(g.model()->rowCount(), 10);
    f.ds.Close();
    EXPECT_EQ(g.model()->rowCount(), 0);
    EXPECT_EQ(g.ActiveDataSet(), nullptr);
}

TEST(grids_ui, DefaultsAfterConstruction)
{
    TzvDBGrid g;
    EXPECT_EQ(g.StrippedColor(), 0xF4F7F4);
    EXPECT_EQ(g.FullRowSelectionColor(), clNone);
    EXPECT_EQ(g.CellHeights(), 100);
    EXPECT_EQ(g.TitleMinHeight(), 100);
    EXPECT_EQ(g.HintInterval(), 5000);
    EXPECT_EQ(g.MaxColumnWidth(), 10000);
    EXPECT_EQ(g.DrawingStyle(), gdsGradient);
    EXPECT_EQ(g.CellLayout(), tlCenter);
    EXPECT_EQ(g.TitleLayout(), tlCenter);
    EXPECT_TRUE(g.CanInsert());
    EXPECT_TRUE(g.CanDelete());
    EXPECT_TRUE(g.HintCells());
    EXPECT_TRUE(g.GetRowSizing());
    EXPECT_TRUE(g.GetColMoving());
    EXPECT_TRUE(g.CheckTitle());
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.StrippedRows(), 0);
    EXPECT_EQ(g.HighlightColor(), clBtnFace);
    EXPECT_EQ(g.HighlightTextColor(), clNone);
    EXPECT_EQ(g.ColorLine(), clBtnFace);
    EXPECT_EQ(g.ColorFixedLine(), clBtnShadow);
    EXPECT_EQ(g.Options(), DefaultDBGridOptions);
    EXPECT_TRUE(g.SaverEnabled());
    EXPECT_TRUE(g.FinderAutoPopup());
    EXPECT_TRUE(g.BookMarkAutoPopup());
    g.SetTablePrinterAutoPopup(false);
    EXPECT_TRUE(g.TablePrinterAutoPopup());
    // Stripe periods: 1 is read as 2, negatives as 0.
    for (auto [in, out] : {std::pair{1, 2}, std::pair{-3, 0}, std::pair{0, 0}, std::pair{3, 3}}) {
        g.SetStrippedRows(in);
        EXPECT_EQ(g.StrippedRows(), out) << in;
    }
    g.SetCellHeights(0);
    EXPECT_EQ(g.CellHeights(), 1);
    g.SetTitleMinHeight(-5);
    EXPECT_EQ(g.TitleMinHeight(), 1);
}

TEST(grids_ui, StripesAndTheFullRowColour)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    g.SetStrippedRows(3);
    g.show();
    QApplication::processEvents();
    const QColor stripe(244, 247, 244);
    const QColor plain = ColorToQColor(g.Color());
    ASSERT_NE(stripe, plain);
    f.ds.SetRecNo(2);
    for (int row = 0; row < 10; ++row) {
        const QColor c = f.pixel(row, 1);
        if ((row + 1) % 3 == 0)
            EXPECT_EQ(c, stripe) << "record " << row + 1;
        else
            EXPECT_EQ(c, plain) << "record " << row + 1;
    }
    // The current row takes the full-row colour, also over a stripe.
    g.SetFullRowSelectionColor(RGBToColor(200, 100, 50));
    f.ds.SetRecNo(6);
    EXPECT_EQ(f.pixel(5, 1), QColor(200, 100, 50));
    EXPECT_EQ(f.pixel(5, 3), QColor(200, 100, 50));
    EXPECT_EQ(f.pixel(2, 1), stripe);
    EXPECT_EQ(f.pixel(1, 1), plain);
}

namespace {
// A font whose text height is 13 pixels, when the machine has one.
std::optional<QFont> fontOfHeight(int h)
{
    for (int px = 6; px < 30; ++px) {
        QFont fnt = QApplication::font();
        fnt.setPixelSize(px);
        if (QFontMetrics(fnt).height() == h)
            return fnt;
    }
    return std::nullopt;
}
} // namespace

TEST(grids_ui, RowHeightsInPercentOfTheStandardHeight)
{
    GridFixture f;
    TzvDBGrid &g = *f.grid;
    const auto fnt = fontOfHeight(13);
    if (!fnt)
        GTEST_SKIP() << "no font of 13 pixels here";
    g.setFont(*fnt);
    g.SetGridLineWidth(1);
    EXPECT_EQ(g.GetSTDdefaultRowHeight(), 17);
    g.SetCellHeights(150);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(g.GetRowHeights(i), 26) << i; // 25.5 to the even neighbour
    // A row dragged to 34 pixels sets the percentage for every row.
    g.verticalHeader()->resizeSection(2, 34);
    EXPECT_EQ(g.CellHeights(), 200);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(g.GetRowHeights(i), 34) << i;
    // Without row lines the standard height has no line.
    g.SetOption(dgRowLines, false);
    EXPECT_EQ(g.GetSTDdefaultRowHeight(), 16);
}

// Sizing the columns to their contents reads every cell of the first rows. A dataset's
// calculated fields (in the invoices they look up balances in the database) are computed once
// per row measured and once for the record given back, not again for every cell; the widths
// still come from the calculated texts.
TEST(grids_ui, SizingToContentsComputesEachRowOnce)
{
    for (int rows : {1, 6}) {
        SCOPED_TRACE(rows);
        MemDataSet ds;
        ds.GetFieldDefs().Add("A", ftInteger);
        ds.GetFieldDefs().Add("NOTE", ftString, 20);
        ds.CreateField("A", ftInteger);
        ds.CreateField("NOTE", ftString, 20);
        ds.CreateField("LONG", ftString, 60, fkCalculated);
        ds.CreateField("EMPTY", ftString, 20, fkCalculated);
        int calcs = 0;
        ds.OnCalcFields = [&calcs](DataSet &d) {
            ++calcs;
            d.FieldByName("LONG")->SetAsString(QString(d.FieldByName("A")->AsInteger() * 2, QLatin1Char('W')));
        };
        ds.CreateDataSet();
        for (int i = 1; i <= rows; ++i) {
            ds.Append();
            ds.FieldByName("A")->SetAsInteger(i);
            ds.Post();
        }
        ds.First();
        DataSource src{nullptr, &ds};
        TzvDBGrid g;
        g.resize(600, 400);
        g.SetDataSource(&src);
        // Columns without a width, as a window lists them: sized to their contents.
        g.Columns().Clear();
        for (const char *name : {"A", "NOTE", "LONG", "EMPTY"})
            g.Columns().Add()->SetFieldName(QLatin1String(name));
        ASSERT_EQ(g.Columns().Count(), 4);
        const int current = ds.RecNo();
        // The rows are reloaded as a document reloads its rows; NOTE and EMPTY stay empty, so
        // the grid measures them (and so the rows) again.
        calcs = 0;
        ds.DisableControls();
        ds.EnableControls();
        EXPECT_EQ(calcs, rows + 1);
        EXPECT_EQ(ds.RecNo(), current);
        EXPECT_EQ(ds.DisplayRecord(), -1);
        EXPECT_EQ(g.model()->index(rows - 1, 2).data().toString(), QString(rows * 2, QLatin1Char('W')));
        // The calculated column got the width of its longest text.
        const int longest = QFontMetrics(g.font()).horizontalAdvance(QString(rows * 2, QLatin1Char('W')));
        EXPECT_GT(g.Columns()[2]->Width(), longest);
    }
}
