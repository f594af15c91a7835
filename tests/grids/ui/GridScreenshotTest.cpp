#include "GridColumnHelpers.h"
#include "GridTestUtil.h"

#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <gtest/gtest.h>

// The grid a person looks at: two-level titles with a shared band, a fixed column, stripes
// and selected rows. With VEX_SCREENSHOT_DIR set the picture is saved there.
TEST(grids_ui, TitleBandsAndTheLookOfTheGrid)
{
    GridFixture f(12);
    TzvDBGrid &g = *f.grid;
    g.Columns().Clear();
    for (auto [field, caption] : {std::pair{"NAME", "Товар"}, std::pair{"PRICE_IN", "Цена|Приход"},
                                  std::pair{"PRICE_OUT", "Цена|Расход"}, std::pair{"ID", "Остаток"}}) {
        TzvColumn *c = g.Columns().Add();
        c->SetFieldName(field);
        c->SetTitleCaption(caption);
        c->SetWidth(110);
    }
    g.SetFixedCols(1);
    g.SetStrippedRows(3);
    g.SetOption(dgMultiSelect, true);
    f.ds.SetRecNo(5);
    g.SelectedRows().SetCurrentRowSelected(true);
    f.ds.SetRecNo(8);
    g.SelectedRows().SetCurrentRowSelected(true);
    f.ds.SetRecNo(2);
    g.resize(520, 380);
    g.show();
    QApplication::processEvents();
    // The title row holds two levels; the single-level title fills it.
    const int level = g.TitleLevelHeight(1, 0);
    EXPECT_EQ(g.GetRowHeights(0), level + g.TitleLevelHeight(1, 1) + g.GridLineWidth());
    EXPECT_EQ(g.BandText(1, 0), "Цена");
    const QRect cell(g.horizontalHeader()->sectionViewportPosition(1), 0, 110, g.GetRowHeights(0));
    const QRect band = g.BandRect(1, 0, cell);
    EXPECT_EQ(band.width(), 220);
    EXPECT_EQ(g.BandRect(2, 0, QRect(cell.left() + 110, 0, 110, cell.height())), band);
    EXPECT_EQ(g.BandRect(3, 0, QRect(cell.left() + 220, 0, 110, cell.height())).height(), cell.height());
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(g.grab().save(QDir(dir).filePath(QStringLiteral("grid.png"))));
    }
}

// A grid whose titles change after they were measured shows the height a grid made with the new
// titles has: a caption that wraps, a narrower column, a larger title font, a column hidden, and
// back. Between the changes the data is reloaded, as a window reopening its document does.
TEST(grids_ui, TitleHeightFollowsEachChangeOfTheTitles)
{
    struct Step
    {
        const char *caption;
        int width, fontSize;
        bool secondVisible;
    };
    const Step steps[] = {{"Товар", 110, 0, true},
                          {"Наименование товара с длинным названием|Товар", 110, 0, true},
                          {"Наименование товара с длинным названием|Товар", 60, 0, true},
                          {"Наименование товара с длинным названием|Товар", 60, 20, true},
                          {"Товар", 60, 20, true},
                          {"Товар", 110, 0, false},
                          {"Товар", 110, 0, true}};
    auto apply = [](TzvDBGrid &g, const Step &s) {
        if (g.Columns().Count() == 0) {
            for (const char *field : {"NAME", "PRICE_IN"}) {
                TzvColumn *c = g.Columns().Add();
                c->SetFieldName(field);
                c->SetTitleCaption(QStringLiteral("Цена"));
                c->SetWidth(110);
            }
        }
        QFont font = g.font();
        if (s.fontSize)
            font.setPointSize(s.fontSize);
        g.SetTitleFont(font);
        g.Columns()[0]->SetTitleCaption(QString::fromUtf8(s.caption));
        g.Columns()[0]->SetWidth(s.width);
        g.Columns()[1]->SetVisible(s.secondVisible);
    };
    GridFixture reused(5);
    reused.grid->Columns().Clear();
    reused.grid->show();
    QSet<int> heights;
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.caption) + " / " + std::to_string(s.width) + " / " + std::to_string(s.fontSize));
        apply(*reused.grid, s);
        reused.ds.DisableControls();
        reused.ds.EnableControls();
        QApplication::processEvents();
        GridFixture fresh(5);
        fresh.grid->Columns().Clear();
        fresh.grid->show();
        apply(*fresh.grid, s);
        QApplication::processEvents();
        EXPECT_EQ(reused.grid->GetRowHeights(0), fresh.grid->GetRowHeights(0));
        EXPECT_EQ(reused.grid->TitleLevelHeight(0, 0), fresh.grid->TitleLevelHeight(0, 0));
        heights.insert(fresh.grid->GetRowHeights(0));
    }
    EXPECT_GE(heights.size(), 3);
}

// A band of two-level titles wider than the view, scrolled sideways step by step: the title row
// on the screen is the one a full repaint at that offset draws (its caption centred in the part
// in sight), not the earlier pixels moved along with a strip of new ones beside them. The screen
// is the window's backing store, which a grab() would bypass by painting afresh.
TEST(grids_ui, TitleBandsRedrawAfterASidewaysScroll)
{
    GridFixture f(5);
    TzvDBGrid &g = *f.grid;
    g.Columns().Clear();
    for (auto [field, caption] : {std::pair{"NAME", "Товар"}, std::pair{"PRICE_IN", "Цена закупки и продажи|Приход"},
                                  std::pair{"PRICE_OUT", "Цена закупки и продажи|Расход"}, std::pair{"DT", "Цена закупки и продажи|Дата"},
                                  std::pair{"ID", "Остаток"}}) {
        TzvColumn *c = g.Columns().Add();
        c->SetFieldName(field);
        c->SetTitleCaption(caption);
        c->SetWidth(160);
    }
    g.resize(360, 240);
    g.show();
    QApplication::processEvents();
    QScrollBar *bar = g.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QHeaderView *header = g.horizontalHeader();
    const QRect titles(header->viewport()->mapTo(&g, QPoint(0, 0)), header->viewport()->size());
    auto onScreen = [&] { return g.screen()->grabWindow(g.winId()).toImage().copy(titles); };
    // Six steps to the far end (by pixels or by columns, as the grid scrolls), and back to the start.
    const int stride = qMax(1, bar->maximum() / 6);
    QList<int> values;
    for (int v = stride; v < bar->maximum(); v += stride)
        values << v;
    values << bar->maximum() << stride << 0;
    for (int v : values) {
        SCOPED_TRACE(v);
        bar->setValue(v);
        QApplication::processEvents();
        const QImage shown = onScreen();
        ASSERT_FALSE(shown.isNull());
        header->viewport()->repaint();
        EXPECT_TRUE(shown == onScreen()) << "the title row at offset " << header->offset() << " differs from its full repaint";
    }
}
