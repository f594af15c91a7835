// The nine cross report windows in the main window: each action follows its right, registered at
// program start with its caption, and opens its window as a child window with its caption.
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterCrossReportsUnits.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Runs a table of nine reports through the same cycle under a plain operator's login. The fixture
// registers the units and creates the user in group 2, and the table supplies the action, right,
// window class and captions. For every entry the registry is searched first, then the right is
// stored as off and as on, with a fresh login and a fresh main window both times. The database
// row, the cached rights, the connection and the window depend on one another in that order.
class cross_reports_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The units are registered and the user inserted after the base set-up, which provides the
        // database they work with.
        MainWindowTest::SetUp();
        RegisterCrossReportsUnits();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("Op-123"), 2);
    }
};

TEST_F(cross_reports_main, EachActionFollowsItsRightAndOpensItsWindow)
{
    const struct
    {
        // The window caption and the right's caption are separate columns because they can differ
        // in letter case: "склады и основания" in the window stands beside "Склады и Основания" in
        // the right. In the storages and dates entries the first letter of "cклады" is a Latin c.
        // The comparison is exact, so retyping that word with a Cyrillic letter makes the test
        // fail.
        const char *action, *right, *form, *caption, *rightCaption;
    } reports[] = {
        {"ActionCrossInStoragesAndDocReasons", "REPORTS:CROSSINSTORAGESANDDOCREASONS", "TCrossInStoragesAndDocReasonsForm",
         "Кросс-отчет: склады/основания в приходных документах", "Кросс-отчет: склады/основания в приходных документах"},
        {"ActionCrossOutStoragesAndDocReasons", "REPORTS:CROSSOUTSTORAGESANDDOCREASONS", "TCrossOutStoragesAndDocReasonsForm",
         "Кросс-отчет: склады и основания в расходных документах", "Кросс-отчет: Склады и Основания в расходных документах"},
        {"ActionCrossOutStoragesAndDates", "REPORTS:CROSSOUTSTORAGESANDDATES", "TCrossOutStoragesAndDatesForm",
         "Кросс-отчет: cклады/даты в расходных документах", "Кросс-отчет: cклады/даты в расходных документах"},
        {"ActionCrossInStoragesAndDates", "REPORTS:CROSSINSTORAGESANDDATES", "TCrossInStoragesAndDatesForm",
         "Кросс-отчет: cклады/даты в приходных документах", "Кросс-отчет: cклады/даты в приходных документах"},
        {"ActionCrossBalancesStoragesAndDates", "REPORTS:CROSSBALANCESSTORAGESANDDATES", "TCrossBalancesStoragesAndDatesForm",
         "Кросс-отчет: cклады/даты в остатках", "Кросс-отчет: cклады/даты в остатках"},
        {"ActionCrossOutOrgsAndDates", "REPORTS:CROSSOUTORGSANDDATES", "TCrossOutOrgsAndDatesForm",
         "Кросс-отчет: контрагенты (покупатели)/даты в расходных документах",
         "Кросс-отчет: контрагенты (покупатели)/даты в расходных документах"},
        {"ActionCrossInOrgsAndDates", "REPORTS:CROSSINORGSANDDATES", "TCrossInOrgsAndDatesForm",
         "Кросс-отчет: контрагенты (поставщики)/даты в приходных документах",
         "Кросс-отчет: контрагенты (поставщики)/даты в приходных документах"},
        {"ActionCrossInOrgsAndDatesPrices", "REPORTS:CROSSINORGSANDDATESPRICES", "TCrossInOrgsAndDatesPricesForm",
         "Кросс-отчет: Поставщики/цены (динамика цен в приходных документах)",
         "Кросс-отчет: Поставщики/цены (динамика цен в приходных документах)"},
        {"ActionCrossGroupBalances", "REPORTS:CROSSGROUPBALANCES", "TCrossGroupBalancesForm",
         "Кросс-отчет: товарные группы/даты  (остатки и движение)", "Кросс-отчет: товарные группы/даты  (остатки и движение)"},
    };
    for (const auto &t : reports) {
        const QString right = QString::fromLatin1(t.right), caption = QString::fromUtf8(t.caption);
        const QString rightCaption = QString::fromUtf8(t.rightCaption);
        // Without this flag a right that was not registered would pass unnoticed, as the checks
        // inside the loop would not run at all.
        bool found = false;
        for (const TPolicyRecord &p : PolicyRegistry())
            if (p.name == right) {
                found = true;
                EXPECT_EQ(p.MSG, rightCaption);
                // The hint is built from the right's caption, not the window's, so it follows the
                // same letter case.
                EXPECT_EQ(p.HINT, QStringLiteral("Доступ к отчету \"") + rightCaption + QLatin1Char('"'));
                EXPECT_EQ(p.DefaultValue, 1);
                EXPECT_EQ(p.checking, 1);
                EXPECT_EQ(p.indexvalue, 0);
            }
        EXPECT_TRUE(found) << t.right;
        for (const bool enabled : {false, true}) {
            // Names the right and the state, 0 or 1, in failure messages, since all eighteen
            // passes share the same lines.
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(right).arg(enabled).toStdString());
            // Deleting before inserting leaves one row for the group and right, whatever the
            // previous pass or the set-up stored.
            exec(QStringLiteral("delete from db_policies where name = '%1'").arg(right));
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, %2)").arg(right).arg(enabled ? 1 : 0));
            // Rights read in the previous pass may still be cached; without this the enabled pass
            // could see the disabled answer.
            DropPolicyCaches();
            connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
            TMainVexlagerForm form;
            form.show();
            QAction *a = form.Action(QString::fromLatin1(t.action));
            // A failed ASSERT leaves the whole test body, so the remaining reports are then not
            // checked.
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isVisible(), enabled);
            if (enabled) {
                a->trigger();
                const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
                // The window is new in each pass, so exactly one child must exist after one
                // trigger.
                ASSERT_EQ(children.size(), 1);
                QWidget *f = children.first()->widget();
                ASSERT_NE(f, nullptr);
                EXPECT_STREQ(f->metaObject()->className(), t.form);
                EXPECT_EQ(f->windowTitle(), caption);
                for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                    s->close();
                // Delivers the pending deletions of the closed child windows now, before the data
                // module they may use is released.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // Releases the connection and forgets the user, so that the next pass starts from a
            // new login.
            dm.reset();
            UserProgram()->Clear();
        }
    }
}
