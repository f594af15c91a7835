// The user's own menus in the main window on a real login: the four sources before
// "Администратор", separators, rights keys and groups, rebuilding, and a command's result text.
#include "MainWindowFixture.h"

#include "DataModule.h"
#include "MainVexlagerUnit.h"
#include "SettingsLinks.h"
#include "UserMenuUnit.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Fills TUserMenuEntry by position, so a change in its field order changes what is set here. The
// third field stays empty and the flag is true for each entry built this way. A nested list in
// items makes a submenu, and a caption of "-" ends up as a separator.
TUserMenuEntry item(const QString &name, const QString &script = {}, const QString &groups = {},
                    std::vector<TUserMenuEntry> items = {})
{
    return TUserMenuEntry{name, script, QString(), groups, true, std::move(items)};
}

// Sends the shared menu directory to a temporary folder and adds a user without administrator
// rights, so that the tests can compare an administrator's menus with those of restricted groups.
class shell_UserMenuBar : public shell_MainWindow
{
protected:
    QTemporaryDir shared;
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the menu settings and the rows
        // added here stay within its lifetime.
        shell_MainWindow::SetUp();
        // QTemporaryDir::path() has no trailing slash, so one is added to make a directory prefix.
        SetUserMenuSharedDir(shared.path() + u"/"_s);
        SetUserMenuLoader(LoadUserMenu);
        // The fixed id 4 matters: writeAll() names it in a group list, and the rights test gives
        // rules to it. With admins = 0 the group is subject to those rules.
        uib::UIBExecSQLDB(u"insert into db_users_groups (id, name, admins) values (4, 'Склад', 0)"_s, {}, db(), true);
        AddProgramUser(db(), QStringLiteral("sklad"), QStringLiteral("s"), 4);
    }
    void TearDown() override
    {
        // The loader and the directory are set through free functions and would outlive this
        // fixture, so both are emptied before the next test.
        SetUserMenuLoader({});
        SetUserMenuSharedDir(QString());
        shell_MainWindow::TearDown();
    }
    // Adds a rule with enabled = 0 for one group. The key is put in upper case because that is how
    // PolicyRegistry() holds the names, and the caches are dropped because the row is written by
    // plain SQL behind their back.
    void deny(const QString &key, qint64 group)
    {
        uib::UIBExecSQLDB(u"insert into db_policies (name, id_db_users_groups, enabled) values (:n, :g, 0)"_s,
                          {key.toUpper(), Variant(group)}, db(), true);
        DropPolicyCaches();
    }
    // The menu bar's captions up to "Администратор" that belong to user entries ("|" a separator).
    static QStringList userCaptions(QMenuBar *bar)
    {
        // Entries are recognised by their object name prefix. The walk stops at "Администратор",
        // so an entry inserted after it would be missing from the result and the comparison would
        // fail.
        QStringList out;
        for (QAction *a : bar->actions()) {
            if (a->text() == u"Администратор"_s) {
                out << u"<Администратор>"_s;
                break;
            }
            if (a->objectName().startsWith(u"__usr_mnu_"_s))
                out << (a->isSeparator() ? u"|"_s : a->text());
        }
        return out;
    }
    void writeAll()
    {
        // One menu goes into each of the four sources, with different captions, so the order on
        // the bar shows which source an entry came from.
        const std::vector<TUserMenuSource> s = UserMenuSources();
        IDBFilesInterface *store = GetDBFilesInterface().get();
        ASSERT_NE(store, nullptr);
        WriteUserMenuSource(s[0], store,
                            WriteUserMenu({item(u"Отчеты"_s, {}, {}, {item(u"Итоги"_s, u"/bin/true"_s), item(u"-"_s)}),
                                           item(u"-"_s)}));
        // The group list "1;2" admits group 2, while the next source separates its groups with a
        // comma and a space.
        WriteUserMenuSource(s[1], store, WriteUserMenu({item(u"Касса"_s, u"/bin/true"_s, u"1;2"_s)}));
        WriteUserMenuSource(s[2], store, WriteUserMenu({item(u"Склад"_s, u"/bin/true"_s, u"1, 4"_s)}));
        WriteUserMenuSource(s[3], store, WriteUserMenu({item(u"Общее"_s, u"/bin/true"_s)}));
    }
};
} // namespace

TEST_F(shell_UserMenuBar, FourSourcesBeforeTheAdministratorMenuForAnAdministrator)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    writeAll();
    deny(u"Пользовательское меню(файл):Отчеты"_s, 1); // an administrator ignores rules
    TMainVexlagerForm form;
    QMenuBar *bar = form.menuBar();
    // The captions follow the source indexes 0 to 3, and "|" is the top-level separator that ends
    // the first source.
    EXPECT_EQ(userCaptions(bar), (QStringList{u"Отчеты"_s, u"|"_s, u"Касса"_s, u"Склад"_s, u"Общее"_s, u"<Администратор>"_s}));

    QAction *reports = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == u"Отчеты"_s)
            reports = a;
    ASSERT_TRUE(reports && reports->menu());
    const QList<QAction *> sub = reports->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    // The command travels in the action's status tip and a number in its data; the last test fills
    // an action by hand in the same way.
    EXPECT_EQ(sub[0]->statusTip(), u"/bin/true"_s);
    EXPECT_EQ(sub[0]->data().toInt(), 1);
    EXPECT_TRUE(sub[1]->isSeparator());

    // The keys are registered with their captions.
    bool sourceKey = false, entryKey = false;
    // A key is the source followed by the captions on the path, joined with ":" and in upper case,
    // so "Итоги" under "Отчеты" carries both names.
    for (const TPolicyRecord &p : PolicyRegistry()) {
        sourceKey |= p.name == u"ПОЛЬЗОВАТЕЛЬСКОЕ МЕНЮ(БАЗА)"_s;
        entryKey |= p.name == u"ПОЛЬЗОВАТЕЛЬСКОЕ МЕНЮ(ФАЙЛ):ОТЧЕТЫ:ИТОГИ"_s;
    }
    EXPECT_TRUE(sourceKey);
    EXPECT_TRUE(entryKey);

    // Rebuilding twice leaves one set, still before "Администратор"; names stay unique.
    QAction *anchor = form.TopMenu(u"Администратор"_s)->menuAction();
    LoadUserMenu(bar, anchor, true);
    LoadUserMenu(bar, anchor, true);
    EXPECT_EQ(userCaptions(bar), (QStringList{u"Отчеты"_s, u"|"_s, u"Касса"_s, u"Склад"_s, u"Общее"_s, u"<Администратор>"_s}));
    // A repeated name would enter the set once but be counted twice, so equal sizes mean unique
    // names. The search goes through submenus too, and 20 characters means ten after the prefix.
    QSet<QString> names;
    int count = 0;
    for (QObject *o : form.findChildren<QObject *>())
        if (o->objectName().startsWith(u"__usr_mnu_"_s)) {
            names.insert(o->objectName());
            ++count;
            EXPECT_EQ(o->objectName().size(), 20);
        }
    EXPECT_EQ(names.size(), count);
}

TEST_F(shell_UserMenuBar, GroupsAndRightsHideEntriesAndTheirSubmenus)
{
    // The store is the connected data module's.
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    writeAll();
    // The entries' keys, registered when the administrator's menus are built, are given to both
    // groups (a group has only the keys its rules give), but the reports' file entry to kassa's.
    { TMainVexlagerForm adminForm; }
    // Group 2 gets no row for the reports entry here, so the enabled = 0 row that deny() adds
    // below is the one rule for that name and group.
    for (const TPolicyRecord &r : PolicyRegistry())
        for (const qint64 group : {2, 4})
            if (r.name.startsWith(u"ПОЛЬЗОВАТЕЛЬСКОЕ МЕНЮ"_s) && !(group == 2 && r.name == u"ПОЛЬЗОВАТЕЛЬСКОЕ МЕНЮ(ФАЙЛ):ОТЧЕТЫ"_s))
                uib::UIBExecSQLDB(u"insert into db_policies (name, id_db_users_groups, enabled) values (:n, :g, 1)"_s,
                                  {Variant(r.name), Variant(group)}, db(), true);
    // The administrator's session ends before the rules are tested; deny() still works because it
    // goes through db() and not through dm.
    dm.reset();
    UserProgram()->Clear();
    deny(u"Пользовательское меню(файл):Отчеты"_s, 2);
    struct Case
    {
        QString user, password;
        QStringList shown;
    };
    // For kassa in group 2 the reports entry is denied and "1, 4" does not name the group. For
    // sklad in group 4 the list "1;2" shuts out "Касса". "Общее" has no group list and is shown to
    // both, and the separator stays even when its neighbour is hidden.
    for (const Case &c : {Case{u"kassa"_s, u"k1"_s, {u"|"_s, u"Касса"_s, u"Общее"_s, u"<Администратор>"_s}},
                          Case{u"sklad"_s, u"s"_s, {u"Отчеты"_s, u"|"_s, u"Общее"_s, u"<Администратор>"_s}}}) {
        SCOPED_TRACE(c.user.toStdString());
        connectAs(c.user, c.password);
        TMainVexlagerForm form;
        // "Склад" names " 4" after the comma: group 4 is not admitted.
        EXPECT_EQ(userCaptions(form.menuBar()), c.shown);
        // The data module, the user and the cached rights are dropped, so the second login does
        // not see the first one's rights.
        dm.reset();
        UserProgram()->Clear();
        DropPolicyCaches();
    }
}

TEST_F(shell_UserMenuBar, ACommandsResultTextIsAWarning)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    QAction a(u"Итоги"_s);
    a.setStatusTip(u"/bin/true"_s);
    a.setData(1);
    // Records left by the login are cleared, so the count of one hint below belongs to the click.
    port->Clear();
    UserMenuItemClick(&a);
    QList<UiRecord> hints = port->Records(UiRecord::PrepareHint);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Header, u"Проблема при исполнении команды"_s);
    EXPECT_EQ(hints[0].HintType, mtWarning);
    EXPECT_EQ(hints[0].Sec, 0);
    EXPECT_FALSE(hints[0].Text.isEmpty());
}
