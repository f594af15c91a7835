// The balances, turnover, binding check and supplier contracts in the main window's menu: each
// item opens its window for an administrator and is hidden from a group refused its right.
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"

#include "RegisterSettlementsUnit.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

// Adds a non-administrator group with number 2, refuses it the four rights and puts the user
// "cash" in it. The administrator is not touched by these rows, so both tests can share the
// set-up.
class settlements_counterparty_main : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'Кассиры', 0)"));
        // One refusal for each menu item in the table below; a new item needs its key here too, or
        // it would stay visible to the group.
        for (const char *key : {"MONEYS:CHECKPAYSUMMARIES", "JOURNAL:CONTRACTSIN", "MONEYS:BALANCES", "MONEYS:OBOROT"})
            exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 2, 0)").arg(QLatin1String(key)));
        AddProgramUser(db(), QStringLiteral("cash"), QStringLiteral("c-2"), 2);
        RegisterSettlementsWindows();
    }
};

namespace {
// Captions are Cyrillic and are read as UTF-8, while action and class names are plain Latin.
const struct
{
    const char *action, *caption, *form;
} kCounterpartyItems[] = {
    {"ActionCheckPaySummaries", "Проверка корректности привязки оплат к товарам, услугам, договорам", "TCheckPayTovarForm"},
    {"ActionContractsIn", "Договоры с поставщиками", "TContractsInForm"},
    {"ActionOrgMoneysBalances", "Остатки на счетах контрагентов", "TMoneyOrgBalancesForm"},
    {"ActionOrgMoneysOborot", "Суммарная оборотная ведомость по счетам контрагентов", "TMoneyOrgOborotForm"}};
} // namespace

TEST_F(settlements_counterparty_main, EachItemOpensItsWindow)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.show();
    int opened = 0;
    for (const auto &item : kCounterpartyItems) {
        SCOPED_TRACE(item.action);
        QAction *a = form.Action(QString::fromLatin1(item.action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(item.caption));
        ASSERT_TRUE(a->isVisible());
        a->trigger();
        const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
        // The windows stay open, so the count grows from 1 to 4. subWindowList() gives them in
        // order of creation, so the last one is the window just opened.
        ASSERT_EQ(children.size(), ++opened);
        EXPECT_STREQ(children.last()->widget()->metaObject()->className(), item.form);
    }
}

TEST_F(settlements_counterparty_main, ARefusedGroupDoesNotSeeThem)
{
    connectAs(QStringLiteral("cash"), QStringLiteral("c-2"));
    TMainVexlagerForm form;
    form.show();
    for (const auto &item : kCounterpartyItems) {
        SCOPED_TRACE(item.action);
        QAction *a = form.Action(QString::fromLatin1(item.action));
        // A refused action still exists and is merely hidden, so a null here means a wrong name
        // and not a refusal.
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->isVisible());
    }
}
