// The program and vexctl against a database on the private server, as the README's server
// section has a pharmacy run them: the database, the program's account, the first program user
// and the program's login by the database string; a database older than the program, refused by
// the program's account and upgraded by vexctl; the backup and restore of the program's account
// with the SYSDBA password file.
#include "../core/BackupRestore.h"
#include "../core/OlderSchema.h"
#include "CheckDatabaseVersionUnit.h"
#include "Codepage.h"
#include "DM.h"
#include "StockService.h"
#include "DocNumbering.h"
#include "DMConnectionRestore.h"
#include "DatabaseBackup.h"
#include "FbScriptRunner.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "PrivateProgramFolder.h"
#include "PrivateServer.h"
#include "RecordingUiPort.h"
#include "TestDirs.h"
#include "UibHelpers.h"
#include "../documents/common/JournalRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Workstation.h"

namespace {

// isql-fb -x through the server, without the lines naming the database.
QString metadata(const testsrv::PrivateServer &srv, const QString &database)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), srv.Sysdba().User);
    env.insert(QStringLiteral("ISC_PASSWORD"), srv.Sysdba().Password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-x"), database});
    p.waitForFinished(120000);
    QStringList lines;
    QString server, port, file;
    fib::SplitConnectString(database, server, port, file);
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.contains(file) && !l.startsWith(QStringLiteral("/* Creating database")))
            lines << l;
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<fb::Database> sysdbaOn(const testsrv::PrivateServer &srv, const QString &database)
{
    auto db = std::make_unique<fb::Database>();
    db->DatabaseName = database;
    db->UserName = srv.Sysdba().User;
    db->Password = srv.Sysdba().Password;
    db->Attach();
    return db;
}

} // namespace

class server_Program : public ::testing::Test
{
protected:
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    void SetUp() override { ASSERT_TRUE(srv.Start()) << srv.Error().toStdString(); }
    QString sysFile() const { return srv.PasswordFile(srv.Sysdba()); }
    // The current login: the account on the server's database file, as program user 1.
    void loginAs(const QString &file, const testsrv::Account &account)
    {
        UserProgram()->Clear();
        UserProgram()->SetServerName(QStringLiteral("127.0.0.1"));
        UserProgram()->SetPort(QString::number(srv.Port()));
        UserProgram()->SetDatabaseName(srv.DataFolder() + QLatin1Char('/') + file);
        UserProgram()->SetUserName(account.User);
        UserProgram()->SetPassword(account.Password);
        UserProgram()->SetID(1);
    }
};

// The README's commands in order: the database, the program's account, the first program user
// by the server's database string, and the program's login with "-DATABASE host/port:path".
TEST_F(server_Program, TheReadmeCommandsGiveADatabaseTheProgramLogsInTo)
{
    Workstation ws(srv.User());
    const QString database = srv.DatabaseString(QStringLiteral("readme.fdb"));
    QFile::remove(srv.DataFolder() + QStringLiteral("/readme.fdb"));
    const QStringList steps[] = {
        {QStringLiteral("db"), QStringLiteral("create"), database, QStringLiteral("--sysdba-password-file"), sysFile()},
        {QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("--db"), database, QStringLiteral("--sysdba-password-file"),
         sysFile(), QStringLiteral("--password-file"), srv.PasswordFile(srv.User()), srv.User().User},
        {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), database, QStringLiteral("--sysdba-password-file"),
         sysFile(), QStringLiteral("--password-file"), ws.AdminPasswordFile, QStringLiteral("--group"),
         QStringLiteral("Администраторы"), QStringLiteral("--admins"), QStringLiteral("admin")},
    };
    for (const QStringList &step : steps) {
        SCOPED_TRACE(step.mid(0, 2).join(QLatin1Char(' ')).toStdString());
        const Ran r = ws.Vexctl(step);
        EXPECT_EQ(r.Code, 0) << r.Output.toStdString();
        EXPECT_FALSE(r.Output.contains(srv.Sysdba().Password));
    }
    // Without the SYSDBA password a server's database gets no user, with a Russian reason.
    const Ran refused = ws.Vexctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), database,
                                   QStringLiteral("--password-file"), ws.AdminPasswordFile, QStringLiteral("second")});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_TRUE(refused.Output.contains(QStringLiteral("нужен файл с паролем SYSDBA"))) << refused.Output.toStdString();

    const Ran program = ws.Program(database);
    EXPECT_EQ(program.Code, 0) << program.Output.toStdString() << ws.StartExitLog().toStdString();
    EXPECT_FALSE(ws.StartExitLog().contains(QStringLiteral("Вход в программу не выполнен"))) << ws.StartExitLog().toStdString();
}

// A database one step older than the program: its account is refused with the Russian text and
// nothing changes; vexctl db upgrade brings it to a fresh database's metadata; then the program
// opens it.
TEST_F(server_Program, AnOlderDatabaseIsRefusedByTheProgramsAccountAndUpgradedByVexctl)
{
    Workstation ws(srv.User());
    const QString database = srv.FreshDatabase(QStringLiteral("older.fdb"));
    {
        auto db = sysdbaOn(srv, database);
        fb::ScriptRunner older(db.get());
        older.Run(olderschema::Script());
        fib::FibExecSQLDB(QStringLiteral("update db_vars set db_version = 721"), {}, db.get());
    }
    const Ran user = ws.Vexctl({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), database,
                                QStringLiteral("--sysdba-password-file"), sysFile(), QStringLiteral("--password-file"),
                                ws.AdminPasswordFile, QStringLiteral("admin")});
    ASSERT_EQ(user.Code, 0) << user.Output.toStdString();
    const QString before = metadata(srv, database);
    ASSERT_TRUE(before.contains(QStringLiteral("GET_BALANCES2")));

    const Ran refused = ws.Program(database);
    EXPECT_EQ(refused.Code, 2) << refused.Output.toStdString();
    const QString log = ws.StartExitLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Версия базы данных (721) ниже версии, требуемой данной версией программы"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("vexctl db upgrade"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Произвести обновление"))) << log.toStdString();
    EXPECT_EQ(metadata(srv, database), before) << "the refused program changed nothing";
    // "Подключиться к другой базе" asks the same before it leaves the current database.
    loginAs(QStringLiteral("older.fdb"), srv.User());
    EXPECT_TRUE(LoginUpgradeRefusal().startsWith(QStringLiteral("Версия базы данных (721) ниже версии"))) << LoginUpgradeRefusal().toStdString();
    {
        auto db = sysdbaOn(srv, database);
        EXPECT_EQ(DatabaseVersionOf(db.get()), 721);
    }

    const Ran upgraded = ws.Vexctl({QStringLiteral("db"), QStringLiteral("upgrade"), database, QStringLiteral("--sysdba-password-file"), sysFile()});
    ASSERT_EQ(upgraded.Code, 0) << upgraded.Output.toStdString();
    EXPECT_TRUE(upgraded.Output.contains(QStringLiteral("обновлена до версии %1").arg(ProgramDatabaseVersion(ResourceUpdateScripts()))))
        << upgraded.Output.toStdString();
    const QString fresh = srv.FreshDatabase(QStringLiteral("fresh_for_upgrade.fdb"));
    EXPECT_EQ(metadata(srv, database), metadata(srv, fresh));

    const Ran opened = ws.Program(database);
    EXPECT_EQ(opened.Code, 0) << opened.Output.toStdString() << ws.StartExitLog().toStdString();
    EXPECT_EQ(LoginUpgradeRefusal(), QString());
    UserProgram()->Clear();
}

// A database one version older whose program account is named APTEKA, made by "vexctl db
// account … APTEKA" as the README lets a pharmacy choose: right after "vexctl db upgrade" an
// incoming invoice is saved under APTEKA through the program's saver, without the account
// command run again nor a new start; the upgrade's scripts granted to PELORIA only.
TEST_F(server_Program, AfterAnUpgradeAnAccountOfAnyNameSavesAnIncomingInvoice)
{
    const testsrv::Account apteka{QStringLiteral("APTEKA"), QStringLiteral("Apteka-7-pass")};
    Workstation ws(apteka);
    const QString file = QStringLiteral("apteka.fdb");
    const QString database = srv.FreshDatabase(file);
    qint64 storage = 0, supplier = 0, reason = 0, goods = 0;
    {
        auto db = sysdbaOn(srv, database);
        fb::ScriptRunner older(db.get());
        older.Run(olderschema::Script());
        fib::FibExecSQLDB(QStringLiteral("update db_vars set db_version = 721"), {}, db.get());
        const auto id = [&](const char *sql) { return uib::UIBExecSQLDB(QString::fromUtf8(sql), {}, db.get(), true).toInt64(); };
        storage = id("insert into orgs (name, is_storage) values ('Аптека', 1) returning id");
        supplier = id("insert into orgs (name, is_storage) values ('Поставщик', 0) returning id");
        reason = id("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
        goods = id("insert into goods (code, name, nds) values ('G1', 'Товар', 10) returning id");
    }
    const Ran account = ws.Vexctl({QStringLiteral("db"), QStringLiteral("account"), QStringLiteral("--db"), database,
                                   QStringLiteral("--sysdba-password-file"), sysFile(), QStringLiteral("--password-file"),
                                   srv.PasswordFile(apteka), apteka.User});
    ASSERT_EQ(account.Code, 0) << account.Output.toStdString();
    const Ran upgraded = ws.Vexctl({QStringLiteral("db"), QStringLiteral("upgrade"), database, QStringLiteral("--sysdba-password-file"), sysFile()});
    ASSERT_EQ(upgraded.Code, 0) << upgraded.Output.toStdString();

    UsePrivateProgramFolder();
    const FormatSettings saved = GetFormatSettings();
    SetProcessFormatSettings(RussianFormatSettings());
    auto port = std::make_shared<TRecordingUiPort>();
    const std::shared_ptr<IUiPort> previous = SetUiPort(port);
    loginAs(file, apteka);
    {
        TDM dm;
        dm.Connect(false);
        InInvoiceDocument doc(&dm);
        doc.IDStorage = storage;
        ASSERT_TRUE(doc.NewInvoice()) << doc.MSGResult.toStdString();
        doc.IDOrg = supplier;
        doc.SetIDDocReason(reason);
        doc.NumberDoc = QStringLiteral("5");
        doc.TaThis.Append();
        doc.TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
        doc.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("3"));
        doc.TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsString(QStringLiteral("10"));
        doc.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsString(QStringLiteral("13"));
        doc.TaThis.Post();
        EXPECT_TRUE(InInvoiceSaver(doc).Write()) << doc.MSGResult.toStdString();
    }
    QStringList errors;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        if (r.HintType == mtError)
            errors << r.Text;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    SetUiPort(previous);
    SetProcessFormatSettings(saved);
    UserProgram()->Clear();
    auto db = sysdbaOn(srv, database);
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices "
                                                  "where i.number_doc = 5 and r.quantity = 3"),
                                   {}, db.get())
                  .toInt64(),
              1);
}

// The backup and the restore of a server's database by the program's code, logged in as the
// program's account: the services log in as SYSDBA with the password file, the copy goes to the
// database's own folder by default and is its owner's alone, and the restored database holds the
// same rows.
TEST_F(server_Program, TheProgramsAccountBacksUpAndRestoresAServersDatabase)
{
    UsePrivateProgramFolder();
    const QString file = QStringLiteral("backed_up.fdb");
    const QString database = srv.FreshDatabase(file);
    {
        auto db = sysdbaOn(srv, database);
        fib::FibExecSQLDB(QStringLiteral("insert into DB_USERS_GROUPS (NAME) values ('Склад')"), {}, db.get());
        fib::FibExecSQLDB(QStringLiteral("insert into DB_USERS_GROUPS (NAME) values ('Касса')"), {}, db.get());
    }
    UserProgram()->Clear();
    UserProgram()->SetServerName(QStringLiteral("127.0.0.1"));
    UserProgram()->SetPort(QString::number(srv.Port()));
    UserProgram()->SetDatabaseName(srv.DataFolder() + QLatin1Char('/') + file);
    UserProgram()->SetUserName(srv.User().User);
    UserProgram()->SetPassword(srv.User().Password);

    EXPECT_EQ(BackupDirSetting(), srv.DataFolder()) << "the server writes into its database's folder";
    TDatabaseBackup without;
    without.Dir = BackupDirSetting();
    without.ArchFilename = QStringLiteral("no_password.fbk");
    without.Connection.SysdbaPasswordFile.clear();
    without.Run();
    EXPECT_TRUE(without.Result().startsWith(QStringLiteral("Ошибка: Для базы данных на сервере нужен пароль SYSDBA"))) << without.Result().toStdString();

    WriteSysdbaPasswordFileSetting(sysFile());
    TDatabaseBackup run;
    run.Dir = BackupDirSetting();
    run.ArchFilename = QStringLiteral("program_copy.fbk");
    QStringList lines;
    run.OnLine = [&](const QString &l) { lines << l; };
    run.Run();
    ASSERT_EQ(run.Result(), QString()) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(srv.Sysdba().Password));
    EXPECT_EQ(QFile::permissions(run.BackupPath()) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);

    TDatabaseRestore over;
    over.BackupFile = run.BackupPath();
    over.TargetFile = srv.DataFolder() + QLatin1Char('/') + file;
    over.Run();
    EXPECT_EQ(over.Result(), QStringLiteral("Ошибка: Восстановление в файл открытой базы данных невозможно: укажите новый файл"));

    const QString restoredFile = srv.DataFolder() + QStringLiteral("/restored_by_program.fdb");
    QFile::remove(restoredFile);
    TDatabaseRestore restore;
    restore.BackupFile = run.BackupPath();
    restore.TargetFile = restoredFile;
    restore.Run();
    ASSERT_EQ(restore.Result(), QString());
    // The restored database opens for the program's account with the same rows.
    auto rows = [&](const QString &path) {
        fb::Database db;
        db.DatabaseName = srv.DatabaseString(QFileInfo(path).fileName());
        db.UserName = srv.User().User;
        db.Password = srv.User().Password;
        db.Attach();
        return uib::UIBQueryValueDB(QStringLiteral("select list(name, ',') from (select name from db_users_groups order by name)"), {}, &db)
            .toString();
    };
    EXPECT_EQ(rows(restoredFile), rows(srv.DataFolder() + QLatin1Char('/') + file));
    EXPECT_EQ(rows(restoredFile), QStringLiteral("Касса,Склад"));
    UserProgram()->Clear();
}

// The server goes away and comes back while the program holds both connections: one alert for
// the whole outage (none when the second connection notices too), the cash desk's timer waits,
// what fails meanwhile is known as the database away, a waiting window reads again once after
// the restore, and after the restore both connections work: a new invoice number is drawn on the
// second one and the balance read by the cash desk's refresh answers.
TEST_F(server_Program, AfterAnOutageBothConnectionsWorkAndOneAlertWasShown)
{
    UsePrivateProgramFolder();
    const QString file = QStringLiteral("outage.fdb");
    const QString database = srv.FreshDatabase(file);
    qint64 storage = 0, supplier = 0, reason = 0, goods = 0;
    {
        auto db = sysdbaOn(srv, database);
        const auto id = [&](const char *sql) { return uib::UIBExecSQLDB(QString::fromUtf8(sql), {}, db.get(), true).toInt64(); };
        storage = id("insert into orgs (name, is_storage) values ('Аптека', 1) returning id");
        supplier = id("insert into orgs (name, is_storage) values ('Поставщик', 0) returning id");
        reason = id("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
        goods = id("insert into goods (code, name, nds) values ('G1', 'Товар', 10) returning id");
    }
    // An incoming invoice of one row, saved by another workstation's attachment.
    const auto saveElsewhere = [&](int number) {
        auto db = sysdbaOn(srv, database);
        const auto id = [&](const QString &sql) { return uib::UIBExecSQLDB(sql, {}, db.get(), true).toInt64(); };
        const qint64 inv = id(QStringLiteral("insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, "
                                             "id_db_users) values (%1, current_date, '10:00', %2, %3, %4, 1) returning id")
                                  .arg(number).arg(storage).arg(supplier).arg(reason));
        const qint64 row = id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, "
                                             "nds, nds_out, summary_price) values (%1, %2, 2, 1, 50, 65, 10, 10, 100) returning id")
                                  .arg(inv).arg(goods));
        const qint64 lot = id(QStringLiteral("insert into cards (id_goods, id_in_invoices_rows) values (%1, %2) returning id").arg(goods).arg(row));
        uib::UIBExecSQLDB(QStringLiteral("update in_invoices_rows set id_cards = %1 where id = %2").arg(lot).arg(row), {}, db.get());
        uib::UIBExecSQLDB(QStringLiteral("update in_invoices set summary_price = 100, summary_price_out = 130 where id = %1").arg(inv), {},
                          db.get());
    };
    // The incoming journal's refresh as its window runs it: the data module's rates and header
    // columns, then the query thread on an attachment of the data module's login.
    const auto journal = [] {
        const JournalContext c = JournalPrepare(0, true, TInvoiceKind::Incoming);
        JournalFilter f;
        f.OtherUsers = true;
        f.NDSArr = c.NDSArr;
        f.HeaderColumns = c.HeaderColumns;
        return RunJournal(TInvoiceKind::Incoming, f, BuildInInvoicesListSQL);
    };
    saveElsewhere(1);
    auto port = std::make_shared<TRecordingUiPort>();
    const std::shared_ptr<IUiPort> previous = SetUiPort(port);
    loginAs(file, srv.User());
    auto alerts = [&] {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Text;
        return out;
    };
    {
        TDM dm;
        std::vector<std::function<void()>> due;
        dm.RestoreTimer = [&](int, std::function<void()> fn) { due.push_back(std::move(fn)); };
        // A window that waits for the restore to read again.
        QObject window;
        int reread = 0;
        OnConnectionRestored(&dm, &window, [&] { ++reread; });
        dm.Connect(false);
        const QString first = dm.Numbering().GetNewDocNumber(nullptr, dtInInvoice, storage, dt::Now(), 0, QString(), false);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(journal().numbers(), QList<int>{1});

        ASSERT_TRUE(srv.Stop());
        // A new attachment to a server that does not answer lost nothing: it could not connect.
        try {
            fb::Database fresh;
            fresh.DatabaseName = database;
            fresh.UserName = srv.User().User;
            fresh.Password = srv.User().Password;
            fresh.Attach();
            ADD_FAILURE() << "attached to a stopped server";
        } catch (const EFbError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось подключиться к базе данных: "))) << e.message().toStdString();
        }
        // The cash desk's read on the second connection notices first, then the main one.
        EXPECT_THROW(dm.Stock().GetBalances1(1, storage, dt::Now()), EFbError);
        EXPECT_THROW(dm.QueryValue(QStringLiteral("select 1 from rdb$database")), EFbError);
        EXPECT_TRUE(ConnectionRestorePending(&dm)) << "timers that read the database wait";
        ASSERT_EQ(due.size(), 1u);
        // A turn while the server is still down counts an attempt and waits again.
        auto next = std::move(due.front());
        due.clear();
        next();
        ASSERT_EQ(due.size(), 1u);
        // The failed attempt left the main connection closed: its refusal is the database away
        // too, no fault a window reports; an error of the program's own is not.
        try {
            dm.QueryValue(QStringLiteral("select 1 from rdb$database"));
            ADD_FAILURE() << "a query without the server";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(ConnectionAwayError(&dm, e)) << e.message().toStdString();
        }
        EXPECT_FALSE(ConnectionAwayError(&dm, Exception(QStringLiteral("Чек пуст!"))));
        EXPECT_EQ(reread, 0);

        ASSERT_TRUE(srv.Start()) << srv.Error().toStdString();
        next = std::move(due.front());
        due.clear();
        next();
        EXPECT_FALSE(ConnectionRestorePending(&dm));
        EXPECT_EQ(reread, 1) << "the waiting window reads again once";
        EXPECT_FALSE(ConnectionAwayError(&dm, EDatabaseError(QStringLiteral("База данных не подключена"))));
        ASSERT_TRUE(dm.GetFibDB()->Connected());
        ASSERT_TRUE(dm.GetDB()->Connected());
        const QString second = dm.Numbering().GetNewDocNumber(nullptr, dtInInvoice, storage, dt::Now(), 0, QString(), false);
        EXPECT_FALSE(second.isEmpty());
        EXPECT_NE(second, first);
        EXPECT_TRUE(dm.Stock().GetBalances1(goods, storage, dt::Now()) == RationalInit(2)) << "the lot of the invoice saved before the outage";
        EXPECT_EQ(dm.QueryValue(QStringLiteral("select 1 from rdb$database")).toInt64(), 1);
        // The journal refreshes without a new login and shows what another workstation saved
        // after the restart.
        saveElsewhere(2);
        const JournalRun after = journal();
        EXPECT_EQ(after.numbers(), (QList<int>{1, 2}));
        EXPECT_EQ(after.docs, 2);
        EXPECT_EQ(after.sup, Currency::fromDouble(200));
    }
    const QStringList shown = alerts();
    EXPECT_EQ(shown.filter(QStringLiteral("Подключение к базе данных утеряно")),
              QStringList{QStringLiteral("Подключение к базе данных утеряно. Автоматическое восстановление начнется через 25 секунд.")})
        << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("Подключение к базе данных восстановлено")).size(), 1);
    // The alert is spelled in Russian letters only.
    EXPECT_FALSE(shown.join(QString()).contains(QRegularExpression(QStringLiteral("[а-яё][a-z]|[a-z][а-яё]"))))
        << shown.join(QLatin1Char('\n')).toStdString();
    SetUiPort(previous);
    UserProgram()->Clear();
}

// vexctl's backup and restore for scripts: an embedded file without a password, a server's
// database with the SYSDBA password file; the copy is its owner's alone, a restore makes only a
// new file.
TEST_F(server_Program, VexctlBacksUpAndRestoresEmbeddedAndServerDatabases)
{
    Workstation ws(srv.User());
    QTemporaryDir local;
    const QString file = local.path() + QStringLiteral("/local.fdb");
    ASSERT_EQ(ws.Vexctl({QStringLiteral("db"), QStringLiteral("create"), file}).Code, 0);
    const QString server = srv.FreshDatabase(QStringLiteral("vexctl_source.fdb"));
    QFile::remove(srv.DataFolder() + QStringLiteral("/vexctl_copy.fbk"));
    QFile::remove(srv.DataFolder() + QStringLiteral("/vexctl_restored.fdb"));
    struct Case
    {
        const char *name;
        QString database, backup, restored;
        QStringList password;
    };
    const Case cases[] = {
        {"embedded", file, local.path() + QStringLiteral("/local.fbk"), local.path() + QStringLiteral("/restored.fdb"), {}},
        {"server", server, srv.DataFolder() + QStringLiteral("/vexctl_copy.fbk"), srv.DatabaseString(QStringLiteral("vexctl_restored.fdb")),
         {QStringLiteral("--sysdba-password-file"), sysFile()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Ran backup = ws.Vexctl(QStringList{QStringLiteral("db"), QStringLiteral("backup"), c.database, c.backup} + c.password);
        ASSERT_EQ(backup.Code, 0) << backup.Output.toStdString();
        EXPECT_EQ(QFile::permissions(c.backup) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        const Ran restore = ws.Vexctl(QStringList{QStringLiteral("db"), QStringLiteral("restore"), c.backup, c.restored} + c.password);
        EXPECT_EQ(restore.Code, 0) << restore.Output.toStdString();
        const Ran again = ws.Vexctl(QStringList{QStringLiteral("db"), QStringLiteral("restore"), c.backup, c.restored} + c.password);
        EXPECT_EQ(again.Code, 1);
        EXPECT_TRUE(again.Output.contains(QStringLiteral("уже существует"))) << again.Output.toStdString();
        EXPECT_FALSE(again.Output.contains(srv.Sysdba().Password));
    }
    // The server's database without the password file: refused in Russian.
    const Ran refused = ws.Vexctl({QStringLiteral("db"), QStringLiteral("backup"), server, srv.DataFolder() + QStringLiteral("/x.fbk")});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_TRUE(refused.Output.contains(QStringLiteral("нужен файл с паролем SYSDBA"))) << refused.Output.toStdString();
}

// The README's ordinary user backs up a server's database into a folder of the server he cannot
// look into: an earlier file there cannot be seen, so a backup without --force is refused in
// Russian naming the file and --force, and the copy made before stays byte for byte; a restore
// onto a file there that already exists is refused in the words a user who sees it gets.
TEST_F(server_Program, AnOrdinaryUsersBackupIntoAServerFolderHeCannotSeeReplacesNothingWithoutForce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run vexctl as another user";
    const QString database = srv.FreshDatabase(QStringLiteral("hidden_source.fdb"));
    const QString hidden = srv.DataFolder() + QStringLiteral("/hidden_backups");
    QDir(hidden).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(hidden));
    QFile::setPermissions(hidden, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The ordinary user's home and his copy of the SYSDBA password file.
    QTemporaryDir home;
    const QString pass = home.path() + QStringLiteral("/sysdba.pass");
    {
        QFile f(pass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(srv.Sysdba().Password.toUtf8() + '\n');
    }
    QFile::setPermissions(pass, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The user runs his own copy of vexctl: the build folder may lie below a folder only root may
    // enter (a clone made by mktemp), where he could neither start it nor look for its markers.
    const QString vexctl = home.path() + QStringLiteral("/vexctl");
    ASSERT_TRUE(QFile::copy(vex::test::BinaryDir(QStringLiteral("/bin/vexctl")), vexctl));
    for (const QString &path : {home.path(), pass, vexctl})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QFile::setPermissions(vexctl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto asUser = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("FIREBIRD_LOCK"), home.path() + QStringLiteral("/lock"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), vexctl}
                                               + args + QStringList{QStringLiteral("--sysdba-password-file"), pass});
        Ran r;
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.Output = QString::fromUtf8(p.readAll());
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    };
    const QString copy = hidden + QStringLiteral("/base.fbk");
    const QStringList backup{QStringLiteral("db"), QStringLiteral("backup"), database, copy};
    const Ran refusedFirst = asUser(backup);
    EXPECT_EQ(refusedFirst.Code, 1) << refusedFirst.Output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    const Ran first = asUser(backup + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(first.Code, 0) << first.Output.toStdString();
    QFile made(copy);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    made.close();
    ASSERT_FALSE(bytes.isEmpty());
    const Ran second = asUser(backup);
    EXPECT_EQ(second.Code, 1);
    EXPECT_EQ(second.Output.trimmed(),
              QStringLiteral("Папка %1 сервера не видна с этого компьютера: нельзя проверить, есть ли уже файл %2; резервная копия не "
                             "сделана. Укажите новое имя файла (например, с датой) или --force, чтобы заменить прежний")
                  .arg(hidden, copy));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), bytes) << "the earlier backup was replaced";
    made.close();

    // A restore onto a database file there that already exists.
    const QString existing = QStringLiteral("hidden_backups/existing.fdb");
    const Ran restored = asUser({QStringLiteral("db"), QStringLiteral("restore"), copy, srv.DatabaseString(existing)});
    ASSERT_EQ(restored.Code, 0) << restored.Output.toStdString();
    const Ran again = asUser({QStringLiteral("db"), QStringLiteral("restore"), copy, srv.DatabaseString(existing)});
    EXPECT_EQ(again.Code, 1);
    EXPECT_TRUE(again.Output.contains(QStringLiteral("уже существует: восстановление выполняется только в новый файл")))
        << again.Output.toStdString();
    EXPECT_FALSE(again.Output.contains(QStringLiteral("-REP"))) << again.Output.toStdString();
    QDir(hidden).removeRecursively();
}
