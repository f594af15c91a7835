// The main window's own tools: the customise dialog over the tool bar's layout, the jobs its
// actions run (tiling, calculator, SQL trace, engine messages, dropping connections, frame
// colour, the maker's links, exchange rates), the single-document bar and the tool bar hidden
// over a maximised child.
#include "MainWindowFixture.h"
#include "SQLTrace.h"

#include "RegisterAdminTools.h"
#include "TestDirs.h"
#include "SQLScripterUnit.h"
#include "IniFile.h"
#include "zvFormSaver.h"

#include <QDir>

#include "QStringPrinter.h"

#include "CustomizeDlg.h"
#include "EventLoopWait.h"
#include "FbClient.h"
#include "FbErrorOptions.h"
#include "FibHelpers.h"
#include "ImportTableUnit.h"
#include "MainWindowActions.h"
#include "ToolbarLayout.h"
#include "ThrowsWithText.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// An event handled in one pass may post others, as showing and laying out widgets do, so several
// passes are made. The number is fixed: it does not wait for anything that needs time, for which
// WaitUntil is used.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Takes the URLs handed to the desktop while it lives.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QStringList Urls;
    explicit UrlCatcher(const QStringList &schemes) : FSchemes(schemes)
    {
        // Qt calls the slot by its name, which is why the class needs Q_OBJECT and the moc file
        // included at the end. From here on, these schemes come to this object and no browser or
        // mail program is started.
        for (const QString &s : FSchemes)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~UrlCatcher() override
    {
        // The handlers are registered for the whole process, so they must go before the object
        // does; otherwise Qt would keep a receiver that no longer exists.
        for (const QString &s : FSchemes)
            QDesktopServices::unsetUrlHandler(s);
    }
public slots:
    void open(const QUrl &url) { Urls << url.toString(); }

private:
    QStringList FSchemes;
};

// Every action the dialog offers, by name, with whether it can be dragged.
QHash<QString, bool> offered(TCustomizeDlg *dlg)
{
    // A name that is missing and one that cannot be dragged both read as false through value(), so
    // callers that care about the difference ask contains() as well. A name found in two
    // categories keeps the flag of the later one.
    QHash<QString, bool> out;
    for (int c = 0; c < dlg->ListCategories->count(); ++c) {
        // The list of actions follows the chosen category, so each category has to be selected
        // before its items can be read. The dialog is left on its last category afterwards.
        dlg->ListCategories->setCurrentRow(c);
        for (int i = 0; i < dlg->ListActions->count(); ++i) {
            QListWidgetItem *item = dlg->ListActions->item(i);
            out.insert(item->data(Qt::UserRole).toString(), item->flags().testFlag(Qt::ItemIsDragEnabled));
        }
    }
    return out;
}

// Drops the dialog's action (or, with an empty name, its separator) at the place of the bar.
void dropAt(TMainVexlagerForm &form, const QString &action, int place)
{
    settle();
    TCustomizeDlg *dlg = form.CustomizeDlg();
    ASSERT_NE(dlg, nullptr);
    std::unique_ptr<QMimeData> mime;
    if (action.isEmpty()) {
        mime = std::make_unique<QMimeData>();
        // A separator has no entry in the action list, so its payload is built by hand. The same
        // "-" stands for it among the layout's items.
        mime->setData(QString::fromLatin1(ToolbarItemMimeType), "-");
    } else {
        for (int c = 0; c < dlg->ListCategories->count() && !mime; ++c) {
            dlg->ListCategories->setCurrentRow(c);
            // The payload comes from the list's own model, so the bar receives just what a real
            // drag out of the dialog would carry. The model hands over a new object, which the
            // pointer then owns. The outer loop stops once it is set.
            for (int i = 0; i < dlg->ListActions->count(); ++i)
                if (dlg->ListActions->item(i)->data(Qt::UserRole).toString() == action)
                    mime.reset(dlg->ListActions->model()->mimeData({dlg->ListActions->model()->index(i, 0)}));
        }
    }
    // Fails when the dialog offers the action in no category. A fatal assertion leaves only this
    // helper, so the calling test goes on and its later checks fail too.
    ASSERT_TRUE(mime) << action.toStdString();
    const QList<QAction *> bar = form.BtnToolbar()->actions();
    // The point near the right end is used when the place lies past the last item. Otherwise the
    // drop goes one pixel inside the left edge of the item now at that place, so the new one lands
    // before it.
    QPoint at(form.BtnToolbar()->width() - 2, form.BtnToolbar()->height() / 2);
    if (place < bar.size()) {
        QWidget *w = form.BtnToolbar()->widgetForAction(bar[place]);
        at = QPoint(w->geometry().left() + 1, w->geometry().center().y());
    }
    // The bar gets the enter event before the drop, as in a real drag. Both are sent directly, so
    // no mouse or drag loop is involved.
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.BtnToolbar(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.BtnToolbar(), &drop);
}
} // namespace

class shell_MainWindowTools : public shell_MainWindow
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and taken down last; what this class registers is added
        // on top of it.
        shell_MainWindow::SetUp();
        RegisterMainWindowActions();
        // The exchange's synchronisation, which only the customise dialog offers.
        RegisterActionHandler(u"ActionSyncTrade1"_s, [] {});
        RegisterKnownForm<TImportTableForm>();
    }
    void TearDown() override
    {
        // The tests below change the interface type, the database account, the tool bar's hiding
        // and the generation of updates. They are put back here, not in the tests, so that a test
        // that stops at a fatal assertion does not pass its settings on.
        GetAppIniFile()->SetInterfaceType(0);
        GetAppIniFile()->SetDBUser(u"PELORIA"_s);
        GetAppIniFile()->SetToolbarAutoHide(false);
        GetAppIniFile()->SetAutoGenerateUpdates(true);
        RegisterMakerLinks({});
        UnregisterActionHandler(u"ActionSyncTrade1"_s);
        shell_MainWindow::TearDown();
    }
    QStringList alerts(TMsgDlgType type) const
    {
        // The port keeps its records until Clear(), so a caller that compares the whole list has
        // to clear it first. A caller that uses contains() does not.
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Text;
        return r;
    }
};

TEST_F(shell_MainWindowTools, CustomizeDialogTexts)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;
    form.Action(u"ActionPanelSetup"_s)->trigger();
    TCustomizeDlg *dlg = form.CustomizeDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), u"CustomizeDlg"_s);
    EXPECT_EQ(dlg->windowTitle(), u"Настройки панели"_s);
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dlg->Tabs->tabText(dlg->Tabs->currentIndex()), u"Кнопки"_s);
    // Texts from tabs, labels, buttons and group boxes go into one list, so the check says that a
    // text exists, not where. The comparison is exact: " Панели" with its leading space and
    // "Панели" are two separate entries.
    QStringList texts;
    for (int i = 0; i < dlg->Tabs->count(); ++i)
        texts << dlg->Tabs->tabText(i);
    for (QLabel *l : dlg->findChildren<QLabel *>())
        texts << l->text();
    for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>())
        texts << b->text();
    for (QGroupBox *g : dlg->findChildren<QGroupBox *>())
        texts << g->title();
    const char *table[] = {"Закрыть", "Разделитель", "Заголовки", "Применить опции заголовков ко всем панелям", "Панели",
                           "Кнопки", "Параметры", " Панели", "(Флажки - видимость панелей)", "Параметры панелей",
                           "Категории", "Назначение кнопки",
                           " Для добавления в меню или на панель инструментов необходимо взять кнопку и перетащить куда нужно.",
                           "Убрать отключенные", "Персональные меню и панели", "Очистить все", "Другие", "Большие иконки",
                           "Показать подсказки", "Показать горячие клавищи в подсказках", "Анимация меню"};
    for (const char *t : table)
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(dlg->BtnSeparator->toolTip(), u"Нажать и, не отпуская кнопки, тащить на нужное место"_s);
    EXPECT_EQ(dlg->ListBars->item(0)->text(), u"Кнопки"_s);
    // No counterpart here: shown, disabled.
    EXPECT_FALSE(dlg->CheckRecentlyUsed->isEnabled());
    EXPECT_FALSE(dlg->BtnResetUsage->isEnabled());
    EXPECT_FALSE(dlg->ComboAnimation->isEnabled());
    // The description shows the action's hint; the last category is the uncategorised one.
    dlg->ListCategories->setCurrentRow(0);
    dlg->ListActions->setCurrentRow(0);
    EXPECT_FALSE(dlg->LabelDescription->text().isEmpty());
    EXPECT_EQ(dlg->ListCategories->item(dlg->ListCategories->count() - 1)->text(), u"(Без категории)"_s);

    // The options work on the bar.
    dlg->CheckLargeIcons->setChecked(true);
    EXPECT_EQ(form.BtnToolbar()->iconSize(), QSize(32, 32));
    dlg->CheckShowShortCuts->setChecked(true);
    EXPECT_EQ(form.Action(u"ActionExit"_s)->toolTip(), u"Выход (Alt+X)"_s);
    dlg->ListBars->item(0)->setCheckState(Qt::Unchecked);
    // The main window is not shown in this test, so isVisible() would be false for the bar in
    // either case. isHidden() tells whether the bar itself was hidden.
    EXPECT_TRUE(form.BtnToolbar()->isHidden());
    dlg->ListBars->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(form.BtnToolbar()->isHidden());
}

TEST_F(shell_MainWindowTools, DroppedButtonsStayAndDraggedOffOnesGo)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    // Held by pointer so that the first window can be destroyed and a second one built within the
    // same test.
    auto form = std::make_unique<TMainVexlagerForm>();
    form->resize(1000, 600);
    form->show();
    settle();
    form->ShowCustomizeDlg();
    settle();
    dropAt(*form, u"ActionSyncTrade1"_s, 2);
    // The second place counts the bar as the first drop left it. A bar A, B, C becomes A, B,
    // ActionSyncTrade1, C and then A, B, ActionSyncTrade1, separator, C. The expected list is
    // built by the same two inserts.
    dropAt(*form, QString(), 3);
    QStringList expected = TToolbarLayout::DefaultItems();
    expected.insert(2, u"ActionSyncTrade1"_s);
    expected.insert(3, u"-"_s);
    EXPECT_EQ(form->ToolbarLayout().Items(), expected);
    // The layout and the real bar are compared separately. Index 2 must mean the same item in
    // both, so entries that the gate hides have to keep their place in the bar.
    EXPECT_EQ(form->BtnToolbar()->actions().at(2), form->Action(u"ActionSyncTrade1"_s));
    EXPECT_TRUE(form->BtnToolbar()->actions().at(3)->isSeparator());
    form->CustomizeDlg()->BtnClose->click();
    settle();
    EXPECT_EQ(form->CustomizeDlg(), nullptr);

    // A new main window reads the bar back.
    form.reset();
    form = std::make_unique<TMainVexlagerForm>();
    form->show();
    settle();
    EXPECT_EQ(form->ToolbarLayout().Items(), expected);
    EXPECT_EQ(form->BtnToolbar()->actions().at(2), form->Action(u"ActionSyncTrade1"_s));

    // Dragged off the bar while the dialog is open: it leaves the bar, and the settings.
    form->ShowCustomizeDlg();
    // Called directly with the item's index in place of a mouse drag. The saved string is read
    // after the dialog has closed, when the change must have reached the settings.
    form->ToolbarItemDraggedOff(2);
    EXPECT_FALSE(form->BtnToolbar()->actions().contains(form->Action(u"ActionSyncTrade1"_s)));
    form->CustomizeDlg()->BtnClose->click();
    settle();
    EXPECT_FALSE(GetAppIniFile()->ReadString(u"TMainVexlagerForm"_s, u"ToolbarItems"_s, QString()).contains(u"ActionSyncTrade1"_s));
}

TEST_F(shell_MainWindowTools, DialogOffersWhatTheGateShows)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    {
        TMainVexlagerForm form;
        form.ShowCustomizeDlg();
        const auto all = offered(form.CustomizeDlg());
        EXPECT_TRUE(all.value(u"ActionDATAPUMP"_s));
        EXPECT_TRUE(all.value(u"ActionSyncTrade1"_s));
        EXPECT_FALSE(all.contains(u"ActionExportPacketToAll"_s));
        // Disabled by design: offered, not to be placed.
        EXPECT_TRUE(all.contains(u"ActionSyncState"_s));
        // contains() just above has shown that the name is there, so false here means that it
        // cannot be dragged, not that it is missing.
        EXPECT_FALSE(all.value(u"ActionSyncState"_s));

        // Placed through the layout, the import of tables opens its window.
        form.ToolbarLayout().Insert(0, u"ActionDATAPUMP"_s);
        // Changing the layout alone is followed by this call, which brings the bar into line with
        // it; the action is looked for in the bar only afterwards.
        form.ApplyToolbarLayout();
        ASSERT_EQ(form.BtnToolbar()->actions().first(), form.Action(u"ActionDATAPUMP"_s));
        form.BtnToolbar()->actions().first()->trigger();
        ASSERT_EQ(children(form).size(), 1);
        // The window can open because SetUp made the import form known. The handler goes by the
        // registered forms, not by the place of the button.
        EXPECT_TRUE(qobject_cast<TImportTableForm *>(children(form).first()));
    }
    // Changed between two windows, as the first has left its block. With the setting on, the
    // packet export was not offered at all; with it off, the dialog lists it but it can be neither
    // dragged nor used.
    GetAppIniFile()->SetAutoGenerateUpdates(false);
    {
        TMainVexlagerForm form;
        form.ShowCustomizeDlg();
        const auto all = offered(form.CustomizeDlg());
        ASSERT_TRUE(all.contains(u"ActionExportPacketToAll"_s));
        EXPECT_FALSE(all.value(u"ActionExportPacketToAll"_s));
        EXPECT_FALSE(form.Action(u"ActionExportPacketToAll"_s)->isEnabled());
    }
    // A level-2 user is not offered the import, and a placed one stays hidden.
    UserProgram()->Clear();
    connectAs(u"kassa"_s, u"k1"_s);
    TMainVexlagerForm form;
    // A place in the layout grants nothing: the gate still decides, so for this user the entry
    // exists in the bar but its action stays invisible.
    form.ToolbarLayout().Insert(0, u"ActionDATAPUMP"_s);
    form.ApplyToolbarLayout();
    form.ShowCustomizeDlg();
    EXPECT_FALSE(offered(form.CustomizeDlg()).contains(u"ActionDATAPUMP"_s));
    EXPECT_FALSE(form.Action(u"ActionDATAPUMP"_s)->isVisible());
}

TEST_F(shell_MainWindowTools, HandlersOfTheMainWindow)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    QTemporaryDir tmp;
    UrlCatcher urls({u"https"_s, u"mailto"_s, u"file"_s});
    // The links are given by position: help, web page, mail address, list of versions. The section
    // on links below expects them back in that order.
    RegisterMakerLinks({u"https://help.test/guide"_s, u"https://vexlager.test/"_s, u"support@vexlager.test"_s,
                        u"https://vexlager.test/versions"_s});
    auto form = std::make_unique<TMainVexlagerForm>();
    form->resize(1000, 700);
    form->show();
    settle();
    auto act = [&](const char *name) { return form->Action(QString::fromLatin1(name)); };

    {
        SCOPED_TRACE("tiling: two children side by side");
        act("ActionInInvoice")->trigger();
        act("ActionInInvoice")->trigger();
        act("ActionTopBottom")->trigger();
        settle();
        const auto subs = form->MdiArea()->subWindowList();
        ASSERT_EQ(subs.size(), 2);
        // Side by side means that both frames start at the same height and do not overlap. Their
        // exact sizes are left open.
        EXPECT_EQ(subs[0]->geometry().top(), subs[1]->geometry().top());
        EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
        act("ActionCloseAll")->trigger();
        settle();
    }
    {
        SCOPED_TRACE("calculator");
        const QString marker = tmp.filePath(u"calc.started"_s);
        const QString script = tmp.filePath(u"calc.sh"_s);
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The calculator runs as a separate process, so the file it writes is the proof that it
        // started. The script must be closed before it is run, since a file still open for writing
        // cannot be executed, and it needs the owner's execute permission set below.
        f.write("#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GetAppIniFile()->WriteString(u"common"_s, u"calcname"_s, script);
        act("ActionCalc")->trigger();
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 20000));
        // A missing program: its dialog asks for another; Cancel stops.
        GetAppIniFile()->WriteString(u"common"_s, u"calcname"_s, tmp.filePath(u"no-such-calculator"_s));
        QString asked;
        // Set before the action because the dialog is modal and holds trigger() until it ends; the
        // timer fires inside the dialog's own loop. Without it the test would hang there. If no
        // dialog comes up, the title stays empty and the comparison fails.
        QTimer::singleShot(50, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                asked = d->windowTitle();
                d->reject();
            }
        });
        act("ActionCalc")->trigger();
        EXPECT_EQ(asked, u"Ошибка вызова программы"_s);
    }
    {
        SCOPED_TRACE("SQL trace");
        const QString log = TSQLTrace::GetSQLMonitorLogName();
        // An old log is removed first, so that the text found below was written by this trace.
        QFile::remove(log);
        ASSERT_FALSE(act("ActionLOGACTIVE")->isChecked());
        act("ActionLOGACTIVE")->trigger();
        EXPECT_TRUE(act("ActionLOGACTIVE")->isChecked());
        EXPECT_TRUE(dm->SQLTrace().SQLMonitor());
        // The value is bound to the parameter, so the trace must show the statement with ":name"
        // in it and must not show the value itself.
        fib::FIBQueryValueDB(u"select count(*) from goods where name = :name"_s, {Variant(u"Secret4711"_s)}, dm->GetFibDB());
        QFile in(log);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << log.toStdString();
        const QByteArray text = in.readAll();
        in.close();
        EXPECT_TRUE(text.contains("select count(*) from goods where name = :name")) << text.toStdString();
        EXPECT_FALSE(text.contains("Secret4711"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        act("ActionLOGACTIVE")->trigger();
        EXPECT_FALSE(act("ActionLOGACTIVE")->isChecked());
        // Taken after the trace is switched off. Another query must leave the size as it is, which
        // shows that writing has really stopped and not only that the menu item is unchecked.
        const qint64 size = QFileInfo(log).size();
        fib::FIBQueryValueDB(u"select count(*) from orgs"_s, {}, dm->GetFibDB());
        EXPECT_EQ(QFileInfo(log).size(), size);
    }
    {
        SCOPED_TRACE("engine messages");
        const QString insert = u"insert into goods_discounts (id_goods, id_goods_groups, discount) values (1, 1, 1)"_s;
        // Returns the message of the error, or an empty text when the insert goes through, so a
        // rule that the database no longer enforces fails the comparison as well.
        auto raised = [&] {
            try {
                fib::FibExecSQLDB(insert, {}, dm->GetFibDB());
            } catch (const Exception &e) {
                return e.message();
            }
            return QString();
        };
        EXPECT_EQ(raised(), u"Нельзя указывать одновременно на товар и на группу товаров"_s);
        act("ActionNoTranslateOfSQLErrors")->trigger();
        EXPECT_TRUE(act("ActionNoTranslateOfSQLErrors")->isChecked());
        // Without translation the engine's own wording surrounds the same sentence, so its parts
        // are looked for and the whole text is not compared.
        const QString untranslated = raised();
        EXPECT_TRUE(untranslated.contains(u"exception"_s)) << untranslated.toStdString();
        EXPECT_TRUE(untranslated.contains(u"Нельзя указывать одновременно"_s)) << untranslated.toStdString();
        act("ActionNoTranslateOfSQLErrors")->trigger();
        EXPECT_FALSE(act("ActionNoTranslateOfSQLErrors")->isChecked());
        // The options belong to the process and not to the window, so switching the item back must
        // restore the full set, or later tests would see other messages.
        EXPECT_EQ(fb::ErrorHandlerOptions(), fb::AllErrorHandlerOptions);
    }
    {
        SCOPED_TRACE("frame colour");
        QTimer::singleShot(50, [] {
            if (auto *d = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
                d->setCurrentColor(QColor(0x12, 0x34, 0x56));
                d->accept();
            }
        });
        act("ActionColor")->trigger();
        EXPECT_EQ(form->MdiArea()->background().color(), QColor(0x12, 0x34, 0x56));
        // The number holds the colour with red in the lowest byte and blue in the highest: red 12,
        // green 34 and blue 56 in hexadecimal give 563412.
        EXPECT_EQ(form->MainColor(), 0x563412);
        // Choosing a colour changes the window only. The settings must not have it yet; they get
        // it when the program closes, which the end of this test checks.
        EXPECT_NE(GetAppIniFile()->ReadInteger(u"TMainVexlagerForm"_s, u"MainColor"_s, 0), 0x563412);
        // A double click on the frame opens the same choice, on the current colour.
        QColor offered;
        QTimer::singleShot(50, [&offered] {
            if (auto *d = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
                offered = d->currentColor();
                d->reject();
            }
        });
        const QPointF at(20, 20);
        // Sent to the viewport because a scroll area gets its mouse events there. The documents
        // were closed in the first block, so the point lies on the bare frame and not on a child
        // window.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, form->MdiArea()->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->MdiArea()->viewport(), &dbl);
        EXPECT_EQ(offered, QColor(0x12, 0x34, 0x56));
        // The second dialog was rejected, so the colour chosen before must still be in force.
        EXPECT_EQ(form->MainColor(), 0x563412);
    }
    {
        SCOPED_TRACE("links");
        urls.Urls.clear();
        for (const char *name : {"ActionHelp", "ActionKovraWeb", "ActionEmailUs", "ActionChangeLog", "ActionExplorer"})
            act(name)->trigger();
        EXPECT_EQ(act("ActionHelp")->shortcut(), QKeySequence(Qt::Key_F1));
        // The order is that of the triggers above. The mail address was registered bare, and the
        // action puts "mailto:" in front of it; the last action opens the user's home folder.
        EXPECT_EQ(urls.Urls, (QStringList{u"https://help.test/guide"_s, u"https://vexlager.test/"_s,
                                          u"mailto:support@vexlager.test"_s, u"https://vexlager.test/versions"_s,
                                          QUrl::fromLocalFile(QDir::homePath()).toString()}));
        RegisterMakerLinks({u""_s, u"https://vexlager.test/"_s, u""_s, u""_s});
        form->ApplyRightsGate();
        EXPECT_FALSE(act("ActionHelp")->isVisible());
        EXPECT_TRUE(act("ActionKovraWeb")->isVisible());
        EXPECT_FALSE(act("ActionEmailUs")->isVisible());
        EXPECT_FALSE(act("ActionChangeLog")->isVisible());
    }
    {
        SCOPED_TRACE("system information and exchange rates");
        port->Clear();
        act("ActionSeeSys")->trigger();
        EXPECT_EQ(alerts(mtWarning), QStringList{u"Сведения о системе (msinfo32) недоступны в этой системе"_s});
        // The handler is taken from the registry and called directly, because Qt does not support
        // exceptions passing through its signal delivery, as they would have to after trigger().
        EXPECT_TRUE(ThrowsWithText([&] { FindActionHandler(u"ActionKurs"_s)(); }, QStringLiteral("Пока не реализовано!")));
    }
    // The colour reaches the disk when the program closes.
    port->PushAnswer(mrConfirmOk);
    form->close();
    TzvIniFile disk(GetAppIniFile()->FileName());
    EXPECT_EQ(disk.ReadInteger(u"TMainVexlagerForm"_s, u"MainColor"_s, 0), 0x563412);
}

TEST_F(shell_MainWindowTools, DroppingEveryConnection)
{
    // An embedded file: whether this workstation's database account is SYSDBA or the program's
    // own, the engine's administrator cuts the attachments (no password is needed in-process).
    for (const QString &account : {u"SYSDBA"_s, u"PELORIA"_s}) {
        SCOPED_TRACE(account.toStdString());
        port->Clear();
        // The module of the previous round goes before the account changes, so that connectAs logs
        // in with the new account and not over a connection already open.
        dm.reset();
        GetAppIniFile()->SetDBUser(account);
        // A second login of the same program user keeps the database login of the first.
        UserProgram()->SetUserName(account);
        connectAs(u"admin"_s, u"Zx9-secret"_s);
        ASSERT_EQ(dm->GetFibDB()->UserName.toUpper(), account);
        // The module's wait before it attaches again is asked for, and then not waited out.
        QList<int> restoreDelays;
        // Replaces the module's timer: the delay asked for is written down and the work is run on
        // the next pass of the event loop. It is set before the action that cuts the connections,
        // and the first delay is compared with the module's constant at the end.
        dm->RestoreTimer = [&restoreDelays](int ms, std::function<void()> fn) {
            restoreDelays << ms;
            QTimer::singleShot(0, std::move(fn));
        };
        TMainVexlagerForm form;
        // A second attachment to the same file plays the other workstation. The query before the
        // action proves that it works, so its later failure can be put down to the action.
        auto other = testdb::Attach(path());
        auto otherQuery = [&] { return fib::FIBQueryValueDB(u"select count(*) from rdb$database"_s, {}, other.get()).toInt(); };
        ASSERT_EQ(otherQuery(), 1);
        form.Action(u"ActionFreeAllConnections"_s)->trigger(); // no answer: Cancel
        ASSERT_EQ(confirms().size(), 1);
        EXPECT_EQ(confirms().first().Text, u"Вы хотите отключить всех пользователей, подключенных а этой базе данных?"_s);
        // After Cancel the other attachment must still answer: nothing may be cut before the
        // question is confirmed.
        EXPECT_EQ(otherQuery(), 1);
        port->PushAnswer(mrConfirmOk);
        form.Action(u"ActionFreeAllConnections"_s)->trigger();
        EXPECT_TRUE(alerts(mtInformation).contains(u"Все пользователи отключены от нашей базы данных"_s));
        // The query has to throw. If it returns, the added failure reports that the attachment has
        // survived.
        try {
            otherQuery();
            ADD_FAILURE() << "the other workstation is still attached";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(fb::LostConnectionText))) << e.message().toStdString();
        }
        // This program goes on.
        Variant one;
        // The module attaches again from its timer, so events must be processed meanwhile. A query
        // that throws counts as "not yet", and the wait gives up after 30 seconds.
        EXPECT_TRUE(WaitUntil([&] {
            try {
                one = dm->QueryValue(u"select 1 from rdb$database"_s);
                return true;
            } catch (const Exception &) {
                return false;
            }
        }, 30000));
        EXPECT_EQ(one.toInt(), 1);
        ASSERT_FALSE(restoreDelays.isEmpty());
        EXPECT_EQ(restoreDelays.first(), TDM::WaitForRestoreConnect);
    }
}

TEST_F(shell_MainWindowTools, SingleDocumentBar)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    // Set before the window is built, which then comes up as a single-document bar.
    GetAppIniFile()->SetInterfaceType(1);
    TMainVexlagerForm form;
    form.resize(900, 500);
    form.show();
    settle();
    EXPECT_TRUE(form.SingleDocument());
    const int bar = form.menuBar()->height() + form.BtnToolbar()->height() + form.statusBar()->height();
    // Equal limits fix the height at menu bar, tool bar and status bar together. A resize to 1200
    // by 900 therefore changes the width to 1200 and leaves the height alone.
    EXPECT_EQ(form.minimumHeight(), form.maximumHeight());
    EXPECT_EQ(form.height(), bar);
    form.resize(1200, 900);
    settle();
    EXPECT_EQ(form.width(), 1200);
    EXPECT_EQ(form.height(), bar);

    // Windows open free-floating; tiling is refused.
    port->Clear();
    form.Action(u"ActionTopBottom"_s)->trigger();
    EXPECT_EQ(alerts(mtWarning), QStringList{u"Не реализовано в SDI-интерфейсе"_s});
    form.Action(u"ActionInInvoice"_s)->trigger();
    form.Action(u"ActionInInvoice"_s)->trigger();
    QList<TInInvoiceForm *> docs;
    // In this mode the documents have no parent, so children(form) cannot be used and they are
    // looked for among the visible top-level windows of the program.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TInInvoiceForm *>(w); d && d->isVisible())
            docs << d;
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0]->parentWidget(), nullptr);
    // One refuses: both are asked, the program stays.
    docs[0]->Refuse = true;
    port->PushAnswer(mrConfirmOk);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(docs[0]->CloseAsked, 1);
    // The second document is asked although the first has refused, so one refusal stops the
    // program but does not end the round of questions.
    EXPECT_EQ(docs[1]->CloseAsked, 1);
    EXPECT_TRUE(docs[0]->isVisible());
    // The refusal is taken back before close(), as the document would otherwise stay open after
    // the test.
    docs[0]->Refuse = false;
    docs[0]->close();
}

TEST_F(shell_MainWindowTools, ToolbarHidesOverAMaximisedChild)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    // The second round is the control: with the setting off, the same maximising must leave the
    // bar in place. In both rounds the bar has to be there once the child is back to its normal
    // size.
    for (const bool autoHide : {true, false}) {
        SCOPED_TRACE(autoHide);
        GetAppIniFile()->SetToolbarAutoHide(autoHide);
        TMainVexlagerForm form;
        form.resize(1000, 700);
        form.show();
        settle();
        form.Action(u"ActionInInvoice"_s)->trigger();
        settle();
        QMdiSubWindow *sub = form.MdiArea()->subWindowList().first();
        form.MdiArea()->setActiveSubWindow(sub);
        EXPECT_FALSE(form.BtnToolbar()->isHidden());
        sub->showMaximized();
        settle();
        EXPECT_EQ(form.BtnToolbar()->isHidden(), autoHide);
        sub->showNormal();
        settle();
        EXPECT_FALSE(form.BtnToolbar()->isHidden());
        sub->close();
        settle();
    }
}

// "SQL-скрипты" opens in the frame filled by its editor, within the frame however large its
// kept bounds were.
TEST_F(shell_MainWindowTools, SQLScriptsOpensFilledAndWithinTheFrame)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    RegisterAdminTools();
    for (const bool keptLarger : {false, true}) {
        SCOPED_TRACE(keptLarger);
        // These bounds do not fit the window of 1280 by 800 set below: 300 + 1200 is 1500 across
        // and 250 + 690 is 940 down. They are written before the form opens, so it has to be
        // pulled back inside the frame.
        if (keptLarger) {
            MemIniFile &forms = FormsLayoutFile();
            for (auto [key, value] : {std::pair{"Left", 300}, {"Top", 250}, {"Width", 1200}, {"Height", 690}, {"WindowState", 0}})
                forms.WriteInteger(u"SQLScripterForm"_s, QString::fromLatin1(key), value);
        }
        TMainVexlagerForm form;
        form.show();
        settle();
        // Any state that show() restored is cleared first, so that the size given next really
        // applies.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(0, 0, 1280, 800);
        settle();
        form.Action(u"ActionSQLScripter"_s)->trigger();
        settle();
        ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
        QMdiSubWindow *sub = form.MdiArea()->subWindowList().first();
        auto *scripter = qobject_cast<TSQLScripterForm *>(sub->widget());
        ASSERT_NE(scripter, nullptr);
        EXPECT_TRUE(QRect(QPoint(0, 0), form.MdiArea()->viewport()->size()).contains(sub->geometry()))
            << sub->geometry().width() << "x" << sub->geometry().height();
        // Up to 40 pixels may be missing, which leaves room for the title bar and borders while
        // still catching a form that keeps its own small size.
        EXPECT_GE(scripter->height(), sub->contentsRect().height() - 40) << "the form does not fill its frame";
        EXPECT_GE(scripter->SynEdit->height(), sub->height() / 2);
        if (keptLarger) {
            EXPECT_TRUE(form.grab().save(vex::test::PictureDir() + u"/sql_scripts_1280x800.png"_s));
        }
        // The frame is made smaller by hand, and the editor must still take at least half of the
        // new height, so the layout has to follow the frame after opening too.
        sub->resize(sub->width() - 100, sub->height() - 80);
        settle();
        EXPECT_GE(scripter->SynEdit->height(), sub->height() / 2) << "the editor follows its frame";
        sub->close();
        settle();
        // processEvents() called outside a running event loop leaves deferred deletes waiting, so
        // settle() is not enough here. They are run explicitly, so that the closed form is gone
        // before the main window and the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "SQL-скрипты" opened beside a maximised window opens as the other windows do: maximised over the
// whole frame (not a title-less box of its own size), and the window before comes back
// maximised when chosen again.
TEST_F(shell_MainWindowTools, SQLScriptsOpensMaximisedBesideAMaximisedWindow)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    RegisterAdminTools();
    TMainVexlagerForm form;
    form.resize(1280, 800);
    form.show();
    settle();
    form.Action(u"ActionInInvoice"_s)->trigger();
    settle();
    ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
    QMdiSubWindow *before = form.MdiArea()->subWindowList().first();
    before->showMaximized();
    settle();
    form.Action(u"ActionSQLScripter"_s)->trigger();
    settle();
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 2);
    // The list is in order of creation by default, so the window opened last stands at its end
    // whichever one is active.
    QMdiSubWindow *scripts = children.last();
    ASSERT_NE(qobject_cast<TSQLScripterForm *>(scripts->widget()), nullptr);
    const QRect frame(QPoint(0, 0), form.MdiArea()->viewport()->size());
    EXPECT_EQ(form.MdiArea()->activeSubWindow(), scripts);
    EXPECT_FALSE(scripts->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(scripts->isMaximized());
    EXPECT_EQ(scripts->geometry(), frame) << "a maximised window fills the frame";
    EXPECT_TRUE(form.grab().save(vex::test::PictureDir() + u"/sql_scripts_beside_maximised.png"_s));
    // Activating a window must not change the state of either: the earlier one has to come back
    // maximised over the whole frame, and the scripts window is found maximised again when it is
    // chosen below.
    form.MdiArea()->setActiveSubWindow(before);
    settle();
    EXPECT_TRUE(before->isMaximized()) << "the window before was un-maximised";
    EXPECT_EQ(before->geometry(), frame);
    // Chosen again and restored, it shows its title bar over bounds of its own within the frame.
    form.MdiArea()->setActiveSubWindow(scripts);
    settle();
    EXPECT_TRUE(scripts->isMaximized());
    scripts->showNormal();
    settle();
    EXPECT_TRUE(frame.contains(scripts->geometry()));
    EXPECT_LT(scripts->width(), frame.width());
    // The form inside the frame starts below the title bar, so a position of 0 would mean that the
    // restored window has no title.
    EXPECT_GT(scripts->widget()->y(), 0) << "no title bar above the form";
    // Goes over the list taken earlier, not a fresh one, so closing the windows does not disturb
    // the loop. Their deferred deletes are then run while the main window still exists.
    for (QMdiSubWindow *s : children)
        s->close();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "MainWindowToolsTest.moc"
