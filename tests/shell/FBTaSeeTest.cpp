// The Firebird table console over the test database: table names from the metadata, the
// console's own transaction, edits by primary key or RDB$DB_KEY, fetching in steps, the filter.
#include "Exceptions.h"
#include "FBTaSee.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

// Drives TFBTaSee against three small tables created anew for each test: one with a primary key,
// one without a key, and one with a mixed-case name. A test runs statements or edits rows through
// the console, then checks two sides: the messages, read back from a recording UI port, and the
// stored data, counted through Other(), where the console's changes show up after its commit. The
// port must be installed before the console is used, and the previous one is put back in TearDown.
class shell_FBTaSee : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> old;
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        old = SetUiPort(port);
        // TWICE is computed by the database, so an insert that tried to write it would be refused,
        // and its value can be known only by reading it back.
        fib::FibExecSQLDB("create table T5_STOCK (ID integer not null primary key, NAME varchar(20), QUANTITY integer,"
                          " TWICE computed by (QUANTITY * 2))", {}, db());
        fib::FibExecSQLDB("create table T5_NOKEY (NAME varchar(20), QUANTITY integer)", {}, db());
        fib::FibExecSQLDB("create table \"T5_Mixed\" (A integer)", {}, db());
        // QUANTITY runs through 0..9 four times in the 40 rows, which the filter counts rely on:
        // the value 1, for example, is in rows 1, 11, 21 and 31.
        for (int i = 1; i <= 40; ++i)
            fib::FibExecSQLDB("insert into T5_STOCK (ID, NAME, QUANTITY) values (:id, :n, :q)",
                              {Variant(i), Variant(QStringLiteral("Товар %1").arg(i)), Variant(i % 10)}, db());
        // two equal rows: only RDB$DB_KEY tells them apart
        for (int i = 0; i < 2; ++i)
            fib::FibExecSQLDB("insert into T5_NOKEY (NAME, QUANTITY) values ('Йод', 3)", {}, db());
    }
    void TearDown() override
    {
        // The recorder must not stay installed for tests that come after this fixture.
        SetUiPort(old);
        DbTest::TearDown();
    }
    QStringList alerts(TMsgDlgType type) const
    {
        // The texts pile up in recorded order over the whole test, so callers look at last() for
        // the newest message.
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            if (r.HintType == type)
                out << r.Text;
        return out;
    }
    // The argument follows "from" directly, so it is a table name with an optional where clause
    // after it.
    int committedCount(const QString &where) { return fib::FIBQueryValueDB("select count(*) from " + where, {}, Other()).toInt(); }
};

TEST_F(shell_FBTaSee, TypedTableNamesAreCheckedAgainstTheMetadata)
{
    TFBTaSee con(db());
    const QStringList names = con.TableNames();
    EXPECT_TRUE(names.contains("RDB$RELATIONS"));
    EXPECT_TRUE(names.contains("T5_STOCK"));
    EXPECT_TRUE(names.contains("T5_Mixed"));
    // Quoted text must match a stored name exactly, so "t5_stock" in quotes finds nothing.
    // Unquoted text is trimmed and matches as typed (T5_Mixed) or in upper case (t5_stock);
    // t5_mixed fails both ways. An empty result means no such table.
    const struct
    {
        const char *typed, *found;
    } cases[] = {
        {"\"T5_STOCK\"", "T5_STOCK"}, {"t5_stock", "T5_STOCK"}, {" T5_STOCK ", "T5_STOCK"}, {"\"T5_Mixed\"", "T5_Mixed"},
        {"\"t5_stock\"", ""},         {"T5_Mixed", "T5_Mixed"}, {"t5_mixed", ""},          {"T5_STOCK A; delete from T5_STOCK", ""},
        {"", ""},                     {"\"\"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(con.FindTable(QString::fromUtf8(c.typed)), QString::fromUtf8(c.found));
    }
    // A file path is cut to its last component, while a plain table name stays as it is.
    EXPECT_EQ(TFBTaSee::LayoutVariant("C:\\data\\goods.db"), "goods.db");
    EXPECT_EQ(TFBTaSee::LayoutVariant("T5_STOCK"), "T5_STOCK");
}

TEST_F(shell_FBTaSee, AQuotedNameOpensAndAnUnknownOneRunsNothing)
{
    TFBTaSee con(db());
    con.OpenTable("\"T5_STOCK\"");
    ASSERT_TRUE(con.Table->Active());
    EXPECT_EQ(con.Table->UpdateTable(), "T5_STOCK");
    EXPECT_FALSE(con.Table->UsesDbKey());
    // Table and transaction are ended here so that the inactive states checked below tell about
    // the refused opens, not about this one.
    con.Table->Close();
    con.TransAction->Rollback();

    // only the metadata is read: no statement names the typed text
    fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) {
        // Just the SQL text is searched; the hook's second argument is ignored, so a name passed
        // as a parameter is no failure.
        if (sql.contains("T5_STOCK", Qt::CaseInsensitive) || sql.contains("NO_SUCH"))
            ADD_FAILURE() << "SQL ran: " << sql.toStdString();
    });
    EXPECT_THROW(con.OpenTable("T5_STOCK A; delete from T5_STOCK"), EDatabaseError);
    EXPECT_THROW(con.OpenTable("\"NO_SUCH\""), EDatabaseError);
    // The hook has to go before committedCount, whose own SQL names T5_STOCK.
    fb::SetTraceHook({});
    EXPECT_FALSE(con.Table->Active());
    EXPECT_FALSE(con.TransAction->Active());
    EXPECT_EQ(committedCount("T5_STOCK"), 40);
}

TEST_F(shell_FBTaSee, ExecSqlStaysInTheConsolesTransactionUntilCommitOrRollback)
{
    TFBTaSee con(db());
    // No statement has run yet, so there is no transaction to commit, and the console answers with
    // a warning instead of an exception.
    con.Commit();
    EXPECT_EQ(alerts(mtWarning), QStringList{"Трансакция не была открыта"});
    // Text of blanks and line breaks counts as no SQL: the call returns false, and nothing is
    // logged.
    EXPECT_FALSE(con.OpenQuery("  \n"));
    EXPECT_EQ(alerts(mtWarning).last(), "Нет Текста SQL");
    EXPECT_TRUE(con.Log.isEmpty());

    con.ExecSQL("update T5_STOCK set QUANTITY = 100 where ID <= 3");
    EXPECT_EQ(alerts(mtInformation).last(), "Запрос выполнен");
    EXPECT_TRUE(con.TransAction->Active());
    // The update is done but uncommitted, so the count from outside is still 0.
    EXPECT_EQ(committedCount("T5_STOCK where QUANTITY = 100"), 0);
    con.Rollback();
    EXPECT_EQ(alerts(mtInformation).last(), "Трансакция отменена");
    EXPECT_EQ(committedCount("T5_STOCK where QUANTITY = 100"), 0);

    con.ExecSQL("update T5_STOCK set QUANTITY = 100 where ID <= 3");
    con.Commit();
    EXPECT_EQ(alerts(mtInformation).last(), "Трансакция подтверждена");
    EXPECT_EQ(committedCount("T5_STOCK where QUANTITY = 100"), 3);
    // Two statements with a start and a finish line each; the commits, the rollback and the
    // warnings add no lines.
    ASSERT_EQ(con.Log.size(), 4);
    // The literal is split after the Latin letter to keep it apart from the Cyrillic rest of the
    // word; "ExecSQL: " takes indexes 0 to 8, so the letter sits at 9.
    EXPECT_TRUE(con.Log[0].startsWith(QStringLiteral("ExecSQL: c") + QStringLiteral("тарт: ")));
    EXPECT_EQ(con.Log[0].at(9), QLatin1Char('c')); // the Latin "c"
    EXPECT_TRUE(con.Log[1].startsWith("ExecSQL: финиш: "));
    EXPECT_TRUE(con.Log[1].contains(",  выполнено за: 00:00:"));

    // a failing statement keeps its start line only and the transaction as it was
    EXPECT_THROW(con.ExecSQL("update NO_SUCH set A = 1"), EDatabaseError);
    EXPECT_TRUE(con.Log.last().startsWith("ExecSQL: cтарт: "));
}

TEST_F(shell_FBTaSee, FetchAllReadsInStepsAndLogsEvenWhenClosed)
{
    TFBTaSee con(db());
    con.FetchAll();
    ASSERT_EQ(con.Log.size(), 2);
    EXPECT_TRUE(con.Log[0].startsWith("Fetch: cтарт: "));
    EXPECT_TRUE(con.Log[1].startsWith("Fetch: финиш: "));

    ASSERT_TRUE(con.OpenQuery("select * from T5_STOCK order by ID"));
    // Opening a query reads a first portion of the rows; the rest waits for FetchAll.
    EXPECT_LT(con.Table->RecordCount(), 40);
    std::vector<int> seen;
    // The callback runs between fetch steps, so the recorded counts show how far each step got.
    con.FetchAll([&] { seen.push_back(con.Table->RecordCount()); });
    EXPECT_EQ(con.Table->RecordCount(), 40);
    EXPECT_TRUE(con.Table->AllFetched());
    // With an empty list the loop below would compare nothing and still pass.
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i] - seen[i - 1], 16);
    // a query's result is read-only
    EXPECT_TRUE(ThrowsWithText([&] { con.Table->Edit(); }, QStringLiteral("Набор данных только для чтения")));
}

TEST_F(shell_FBTaSee, AnEditOfATableWithoutKeyGoesThroughTheDbKey)
{
    {
        // The inner scope destroys the console before CloseAll, after which isql reads the file.
        TFBTaSee con(db());
        con.OpenTable("T5_NOKEY");
        ASSERT_TRUE(con.Table->UsesDbKey());
        // The key is a field of the data set, needed to address the row, but is hidden from the
        // user.
        EXPECT_FALSE(con.Table->FindField("RDB$DB_KEY")->Visible);
        // The last row is one of the two equal ones. An update that matched by column values would
        // change both to 8; here one 3 and one 8 must remain.
        con.Table->Last();
        con.Table->Edit();
        con.Table->FieldByName("QUANTITY")->SetAsInteger(8);
        con.Table->Post();
        con.Table->Append();
        con.Table->FieldByName("NAME")->SetAsString("Бинт");
        con.Table->Post();
        // the new row can be changed at once: its key came back with the insert
        con.Table->Edit();
        con.Table->FieldByName("QUANTITY")->SetAsInteger(2);
        con.Table->Post();
        con.Commit();
    }
    CloseAll();
    // Joining a NULL gives NULL in SQL, so without coalesce a row whose QUANTITY was lost would
    // print no text at all; now it would show as "Бинт:-1".
    const QString out = testdb::Isql(path(), "select NAME || ':' || coalesce(QUANTITY, -1) from T5_NOKEY order by 1;");
    EXPECT_TRUE(out.contains("Бинт:2")) << out.toStdString();
    EXPECT_TRUE(out.contains("Йод:3")) << out.toStdString();
    EXPECT_TRUE(out.contains("Йод:8")) << out.toStdString();
}

TEST_F(shell_FBTaSee, EditsByPrimaryKeyWriteChangedColumnsOnly)
{
    TFBTaSee con(db());
    con.OpenTable("T5_STOCK");
    ASSERT_TRUE(con.Table->Locate("ID", Variant(5)));
    con.Table->Edit();
    // The quote and the comment mark must arrive as plain data. Pasted into the statement, they
    // would change its condition and could reach other rows.
    con.Table->FieldByName("NAME")->SetAsString("Йод' or 1=1 --");
    con.Table->Post();
    ASSERT_TRUE(con.Table->Locate("ID", Variant(6)));
    con.Table->Delete();
    con.Table->Append();
    con.Table->FieldByName("ID")->SetAsInteger(41);
    con.Table->FieldByName("QUANTITY")->SetAsInteger(4);
    con.Table->Post();
    // the database's own values come back with the insert (a computed column here)
    EXPECT_EQ(con.Table->FieldByName("TWICE")->AsInteger(), 8);
    EXPECT_EQ(committedCount("T5_STOCK where ID = 41"), 0);
    con.Commit();
    EXPECT_EQ(fib::FIBQueryValueDB("select NAME from T5_STOCK where ID = 5", {}, Other()).toString(), "Йод' or 1=1 --");
    // A count of 1 shows that the update touched row 5 alone.
    EXPECT_EQ(committedCount("T5_STOCK where NAME starting 'Йод'"), 1);
    EXPECT_EQ(committedCount("T5_STOCK where ID = 6"), 0);
    // One row deleted and one added: 40 - 1 + 1.
    EXPECT_EQ(committedCount("T5_STOCK"), 40);
}

TEST_F(shell_FBTaSee, TheFilterIsAReportExpressionOverTheRow)
{
    TFBTaSee con(db());
    con.OpenTable("T5_STOCK");
    EXPECT_TRUE(con.ApplyFilter("QUANTITY > 5"));
    EXPECT_EQ(con.Table->RecordCount(), 16); // 6..9 in each ten
    for (con.Table->First(); !con.Table->Eof(); con.Table->Next())
        EXPECT_GT(con.Table->FieldByName("QUANTITY")->AsInteger(), 5);
    // QUANTITY is 1 in rows 1, 11, 21 and 31, and the name leaves row 11.
    EXPECT_TRUE(con.ApplyFilter("(QUANTITY = 1) AND (NAME = 'Товар 11')"));
    EXPECT_EQ(con.Table->RecordCount(), 1);
    // An empty expression is accepted and removes the filter.
    EXPECT_TRUE(con.ApplyFilter(""));
    EXPECT_EQ(con.Table->RecordCount(), 40);

    // A broken expression returns false with a warning and leaves the table unfiltered, so all 40
    // rows stay visible.
    EXPECT_FALSE(con.ApplyFilter("QUANTITY > "));
    ASSERT_FALSE(alerts(mtWarning).isEmpty());
    EXPECT_TRUE(alerts(mtWarning).last().startsWith("Ошибка в выражении фильтра: ")) << alerts(mtWarning).last().toStdString();
    // The text must be longer than its fixed beginning, that is, give a reason after it.
    EXPECT_GT(alerts(mtWarning).last().size(), QString("Ошибка в выражении фильтра: ").size());
    EXPECT_FALSE(con.Table->Filtered());
    EXPECT_EQ(con.Table->RecordCount(), 40);
}

TEST_F(shell_FBTaSee, TheSqlMonitorLogsStatementsOfTheDatabase)
{
    TFBTaSee con(db());
    con.SetSQLMonitor(true);
    con.ExecSQL("update T5_STOCK set QUANTITY = 0 where ID = 1");
    con.SetSQLMonitor(false);
    // Taken after the monitor is off, as the base for the count below: a further statement may add
    // its two lines but not its SQL.
    const int lines = con.Log.size();
    EXPECT_TRUE(con.Log.contains("update T5_STOCK set QUANTITY = 0 where ID = 1"));
    EXPECT_TRUE(std::any_of(con.Log.begin(), con.Log.end(), [](const QString &l) { return l.startsWith("time = "); }));
    con.ExecSQL("update T5_STOCK set QUANTITY = 1 where ID = 1");
    EXPECT_EQ(con.Log.size(), lines + 2); // start and end lines only
}
