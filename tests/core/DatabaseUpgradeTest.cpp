// The database upgrade against copies of the base schema set to a version, with test scripts
// 722–724 given through the script source: which scripts run, what the version becomes, the logs,
// the user's answers, a failing statement with and without an earlier COMMIT, a database newer
// than the program, and the metadata an upgrade reaches against a fresh database with the
// scripts folded into the base files.
#include "CheckDatabaseVersionUnit.h"
#include "Codepage.h"
#include "DMFixture.h"
#include "FbScriptRunner.h"
#include "LogFileUnit.h"
#include "OlderSchema.h"
#include "PrivateProgramFolder.h"
#include "Schema.h"
#include "zvFibScripter.h"
#include "zvVariants.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString k722 = QStringLiteral(
    "/* 722: a table and its first row */\n"
    "recreate table UPG_A (ID integer not null primary key, NAME varchar(20));\n"
    "grant all on UPG_A to PELORIA;\n"
    "COMMIT;\n"
    "update or insert into UPG_A (ID, NAME) values (1, 'one') matching (ID);\n");
// Two statements, then a third; the failing variants change the third.
const QString k723 = QStringLiteral(
    "recreate table UPG_B (ID integer);\n"
    "grant all on UPG_B to PELORIA;\n"
    "create or alter view UPG_V as select ID, NAME from UPG_A;\n"
    "grant all on UPG_V to PELORIA;\n");
const QString k723Fails = QStringLiteral(
    "recreate table UPG_B (ID integer);\n"
    "create or alter view UPG_V as select ID, NAME from UPG_A;\n"
    "insert into UPG_NO_SUCH (ID) values (1);\n");
const QString k723CommitThenFails = QStringLiteral(
    "recreate table UPG_B (ID integer);\n"
    "grant all on UPG_B to PELORIA;\n"
    "COMMIT;\n"
    "insert into UPG_B (ID) values (1);\n"
    "insert into UPG_NO_SUCH (ID) values (1);\n");
const QString k724 = QStringLiteral(
    "alter table UPG_A add X1 integer;\n"
    "RECONNECT;\n"
    "update UPG_A set X1 = 5;\n"
    "SET TERM ^ ;\n"
    "create or alter procedure UPG_P returns (R integer) as\n"
    "begin\n"
    "  select count(*) from UPG_A into :R; /* ; inside */\n"
    "  suspend;\n"
    "end^\n"
    "SET TERM ; ^\n"
    "grant execute on procedure UPG_P to PELORIA;\n");

std::vector<TUpdateScript> scripts(const QString &s723 = k723) { return {{722, k722}, {723, s723}, {724, k724}}; }

QStringList logFiles()
{
    QDir dir(GetLogFilesDir() + QStringLiteral("update_logs"));
    return dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

QString logText(const QString &name)
{
    QFile f(GetLogFilesDir() + QStringLiteral("update_logs/") + name);
    return f.open(QIODevice::ReadOnly) ? Codepage::toUnicode(f.readAll()) : QString();
}

// isql-fb -x: the database's metadata, without the lines that name the file.
QString extractMetadata(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), path});
    p.waitForFinished(120000);
    QStringList lines;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.contains(path) && !l.startsWith(QStringLiteral("/* Creating database")))
            lines << l;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class core_Upgrade : public DMFixture
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        DMFixture::SetUp();
        QDir(GetLogFilesDir() + QStringLiteral("update_logs")).removeRecursively();
        DatabaseUpgradeSeams() = {};
        DatabaseUpgradeSeams().ScriptSource = [this] { return FScripts; };
        DatabaseUpgradeSeams().ExclusiveAccess = [this](IDMFibInterface &) {
            ++FAccessAsked;
            return true;
        };
        DatabaseUpgradeSeams().Arguments = [this] { return FArgs; };
    }
    void TearDown() override
    {
        DatabaseUpgradeSeams() = {};
        DMFixture::TearDown();
    }
    void setVersion(const QString &value)
    {
        fib::FibExecSQLDB(QStringLiteral("update db_vars set db_version = ") + value, {}, db());
    }
    Variant version() { return fib::FIBQueryValueDB(QStringLiteral("select db_version from db_vars"), {}, db()); }
    bool relationExists(const QString &name)
    {
        return fib::FIBQueryValueDB(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = :n"), {name}, db()).toInt() > 0;
    }
    int confirms() const { return int(FPort->Records(UiRecord::Confirm).size()); }
    // The alerts of a kind as "header | text".
    QStringList alerts(TMsgDlgType kind) const
    {
        QStringList out;
        for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
            if (r.HintType == kind)
                out << r.Header + QStringLiteral(" | ") + r.Text;
        return out;
    }
    QStringList alertTexts(TMsgDlgType kind) const
    {
        QStringList out;
        for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
            if (r.HintType == kind)
                out << r.Text;
        return out;
    }
    void check(TDM *dm) { ClassHelper::CheckDatabaseVersion(dm); }
    // isql-fb on the detached file: the monitoring report's link to an incoming row empties
    // when the row goes.
    void expectLinkRuleAfterDetach()
    {
        const QString out = testdb::Isql(path(), QStringLiteral("set list on; select rdb$delete_rule as delete_rule from rdb$ref_constraints "
                                                                "where rdb$constraint_name = 'FK_STAT_CURR_IN_INVOICES_ROWS';"));
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("DELETE_RULE\\s+SET NULL")))) << out.toStdString();
    }

    std::vector<TUpdateScript> FScripts = scripts();
    QStringList FArgs = {QStringLiteral("vexlager")};
    int FAccessAsked = 0;
};


TEST_F(core_Upgrade, RunsTheMissingScriptsInOrderAndLogsEach)
{
    struct Case
    {
        const char *start;
        int answer;
        int expected;
        int logs;
    };
    for (const Case &c : {Case{"721", 1, 724, 3}, Case{"723", 1, 724, 1}}) {
        SCOPED_TRACE(c.start);
        QDir(GetLogFilesDir() + QStringLiteral("update_logs")).removeRecursively();
        FPort->Clear();
        if (QString::fromLatin1(c.start) == QStringLiteral("723")) {
            // 722 and 723 as if run before.
            fb::ScriptRunner r(db());
            r.Run(k722 + k723);
        }
        setVersion(QString::fromLatin1(c.start));
        FPort->PushAnswer(c.answer);
        TDM *dm = Workstation();
        check(dm);
        EXPECT_EQ(version().toInt(), c.expected);
        ASSERT_EQ(confirms(), 1);
        EXPECT_TRUE(FPort->Records(UiRecord::Confirm)[0].Text.contains(QStringLiteral("Версия текущей базы данных (") + QString::fromLatin1(c.start)));
        const QStringList logs = logFiles();
        EXPECT_EQ(logs.size(), c.logs);
        for (const QString &l : logs) {
            EXPECT_TRUE(logText(l).contains(QStringLiteral("Стартуем...")));
            EXPECT_TRUE(logText(l).contains(QStringLiteral("Обновление прошло успешно!"))) << l.toStdString();
        }
        EXPECT_EQ(alertTexts(mtInformation), QStringList{QStringLiteral("Обновление базы завершено")});
        EXPECT_TRUE(alerts(mtError).isEmpty()) << alerts(mtError).join(QLatin1Char('\n')).toStdString();
        // The RECONNECT of 724 made the new column usable by its update.
        EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select X1 from UPG_A where ID = 1"), {}, db()).toInt(), 5);
        FDMs.clear();
        fb::ScriptRunner cleanup(db());
        cleanup.Run(QStringLiteral("drop procedure UPG_P; drop view UPG_V; drop table UPG_B; drop table UPG_A;"));
    }
    EXPECT_EQ(FAccessAsked, 2);
}

TEST_F(core_Upgrade, LeavesTheDatabaseAloneWhenItMustNotRun)
{
    struct Case
    {
        const char *name;
        QString start;
        QStringList args;
        int answer;
        int questions;
    };
    const Case cases[] = {
        {"version 0", QStringLiteral("0"), {}, 1, 0},
        {"version NULL", QStringLiteral("NULL"), {}, 1, 0},
        {"user declines", QStringLiteral("721"), {}, 2, 1},
        {"SCRIPT1 on the command line", QStringLiteral("721"), {QStringLiteral("/SCRIPT1"), QStringLiteral("x.pas")}, 1, 0},
        {"NOCHECKDBVERSION", QStringLiteral("721"), {QStringLiteral("/NOCHECKDBVERSION")}, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FPort->Clear();
        setVersion(c.start);
        FArgs = QStringList{QStringLiteral("vexlager")} + c.args;
        if (c.questions > 0)
            FPort->PushAnswer(c.answer);
        check(Workstation());
        EXPECT_EQ(confirms(), c.questions);
        EXPECT_EQ(AsString(version()), c.start == QStringLiteral("NULL") ? QString() : c.start);
        EXPECT_FALSE(relationExists(QStringLiteral("UPG_A")));
        EXPECT_TRUE(logFiles().isEmpty());
        FDMs.clear();
    }
    EXPECT_EQ(FAccessAsked, 0);
}

TEST_F(core_Upgrade, AFailingStatementUndoesItsPhaseAndKeepsTheVersion)
{
    setVersion(QStringLiteral("721"));
    FScripts = scripts(k723Fails);
    FPort->PushAnswer(1);
    check(Workstation());
    EXPECT_EQ(version().toInt(), 722);
    // The first two statements of 723 are undone, 724 never ran.
    EXPECT_FALSE(relationExists(QStringLiteral("UPG_B")));
    EXPECT_FALSE(relationExists(QStringLiteral("UPG_V")));
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'UPG_A' and rdb$field_name = 'X1'"), {}, db()).toInt(), 0);
    const QStringList logs = logFiles();
    ASSERT_EQ(logs, (QStringList{QStringLiteral("update_database.722.log"), QStringLiteral("update_database.723.log")}));
    const QString log = logText(logs[1]);
    EXPECT_TRUE(log.contains(QStringLiteral("При выполнении данной команды скрипта insert into UPG_NO_SUCH (ID) values (1) произошла следующая ошибка")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка: Ошибка при исполнении скрипта")));
    const QStringList errors = alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при проверке версии базы данных | Ошибка при исполнении скрипта, смотрите лог выполнения в файле ")));
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("update_logs/update_database.723.log")));
    EXPECT_TRUE(alertTexts(mtInformation).isEmpty());

    // A second attempt logs under the next free name.
    FDMs.clear();
    FPort->Clear();
    FPort->PushAnswer(1);
    check(Workstation());
    EXPECT_TRUE(logFiles().contains(QStringLiteral("update_database.723_1.log")));
    EXPECT_EQ(version().toInt(), 722);
}

TEST_F(core_Upgrade, APhaseCommittedBeforeTheFailureStaysAndTheNextStartCompletes)
{
    setVersion(QStringLiteral("721"));
    FScripts = scripts(k723CommitThenFails);
    FPort->PushAnswer(1);
    check(Workstation());
    EXPECT_EQ(version().toInt(), 722);
    EXPECT_TRUE(relationExists(QStringLiteral("UPG_B")));
    {
        // Read on an attachment of its own: one that has used the table would hold it, and the
        // rerun recreates it (the upgrade runs when nobody else is attached).
        auto peek = testdb::Attach(path());
        EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from UPG_B"), {}, peek.get()).toInt(), 0);
    }
    EXPECT_EQ(alerts(mtError).size(), 1);

    FDMs.clear();
    FPort->Clear();
    FScripts = scripts();
    FPort->PushAnswer(1);
    check(Workstation());
    EXPECT_EQ(version().toInt(), 724);
    EXPECT_TRUE(relationExists(QStringLiteral("UPG_V")));
    EXPECT_TRUE(alerts(mtError).isEmpty()) << alerts(mtError).join(u'\n').toStdString();
}

TEST_F(core_Upgrade, ANewerDatabaseOpensWithoutAQuestion)
{
    // The program's own latest version: no script of the test's list is above it.
    const QString current = QString::number(Workstation()->GET_DATABASE_VERSIONS_MAX());
    setVersion(current);
    check(Workstation());
    EXPECT_EQ(confirms(), 0);
    EXPECT_TRUE(logFiles().isEmpty());
    FDMs.clear();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on; select db_version from db_vars;"));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("DB_VERSION\\s+") + current))) << out.toStdString();
}

TEST_F(core_Upgrade, AnUpgradedDatabaseHasTheMetadataOfAFreshOne)
{
    setVersion(QStringLiteral("721"));
    FPort->PushAnswer(1);
    check(Workstation());
    ASSERT_EQ(version().toInt(), 724);
    FDMs.clear();
    CloseAll();

    // The scripts folded into the base files, before the grants and the version.
    const QString fresh = QDir(testdb::Folder()).filePath(QStringLiteral("folded.fdb"));
    QFile::remove(fresh);
    {
        fb::Database created;
        created.DatabaseName = fresh;
        created.ForcedWrites = 0;
        created.Create(16384);
        fb::ScriptRunner runner(&created);
        bool folded = false;
        for (const schema::Script &s : schema::BaseScripts()) {
            if (!folded && s.Name >= QStringLiteral("990")) {
                for (const TUpdateScript &u : scripts())
                    runner.Run(u.Script, QString::number(u.Version));
                folded = true;
            }
            runner.Run(s.Text, s.Name);
        }
        created.Detach();
    }
    const QString upgraded = extractMetadata(path());
    ASSERT_TRUE(upgraded.contains(QStringLiteral("UPG_P")));
    EXPECT_EQ(upgraded, extractMetadata(fresh));
}

// The monitoring report's link to an incoming row empties when the row is deleted: a fresh
// database has the rule; one of the previous version gains it from the program's upgrade
// script, and running that script again changes nothing.
TEST_F(core_Upgrade, TheMonitoringLinkEmptiesWhenItsIncomingRowIsDeleted)
{
    const QString ruleSql = QStringLiteral(
        "select trim(c.rdb$delete_rule) || ' ' || trim(i.rdb$index_name) from rdb$ref_constraints c "
        "join rdb$relation_constraints r on r.rdb$constraint_name = c.rdb$constraint_name "
        "join rdb$indices i on i.rdb$index_name = r.rdb$index_name "
        "where c.rdb$constraint_name = 'FK_STAT_CURR_IN_INVOICES_ROWS'");
    auto rule = [&] { return fib::FIBQueryValueDB(ruleSql, {}, db()).toString(); };
    EXPECT_TRUE(rule().startsWith(QStringLiteral("SET NULL "))) << rule().toStdString();

    // The previous version's constraint, without a delete rule.
    fib::FibExecSQLDB(QStringLiteral("alter table stat_curr drop constraint fk_stat_curr_in_invoices_rows"), {}, db());
    fib::FibExecSQLDB(QStringLiteral("alter table stat_curr add constraint fk_stat_curr_in_invoices_rows foreign key "
                                     "(id_in_invoices_rows) references in_invoices_rows (id)"),
                      {}, db());
    ASSERT_TRUE(rule().startsWith(QStringLiteral("RESTRICT "))) << rule().toStdString();
    FScripts.clear();
    for (const TUpdateScript &u : ResourceUpdateScripts())
        if (u.Version == 728)
            FScripts.push_back(u);
    ASSERT_EQ(FScripts.size(), 1u);
    QString upgraded;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        setVersion(QStringLiteral("727"));
        FDMs.clear();
        FPort->Clear();
        FPort->PushAnswer(1);
        check(Workstation());
        EXPECT_TRUE(alerts(mtError).isEmpty()) << alerts(mtError).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(version().toInt(), 728);
        EXPECT_TRUE(rule().startsWith(QStringLiteral("SET NULL "))) << rule().toStdString();
        if (run == 1)
            upgraded = rule();
        else
            EXPECT_EQ(rule(), upgraded); // the second run left the constraint and its index alone
    }

    FDMs.clear();
    CloseAll();
    expectLinkRuleAfterDetach();
}

TEST_F(core_Upgrade, AFreshDatabaseHasTheMonitoringLinkRule)
{
    FDMs.clear();
    CloseAll();
    expectLinkRuleAfterDetach();
}

TEST(core_Scripter, ScriptVersionIsTheDigitsOfAMarkedFirstLine)
{
    struct Case
    {
        QString script;
        QString version;
    };
    const Case cases[] = {
        {QStringLiteral("/* Версия скрипта 7.2.15 */\ncreate table t (id integer);"), QStringLiteral("7215")},
        {QStringLiteral("create table t (id integer);\n/* Версия скрипта 7.2.15 */"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        TzvFibScripter s;
        s.Script = c.script;
        EXPECT_EQ(s.ScriptVersion(), c.version) << c.script.toStdString();
    }
}

class core_ScripterDb : public DbTest
{
};

TEST_F(core_ScripterDb, StopsAtTheFirstFailureAndLeavesTheWorkToTheCaller)
{
    fb::Transaction tr(nullptr, db());
    tr.Params = {QStringLiteral("write"), QStringLiteral("wait"), QStringLiteral("concurrency")};
    TzvFibScripter s;
    s.Database = db();
    s.Transaction = &tr;
    s.Script = QStringLiteral("create table SCR_A (ID integer);\n\ninsert into SCR_NONE values (1);\ncreate table SCR_B (ID integer);\n");
    EXPECT_FALSE(s.ExecuteScript());
    EXPECT_EQ(s.ErrorSQLTExt, QStringLiteral("insert into SCR_NONE values (1)"));
    EXPECT_EQ(s.ErrorLineIndex, 3);
    EXPECT_FALSE(s.ErrorStr.isEmpty());
    EXPECT_EQ(s.ExecutedCount(), 1);
    // AutoDDL off: the table exists only inside the caller's open transaction.
    ASSERT_TRUE(tr.Active());
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'SCR_A'"), {}, Other()).toInt(), 0);
    tr.Rollback();
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name starting 'SCR_'"), {}, db()).toInt(), 0);
}

// The program's own scripts: a database of the version before them, whose stock balance
// procedures and sheet generation still have other bodies, which lacks the row balances and
// the registered price value procedures, whose sheet rows have the single-column barcode and
// lot indexes and which has no issue-date rule on outgoing rows, ends at the program's version
// with the metadata (rights included) of a fresh database.
TEST_F(core_Upgrade, TheProgramsScriptsBringAnOlderDatabaseToTheFreshMetadata)
{
    const std::vector<TUpdateScript> own = ResourceUpdateScripts();
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(own.front().Version, 722);
    FScripts = own;
    {
        // On an attachment of its own, gone before the upgrade looks for exclusive access.
        const std::unique_ptr<fb::Database> before = testdb::Attach(path());
        fb::ScriptRunner older(before.get());
        older.Run(olderschema::Script());
    }
    setVersion(QStringLiteral("721"));
    // Logged in as the program's account, which may not alter what SYSDBA made: on an embedded
    // file the scripts still run, as SYSDBA, and the workstation is back on its own login.
    UserProgram()->SetUserName(QStringLiteral("PELORIA"));
    FPort->PushAnswer(1);
    TDM *dm = Workstation();
    check(dm);
    EXPECT_TRUE(alerts(mtError).isEmpty()) << alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(alertTexts(mtInformation), QStringList{QStringLiteral("Обновление базы завершено")});
    EXPECT_EQ(dm->QueryValue(QStringLiteral("select trim(current_user) from rdb$database"), nullptr).toString(), QStringLiteral("PELORIA"));
    ASSERT_EQ(version().toInt(), own.back().Version);
    FDMs.clear();
    CloseAll();

    const QString fresh = QDir(testdb::Folder()).filePath(QStringLiteral("fresh.fdb"));
    QFile::remove(fresh);
    schema::CreateDatabase(fresh);
    const QString upgraded = extractMetadata(path());
    ASSERT_TRUE(upgraded.contains(QStringLiteral("SET_GOODS_BALANCES")));
    EXPECT_EQ(upgraded, extractMetadata(fresh));
    QFile::remove(fresh);
}

// The upgrade without windows (vexctl's): a planted failing script stops the run at its number
// with the engine's text, the version stays at the script before it and the later ones never run.
TEST_F(core_Upgrade, APlantedFailingScriptStopsTheRunAtItsNumber)
{
    setVersion(QStringLiteral("721"));
    FDMs.clear();
    CloseAll();
    auto sysdba = testdb::Attach(path());
    std::vector<int> told;
    const TUpgradeOutcome run = UpgradeDatabaseScripts(sysdba.get(), scripts(k723Fails), [&](int v) { told.push_back(v); });
    EXPECT_EQ(run.From, 721);
    EXPECT_EQ(run.Failed, 723);
    EXPECT_EQ(run.Reached, 722);
    EXPECT_EQ(told, (std::vector<int>{722, 723}));
    EXPECT_TRUE(run.EngineText.contains(QStringLiteral("UPG_NO_SUCH"))) << run.EngineText.toStdString();
    EXPECT_EQ(DatabaseVersionOf(sysdba.get()), 722);
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in ('UPG_B', 'UPG_V')"), {},
                                   sysdba.get())
                  .toInt(),
              0);
    EXPECT_EQ(logFiles(), (QStringList{QStringLiteral("update_database.722.log"), QStringLiteral("update_database.723.log")}));

    // Run again with the script mended: it goes on from 723.
    told.clear();
    const TUpgradeOutcome again = UpgradeDatabaseScripts(sysdba.get(), scripts(), [&](int v) { told.push_back(v); });
    EXPECT_EQ(again.Failed, 0);
    EXPECT_EQ(again.Reached, 724);
    EXPECT_EQ(told, (std::vector<int>{723, 724}));
}

// Who may run the scripts: an embedded file always (as SYSDBA); a server's database only SYSDBA,
// its owner or the role RDB$ADMIN. The program carries its scripts up to its own version.
TEST_F(core_Upgrade, TheProgramCarriesItsScriptsAndEmbeddedFilesMayAlwaysBeUpgraded)
{
    const std::vector<TUpdateScript> own = ResourceUpdateScripts();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(ProgramDatabaseVersion(own), own.back().Version);
    EXPECT_EQ(own.back().Version, Workstation()->GET_DATABASE_VERSIONS_MAX());
    for (const char *name : {"/data/base.fdb", "base.fdb", "./data/base.fdb"})
        EXPECT_TRUE(IsEmbeddedDatabase(QString::fromLatin1(name))) << name;
    for (const char *name : {"server:/data/base.fdb", "127.0.0.1/3051:/data/base.fdb", "localhost/gds_db:base"})
        EXPECT_FALSE(IsEmbeddedDatabase(QString::fromLatin1(name))) << name;
    UserProgram()->SetUserName(QStringLiteral("PELORIA"));
    TDM *dm = Workstation();
    EXPECT_TRUE(MayRunUpgradeScripts(dm->GetFibDB()));
    setVersion(QStringLiteral("721"));
    EXPECT_EQ(DatabaseUpgradeRefusal(*dm), QString()) << "an embedded file is upgraded, not refused";
}

// "Нет" to the question: the older database is not worked on; both connections end, nobody
// stays logged in, and a warning says why.
TEST_F(core_Upgrade, ANoLeavesTheOlderDatabaseClosed)
{
    setVersion(QStringLiteral("721"));
    UserProgram()->SetLogged(true);
    TDM *dm = Workstation();
    FPort->PushAnswer(2);
    check(dm);
    EXPECT_EQ(confirms(), 1);
    EXPECT_FALSE(dm->GetFibDB()->Connected());
    EXPECT_FALSE(dm->GetDB()->Connected());
    EXPECT_FALSE(UserProgram()->Logged());
    EXPECT_EQ(alertTexts(mtWarning), QStringList{NotUpgradedText(721, 724)});
    EXPECT_EQ(version().toInt(), 721);
}

// The program's account of another name (APTEKA, given the schema's rights as "vexctl db
// account" gives them) logs in on an embedded file: the scripts run as SYSDBA and grant to
// PELORIA only, yet APTEKA reads and runs what they made right after; a failing script ends
// the scripts' SYSDBA attachment and the workstation goes on under APTEKA with the rights on
// what the scripts before it made.
TEST_F(core_Upgrade, AnAccountOfAnyNameKeepsItsRightsAndAFailureLeavesNoSysdbaSession)
{
    struct Case
    {
        const char *name;
        QString s723;
        int reached;
        QStringList readable;
    };
    const Case cases[] = {
        {"every script", k723, 724, {QStringLiteral("select count(*) from UPG_A"), QStringLiteral("select count(*) from UPG_V"),
                                     QStringLiteral("select R from UPG_P")}},
        {"723 fails", k723Fails, 722, {QStringLiteral("select count(*) from UPG_A")}},
    };
    {
        fb::ScriptRunner grants(db());
        grants.Run(GrantsScriptFor(QStringLiteral("APTEKA")));
    }
    EXPECT_EQ(ProgramAccounts(db()), (QStringList{QStringLiteral("APTEKA"), QStringLiteral("PELORIA")}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FDMs.clear();
        FPort->Clear();
        FScripts = scripts(c.s723);
        setVersion(QStringLiteral("721"));
        UserProgram()->SetUserName(QStringLiteral("APTEKA"));
        UserProgram()->SetLogged(true);
        FPort->PushAnswer(1);
        TDM *dm = Workstation();
        check(dm);
        EXPECT_EQ(version().toInt(), c.reached);
        ASSERT_TRUE(dm->GetFibDB()->Connected());
        EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select trim(current_user) from rdb$database"), {}, dm->GetFibDB()).toString(),
                  QStringLiteral("APTEKA"));
        EXPECT_EQ(dm->QueryValue(QStringLiteral("select trim(current_user) from rdb$database"), nullptr).toString(), QStringLiteral("APTEKA"));
        for (const QString &sql : c.readable)
            EXPECT_NO_THROW(fib::FIBQueryValueDB(sql, {}, dm->GetFibDB())) << sql.toStdString();
        FDMs.clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        fb::ScriptRunner cleanup(db());
        cleanup.Run(c.reached == 724 ? QStringLiteral("drop procedure UPG_P; drop view UPG_V; drop table UPG_B; drop table UPG_A;")
                                     : QStringLiteral("drop table UPG_A;"));
    }
}
