// The import of an outside table into a database table: mapping, auto-commit, the log.
#include "Exceptions.h"
#include "FibHelpers.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "ImportTable.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "ThrowsWithText.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {
// Feeds small in-memory tables to TImportTableModel and checks what reaches the database and what
// the log says. The path is the same in most tests: SetSource takes the rows, CopyFields maps
// source fields to table columns, and Run inserts row by row, logging as it goes. Committed rows
// are counted through Other(), so rows still waiting in the model's transaction do not show. A
// fixed clock makes whole log lines comparable; the last test leaves it out and needs no database.
const char *const ImpTable = "T2_IMPORT";

// The source: NAME and QTY text fields; a row with an empty NAME has it null.
void impSource(MemDataSet &ds, int rows, const std::function<bool(int)> &nullName = {})
{
    ds.GetFieldDefs().Add("NAME", ftString, 20);
    ds.GetFieldDefs().Add("QTY", ftString, 10);
    ds.CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        ds.Append();
        // A field left unassigned after Append stays null, which is how both null cases here are
        // made.
        if (!nullName || !nullName(i))
            ds.FieldByName("NAME")->SetAsString(QStringLiteral("Товар %1").arg(i));
        // Each seventh row has no QTY: rows 7 and 14 of 14.
        if (i % 7)
            ds.FieldByName("QTY")->SetAsString(QString::number(i));
        ds.Post();
    }
}
} // namespace

class shell_ImportTable : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> oldPort;
    void SetUp() override
    {
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        oldPort = SetUiPort(port);
        // The not null on NAME is what makes a row with a null name fail. "Note" has no source
        // field of that name and needs quotes in SQL because of its lower-case letters.
        fib::FibExecSQLDB("create table T2_IMPORT (NAME varchar(20) not null, QTY integer, \"Note\" varchar(10))", {}, db());
    }
    void TearDown() override
    {
        SetUiPort(oldPort);
        DbTest::TearDown();
    }
    int committed(const QString &where = QString())
    {
        // The condition is joined straight to the table name, so it must begin with a space.
        return fib::FIBQueryValueDB("select count(*) from T2_IMPORT" + where, {}, Other()).toInt();
    }
    // The model with a source of rows and NAME, QTY mapped.
    std::unique_ptr<TImportTableModel> model(int rows, const std::function<bool(int)> &nullName = {})
    {
        auto m = std::make_unique<TImportTableModel>(db());
        // Day 45000 is 15.03.2023 and the half day is noon, hence "15.03.2023 12:00:00" in the
        // expected lines.
        m->Now = [] { return 45000.5; };
        // This data set is gone when the function returns, while the model goes on being used, so
        // the model must hold the rows itself.
        MemDataSet src;
        impSource(src, rows, nullName);
        m->SetSource(src);
        m->CopyFields(ImpTable);
        return m;
    }
};

TEST_F(shell_ImportTable, TablesAndColumnsComeFromTheMetadata)
{
    TImportTableModel m(db());
    EXPECT_TRUE(m.UserTables().contains("T2_IMPORT"));
    EXPECT_FALSE(m.UserTables().contains("RDB$RELATIONS"));
    // An unquoted lower-case table name is accepted, and the columns come in table order with
    // their names as stored, without quotes.
    EXPECT_EQ(m.TableColumns("t2_import"), (QStringList{"NAME", "QTY", "Note"}));
    // System tables are refused just like unknown names, and the exception repeats the text that
    // was asked for.
    EXPECT_TRUE(ThrowsWithText([&] { m.TableColumns("RDB$RELATIONS"); }, QStringLiteral("Таблица RDB$RELATIONS не найдена среди таблиц базы данных")));
    EXPECT_TRUE(ThrowsWithText([&] { m.TableColumns("T2_IMPORT; drop table T2_IMPORT"); }, QStringLiteral("Таблица T2_IMPORT; drop table T2_IMPORT не найдена среди таблиц базы данных")));
}

TEST_F(shell_ImportTable, AutoCommitCommitsBeforeEveryNthRowAndAtTheEnd)
{
    struct Case
    {
        int rows, flush;
        std::vector<std::pair<QString, int>> seen; // committed rows when a row's line is logged
    };
    const Case cases[] = {{2500, 1000, {{"1000 - (", 0}, {"1001 - (", 999}, {"2001 - (", 1999}}},
                          {3, 0, {{"2 - (", 0}, {"3 - (", 1}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flush);
        // The previous case's rows must go, or the counts would not start from 0.
        fib::FibExecSQLDB("delete from T2_IMPORT", {}, db());
        auto m = model(c.rows);
        std::map<QString, int> counts;
        m->OnLog = [&] {
            // Cuts off the time stamp, leaving text such as "1000 - (Товар 1000,1000)".
            const QString line = m->Log.last().section(QStringLiteral(" : "), 1);
            // The first sighting of a row's line is kept, since the committed count may have moved
            // on by a later log event.
            for (const auto &s : c.seen)
                if (line.startsWith(s.first) && !counts.count(s.first))
                    counts[s.first] = committed();
        };
        // The values after the table name are: clear the table first, commit automatically, and
        // the commit interval in rows.
        ASSERT_TRUE(m->Run({ImpTable, false, true, c.flush}));
        for (const auto &s : c.seen)
            EXPECT_EQ(counts[s.first], s.second) << s.first.toStdString();
        // The rows after the last interval are committed at the end: of 2500 rows, 1999 went in
        // with the earlier commits and the final one adds 501.
        EXPECT_FALSE(m->Pending());
        EXPECT_EQ(committed(), c.rows);
    }
    // a null source value arrives as NULL, not as an empty text
    EXPECT_EQ(committed(" where QTY is null"), 0);
    fib::FibExecSQLDB("delete from T2_IMPORT", {}, db());
    auto m = model(14);
    ASSERT_TRUE(m->Run({ImpTable, false, true, 5}));
    EXPECT_EQ(committed(" where QTY is null"), 2);
}

TEST_F(shell_ImportTable, AFailingRowIsLoggedAndTheOthersGoIn)
{
    // Row 3 gets a null NAME, which the table's not null refuses.
    auto m = model(5, [](int i) { return i == 3; });
    // Run still returns true with a failed row. Five rows never reach the interval of 1000, so the
    // four good ones share a transaction with the failure and must survive it.
    ASSERT_TRUE(m->Run({ImpTable, false, true, 1000}));
    int errors = 0, ok = 0;
    for (const QString &l : m->Log) {
        errors += l.contains(QStringLiteral(" : ERROR: "));
        ok += l.endsWith(QStringLiteral("  -Ок"));
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ok, 4);
    EXPECT_EQ(committed(), 4);
    EXPECT_TRUE(m->Log.first().endsWith(QStringLiteral(" : Старт")));
    EXPECT_TRUE(m->Log.last().endsWith(QStringLiteral(" : Финиш")));
    EXPECT_TRUE(m->Log.contains(QStringLiteral("15.03.2023 12:00:00 : 1 - (Товар 1,1)  -Ок")));
}

TEST_F(shell_ImportTable, WithoutAutoCommitRowsWaitForCommitOrRollback)
{
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        auto m = model(10);
        // Ten rows pass the interval of 3 several times, yet without auto-commit the interval
        // causes no commit.
        ASSERT_TRUE(m->Run({ImpTable, false, false, 3}));
        EXPECT_TRUE(m->Pending());
        EXPECT_EQ(committed(), 0);
        // The rollback case comes first and leaves the table empty, so the commit case counts from
        // 0; its 10 rows stay for the clearing below.
        commit ? m->Commit() : m->Rollback();
        EXPECT_FALSE(m->Pending());
        EXPECT_EQ(committed(), commit ? 10 : 0);
    }
    // the clearing runs first and is logged
    auto m = model(2);
    ASSERT_TRUE(m->Run({ImpTable, true, true, 100}));
    // The 10 rows committed above are deleted first; without the clearing there would be 12.
    EXPECT_EQ(committed(), 2);
    EXPECT_TRUE(m->Log.contains(QStringLiteral("15.03.2023 12:00:00 :  delete from \"T2_IMPORT\"  -Ок")));
    // pending rows are rolled back when the model goes (the window closes)
    m = model(4);
    ASSERT_TRUE(m->Run({ImpTable, false, false, 100}));
    // Destroying the model with 4 rows pending must leave the 2 committed ones as the whole
    // content.
    m.reset();
    EXPECT_EQ(committed(), 2);
    CloseAll();
    EXPECT_TRUE(testdb::Isql(path(), "select count(*) from T2_IMPORT;").contains(QStringLiteral("2")));
}

TEST_F(shell_ImportTable, NothingMappedAndForgedColumnsAreRefused)
{
    auto m = model(3);
    m->ClearMap();
    // An empty mapping is reported as a message and a false result, whereas a wrong column or
    // table name below raises an exception.
    EXPECT_FALSE(m->Run({ImpTable, false, true, 100}));
    ASSERT_EQ(port->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Message)[0].Text, QStringLiteral("Не указаны поля для переноса"));

    // This is the model's own mapping, edited in place: one record per source field, with the
    // target column in ToName.
    MemDataSet &map = m->Fields();
    map.First();
    map.Edit();
    // Column names cannot be sent as parameters, so a target has to be found among the table's
    // columns before it gets into a statement.
    map.FieldByName("ToName")->SetAsString("QTY) values (1); delete from T2_IMPORT; --");
    map.Post();
    EXPECT_TRUE(ThrowsWithText([&] { m->Run({ImpTable, false, true, 100}); }, QStringLiteral("Поле QTY) values (1); delete from T2_IMPORT; -- не найдено в таблице T2_IMPORT")));
    // The forged column is still in the mapping, but the table name is checked before it.
    EXPECT_TRUE(ThrowsWithText([&] { m->Run({"T2_IMPORT\" --", false, true, 100}); }, QStringLiteral("Таблица T2_IMPORT\" -- не найдена среди таблиц базы данных")));
    EXPECT_EQ(committed(), 0);
    // a quoted mixed-case column takes a parameter of its own name
    map.Edit();
    map.FieldByName("ToName")->SetAsString("Note");
    map.Post();
    map.Last();
    map.Edit();
    // Source QTY goes into NAME, because NAME is not null and source NAME now fills "Note". Rows 1
    // to 3 all have a QTY, so none fails.
    map.FieldByName("ToName")->SetAsString("NAME");
    map.Post();
    ASSERT_TRUE(m->Run({ImpTable, false, true, 100}));
    EXPECT_EQ(committed(" where \"Note\" starting 'Товар'"), 3);
}

// A row's log line shows the texts AsString gives its values, whatever their kinds (line breaks
// as spaces), and the statement gets the values themselves.
TEST_F(shell_ImportTable, EveryKindOfValueIsLoggedAsItsTextAndStoredAsItself)
{
    fib::FibExecSQLDB("create table T2_KINDS (S varchar(40), I integer, L bigint, F double precision, "
                      "C numeric(18, 4), D date, DT timestamp, B boolean, M blob sub_type text, W varchar(10))",
                      {}, db());
    MemDataSet src;
    const std::vector<std::pair<const char *, DataType>> fields = {
        {"S", ftString}, {"I", ftInteger}, {"L", ftLargeint}, {"F", ftFloat}, {"C", ftCurrency},
        {"D", ftDate}, {"DT", ftDateTime}, {"B", ftBoolean}, {"M", ftMemo}, {"W", ftWideString}};
    // The two text types get a length; the other types are passed 0.
    for (const auto &[name, type] : fields)
        src.GetFieldDefs().Add(name, type, type == ftString ? 40 : type == ftWideString ? 10 : 0);
    src.CreateDataSet();
    // One row with ordinary values, one with nulls, and one with negatives, false, an empty memo
    // and early dates. 9000000000 does not fit 32 bits, and the first memo has both kinds of line
    // break.
    const std::vector<std::vector<Variant>> rows = {
        {Variant(QStringLiteral("Йод, 5%")), Variant(7), Variant(qint64(9000000000)), Variant(1234.5),
         Variant(Currency::fromDouble(12.3456)), Variant::fromDateTime(45000), Variant::fromDateTime(45000.75),
         Variant(true), Variant(QStringLiteral("строка 1\r\nстрока 2\nконец")), Variant(QStringLiteral("w"))},
        {Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null(),
         Variant::null(), Variant::null(), Variant::null(), Variant::null()},
        {Variant(QStringLiteral("x")), Variant(-1), Variant(qint64(-5)), Variant(0.1), Variant(Currency::fromDouble(-0.5)),
         Variant::fromDateTime(2), Variant::fromDateTime(1.5), Variant(false), Variant(QStringLiteral("")),
         Variant(QStringLiteral("Ж"))}};
    QStringList expected;
    for (const auto &row : rows) {
        src.Append();
        for (size_t i = 0; i < row.size(); ++i)
            src.Fields(int(i))->SetValue(row[i]);
        src.Post();
        QStringList texts;
        // The pair \r\n is replaced before the single \n; the other way round a stray \r would
        // remain in the text.
        for (Field *f : src.FieldList())
            texts << f->AsString().replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\n', ' ');
        // Row numbers start at 1: the size is taken before the line is added.
        expected << QString::number(expected.size() + 1) + QStringLiteral(" - (") + texts.join(',') + ')';
    }
    TImportTableModel m(db());
    m.Now = [] { return 45000.5; };
    m.SetSource(src);
    m.CopyFields("T2_KINDS");
    ASSERT_TRUE(m.Run({"T2_KINDS", false, true, 100}));
    for (const QString &line : expected)
        EXPECT_TRUE(m.Log.contains(QStringLiteral("15.03.2023 12:00:00 : ") + line + QStringLiteral("  -Ок")))
            << line.toStdString();
    // Compared in SQL by value: the memo keeps its line breaks here, although the log shows
    // spaces, and the large number and the four decimals arrive unrounded.
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_KINDS where S = 'Йод, 5%' and I = 7 and L = 9000000000 "
                                   "and F = 1234.5 and C = 12.3456 and D = '15.03.2023' and B "
                                   "and M = 'строка 1' || ascii_char(13) || ascii_char(10) || 'строка 2' || "
                                   "ascii_char(10) || 'конец' and W = 'w'",
                                   {}, db())
                  .toInt(),
              1);
    // Nulls must arrive as NULL and not turn into 0, false or an empty text.
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_KINDS where S is null and I is null and L is null and F is "
                                   "null and C is null and D is null and DT is null and B is null and M is null",
                                   {}, db())
                  .toInt(),
              1);
    EXPECT_EQ(fib::FIBQueryValueDB("select count(*) from T2_KINDS where I = -1 and L = -5 and F = 0.1 and C = -0.5 "
                                   "and not B and W = 'Ж'",
                                   {}, db())
                  .toInt(),
              1);
}

TEST_F(shell_ImportTable, TheSourceFilter)
{
    auto m = model(12);
    struct Case
    {
        const char *filter;
        int rows;
    };
    // Text matches ignore case and take * as a wildcard: 'товар 1*' finds 1, 10, 11 and 12. QTY is
    // a text field but compares as a number: >= '10' gives 10, 11 and 12, while a text comparison
    // would also let in 2. Row 7, with a null QTY, is not counted as below 3.
    const Case cases[] = {{"", 12},
                          {"NAME = 'товар 1*'", 4},
                          {"NAME = 'Товар 2' or NAME = 'Товар 3'", 2},
                          {"QTY >= '10' and NAME <> 'Товар 11'", 2},
                          {"[QTY] < '3'", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        m->SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(m->Source().RecordCount(), c.rows);
    }
    // An unquoted value, an unknown field and an operator the filter does not know.
    for (const char *bad : {"NAME = Товар", "NOFIELD = 'x'", "NAME = 'x' xor QTY = '1'"}) {
        SCOPED_TRACE(bad);
        try {
            m->SetFilter(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неверный фильтр: ") + QString::fromUtf8(bad));
        }
        // The last good filter left 2 rows, so 12 shows that a refused filter also drops the one
        // before it.
        EXPECT_EQ(m->Source().RecordCount(), 12);
    }
}

// Without a clock of its own the log stamps each line with the system clock's second, read
// again once that second is over.
TEST(shell_ImportTableLog, StampsFollowTheSystemClock)
{
    // Logging works without a database, so none is given.
    TImportTableModel m(nullptr);
    auto stampOf = [](DateTime t) { return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), t); };
    const DateTime before = dt::Now();
    m.AddLog(QStringLiteral("первая"));
    m.AddLog(QStringLiteral("вторая"));
    // Longer than a second, so the third line is sure to fall into a later second than the first.
    QThread::msleep(1100);
    m.AddLog(QStringLiteral("третья"));
    const DateTime after = dt::Now();
    ASSERT_EQ(m.Log.size(), 3);
    // The separator has spaces around its colon, so the colons inside the time do not split the
    // stamp.
    const QString first = m.Log[0].section(QStringLiteral(" : "), 0, 0);
    const QString last = m.Log[2].section(QStringLiteral(" : "), 0, 0);
    // 1.0 / 86400 is one second as a fraction of a day; it allows for the clock ticking over
    // between reading before and writing the line.
    EXPECT_TRUE(first == stampOf(before) || first == stampOf(before + 1.0 / 86400)) << first.toStdString();
    EXPECT_TRUE(last == stampOf(after) || last == stampOf(after - 1.0 / 86400)) << last.toStdString();
    EXPECT_NE(first, last);
    EXPECT_EQ(m.Log[2], last + QStringLiteral(" : третья"));
}
