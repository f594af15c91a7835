// The turnover sheet and the summary turnover by suppliers in the main window: each action shows
// for a group holding its right and opens its window; a group without the right does not see it.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RegisterOborotUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

class turnover_suppliers_ui_MainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterOborotUnit();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'Кладовщики', 0)"));
        AddProgramUser(db(), QStringLiteral("keeper"), AdminPassword, 12);
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:OBOROTGOODS', 12, 0)"));
    }
    // The admin sees the action and it opens Form; the keeper, denied its right, does not see it.
    void actionFollowsTheRight(const QString &Action, const QString &Text, const QString &Form)
    {
        for (const char *user : {"admin", "keeper"}) {
            SCOPED_TRACE(user);
            const bool allowed = QLatin1String(user) == QLatin1String("admin");
            dm.reset();
            UserProgram()->Clear();
            DropPolicyCaches();
            connectAs(QString::fromLatin1(user), AdminPassword);
            TMainVexlagerForm form;
            form.show();
            QAction *a = form.Action(Action);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(), Text);
            EXPECT_EQ(a->isVisible(), allowed);
            if (!allowed)
                continue;
            a->trigger();
            const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
            ASSERT_EQ(children.size(), 1);
            EXPECT_EQ(QString::fromLatin1(children.first()->widget()->metaObject()->className()), Form);
            children.first()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TEST_F(turnover_suppliers_ui_MainWindow, ActionFollowsTheRight)
{
    actionFollowsTheRight(QStringLiteral("ActionOborot"), QStringLiteral("Оборотная ведомость по товарам"), QStringLiteral("TOborotForm"));
}

// The summary turnover by suppliers follows "REPORTS:OBOROTSUMMARYSUPPLIERS".
TEST_F(turnover_suppliers_ui_MainWindow, SummaryTurnoverBySuppliersFollowsItsRight)
{
    exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:OBOROTSUMMARYSUPPLIERS', 12, 0)"));
    actionFollowsTheRight(QStringLiteral("ActionOborotSummarySuppliers"),
                          QStringLiteral("Суммарная оборотная ведомость товаров по поставщикам"),
                          QStringLiteral("TOborotSummarySuppliersForm"));
}

// The turnover sheet opens as the other document windows do: in the frame, maximised when the
// window before it is, and that window stays maximised (either way round).
TEST_F(turnover_suppliers_ui_MainWindow, OpensMaximisedBesideAMaximisedWindow)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    const QString sheet = QStringLiteral("ActionOborot"), summary = QStringLiteral("ActionOborotSummarySuppliers");
    for (const auto &[first, second] : {std::pair{summary, sheet}, std::pair{sheet, summary}}) {
        SCOPED_TRACE(first.toStdString());
        TMainVexlagerForm form;
        form.resize(1280, 800);
        form.show();
        form.Action(first)->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
        QMdiSubWindow *before = form.MdiArea()->subWindowList().first();
        before->showMaximized();
        QCoreApplication::processEvents();
        form.Action(second)->trigger();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
        ASSERT_EQ(children.size(), 2);
        // The new window is maximised in front, and the frame stays in its maximised mode: the
        // window before comes back maximised when chosen again.
        const QRect frame(QPoint(0, 0), form.MdiArea()->viewport()->size());
        EXPECT_TRUE(children.last()->isMaximized());
        EXPECT_EQ(children.last()->geometry(), frame) << "a maximised window fills the frame, not a title-less box";
        EXPECT_EQ(form.MdiArea()->activeSubWindow(), children.last());
        form.MdiArea()->setActiveSubWindow(before);
        QCoreApplication::processEvents();
        EXPECT_TRUE(before->isMaximized()) << "the window before was un-maximised";
        EXPECT_EQ(before->geometry(), frame);
        for (QMdiSubWindow *s : children)
            s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
