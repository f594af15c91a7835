#include "GridColumnHelpers.h"
#include "GridTestUtil.h"

#include <QDir>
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
