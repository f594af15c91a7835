// The cash desk through an outage of the database server, with the program started as main.cpp
// starts it (its application class, so an exception no window handles ends in the program's own
// report window) against the private server: an open receipt with a row, 40 s without the server
// ("ЧЕК" pressed meanwhile), then the server back. While it is down no modal window
// opens (the window list is read then) and the receipt stays in the window and in its recovery
// file; the outage is told by one Russian notice; once the connection is restored "ЧЕК" is
// enabled and finishes the receipt.
#include "../../app/ProgramRun.h"
#include "../../app/StartupLines.h"
#include "../../goods/LotsSeed.h"
#include "GridTyping.h"
#include "PrivateProgramFolder.h"
#include "PrivateServer.h"
#include "QStringPrinter.h"
#include "RecordingUiPort.h"
#include "ScannerReceiver.h"
#include "ScannerTyping.h"

#include "AppIniFile.h"
#include "CashUnit.h"
#include "DM.h"
#include "StockService.h"
#include "DMConnectionRestore.h"
#include "FBLoginModel.h"
#include "FbScriptRunner.h"
#include "GlobalExceptUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MemDataSet.h"
#include "QtTranslations.h"
#include "Schema.h"
#include "UiPort.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kBarcode = u"4607001234561"_s;
constexpr int kOutageMs = 40000;

// Turns the event loop until done() or ms milliseconds.
void waitFor(qint64 ms, const std::function<bool()> &done = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// The visible top-level windows as "class «title»", modal ones marked.
QStringList windowList()
{
    QStringList r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            r << QStringLiteral("%1 «%2»%3").arg(QLatin1String(w->metaObject()->className()), w->windowTitle(),
                                                 w->isModal() || w == QApplication::activeModalWidget() ? u" modal"_s : QString());
    return r;
}

// Every modal window that opens while it lives, with its texts; each is closed so that the
// program goes on.
class ModalWatch
{
public:
    ModalWatch()
    {
        FTimer.setInterval(100);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m)
                return;
            QStringList texts{m->windowTitle()};
            for (QLabel *l : m->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    texts << l->text();
            for (QTextEdit *e : m->findChildren<QTextEdit *>())
                texts << e->toPlainText().left(200);
            FSeen << texts.join(u" | "_s);
            m->close();
        });
        FTimer.start();
    }
    const QStringList &Seen() const { return FSeen; }

private:
    QTimer FTimer;
    QStringList FSeen;
};

// The action as the cashier's key reaches it: through the event loop and the program's
// application object, whose handler reports what escapes.
void press(QAction *a)
{
    QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
    programrun::Settle();
}

int recoveryRows(const QString &file)
{
    MemDataSet t;
    t.LoadFromFile(file);
    return t.RecordCount();
}

} // namespace

class server_CashOutage : public ::testing::Test
{
protected:
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    QTemporaryDir dir;
    std::unique_ptr<programrun::PrivateHome> home;

    void SetUp() override
    {
        if (!srv.Start())
            GTEST_SKIP() << "the test's database server cannot be started: " << srv.Error().toStdString();
        UsePrivateProgramFolder();
        if (FindKnownForm(u"TCashForm"_s).isEmpty())
            for (const StartupLine &line : kStartup)
                line.call();
        home = std::make_unique<programrun::PrivateHome>(dir.path());
        // The workstation's settings name the server's program account, as the README has it.
        GetAppIniFile()->SetDBUser(srv.User().User);
        GetAppIniFile()->SetDBPassword(srv.User().Password);
        previousPort = SetUiPort(port);
    }
    void TearDown() override
    {
        if (previousPort)
            SetUiPort(previousPort);
        home.reset();
    }
    QList<UiRecord> alerts() const { return port->Records(UiRecord::PrepareHint); }
    QString alertText() const
    {
        QStringList r;
        for (const UiRecord &u : alerts())
            r << u.Header + u'|' + u.Text;
        return r.join(u'\n');
    }
    // A database for use on the server with the administrator "admin" and one storage holding
    // ten packs of one goods item under the barcode.
    QString pharmacyDatabase(const QString &adminPassword)
    {
        const QString database = srv.FreshDatabase(u"cash_outage.fdb"_s);
        fb::Database db;
        db.DatabaseName = database;
        db.UserName = srv.Sysdba().User;
        db.Password = srv.Sysdba().Password;
        db.Attach();
        fb::ScriptRunner firstUse(&db);
        for (const schema::Script &s : schema::FirstUseScripts())
            firstUse.Run(s.Text, s.Name);
        LotsSeed seed(&db);
        seed.Exec(u"insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"_s);
        AddProgramUser(&db, u"admin"_s, adminPassword, 1);
        const qint64 storage = seed.Org(u"Аптека №1"_s, true);
        const qint64 goods = seed.Goods(u"Парацетамол таб. 500 мг №10"_s);
        seed.Exec(u"update goods set barcode = :b where id = :g"_s, {kBarcode, goods});
        seed.NewLot(seed.Invoice(storage, dt::Now() - 3), goods, 10, 1, 40, u"ПА0125"_s, kBarcode, 25);
        db.Detach();
        return database;
    }
};

TEST_F(server_CashOutage, AReceiptRidesOutTheServersOutageAndIsFinishedAfterIt)
{
    const QString adminPassword = u"Admin-1-pass"_s;
    const QString database = pharmacyDatabase(adminPassword);
    QStringList modals, downWindows;
    int rowsDown = -1, recoveryDown = -1;
    bool noticed = false, checkDownEnabled = false, newEnabledAfter = false, gridEnabledAfter = false, restored = false;
    qint64 saved = -1;
    int rowsAfter = -1;
    bool scanDownConsumed = false;
    QList<UiRecord> scanDown;
    qsizetype scanDownOpen = -1;
    QStringList openAfter;
    programrun::RunAsMain(database, adminPassword, [&](TMainVexlagerForm *main) {
        ASSERT_TRUE(DM()->Stock().SetGoodsBalances(0, false));
        // The start-up's deferred checks (the database version) run before the cashier's first
        // scan, as they do in the program.
        waitFor(2500);
        main->Action(u"ActionRosnOper"_s)->trigger();
        programrun::Settle();
        TCashForm *cash = nullptr;
        for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
            if (auto *c = qobject_cast<TCashForm *>(s->widget()))
                cash = c;
        ASSERT_NE(cash, nullptr) << alertText().toStdString();
        ASSERT_TRUE(cash->Desk().Receipt().ReceiptOpen()) << alertText().toStdString();
        cash->Grid()->setFocus();
        waitFor(3000, [cash] { return QApplication::focusWidget() == cash->Grid(); });
        // The pack's barcode as the keyboard-wedge scanner of the new data folder types it.
        scannertyping::Scan(cash->Grid(), kBarcode);
        programrun::Settle();
        cash->Desk().Receipt().Table().CheckBrowseMode();
        ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << alertText().toStdString();
        QAction *check = cash->findChild<QAction *>(u"ActionNew"_s);
        ASSERT_NE(check, nullptr);
        port->Clear();

        ModalWatch watch;
        QElapsedTimer down;
        down.start();
        if (!srv.Stop())
            GTEST_SKIP() << "the test's database server cannot be stopped";
        // The data module finds the server gone (its event connection, or the receipt's balance
        // timer at the latest).
        waitFor(15000, [] { return ConnectionRestorePending(DM()); });
        noticed = ConnectionRestorePending(DM());
        // The cashier scans the pack again while the server is away.
        scanDownConsumed = InjectScannedCode(kBarcode);
        programrun::Settle();
        for (const UiRecord &u : alerts())
            if (u.Header == u"Ввод штрихкода"_s)
                scanDown << u;
        scanDownOpen = port->OpenHints().size();
        // After the restore's first attempt the cashier presses "ЧЕК": the database away is
        // found before anything reaches the register.
        waitFor(kOutageMs - 3000 - down.elapsed());
        press(check);
        checkDownEnabled = check->isEnabled();
        waitFor(kOutageMs - 1500 - down.elapsed());
        downWindows = windowList();
        rowsDown = cash->Desk().Receipt().Table().RecordCount();
        recoveryDown = recoveryRows(cash->Desk().Receipt().RecoveryFileName());
        waitFor(kOutageMs - down.elapsed());
        ASSERT_TRUE(srv.Start()) << srv.Error().toStdString();

        const auto restoredNotice = [&] {
            for (const UiRecord &u : alerts())
                if (u.Text.startsWith(u"Подключение к базе данных восстановлено"_s))
                    return true;
            return false;
        };
        waitFor(4 * TDM::WaitForRestoreConnect, restoredNotice);
        restored = restoredNotice();
        programrun::Settle();
        for (const HintSpec &h : port->OpenHints())
            openAfter << h.Header + u'|' + h.Msg;
        modals = watch.Seen();
        newEnabledAfter = check->isEnabled();
        gridEnabledAfter = cash->Grid()->isEnabled();
        rowsAfter = cash->Desk().Receipt().Table().RecordCount();
        // The receipt kept through the outage is finished now.
        press(check);
        programrun::Settle();
        saved = DM()->QueryValue(u"select count(*) from out_invoices"_s).toInt64();
        EXPECT_EQ(cash->Desk().Receipt().Table().RecordCount(), 0) << alertText().toStdString();
        cash->parentWidget()->close();
        programrun::Settle();
    }, [this] { return alertText(); });
    if (IsSkipped() || HasFatalFailure())
        return;

    EXPECT_EQ(modals, QStringList()) << "no modal window while the server is down: " << modals.join(u'\n').toStdString();
    EXPECT_FALSE(downWindows.join(u'\n').contains(u" modal"_s)) << downWindows.join(u'\n').toStdString();
    EXPECT_FALSE(downWindows.isEmpty());
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(checkDownEnabled) << "\"ЧЕК\" pressed while the server is away is enabled again";
    EXPECT_EQ(rowsDown, 1) << "the receipt stays in the window";
    EXPECT_EQ(recoveryDown, 1) << "and in its recovery file";
    EXPECT_TRUE(restored) << alertText().toStdString();
    EXPECT_TRUE(newEnabledAfter) << "\"ЧЕК\" is enabled after the outage";
    EXPECT_TRUE(gridEnabledAfter);
    EXPECT_EQ(rowsAfter, 1);
    EXPECT_EQ(saved, 1) << alertText().toStdString();

    // One notice of the outage, in Russian; no error alert, nothing of the engine's own texts.
    const QList<UiRecord> shown = alerts();
    QStringList lost, errors;
    for (const UiRecord &u : shown) {
        if (u.Text.contains(u"Подключение к базе данных утеряно"_s))
            lost << u.Text;
        if (u.HintType == mtError)
            errors << u.Header + u'|' + u.Text;
    }
    EXPECT_EQ(lost.size(), 1) << alertText().toStdString();
    EXPECT_EQ(alertText().count(u"Нет подключения к базе данных. Чек остается в окне"_s), 1) << alertText().toStdString();
    EXPECT_EQ(errors, QStringList()) << alertText().toStdString();
    EXPECT_FALSE(alertText().contains(QRegularExpression(u"[A-Za-z]{3,}"_s))) << alertText().toStdString();

    // The scan while the server is away: one alert in Russian that says the database is away,
    // open until the connection is back; then it has gone, with every other alert of the outage
    // (the module's notices, "ЧЕК" refused), and only the notice of the restore stays.
    EXPECT_TRUE(scanDownConsumed);
    ASSERT_EQ(scanDown.size(), 1) << alertText().toStdString();
    EXPECT_TRUE(scanDown[0].Text.startsWith(u"Нет подключения к базе данных"_s)) << scanDown[0].Text.toStdString();
    EXPECT_GE(scanDownOpen, 2) << "the module's notice and the scan's alert are open while the server is away";
    EXPECT_EQ(openAfter.join(u'\n').toStdString(), "Подключение к БД|Подключение к базе данных восстановлено. Вы можете продолжить работу.");
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    // The program's application class: an exception that no window handles is reported in the
    // program's error window, as in the program.
    TzvApplication app(argc, argv);
    InstallQtRussianTranslations();
    if (qEnvironmentVariableIsEmpty("VEX_PLUGIN_PATH"))
        qputenv("VEX_PLUGIN_PATH", QFile::encodeName(QCoreApplication::applicationDirPath()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
