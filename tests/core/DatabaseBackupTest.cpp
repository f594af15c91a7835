// The backup through the embedded engine's services: the file and its name, the run's lines,
// the stop, the refusal of names that would replace another file, and the script function.
#include "BackupRestore.h"
#include "DatabaseBackup.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "LogFileUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Tables whose row counts are compared between the source and a restored database. SetUp creates
// and fills T5_BK and inserts a row into each of the other two.
const QStringList BackupTables{QStringLiteral("DB_USERS_GROUPS"), QStringLiteral("DB_POLICIES"), QStringLiteral("T5_BK")};
} // namespace

// Each test starts from a database seeded with known rows and a known password, takes an unstarted
// backup object from backup(), and sets what it needs before Run. Progress lines from every run
// collect in the shared list, so a test that runs twice has to clear it in between.
class core_DatabaseBackup : public BackupFixture
{
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        fib::FibExecSQLDB("create table T5_BK (A integer, B varchar(40))", {}, db());
        // Rows 0 to 299, which the count helper later reports as "T5_BK=300"; the Cyrillic value
        // puts non-ASCII text through the backup.
        for (int i = 0; i < 300; ++i)
            fib::FibExecSQLDB("insert into T5_BK values (:a, 'строка')", {Variant(i)}, db());
        fib::FibExecSQLDB("insert into DB_USERS_GROUPS (NAME) values ('Кассиры')", {}, db());
        fib::FibExecSQLDB("insert into DB_POLICIES (NAME, ID_DB_USERS_GROUPS, ENABLED) values ('OPER', 1, 0)", {}, db());
        // A distinctive password, so that a search of the progress lines and the log would reveal
        // it if it were ever printed.
        UserProgram()->SetPassword("masterkey-secret");
    }
    // The returned object has not run yet. Its line callback captures this fixture, so it must not
    // run after the fixture is gone.
    std::unique_ptr<TDatabaseBackup> backup(const QString &dir)
    {
        auto b = std::make_unique<TDatabaseBackup>();
        b->Dir = dir;
        b->ProgramName = "vexlager";
        // Pinning the clock makes the file and log names predictable: the whole part is the day,
        // .5 is noon and 7/1440 adds seven minutes, giving 15.12.2025-12.07 in both names.
        b->Now = [] { return 46006.5 + 7.0 / 1440; }; // 15.12.2025 12:07
        b->OnLine = [this](const QString &l) { lines << l; };
        return b;
    }
    QStringList lines;
};

TEST_F(core_DatabaseBackup, NamesAndPathsOfTheBackupFile)
{
    TDatabaseBackup b;
    b.ProgramName = "vexlager";
    EXPECT_EQ(b.DefaultFileName(46006.5 + 7.0 / 1440), "vexlager_data_15.12.2025-12.07.fbk");
    // An empty arch stands for no name given. The pairs with and without a trailing slash must
    // yield the same path, with a single separator.
    const struct
    {
        const char *dir, *arch, *path;
    } cases[] = {
        {"/srv/bk", "", "/srv/bk/vexlager_data_15.12.2025-12.07.fbk"},
        {"/srv/bk/", "", "/srv/bk/vexlager_data_15.12.2025-12.07.fbk"},
        {"/srv/bk", "copy.fbk", "/srv/bk/copy.fbk"},
        {"/srv/bk/", "/other/place/copy.fbk", "/srv/bk/copy.fbk"},
        {"/srv/bk", "C:\\other\\copy.fbk", "/srv/bk/copy.fbk"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dir + std::string(" + ") + c.arch);
        // Only the last component survives, whether separated by slashes or backslashes:
        // "/other/place/copy.fbk" becomes "copy.fbk" and lands in /srv/bk. An empty name stays
        // empty, which selects the default below.
        QString name = TDatabaseBackup::FileNamePart(QString::fromUtf8(c.arch));
        if (name.isEmpty())
            name = b.DefaultFileName(46006.5 + 7.0 / 1440);
        EXPECT_EQ(TDatabaseBackup::JoinPath(QString::fromUtf8(c.dir), name), QString::fromUtf8(c.path));
    }
}

TEST_F(core_DatabaseBackup, TheEmbeddedServiceWritesAFileThatRestores)
{
    const QString expected = out.path() + "/vexlager_data_15.12.2025-12.07.fbk";
    // an older backup of the same minute is replaced
    {
        QFile f(expected);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    auto b = backup(out.path() + "/");
    b->Run();
    EXPECT_EQ(b->Result(), "");
    EXPECT_EQ(b->BackupPath(), expected);
    // The planted file holds 3 bytes, so a size above 1000 shows that it was really replaced.
    ASSERT_TRUE(QFileInfo(expected).size() > 1000);
    // Fatal on purpose: first() and last() below need a non-empty list.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines.first().endsWith("  ================ Старт =================")) << lines.first().toStdString();
    EXPECT_FALSE(lines.join('\n').contains("T5_BK")) << "the service's own text goes to the log only";
    EXPECT_TRUE(lines.join('\n').contains("Копирование данных…"));
    EXPECT_TRUE(lines.last().endsWith(" Архивация данных завершена ======")) << lines.last().toStdString();
    EXPECT_FALSE(lines.join('\n').contains("masterkey-secret"));
    ASSERT_FALSE(port->Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).last().Text, "Операция завершена.");
    // the log holds the same lines and never the password
    QFile log(GetLogFilesDir() + "backup/backup_15.12.2025-12.07.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray logText = log.readAll();
    EXPECT_TRUE(logText.contains("T5_BK")) << "the service's verbose output names the tables";
    EXPECT_FALSE(logText.contains("masterkey-secret"));

    // The connections are closed before the helper opens the file by path. Nothing is written
    // between the backup and this count, so it still describes what was backed up.
    const QStringList before = [&] {
        CloseAll();
        return backup_check::Counts(path(), BackupTables);
    }();
    const QString restored = out.path() + "/restored.fdb";
    ASSERT_EQ(backup_check::Restore(expected, restored), "");
    EXPECT_EQ(backup_check::Counts(restored, BackupTables), before);
    // Keeps the comparison above from passing on two equally empty lists.
    EXPECT_EQ(before.size(), 3);
    EXPECT_TRUE(before.contains("T5_BK=300"));
}

TEST_F(core_DatabaseBackup, AStopEndsTheRunAndAnEmptyFolderStartsNothing)
{
    auto b = backup(out.path());
    // Asks for the stop at the very first poll, so the outcome doesn't depend on how fast the
    // backup runs.
    b->StopRequested = [] { return true; };
    b->Run();
    EXPECT_EQ(b->Result(), "Остановлено пользователем: Операция остановлена пользователем");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.endsWith("  " + b->Result()); }));

    lines.clear();
    auto none = backup(QString());
    none->Run();
    // The result is empty here just as after a successful run, so it can't tell the two apart; the
    // missing lines and the error alert do.
    EXPECT_EQ(none->Result(), "");
    EXPECT_TRUE(lines.isEmpty());
    const UiRecord alert = port->Records(UiRecord::PrepareHint).last();
    EXPECT_EQ(alert.Text, "Не указан каталог для сохранения резервной копии");
    EXPECT_EQ(alert.Header, "Внимание!");
    EXPECT_EQ(alert.HintType, mtError);
}

TEST_F(core_DatabaseBackup, TheScriptFunctionReturnsEmptyTextOrTheError)
{
    EXPECT_EQ(BackupDatabase(out.path(), false, "script.fbk"), "");
    EXPECT_GT(QFileInfo(out.path() + "/script.fbk").size(), 1000);
    // The folder passed to the successful call is also what the setting now returns.
    EXPECT_EQ(BackupDirSetting(), out.path());
    const QString failed = BackupDatabase("/nonexistent-folder-t5/deeper", false, "x.fbk");
    EXPECT_TRUE(failed.startsWith("Ошибка: ")) << failed.toStdString();
    // The prefix alone is 8 characters, so this demands some actual error text after it.
    EXPECT_GT(failed.size(), 10);
}

TEST_F(core_DatabaseBackup, ANameThatWouldReplaceTheDatabaseIsRefused)
{
    // the live database under the name a script gives, in the backup folder
    const QString live = out.path() + "/base.fdb";
    // The file is copied only once the connections are closed, so that the copy is a complete
    // database.
    CloseAll();
    ASSERT_TRUE(QFile::copy(path(), live));
    // From here on the copy is the program's configured database, so "base.fdb" in the backup
    // folder names the live file itself.
    UserProgram()->SetDatabaseName(live);
    const QString other = out.path() + "/notes.txt";
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    EXPECT_EQ(BackupDatabase(out.path(), false, "base.fdb"), "Ошибка: Недопустимое имя файла резервной копии: base.fdb");
    // The folder is dropped before the check, so the name refers to notes.txt in the backup
    // folder. Existence alone is not the ground for refusal, since an older .fbk of the same name
    // is replaced.
    EXPECT_EQ(BackupDatabase(out.path(), false, "/elsewhere/notes.txt"), "Ошибка: Недопустимое имя файла резервной копии: notes.txt");
    EXPECT_EQ(QFileInfo(other).size(), 4);
    // Counting rows shows that the live file still opens as a database, which a size check would
    // not.
    EXPECT_EQ(backup_check::Counts(live, {"T5_BK"}), QStringList{"T5_BK=300"});
}

// The program's own database account is neither SYSDBA nor the owner: the backup and the restore
// log in to the embedded engine as SYSDBA. The copy is its owner's alone; the restore makes only
// a new file, never the open database nor any other existing file.
TEST_F(core_DatabaseBackup, TheProgramsAccountBacksUpAndRestoresIntoANewFileOnly)
{
    UserProgram()->SetUserName(QStringLiteral("PELORIA"));
    UserProgram()->SetPassword(QStringLiteral("account-secret"));
    auto b = backup(out.path());
    b->Run();
    ASSERT_EQ(b->Result(), "");
    // Qt reports the current user's rights as well as the owner's, so the user bits are masked
    // out. Exact equality then also rules out any group or other access.
    EXPECT_EQ(QFile::permissions(b->BackupPath()) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner)
        << "the copy is readable by its owner only";

    const QString existing = out.path() + "/taken.fdb";
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString fresh = out.path() + "/restored_by_program.fdb";
    struct Case
    {
        const char *name;
        QString backupFile, target, result;
    };
    // The order matters: the successful case comes last because it creates the fresh file. The
    // first case names the same target and must leave it absent, or the last one would be refused
    // as already existing.
    const Case cases[] = {
        {"no backup file", QString(), fresh, "Ошибка: Не указан файл резервной копии"},
        {"no new file", b->BackupPath(), QString(), "Ошибка: Не указан файл новой базы данных"},
        {"the open database", b->BackupPath(), path(),
         "Ошибка: Восстановление в файл открытой базы данных невозможно: укажите новый файл"},
        {"another file", b->BackupPath(), existing,
         "Ошибка: Файл " + existing + " уже существует: восстановление выполняется только в новый файл"},
        {"a new file", b->BackupPath(), fresh, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDatabaseRestore r;
        r.BackupFile = c.backupFile;
        r.TargetFile = c.target;
        QStringList restoreLines;
        r.OnLine = [&](const QString &l) { restoreLines << l; };
        r.Run();
        EXPECT_EQ(r.Result(), c.result) << restoreLines.join('\n').toStdString();
    }
    // Still the 4 bytes of "keep", so the refused restore did not touch the file.
    EXPECT_EQ(QFileInfo(existing).size(), 4);
    CloseAll();
    EXPECT_EQ(backup_check::Counts(fresh, BackupTables), backup_check::Counts(path(), BackupTables));
    EXPECT_TRUE(backup_check::Counts(fresh, BackupTables).contains("T5_BK=300"));
}
