// The data module on a fresh database: result shapes, transactions, engines, variables,
// enumerations, metadata, context variables, named locks, the lost connection, the periodic
// reconnection and the after-connect steps.
#include "DM.h"
#include "SQLTrace.h"
#include "DBEvents.h"
#include "NamedLocks.h"
#include "ExchangeMarks.h"
#include "DBCatalog.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "FBUserProgram.h"
#include "MemDataSet.h"
#include "PreparedSQL.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "TickStamp.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <atomic>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using fb::Transaction;

namespace {
// Lets events run until cond() or 60 s (then the test fails as hung).
bool WaitFor(const std::function<bool()> &cond)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns at once. Events
    // must be processed here because handlers and deletions queued for the main thread would
    // otherwise never run while the test waits; the short sleep keeps the loop from using up the
    // processor.
    while (!cond()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}
} // namespace

// Fixture that lets one test play several workstations: each data module has its own pair of
// connections to the same fresh database, while the user, the window port and the rounding mode
// are shared by the process.
class core_DM : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The recording port goes in before a module exists, so alerts raised during creation are
        // kept as well. The port it replaces is remembered for TearDown.
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        // The current login: the test database as SYSDBA, program user 7.
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
    }
    void TearDown() override
    {
        // The modules end first, while the login, the port and the database they use are still
        // there. The database goes last, after the state shared by the process has been put back.
        FDMs.clear();
        UserProgram()->Clear();
        DropPolicyCaches();
        SetUiPort(FPrev);
        setDefaultRoundMode(0);
        DbTest::TearDown();
    }
    // A data module logged in to the test database ("a workstation"), not yet connected.
    TDM *NewDM()
    {
        auto dm = std::make_unique<TDM>();
        FDMs.push_back(std::move(dm));
        // FDMs owns the module. The plain pointer stays valid when more workstations are added,
        // since growth of the vector moves the owners and not the modules.
        return FDMs.back().get();
    }
    TDM *Connected()
    {
        TDM *dm = NewDM();
        dm->Connect(false);
        return dm;
    }
    // "Header|Text" of the alerts of one kind, in order.
    QStringList Alerts(TMsgDlgType type = mtCustom) const
    {
        QStringList r;
        // The default kind is mtCustom, so a plain Alerts() leaves out errors and warnings; a test
        // has to ask for those by their type.
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
    // The count runs on an attachment outside the data modules, so rows still uncommitted in a
    // module's transaction are not included.
    qint64 Count(const QString &sql) { return fib::FIBQueryValueDB(sql, {}, Other()).toInt64(); }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::vector<std::unique_ptr<TDM>> FDMs;
};

TEST_F(core_DM, ResultShapesOnBothConnections)
{
    TDM *dm = Connected();
    // Both interfaces offer QueryValue and ExecSQL under the same names. The type of the reference
    // decides the connection: the first means the main one, the second the other.
    IDMFibInterface &fibSide = *dm;
    IDMInterface &uibSide = *dm;

    Variant count = dm->QueryValue(QStringLiteral("select count(*) from lockers"));
    ASSERT_TRUE(count.isOrdinal());
    EXPECT_EQ(count.toInt64(), 0);
    EXPECT_TRUE(uibSide.QueryValue(QStringLiteral("select count(*) from lockers"), nullptr).isOrdinal());

    const QString one = QStringLiteral("select name from lockers");
    const QString two = QStringLiteral("select id, name from lockers");
    // With no row found, one column gives NULL on both connections. Two columns differ: the main
    // connection returns an array of two NULLs, the second a single NULL. Callers that index into
    // the result depend on this.
    EXPECT_TRUE(fibSide.QueryValue(one, nullptr).isNull());
    EXPECT_TRUE(uibSide.QueryValue(one, nullptr).isNull());
    Variant nulls = fibSide.QueryValue(two, nullptr);
    ASSERT_TRUE(nulls.isArray());
    EXPECT_EQ(nulls.highBound(), 1);
    EXPECT_TRUE(nulls[0].isNull() && nulls[1].isNull());
    EXPECT_TRUE(uibSide.QueryValue(two, nullptr).isNull());
    EXPECT_TRUE(dm->QueryValue(two).isArray()) << "the default engine is the main connection";

    // A statement that returns nothing yields NULL, while "returning id" yields the plain number
    // and not an array of one element.
    EXPECT_TRUE(dm->ExecSQL(QStringLiteral("update lockers set name = name")).isNull());
    const QString insert = QStringLiteral("insert into lockers(name) values(:n) returning id");
    Variant id1 = dm->ExecSQL(insert, {QStringLiteral("a")});
    Variant id2 = dm->UpdateSQL(insert, {QStringLiteral("b")});
    Variant id3 = uibSide.ExecSQL(insert, {QStringLiteral("c")}, nullptr);
    ASSERT_TRUE(id1.isOrdinal() && id2.isOrdinal() && id3.isOrdinal());
    EXPECT_NE(id1.toInt64(), id2.toInt64());
    EXPECT_NE(id2.toInt64(), id3.toInt64());

    // The first index is the column and the second the row, both from 0: the high bounds 1 and 2
    // mean two columns and three rows, and at(1, 2) is the name in the third row, "c".
    Variant grid = dm->QueryValues2D(QStringLiteral("select id, name from lockers order by id"));
    ASSERT_EQ(grid.dimCount(), 2);
    EXPECT_EQ(grid.highBound(1), 1);
    EXPECT_EQ(grid.highBound(2), 2);
    EXPECT_EQ(grid.at(1, 2).toString(), QStringLiteral("c"));
    // An empty result has a different form in each call: NULL for the two-dimensional one, an
    // empty list for the other two.
    EXPECT_TRUE(dm->QueryValues2D(QStringLiteral("select id from lockers where id < 0")).isNull());
    EXPECT_TRUE(dm->QueryValuesRows(QStringLiteral("select id from lockers where id < 0")).empty());
    EXPECT_EQ(dm->QueryValuesRows(QStringLiteral("select name from lockers order by id")).size(), 3u);
    EXPECT_TRUE(dm->QueryValues(QStringLiteral("select id from lockers where id < 0")).empty());

    // Values by position: surplus ignored, missing ones NULL.
    const QString ab = QStringLiteral("select cast(:a as integer), cast(:b as integer) from rdb$database");
    Variant full = dm->QueryValue(ab, {1, 2, 3});
    EXPECT_EQ(full[0].toInt(), 1);
    EXPECT_EQ(full[1].toInt(), 2);
    Variant half = dm->QueryValue(ab, {1});
    EXPECT_EQ(half[0].toInt(), 1);
    EXPECT_TRUE(half[1].isNull());
}

TEST_F(core_DM, HelpersEndOnlyTheTransactionsTheyStarted)
{
    TDM *dm = Connected();
    struct Case
    {
        const char *what;
        bool uib;
    };
    for (const Case c : {Case{"main", false}, Case{"second", true}}) {
        SCOPED_TRACE(c.what);
        // The transaction has to come from the connection under test, as the two engines have
        // separate factories. The test owns the object in both cases.
        std::unique_ptr<Transaction> tr(c.uib ? dm->CreateTransaction(nullptr, true, false)
                                              : dm->CreateFibTransaction(nullptr, true, false));
        auto exec = [&](const QString &name) {
            return c.uib ? dm->UIB().ExecSQL(QStringLiteral("insert into lockers(name) values(:n)"), {name}, tr.get())
                         : dm->ExecSQL(QStringLiteral("insert into lockers(name) values(:n)"), {name}, tr.get());
        };
        const QString tag = QString::fromLatin1(c.what);
        // Active: left active after success and failure; others see nothing yet.
        tr->StartTransaction();
        exec(tag + QStringLiteral("1"));
        EXPECT_TRUE(tr->Active());
        // Lock names are unique, so inserting the same name again fails inside the open
        // transaction. The helper must leave that transaction to its owner even then.
        EXPECT_THROW(exec(tag + QStringLiteral("1")), EFbError);
        EXPECT_TRUE(tr->Active());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from lockers where name = '") + tag + QStringLiteral("1'")), 0);
        // This drops the first row and leaves the transaction inactive, which is the state the
        // second half needs: there the helper starts it and must also end it.
        tr->Rollback();
        // Inactive: committed on success, rolled back on failure.
        exec(tag + QStringLiteral("2"));
        EXPECT_FALSE(tr->Active());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from lockers where name = '") + tag + QStringLiteral("2'")), 1);
        // The block first inserts a new name and then the one ending in 2, which is already
        // stored. The error must take the first insert back too, so the count for the name ending
        // in 3 stays 0.
        EXPECT_THROW(dm->ExecSQL(QStringLiteral("execute block as begin insert into lockers(name) values('") + tag
                                     + QStringLiteral("3'); insert into lockers(name) values('") + tag
                                     + QStringLiteral("2'); end"),
                                 {}, tr.get()),
                     EFbError);
        EXPECT_FALSE(tr->Active());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from lockers where name = '") + tag + QStringLiteral("3'")), 0);
    }
}

TEST_F(core_DM, OtherEnginesAreRefusedBeforeTheDatabase)
{
    TDM *dm = Connected();
    // With tracing on and the old log removed, a statement that got through to the main connection
    // would create the file again. Its absence below is the proof that the refusal came earlier.
    QFile::remove(TSQLTrace::GetSQLMonitorLogName());
    dm->SQLTrace().SetSQLMonitor(true);
    dm->SetDefaultEngineTypeForTests(enIB);
    // The text of the exception is compared, which a plain check for its type would not allow.
    try {
        dm->QueryValue(QStringLiteral("select 1 from rdb$database"));
        ADD_FAILURE() << "no exception";
    } catch (const EDBEngineExcept &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не реализовано для данного типа движка баз данных"));
    }
    EXPECT_THROW(dm->ExecSQL(QStringLiteral("delete from lockers")), EDBEngineExcept);
    EXPECT_FALSE(QFileInfo::exists(TSQLTrace::GetSQLMonitorLogName())) << "no statement reached the database";
    // The engine of the second connection is accepted. The single NULL for two columns shows that
    // the query really went there, as the main connection would give an array.
    dm->SetDefaultEngineTypeForTests(enUIB);
    EXPECT_TRUE(dm->QueryValue(QStringLiteral("select id, name from lockers")).isNull()) << "the second connection's rule";
}

TEST_F(core_DM, SQLTraceWritesTheMainConnectionsStatements)
{
    TDM *dm = Connected();
    const QString log = TSQLTrace::GetSQLMonitorLogName();
    EXPECT_TRUE(log.endsWith(QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".sql.log")));
    EXPECT_TRUE(log.startsWith(GetAppLocalDataFolder()));
    // Without a log file ShowSQLLog has nothing to open and must warn, naming the full path. The
    // alert's header is left out of the comparison by testing only the end of the text.
    QFile::remove(log);
    FPort->Clear();
    dm->SQLTrace().ShowSQLLog();
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning).first().endsWith(QStringLiteral("|Файл лога ") + log
                                                    + QStringLiteral(" не найден. Возможно, лог еще не использовался.")))
        << Alerts(mtWarning).first().toStdString();

    dm->SQLTrace().SetSQLMonitor(true);
    dm->QueryValue(QStringLiteral("select 'traced' from rdb$database"));
    // This runs on the second connection while the trace is on. Its text must not appear in the
    // log, because the trace covers the main connection only.
    dm->UIB().QueryValue(QStringLiteral("select 'second' from rdb$database"), nullptr);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    EXPECT_TRUE(text.contains("select 'traced' from rdb$database"));
    EXPECT_FALSE(text.contains("second"));
    dm->SQLTrace().SetSQLMonitor(false);
    // After the trace is off the file must keep its size, which shows that switching it off works
    // at once and without a new connect.
    dm->QueryValue(QStringLiteral("select 'quiet' from rdb$database"));
    EXPECT_EQ(QFileInfo(log).size(), text.size());
    QFile::remove(log);

    std::unique_ptr<fb::Statement> q(dm->CreateFibQuery(nullptr, false, false));
    q->SetSQL(QStringLiteral("select * from lockers where name = :name and id > :id"));
    q->SetParam(0, QStringLiteral("x"));
    q->SetParam(1, 5);
    QString params;
    // The statement is never executed; its parameters alone are enough for the text. Names come
    // out in upper case, and the pairs are separated by a carriage return.
    TSQLTrace::FIBParamsToText(*q, params);
    EXPECT_EQ(params, QStringLiteral("NAME=x\rID=5"));
}

TEST_F(core_DM, ReadQueryReplacesTheClientDataSet)
{
    TDM *dm = Connected();
    dm->ExecSQL(QStringLiteral("insert into lockers(name) values('b')"));
    dm->ExecSQL(QStringLiteral("insert into lockers(name) values('a')"));
    MemDataSet ds;
    // The data set starts with a foreign field, one record and change logging switched on.
    // ReadQuery has to replace all three, and afterwards it stands on the first record.
    ds.GetFieldDefs().Add(QStringLiteral("OLD"), ftInteger, 0);
    ds.CreateDataSet();
    ds.SetLogChanges(true);
    ds.Append();
    ds.Post();
    dm->ReadQuery(&ds, QStringLiteral("select name, id from lockers where name <> :x order by name"), {QStringLiteral("z")});
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.Fields(0)->FieldName(), QStringLiteral("NAME"));
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("a"));
    EXPECT_FALSE(ds.LogChanges());
}

TEST_F(core_DM, DatabaseVariables)
{
    TDM *dm = Connected();
    // STID now exists twice, as a column of db_vars with 5 and as a row of the extended table with
    // 9. The column wins, whatever the case of the name.
    dm->ExecSQL(QStringLiteral("update db_vars set stid = 5"));
    dm->ExecSQL(QStringLiteral("insert into db_vars_extended(name, fvalue) values('STID', '9')"));
    EXPECT_EQ(dm->GET_DB_VARS(QStringLiteral("stid")).toInt64(), 5);
    EXPECT_EQ(dm->GET_FIB_DB_VARS(QStringLiteral("STID")).toInt64(), 5);
    // The name is not run as SQL: the result is NULL and the table named in it still exists.
    EXPECT_TRUE(dm->GET_DB_VARS(QStringLiteral("stid; drop table lockers")).isNull());
    EXPECT_TRUE(dm->Catalog().TableExists(QStringLiteral("LOCKERS")));

    // No such column exists, so the value goes to the extended table, where true is stored as 1
    // and false as 0; the isql query at the end reads both rows back.
    dm->Set_DB_VARS(QStringLiteral("X_FLAG"), true);
    dm->Set_DB_VARS(QStringLiteral("Y_FLAG"), false);
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), 1);
    dm->Set_DB_VARS(QStringLiteral("main_address"), QStringLiteral("main@example.org"));
    EXPECT_EQ(dm->GET_DB_VARS(QStringLiteral("X_FLAG")).toString(), QStringLiteral("1"));
    EXPECT_EQ(dm->ReadDefaultRoundParam(), 1);
    // NULL removes the setting, and reading it then gives 0, the default mode.
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), Variant::null());
    EXPECT_EQ(dm->ReadDefaultRoundParam(), 0);

    // Identity: STID 5 is a storage of the network; NULL is the main database.
    EXPECT_EQ(dm->Exchange().MyID(), 5);
    // A change made behind the module's back is not noticed, since MyID answers from its cache.
    // Connect(false) empties the cache even though the connections are kept, and the NULL then
    // reads as 0.
    dm->ExecSQL(QStringLiteral("update db_vars set stid = null"));
    EXPECT_EQ(dm->Exchange().MyID(), 5) << "cached until the next connect";
    dm->Connect(false);
    EXPECT_EQ(dm->Exchange().MyID(), 0);
    EXPECT_EQ(dm->Exchange().MyName(), QStringLiteral("Peloria2"));
    EXPECT_EQ(dm->Exchange().MyType(), TSTIDTypes::stNone);

    // Spaces around the address and its case do not matter. The main database is found through the
    // main_address variable set above and has ID 0.
    TSubscriberProperties main = dm->Exchange().FindSubscriber(QStringLiteral(" MAIN@Example.ORG "));
    EXPECT_EQ(main.ID, 0);
    EXPECT_EQ(main.TypeCode, QStringLiteral("MAIN"));
    EXPECT_EQ(main.main_mail, QStringLiteral("main@example.org"));
    EXPECT_EQ(main.regdt, dt::EncodeDate(2011, 1, 1));
    EXPECT_EQ(main.DBType, TSTIDTypes::stMain);
    // Not found is -1, because 0 is the valid ID of the main database. A blank address counts as
    // not found too.
    EXPECT_EQ(dm->Exchange().FindSubscriber(QStringLiteral("  ")).ID, -1);
    EXPECT_EQ(dm->Exchange().FindSubscriber(QStringLiteral("nobody@example.org")).ID, -1);

    // A storage is put together from two tables with the same id: stid_storages supplies the
    // disabled flag and subscriber the entry for the exchange. No name was given, so Name stays
    // empty.
    dm->ExecSQL(QStringLiteral("insert into stid_storages(id, isdisabled, zentar_mail) values(3, 1, 's3@example.org')"));
    dm->ExecSQL(QStringLiteral("insert into subscriber(id, zentar_mail) values(3, 's3@example.org')"));
    TSubscriberProperties s3 = dm->Exchange().FindSubscriber(qint64(3));
    EXPECT_EQ(s3.ID, 3);
    EXPECT_FALSE(s3.Enabled);
    EXPECT_EQ(s3.TypeCode, QStringLiteral("STOR"));
    EXPECT_EQ(s3.DBType, TSTIDTypes::stStorage);
    EXPECT_EQ(s3.main_mail, QStringLiteral("s3@example.org"));
    EXPECT_TRUE(s3.Name.isEmpty());
    EXPECT_GT(s3.regdt, 0);
    EXPECT_EQ(dm->Exchange().FindSubscriber(QStringLiteral("s3@example.org")).ID, 3);
    EXPECT_EQ(dm->Exchange().FindSubscriber(qint64(4)).ID, -1);

    // The path is read before everything is closed. Only then does isql open the file, so it sees
    // what was really stored and not the state of a living connection.
    const QString file = path();
    FDMs.clear();
    CloseAll();
    const QString out = testdb::Isql(file, QStringLiteral("set list on; select fvalue from db_vars_extended where name = 'X_FLAG';"
                                                          "select fvalue as y from db_vars_extended where name = 'Y_FLAG';"
                                                          "select count(*) as tables from rdb$relations where rdb$relation_name = 'LOCKERS';"));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("FVALUE\\s+1\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Y\\s+0\\b")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("TABLES\\s+1\\b")))) << out.toStdString();
}

TEST_F(core_DM, Enumerations)
{
    TDM *dm = Connected();
    // Parts that are not plain digits are left out: "abc", the empty part and "+5" yield nothing,
    // and 0, 10 and 20 remain.
    dm->ExecSQL(QStringLiteral("insert into enums(name, fvalues) values('NDS', '0;10;20;abc;;+5')"));
    EXPECT_EQ(dm->Catalog().GetEnumNDSArr(), (std::vector<int>{0, 10, 20}));
    const QString before = dm->Catalog().GetEnum(QStringLiteral("nds")).Value;
    // "abc" is already in the list, and values are compared without regard to case, so the text
    // stays as it was. The new value 30 is appended with the list's own separator.
    dm->Catalog().AddEnum(QStringLiteral("nds"), QStringLiteral("ABC"));
    EXPECT_EQ(dm->Catalog().GetEnum(QStringLiteral("nds")).Value, before);
    dm->Catalog().AddEnum(QStringLiteral("nds"), QStringLiteral("30"));
    EXPECT_EQ(dm->Catalog().GetEnum(QStringLiteral("Nds")).Value, before + QStringLiteral(";30"));

    // Adding to an enumeration that does not exist creates it, with the semicolon as its
    // separator.
    dm->Catalog().AddEnum(QStringLiteral("new"), QStringLiteral("x"));
    TEnumParams created = dm->Catalog().GetEnum(QStringLiteral("NEW"));
    EXPECT_GT(created.ID, 0);
    EXPECT_EQ(created.Value, QStringLiteral("x"));
    EXPECT_EQ(created.Delimiter, QLatin1Char(';'));

    // A missing enumeration is recognised by ID 0; its separator is the null character, and
    // splitting it gives an empty list.
    TEnumParams none = dm->Catalog().GetEnum(QStringLiteral("none"));
    EXPECT_EQ(none.ID, 0);
    EXPECT_TRUE(none.Value.isEmpty());
    EXPECT_EQ(none.Delimiter, QChar(0));
    EXPECT_TRUE(dm->GetEnumArr(QStringLiteral("none")).isEmpty());

    // The separator is found from the stored text, here a comma. The parts are not trimmed, so the
    // second one keeps its leading blank.
    dm->ExecSQL(QStringLiteral("insert into enums(name, fvalues) values('pair', 'a, b')"));
    EXPECT_EQ(dm->Catalog().GetEnum(QStringLiteral("pair")).Delimiter, QLatin1Char(','));
    EXPECT_EQ(dm->GetEnumArr(QStringLiteral("pair")), QStringList({QStringLiteral("a"), QStringLiteral(" b")}));
    StringList list;
    // The old entry shows that GetEnumList replaces the contents of the list and does not append
    // to them.
    list.Add(QStringLiteral("old"));
    dm->Catalog().GetEnumList(QStringLiteral("pair"), list);
    EXPECT_EQ(list.toQStringList(), QStringList({QStringLiteral("a"), QStringLiteral(" b")}));
}

TEST_F(core_DM, MetadataAndSqlText)
{
    TDM *dm = Connected();
    EXPECT_EQ(dm->GetField(QStringLiteral("DB_VARS"), QStringLiteral("STID")).FieldName, QStringLiteral("STID"));
    // An unknown field is reported by an empty FieldName, not by an exception.
    EXPECT_TRUE(dm->GetField(QStringLiteral("DB_VARS"), QStringLiteral("NOPE")).FieldName.isEmpty());
    EXPECT_TRUE(dm->FieldExists(QStringLiteral("db_vars"), QStringLiteral("main_address")));
    EXPECT_FALSE(dm->FieldExists(dm->GetFields(QStringLiteral("LOCKERS")), QStringLiteral("FVALUE")));
    EXPECT_TRUE(dm->Catalog().TableExists(QStringLiteral("lockers")));
    EXPECT_FALSE(dm->Catalog().TableExists(QStringLiteral("NO_SUCH_TABLE")));
    // A table is no procedure, and asking for its parameters gives an empty list instead of an
    // error.
    EXPECT_FALSE(dm->Catalog().IsProcedure(QStringLiteral("LOCKERS")));
    EXPECT_TRUE(dm->Catalog().GetProcParameters(QStringLiteral("LOCKERS"), true).empty());
    // The text begins with a blank, so it can follow other SQL directly.
    EXPECT_EQ(TDBCatalog::zvRoundToSQL(QStringLiteral("a.price"), -2, 100), QStringLiteral(" zvroundto(a.price,-2,100)"));
    EXPECT_EQ(dm->Catalog().GetFieldsSQL(QStringLiteral("LOCKERS"), QStringLiteral("L"), QString(), false),
              QStringLiteral("L.ID as ID_L,L.NAME as NAME_L"));

    // Mode 100 tells the database function to use the stored parameter. With -1 stored, the half
    // in 2.675 goes down to 2.67, as with mode -1, while mode 1 gives 2.68. Mode 2 cuts off the
    // rest: 1.239 becomes 1.23.
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), -1);
    const QString file = path();
    FDMs.clear();
    CloseAll();
    const QString out = testdb::Isql(
        file, QStringLiteral("set list on;"
                             "select zvroundto(2.675, -2, 1) as up, zvroundto(2.675, -2, -1) as down,"
                             " zvroundto(1.239, -2, 2) as trunc, zvroundto(2.675, -2, 100) as def from rdb$database;"));
    for (const char *line : {"UP\\s+2\\.68", "DOWN\\s+2\\.67", "TRUNC\\s+1\\.23", "DEF\\s+2\\.67"})
        EXPECT_TRUE(out.contains(QRegularExpression(QString::fromLatin1(line)))) << line << "\n" << out.toStdString();
}

TEST_F(core_DM, ContextVariables)
{
    TDM *dm = Connected();
    const QString sql = QStringLiteral("select rdb$get_context('USER_SESSION','ID_DB_USERS') from rdb$database");
    // Session variables belong to one attachment, so a connect has to set the user's ID on both
    // connections separately.
    EXPECT_EQ(dm->QueryValue(sql).toString(), QStringLiteral("7"));
    EXPECT_EQ(dm->UIB().QueryValue(sql, nullptr).toString(), QStringLiteral("7"));

    std::unique_ptr<Transaction> tr(dm->CreateFibTransaction(nullptr, false, false));
    tr->StartTransaction();
    dm->SetContextVariable(uib::csTransaction, QStringLiteral("X"), QStringLiteral("1"), tr.get());
    EXPECT_EQ(dm->GetContextVariable(uib::csTransaction, QStringLiteral("X"), tr.get()).toString(), QStringLiteral("1"));
    tr->Commit();
    // A transaction variable ends with its transaction. Starting the same object again opens a new
    // transaction, in which X is NULL.
    tr->StartTransaction();
    EXPECT_TRUE(dm->GetContextVariable(uib::csTransaction, QStringLiteral("X"), tr.get()).isNull());
    tr->Commit();
    EXPECT_TRUE(dm->GetContextVariable(uib::csSystem, QStringLiteral("ENGINE_VERSION")).toString().startsWith(QStringLiteral("3.")));
    dm->SetContextVariable(uib::csSession, QStringLiteral("Y"), QStringLiteral("2"), dm->GetDB());
    EXPECT_EQ(dm->GetContextVariable(uib::csSession, QStringLiteral("Y"), dm->GetDB()).toString(), QStringLiteral("2"));
    // Y was set on the second connection. Without a connection argument the main one is asked, and
    // its session does not know the variable.
    EXPECT_TRUE(dm->GetContextVariable(uib::csSession, QStringLiteral("Y")).isNull()) << "the main connection's session";
}

TEST_F(core_DM, NamedLocksAcrossWorkstations)
{
    TDM *a = Connected();
    TDM *b = Connected();
    const QString parsing = QStringLiteral("parsing");
    EXPECT_TRUE(a->Locks().LockParsing());
    // LockParsing uses the same name, so this is a second request by the holder. It is refused and
    // not counted, and one release is enough.
    EXPECT_FALSE(a->Locks().LockParam(parsing)) << "already held here";
    EXPECT_FALSE(b->Locks().LockParam(parsing)) << "held by the other workstation (nowait)";
    EXPECT_FALSE(b->Locks().LockHeld(parsing));
    // False keeps the row of the name in the table, and true deletes it on release. Either way the
    // lock is free for the next workstation.
    a->Locks().UnLockparam(parsing, false);
    EXPECT_TRUE(b->Locks().LockParam(parsing));
    EXPECT_FALSE(a->Locks().LockParam(parsing));
    b->Locks().UnLockparam(parsing, true);
    EXPECT_EQ(a->QueryValue(QStringLiteral("select count(*) from lockers where name = 'parsing'")).toInt(), 0);
    EXPECT_TRUE(a->Locks().LockParam(parsing));
    // The row had been deleted, so taking the lock created it again.
    EXPECT_EQ(a->QueryValue(QStringLiteral("select count(*) from lockers where name = 'parsing'")).toInt(), 1);
    a->Locks().UnLockParsing();

    // A name with a blank or an exclamation mark, or an empty one, is refused with false and
    // leaves no row behind.
    EXPECT_FALSE(a->Locks().LockParam(QStringLiteral("bad name!")));
    EXPECT_FALSE(a->Locks().LockParam(QString()));
    EXPECT_EQ(a->QueryValue(QStringLiteral("select count(*) from lockers where name = 'bad name!'")).toInt(), 0);
    EXPECT_FALSE(a->Locks().LockHeld(QStringLiteral("bad name!")));
    // Releasing a name that is not held does nothing, even when the row is to be deleted.
    a->Locks().UnLockparam(QStringLiteral("never"), true);
    EXPECT_TRUE(a->Locks().LockParam(QStringLiteral("LockImportInvoice_123")));
    EXPECT_TRUE(a->Locks().LockHeld(QStringLiteral("LockImportInvoice_123")));
    EXPECT_TRUE(a->Locks().LockCheckMail());
    EXPECT_FALSE(b->Locks().LockCheckMail());
    a->Locks().UnLockCheckMail();
    // Checking and sending mail are separate locks: one workstation now holds the check while the
    // other takes the sending.
    EXPECT_TRUE(b->Locks().LockCheckMail());
    EXPECT_TRUE(a->Locks().LockSendMail());
    a->Locks().UnLockSendMail();
}

// A released name's statement serves its next lock: each lock taken again must still keep the
// other workstation out, also after the row was deleted and after the module connected again.
TEST_F(core_DM, NamedLockTakenAgainStillExcludes)
{
    TDM *a = Connected();
    TDM *b = Connected();
    const QString name = QStringLiteral("ExportOnePreq");
    const QString rows = QStringLiteral("select count(*) from lockers where name = 'ExportOnePreq'");
    struct Step
    {
        const char *what;
        bool deleteRow, reconnect;
    };
    // The steps build on each other. The second reuses what the first left, the fourth follows the
    // deletion of the row, and the last follows new attachments, on which a statement prepared
    // earlier is no longer valid.
    for (const Step &s : {Step{"first lock", false, false}, Step{"again", false, false}, Step{"after the row went", true, false},
                          Step{"again after that", false, false}, Step{"after connecting again", false, true}}) {
        SCOPED_TRACE(s.what);
        if (s.reconnect)
            a->Connect(true);
        ASSERT_TRUE(a->Locks().LockParam(name));
        EXPECT_TRUE(a->Locks().LockHeld(name));
        EXPECT_FALSE(b->Locks().LockParam(name)) << "held by the other workstation";
        EXPECT_EQ(a->QueryValue(rows).toInt(), 1);
        // After a release with deletion the count is 0, and the lock taken by the other
        // workstation below puts the row back. Its own release keeps the row, so the next step
        // finds it.
        a->Locks().UnLockparam(name, s.deleteRow);
        EXPECT_FALSE(a->Locks().LockHeld(name));
        EXPECT_EQ(a->QueryValue(rows).toInt(), s.deleteRow ? 0 : 1);
        ASSERT_TRUE(b->Locks().LockParam(name)) << "released for the other workstation";
        // The check is made in both directions: a workstation that has just held the name must
        // also be kept out while the other one has it.
        EXPECT_FALSE(a->Locks().LockParam(name));
        b->Locks().UnLockparam(name, false);
    }
}

// What is written in a held lock's transaction is stored by UnLockparamCommitting, seen by the
// other workstation no earlier; a commit that fails raises, stores nothing and still frees the lock.
TEST_F(core_DM, WorkInALocksTransactionIsStoredByItsRelease)
{
    TDM *a = Connected();
    TDM *b = Connected();
    const QString name = QStringLiteral("ExportOnePreq");
    EXPECT_EQ(a->Locks().LockStatement(name), nullptr);
    a->Locks().UnLockparamCommitting(name); // not held: nothing
    // The trigger fires on each commit. If the transaction sees a row named "refused", it divides
    // 1 by 0, so exactly that commit fails while the insert itself succeeds.
    a->ExecSQL(QStringLiteral("create trigger lockers_test_commit on transaction commit as declare z integer = 0; begin "
                              "if (exists(select 1 from lockers where name = 'refused')) then z = 1 / z; end"));
    a->Connect(true); // the new database trigger is loaded on connecting
    for (const char *written : {"stored", "refused"}) {
        SCOPED_TRACE(written);
        const QString count = QStringLiteral("select count(*) from lockers where name = '%1'").arg(QLatin1String(written));
        ASSERT_TRUE(a->Locks().LockParam(name));
        fb::Statement *q = a->Locks().LockStatement(name);
        ASSERT_NE(q, nullptr);
        // The statement belongs to the lock and is the same object on each request. Giving it new
        // SQL therefore runs the insert in the lock's transaction, which is still open and keeps
        // the row hidden from the other workstation.
        EXPECT_EQ(a->Locks().LockStatement(name), q);
        q->SetSQL(QStringLiteral("insert into lockers (name) values ('%1')").arg(QLatin1String(written)));
        q->Execute();
        EXPECT_EQ(b->QueryValue(count).toInt(), 0) << "not before the release";
        const bool refused = QLatin1String(written) == QLatin1String("refused");
        if (refused)
            EXPECT_ANY_THROW(a->Locks().UnLockparamCommitting(name));
        else
            a->Locks().UnLockparamCommitting(name);
        EXPECT_FALSE(a->Locks().LockHeld(name));
        // The stored row appears only after the release. In the refused case nothing remains, and
        // the lock must be free all the same, or the name would stay blocked after an error.
        EXPECT_EQ(b->QueryValue(count).toInt(), refused ? 0 : 1);
        ASSERT_TRUE(b->Locks().LockParam(name)) << "released for the other workstation";
        b->Locks().UnLockparam(name, false);
    }
    a->ExecSQL(QStringLiteral("drop trigger lockers_test_commit"));
}

TEST_F(core_DM, ConnectAgainDropAndAfterConnect)
{
    TDM *dm = Connected();
    EXPECT_EQ(DM(), dm);
    // The module implements several interfaces, whose parts lie at different addresses. The cast
    // to the interface makes the pointers comparable.
    EXPECT_EQ(FindDMInterface().get(), static_cast<IDMInterface *>(dm));
    EXPECT_EQ(GetService<IDMFibInterface>().get(), static_cast<IDMFibInterface *>(dm));
    EXPECT_EQ(ReportDefaultFibDB.data(), dm->GetFibDB());
    EXPECT_EQ(dm->GET_DATABASE_VERSIONS_MAX(), 738);
    EXPECT_TRUE(dm->Events().EventsRegistered());
    EXPECT_EQ(dm->Ini()->ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));

    // The default rounding mode follows the database after every connect.
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), 1);
    dm->Connect(false);
    // 0.125 is exact in binary, so it is a true half: mode 1 takes it to 0.13, mode 0 to 0.12.
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.13);
    dm->Set_DB_VARS(QStringLiteral("defaultroundparam"), Variant::null());

    // The attachment number shows whether a connection was kept or opened anew. Connect(false)
    // must leave both numbers as they are although it repeats the after-connect steps;
    // Connect(true) must change both.
    const qint64 fibID = dm->GetFibDB()->AttachmentID(), uibID = dm->GetDB()->AttachmentID();
    dm->Exchange().MyID();
    EXPECT_EQ(dm->Exchange().CachedMyID(), 0);
    dm->Connect(false);
    EXPECT_EQ(dm->GetFibDB()->AttachmentID(), fibID);
    EXPECT_EQ(dm->GetDB()->AttachmentID(), uibID);
    EXPECT_EQ(dm->Exchange().CachedMyID(), -1);
    EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), 0.12);

    dm->Connect(true);
    EXPECT_NE(dm->GetFibDB()->AttachmentID(), fibID);
    EXPECT_NE(dm->GetDB()->AttachmentID(), uibID);
    EXPECT_TRUE(dm->Events().EventsRegistered());

    QObject other;
    // The argument names the connection to keep. An object that is neither of the two, or null,
    // drops nothing.
    dm->DropOtherConnections(&other);
    dm->DropOtherConnections(nullptr);
    EXPECT_TRUE(dm->GetFibDB()->Connected() && dm->GetDB()->Connected());
    dm->DropOtherConnections(dm->GetFibDB());
    EXPECT_TRUE(dm->GetFibDB()->Connected());
    EXPECT_FALSE(dm->GetDB()->Connected());
    // The event listener goes with the second connection, although the main one is still open.
    EXPECT_FALSE(dm->Events().EventsRegistered());
    // Connect(false) opens again what is missing, so the same check can be made with the other
    // connection kept.
    dm->Connect(false);
    dm->DropOtherConnections(dm->GetDB());
    EXPECT_FALSE(dm->GetFibDB()->Connected());
    EXPECT_TRUE(dm->GetDB()->Connected());
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char(';')).toStdString();
}

TEST_F(core_DM, PeriodicReconnection)
{
    TDM *dm = Connected();
    // A negative interval is treated like 0: the timer is off and its interval is 0. Two minutes
    // become 120000 ms.
    dm->SetReconnectInterval(-3);
    EXPECT_FALSE(dm->TimerReconnectInterval.isActive());
    EXPECT_EQ(dm->TimerReconnectInterval.interval(), 0);
    dm->SetReconnectInterval(2);
    EXPECT_TRUE(dm->TimerReconnectInterval.isActive());
    EXPECT_EQ(dm->TimerReconnectInterval.interval(), 120000);
    dm->SetReconnectInterval(0);
    EXPECT_FALSE(dm->TimerReconnectInterval.isActive());

    const qint64 fibID = dm->GetFibDB()->AttachmentID(), uibID = dm->GetDB()->AttachmentID();
    {
        // While such an object exists the program counts as busy, and the timer's handler must
        // leave both connections alone. The block ends it before the next call.
        TActiveProcess busy;
        dm->TimerReconnectIntervalTimer();
        EXPECT_EQ(dm->GetFibDB()->AttachmentID(), fibID);
        EXPECT_EQ(dm->GetDB()->AttachmentID(), uibID);
    }
    // The new user ID shows that the reconnection also sets the session variables again, on both
    // new attachments.
    UserProgram()->SetID(8);
    dm->TimerReconnectIntervalTimer();
    EXPECT_NE(dm->GetFibDB()->AttachmentID(), fibID);
    EXPECT_NE(dm->GetDB()->AttachmentID(), uibID);
    const QString sql = QStringLiteral("select rdb$get_context('USER_SESSION','ID_DB_USERS') from rdb$database");
    EXPECT_EQ(dm->QueryValue(sql).toString(), QStringLiteral("8"));
    EXPECT_EQ(dm->UIB().QueryValue(sql, nullptr).toString(), QStringLiteral("8"));
    EXPECT_TRUE(dm->Events().EventsRegistered());

    // FibDB cannot come back: UIBDB stays disconnected too.
    UserProgram()->SetDatabaseName(path() + QStringLiteral(".missing"));
    // The old attachments are closed before the new ones are opened, so a failed attempt leaves
    // the module without either.
    dm->TimerReconnectIntervalTimer();
    EXPECT_FALSE(dm->GetFibDB()->Connected());
    EXPECT_FALSE(dm->GetDB()->Connected());
}

TEST_F(core_DM, LostConnectionIsRestored)
{
    TDM *dm = Connected();
    std::vector<std::function<void()>> due;
    std::vector<int> delays;
    // The replaced timer only collects the delay and the callback, so the 25 seconds are checked
    // without being waited for.
    dm->RestoreTimer = [&](int ms, std::function<void()> fn) {
        delays.push_back(ms);
        due.push_back(std::move(fn));
    };
    auto advance = [&] {
        ASSERT_EQ(due.size(), 1u);
        // The callback is taken out of the list before it runs, because a failed attempt adds the
        // next one to the same list. Clearing afterwards would lose it.
        auto fn = std::move(due.front());
        due.clear();
        fn();
    };
    const qint64 lostID = dm->GetFibDB()->AttachmentID();
    // Deleting its row from mon$attachments makes the server end that attachment. The module does
    // not notice until its next query, which raises the error and starts the restoration.
    fib::FibExecSQLDB(QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"), {lostID}, Other());
    EXPECT_THROW(dm->QueryValue(QStringLiteral("select 1 from rdb$database")), EFbError);
    const QString header = QStringLiteral("Подключение к БД|");
    ASSERT_EQ(Alerts().size(), 1);
    EXPECT_EQ(Alerts().first(), header + QStringLiteral("Подключение к базе данных утеряно. Автоматическое восстановление "
                                                         "начнется через 25 секунд."));
    EXPECT_EQ(delays, std::vector<int>{25000});

    // While the file is away the attempt fails and is counted.
    const QString aside = path() + QStringLiteral(".aside");
    // The file can be moved away only when nobody holds it. The main connection is already gone,
    // so the test's own connections and the module's second one are closed here.
    CloseAll();
    dm->GetDB()->Detach();
    ASSERT_TRUE(QFile::rename(path(), aside));
    advance();
    EXPECT_EQ(dm->AttemptRestoreConn(), 1);
    EXPECT_EQ(Alerts().last(), header + QStringLiteral("Попытка восстановить подключение к базе данных №1"));
    ASSERT_TRUE(QFile::rename(aside, path()));
    // The ID changes while the connection is down, so the 9 read below must have been set by the
    // restoration and not kept from the first login.
    UserProgram()->SetID(9);
    advance();
    EXPECT_EQ(Alerts().last(), header + QStringLiteral("Подключение к базе данных восстановлено. Вы можете продолжить работу."));
    EXPECT_EQ(dm->AttemptRestoreConn(), 0);
    EXPECT_TRUE(due.empty());
    ASSERT_TRUE(dm->GetFibDB()->Connected());
    EXPECT_NE(dm->GetFibDB()->AttachmentID(), lostID);
    EXPECT_EQ(dm->QueryValue(QStringLiteral("select rdb$get_context('USER_SESSION','ID_DB_USERS') from rdb$database")).toString(),
              QStringLiteral("9"));
    // The second connection came back with the first.
    ASSERT_TRUE(dm->GetDB()->Connected());
    EXPECT_EQ(dm->UIB().QueryValue(QStringLiteral("select rdb$get_context('USER_SESSION','ID_DB_USERS') from rdb$database"), nullptr)
                  .toString(),
              QStringLiteral("9"));
    EXPECT_TRUE(dm->Events().EventsRegistered());
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char(';')).toStdString();
}

TEST_F(core_DM, HardStopCutsABackgroundQueryThroughTheDataModule)
{
    TDM *dm = Connected();
    ASSERT_EQ(FindDMInterface().get(), static_cast<IDMInterface *>(dm));
    // The clock is atomic because the background thread may read it too. The presses and the tick
    // are timed by setting it, so the limit can be tested to the millisecond.
    std::atomic<qint64> now{100000};
    SetTickSourceForTests([&] { return now.load(); });
    TTimerHardDisconnectThreads &hard = dm->TimerHardDisconnectThreads();
    // The real timer is stopped and gets the same clock, so the check runs only when the test
    // calls Tick.
    hard.Timer().stop();
    hard.Clock = [&] { return now.load(); };

    auto *wait = new TMyWait(QStringLiteral("Сбор данных"), nullptr, nullptr, true, false);
    auto *t = new TDBThread(true, enUIB);
    t->SetWaitForm(wait);
    t->FreeWaitForm = true;
    t->IsQuery = false;
    // The block loops without end, so the query can finish only by being cut.
    t->AddSQL(QStringLiteral("execute block as declare i bigint = 0; begin while (1 = 1) do i = i + 1; end"));
    // The pointer becomes null when the thread object is deleted, which is how the test sees the
    // end. After that neither t nor wait is touched again.
    QPointer<TDBThread> p(t);
    t->start();
    qint64 att = 0;
    // Waiting for an attachment number is not enough: the query has to be running on the server
    // (mon$state 1), or the stop could come before there is anything to cut.
    ASSERT_TRUE(WaitFor([&] {
        att = wait->AttachmentID();
        return att != 0
               && fib::FIBQueryValueDB(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = ? "
                                                      "and mon$state = 1"),
                                       {att}, Other())
                          .toInt()
                      > 0;
    }));
    EXPECT_NE(att, dm->GetDB()->AttachmentID());
    // The delay counts from the first press at 100300, and the second at 100500 does not restart
    // it. At 101300 exactly 1000 ms have passed and nothing happens; at 101301 the query is cut.
    // Counted from the second press it would be only 801 ms.
    now = 100300;
    wait->SetStopped(true);
    now = 100500;
    wait->SetStopped(true);
    now = 101300;
    hard.Tick();
    EXPECT_TRUE(p) << "1000 ms after the first press nothing is cut";
    now = 101301;
    hard.Tick();
    ASSERT_TRUE(WaitFor([&] { return p.isNull(); }));
    // The source refers to a local variable, so it has to be removed before the test ends.
    SetTickSourceForTests({});
    EXPECT_TRUE(Alerts(mtWarning).value(0).endsWith(QStringLiteral("|Процедура прервана пользователем")))
        << Alerts(mtWarning).join(QLatin1Char(';')).toStdString();
}

TEST_F(core_DM, DatabaseEventsReachTheirHandlersOnTheMainThread)
{
    TDM *dm = Connected();
    ASSERT_TRUE(dm->Events().EventsRegistered());
    QStringList seen;
    bool onMain = true;
    dm->Events().RegisterEventHandler(QStringLiteral("TEST_EVENT"), [&](const QString &name, int count) {
        seen << name + QLatin1Char('=') + QString::number(count);
        // The flag keeps a single wrong thread in mind, even if later calls arrive on the right
        // one.
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    dm->Events().RegisterEventHandler(QStringLiteral("New Message"), [&](const QString &name, int) { seen << name; });
    auto post = [&](const char *names) {
        fib::FibExecSQLDB(QStringLiteral("execute block as begin ") + QString::fromLatin1(names) + QStringLiteral(" end"), {}, Other());
    };
    // The server delivers events at commit and adds up equal names within one transaction, so two
    // posts reach the handler as one call with count 2.
    post("post_event 'TEST_EVENT'; post_event 'TEST_EVENT';");
    ASSERT_TRUE(WaitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{QStringLiteral("TEST_EVENT=2")});
    EXPECT_TRUE(onMain);

    // After a reconnection the listener is registered again.
    dm->Connect(true);
    seen.clear();
    // No handler is registered for the second name, so only the first may appear. The handlers
    // themselves were registered before the reconnection and must still be in force.
    post("post_event 'New Message'; post_event 'Incoming Mail';");
    ASSERT_TRUE(WaitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{QStringLiteral("New Message")});
}

TEST_F(core_DM, RightsKeysOfTheDataModule)
{
    registerDataModulePolicies();
    // The second call must not add anything; the loop below would find a key twice.
    registerDataModulePolicies();
    const QStringList keys = {
        "OPER", "JOURNAL", "REPORTS", "REPORTS:GROUPS", "REPORTS:STORAGES", "REF", "PRICESIN", "OTHERREG", "ACCOUNTS",
        "MONEYS", "INTEGRATION", "УСТАНОВКИ", "УСТАНОВКИ:ПЕЧАТЬ", "УСТАНОВКИ:ПЕЧАТЬ:РЕДАКТИРОВАНИЕ", "УСТАНОВКИ:ТАБЛИЦЫ",
        "УСТАНОВКИ:ТАБЛИЦЫ:РЕДАКТОР", "УСТАНОВКИ:ТАБЛИЦЫ:ЭКСПОРТ", "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ",
        "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS", "УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:ALLUSERSDEFAULT", "МАРКИРОВКА", "МАРКИРОВКА:ЕГАИС"};
    std::map<QString, TPolicyRecord> found;
    for (const TPolicyRecord &r : PolicyRegistry())
        if (keys.contains(r.name)) {
            EXPECT_EQ(found.count(r.name), 0u) << "one record per key: " << r.name.toStdString();
            found[r.name] = r;
        }
    ASSERT_EQ(found.size(), size_t(keys.size()));
    for (const auto &[name, r] : found) {
        EXPECT_EQ(r.DefaultValue, 1) << name.toStdString();
        // These two keys are headings that group others, so they carry no check of their own. The
        // remaining keys are checked, and all of them are allowed by default.
        const bool heading = name == QStringLiteral("УСТАНОВКИ:ТАБЛИЦЫ") || name == QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ");
        EXPECT_EQ(r.checking, heading ? 0 : 1) << name.toStdString();
    }
    EXPECT_EQ(found["OPER"].MSG, QStringLiteral("Операции"));
    EXPECT_EQ(found["OPER"].HINT, QStringLiteral("Доступ к меню \"Операции\""));
    EXPECT_EQ(found["OPER"].indexvalue, -10000);
    EXPECT_EQ(found["REPORTS:STORAGES"].MSG, QStringLiteral("Отчеты по складам по складам"));
    EXPECT_EQ(found["REPORTS:STORAGES"].indexvalue, -8300);
    EXPECT_TRUE(found["УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS"].HINT.contains(QStringLiteral("вместе\rне получая")));

    // The current-user object: none registered, then the one the login fills.
    EXPECT_EQ(TDM::GetUserProgramInterface(nullptr).get(), static_cast<IInterfaceUserProgram *>(UserProgram()));
    // An object that does not implement the interface gives null, while a null argument falls back
    // to the current user's object.
    QObject plain;
    EXPECT_EQ(TDM::GetUserProgramInterface(&plain), nullptr);
    EXPECT_EQ(TDM::GetUserProgramInterface(UserProgram()).get(), static_cast<IInterfaceUserProgram *>(UserProgram()));
}

TEST_F(core_DM, ReadsReuseTheirStatementsUntilTheConnectionGoes)
{
    TDM *dm = Connected();
    std::vector<std::function<void()>> due;
    dm->RestoreTimer = [&](int, std::function<void()> fn) { due.push_back(std::move(fn)); };
    const QString rows = QStringLiteral("select name from lockers where id > :id order by id");
    const QString value = QStringLiteral("select count(*) from lockers where id > :id");
    int prepares = 0;
    // Only these two texts are counted, so statements the module prepares for its own needs do not
    // disturb the number.
    fb::SetPrepareHook([&](const QString &sql) { prepares += sql == rows || sql == value ? 1 : 0; });
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('a')"), {}, Other());
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(dm->QueryValuesRows(rows, {-1}).size(), 1u);
        EXPECT_EQ(dm->QueryValue(value, {-1}).toInt(), 1);
    }
    // A thousand reads needed one preparation for each text, and the cache of the main connection
    // holds exactly these two.
    EXPECT_EQ(prepares, 2);
    ASSERT_NE(dm->ReadCache(dm->GetFibDB()), nullptr);
    EXPECT_EQ(dm->ReadCache(dm->GetFibDB())->Count(), 2);
    // Another workstation's commit is seen by the next read.
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('b')"), {}, Other());
    // What is kept is the prepared statement and not its rows or an old view of the data, so the
    // second row is found.
    EXPECT_EQ(dm->QueryValuesRows(rows, {-1}).size(), 2u);

    // The main connection is lost: the cache empties; after the restore the reads prepare anew.
    fib::FibExecSQLDB(QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"),
                      {dm->GetFibDB()->AttachmentID()}, Other());
    EXPECT_THROW(dm->QueryValue(value, {-1}), EFbError);
    // The statements belonged to the lost attachment and cannot be used on a new one, so the cache
    // is emptied as soon as the loss is noticed.
    EXPECT_EQ(dm->ReadCache(dm->GetFibDB())->Count(), 0);
    ASSERT_EQ(due.size(), 1u);
    due.front()();
    ASSERT_TRUE(dm->GetFibDB()->Connected());
    EXPECT_EQ(dm->QueryValue(value, {-1}).toInt(), 2);
    // Only the count was read after the restoration, so one preparation is added to the two; the
    // other text would be prepared at its next use.
    EXPECT_EQ(prepares, 3);
    // The hook refers to local variables and is called for the whole process, so it must be gone
    // before they are.
    fb::SetPrepareHook({});
}
