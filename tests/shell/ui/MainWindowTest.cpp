// The main window on a real login: its menus gated by the user's rights and by what is
// registered, the windows its actions open, caption and status, closing, and another login.
#include "MainWindowFixture.h"
#include "MainVexlagerUnit.h"

#include "ActionCatalogue.h"
#include "DateTime.h"
#include "IniFile.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QMenu>
#include <QStatusTipEvent>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {
// Every action reachable in a menu and its submenus.
void collect(QMenu *menu, QList<QAction *> &out)
{
    // Works depth-first: an action that carries a submenu is replaced by the contents of that
    // submenu, so only leaf actions reach the list, in menu order. Visibility is not tested here,
    // so hidden actions are collected too and the caller has to filter them.
    for (QAction *a : menu->actions()) {
        if (a->menu())
            collect(a->menu(), out);
        else if (!a->isSeparator())
            out << a;
    }
}

// Works out from the catalogue alone whether an action can do anything, without asking the window
// or the user's rights. The test compares this answer with what the window really shows.
bool available(const QString &actionName)
{
    const CatalogueRow *row = FindCatalogueAction(actionName);
    // An action without a catalogue row counts as unavailable, so a visible menu item that the
    // catalogue does not know makes the test fail.
    if (!row)
        return false;
    // A target class decides alone when the row names one: the form must be known, and the row's
    // handler is not looked at. The handler counts just for rows with an empty class.
    return row->TargetClass.isEmpty() ? IsActionHandlerRegistered(row->Handler) : !FindKnownForm(row->TargetClass).isEmpty();
}
} // namespace

TEST_F(shell_MainWindow, MenusShowOnlyWhatIsRegistered)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    // The menus are checked straight after construction, with no further call, so the gate must
    // have been applied by the time the constructor returns. That is why the login comes first.
    TMainVexlagerForm form;

    QMenu *ops = form.TopMenu(u"Операции"_s);
    ASSERT_TRUE(ops);
    EXPECT_TRUE(ops->menuAction()->isVisible());
    QList<QAction *> items;
    collect(ops, items);
    QStringList shown;
    for (QAction *a : items)
        if (a->isVisible()) {
            shown << a->text();
            // Checks one direction: what is visible must be available. An available item that
            // stays hidden passes here, and so would an empty menu, hence the separate check below
            // that a known item is really shown.
            EXPECT_TRUE(available(a->objectName())) << a->objectName().toStdString();
        }
    EXPECT_TRUE(shown.contains(u"Приходная накладная"_s)) << shown.join(u", "_s).toStdString();
    EXPECT_FALSE(form.Action(u"ActionOutInvoice"_s)->isVisible());
    EXPECT_FALSE(form.Action(u"ActionOutInvoice"_s)->isEnabled());

    // Nothing of the marking menu is registered: the whole menu is hidden.
    EXPECT_FALSE(form.TopMenu(u"Маркировка"_s)->menuAction()->isVisible());
    EXPECT_TRUE(form.TopMenu(u"Окна"_s)->menuAction()->isVisible());

    EXPECT_EQ(form.Action(u"ActionExit"_s)->shortcut(), QKeySequence(u"Alt+X"_s));
    EXPECT_TRUE(form.Action(u"ActionExit"_s)->isVisible());
    // The tool bar carries its default entries; those not available stay hidden.
    const QList<QAction *> bar = form.BtnToolbar()->actions();
    EXPECT_TRUE(bar.contains(form.Action(u"ActionSpTovar"_s)));
    EXPECT_TRUE(form.Action(u"ActionSpTovar"_s)->isVisible());
    EXPECT_TRUE(bar.contains(form.Action(u"ActionNotify"_s)));
    EXPECT_FALSE(form.Action(u"ActionNotify"_s)->isVisible());
}

TEST_F(shell_MainWindow, ActionsOpenTheirWindowsInTheFrame)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;
    form.show();

    form.Action(u"ActionInInvoice"_s)->trigger();
    // Triggered a second time on purpose: each trigger must open a window of its own and not bring
    // the first one forward, so two different objects of one class are expected.
    form.Action(u"ActionInInvoice"_s)->trigger();
    QList<QWidget *> open = children(form);
    ASSERT_EQ(open.size(), 2);
    EXPECT_STREQ(open[0]->metaObject()->className(), "TInInvoiceForm");
    EXPECT_STREQ(open[1]->metaObject()->className(), "TInInvoiceForm");
    EXPECT_NE(open[0], open[1]);

    form.Action(u"ActionInInvoicesList"_s)->trigger();
    form.Action(u"ActionSpTovar"_s)->trigger();
    open = children(form);
    ASSERT_EQ(open.size(), 4);
    // The indexes rely on children() giving the windows in the order they were opened: the two
    // documents keep 0 and 1, the list and the reference book follow at 2 and 3.
    EXPECT_STREQ(open[2]->metaObject()->className(), "TInInvoicesListForm");
    EXPECT_STREQ(open[3]->metaObject()->className(), "tP2RefGoodsForm");

    // "Окна" lists the open windows each time it opens.
    QMenu *windows = form.TopMenu(u"Окна"_s);
    // Counts the window entries by the prefix of their object name, which leaves out the menu's
    // other items. Each match adds 1 to the sum, and a separator adds nothing even if it has the
    // prefix.
    auto listed = [windows] {
        int n = 0;
        for (QAction *a : windows->actions())
            n += a->objectName().startsWith(u"NAUTO_"_s) && !a->isSeparator();
        return n;
    };
    // The signal is sent by hand, so the menu fills itself without popping up. Each filling has to
    // replace the last one: four windows give 4, and after one closes the next signal must give 3,
    // not 7.
    emit windows->aboutToShow();
    EXPECT_EQ(listed(), 4);
    // The form sits inside an MDI frame, so its parent is what gets closed. The deferred deletes
    // must run before the menu is filled again. The old list still holds this pointer and is not
    // read again until it is reassigned.
    open[3]->parentWidget()->close();
    processDeletes();
    emit windows->aboutToShow();
    EXPECT_EQ(listed(), 3);

    form.Action(u"ActionCloseAll"_s)->trigger();
    processDeletes();
    EXPECT_TRUE(children(form).isEmpty());
}

// The administrator's catch-up of the balances queue ("Докачка измененных остатков в
// накладных") is shown once its handler is registered and works off what a save left queued.
TEST_F(shell_MainWindow, BalancesCatchUpWorksOffTheQueue)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;
    QAction *catchUp = form.Action(u"ActionSetGoodsBalancesAll"_s);
    ASSERT_TRUE(catchUp);
    EXPECT_TRUE(catchUp->isVisible());
    auto value = [this](const QString &sql) { return uib::UIBQueryValueDB(sql, {}, db()).toInt64(); };
    // The inserts end in "returning id", and the result is read as that id, so the next insert can
    // refer to the row just made.
    auto exec = [this](const QString &sql) { return uib::UIBExecSQLDB(sql, {}, db(), true).toInt64(); };
    const qint64 storage = exec(u"insert into orgs (name, is_storage) values ('Склад', 1) returning id"_s);
    const qint64 goods = exec(u"insert into goods (code, name) values ('1', 'Товар') returning id"_s);
    const qint64 in = exec(u"insert into in_invoices (date_doc, id_storage) values ('2024-03-01', %1) returning id"_s.arg(storage));
    // This row of quantity 7 is the only movement the test makes for the new goods in the new
    // storage, so the balance expected at the end is 7.
    exec(u"insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) values (%1, %2, 7, 1) returning id"_s
             .arg(in)
             .arg(goods));
    // A precondition: if the insert had queued nothing, the zero found after the catch-up would
    // prove nothing.
    ASSERT_GT(value(u"select count(*) from goods_balances_queue"_s), 0);
    // The queue is read right after this with no event processing in between, so the handler has
    // to finish its work inside trigger().
    catchUp->trigger();
    EXPECT_EQ(value(u"select count(*) from goods_balances_queue"_s), 0);
    EXPECT_EQ(value(u"select balance from goods_registries where id_goods = %1 and id_storage = %2"_s.arg(goods).arg(storage)), 7);
}

TEST_F(shell_MainWindow, CaptionStatusAndUser)
{
    // Fixes the clock at the middle of 5 January 2024, before the window is built, so that the
    // date in the status panel can be compared as a fixed text.
    dt::SetNowForTests(dt::EncodeDate(2024, 1, 5) + 0.5);
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;

    // The database by its file name.
    const QString dbName = QFileInfo(path()).fileName();
    EXPECT_TRUE(UserProgram()->DatabaseName().endsWith(u'/' + dbName));
    EXPECT_EQ(form.windowTitle(), u"Vexlager -  База :"_s + dbName + u":"_s);
    // The server name stands before the file name with a colon of its own, and both go when it is
    // empty: "База :srv:" plus the file name against "База :" plus the file name. CheckControls
    // brings the title up to date.
    UserProgram()->SetServerName(u"srv"_s);
    form.CheckControls();
    EXPECT_EQ(form.windowTitle(), u"Vexlager -  База :srv:"_s + dbName + u":"_s);
    UserProgram()->SetServerName(QString());
    EXPECT_EQ(form.LabelUserName()->text(), u" admin "_s);

    EXPECT_EQ(form.PanelHint()->text(), u" Сегодня: 5 января 2024"_s);
    // Carriage return and line feed are each turned into one space, so "Две\r\nстроки" must show
    // with two spaces between the words. A status tip without text brings the date back.
    QStatusTipEvent tip(u"Две\r\nстроки"_s);
    QCoreApplication::sendEvent(&form, &tip);
    EXPECT_EQ(form.PanelHint()->text(), u"Две  строки"_s);
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(&form, &none);
    EXPECT_EQ(form.PanelHint()->text(), u" Сегодня: 5 января 2024"_s);
    dt::SetNowForTests(0);

    // The database names its divisions and customers; the data module's "connected" signal
    // brings the new captions.
    EXPECT_EQ(form.Action(u"ActionDivisions"_s)->text(), u"Отделы "_s);
    dm->Set_DB_VARS(u"ORGS_IS_DIVISION_NAME_PL"_s, Variant(u"Филиалы"_s));
    dm->Set_DB_VARS(u"ORGS_IS_OUT_ORGS_NAME_PL"_s, Variant(u"Клиенты"_s));
    ConnectDataModule(dm.get(), true);
    EXPECT_EQ(form.Action(u"ActionDivisions"_s)->text(), u"Филиалы"_s);
    EXPECT_EQ(form.Action(u"ActionClubMans"_s)->text(), u"Клиенты"_s);
    EXPECT_EQ(form.Action(u"ActionClubMans"_s)->statusTip(), u"Клиенты"_s);
    // An empty name counts as no name, and the built-in caption returns, with its trailing space.
    // The captions are therefore set by ApplyRightsGate as well, not only the visibility.
    dm->Set_DB_VARS(u"ORGS_IS_DIVISION_NAME_PL"_s, Variant(QString()));
    form.ApplyRightsGate();
    EXPECT_EQ(form.Action(u"ActionDivisions"_s)->text(), u"Отделы "_s);
}

TEST_F(shell_MainWindow, GateFollowsTheLoggedUser)
{
    // An action without a handler is hidden whatever the rights are. With an empty handler
    // registered, the rights alone decide whether this one shows. It is taken out again at the end
    // because the registry is not part of the window.
    RegisterActionHandler(u"ActionAdmin"_s, [] {});
    struct Case {
        const char *user, *password;
        QStringList visible, hidden;
        bool keyedHidden; // every action guarded by a rights key is hidden
    };
    const Case cases[] = {
        {"admin", "Zx9-secret", {u"ActionCards"_s, u"ActionUsers"_s, u"ActionAdmin"_s, u"ActionInInvoice"_s},
         {u"ActionOutInvoice"_s}, false},
        // kassa's group holds the operations' menu key: its items without a key of their own
        {"kassa", "k1", {u"ActionInInvoice"_s, u"ActionReconnect"_s}, {u"ActionCards"_s, u"ActionUsers"_s, u"ActionAdmin"_s}, false},
        // a switched-off group holds no key: no item of a menu that needs one
        {"off", "o1", {u"ActionReconnect"_s}, {u"ActionInInvoice"_s, u"ActionCards"_s, u"ActionUsers"_s}, true},
    };
    uib::UIBExecSQLDB(u"insert into db_policies (name, id_db_users_groups, enabled) values ('OPER', 2, 1)"_s, {}, db(), true);
    // Must follow the insert: rights read earlier may be held in the caches, and the new key would
    // then not be seen by the logins below.
    DropPolicyCaches();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        // Drops the previous case's user first, so that each login starts from nobody and no
        // rights carry over from the case before.
        UserProgram()->Clear();
        connectAs(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        TMainVexlagerForm form;
        for (const QString &name : c.visible) {
            EXPECT_TRUE(form.Action(name)->isVisible()) << name.toStdString();
            EXPECT_TRUE(form.Action(name)->isEnabled()) << name.toStdString();
        }
        for (const QString &name : c.hidden) {
            EXPECT_FALSE(form.Action(name)->isVisible()) << name.toStdString();
            EXPECT_FALSE(form.Action(name)->isEnabled()) << name.toStdString();
        }
        // Goes through the whole catalogue instead of a list of names, so a policy-guarded action
        // added later is covered without a change here. It needs the window to have an action for
        // each such row.
        if (c.keyedHidden)
            for (const CatalogueRow *row : CatalogueActions())
                if (row->Rights.Kind == RightsKind::Policy)
                    EXPECT_FALSE(form.Action(row->Name)->isVisible()) << row->Name.toStdString();
    }
    UnregisterActionHandler(u"ActionAdmin"_s);
}

TEST_F(shell_MainWindow, AnotherLoginGatesTheMenusAgain)
{
    RegisterActionHandler(u"ActionMultiprice"_s, [] {});
    // kassa's group: the operations' menu and the multiprice
    for (const char *key : {"OPER", "MULTIPRICE"})
        uib::UIBExecSQLDB(u"insert into db_policies (name, id_db_users_groups, enabled) values (?, 2, 1)"_s,
                          {Variant(QString::fromLatin1(key))}, db(), true);
    DropPolicyCaches();
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;
    ASSERT_TRUE(form.Action(u"ActionUsers"_s)->isVisible());
    const QString db = path();
    // The answer is queued before the action runs, because the login dialog is shown and finished
    // inside trigger(). It fills the model as a user would and returns what Accept() decides. The
    // path is captured by copy.
    dialog->answers.push_back([db](TFBLoginModel &m) {
        m.DatabaseName = db;
        m.UserNameLOC = u"kassa"_s;
        m.Password = u"k1"_s;
        return m.Accept();
    });
    form.Action(u"ActionReconnect"_s)->trigger();
    EXPECT_EQ(dialog->shown, 1);
    EXPECT_EQ(UserProgram()->UserNameLoc(), u"kassa"_s);
    // The same window object is checked before and after: the second login must gate the existing
    // menus again, without the window being rebuilt.
    EXPECT_FALSE(form.Action(u"ActionUsers"_s)->isVisible());
    EXPECT_FALSE(form.Action(u"ActionCards"_s)->isVisible());
    EXPECT_TRUE(form.Action(u"ActionInInvoice"_s)->isVisible());
    EXPECT_TRUE(form.Action(u"ActionMultiprice"_s)->isVisible());
    EXPECT_EQ(form.LabelUserName()->text(), u" kassa "_s);

    // A cancelled login leaves nobody logged in: when the data module connects again nothing
    // guarded opens up.
    form.Action(u"ActionReconnect"_s)->trigger();
    EXPECT_EQ(dialog->shown, 2);
    // The label still names the last user although nobody is logged in, so it is no sign of a
    // login. Logged() is what tells.
    EXPECT_EQ(form.LabelUserName()->text(), u" kassa "_s);
    ASSERT_FALSE(UserProgram()->Logged());
    emit dm->Connected();
    EXPECT_FALSE(form.Action(u"ActionUsers"_s)->isVisible());
    EXPECT_FALSE(form.Action(u"ActionCards"_s)->isVisible());
    EXPECT_FALSE(form.Action(u"ActionMultiprice"_s)->isVisible());
    EXPECT_TRUE(form.Action(u"ActionInInvoice"_s)->isVisible());
    UnregisterActionHandler(u"ActionMultiprice"_s);
}

TEST_F(shell_MainWindow, ClosingAsksTheProgramAndEveryDocument)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    struct Case {
        const char *what;
        int answer;        // to "Вы хотите завершить работу программы?"
        bool activeRefuses; // the active document refuses to close
        bool closed;
    };
    const Case cases[] = {
        {"cancel", mrConfirmNo, false, false},
        {"a document refuses", mrConfirmOk, true, false},
        {"all agree", mrConfirmOk, false, true},
    };
    const QString iniPath = GetAppIniFile()->FileName();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ini()->EraseSection(u"TMainVexlagerForm"_s);
        ini()->UpdateFile();
        port->Clear();
        TMainVexlagerForm form;
        form.show();
        form.Action(u"ActionInInvoice"_s)->trigger();
        form.Action(u"ActionInInvoicesList"_s)->trigger();
        QList<QWidget *> open = children(form);
        ASSERT_EQ(open.size(), 2);
        QPointer<QWidget> first(open[0]), second(open[1]);
        static_cast<TDocumentDouble *>(open[1])->Refuse = c.activeRefuses;
        // The window that refuses is made the active one. After a refusal the first document must
        // be alive too, so no document may be destroyed before the active one has agreed.
        form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(open[1]->parentWidget()));

        port->PushAnswer(c.answer);
        EXPECT_EQ(form.close(), c.closed);
        processDeletes();
        ASSERT_EQ(confirms().size(), 1);
        EXPECT_EQ(confirms()[0].Text, u"Вы хотите завершить работу программы?"_s);
        EXPECT_EQ(form.isVisible(), !c.closed);
        // The guarded pointers turn null when the widgets are destroyed, so this tells a document
        // that is really gone from one that is merely hidden. It needs the deferred deletes run
        // above.
        EXPECT_EQ(first.isNull(), c.closed);
        EXPECT_EQ(second.isNull(), c.closed);
        // The program's own question comes first: when it is answered with no, the document must
        // not have been asked at all.
        if (c.answer == mrConfirmNo)
            EXPECT_EQ(static_cast<TDocumentDouble *>(second.data())->CloseAsked, 0);
        // A second reader opened on the same file sees what has reached the disk, not what the
        // program holds in memory. The colour may be there only after a close that went through.
        IniFile disk(iniPath);
        EXPECT_EQ(disk.ReadString(u"TMainVexlagerForm"_s, u"MainColor"_s, u"<none>"_s),
                  c.closed ? u"-16777204"_s : u"<none>"_s);
    }
}

TEST_F(shell_MainWindow, AutomaticModeHidesAndEndsWithoutQuestion)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form(true);
    form.show();
    // In automatic mode close() hides the window yet reports false: the window stays alive behind
    // its tray menu and the program goes on.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());

    auto trayItem = [&form](const QString &name) {
        for (QAction *a : form.TrayMenu()->actions())
            if (a->objectName() == name)
                return a;
        // The cast gives this return the same type as the one in the loop; a bare nullptr would
        // not let the lambda's return type be deduced.
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_TRUE(trayItem(u"NTrayExit"_s));
    QStringList texts;
    for (QAction *a : form.TrayMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{u"Открыть"_s, u"Закрыть"_s, u"Доставить почту"_s, u"Создать запросы на обновление"_s,
                                  u"Создание пакетов синхронизации"_s, u"Выход с остановкой"_s}));

    // "Открыть": only an administrator brings it up; "Закрыть" hides it again.
    dialog->answers.push_back([](TFBLoginModel &m) {
        m.UserNameLOC = u"kassa"_s;
        m.Password = u"k1"_s;
        return m.Accept();
    });
    // This user's name and password are valid, as the gate test shows, so it is the missing
    // administrator rights that keep the window hidden, not a failed login.
    trayItem(u"NTrayOpen"_s)->trigger();
    EXPECT_FALSE(form.isVisible());
    dialog->answers.push_back([](TFBLoginModel &m) {
        m.UserNameLOC = u"admin"_s;
        m.Password = u"Zx9-secret"_s;
        return m.Accept();
    });
    trayItem(u"NTrayOpen"_s)->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.LabelUserName()->text(), u" admin "_s);
    trayItem(u"NTrayClose"_s)->trigger();
    EXPECT_FALSE(form.isVisible());

    // "Выход с остановкой": no question of the program; an open document still has its say.
    form.Action(u"ActionInInvoice"_s)->trigger();
    QPointer<QWidget> doc(children(form).value(0));
    ASSERT_TRUE(doc);
    static_cast<TDocumentDouble *>(doc.data())->Refuse = true;
    trayItem(u"NTrayExit"_s)->trigger();
    processDeletes();
    EXPECT_TRUE(doc);
    static_cast<TDocumentDouble *>(doc.data())->Refuse = false;
    // Shown again first, so that the hidden window at the end is the work of the exit and not left
    // over from "Закрыть".
    form.show();
    trayItem(u"NTrayExit"_s)->trigger();
    processDeletes();
    EXPECT_FALSE(doc);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(confirms().isEmpty());
}

// A stop signal while a card dialog of a window runs: the dialog is rejected and its own loop
// has ended before the window under it is destroyed (the dialog is never used after its parent).
TEST(shell_StopWithDialog, OpenDialogsCloseBeforeTheirParents)
{
    // Made on the heap because the callback below deletes it. The dialog is its child and would be
    // destroyed with it if it were still there.
    auto *window = new QWidget;
    window->show();
    QPointer<QDialog> dialog = new QDialog(window);
    int execResult = -1;
    bool execEnded = false, endedBeforeThen = false, thenRan = false;
    QTimer::singleShot(0, [&] {
        execResult = dialog->exec();
        execEnded = true;
        // the caller frees its dialog, as the card dialogs do
        delete dialog;
    });
    // Fires inside the dialog's nested loop, about 100 ms after exec() began. If the callback ran
    // at once, execEnded would still be false and deleting the window would destroy the dialog
    // under its running exec(). A failed assertion leaves only this lambda, and the loop below
    // then ends after ten seconds.
    QTimer::singleShot(100, [&] {
        ASSERT_TRUE(dialog && dialog->isVisible());
        CloseModalDialogsThen([&] {
            endedBeforeThen = execEnded;
            delete window;
            thenRan = true;
        });
    });
    QElapsedTimer t;
    t.start();
    while (!thenRan && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(thenRan);
    EXPECT_TRUE(endedBeforeThen);
    EXPECT_EQ(execResult, int(QDialog::Rejected));
    EXPECT_TRUE(dialog.isNull());
}
