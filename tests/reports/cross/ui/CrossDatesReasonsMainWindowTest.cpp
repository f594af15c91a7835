// The dates-and-reasons cross report windows in the main window: each action follows its right
// and opens its window as a child window with the window caption.
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterCrossDatesAndDocReasonsUnits.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

// Checks two reports from the point of view of an ordinary operator, not an administrator. The
// fixture registers the report units and adds a user in a group without admin rights. For both
// table rows the test compares the registered right, then goes through the cycle twice, with the
// right off and then on: rewrite the policy row, drop the cached rights, log in, build a main
// window, look at the action. That order matters, because the window is built for the user and
// rights in force at that moment.
class cross_dates_reasons_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the statements below already need its database.
        MainWindowTest::SetUp();
        RegisterCrossDatesAndDocReasonsUnits();
        // With admins at 0, membership of group 2 gives the user nothing by itself, so the outcome
        // hangs on the policy row written in the test.
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Операторы', 0)"));
        AddProgramUser(db(), QStringLiteral("oper"), QStringLiteral("Op-123"), 2);
    }
};

TEST_F(cross_dates_reasons_main, EachActionFollowsItsRightAndOpensItsWindow)
{
    const struct
    {
        const char *action, *right, *form, *caption;
    } twins[] = {
        {"ActionCrossOutDatesAndDocReasons", "REPORTS:CROSSOUTDATESANDDOCREASONS", "TCrossOutDatesAndDocReasonsForm",
         "Кросс-отчет: временные интервалы/основания в расходных документах"},
        {"ActionCrossInDatesAndDocReasons", "REPORTS:CROSSINDATESANDDOCREASONS", "TCrossInDatesAndDocReasonsForm",
         "Кросс-отчет: временные интервалы/основания в приходных документах"},
    };
    for (const auto &t : twins) {
        const QString right = QString::fromLatin1(t.right), caption = QString::fromUtf8(t.caption);
        // The right as registered at program start.
        bool found = false;
        for (const TPolicyRecord &p : PolicyRegistry())
            if (p.name == right) {
                found = true;
                EXPECT_EQ(p.MSG, caption);
                EXPECT_EQ(p.HINT, QStringLiteral("Доступ к отчету \"") + caption + QLatin1Char('"'));
                EXPECT_EQ(p.DefaultValue, 1);
                EXPECT_EQ(p.checking, 1);
                EXPECT_EQ(p.indexvalue, 0);
            }
        EXPECT_TRUE(found) << t.right;
        for (const bool enabled : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(right).arg(enabled).toStdString());
            // The old row goes first, so the second pass replaces the first pass's value instead
            // of adding a second row for the same right.
            exec(QStringLiteral("delete from db_policies where name = '%1'").arg(right));
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, %2)").arg(right).arg(enabled ? 1 : 0));
            // The row was changed by plain SQL, so an answer cached in the first pass would
            // otherwise still count in the second.
            DropPolicyCaches();
            connectAs(QStringLiteral("oper"), QStringLiteral("Op-123"));
            TMainVexlagerForm form;
            form.show();
            QAction *a = form.Action(QString::fromLatin1(t.action));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isVisible(), enabled);
            if (enabled) {
                a->trigger();
                const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
                ASSERT_EQ(children.size(), 1);
                QWidget *f = children.first()->widget();
                ASSERT_NE(f, nullptr);
                EXPECT_STREQ(f->metaObject()->className(), t.form);
                EXPECT_EQ(f->windowTitle(), caption);
                for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
                    s->close();
                // Closed child windows are deleted through posted events, and no event loop runs
                // here, so the deletions are delivered by hand while the connection still exists.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // The next pass must log in again; the main window itself leaves scope just after
            // these two calls.
            dm.reset();
            UserProgram()->Clear();
        }
    }
}
