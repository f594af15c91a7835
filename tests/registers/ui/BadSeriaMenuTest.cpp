// The filter items of the bad-series types in a pop-up menu, offscreen.
#include "../BadSeriesFixture.h"
#include "BadSeriaMenu.h"
#include "BadSeriesUnit.h"

#include "Exceptions.h"

#include <QAction>
#include <QMenu>

// Builds a plain menu, lets AddBadSeriaMenuItems insert its eight checkable type items, and reads
// the result back by position, object name and check state. The position names the action the new
// items follow: with 4, Item4 stays at index 4, types 1 to 8 take indexes 5 to 12, and Item5 moves
// to 13.
TEST_F(registers_BadSeries, MenuItemsFollowThePositionAndCallTheHandler)
{
    QMenu menu;
    for (int i = 0; i < 6; ++i)
        menu.addAction(QStringLiteral("Пункт %1").arg(i))->setObjectName(QStringLiteral("Item%1").arg(i));
    QList<QAction *> clicked;
    AddBadSeriaMenuItems(&menu, 4, [&](QAction *a) { clicked << a; });

    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 14);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        QAction *a = items.at(4 + n);
        EXPECT_EQ(a->objectName(), QStringLiteral("BadSeriaItem%1").arg(n));
        EXPECT_EQ(a->text(), GetBadSeriesTypeName(n));
        EXPECT_TRUE(a->isCheckable());
        EXPECT_FALSE(a->isChecked());
    }
    EXPECT_EQ(items.at(4)->objectName(), QStringLiteral("Item4"));
    EXPECT_EQ(items.at(13)->objectName(), QStringLiteral("Item5"));

    // Index 7 is 4 + 3, the item of type 3. A checkable QAction flips its own check on trigger, so
    // the handler need not do it.
    items.at(7)->trigger();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.front()->objectName(), QStringLiteral("BadSeriaItem3"));
    EXPECT_TRUE(IsBadSeriaItemChecked(&menu, 3)) << "a click checks the item";
    EXPECT_TRUE(IsBadSeriaItemChecked(&menu, 0));
    EXPECT_FALSE(IsBadSeriaItemChecked(&menu, 4));
}

TEST_F(registers_BadSeries, MenuItemsCheckedByType)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Все"));
    AddBadSeriaMenuItems(&menu, 0, {});
    // Type 0 is no item of its own: reading it asks whether some type is checked, and setting it
    // changes all eight.
    EXPECT_FALSE(IsBadSeriaItemChecked(&menu, 0));
    SetBadSeriaItemChecked(&menu, 5, true);
    EXPECT_TRUE(IsBadSeriaItemChecked(&menu, 5));
    EXPECT_TRUE(IsBadSeriaItemChecked(&menu, 0));
    SetBadSeriaItemChecked(&menu, 0, true);
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(IsBadSeriaItemChecked(&menu, n)) << n;
    SetBadSeriaItemChecked(&menu, 0, false);
    EXPECT_FALSE(IsBadSeriaItemChecked(&menu, 0));

    EXPECT_FALSE(IsBadSeriaItemChecked(&menu, 9));
    try {
        SetBadSeriaItemChecked(&menu, 9, true);
        // FAIL() returns from the test, so this line is reached when the call did not throw.
        FAIL() << "no error for a missing item";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найден пункт меню для типа забраковок: 9"));
    }
}
