// The Firebird layer against embedded databases made by the fixture.
#include "FbClient.h"
#include "FbScriptRunner.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "MemDataSet.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using namespace fb;

namespace {

// Runs one statement and gives back the first column of its first row, or Null when it returns no
// row. Given a transaction, the statement joins it and stays uncommitted, so the caller decides
// its fate. Without one it runs in its own transaction, which is committed before returning, so
// later statements elsewhere can see the result.
Variant one(Database *db, const QString &sql, const std::vector<Variant> &params = {}, Transaction *tr = nullptr)
{
    Transaction own(nullptr, db);
    Transaction *t = tr ? tr : &own;
    Statement q(nullptr, t);
    q.SetSQL(sql);
    // Parameters go by position among the distinct names, so a name that appears twice in the SQL
    // takes one entry here.
    for (size_t i = 0; i < params.size(); ++i)
        q.SetParam(int(i), params[i]);
    q.Execute();
    // The value must be read while the cursor is still open, and the cursor is closed before the
    // commit below.
    Variant v = q.HasRow() ? q.Value(0) : Variant::null();
    q.Close();
    if (!tr)
        own.Commit();
    return v;
}

// Commits straight away, for two reasons the tests depend on: Firebird makes new tables usable to
// other transactions after the commit, and it delivers posted events at commit.
void execSql(Database *db, const QString &sql)
{
    Transaction t(nullptr, db);
    Statement q(nullptr, &t);
    q.SetSQL(sql);
    q.Execute();
    t.Commit();
}

} // namespace

// Gives the tests that need a database their own suite name. GoogleTest does not allow TEST and
// TEST_F in one suite, so tests without the fixture use "data" instead.
class data_Fb : public DbTest
{
};

// Drives the command line tool as a separate process and inspects the resulting file with isql, so
// the check does not depend on the layer under test.
TEST(data, VexctlCreatesSchemaDatabaseAndRefusesExistingFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString vexctl = QCoreApplication::applicationDirPath() + QStringLiteral("/vexctl"); // built beside the tests
    // Neither D nor sub exists in the fresh temporary folder, so the create command has to make
    // the directories as well.
    const QString file = tmp.filePath(QStringLiteral("D/sub/t.fdb"));

    QProcess p;
    p.start(vexctl, {QStringLiteral("db"), QStringLiteral("create"), file});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QFileInfo(file).absoluteFilePath());

    // List mode prints each column as its name followed by its value, which is the shape the
    // patterns below look for.
    QString out = testdb::Isql(file, QStringLiteral(
        "set list on;\n"
        "select db_version, defaultroundparam, (select count(*) from db_vars) as n from db_vars;\n"
        "select trim(rdb$character_set_name) as cs from rdb$database;\n"
        "select mon$page_size as ps, mon$sql_dialect as dia, mon$forced_writes as fw from mon$database;\n"
        "select rdb$relation_type as rt from rdb$relations where rdb$relation_name = 'TEMP_IDS';\n"));
    // The whitespace at the end of each pattern closes the number: without it, 7380 would also
    // match.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("DB_VERSION\\s+738\\s"))));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("DEFAULTROUNDPARAM\\s+0\\s"))));
    // The word boundary keeps a longer column name that merely ends in N from matching.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("\\bN\\s+1\\s"))));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("CS\\s+UTF8\\s"))));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("PS\\s+16384\\s"))));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("DIA\\s+3\\s"))));
    // created without waiting for the disk, but a finished file writes through
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("FW\\s+1\\s"))));
    // In Firebird, relation type 5 is a global temporary table whose rows vanish at commit; the
    // temp_ids test below relies on that behaviour.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("RT\\s+5\\s")))) << out.toStdString();

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeps the whole file in memory so the second create can be shown to leave it unchanged byte
    // for byte. Closing it afterwards matters too, since an open QFile cannot be opened again for
    // the second read.
    QByteArray before = f.readAll();
    f.close();
    p.start(vexctl, {QStringLiteral("db"), QStringLiteral("create"), file});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(p.readAllStandardError().isEmpty());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == before);

    p.start(vexctl, {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("db create")));
}

TEST_F(data_Fb, InsertReturningGivesIdAndTempIdsStayInTheirTransaction)
{
    // The returning clause makes the insert produce a row, so the helper reads the new id just as
    // it would read a select.
    Variant id = one(db(), QStringLiteral("insert into ini (fsection, ident, fvalue) values ('A', 'B', 'C') returning id"));
    EXPECT_EQ(id.type(), Variant::Int64);
    EXPECT_GT(id.toInt64(), 0);

    // Held open across the counts below: the row has to be visible inside this transaction and
    // invisible outside it at the same moment.
    Transaction tr(nullptr, db());
    one(db(), QStringLiteral("insert into temp_ids (id, tagvalue) values (:id, :tag)"), {qint64(5), QStringLiteral("x")}, &tr);
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from temp_ids where tagvalue = 'x'"), {}, &tr).toInt(), 1);
    Database *other = Other();
    // Checked from a second attachment first, then from the same attachment in a different
    // transaction, because temporary rows could leak at either level.
    EXPECT_EQ(one(other, QStringLiteral("select count(*) from temp_ids")).toInt(), 0);
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from temp_ids")).toInt(), 0); // another transaction
    tr.Commit();
    // The commit ends the life of the temporary rows instead of publishing them, so the count
    // stays at zero.
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from temp_ids")).toInt(), 0);
}

// Stores one row with a value in each column and one row of nulls through the same prepared
// statement, then reads both back in the same transaction and compares type as well as value.
TEST_F(data_Fb, ValuesComeBackWithTheirTypes)
{
    execSql(db(), QStringLiteral("create table t_types (s smallint, i integer, b bigint, n2 numeric(15,2), n4 numeric(18,4),"
                              " n6 numeric(18,6), ns numeric(4,1), d double precision, f float, v varchar(5), c char(3),"
                              " tb blob sub_type text, bb blob sub_type binary, dt date, tm time, ts timestamp, bo boolean)"));
    DateTime ts = dt::EncodeDateTime(2024, 4, 18, 13, 45, 30, 250);
    Transaction tr(nullptr, db());
    Statement ins(nullptr, &tr);
    ins.SetSQL(QStringLiteral("insert into t_types values (:s, :i, :b, :n2, :n4, :n6, :ns, :d, :f, :v, :c, :tb, :bb, :dt, :tm, :ts, :bo)"));
    ASSERT_EQ(ins.ParamCount(), 17);
    // The order must match the column list of the table. The long text has 42000 characters, 78000
    // bytes in UTF-8, far above the 32765 limit a plain string parameter meets in the next test,
    // so it shows that text blobs are not bound by it. The byte array is given its length
    // explicitly because its first byte is zero.
    std::vector<Variant> in = {Variant(7), Variant(-70000), Variant(qint64(1) << 40), Variant(Currency::fromRaw(123456)),
                               Variant(Currency::fromRaw(-98765)), Variant(1.234567), Variant(12.3), Variant(0.1),
                               Variant(2.5), Variant(QStringLiteral("Аптек")), Variant(QStringLiteral("ab")),
                               Variant(QString(QStringLiteral("длинный текст ")).repeated(3000)),
                               Variant(QByteArray("\x00\x01\xff", 3)), Variant::fromDateTime(ts),
                               Variant::fromDateTime(ts), Variant::fromDateTime(ts), Variant(true)};
    for (int i = 0; i < 17; ++i)
        ins.SetParam(i, in[size_t(i)]);
    ins.Execute();
    // Rebinds the statement that has already run, so a value left over from the first row would
    // show up as a non-null field in the second.
    for (int i = 0; i < 17; ++i)
        ins.SetParam(i, Variant::null());
    ins.SetParam(QStringLiteral("v"), Variant()); // Empty is NULL too
    ins.Execute();

    Statement q(nullptr, &tr);
    // With nulls last the filled row comes first and the null row second, which the checks below
    // take for granted.
    q.SetSQL(QStringLiteral("select * from t_types order by s nulls last"));
    q.Execute();
    ASSERT_FALSE(q.Eof());
    struct Case
    {
        const char *field;
        Variant::Type type;
        Variant value;
    };
    // Expected results differ from the input where the column changes the value. Currency counts
    // ten-thousandths: raw 123456 is 12.3456, numeric(15,2) rounds it to 12.35, and it returns as
    // raw 123500. Six decimals do not fit into Currency, so N6 comes back as a double. The char(3)
    // column pads "ab" with a blank, and the date and time columns each keep their half of the
    // timestamp.
    const Case cases[] = {
        {"S", Variant::Int32, Variant(7)},
        {"I", Variant::Int32, Variant(-70000)},
        {"B", Variant::Int64, Variant(qint64(1) << 40)},
        {"N2", Variant::CurrencyT, Variant(Currency::fromRaw(123500))},
        {"N4", Variant::CurrencyT, Variant(Currency::fromRaw(-98765))},
        {"N6", Variant::Double, Variant(1.234567)},
        {"NS", Variant::CurrencyT, Variant(Currency::fromRaw(123000))},
        {"D", Variant::Double, Variant(0.1)},
        {"F", Variant::Double, Variant(2.5)},
        {"V", Variant::String, Variant(QStringLiteral("Аптек"))},
        {"C", Variant::String, Variant(QStringLiteral("ab "))},
        {"TB", Variant::String, in[11]},
        {"BB", Variant::Bytes, in[12]},
        {"DT", Variant::DateTimeT, Variant::fromDateTime(dt::EncodeDate(2024, 4, 18))},
        {"TM", Variant::DateTimeT, Variant::fromDateTime(dt::EncodeTime(13, 45, 30, 250))},
        {"TS", Variant::DateTimeT, Variant::fromDateTime(ts)},
        {"BO", Variant::Bool, Variant(true)},
    };
    for (const Case &c : cases) {
        Variant v = q.Value(QString::fromLatin1(c.field));
        EXPECT_EQ(v.type(), c.type) << c.field;
        // Date values are compared as floating-point numbers with a small tolerance; all other
        // types must match exactly.
        if (v.type() == Variant::DateTimeT)
            EXPECT_NEAR(v.toDateTime(), c.value.toDateTime(), 1e-9) << c.field;
        else
            EXPECT_TRUE(v.identical(c.value)) << c.field << ": " << v.toString().left(40).toStdString();
    }
    ASSERT_TRUE(q.Next());
    for (int i = 0; i < q.FieldCount(); ++i)
        EXPECT_TRUE(q.Value(i).isNull()) << i;
    // Moving past the last row reports false and also sets the end flag, and both are checked
    // because callers may loop on either.
    EXPECT_FALSE(q.Next());
    EXPECT_TRUE(q.Eof());

    // The column description keeps the server's storage form: numeric(15,2) is a 64-bit integer
    // with scale -2, so 12.35 is held as 1235.
    const Column &n2 = q.Field(q.FieldIndex(QStringLiteral("N2")));
    EXPECT_EQ(n2.SqlType, sqltype::Int64);
    EXPECT_EQ(n2.Scale, -2);
    const Column &v = q.Field(q.FieldIndex(QStringLiteral("V")));
    EXPECT_EQ(v.SqlType, sqltype::Varying);
    // Length is in bytes and CharLength in characters. UTF8 reserves four bytes per character, so
    // varchar(5) gives 5 and 20.
    EXPECT_EQ(v.CharLength, 5);
    EXPECT_EQ(v.Length, 20);
    EXPECT_EQ(q.Field(q.FieldIndex(QStringLiteral("TB"))).SubType, 1);
    EXPECT_EQ(q.Field(q.FieldIndex(QStringLiteral("BO"))).SqlType, sqltype::Boolean);
    tr.Commit();
}

TEST_F(data_Fb, StringsAreConvertedByTheServerAndTooLongOnesFail)
{
    execSql(db(), QStringLiteral("create table t_conv (i integer, n numeric(15,2), v varchar(3), dt date)"));
    Transaction tr(nullptr, db());
    // The text "42" and the text date are bound to an integer and a date column. The three
    // Cyrillic letters take six bytes yet fit varchar(3), so the limit counts characters.
    one(db(), QStringLiteral("insert into t_conv values (:i, :n, :v, :dt)"),
        {QStringLiteral("42"), 1.005, QStringLiteral("абв"), QStringLiteral("2024-04-18")}, &tr);
    EXPECT_EQ(one(db(), QStringLiteral("select i from t_conv"), {}, &tr).toInt(), 42);
    EXPECT_EQ(one(db(), QStringLiteral("select v from t_conv"), {}, &tr).toString(), QStringLiteral("абв"));
    EXPECT_EQ(one(db(), QStringLiteral("select extract(day from dt) from t_conv"), {}, &tr).toInt(), 18);
    // Four letters are one too many for varchar(3), and the failure must surface as an error
    // rather than as a silently shortened value.
    EXPECT_THROW(one(db(), QStringLiteral("insert into t_conv (v) values (:v)"), {QStringLiteral("абвг")}, &tr), EFbError);
    try {
        // This string is refused with a message that names the 32765 limit, so the user learns how
        // long a value may be.
        one(db(), QStringLiteral("insert into t_conv (v) values (:v)"), {QString(40000, QLatin1Char('x'))}, &tr);
        ADD_FAILURE() << "a parameter beyond the message limit passed";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("32765"))) << e.message().toStdString();
    }
    tr.Rollback();
}

// Two dates of one statement, each given as a date or as text, are stored in their own columns,
// and columns of one name ("CAST" twice) read back each its own value.
TEST_F(data_Fb, TwoDateParametersOfAnyKindKeepTheirColumns)
{
    execSql(db(), QStringLiteral("create table t_dates (id integer, d1 date, d2 date)"));
    const Variant doc = Variant::fromDateTime(dt::EncodeDate(2024, 1, 2));
    const Variant reg = Variant::fromDateTime(dt::EncodeDate(2026, 3, 4));
    struct Case
    {
        Variant D1, D2;
    };
    // The three pairs mean the same two dates but mix native dates and text, so the kind of one
    // parameter must not disturb how its neighbour is bound. All rows must read back alike.
    const Case cases[] = {
        {doc, reg},
        {Variant(QStringLiteral("2024-01-02")), reg},
        {doc, Variant(QStringLiteral("2026-03-04"))},
    };
    Transaction tr(nullptr, db());
    for (int i = 0; i < int(std::size(cases)); ++i)
        one(db(), QStringLiteral("insert into t_dates (id, d1, d2) values (:id, :d1, :d2)"),
            {Variant(i), cases[i].D1, cases[i].D2}, &tr);
    MemDataSet ds;
    // The casts let the server spell out what it stored, independent of how this layer decodes
    // dates; the plain columns then test the decoding itself.
    ReadQuery(&ds, &tr, QStringLiteral("select id, cast(d1 as varchar(10)), cast(d2 as varchar(10)), d1, d2 from t_dates order by id"), {});
    ASSERT_EQ(ds.FieldCount(), 5);
    // Both casts get the same name from the server, so the second can be reached by index alone.
    EXPECT_EQ(ds.Fields(1)->FieldName(), ds.Fields(2)->FieldName());
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++rows) {
        SCOPED_TRACE(rows);
        EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("2024-01-02"));
        EXPECT_EQ(ds.Fields(2)->AsString(), QStringLiteral("2026-03-04"));
        EXPECT_EQ(ds.Fields(3)->Value().toDateTime(), doc.toDateTime());
        EXPECT_EQ(ds.Fields(4)->Value().toDateTime(), reg.toDateTime());
        // A name asked for finds its first column.
        EXPECT_EQ(ds.FieldByName(ds.Fields(2)->FieldName())->AsString(), QStringLiteral("2024-01-02"));
    }
    // Without this count an empty result would skip the loop and pass unnoticed.
    EXPECT_EQ(rows, int(std::size(cases)));
    tr.Rollback();
}

// Tests the parser alone, with no database. Names holds one upper-cased entry per placeholder in
// order of appearance, repeats included.
TEST(data, NamedParametersSkipStringsCommentsAndBlockBodies)
{
    struct Case
    {
        const char *sql;
        const char *text;
        QStringList names;
    };
    // A colon counts as a parameter in plain SQL, but not in string literals, quoted identifiers,
    // comments or q'{...}' strings. A bare question mark keeps its place with an empty name. In
    // execute block, the header is scanned and the body left alone, since :a there means a local
    // variable; create procedure is left untouched for the same reason.
    const Case cases[] = {
        {"select * from t where a = :A and s = ':A' and \":A\" = 1 -- :A\n /* :A */", 
         "select * from t where a = ? and s = ':A' and \":A\" = 1 -- :A\n /* :A */", {"A"}},
        {"update t set a = :x, b = :y where c = :X", "update t set a = ?, b = ? where c = ?", {"X", "Y", "X"}},
        {"select ?, :p from rdb$database", "select ?, ? from rdb$database", {"", "P"}},
        {"select q'{:a}' from rdb$database where x = :b", "select q'{:a}' from rdb$database where x = ?", {"B"}},
        {"execute block (a int = :a, b varchar(10) = :B) returns (r int) as declare x int; begin x = :a; r = :x; suspend; end",
         "execute block (a int = ?, b varchar(10) = ?) returns (r int) as declare x int; begin x = :a; r = :x; suspend; end", {"A", "B"}},
        {"create procedure p (a int) as begin insert into t values (:a); end",
         "create procedure p (a int) as begin insert into t values (:a); end", {}},
    };
    for (const Case &c : cases) {
        ParsedSQL p = ParseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.Text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.Names, c.names) << c.sql;
    }
    ParsedSQL twice = ParseNamedParams(QStringLiteral("update t set a = :x, b = :y where c = :X"));
    // Distinct lists each name once, and PositionParam maps each question mark to an index in it.
    // For x, y, X the positions are 0, 1, 0, so one value set for X reaches the first and the
    // third place.
    EXPECT_EQ(twice.Distinct, QStringList({QStringLiteral("X"), QStringLiteral("Y")}));
    EXPECT_EQ(twice.PositionParam, std::vector<int>({0, 1, 0}));
}

TEST_F(data_Fb, ANameUsedTwiceBindsBothPlacesAndBlockHeaderParametersRun)
{
    Transaction tr(nullptr, db());
    Statement q(nullptr, &tr);
    // The names a and A are one parameter used in two places: setting 10 once and b to 1 gives 10
    // + 1 + 10 = 21.
    q.SetSQL(QStringLiteral("select cast(:a as integer) + cast(:b as integer) + cast(:A as integer) from rdb$database"));
    EXPECT_EQ(q.ParamCount(), 2);
    q.SetParam(QStringLiteral("a"), 10);
    q.SetParam(QStringLiteral("b"), 1);
    q.Execute();
    EXPECT_EQ(q.Value(0).toInt(), 21);

    Statement blk(nullptr, &tr);
    // The header parameters feed the block's own variables: 6 * 7 is 42, and with "=" in front the
    // result is "=42".
    blk.SetSQL(QStringLiteral("execute block (x integer = :X, y integer = :Y, s varchar(10) = :S) returns (r varchar(30)) as "
                              "declare z integer; begin z = :x * :y; r = :s || z; suspend; end"));
    EXPECT_EQ(blk.ParamCount(), 3);
    blk.SetParam(0, 6);
    blk.SetParam(1, 7);
    blk.SetParam(2, QStringLiteral("="));
    blk.Execute();
    EXPECT_EQ(blk.Value(0).toString(), QStringLiteral("=42"));
    // z is a variable of the block body, not a parameter, so setting it by name must fail.
    EXPECT_THROW(blk.SetParam(QStringLiteral("z"), 1), EDatabaseError);
}

TEST_F(data_Fb, TransactionsFollowTheirParameterLists)
{
    Transaction ro(nullptr, db());
    // The words are set before the first statement, because the transaction starts with that
    // statement. "read" makes it read-only, so the insert below is refused.
    ro.Params = {QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
    EXPECT_THROW(one(db(), QStringLiteral("insert into ini (fsection, ident) values ('a','b')"), {}, &ro), EFbError);
    ro.Rollback();

    // A snapshot does not see what another transaction commits after it started.
    Transaction snap(nullptr, db());
    snap.Params = {QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("concurrency")};
    // This first select starts the transaction and fixes the snapshot, so it has to run before the
    // insert that follows.
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from ini"), {}, &snap).toInt(), 0);
    one(db(), QStringLiteral("insert into ini (fsection, ident) values ('a','b')"));
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from ini"), {}, &snap).toInt(), 0);
    snap.Commit();
    // After the commit the next statement starts a new transaction with a fresh snapshot, and the
    // row becomes visible.
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from ini"), {}, &snap).toInt(), 1);
    snap.Commit();

    // "nowait" fails at once on a locked row; commit retaining keeps the transaction.
    Transaction w1(nullptr, db()), w2(nullptr, Other());
    // Leaves the row locked by an uncommitted update. Neither w1 nor w2 sets Params, so the quick
    // failure below also shows that the default settings do not wait for locks.
    one(db(), QStringLiteral("update ini set fvalue = '1'"), {}, &w1);
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(one(w2.DefaultDatabase(), QStringLiteral("update ini set fvalue = '2'"), {}, &w2), EFbError);
    EXPECT_LT(t.elapsed(), 5000);
    w1.CommitRetaining();
    EXPECT_TRUE(w1.Active());
    w1.Commit();
    EXPECT_FALSE(w1.Active());
    Transaction bogus(nullptr, db());
    bogus.Params = {QStringLiteral("write"), QStringLiteral("bogus")};
    // An unknown word is rejected when the transaction is started, and the object must stay
    // inactive afterwards.
    EXPECT_THROW(bogus.StartTransaction(), EDatabaseError);
    EXPECT_FALSE(bogus.Active());
}

TEST_F(data_Fb, TransactionTimeoutCommitsAndDestructionRunsTheDefaultAction)
{
    {
        // Each block ends with its transaction still open, so the destructor has to finish it
        // according to DefaultAction.
        Transaction tr(nullptr, db());
        tr.DefaultAction = EndAction::Rollback;
        one(db(), QStringLiteral("insert into ini (fsection, ident) values ('r','r')"), {}, &tr);
    }
    {
        Transaction tr(nullptr, db());
        tr.DefaultAction = EndAction::Commit;
        one(db(), QStringLiteral("insert into ini (fsection, ident) values ('c','c')"), {}, &tr);
    }
    // list() joins the values of all rows with commas, so a surviving rolled-back row would show
    // up beside "c".
    EXPECT_EQ(one(db(), QStringLiteral("select list(fsection) from ini")).toString(), QStringLiteral("c"));

    Transaction tr(nullptr, db());
    tr.SetTimeout(50);
    one(db(), QStringLiteral("insert into ini (fsection, ident) values ('t','t')"), {}, &tr);
    EXPECT_TRUE(tr.Active());
    QElapsedTimer t;
    t.start();
    // Keeps the Qt event loop turning while waiting, with a five second bound so a missed timeout
    // fails the test instead of hanging it.
    while (tr.Active() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(tr.Active());
    // Read through the second attachment: the row is visible there, so the timeout committed the
    // work and did not roll it back.
    EXPECT_EQ(one(Other(), QStringLiteral("select count(*) from ini where fsection = 't'")).toInt(), 1);
}

TEST_F(data_Fb, AttachmentFactsAndFailedLoginsKeepThePasswordOut)
{
    qint64 id = db()->AttachmentID();
    EXPECT_GT(id, 0);
    // The server's own view of the connection number must agree with the one the layer reports.
    EXPECT_EQ(one(db(), QStringLiteral("select current_connection from rdb$database")).toInt64(), id);
    EXPECT_GE(db()->OdsMajor(), 12);

    Database bad;
    // The folder in this path is missing, so attaching fails while a recognisable password is set.
    // Both message() and what() are searched for it, since either may end up in a log.
    bad.DatabaseName = QDir(testdb::Folder()).filePath(QStringLiteral("missing/none.fdb"));
    bad.Password = QStringLiteral("Geheim123");
    try {
        bad.Attach();
        FAIL() << "attached to a missing file";
    } catch (const EFbError &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("Geheim123")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("Geheim123")));
        EXPECT_NE(e.gdsCode(), 0);
    }
}

TEST_F(data_Fb, ConnectionLossIsReportedOnce)
{
    Database *other = Other();
    int lost = 0;
    other->OnConnectionLost = [&](Database *) { ++lost; };
    qint64 otherId = other->AttachmentID();
    // Deleting a row from mon$attachments tells Firebird to shut that connection down. The helper
    // commits, which puts the request into effect.
    one(db(), QStringLiteral("delete from mon$attachments where mon$attachment_id = :id"), {otherId});
    try {
        one(other, QStringLiteral("select 1 from rdb$database"));
        FAIL() << "the cut attachment still works";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().toUpper().contains(QStringLiteral("CONNECTION SHUTDOWN"))) << e.message().toStdString();
    }
    // A second failure on the dead connection still throws, but the callback must not run again,
    // so the counter stays at one.
    EXPECT_THROW(one(other, QStringLiteral("select 1 from rdb$database")), EFbError);
    EXPECT_EQ(lost, 1);
}

TEST_F(data_Fb, EventsReachTheListenerOncePerCommit)
{
    QStringList got;
    db()->RegisterEvents({QStringLiteral("TEST_EVENT"), QStringLiteral("OTHER")},
                         [&](const QString &name, int count) { got << QStringLiteral("%1:%2").arg(name).arg(count); });
    // Waits up to five seconds for n deliveries, then keeps pumping for another 200 ms so that a
    // surplus delivery would be caught too. With n = 0 only the settling part runs.
    auto pump = [&](int n) {
        QElapsedTimer t;
        t.start();
        while (got.size() < n && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    pump(0); // the initial delivery carries no event
    EXPECT_TRUE(got.isEmpty());
    Database *other = Other();
    const QString post = QStringLiteral("execute block as begin post_event 'TEST_EVENT'; end");
    execSql(other, post);
    pump(1);
    EXPECT_EQ(got, QStringList({QStringLiteral("TEST_EVENT:1")}));
    execSql(other, post);
    pump(2);
    // The second entry again says 1, so the count covers the events since the last delivery and
    // not a running total.
    EXPECT_EQ(got, QStringList({QStringLiteral("TEST_EVENT:1"), QStringLiteral("TEST_EVENT:1")}));
    // The callback refers to the local list, so it must be unregistered before that list goes out
    // of scope.
    db()->UnregisterEvents();
}

TEST_F(data_Fb, TraceHookSeesStatementsAndValues)
{
    std::vector<std::pair<QString, std::vector<Variant>>> seen;
    SetTraceHook([&](const QString &sql, const std::vector<Variant> &p) { seen.push_back({sql, p}); });
    one(db(), QStringLiteral("select cast(:x as varchar(5)) from rdb$database"), {QStringLiteral("v")});
    // Removed before the assertions, because a failing ASSERT returns early and would leave the
    // hook pointing at a destroyed vector.
    SetTraceHook(nullptr);
    // Exactly one call is expected, so starting and committing the transaction are not reported.
    // The text is the original with :x, not the rewritten form with a question mark.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, QStringLiteral("select cast(:x as varchar(5)) from rdb$database"));
    ASSERT_EQ(seen[0].second.size(), 1u);
    EXPECT_EQ(seen[0].second[0].toString(), QStringLiteral("v"));
}

// ---------------------------------------------------------------------------------------------
// Script runner

TEST(data, ScriptSplitterHonoursTerminatorsCommentsAndStrings)
{
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "create table a (x int);\n"
        "/* block; comment */ insert into a values (1);\n"
        "SET TERM ^ ;\n"
        "create trigger a_bi for a before insert as\n"
        "begin\n"
        "  new.x = new.x + 1; -- ;\n"
        "end^\n"
        "insert into a values (length('^;'))^\n"
        "set term ; ^\n"
        "commit;\n");
    auto st = SplitScript(script);
    // SET TERM lines steer the splitter and are not returned, leaving five statements. Inside the
    // trigger the semicolons belong to the body, because the terminator is ^ at that point.
    ASSERT_EQ(st.size(), 5u);
    EXPECT_EQ(st[0].Text, QStringLiteral("create table a (x int)"));
    EXPECT_EQ(st[0].Line, 2);
    EXPECT_EQ(st[1].Text, QStringLiteral("insert into a values (1)"));
    EXPECT_EQ(st[1].Line, 3);
    EXPECT_TRUE(st[2].Text.startsWith(QStringLiteral("create trigger")));
    EXPECT_TRUE(st[2].Text.endsWith(QStringLiteral("end")));
    EXPECT_EQ(st[2].Line, 5);
    // Both terminator characters stand inside a string literal and must not split the statement.
    EXPECT_EQ(st[3].Text, QStringLiteral("insert into a values (length('^;'))"));
    EXPECT_EQ(st[4].Text, QStringLiteral("commit"));
    EXPECT_EQ(st[4].Line, 11);
}

// After SET TERM the terminator that ended it is skipped by its own length, whether the new one
// is longer or shorter: nothing of it is left on the next statement, nothing after it is eaten.
TEST(data, ScriptSplitterSkipsTheOldTerminatorByItsOwnLength)
{
    // The terminator grows from one character to two and shrinks back. The last line has no break
    // after ^^: skipping just one character, the length of the new terminator, would leave
    // "^select 5".
    const QString script = QStringLiteral("SET TERM !! ;\n"
                                          "select 1 from rdb$database !!\n"
                                          "SET TERM ; !!\n"
                                          "select 2 from rdb$database;\n"
                                          "SET TERM ^^ ;\n"
                                          "select 3 from rdb$database ^^\n"
                                          "select 4 from\n"
                                          "  rdb$database ^^\n"
                                          "SET TERM ; ^^select 5 from rdb$database;");
    const std::vector<ScriptStatement> st = SplitScript(script);
    const std::vector<std::pair<QString, int>> expected = {{QStringLiteral("select 1 from rdb$database"), 2},
                                                           {QStringLiteral("select 2 from rdb$database"), 4},
                                                           {QStringLiteral("select 3 from rdb$database"), 6},
                                                           {QStringLiteral("select 4 from\n  rdb$database"), 7},
                                                           {QStringLiteral("select 5 from rdb$database"), 9}};
    ASSERT_EQ(st.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(st[k].Text, expected[k].first);
        EXPECT_EQ(st[k].Line, expected[k].second);
    }
}

TEST_F(data_Fb, ScriptRunnerRunsTriggersAndStopsAtTheFirstFailure)
{
    // One runner executes both scripts, so the second run also shows that it can be used again
    // after a success.
    ScriptRunner r(db());
    r.Run(QStringLiteral(
              "create table s_a (x int, t varchar(10)); -- ddl is committed at once\n"
              "SET TERM ^ ;\n"
              "create trigger s_a_bi for s_a before insert as\n"
              "begin\n"
              "  new.x = new.x + 1; /* ; */\n"
              "end^\n"
              "SET TERM ; ^\n"
              "insert into s_a values (1, 'a^b;c');\n"),
          QStringLiteral("ok.sql"));
    // The trigger raises 1 to 2 before the row is stored, and the ^ and ; inside the string arrive
    // intact.
    EXPECT_EQ(one(db(), QStringLiteral("select x || t from s_a")).toString(), QStringLiteral("2a^b;c"));

    try {
        r.Run(QStringLiteral("insert into s_a values (5, 'one');\n"
                             "\n"
                             "insert into s_a values (6, 'two');\n"
                             "insert into s_a_missing values (7);\n"
                             "insert into s_a values (8, 'four');\n"),
              QStringLiteral("bad.sql"));
        FAIL() << "the wrong statement passed";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("bad.sql"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("строка 4"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("insert into s_a_missing"))) << e.message().toStdString();
    }
    // Nothing of the failed run stays: it was not committed.
    EXPECT_EQ(one(db(), QStringLiteral("select count(*) from s_a")).toInt(), 1);
}
