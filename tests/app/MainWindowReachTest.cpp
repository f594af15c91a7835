// Every item of the main window within reach on the program's own start-up: the registrations
// of main.cpp, a database made by "vexctl db create", the administrator's own login. Each
// visible item of the menu bar, the tray and the tool bar is a catalogue action standing where
// its row says; each enabled one is triggered once and must show a window or a dialog, record
// an alert or a question, hand an address to the desktop or change its check mark. The
// actions the customise dialog alone offers are placed on the bar through its layout and
// triggered alike. What the administrator cannot see stands in one closed table with its
// reason; the settings dialog lists all its pages.
//
// With VEX_SCREENSHOT_DIR set, the main window with the customise dialog on "Кнопки" is saved
// there as main_window_customize_buttons.png.
#include "EventLoopWait.h"
#include "PrivateProgramFolder.h"
#include "ProgramRun.h"
#include "ReadableTexts.h"
#include "TestDatabase.h"
#include "TestDirs.h"

#include "ActionCatalogue.h"
#include "AppIniFile.h"
#include "CustomizeDlg.h"
#include "DateTime.h"
#include "DMQueries.h"
#include "FBLoginModel.h"
#include "FormatSettings.h"
#include "GlobalExceptReport.h"
#include "InterfaceParamsSaveUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "ParamsTree.h"
#include "ParamsFrameSoundUnit.h"
#include "Exceptions.h"
#include "zvShowHintUnit.h"
#include "RecordingUiPort.h"
#include "RightsGate.h"
#include "Startup.h"
#include "StartupLines.h"
#include "p2ParamProgUnit.h"

#include "../shell/ParamsTablePaths.h"
#include "QStringPrinter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The administrator sees all but these, each for its reason. A catalogue action missing from
// both the program's items and this table fails the walk.
const QHash<QString, QString> &unreachable()
{
    static const QHash<QString, QString> table = {
        {u"ActionInvoiceList"_s, u"no function of its own"_s},
        {u"ActionTovarMiss"_s, u"no function of its own"_s},
        {u"ActionCheckDatabase"_s, u"no function of its own"_s},
        {u"ActionValidateFirebird"_s, u"no function of its own"_s},
        {u"ActionIBPump"_s, u"no function of its own"_s},
        {u"ActionSyncTradeOLD"_s, u"no function of its own"_s},
        {u"Action1"_s, u"no function of its own"_s},
        {u"ActionValute"_s, u"hidden by design"_s},
        {u"ActionBDE"_s, u"the desktop database engine cannot be built here"_s},
        {u"ActionUpdate"_s, u"empty build setting VEX_UPDATE_URL"_s},
        {u"ActionHelp"_s, u"empty build setting VEX_HELP_URL"_s},
        {u"ActionKovraWeb"_s, u"empty build setting VEX_HOMEPAGE"_s},
        {u"ActionEmailUs"_s, u"empty build setting VEX_SUPPORT_MAIL"_s},
        {u"ActionChangeLog"_s, u"empty build setting VEX_CHANGELOG_URL"_s},
        {u"ActionExportPacketToAll"_s, u"hidden while \"auto_generate_updates\" is set"_s},
    };
    return table;
}

// Handlers that cannot run inside the walk, with the reason: only their registration is held.
const QHash<QString, QString> &notRun()
{
    static const QHash<QString, QString> table = {
        {u"ActionExit"_s, u"ends the program"_s},
        {u"ActionMyWebBrowser"_s, u"the embedded browser needs a display and its sandbox (its own test runs it under Xvfb)"_s},
    };
    return table;
}

// The two captions the database variables may replace.
bool captionFromDatabase(const QString &name) { return name == u"ActionClubMans"_s || name == u"ActionDivisions"_s; }

// What an item did: a kind and what names it (a class, a text, an address). Printed "kind: detail".
struct Effect
{
    QString Kind;   // window, dialog, login, question, information, warning, error, raised, address …
    QString Detail;
    bool None() const { return Kind.isEmpty(); }
    QString Text() const { return Detail.isEmpty() ? Kind : Kind + u": "_s + Detail; }
};

// A record of the user-interface port as an effect; none for waits, sounds and closings.
Effect recordEffect(const UiRecord &r)
{
    auto byType = [](TMsgDlgType t) {
        return t == mtError ? u"error"_s : t == mtWarning ? u"warning"_s : t == mtConfirmation ? u"question"_s : u"information"_s;
    };
    switch (r.Call) {
    case UiRecord::PrepareHint:
    case UiRecord::RefreshHint:
        return {byType(r.HintType), r.Text};
    case UiRecord::Message:
        return {r.MessageKind == TMessageKind::Error     ? u"error"_s
                : r.MessageKind == TMessageKind::Warning ? u"warning"_s
                                                         : u"information"_s,
                r.Text};
    case UiRecord::MessageDlg:
        return {byType(r.HintType), r.Text};
    case UiRecord::Confirm:
        return {u"question"_s, r.Text};
    case UiRecord::Query:
        return {u"question"_s, r.Caption.isEmpty() ? r.Text : r.Caption};
    case UiRecord::Wait:
        return {u"wait"_s, r.Text};
    default:
        return {};
    }
}

// Handler items (no window class of their own) with the effect each must have: a window or
// dialog class, a question, an information alert or an address, written "kind: text" and matched
// whole, or up to a closing "…" where the rest varies (a path). An error alert or an escaped exception fails any item, unless its row here
// quotes that refusal as the item's intended behaviour. A handler item missing here fails the walk.
const QHash<QString, QString> &handlerEffects()
{
    static const QHash<QString, QString> table = {
        {u"ActionAbout"_s, u"dialog: TAboutForm"_s},
        {u"ActionAccOperJournal"_s, u"window: TAccOperJournalForm"_s},
        {u"ActionAdmin"_s, u"window: Tp2ParamProgForm"_s},
        {u"ActionAutoRegisterPricesIn"_s, u"information: Регистрация завершена: обработано 0, зарегистрировано 0"_s},
        {u"ActionCalc"_s, u"dialog: TCalcFileNameForm"_s},
        {u"ActionCascade"_s, u"windows arranged or closed"_s},
        {u"ActionCashReturn"_s, u"window: TCashReturnForm"_s},
        {u"ActionCennikBuffer"_s, u"window: TCennikBufferForm"_s},
        {u"ActionCheck7zDLL"_s, u"window: TCheck7zDLLForm"_s},
        {u"ActionCheckIndexStatistics"_s, u"question: Обновить статистику индексов в базе данных?"_s},
        {u"ActionCheckMarkStatusSecondary"_s, u"information: Проверено: 0, изменено: 0"_s},
        {u"ActionCheckOpenSSL"_s, u"window: TCheckOpenSSLForm"_s},
        {u"ActionCloseAll"_s, u"windows arranged or closed"_s},
        {u"ActionColor"_s, u"dialog: QColorDialog"_s},
        {u"ActionContacts"_s, u"window: TContactsForm"_s},
        {u"ActionDBFilesInterfaceDialog"_s, u"window: TzvDBFilesInterfaceDialogForm"_s},
        {u"ActionEditNNVariants"_s, u"window: TNNVariantsForm"_s},
        {u"ActionEditScheduler"_s, u"window: TEditSchedulerForm"_s},
        {u"ActionExplorer"_s, u"address: file://…"_s},
        {u"ActionFindBadSeria"_s, u"window: TSearchInBadSeriesForm"_s},
        {u"ActionFreeAllConnections"_s, u"question: Вы хотите отключить всех пользователей, подключенных а этой базе данных?"_s},
        {u"ActionGoodsJoinCash"_s, u"window: TGoodsJoinCardsForm"_s},
        {u"ActionInstantSupport"_s, u"warning: Запуск программ удаленного администрирования недоступен в этой системе"_s},
        // the Part's own refusal: a plain error raised
        {u"ActionKurs"_s, u"raised: Пока не реализовано!"_s},
        {u"ActionLOGACTIVE"_s, u"check mark"_s},
        {u"ActionLoadRegistry"_s, u"dialog: TImportRegistryTypesForm"_s},
        {u"ActionLogOpen"_s, u"warning: Файл лога …"_s},
        // the Part's own refusal
        {u"ActionMCLS_Roszdravnadzor"_s, u"warning: В разработке! Обратитесь в техподдержку."_s},
        // a workstation with nothing of the service set: one notice of what to set and where
        {u"ActionMDLPCheckIncomeDocs"_s, u"warning: Не указан адрес сервиса МДЛП: укажите его в Установки → Автоматизация → Маркировка…"_s},
        {u"ActionMDLPLoadIncomeJournal"_s, u"information: Прочитано: 0, Добавлено: 0, Исправлено: 0"_s},
        {u"ActionMDLPLoadOutcomeJournal"_s, u"information: Прочитано: 0, Добавлено: 0, Исправлено: 0"_s},
        {u"ActionMDLPLoadOutcomeJournal10511"_s, u"information: Прочитано: 0, Добавлено: 0, Исправлено: 0"_s},
        {u"ActionMDLPOutcome416"_s, u"information: Отправлено запросов на обратный акцепт поставщикам: 0 из 0, ошибок: 0"_s},
        {u"ActionMDLPOutcome431"_s, u"information: Отправлено запросов на внутреннее перемещение): 0 из 0, ошибок: 0"_s},
        {u"ActionMDLPOutcome701In"_s, u"information: Отправлено подтверждений на запросы прямого акцепта: 0 из 0, ошибок: 0"_s},
        {u"ActionMDLPOutcome701Out"_s, u"information: Отправлено подтверждений на запросы обратного акцепта: 0 из 0, ошибок: 0"_s},
        {u"ActionMDLPOutcome701Out1"_s, u"information: Отправлено подтверждений на запросы обратного акцепта: 0 из 0, ошибок: 0"_s},
        {u"ActionMDLPOutcomeAll"_s, u"information: Отправка обратных акцептов завершена…"_s},
        {u"ActionMDLPParseIncomeDocs"_s, u"dialog: TParseJournalDialogForm"_s},
        {u"ActionMDLPParseOutcomeDocs"_s, u"dialog: TParseJournalDialogForm"_s},
        {u"ActionMDLPParseOutcometickets"_s, u"dialog: TParseJournalTicketsDialogForm"_s},
        {u"ActionMDLPReloadIncomeJournal"_s, u"dialog: TLoadJournalDialogForm"_s},
        {u"ActionMDLPReloadOutcomeJournalExceptTZ"_s, u"dialog: TLoadJournalDialogForm"_s},
        {u"ActionMDLPReloadOutcomeJournalTZ"_s, u"dialog: TLoadJournalDialogForm"_s},
        {u"ActionMOLS_Roszdravnadzor"_s, u"window: TMOLS_RoszdravnadzorForm"_s},
        {u"ActionMarksBuff"_s, u"window: TMarksBuffForm"_s},
        {u"ActionMultiprice"_s, u"window: TMultiPriceUIForm"_s},
        {u"ActionNakladFromKart"_s, u"window: TGetNakladFromKartForm"_s},
        {u"ActionNewWaybillJob"_s, u"dialog: TEditWayBillJobForm"_s},
        {u"ActionNoTranslateOfSQLErrors"_s, u"check mark"_s},
        {u"ActionOutSummaryGoods1"_s, u"window: TOutSummaryGoodsForm"_s},
        {u"ActionOutSummaryGoodsOrgs1"_s, u"window: TOutSummaryGoodsOrgsForm"_s},
        {u"ActionPanelSetup"_s, u"window: TCustomizeDlg"_s},
        {u"ActionREfCashMessages"_s, u"window: TRefCashMessagesForm"_s},
        {u"ActionRRShowStatus"_s, u"window: TMDLPRRStatusForm"_s},
        {u"ActionReconnect"_s, u"login"_s},
        {u"ActionRefGoodsInPlan"_s, u"window: TRefGoodsInPlanForm"_s},
        {u"ActionRefGoodsOutPlan"_s, u"window: TRefGoodsOutPlanForm"_s},
        {u"ActionReserv"_s, u"dialog: TRezervForm"_s},
        {u"ActionRosnOper"_s, u"window: TCashForm"_s},
        {u"ActionSQLScripter"_s, u"window: TSQLScripterForm"_s},
        {u"ActionScanBadSeriesFULL"_s, u"information: ВСЕГО: 0 Найдено: 0 Новых: 0 Изменено: 0 Удалено: 0"_s},
        {u"ActionSeeSys"_s, u"warning: Сведения о системе (msinfo32) недоступны в этой системе"_s},
        {u"ActionSeeTableBDE"_s, u"window: TMytaSee"_s},
        {u"ActionSetGoodsBalancesAll"_s, u"information: Докачано позиций: 0"_s},
        {u"ActionSyncTrade1"_s, u"trade program run"_s},
        {u"ActionTestEvent"_s, u"information: Это тестовое уведомление для проверки доставки событий, ничего не предпринимайте"_s},
        {u"ActionTopBottom"_s, u"windows arranged or closed"_s},
        {u"ActionUsrMenu"_s, u"window: TEditUsrMenuForm"_s},
        {u"ActionVisitorsCurrent"_s, u"window: TVisitorsCurrentForm"_s},
        {u"ActionWaybillJobJournal"_s, u"window: TWayBillJobJournalForm"_s},
    };
    return table;
}

// An effect as a row of the tables names it: the whole text, or its start up to a closing "…".
bool effectMatches(const QString &text, const QString &expected)
{
    return expected.endsWith(u'…') ? text.startsWith(expected.chopped(1)) : text == expected;
}

// Window items (a window class of their own) whose refusal is intended, with the refusal's text:
// every other window item must show a window or a dialog of its class. None today.
const QHash<QString, QString> &windowRefusals()
{
    static const QHash<QString, QString> table = {};
    return table;
}

// Takes the addresses handed to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    int Count = 0;
    QString Last;
    UrlCatcher()
    {
        for (const char *s : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char *s : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
public slots:
    void open(const QUrl &url)
    {
        ++Count;
        Last = url.toString();
    }
};

// The login dialog as a person who cancels it.
class CancelledLogin : public ILoginDialogPort
{
public:
    int Shown = 0;
    bool Execute(TFBLoginModel &) override
    {
        ++Shown;
        return false;
    }
};

// An item of the program: the action and where it stands.
struct Item
{
    QAction *Action;
    QString TopMenu;   // empty for the tray and the tool bar
    QStringList Path;
};

void collectMenu(QMenu *menu, const QString &top, QStringList path, QList<Item> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (a->menu()) {
            collectMenu(a->menu(), top, path + QStringList{a->text()}, out);
            continue;
        }
        out << Item{a, top, path};
    }
}

} // namespace

class app_MainWindowReach : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString db;
    const QString password = u"Reach-7731"_s;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    QTimer modalWatch;
    QStringList modals; // class names of modal windows closed by the watch
    std::unique_ptr<programrun::PrivateHome> home;
    std::shared_ptr<CancelledLogin> login = std::make_shared<CancelledLogin>();
    std::shared_ptr<ILoginDialogPort> previousLogin;
    // The texts no person should read, each once with the first item that showed it.
    QString walking = u"the main window"_s;
    QMap<QString, QString> unreadable;

    void readWindow(QWidget *window)
    {
        QWidget *form = window;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window); sub && sub->widget())
            form = sub->widget();
        const QString cls = QString::fromLatin1(form->metaObject()->className());
        for (const readable::Shown &s : readable::Texts(window))
            if (const QString why = readable::Fault(s); !why.isEmpty()) {
                const QString key = cls + u' ' + s.Where + u": «"_s + s.Text + u"» ("_s + why + u')';
                if (!unreadable.contains(key))
                    unreadable.insert(key, walking);
            }
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UsePrivateProgramFolder();
        if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty())
            for (const StartupLine &line : kStartup)
                line.call();
        home = std::make_unique<programrun::PrivateHome>(dir.path());

        db = dir.filePath(u"vexlager.fdb"_s);
        programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), password);
        if (HasFatalFailure())
            return;

        dt::SetNowForTests(dt::EncodeDate(2026, 3, 10) + 0.5);
        previousPort = SetUiPort(port);
        // A modal window an item opens is closed again, and counts as shown.
        modalWatch.setInterval(20);
        QObject::connect(&modalWatch, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            modals << QString::fromLatin1(modal->metaObject()->className());
            readWindow(modal);
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
            else
                modal->close();
        });
        modalWatch.start();
    }
    void TearDown() override
    {
        modalWatch.stop();
        SetUiPort(previousPort);
        dt::SetNowForTests(0);
        home.reset();
    }

    void runProgram(const std::function<void(TMainVexlagerForm *)> &steps)
    {
        programrun::RunAsMain(db, password, [&](TMainVexlagerForm *main) {
            main->setGeometry(20, 40, 1400, 860);
            programrun::Settle();
            // Logged in from the command line; a later login is cancelled.
            previousLogin = SetLoginDialogPort(login);
            steps(main);
            SetLoginDialogPort(previousLogin);
        });
    }

    // Triggers the item and tells what it did (none when nothing happened). An escaped
    // exception or an error alert comes first, whatever else the item showed.
    Effect fire(TMainVexlagerForm *main, QAction *a, UrlCatcher &urls, const std::function<QString()> &changed)
    {
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        const int subs = int(main->MdiArea()->subWindowList().size());
        const qsizetype records = port->Records().size();
        const qsizetype modalCount = modals.size();
        const int urlCount = urls.Count;
        const bool checked = a->isChecked();
        const int logins = login->Shown;
        walking = a->objectName();
        QString raised;
        try {
            a->trigger();
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        programrun::Settle();
        auto outcome = [&]() -> Effect {
            if (!raised.isEmpty())
                return {u"raised"_s, raised};
            const QList<UiRecord> all = port->Records();
            QList<Effect> shown;
            for (qsizetype i = records; i < all.size(); ++i)
                if (const Effect e = recordEffect(all[i]); !e.None())
                    shown << e;
            for (const Effect &e : std::as_const(shown))
                if (e.Kind == u"error"_s)
                    return e;
            if (login->Shown > logins)
                return {u"login"_s, {}};
            if (modals.size() > modalCount)
                return {u"dialog"_s, modals.last()};
            if (main->MdiArea()->subWindowList().size() > subs)
                return {u"window"_s,
                        QString::fromLatin1(main->MdiArea()->subWindowList().last()->widget()->metaObject()->className())};
            // What the item told rather than the wait it showed meanwhile.
            for (const Effect &e : std::as_const(shown))
                if (e.Kind != u"wait"_s)
                    return e;
            if (urls.Count > urlCount)
                return {u"address"_s, urls.Last};
            if (a->isCheckable() && a->isChecked() != checked)
                return {u"check mark"_s, {}};
            if (const QString c = changed(); !c.isEmpty())
                return {c, {}};
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!before.contains(w) && w->isVisible() && !qobject_cast<QMenu *>(w))
                    return {u"window"_s, QString::fromLatin1(w->metaObject()->className())};
            if (!shown.isEmpty())
                return shown.first();
            return {};
        };
        Effect what = outcome();
        // What arrives later (an event of the database, the end of a background run) is waited
        // for a little.
        if (what.None() || what.Kind == u"wait"_s) {
            WaitUntil(
                [&] {
                    const QList<UiRecord> all = port->Records();
                    for (qsizetype i = records; i < all.size(); ++i)
                        if (const Effect e = recordEffect(all[i]); !e.None() && e.Kind != u"wait"_s)
                            return true;
                    return modals.size() > modalCount;
                },
                3000);
            what = outcome();
        }
        // What the item opened is read, then closed again: back to the bare frame.
        for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
            readWindow(s);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w != main && w->isVisible() && w->windowType() != Qt::ToolTip
                && !qobject_cast<QMenu *>(w))
                readWindow(w);
        for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
            s->close();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w != main && w->isVisible() && w->windowType() != Qt::ToolTip
                && !qobject_cast<QMenu *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        programrun::Settle();
        if (a->isCheckable() && a->isChecked() != checked)
            a->trigger(); // the switch back as it was
        return what;
    }
};

TEST_F(app_MainWindowReach, EveryListedItemIsWithinReach)
{
    runProgram([this](TMainVexlagerForm *main) {
        readWindow(main);
        // 1. Every visible item stands where its row says.
        QList<Item> items;
        for (QAction *top : main->menuBar()->actions())
            if (top->isVisible() && top->menu())
                collectMenu(top->menu(), top->text(), {}, items);
        QSet<QString> seen;
        for (const Item &it : std::as_const(items)) {
            const QString name = it.Action->objectName();
            SCOPED_TRACE(name.toStdString());
            bool placed = false;
            for (const CatalogueRow *row : CatalogueRowsOf(name))
                placed = placed || (row->TopMenu == it.TopMenu && row->Path == it.Path
                                    && (row->Caption == it.Action->text() || captionFromDatabase(name)));
            EXPECT_TRUE(placed) << it.TopMenu.toStdString() << " / " << it.Path.join(u'/').toStdString() << " / "
                                << it.Action->text().toStdString();
            seen << name;
        }
        for (QAction *a : main->TrayMenu()->actions()) {
            if (a->isSeparator() || a->objectName().startsWith(u"NTray"_s) || a->objectName().isEmpty())
                continue;
            const CatalogueRow *row = FindCatalogueAction(a->objectName());
            ASSERT_NE(row, nullptr) << a->objectName().toStdString();
            EXPECT_TRUE(row->TopMenu.isEmpty());
            EXPECT_EQ(row->Caption, a->text());
            EXPECT_TRUE(a->isVisible());
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
            seen << a->objectName();
        }
        for (QAction *a : main->BtnToolbar()->actions())
            if (!a->isSeparator() && a->isVisible()) {
                EXPECT_NE(FindCatalogueAction(a->objectName()), nullptr) << a->objectName().toStdString();
                seen << a->objectName();
            }

        // 2. The actions no menu holds come through the customise dialog's layout.
        main->ShowCustomizeDlg();
        TCustomizeDlg *dlg = main->CustomizeDlg();
        ASSERT_NE(dlg, nullptr);
        QStringList offered;
        for (int c = 0; c < dlg->ListCategories->count(); ++c) {
            dlg->ListCategories->setCurrentRow(c);
            for (int i = 0; i < dlg->ListActions->count(); ++i)
                offered << dlg->ListActions->item(i)->data(Qt::UserRole).toString();
        }
        QStringList noMenu;
        for (const CatalogueRow *row : CatalogueActions())
            if (CatalogueRowsOf(row->Name).size() == 1 && row->TopMenu.isEmpty() && !seen.contains(row->Name)
                && main->Action(row->Name)->isVisible()) {
                EXPECT_TRUE(offered.contains(row->Name)) << row->Name.toStdString();
                noMenu << row->Name;
            }
        for (const QString &name : std::as_const(noMenu))
            main->ToolbarLayout().Insert(int(main->ToolbarLayout().Items().size()), name);
        main->ApplyToolbarLayout();
        dlg->ListCategories->setCurrentRow(0);
        dlg->Tabs->setCurrentIndex(1);
        programrun::Settle();
        if (const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            dlg->hide();
            dlg->move(main->geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 3));
            dlg->show();
            dlg->ListActions->setCurrentRow(0);
            // The frame repaints what the dialog covered before.
            QElapsedTimer painted;
            painted.start();
            while (painted.elapsed() < 700)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QPixmap pixmap = QGuiApplication::platformName() != u"offscreen"_s && main->windowHandle()
                                 ? main->screen()->grabWindow(0)
                                 : main->grab();
            EXPECT_TRUE(pixmap.save(QDir(shots).filePath(u"main_window_customize_buttons.png"_s)));
        }
        dlg->BtnClose->click();
        programrun::Settle();
        for (QAction *a : main->BtnToolbar()->actions())
            if (!a->isSeparator() && a->isVisible())
                seen << a->objectName();

        QStringList order = seen.values();
        order.sort();
        // 3. Each enabled item once. The trade program's synchronisation runs a stand-in that
        // leaves a marker.
        const QStringList windowCommands{u"ActionCascade"_s, u"ActionTopBottom"_s, u"ActionCloseAll"_s};
        const QString syncMarker = dir.filePath(u"sync.done"_s);
        const QString syncProgram = dir.filePath(u"sync.sh"_s);
        {
            QFile f(syncProgram);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho done > '" + QFile::encodeName(syncMarker) + "'\n");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        GetAppIniFile()->SetFullIntegrationCommand(2);
        GetAppIniFile()->SetFullIntegrationFile(syncProgram);
        // VEX_REACH_PLANT="<kind>:<action>" plants a regression into one item and walks that item
        // alone (the planted-fault tests): "error" an error alert, "raise" an escaped exception,
        // "alert" a bare information alert, in place of what the item does.
        const QStringList plant = qEnvironmentVariable("VEX_REACH_PLANT").split(u':');
        if (plant.size() == 2) {
            QAction *a = main->Action(plant[1]);
            ASSERT_NE(a, nullptr) << plant[1].toStdString();
            const QString kind = plant[0];
            if (kind == u"caption"_s) {
                // After the item's own window: a caption with a dash, a field's raw name as a
                // group title and a separator written as an item on a menu the window owns.
                QObject::connect(a, &QAction::triggered, a, [main] {
                    QWidget *form = main->MdiArea()->subWindowList().last()->widget();
                    // Written once shown, past the program's tidying of captions.
                    auto *dash = new QLabel(form);
                    dash->setObjectName(u"PlantedDash"_s);
                    dash->show();
                    dash->setText(u"-ИНН"_s);
                    auto *field = new QGroupBox(form);
                    field->setObjectName(u"PlantedField"_s);
                    field->show();
                    field->setTitle(u"PRICE_IN"_s);
                    auto *menu = new QMenu(form);
                    menu->setObjectName(u"PlantedMenu"_s);
                    menu->addAction(u"-"_s);
                });
            } else {
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            QObject::connect(a, &QAction::triggered, a, [kind] {
                if (kind == u"error"_s)
                    CreateHintE(u"Ошибка: посаженная"_s);
                else if (kind == u"raise"_s)
                    throw Exception(u"Посаженная ошибка"_s);
                else
                    CreateHintI(u"Посаженное сообщение"_s);
            });
            }
            order = {plant[1]};
        }
        UrlCatcher urls;
        QStringList dead, done, wrong;
        for (const QString &name : std::as_const(order)) {
            QAction *a = main->Action(name);
            if (!a->isEnabled())
                continue;
            if (notRun().contains(name)) {
                const CatalogueRow *row = FindCatalogueAction(name);
                EXPECT_TRUE(row->TargetClass.isEmpty() ? IsActionHandlerRegistered(name) : !FindKnownForm(row->TargetClass).isEmpty())
                    << name.toStdString();
                continue;
            }
            SCOPED_TRACE(name.toStdString());
            QElapsedTimer took;
            took.start();
            // The window commands work on open windows: two invoices stand in the frame.
            QList<QRect> frames;
            if (windowCommands.contains(name)) {
                main->Action(u"ActionInInvoice"_s)->trigger();
                main->Action(u"ActionInInvoice"_s)->trigger();
                main->MdiArea()->subWindowList().first()->setGeometry(5, 5, 300, 200);
                programrun::Settle();
                for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
                    frames << s->geometry();
            }
            Effect what = fire(main, a, urls, [&] {
                QList<QRect> now;
                for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
                    if (s->isVisible())
                        now << s->geometry();
                return frames.isEmpty() || now == frames ? QString() : u"windows arranged or closed"_s;
            });
            if (what.None() && name == u"ActionSyncTrade1"_s && QFile::exists(syncMarker))
                what = {u"trade program run"_s, {}};
            if (const QByteArray planted = qgetenv("VEX_REACH_PLANT_ERROR"); !planted.isEmpty() && name == QLatin1String(planted))
                what = {u"error"_s, u"planted"_s};
            const CatalogueRow *row = FindCatalogueAction(name);
            const QString text = what.Text();
            if (what.None()) {
                dead << name;
            } else if (!row->TargetClass.isEmpty()) {
                // A window item: a window or a dialog of its class, or its refusal as the table quotes it.
                const bool own = (what.Kind == u"window"_s || what.Kind == u"dialog"_s) && what.Detail == row->TargetClass;
                const QString refusal = windowRefusals().value(name);
                if (!own && (refusal.isEmpty() || !effectMatches(text, refusal)))
                    wrong << name + u": "_s + text + u", expected a window of "_s + row->TargetClass
                                 + (refusal.isEmpty() ? QString() : u" or "_s + refusal);
            } else if (!handlerEffects().contains(name)) {
                wrong << name + u": "_s + text + u", not in the table of handler effects"_s;
            } else if (!effectMatches(text, handlerEffects().value(name))) {
                wrong << name + u": "_s + text + u", expected "_s + handlerEffects().value(name);
            }
            done << name + u": "_s + text + u" ("_s + QString::number(took.elapsed()) + u" ms)"_s;
        }
        std::cerr << done.join(u'\n').toStdString() << "\n";
        EXPECT_TRUE(dead.isEmpty()) << "dead entries: " << dead.join(u", "_s).toStdString();
        EXPECT_TRUE(wrong.isEmpty()) << "items with another effect than theirs:\n" << wrong.join(u'\n').toStdString();
        QStringList staleRows;
        for (auto it = handlerEffects().begin(); it != handlerEffects().end(); ++it)
            if (!done.contains(it.key()) && !std::any_of(done.begin(), done.end(), [&](const QString &d) { return d.startsWith(it.key() + u": "_s); }))
                staleRows << it.key();
        QStringList unread;
        for (auto it = unreadable.begin(); it != unreadable.end(); ++it)
            unread << it.key() + u" — after "_s + it.value();
        EXPECT_TRUE(unread.isEmpty()) << "texts no person should read (" << unread.size() << "):\n"
                                      << unread.join(u'\n').toStdString();
        EXPECT_TRUE(staleRows.isEmpty() || plant.size() == 2) << "handler effects of items not walked: " << staleRows.join(u", "_s).toStdString();

        // 4. What the administrator cannot see, each with its reason.
        QStringList missing, stale;
        for (const CatalogueRow *row : CatalogueActions()) {
            const bool reached = seen.contains(row->Name);
            if (!reached && !unreachable().contains(row->Name))
                missing << row->Name;
            if (reached && unreachable().contains(row->Name))
                stale << row->Name;
        }
        EXPECT_TRUE(missing.isEmpty()) << "unreachable without a reason: " << missing.join(u", "_s).toStdString();
        EXPECT_TRUE(stale.isEmpty()) << "reached after all: " << stale.join(u", "_s).toStdString();

        // 5. The settings dialog: every page of the table, and the voice phrases.
        main->Action(u"ActionAdmin"_s)->trigger();
        Tp2ParamProgForm *params = ParamProgForm();
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(ShownParamsFrames().size(), std::size(params_table::kPagePaths));
        for (const char *path : params_table::kPagePaths)
            EXPECT_TRUE(params->SelectPath(NormalizeParamsPath(QString::fromUtf8(path)))) << path;
        ASSERT_TRUE(params->SelectPath(u"Общие: Звуки"_s));
        auto *sound = qobject_cast<TParamsFrameSound *>(params->CurrentPage());
        ASSERT_NE(sound, nullptr);
        EXPECT_FALSE(sound->BtnSpeak->isHidden());
        EXPECT_EQ(sound->BtnSpeak->text(), u"Аудиоэффекты"_s);
        delete params;
        programrun::Settle();
    });
}

#include "MainWindowReachTest.moc"
