// A small window as the lists of lots show rejected series: a grid of 20 lots coloured by
// GetBadSeriaColors from their stored match, and the filter menu with two items checked. The
// picture is saved to /tmp/registers_bad_series_lots.png.
#include "../BadSeriesFixture.h"
#include "BadSeriaMenu.h"
#include "BadSeriesUnit.h"

#include "AppIniFile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// 0x00BBGGRR as the settings keep it.
QColor FromSettingsColor(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

// Writes colours to a private settings file, stores a match for seven of twenty lots, reads the
// lots back with SQL and paints a table from what the database returns. The form and the menu are
// then grabbed separately and joined into one picture.
TEST_F(registers_BadSeries, ScreenshotOfColouredLotsAndTheFilterMenu)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared after the folder, so it is destroyed before the folder and its file are removed.
    TAppIniFile ini(dir.filePath(QStringLiteral("vexlager.ini")));
    ini.SetColorBadSeriaFactor(1, 0x000000C0);   // dark red text
    // The low byte is red: 0x00D0E0FF gives red 255, green 224, blue 208, a pale warm background.
    ini.SetColorBadSeriaFactorBG(1, 0x00D0E0FF);
    ini.SetColorBadSeriaFactor(2, 0x00C00000);   // dark blue text
    ini.SetColorBadSeriaFactor(7, 0x00008000);   // green text
    ini.SetColorBadSeriaFactorBG(7, 0x00D0FFD0);

    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    const qint64 s = Series(l, QStringLiteral("Брак"), QStringLiteral("X1"));
    // One entry per lot; 0 means no match is saved. The seven non-zero entries are the number
    // expected in coloured below, so change both together.
    const int types[] = {1, 0, 0, 2, 0, 7, 0, 0, 8, 0, 1, 0, 0, 0, 2, 0, 7, 0, 0, 0};
    for (int i = 0; i < 20; ++i) {
        const qint64 g = Goods(QStringLiteral("Препарат %1").arg(i + 1));
        const qint64 card = Card(g, QStringLiteral("S%1").arg(100 + i));
        if (types[i])
            Exec(QStringLiteral("select result from save_cards_bs(:c, :s, :t)"), {V(card), V(s), V(types[i])});
    }

    QWidget form;
    form.setWindowTitle(QStringLiteral("Забракованные серии в партиях"));
    auto *layout = new QHBoxLayout(&form);
    auto *grid = new QTableWidget(&form);
    layout->addWidget(grid);
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels({QStringLiteral("Товар"), QStringLiteral("Серия"), QStringLiteral("Тип брака")});
    // The left join keeps lots without a match, and coalesce turns their missing type into 0.
    // Ordering by card id gives the picture a fixed row order.
    const QStringList rows = Rows(QStringLiteral("select g.name, c.seria, coalesce(b.bs_type, 0), b.bs_typename from cards c "
                                                 "join goods g on g.id = c.id_goods left join cards_bs b on b.id_cards = c.id "
                                                 "order by c.id"));
    // A second match for one card would add a row to the join and be caught here.
    ASSERT_EQ(rows.size(), 20);
    grid->setRowCount(rows.size());
    int coloured = 0;
    for (int r = 0; r < rows.size(); ++r) {
        // Columns arrive joined by a bar, in select order: name, series, type number, type name. A
        // bar inside a name would shift them.
        const QStringList cols = rows[r].split(QLatin1Char('|'));
        const int type = cols[2].toInt();
        const TBadSeriaColors colors = GetBadSeriaColors(type, &ini);
        for (int c = 0; c < 3; ++c) {
            // The third column shows the type's name instead of its number, and stays blank for
            // type 0.
            auto *item = new QTableWidgetItem(c == 2 && type > 0 ? cols[3] : (c == 2 ? QString() : cols[c]));
            if (type > 0 && colors.HasFontColor)
                item->setForeground(FromSettingsColor(colors.FontColor));
            if (type > 0 && colors.HasBackColor)
                item->setBackground(FromSettingsColor(colors.BackColor));
            if (c == 1 && colors.BoldSeria) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            // The table takes ownership of the item.
            grid->setItem(r, c, item);
        }
        // Counts rows of type 0 as well, so a font colour returned for an unmatched lot would also
        // break the total. The lot of type 8 must count although no colour was written for it
        // above.
        coloured += colors.HasFontColor ? 1 : 0;
    }
    EXPECT_EQ(coloured, 7) << "every rejected lot has a font colour in these settings";
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->verticalHeader()->setDefaultSectionSize(20);

    QMenu menu;
    menu.addAction(QStringLiteral("Обновить"));
    menu.addAction(QStringLiteral("Фильтр: все партии"));
    menu.addSeparator();
    // Position 2 is the separator, so the type items start right below it.
    AddBadSeriaMenuItems(&menu, 2, {});
    SetBadSeriaItemChecked(&menu, 1, true);
    SetBadSeriaItemChecked(&menu, 7, true);
    EXPECT_TRUE(IsBadSeriaItemChecked(&menu, 0));

    form.resize(760, 470);
    form.show();
    // popup() returns at once, where exec() would block the test until the menu closed.
    menu.popup(form.mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    const QPixmap formShot = form.grab();
    const QPixmap menuShot = menu.grab();
    QPixmap shot(formShot.width() + menuShot.width() + 10, qMax(formShot.height(), menuShot.height()));
    // A new QPixmap has undefined content; the fill also covers the 10 pixel gap and the area
    // below the shorter picture.
    shot.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is saved.
        QPainter p(&shot);
        p.drawPixmap(0, 0, formShot);
        p.drawPixmap(formShot.width() + 10, 0, menuShot);
    }
    menu.hide();
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/registers_bad_series_lots.png")));
}
