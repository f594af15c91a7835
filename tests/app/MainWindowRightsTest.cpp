// What a cashier may reach: a database made as "make run" makes it, a second user "kassa" in a
// new group "Кассиры" (vexctl), the group's rights set through the real rights window by the
// administrator, then a login as the cashier and a walk over every visible item of the main
// window's menus and tool bar.
#include "EventLoopWait.h"
#include "PrivateProgramFolder.h"
#include "ProgramRun.h"
#include "TestDirs.h"

#include "ActionCatalogue.h"
#include "DateTime.h"
#include "DMQueries.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "PoliciesUnit.h"
#include "RecordingUiPort.h"
#include "RightsGate.h"
#include "SQLScripterUnit.h"
#include "StartupLines.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The login dialog answered with one user and password.
class TypedLogin : public ILoginDialogPort
{
public:
    QString Db, User, Password;
    bool Execute(TFBLoginModel &m) override
    {
        m.DatabaseName = Db;
        m.UserNameLOC = User;
        m.Password = Password;
        return m.Accept();
    }
};

void collect(QMenu *menu, const QString &top, QList<QPair<QString, QAction *>> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (a->menu())
            collect(a->menu(), top, out);
        else
            out << qMakePair(top, a);
    }
}

QTreeWidgetItem *itemOf(QTreeWidget *tree, const QString &caption)
{
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Every box of the subtree below the item (the item itself not counted).
QList<Qt::CheckState> boxesBelow(QTreeWidgetItem *item)
{
    QList<Qt::CheckState> out;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *c = item->child(i);
        if (c->flags() & Qt::ItemIsUserCheckable)
            out << c->checkState(0);
        out << boxesBelow(c);
    }
    return out;
}

bool sqlScripterOpen(TMainVexlagerForm *main)
{
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (qobject_cast<TSQLScripterForm *>(s->widget()))
            return true;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TSQLScripterForm *>(w) && w->isVisible())
            return true;
    return false;
}

} // namespace

TEST(app_MainWindowRights, ACashierSeesOnlyTheCashDeskAndIsRefusedTheAdministratorsTools)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UsePrivateProgramFolder();
    if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty())
        for (const StartupLine &line : kStartup)
            line.call();
    programrun::PrivateHome home(dir.path());
    const QString db = dir.filePath(u"vexlager.fdb"_s), password = u"Rights-4417"_s;
    programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), password);
    if (HasFatalFailure())
        return;
    // A second user in a group of his own, made as an administrator makes one.
    const QString kassaPass = dir.filePath(u"kassa.password"_s);
    {
        QFile f(kassaPass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Kassa-17\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    int code = -1;
    const QString out = programrun::Run(vex::test::BinaryDir(u"/bin/vexctl"_s),
                                        {u"user"_s, u"add"_s, u"--db"_s, db, u"--password-file"_s, kassaPass, u"--group"_s,
                                         u"Кассиры"_s, u"kassa"_s},
                                        &code);
    ASSERT_EQ(code, 0) << out.toStdString();

    auto port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort = SetUiPort(port);
    dt::SetNowForTests(dt::EncodeDate(2026, 3, 10) + 0.5);
    programrun::RunAsMain(db, password, [&](TMainVexlagerForm *main) {
        const qint64 group = DMQueryValue(u"select id from db_users_groups where name = 'Кассиры'"_s).toInt64();
        ASSERT_GT(group, 0);

        // The administrator runs the SQL scripts.
        main->findChild<QAction *>(u"ActionSQLScripter"_s)->trigger();
        programrun::Settle();
        EXPECT_TRUE(sqlScripterOpen(main));
        for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
            s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        {
            TPoliciesForm form;
            form.setProperty("ID_GROUP", group);
            auto *tree = form.findChild<QTreeWidget *>(u"Tree"_s);
            ASSERT_TRUE(tree);
            // A new group has no key.
            int boxes = 0;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->flags() & Qt::ItemIsUserCheckable) {
                    ++boxes;
                    EXPECT_EQ((*it)->checkState(0), Qt::Unchecked) << (*it)->data(0, Qt::UserRole).toString().toStdString();
                }
            EXPECT_GT(boxes, 20);
            QTreeWidgetItem *oper = itemOf(tree, u"Операции"_s), *cash = nullptr;
            ASSERT_TRUE(oper);
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).toString() == u"OPER:CASH_INVOICES"_s)
                    cash = *it;
            ASSERT_TRUE(cash);
            ASSERT_GT(boxesBelow(oper).size(), 3);
            // Ticking "Операции" ticks its subtree, clearing it clears every key below it.
            oper->setCheckState(0, Qt::Checked);
            EXPECT_FALSE(boxesBelow(oper).contains(Qt::Unchecked));
            oper->setCheckState(0, Qt::Unchecked);
            EXPECT_FALSE(boxesBelow(oper).contains(Qt::Checked));
            // Only the cash desk: "Операции" shows mixed.
            cash->setCheckState(0, Qt::Checked);
            EXPECT_EQ(oper->checkState(0), Qt::PartiallyChecked);
            EXPECT_EQ(cash->checkState(0), Qt::Checked);
            form.findChild<QPushButton *>(u"BtnSave"_s)->click();
        }
        const QString rule = u"select enabled from db_policies where name = :name and id_db_users_groups = :g"_s;
        EXPECT_EQ(DMQueryValue(rule, {Variant(u"OPER:CASH_INVOICES"_s), Variant(group)}).toInt(), 1);
        EXPECT_EQ(DMQueryValue(u"select count(*) from db_policies where id_db_users_groups = :g and enabled = 1 "
                                   u"and name not starting with 'OPER:CASH_INVOICES'"_s,
                                   {Variant(group)})
                      .toInt(),
                  0);

        // The cashier logs in.
        auto login = std::make_shared<TypedLogin>();
        login->Db = db;
        login->User = u"kassa"_s;
        login->Password = u"Kassa-17"_s;
        std::shared_ptr<ILoginDialogPort> previousLogin = SetLoginDialogPort(login);
        main->findChild<QAction *>(u"ActionReconnect"_s)->trigger();
        programrun::Settle();
        SetLoginDialogPort(previousLogin);
        ASSERT_EQ(UserProgram()->UserNameLoc(), u"kassa"_s);

        // Every item he sees in a menu that needs a key is the cash desk's.
        QList<QPair<QString, QAction *>> items;
        for (QAction *top : main->menuBar()->actions())
            if (top->isVisible() && top->menu())
                collect(top->menu(), top->text(), items);
        QStringList keyed, seen;
        for (const auto &[top, a] : std::as_const(items)) {
            seen << a->objectName();
            if (!MenuRightsKey(top).isEmpty())
                keyed << a->objectName();
        }
        keyed.sort();
        EXPECT_EQ(keyed, (QStringList{u"ActionCashReturn"_s, u"ActionRosnOper"_s}));
        for (const QString &hidden : {u"ActionInInvoice"_s, u"ActionSpTovar"_s, u"ActionContacts"_s, u"ActionSQLScripter"_s,
                                      u"ActionReserv"_s, u"ActionReadTableUnit"_s, u"ActionCheckIndexStatistics"_s,
                                      u"ActionSetGoodsBalancesAll"_s, u"ActionAdmin"_s})
            EXPECT_FALSE(seen.contains(hidden)) << hidden.toStdString();
        // The tool bar shows nothing of the hidden menus either.
        for (QAction *a : main->BtnToolbar()->actions())
            if (!a->isSeparator() && a->isVisible()) {
                const CatalogueRow *row = FindCatalogueAction(a->objectName());
                ASSERT_NE(row, nullptr) << a->objectName().toStdString();
                EXPECT_TRUE(MenuRightsKey(row->TopMenu).isEmpty() || keyed.contains(a->objectName()))
                    << a->objectName().toStdString();
            }

        // Reached by name all the same, the SQL scripts are refused in Russian.
        port->Clear();
        FindActionHandler(u"ActionSQLScripter"_s)();
        programrun::Settle();
        EXPECT_FALSE(sqlScripterOpen(main));
        QStringList warnings;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            warnings << r.Text;
        EXPECT_TRUE(warnings.contains(u"Функция доступна только администраторам."_s)) << warnings.join(u'|').toStdString();
    });
    dt::SetNowForTests(0);
    SetUiPort(previousPort);
}
