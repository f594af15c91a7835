// The backup window by object names: a run with its memo, the stop button and the refusal to
// close while running, the remembered folder and BackupDatabase through the window.
#include "../BackupRestore.h"
#include "CheckDatabaseVersionUnit.h"
#include "DM.h"
#include "StockService.h"
#include "DatabaseRestoreForm.h"
#include "DesktopAlert.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "QtUiPort.h"
#include "zvMessageUnit.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "PrivateProgramFolder.h"
#include "PrivateServer.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "p2reservunit.h"

#include <QApplication>
#include <QRegularExpression>
#include "LogFileUnit.h"
#include <QDir>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class core_ui_BackupWindow : public BackupFixture
{
};

namespace {
// What a picture of a run shows is the same in every run: the time stamps and the time taken
// come from a clock fixed for the test, and the folders it shows are of the same path each
// time. That folder, under the temporary root, is held by one test process at a time (a lock
// file beside it, waited for) and is empty when handed out and when given back.
class PictureRun
{
public:
    PictureRun()
        : FLock(QDir::tempPath() + QStringLiteral("/vex_test_backups.lock")), FDir(QDir::tempPath() + QStringLiteral("/vex_test_backups"))
    {
        // Held for as long as the test runs, however long: only a lock whose process is gone is stale.
        FLock.setStaleLockTime(0);
        FHeld = FLock.tryLock(300000);
        FDir.removeRecursively();
        FDir.mkpath(QStringLiteral("."));
        dt::SetNowForTests(dt::EncodeDate(2026, 3, 10) + 0.5);
    }
    ~PictureRun()
    {
        dt::SetNowForTests(0);
        FDir.removeRecursively();
    }
    bool Held() const { return FHeld; }
    QString Folder() const { return FDir.path(); }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }

private:
    QLockFile FLock;
    QDir FDir;
    bool FHeld = false;
};
} // namespace

TEST_F(core_ui_BackupWindow, ARunFillsTheMemoAndTheFolderIsRemembered)
{
    {
        TRezervForm form;
        EXPECT_EQ(form.windowTitle(), "Резервные копии");
        auto *btn = form.findChild<QPushButton *>("BtnBackup");
        ASSERT_TRUE(btn);
        const QString idle = btn->text();
        form.findChild<QLineEdit *>("EditDir")->setText(out.path());
        form.show();
        btn->click();
        EXPECT_EQ(form.FBackupResult, "");
        EXPECT_EQ(btn->text(), idle);
        EXPECT_TRUE(btn->isEnabled());
        EXPECT_TRUE(form.findChild<QLineEdit *>("EditDir")->isEnabled());
        const QString memo = form.findChild<QPlainTextEdit *>("Memo")->toPlainText();
        EXPECT_TRUE(memo.contains(" Старт ")) << memo.toStdString();
        EXPECT_TRUE(memo.contains("Время, затраченное на создание резервной копии: "));
        EXPECT_EQ(QDir(out.path()).entryList({"*_data_*.fbk"}).size(), 1);
        if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR"))
            form.grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/backup_window.png");
    }
    TRezervForm again;
    EXPECT_EQ(again.findChild<QLineEdit *>("EditDir")->text(), out.path());
}

TEST_F(core_ui_BackupWindow, StopEndsTheRunAndTheWindowStaysOpenMeanwhile)
{
    TRezervForm form;
    form.findChild<QLineEdit *>("EditDir")->setText(out.path());
    form.show();
    auto *btn = form.findChild<QPushButton *>("BtnBackup");
    auto *memo = form.findChild<QPlainTextEdit *>("Memo");
    bool closedDuringRun = true;
    QString captionDuringRun;
    QObject::connect(memo, &QPlainTextEdit::textChanged, &form, [&] {
        if (btn->text() != "СТОП!")
            return;
        captionDuringRun = btn->text();
        closedDuringRun = form.close();
        btn->click(); // the user's stop
    });
    btn->click();
    EXPECT_EQ(captionDuringRun, "СТОП!");
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.FBackupResult, "Остановлено пользователем: Операция остановлена пользователем");
    EXPECT_TRUE(memo->toPlainText().contains("Остановлено пользователем: "));
    EXPECT_TRUE(btn->isEnabled());
    EXPECT_TRUE(form.close());
}

TEST_F(core_ui_BackupWindow, TheScriptFunctionRunsThroughTheWindow)
{
    InstallBackupWindow();
    EXPECT_EQ(BackupDatabase(out.path(), false, "/somewhere/else/by_script.fbk"), "");
    EXPECT_TRUE(QFileInfo::exists(out.path() + "/by_script.fbk"));
    EXPECT_FALSE(QFileInfo::exists("/somewhere/else/by_script.fbk"));
    EXPECT_TRUE(BackupDatabase("/nonexistent-t5-folder", false, "x.fbk").startsWith("Ошибка: "));
}

// "Восстановление из резервной копии" opened from the backup window: the open database is refused
// in Russian before anything starts, a new file is made from the copy.
TEST_F(core_ui_BackupWindow, TheRestoreWindowMakesANewDatabaseAndRefusesTheOpenOne)
{
    PictureRun picture;
    ASSERT_TRUE(picture.Held()) << "another test process holds " << picture.Folder().toStdString();
    // The open database by a name of the same path every run.
    const QString open = picture.FilePath(QStringLiteral("vexlager.fdb"));
    ASSERT_TRUE(QFile::link(path(), open));
    UserProgram()->SetDatabaseName(open);

    TDatabaseBackup b;
    b.Dir = picture.Folder();
    b.ArchFilename = "for_restore.fbk";
    b.Run();
    ASSERT_EQ(b.Result(), "");

    TDatabaseRestoreForm form;
    EXPECT_EQ(form.windowTitle(), "Восстановление из резервной копии");
    form.findChild<QLineEdit *>("EditBackupFile")->setText(b.BackupPath());
    form.findChild<QLineEdit *>("EditTargetFile")->setText(open);
    EXPECT_FALSE(form.findChild<QLineEdit *>("EditSysdbaFile")->isVisibleTo(&form)) << "an embedded file needs no password";
    form.show();
    form.findChild<QPushButton *>("BtnRestore")->click();
    EXPECT_EQ(form.FRestoreResult, "Ошибка: Восстановление в файл открытой базы данных невозможно: укажите новый файл");
    EXPECT_TRUE(form.findChild<QPlainTextEdit *>("Memo")->toPlainText().contains(form.FRestoreResult));
    if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR"))
        form.grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/restore_window_refuses_open_database.png");

    const QString fresh = out.path() + "/restored_in_window.fdb";
    form.findChild<QLineEdit *>("EditTargetFile")->setText(fresh);
    form.findChild<QPushButton *>("BtnRestore")->click();
    EXPECT_EQ(form.FRestoreResult, "");
    EXPECT_GT(QFileInfo(fresh).size(), 0);
    EXPECT_TRUE(form.findChild<QPlainTextEdit *>("Memo")->toPlainText().contains("Восстановление завершено"));

    // The backup window opens it.
    TRezervForm backup;
    EXPECT_EQ(backup.findChild<QPushButton *>("BtnRestore")->text(), "Восстановление из резервной копии...");
}

namespace {
// The memo's lines, time stamp cut off, and what is wrong with them: a Latin letter (the
// engine's own English) or a line told twice.
QStringList memoLines(QWidget &form)
{
    QStringList out;
    for (const QString &l : form.findChild<QPlainTextEdit *>("Memo")->toPlainText().split('\n', Qt::SkipEmptyParts))
        out << l.section(QStringLiteral("  "), 1).trimmed();
    return out;
}
void expectRussianOncePerPhase(const QStringList &lines, const QStringList &phases)
{
    for (const QString &l : lines) {
        SCOPED_TRACE(l.toStdString());
        EXPECT_FALSE(l.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
        EXPECT_EQ(lines.count(l), 1);
    }
    for (const QString &p : phases)
        EXPECT_TRUE(lines.contains(p)) << p.toStdString() << "\n" << lines.join('\n').toStdString();
}
QString newestLog(const QString &folder)
{
    const QFileInfoList logs = QDir(GetLogFilesDir() + folder).entryInfoList({"*.log"}, QDir::Files, QDir::Time);
    if (logs.isEmpty())
        return QString();
    QFile f(logs.first().filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}
} // namespace

// A person sees the run in Russian, a line per phase; the engine's own text is in the log. The
// restore window then offers the copy just made and makes a file of its owner only.
TEST_F(core_ui_BackupWindow, BothRunsShowALinePerPhaseAndTheRestoreOffersTheLastCopy)
{
    PictureRun picture;
    ASSERT_TRUE(picture.Held()) << "another test process holds " << picture.Folder().toStdString();
    QString made;
    {
        TRezervForm form;
        form.findChild<QLineEdit *>("EditDir")->setText(picture.Folder());
        form.show();
        form.findChild<QPushButton *>("BtnBackup")->click();
        ASSERT_EQ(form.FBackupResult, "");
        expectRussianOncePerPhase(memoLines(form), {"Подготовка…", "Сохранение описания базы данных…", "Копирование данных…",
                                                    "Сохранение триггеров, прав и ограничений…", "Запись файла…", "Завершено"});
        EXPECT_TRUE(newestLog("backup").contains("writing data for table")) << "the engine's own lines are logged";
        if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR"))
            form.grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/backup_progress_russian.png");
        made = QDir(picture.Folder()).entryInfoList({"*_data_*.fbk"}).value(0).filePath();
        ASSERT_FALSE(made.isEmpty());
    }
    TDatabaseRestoreForm restore;
    EXPECT_EQ(restore.findChild<QLineEdit *>("EditBackupFile")->text(), made);
    const QString fresh = out.path() + "/restored_by_phases.fdb";
    restore.findChild<QLineEdit *>("EditTargetFile")->setText(fresh);
    restore.show();
    restore.findChild<QPushButton *>("BtnRestore")->click();
    ASSERT_EQ(restore.FRestoreResult, "");
    expectRussianOncePerPhase(memoLines(restore), {"Подготовка…", "Создание базы данных…", "Восстановление описания базы данных…",
                                                   "Копирование данных…", "Создание индексов…", "Завершено"});
    EXPECT_TRUE(newestLog("restore").contains("restoring data for table")) << "the engine's own lines are logged";
    EXPECT_EQ(QFileInfo(fresh).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner)
        << "the new database is its owner's alone";
    EXPECT_EQ(QDir(out.path()).entryList({".restore-*"}, QDir::Hidden | QDir::AllEntries).size(), 0) << "no work folder is left";
    if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR"))
        restore.grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/restore_window_phases.png");
}

// What a person sees, through the program's window port: the program's refusal of a database on
// the private server one version older, for the program's account, and the alert of a lost
// connection (shots saved when VEX_SCREENSHOT_DIR is set).
TEST_F(core_ui_BackupWindow, TheUpgradeRefusalAndTheOutageAlertAsShown)
{
    auto qt = std::make_shared<TQtUiPort>();
    const std::shared_ptr<IUiPort> before = SetUiPort(qt);
    QString boxText;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QLabel *l : box->findChildren<QLabel *>())
            boxText += l->text();
        for (QPlainTextEdit *e : box->findChildren<QPlainTextEdit *>())
            boxText += e->toPlainText();
        for (QTextEdit *e : box->findChildren<QTextEdit *>())
            boxText += e->toPlainText();
        if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR"))
            box->grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/upgrade_refused_for_the_programs_account.png");
        poll.stop();
        box->accept();
    });
    // The refusal the program gives its account on a server's database one version older than
    // the program, as the start-up shows it.
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    ASSERT_TRUE(srv.Start()) << srv.Error().toStdString();
    const QString older = srv.FreshDatabase(QStringLiteral("refused_upgrade.fdb"));
    {
        fb::Database sysdba;
        sysdba.DatabaseName = older;
        sysdba.UserName = srv.Sysdba().User;
        sysdba.Password = srv.Sysdba().Password;
        sysdba.Attach();
        fib::FibExecSQLDB(QStringLiteral("update db_vars set db_version = 721"), {}, &sysdba);
    }
    QString refusal;
    {
        TFBUserProgram *up = UserProgram();
        const QStringList login{up->ServerName(), up->Port(), up->DatabaseName(), up->UserName(), up->Password()};
        up->SetServerName(QStringLiteral("127.0.0.1"));
        up->SetPort(QString::number(srv.Port()));
        up->SetDatabaseName(srv.DataFolder() + QStringLiteral("/refused_upgrade.fdb"));
        up->SetUserName(srv.User().User);
        up->SetPassword(srv.User().Password);
        {
            TDM dm;
            dm.RestoreTimer = [](int, std::function<void()>) {};
            dm.Connect(false);
            refusal = DatabaseUpgradeRefusal(dm);
        }
        up->SetServerName(login[0]);
        up->SetPort(login[1]);
        up->SetDatabaseName(login[2]);
        up->SetUserName(login[3]);
        up->SetPassword(login[4]);
    }
    const QString top = QString::number(ProgramDatabaseVersion(ResourceUpdateScripts()));
    ASSERT_TRUE(refusal.startsWith(QStringLiteral("Версия базы данных (721) ниже версии, требуемой данной версией программы (%1)").arg(top)))
        << refusal.toStdString();
    poll.start(100);
    zvMessageError(refusal);
    EXPECT_TRUE(boxText.contains("vexctl db upgrade")) << boxText.toStdString();
    EXPECT_TRUE(boxText.contains(QStringLiteral("(%1)").arg(top))) << boxText.toStdString();

    // The data module loses its connection: one alert, in Russian letters only.
    UserProgram()->SetUserName(QStringLiteral("PELORIA"));
    {
        TDM dm;
        dm.RestoreTimer = [](int, std::function<void()>) {};
        dm.Connect(false);
        fib::FibExecSQLDB("delete from mon$attachments where mon$attachment_id <> current_connection", {}, db());
        EXPECT_THROW(dm.QueryValue(QStringLiteral("select 1 from rdb$database")), EFbError);
        EXPECT_THROW(dm.Stock().GetBalances1(1, 1, dt::Now()), EFbError);
        EXPECT_EQ(qt->HintsCount(), 1);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *alert = qobject_cast<TDesktopAlert *>(w)) {
                if (qEnvironmentVariableIsSet("VEX_SCREENSHOT_DIR"))
                    alert->grab().save(qEnvironmentVariable("VEX_SCREENSHOT_DIR") + "/connection_lost_alert.png");
            }
    }
    qt->CloseHints();
    SetUiPort(before);
}
