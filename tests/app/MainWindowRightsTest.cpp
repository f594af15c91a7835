// What a cashier may reach: a database made as "make run" makes it, a second user "kassa" in a
// new group "Кассиры" (vexctl), the group's rights set through the real rights window by the
// administrator, then a login as the cashier and a walk over every visible item of the main
// window's menus and tool bar.
#include "EventLoopWait.h"
#include "PrivateProgramFolder.h"
#include "ProgramRun.h"
#include "TestDirs.h"

#include "ActionCatalogue.h"
#include "CheckDatabaseVersionUnit.h"
#include "FbClient.h"
#include "UibHelpers.h"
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
#include "ScriptRight.h"
#include "WindowRights.h"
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
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <iostream>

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

// The open window of the class: a child of the frame or a window of its own.
QWidget *openWindow(TMainVexlagerForm *main, const QString &cls)
{
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (s->widget() && QString::fromLatin1(s->widget()->metaObject()->className()) == cls)
            return s->widget();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()) == cls)
            return w;
    return nullptr;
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

        // The administrator runs the SQL scripts and leaves the window open.
        main->findChild<QAction *>(u"ActionSQLScripter"_s)->trigger();
        programrun::Settle();
        EXPECT_TRUE(sqlScripterOpen(main));
        // Today's receipt and return of the cashier, a row each, for the journals the cash window
        // opens.
        const Variant goods = DMExecSQL(u"insert into goods (code, name) values ('0100001', 'Анальгин') returning id"_s);
        for (const auto &[table, reason] : {std::pair{u"out_invoices"_s, u"Розничная продажа"_s},
                                            std::pair{u"in_invoices"_s, u"Розничный возврат"_s}}) {
            const Variant doc = DMExecSQL(
                u"insert into %1 (date_doc, date_shipping, id_doc_reasons, id_db_users) values ('2026-03-10', '2026-03-10', "
                u"(select id from doc_reasons where name = :r), (select id from db_users where name = 'kassa')) returning id"_s.arg(table),
                {Variant(reason)});
            DMExecSQL(u"insert into %1_rows (id_%1, id_goods, quantity, quantity_dnmr, price, nds) values (:d, :g, 1, 1, 10, 10)"_s
                          .arg(table),
                      {doc, goods});
        }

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
        // The administrator's window went with him.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(sqlScripterOpen(main));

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
        EXPECT_TRUE(warnings.contains(ScriptRightRefusal())) << warnings.join(u'|').toStdString();

        // Nothing outside the cash desk is enabled: every enabled action is the cash desk's or
        // the frame's own (window commands, help, exit, the change of user).
        const QStringList cashDesk{u"ActionRosnOper"_s, u"ActionCashReturn"_s};
        QStringList outside;
        for (const CatalogueRow *row : CatalogueActions())
            if (QAction *a = main->Action(row->Name); a && a->isEnabled() && !cashDesk.contains(row->Name)
                                                      && !OpenToEveryUser(row->Name))
                outside << row->Name;
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u", "_s).toStdString();

        // Nor in the windows the cash window opens: of the journals' commands, those the cash
        // desk's journals are for (look, refresh, select, sum) stay; none that opens or acts on
        // an invoice, a lot or an export.
        main->Action(u"ActionRosnOper"_s)->trigger();
        programrun::Settle();
        QWidget *cash = openWindow(main, u"TCashForm"_s);
        ASSERT_NE(cash, nullptr);
        const QHash<QString, QString> journals{{u"ActionJournal"_s, u"TOutInvoicesListForm"_s},
                                               {u"ActionJournalVoz"_s, u"TInInvoicesListForm"_s},
                                               {u"ActionOutJournalGoods"_s, u"TOutJournalGoodsForm"_s},
                                               {u"ActionInJournalGoods"_s, u"TInJournalGoodsForm"_s}};
        const QStringList viewing{u"SpeedButtonRefresh"_s, u"CheckNDS"_s, u"BtnAutoPeresOstat"_s, u"BitBtnRefresh"_s,
                                  u"NSelect"_s, u"NSelectAll"_s, u"NSelectInvert"_s, u"NSelectNone"_s, u"NSelFilter"_s};
        for (auto it = journals.cbegin(); it != journals.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QAction *open = cash->findChild<QAction *>(it.key());
            ASSERT_NE(open, nullptr);
            ASSERT_TRUE(open->isEnabled());
            open->trigger();
            programrun::Settle();
            QWidget *journal = openWindow(main, it.value());
            ASSERT_NE(journal, nullptr);
            // The journal's query runs in the background: its end enables the selection. The
            // returns' journal shows the cashier's return (both invoice journals are one class).
            if (it.value() == u"TInInvoicesListForm"_s)
                EXPECT_TRUE(WaitUntil([&] { return journal->findChild<QAction *>(u"NSelect"_s)->isEnabled(); }, 20000))
                    << "no rows in the journal";
            else
                WaitUntil([] { return false; }, 1000);
            QStringList enabled;
            for (QAction *a : journal->findChildren<QAction *>())
                if (!a->objectName().isEmpty() && a->isEnabled() && a->isVisible() && !a->menu())
                    enabled << a->objectName();
            for (QToolButton *b : journal->findChildren<QToolButton *>())
                if (!b->objectName().isEmpty() && b->isEnabled() && b->isVisible())
                    enabled << b->objectName();
            enabled.removeDuplicates();
            enabled.sort();
            std::cerr << it.value().toStdString() << ": " << enabled.join(u' ').toStdString() << "\n";
            for (const char *door : {"BtnInvoice", "NChange", "NDel", "NAddToWayBills", "NKart", "NFinance", "NPrintPacket",
                                     "N14", "NAutoExport", "BtnExport", "NExportSTD1", "N12", "NPrintCash", "SpButtonChange", "NOpenDoc"})
                EXPECT_FALSE(enabled.contains(QString::fromLatin1(door))) << door;
            journal->close();
            programrun::Settle();
        }
    });
    dt::SetNowForTests(0);
    SetUiPort(previousPort);
}

// An older database (one version behind the program) whose upgrade the administrator declines:
// the database is closed, one notice says what to do, and of the main window's menus and tool
// bar only the frame's own items (windows, help, exit, another login) stay enabled until a
// database is open; every item that needs the database is greyed.
TEST(app_MainWindowRights, AfterADeclinedUpgradeOnlyWhatNeedsNoDatabaseIsEnabled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UsePrivateProgramFolder();
    if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty())
        for (const StartupLine &line : kStartup)
            line.call();
    programrun::PrivateHome home(dir.path());
    const QString db = dir.filePath(u"vexlager.fdb"_s), password = u"Older-2204"_s;
    programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), password);
    if (HasFatalFailure())
        return;
    int version = 0;
    {
        fb::Database att;
        att.DatabaseName = db;
        att.Attach();
        version = int(uib::UIBQueryValueDB(u"select db_version from db_vars"_s, {}, &att).toInt64());
        uib::UIBExecSQLDB(u"update db_vars set db_version = :v"_s, {Variant(qint64(version - 1))}, &att, true);
        att.Detach();
    }
    ASSERT_GT(version, 1);

    auto port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort = SetUiPort(port);
    port->PushAnswer(mrConfirmNo); // "Произвести обновление версии базы данных?" — "Нет"
    QStringList questions, notices, enabled;
    bool logged = true, reconnect = false, exitEnabled = false;
    int walked = 0;
    programrun::RunAsMain(db, password, [&](TMainVexlagerForm *main) {
        // The start-up's deferred check of the version asks its question.
        WaitUntil([&] { return !port->Records(UiRecord::Confirm).isEmpty() && !UserProgram()->Logged(); }, 20000);
        programrun::Settle();
        for (const UiRecord &r : port->Records(UiRecord::Confirm))
            questions << r.Text;
        for (const UiRecord &r : port->Records(UiRecord::ShowHint))
            notices << r.Text;
        logged = UserProgram()->Logged();
        QList<QPair<QString, QAction *>> items;
        for (QAction *top : main->menuBar()->actions())
            if (top->menu() && top->isVisible())
                collect(top->menu(), top->text(), items);
        for (QToolBar *bar : main->findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (!a->isSeparator() && a->isVisible() && !a->menu())
                    items << qMakePair(u"панель"_s, a);
        for (const auto &[top, a] : items) {
            ++walked;
            if (a->isEnabled() && !a->objectName().isEmpty() && !OpenToEveryUser(a->objectName()))
                enabled << top + u" / "_s + a->objectName() + u" «"_s + a->text() + u"»"_s;
        }
        enabled.removeDuplicates();
        reconnect = main->Action(u"ActionReconnect"_s)->isEnabled();
        exitEnabled = main->Action(u"ActionExit"_s)->isEnabled();
    }, [&] {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::ShowHint))
            r << u.Header + u'|' + u.Text;
        return r.join(u'\n');
    });
    SetUiPort(previousPort);

    ASSERT_EQ(questions.size(), 1) << notices.join(u'\n').toStdString();
    EXPECT_TRUE(questions[0].contains(u"Произвести обновление версии базы данных?"_s)) << questions[0].toStdString();
    EXPECT_FALSE(logged);
    EXPECT_EQ(notices.count(NotUpgradedText(version - 1, version)), 1) << notices.join(u'\n').toStdString();
    EXPECT_GT(walked, 50) << "the menus were walked";
    EXPECT_EQ(enabled.join(u'\n').toStdString(), std::string()) << "enabled without a database";
    EXPECT_TRUE(reconnect) << "another login stays open";
    EXPECT_TRUE(exitEnabled);
}
