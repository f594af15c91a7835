// The program's command line runs a script that writes fixed prices for a goods group in one
// transaction of its own, once over the UIB classes and once over the FIBPlus classes; a run
// that fails on its third row leaves nothing of that run, whether the script rolls back itself
// or has no handler at all.
#include "ProgramRun.h"

#include "DateTime.h"

#include <QDirIterator>

namespace {

// The job over the UIB classes; {ID} is the goods ID the insert takes, {HANDLER} wraps the loop.
const char *const UibScript = R"(var tr: TUIBTransaction; q, ins: TUIBQuery; n: Integer; id: Int64;
begin
  tr := DBCreateTransaction;
  q := DBCreateQuery1(nil, tr);
  q.SQL.Text := 'select id, code from goods where code starting with :prefix order by code';
  q.SetParamByNameAsString('PREFIX', '01');
  ins := DBCreateQuery1(nil, tr);
  ins.SQL.Text := 'insert into goods_fixed_prices (id_goods, fixedprice, firstdate) values (:g, :p, :d)';
  {TRY}
  q.Open;
  n := 0;
  while not q.Eof do
  begin
    n := n + 1;
    id := q.FieldByNameAsInt64('ID');
    {ID}
    ins.SetParamByNameAsInt64('G', id);
    ins.SetParamByNameAsCurrency('P', 100 + StrToInt(Copy(q.FieldByNameAsString('CODE'), 3, 5)) * 1.5);
    ins.SetParamByNameAsDateTime('D', Date);
    ins.ExecSQL;
    q.Next;
  end;
  {EXCEPT}
  tr.Commit;
end.
)";

// Carries the same {TRY}, {ID} and {EXCEPT} marks as the UIB text, so writeScript can fill either
// one. The transaction is started explicitly before the first query, a call the UIB text does not
// make.
const char *const FibScript = R"(var tr: TpFIBTransaction; q, ins: TpFIBQuery; n: Integer; id: Int64;
begin
  tr := DBCreateFibTransaction;
  q := DBCreateFibQuery1(nil, tr);
  q.SQL.Text := 'select id, code from goods where code starting with :prefix order by code';
  q.ParamByName('PREFIX').AsString := '01';
  ins := DBCreateFibQuery1(nil, tr);
  ins.SQL.Text := 'insert into goods_fixed_prices (id_goods, fixedprice, firstdate) values (:g, :p, :d)';
  tr.StartTransaction;
  {TRY}
  q.ExecQuery;
  n := 0;
  while not q.Eof do
  begin
    n := n + 1;
    id := q.FieldByName('ID').AsInt64;
    {ID}
    ins.ParamByName('G').AsInt64 := id;
    ins.ParamByName('P').AsCurrency := 100 + StrToInt(Copy(q.FieldByName('CODE').AsString, 3, 5)) * 1.5;
    ins.ParamByName('D').AsDate := Date;
    ins.ExecQuery;
    q.Next;
  end;
  {EXCEPT}
  tr.Commit;
end.
)";

class scripting_ProgramFixedPrices : public ::testing::Test
{
protected:
    ScriptProgramRun run;
    // IDs in the order of the inserts in SetUp. The test compares goods[i] with row i of prices(),
    // which sorts by id_goods, so the goods must be inserted in ascending code order and receive
    // ascending IDs.
    QList<qint64> goods;

    void SetUp() override
    {
        // A fatal assertion inside Prepare returns only from Prepare; the wrapper makes SetUp stop
        // as well instead of going on without a database.
        ASSERT_NO_FATAL_FAILURE(run.Prepare());
        auto att = testdb::Attach(run.db);
        // Four codes start with the prefix '01' that the scripts select. 02001 lies outside the
        // group and must get no price.
        for (const char *code : {"01001", "01002", "01010", "01020", "02001"})
            goods << uib::UIBExecSQLDB(QStringLiteral("insert into goods (code, name) values (:c, :n) returning id"),
                                       {QString::fromLatin1(code), QStringLiteral("Товар ") + QString::fromLatin1(code)},
                                       att.get(), true)
                         .toInt64();
        att->Detach();
    }
    // Fills the marks in a fresh copy of the script and overwrites the file of the previous run.
    // With failThird the third row gets goods ID -5, which the test expects the foreign key to
    // refuse after two inserts have succeeded. The handler rolls back and raises again; without
    // the raise the script would go on to tr.Commit and the error would not reach the program.
    void writeScript(const char *base, bool failThird, bool handler)
    {
        QString text = QString::fromUtf8(base);
        text.replace(QStringLiteral("{ID}"), failThird ? QStringLiteral("if n = 3 then id := -5;") : QString());
        text.replace(QStringLiteral("{TRY}"), handler ? QStringLiteral("try") : QString());
        text.replace(QStringLiteral("{EXCEPT}"), handler ? QStringLiteral("except tr.Rollback; raise; end;") : QString());
        run.WriteFile(QStringLiteral("fixed_prices.pas"), text.toUtf8());
    }
    // "id_goods;price;date" of every fixed price, read by isql-fb after the program ended.
    QStringList prices()
    {
        // Sorting by goods and then by price ID gives a fixed order, so two calls can be compared
        // as whole lists. Firebird casts a date to text as yyyy-mm-dd, the form Qt::ISODate gives.
        const QString out = testdb::Isql(run.db, QStringLiteral(
            "set heading off;\nselect id_goods || ';' || cast(fixedprice as varchar(20)) || ';' || cast(firstdate as varchar(10)) "
            "from goods_fixed_prices order by id_goods, id;\n"));
        QStringList rows;
        for (const QString &l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!l.trimmed().isEmpty())
                rows << l.trimmed();
        return rows;
    }
    // Joins every readable file under logs/, subfolders included. Latin-1 maps each byte to one
    // character, so ASCII text can be searched for whatever code page a log uses.
    QString allLogs()
    {
        QString text;
        QDirIterator it(run.dir.filePath(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromLatin1(f.readAll());
        }
        return text;
    }
};

// For each family a good run sets the baseline rows, two failing runs must leave exactly those
// rows, and the table is then emptied for the next family.
TEST_F(scripting_ProgramFixedPrices, OneJobOverBothFamiliesAndFailedRunsLeaveNothing)
{
    const struct
    {
        const char *family;
        const char *script;
    } families[] = {{"UIB", UibScript}, {"FIBPlus", FibScript}};
    for (const auto &f : families) {
        SCOPED_TRACE(f.family);
        // The date is taken before and after the run because the run may cross midnight; either
        // day is accepted below.
        const QString dayBefore = QDate::currentDate().toString(Qt::ISODate);
        ASSERT_NO_FATAL_FAILURE(writeScript(f.script, false, false));
        ASSERT_EQ(run.RunScripts({QStringLiteral("fixed_prices.pas")}), 0)
            << run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n')).toStdString();
        const QString dayAfter = QDate::currentDate().toString(Qt::ISODate);
        const QStringList rows = prices();
        // four goods of the group, each with the price the script computed and today's date
        ASSERT_EQ(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
        // The price is 100 plus 1.5 times the code from its third character on: 01001 gives 1 and
        // 101.5, 01002 gives 103, 01010 gives 115 and 01020 gives 130.
        const QStringList expected{QStringLiteral("101.5"), QStringLiteral("103.0"), QStringLiteral("115.0"), QStringLiteral("130.0")};
        for (int i = 0; i < 4; ++i) {
            const QStringList parts = rows[i].split(QLatin1Char(';'));
            ASSERT_EQ(parts.size(), 3);
            EXPECT_EQ(parts[0].toLongLong(), goods[i]);
            // Compared as numbers, so trailing zeros in the database's text do not matter.
            // Multiples of 0.5 are exact in a double, so plain equality holds.
            EXPECT_EQ(parts[1].toDouble(), expected[i].toDouble());
            EXPECT_TRUE(parts[2] == dayBefore || parts[2] == dayAfter) << parts[2].toStdString();
        }
        // failing on the third row: with the script's own rollback and without any handler
        for (bool handler : {true, false}) {
            SCOPED_TRACE(handler ? "handler" : "no handler");
            // Removes the log of the run before, so the message found below must come from this
            // run.
            QFile::remove(run.dir.filePath(QStringLiteral("logs/mainscript.log")));
            ASSERT_NO_FATAL_FAILURE(writeScript(f.script, true, handler));
            EXPECT_EQ(run.RunScripts({QStringLiteral("fixed_prices.pas")}), 1);
            const QString log = run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n'));
            EXPECT_TRUE(log.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive)) << log.toStdString();
            // Both sides count: the four committed rows must still be there, and the two inserts
            // made before the failure must not have been kept, or there would be six.
            EXPECT_EQ(prices(), rows);
        }
        auto att = testdb::Attach(run.db);
        // The next family expects exactly four rows, so the table has to be empty again.
        uib::UIBExecSQLDB(QStringLiteral("delete from goods_fixed_prices"), {}, att.get(), true);
        att->Detach();
    }
    // The password that Prepare stores for the admin user must not appear in any log left in the
    // folder.
    EXPECT_FALSE(allLogs().contains(QStringLiteral("Zx9-secret")));
}

} // namespace
