// The fib:: and uib:: helpers against embedded databases made by the fixture.
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "PreparedSQL.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "ThrowsWithText.h"

#include <QCoreApplication>

using namespace fb;

// Runs the database helpers against a real Firebird database and checks both their results and the
// state they leave transactions and connections in. Fixture tests work on db() and use Other(), a
// second attachment, to see what has really been committed. Helpers whose names end in DB take a
// database; the other query helpers take a transaction, and whether that is already active decides
// who ends it. Later tests move from single queries to metadata, attachments, context variables,
// the statement cache and datasets.
class data_Helpers : public DbTest
{
protected:
    // Takes the database and not a transaction, so the work is committed on return and other
    // transactions in the test can see it.
    void exec(const QString &sql) { fib::FibExecSQLDB(sql, {}, db()); }
    // The connection is a parameter so that one count can be asked from the writing side or from
    // another attachment. A count gives one row even for an empty table, so the conversion has a
    // value to work on.
    int count(Database *on, const QString &table)
    {
        return fib::FIBQueryValueDB(QStringLiteral("select count(*) from ") + table, {}, on).toInt();
    }
};

// The shape of the result follows the query: one column gives a plain value, several give an
// array, and no row or no result set gives null. The transaction is inactive at each call, so the
// helper starts and ends it itself.
TEST_F(data_Helpers, QueryValueGivesCountRowArrayOrNull)
{
    exec(QStringLiteral("insert into ini (fsection, ident, fvalue) values ('S', 'K', 'V')"));
    Transaction tr(nullptr, db());
    fib::SetFibTransactionParams(&tr, true, false);
    EXPECT_TRUE(fib::FIBQueryValue(QStringLiteral("select count(*) from ini"), {}, &tr).toInt64() == 1);
    Variant two = fib::FIBQueryValue(QStringLiteral("select fsection, ident from ini"), {}, &tr);
    ASSERT_TRUE(two.isArray());
    // Bounds are zero-based: two columns give a high bound of 1.
    EXPECT_EQ(two.highBound(), 1);
    EXPECT_EQ(two[0].toString(), QStringLiteral("S"));
    EXPECT_EQ(two[1].toString(), QStringLiteral("K"));
    EXPECT_TRUE(fib::FIBQueryValue(QStringLiteral("update ini set fvalue = ?"), {QStringLiteral("W")}, &tr).isNull());
    EXPECT_TRUE(fib::FIBQueryValue(QStringLiteral("select fvalue from ini where id < 0"), {}, &tr).isNull());
    EXPECT_FALSE(tr.Active()) << "started and committed by the helper";
    // Read through the second attachment, which sees only committed data, so the update's commit
    // is proved and not just the inactive transaction.
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select fvalue from ini"), {}, Other()).toString(), QStringLiteral("W"));

    // Surplus values are ignored; Null and Empty are SQL NULL.
    EXPECT_TRUE(fib::FIBQueryValue(QStringLiteral("select count(*) from ini where fvalue = ?"), {QStringLiteral("W"), 5}, &tr)
                    .toInt64() == 1);
    // The cast gives the parameter a type the engine can describe when preparing. The empty
    // Variant arrives as NULL, so coalesce yields -1.
    EXPECT_TRUE(fib::FIBQueryValue(QStringLiteral("select coalesce(cast(? as integer), -1) from rdb$database"), {Variant()}, &tr)
                    .identical(Variant(-1)));
}

// The opposite case to a helper-started transaction: this one is active on entry, so no helper may
// commit or roll it back. Both families run in it one after another, and a single commit or
// rollback inside any of them would break the later counts.
TEST_F(data_Helpers, HelpersLeaveTheCallersTransactionAsFound)
{
    Transaction tr(nullptr, db());
    fib::SetFibTransactionParams(&tr, true, false);
    tr.StartTransaction();
    fib::FIBQueryValue(QStringLiteral("insert into ini (fsection, ident) values ('A', '1')"), {}, &tr);
    fib::FibExecSQLTr(QStringLiteral("insert into ini (fsection, ident) values ('A', '2')"), {}, &tr);
    // This form returns the fields of the first row, so a lone count gives one element, while the
    // Rows form below gives one element for each row.
    EXPECT_EQ(fib::FIBQueryValues(QStringLiteral("select count(*) from ini"), {}, &tr).size(), 1u);
    EXPECT_EQ(fib::FIBQueryValuesRows(QStringLiteral("select ident from ini order by ident"), {}, &tr).size(), 2u);
    EXPECT_TRUE(fib::FIBQueryValues2D(QStringLiteral("select * from ini"), {}, &tr).isArray());
    EXPECT_TRUE(uib::UIBQueryValue(QStringLiteral("select count(*) from ini"), {}, &tr).toInt64() == 2);
    // Two rows of four columns are in the table, but the size is 4 and not 8: only the first row
    // is taken.
    EXPECT_EQ(uib::UIBQueryValues(QStringLiteral("select * from ini"), {}, &tr).size(), 4u);
    EXPECT_EQ(uib::UIBQueryValuesRows(QStringLiteral("select id from ini"), {}, &tr).size(), 2u);
    EXPECT_TRUE(uib::UIBQueryValues2D(QStringLiteral("select id from ini"), {}, &tr).isArray());
    MemDataSet cds;
    uib::UIBReadQuery(&cds, QStringLiteral("select * from ini"), {}, &tr);
    // Loads into the dataset that was just filled. The count of 2 and not 4 below shows that a
    // load replaces the earlier rows.
    fib::FIBReadQuery(&cds, QStringLiteral("select * from ini"), {}, &tr);
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_TRUE(tr.Active());
    EXPECT_EQ(count(Other(), QStringLiteral("ini")), 0) << "nothing committed yet";
    tr.Commit();
    EXPECT_EQ(count(Other(), QStringLiteral("ini")), 2);
}

// When the helper started the transaction, it must also end it on failure, or the caller would be
// left with an active transaction it never opened.
TEST_F(data_Helpers, AFailureInAStartedTransactionRollsItBack)
{
    Transaction tr(nullptr, db());
    fib::SetFibTransactionParams(&tr, true, false);
    // The inner select returns two rows where one value is wanted, so the engine accepts the
    // statement and fails while executing it.
    EXPECT_THROW(fib::FIBQueryValue(QStringLiteral("insert into ini (fsection, ident) values ('A', (select 1 from rdb$database "
                                                   "union all select 2 from rdb$database))"),
                                    {}, &tr),
                 EFbError);
    EXPECT_FALSE(tr.Active());
    // Here the failure comes earlier, at prepare, because the table does not exist. The
    // transaction must be closed on this path as well.
    EXPECT_THROW(uib::UIBExecSQLTr(QStringLiteral("insert into no_such_table values (1)"), {}, &tr), EFbError);
    EXPECT_FALSE(tr.Active());
    EXPECT_EQ(count(db(), QStringLiteral("ini")), 0);
}

TEST_F(data_Helpers, EmptyResultsAndArrayShapes)
{
    EXPECT_TRUE(fib::FIBQueryValuesDB(QStringLiteral("select * from ini"), {}, db()).empty());
    // With no rows the two-dimensional forms give null and not an array of zero rows, so a caller
    // must test for null before asking for bounds. The flat form above gives an empty list.
    EXPECT_TRUE(fib::FIBQueryValues2DDB(QStringLiteral("select * from ini"), {}, db()).isNull());
    EXPECT_TRUE(uib::UIBQueryValues2DDB(QStringLiteral("select * from ini"), {}, db()).isNull());
    EXPECT_TRUE(uib::UIBQueryValueDB(QStringLiteral("select id from ini"), {}, db()).isNull());

    EXPECT_TRUE(uib::UIBExecSQL(QStringLiteral("insert into ini (fsection, ident) values ('A', 'B')"), {}, db()).isNull());
    // RETURNING makes the insert yield a value, which comes back as a 64-bit integer; the same
    // insert without it gives null.
    Variant id = uib::UIBExecSQL(QStringLiteral("insert into ini (fsection, ident) values ('A', 'C') returning id"), {}, db());
    EXPECT_EQ(id.type(), Variant::Int64);
    EXPECT_EQ(id.toInt64(), fib::FIBQueryValueDB(QStringLiteral("select max(id) from ini"), {}, db()).toInt64());

    // The array is indexed by column first and row second. Three columns give a first bound of 2
    // and two rows a second bound of 1, so at(2, 1) is the ident of the second row, C.
    Variant a = uib::UIBQueryValues2DDB(QStringLiteral("select id, fsection, ident from ini order by ident"), {}, db());
    ASSERT_EQ(a.dimCount(), 2);
    EXPECT_EQ(a.highBound(1), 2);
    EXPECT_EQ(a.highBound(2), 1);
    EXPECT_EQ(a.at(2, 0).toString(), QStringLiteral("B"));
    EXPECT_EQ(a.at(2, 1).toString(), QStringLiteral("C"));
    // The dataset forms of the second connection attach their database first.
    Database later;
    // Only the file name is set and nothing connects the database here. The helper has to connect
    // it through the transaction's default database; afterwards the connection stays open while
    // the transaction is ended.
    later.DatabaseName = path();
    Transaction onLater(nullptr, &later);
    EXPECT_EQ(uib::UIBQueryValues(QStringLiteral("select count(*) from ini"), {}, &onLater)[0].toInt(), 2);
    EXPECT_TRUE(later.Connected());
    EXPECT_FALSE(onLater.Active());

    // With a single column each element is the value itself, not a one-element array. Descending
    // order puts C first.
    fb::VarArr rows = fib::FIBQueryValuesRowsDB(QStringLiteral("select ident from ini order by ident desc"), {}, db());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].toString(), QStringLiteral("C"));
}

// Two mappings are checked: the one that gives copied datasets their field types, which both
// helper families must share, and the separate one that turns table metadata into type names. They
// differ for some columns, so one cannot stand in for the other.
TEST_F(data_Helpers, BothCopiesIntoAClientDatasetUseTheTypeTable)
{
    exec(QStringLiteral("create table t (a numeric(15,2), b bigint, c double precision, d varchar(5), e boolean, "
                        "f integer, g smallint, h numeric(18,6), i blob sub_type text, j date, k timestamp)"));
    fib::FibExecSQLDB(QStringLiteral("insert into t values (12.34, 5, 1.5, 'абвгд', true, 7, 8, 1.5, 'memo', '2024-04-18', "
                                     "'2024-04-18 10:00:00')"),
                      {}, db());
    // The size depends on the type: for A it is the scale, 2, and for D the length in characters,
    // 5, although its Cyrillic text takes more bytes. The scale also picks the type: numeric(15,2)
    // becomes BCD, while numeric(18,6) becomes a float.
    struct Expect
    {
        const char *name;
        ::DataType type;
        int size;
    };
    // A BIGINT of scale 0 is an exact 64-bit integer (a double would lose values beyond 2^53).
    const Expect expect[] = {{"A", ftBCD, 2},     {"B", ftLargeint, 0}, {"C", ftFloat, 0},   {"D", ftString, 5},
                             {"E", ftBoolean, 0}, {"F", ftInteger, 0}, {"G", ftSmallint, 0}, {"H", ftFloat, 0},
                             {"I", ftMemo, 8},    {"J", ftDate, 0},    {"K", ftDateTime, 0}};
    // Pass 0 copies through fib and pass 1 through uib, each with a new dataset and statement, so
    // the second cannot pass on fields left by the first. The pass number is printed on a
    // mismatch.
    for (int copy = 0; copy < 2; ++copy) {
        MemDataSet cds;
        std::unique_ptr<Statement> q(uib::NewUIBQueryDB(nullptr, db()));
        q->SetSQL(QStringLiteral("select * from t"));
        if (copy == 0)
            fib::CopyFibQueryToClientDataSet(&cds, q.get());
        else
            uib::UIBQueryToClientDataSet(&cds, q.get());
        ASSERT_EQ(cds.FieldCount(), 11);
        for (const Expect &e : expect) {
            Field *f = cds.FieldByName(QString::fromLatin1(e.name));
            EXPECT_EQ(f->DataType(), e.type) << copy << e.name;
            EXPECT_EQ(f->Size(), e.size) << copy << e.name;
        }
        EXPECT_EQ(cds.RecordCount(), 1);
        EXPECT_EQ(cds.FieldByName(QStringLiteral("D"))->AsString(), QStringLiteral("абвгд"));
        // The raw currency value counts ten-thousandths, so 12.34 is 123400.
        EXPECT_EQ(cds.FieldByName(QStringLiteral("A"))->AsCurrency().raw(), 123400);
        EXPECT_TRUE(cds.FieldByName(QStringLiteral("E"))->AsBoolean());
        EXPECT_DOUBLE_EQ(cds.FieldByName(QStringLiteral("J"))->AsDateTime(), dt::EncodeDate(2024, 4, 18));
    }

    fib::TableFieldARR fields = uib::UIBGetTableFields(db(), QStringLiteral("t"));
    ASSERT_EQ(fields.size(), 11u);
    // Column names are found whatever their case: the engine stores C, and the lookup asks for c.
    fib::TableFieldREC c = fib::FindTableField(fields, QStringLiteral("c"));
    EXPECT_EQ(c.DataType, ftLargeint);
    EXPECT_EQ(c.DataTypeName, QStringLiteral("bigint"));
    // The same numeric(15,2) column that a copied dataset shows as BCD is described here as a
    // double.
    fib::TableFieldREC a = fib::FindTableField(fields, QStringLiteral("A"));
    EXPECT_EQ(a.DataType, ftFloat);
    EXPECT_EQ(a.DataTypeName, QStringLiteral("double precision"));
    EXPECT_EQ(fib::FindTableField(fields, QStringLiteral("D")).DataTypeName, QStringLiteral("varchar(5)"));
    EXPECT_EQ(fib::FindTableField(fields, QStringLiteral("E")).DataTypeName, QStringLiteral("varchar(1000)"))
        << "BOOLEAN is no type name the mapping knows";
    EXPECT_EQ(fib::FindTableField(fields, QStringLiteral("K")).DataTypeName, QStringLiteral("timestamp"));
    EXPECT_EQ(fib::FindTableField(fields, QStringLiteral("I")).DataTypeName, QStringLiteral("BLOB"));
    // A missing field raises nothing; the record comes back with an empty FieldName, which the
    // caller has to test.
    EXPECT_TRUE(fib::FindTableField(fields, QStringLiteral("nope")).FieldName.isEmpty());
    EXPECT_TRUE(fib::TableFieldExists(fields, QStringLiteral("b")));
    fib::TableFieldREC one;
    // The single-field form reports success in its result and fills the record passed to it.
    EXPECT_TRUE(uib::UIBGetTableField(db(), QStringLiteral("T"), QStringLiteral("d"), one));
    EXPECT_EQ(one.CharacterLength, 5);
    EXPECT_TRUE(uib::UIBGetTableFields(db(), QStringLiteral("no_such")).empty());
    EXPECT_TRUE(uib::UIBTableExists(db(), QStringLiteral("t")));
    EXPECT_FALSE(uib::UIBTableExists(db(), QStringLiteral("no_such")));
}

// Builds select lists from metadata, giving each field an alias made of its name and a postfix so
// that joined tables do not clash. The uib form returns upper-case text, while the fib form writes
// to an output parameter and keeps the case of the caller's alias and postfix.
TEST_F(data_Helpers, FieldsSqlOfTablesAndProcedures)
{
    exec(QStringLiteral("create table t_meta (id bigint, name varchar(10))"));
    // No postfix is given, so the table alias g serves as one.
    EXPECT_EQ(uib::GetFieldsSQL(db(), QStringLiteral("T_META"), {}, {}, QStringLiteral("g")),
              QStringLiteral("G.ID AS ID_G,G.NAME AS NAME_G"));
    QString text;
    fib::GetFieldsSQL(db(), QStringLiteral("T_META"), text, false, QStringLiteral("g"), QStringLiteral("gd"));
    EXPECT_EQ(text, QStringLiteral("g.ID as ID_gd,g.NAME as NAME_gd"));
    fib::GetFieldsSQL(db(), QStringLiteral("T_META"), text, true, QStringLiteral("g"), QStringLiteral("gd"));
    EXPECT_EQ(text, QStringLiteral("g.\"ID\" as \"ID_gd\",g.\"NAME\" as \"NAME_gd\""));
    EXPECT_EQ(uib::GetFieldsSQL(db(), QStringLiteral("T_META"), {}, {}, QStringLiteral("g"), QString(), true),
              QStringLiteral("G.\"ID\" AS \"ID_G\",G.\"NAME\" AS \"NAME_G\""));
    // A postfix that starts with a digit turns the field aliases off, leaving bare qualified
    // names.
    fib::GetFieldsSQL(db(), QStringLiteral("T_META"), text, false, QStringLiteral("g"), QStringLiteral("1x"));
    EXPECT_EQ(text, QStringLiteral("g.ID,g.NAME"));
    EXPECT_EQ(uib::GetFieldsSQL(db(), QStringLiteral("T_META"), {}, {}, QStringLiteral("g"), QStringLiteral("2g")),
              QStringLiteral("G.ID,G.NAME"));
    // The exclusion list counts only with a field list.
    fib::GetFieldsSQL(db(), QStringLiteral("T_META"), text, false, QStringLiteral("g"), QString(), {}, {QStringLiteral("id")});
    EXPECT_EQ(text, QStringLiteral("g.ID as ID_g,g.NAME as NAME_g"));
    // With a field list the exclusions apply, and without regard to case: id is asked for, ID is
    // excluded, and only NAME remains.
    fib::GetFieldsSQL(db(), QStringLiteral("T_META"), text, false, QStringLiteral("g"), QString(),
                      {QStringLiteral("id"), QStringLiteral("name")}, {QStringLiteral("ID")});
    EXPECT_EQ(text, QStringLiteral("g.NAME as NAME_g"));
    EXPECT_EQ(uib::GetFieldsSQL(db(), QStringLiteral("T_META"), {QStringLiteral("name")}, {}, QStringLiteral("g")),
              QStringLiteral("G.NAME AS NAME_G"));

    // Firebird 3 names have at most 31 characters: a 30-character name with its postfix is cut.
    exec(QStringLiteral("create table t_long (a_field_name_of_thirty_chars_x integer)"));
    // The 30-character name with _pf would have 33 characters. Cut to 31, it keeps only the
    // underscore of the postfix.
    fib::GetFieldsSQL(db(), QStringLiteral("T_LONG"), text, false, QStringLiteral("x"), QStringLiteral("pf"));
    EXPECT_EQ(text, QStringLiteral("x.A_FIELD_NAME_OF_THIRTY_CHARS_X as A_FIELD_NAME_OF_THIRTY_CHARS_X_"));
    // The quotes do not count towards the 31 characters, so the cut falls at the same place.
    EXPECT_EQ(uib::GetFieldsSQL(db(), QStringLiteral("T_LONG"), {}, {}, QStringLiteral("x"), QStringLiteral("pf"), true),
              QStringLiteral("X.\"A_FIELD_NAME_OF_THIRTY_CHARS_X\" AS \"A_FIELD_NAME_OF_THIRTY_CHARS_X_\""));

    try {
        fib::GetFieldsSQL(db(), QString(), text);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("В функции GetFieldsSQL не указан параметр SourceName"));
    }
    EXPECT_TRUE(ThrowsWithText([&] { uib::GetFieldsSQL(db(), QString()); }, QStringLiteral("В функции GetFieldsSQL не указан параметр SourceName")));
    // The alias goes into the SQL text as it is, so one that is not a plain name must be refused
    // with an exception. The table is looked up afterwards to show that the second statement never
    // ran.
    EXPECT_THROW(fib::GetFieldsSQL(db(), QStringLiteral("T_META"), text, false, QStringLiteral("g; drop table t_meta")),
                 EDatabaseError);
    EXPECT_THROW(uib::GetFieldsSQL(db(), QStringLiteral("T_META"), {}, {}, QStringLiteral("g; drop table t_meta")),
                 EDatabaseError);
    EXPECT_TRUE(uib::UIBTableExists(db(), QStringLiteral("T_META")));

    // The outputs are declared with zeta before alpha, so the lists below show declaration order
    // and not alphabetical order.
    exec(QStringLiteral("create procedure p_sel (x integer) returns (zeta integer, alpha varchar(5)) as "
                        "begin zeta = x; alpha = 'a'; suspend; end"));
    EXPECT_TRUE(fib::ProcedureExists(db(), QStringLiteral("p_sel")));
    EXPECT_FALSE(uib::UIBProcedureExists(db(), QStringLiteral("t_meta")));
    fib::GetFieldsSQL(db(), QStringLiteral("P_SEL"), text, false, QStringLiteral("p"), QStringLiteral("q"));
    EXPECT_EQ(text, QStringLiteral("p.ZETA as ZETA_q,p.ALPHA as ALPHA_q"));
    fib::ProcParamsARR in;
    // The flag selects the direction: true reads the input parameters, false the outputs.
    uib::UIBGetProcedureParams(db(), QStringLiteral("p_sel"), true, in);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].Name, QStringLiteral("X"));
    EXPECT_EQ(in[0].DataTypeName, QStringLiteral("integer"));
    fib::ProcParamsARR out;
    fib::GetProcedureParams(db(), QStringLiteral("p_sel"), false, out);
    ASSERT_EQ(out.size(), 2u);
    // Five characters at four bytes each give 20, whereas the varchar(5) column of a table is
    // reported with its length in characters.
    EXPECT_EQ(out[1].DataTypeName, QStringLiteral("varchar(20)")) << "parameters keep the byte length";
}

// Pure string work, so it needs neither the fixture nor a database.
TEST(data, QualifyBracketedFieldsAndConnectStrings)
{
    struct Case
    {
        const char *select, *expr, *expected;
    };
    // A bracketed name found in the select list is replaced by its expression, as GNAME becomes
    // g.NAME. One not found, such as PRICE, is prefixed with the alias of the main table, or with
    // the table name if it has no alias. Where FROM holds a subquery there is nothing to prefix,
    // so X stays bare. Text inside an SQL comment is not a field, so Z is treated as not found.
    const Case cases[] = {
        {"select g.NAME as GNAME from GOODS g", "[GNAME]+[PRICE]", "(g.NAME)+(g.PRICE)"},
        {"select g.NAME GNAME, (select max(x) from y) as P from GOODS as g where 1=1", "[gname]*[P]", "(g.NAME)*(g.P)"},
        {"select NAME, a.b as C from GOODS", "[NAME]-[C]", "(GOODS.NAME)-(a.b)"},
        {"select 1 from (select 1 from rdb$database)", "[X]", "(X)"},
        {"select g.qty * 2 as Q /* , x as Z */ from GOODS g join t on 1=1", "[Q]+[Z]", "(g.qty * 2)+(g.Z)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fib::QualifyBracketedFields(QString::fromUtf8(c.select), QString::fromUtf8(c.expr)),
                  QString::fromUtf8(c.expected))
            << c.select;

    // Relative database file names are resolved against the program's own directory, not the
    // current one.
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    EXPECT_EQ(fib::MakeConnectString(QStringLiteral("srv"), QStringLiteral("3050"), QStringLiteral("base.fdb")),
              QStringLiteral("srv/3050:") + dir + QStringLiteral("base.fdb"));
    EXPECT_EQ(fib::MakeConnectString(QString(), QString(), QStringLiteral("base.fdb")), dir + QStringLiteral("base.fdb"));
    EXPECT_EQ(fib::MakeConnectString(QStringLiteral("srv"), QString(), QStringLiteral("/x/b.fdb")), QStringLiteral("srv:/x/b.fdb"));
    // A name without the extension is taken as a server alias and left alone, while .FDB in either
    // case marks a file and gets the directory.
    EXPECT_EQ(fib::ExpandDatabaseFileName(QStringLiteral("alias")), QStringLiteral("alias"));
    EXPECT_EQ(fib::ExpandDatabaseFileName(QStringLiteral("B.FDB")), dir + QStringLiteral("B.FDB"));
}

// The count leaves out the asking connection, so it starts at 0 and rises to 1 with the second
// attachment.
TEST_F(data_Helpers, AttachmentsAreCountedAndCut)
{
    EXPECT_EQ(fib::OtherAttachmentsCount(db()), 0);
    Database *other = Other();
    EXPECT_EQ(fib::OtherAttachmentsCount(db()), 1);
    fib::DeleteAttachments(db(), false);
    // The client object is not told of the cut; it finds out on its next query, where the engine
    // reports the shutdown.
    try {
        fib::FIBQueryValueDB(QStringLiteral("select 1 from rdb$database"), {}, other);
        FAIL() << "the cut attachment still works";
    } catch (const EFbError &e) {
        EXPECT_TRUE(e.message().toUpper().contains(QStringLiteral("CONNECTION SHUTDOWN"))) << e.message().toStdString();
    }
    EXPECT_EQ(fib::OtherAttachmentsCount(db()), 0);

    Database *third = Other();
    try {
        // An empty list is refused and not read as "all connections".
        uib::FreeConnections(db(), {});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Массив пуст в процедуре FreeConnections!"));
    }
    // Attachments are named by the engine's id, so exactly the chosen one is cut.
    uib::FreeConnections(db(), {third->AttachmentID()});
    EXPECT_THROW(fib::FIBQueryValueDB(QStringLiteral("select 1 from rdb$database"), {}, third), EFbError);
}

// The same session variable is written through different component kinds and read back by SQL on
// the same connection. Each write uses a new number, so a call that did nothing would show the
// previous one.
TEST_F(data_Helpers, ContextVariablesThroughEveryComponent)
{
    const QString get = QStringLiteral("select rdb$get_context('USER_SESSION', 'ID_DB_USERS') from rdb$database");
    uib::SetContextVariable(db(), uib::csSession, QStringLiteral("ID_DB_USERS"), QStringLiteral("17"));
    EXPECT_EQ(uib::GetContextVariable(db(), uib::csSession, QStringLiteral("ID_DB_USERS")).toString(), QStringLiteral("17"));
    EXPECT_EQ(fib::FIBQueryValueDB(get, {}, db()).toString(), QStringLiteral("17"));
    // Setting an empty string clears the variable: it reads back as null, not as empty text.
    uib::SetContextVariable(db(), uib::csSession, QStringLiteral("ID_DB_USERS"), QString());
    EXPECT_TRUE(uib::GetContextVariable(db(), uib::csSession, QStringLiteral("ID_DB_USERS")).isNull());

    ibx::SetContextVariable(db(), 1, QStringLiteral("ID_DB_USERS"), QStringLiteral("18"));
    EXPECT_EQ(fib::FIBQueryValueDB(get, {}, db()).toString(), QStringLiteral("18"));
    Transaction tr(nullptr, db());
    // The helper starts and ends the transaction itself. The value survives because it belongs to
    // the session and not to the transaction.
    ibx::SetContextVariable(&tr, 1, QStringLiteral("ID_DB_USERS"), QStringLiteral("19"));
    EXPECT_FALSE(tr.Active());
    EXPECT_EQ(fib::FIBQueryValueDB(get, {}, db()).toString(), QStringLiteral("19"));
    QObject unrelated;
    // The ibx form silently ignores an object that is no database component, so the value stays
    // 19; the fib form below raises an exception for the same object.
    ibx::SetContextVariable(&unrelated, 1, QStringLiteral("ID_DB_USERS"), QStringLiteral("20"));
    EXPECT_EQ(fib::FIBQueryValueDB(get, {}, db()).toString(), QStringLiteral("19"));

    // A query without a database of its own uses its transaction's default database.
    Statement q(nullptr, &tr);
    fib::SetContextParams(&q, 1, QStringLiteral("ID_DB_USERS"), QStringLiteral("21"));
    EXPECT_EQ(fib::GetContextParams(&q, 1, QStringLiteral("ID_DB_USERS")).toString(), QStringLiteral("21"));
    EXPECT_EQ(uib::GetContextVariable(&q, uib::csSession, QStringLiteral("ID_DB_USERS")).toString(), QStringLiteral("21"));

    struct Bad
    {
        QObject *component;
        QString message;
    };
    // These three have neither a database nor a transaction to fall back on, so no connection can
    // be reached from them and each must give its own message.
    Statement lonely;
    Transaction noDb;
    fb::FbDataSet ds;
    const Bad bad[] = {
        {&noDb, QStringLiteral("Не указана база данных в переданном параметре типа TFibTransaction в процедуре SetContextParams")},
        {&lonely, QStringLiteral("Не указана база данных или транзакция в переданном параметре типа TFibQuery в процедуре SetContextParams")},
        {&ds, QStringLiteral("Не указана база данных или транзакция в переданном параметре типа TFibDataset в процедуре SetContextParams")},
        {&unrelated, QStringLiteral("Неизвестный тип компонента базы данных QObject в процедуре SetContextParams")},
        {nullptr, QStringLiteral("Не указан параметр компонента базы данных в процедуре SetContextParams")},
    };
    for (const Bad &b : bad) {
        try {
            fib::SetContextParams(b.component, 1, QStringLiteral("X"), QStringLiteral("1"));
            ADD_FAILURE() << b.message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), b.message);
        }
    }
    try {
        uib::GetContextVariable(&lonely, uib::csSession, QStringLiteral("X"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("В компоненте DBComponent(TUIBQuery) не указана транзакция или база (GetContextVariable)"));
    }
    EXPECT_EQ(fib::GetContextNameSpace(0), QStringLiteral("SYSTEM"));
    // A number outside the known ones falls back to the transaction namespace.
    EXPECT_EQ(fib::GetContextNameSpace(7), QStringLiteral("USER_TRANSACTION"));
}

TEST_F(data_Helpers, PreparedStatementCache)
{
    exec(QStringLiteral("insert into ini (fsection, ident, fvalue) values ('S', 'K', 'V')"));
    // These pointers are declared outside the block because they turn null when their object is
    // destroyed, which shows what the cache took with it.
    QPointer<Statement> kept;
    QPointer<Transaction> cacheTr;
    {
        uib::TUIBPreparedQ cache(nullptr, db());
        Statement *a = cache.Get(QStringLiteral("select fvalue from ini where ident = :k"));
        EXPECT_EQ(cache.Get(QStringLiteral("select fvalue from ini where ident = :k")), a);
        // The key is the exact SQL text: another letter case or an extra space makes a new entry,
        // hence three entries for one query.
        EXPECT_NE(cache.Get(QStringLiteral("SELECT fvalue from ini where ident = :k")), a);
        EXPECT_NE(cache.Get(QStringLiteral("select fvalue  from ini where ident = :k")), a);
        EXPECT_EQ(cache.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            // Closing with StayIn ends the cursor but keeps the transaction and the prepared
            // statement, so three executions need only one prepare.
            a->Close(EndAction::StayIn);
            a->SetParam(QStringLiteral("k"), QStringLiteral("K"));
            a->Execute();
            EXPECT_EQ(a->Value(0).toString(), QStringLiteral("V"));
            a->Close(EndAction::StayIn);
        }
        EXPECT_EQ(a->PrepareCount(), 1);
        EXPECT_TRUE(cache.TR()->Active());
        EXPECT_EQ(cache.TR()->Params, fib::TransactionParamLines(false, false, false));

        fb::FbDataSet *ds = nullptr;
        uib::TUIBPreparedDS dsCache(nullptr, db());
        ds = dsCache.Get(QStringLiteral("select ident from ini"));
        ds->Open();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("IDENT"))->AsString(), QStringLiteral("K"));
        ds->Close();
        EXPECT_TRUE(dsCache.TR()->Active()) << "closed with stay-in";
        kept = a;
        cacheTr = cache.TR();
    }
    // The cache owns its statements and its transaction, so pointers obtained from it must not be
    // used after it is gone.
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(cacheTr.isNull());

    uib::TUIBPreparedQ cache(nullptr, db());
    qint64 now = 1000;
    // The clock is replaced by a variable, so entry ages can be set without waiting.
    cache.TickCount = [&] { return now; };
    cache.Get(QStringLiteral("select 1 from rdb$database"));
    now = 5000;
    QPointer<Statement> young = cache.Get(QStringLiteral("select 2 from rdb$database"));
    // Asking again at 5000 returns the entry made at 1000 and does not renew it.
    QPointer<Statement> old = cache.Get(QStringLiteral("select 1 from rdb$database"));
    cache.SetPreparedLiveInterval(3000);
    EXPECT_TRUE(cache.PurgeTimerActive());
    now = 6000;
    // Age counts from creation: the first entry is 5000 old, beyond the interval of 3000, and is
    // deleted although it was fetched 1000 ago. The second is 1000 old and stays. A statement held
    // across a purge can therefore vanish.
    cache.Purge();
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_TRUE(old.isNull());
    EXPECT_FALSE(young.isNull());
    // An interval of zero switches purging off and stops the timer.
    cache.SetPreparedLiveInterval(0);
    EXPECT_FALSE(cache.PurgeTimerActive());
}

TEST_F(data_Helpers, DatasetsOverTheCursor)
{
    for (int i = 0; i < 5; ++i)
        fib::FibExecSQLDB(QStringLiteral("insert into ini (fsection, ident, fvalue) values ('S', ?, ?)"),
                          {QString::number(i), i * 10}, db());
    std::unique_ptr<fb::FbDataSet> ds(fib::NewFibDataSetDB(nullptr, db(), false, false));
    // The values are stored as text, so the cast is what makes v an integer field. They are 0, 10,
    // 20, 30 and 40, which add up to 100.
    ds->SetSQL(QStringLiteral("select ident, cast(fvalue as integer) as v from ini where fsection = :s order by ident"));
    ds->Query().SetParam(QStringLiteral("s"), QStringLiteral("S"));
    ds->Open();
    int n = 0, sum = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ++n;
        sum += ds->FieldByName(QStringLiteral("v"))->AsInteger();
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(sum, 100);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("IDENT"))->DataType(), ftString);
    Transaction *tr = ds->GetTransaction();
    EXPECT_TRUE(tr->Active());
    ds->Close();
    EXPECT_FALSE(tr->Active()) << "the default end mode commits";

    std::unique_ptr<fb::FbDataSet> cur(fib::NewFibDataSetDB(nullptr, db(), false, false));
    cur->SetSQL(QStringLiteral("select count(*) from ini"));
    // Opens only the underlying query: the dataset itself stays inactive, and the value is read
    // from the query's cursor.
    fib::OpenFibDataSetCursor(cur.get());
    EXPECT_FALSE(cur->Active());
    EXPECT_EQ(cur->Query().Value(0).toInt(), 5);

    Transaction own(nullptr, db());
    fb::FbDataSet rb(nullptr, &own);
    // The end mode of the dataset decides the fate of the whole transaction, even one started by
    // the caller, so closing it also undoes the delete made outside the dataset.
    rb.OnClose = EndAction::Rollback;
    rb.Buffered = true;
    fib::SetFibTransactionParams(&own, true, false);
    own.StartTransaction();
    fib::FibExecSQLTr(QStringLiteral("delete from ini"), {}, &own);
    rb.SetSQL(QStringLiteral("select count(*) from ini"));
    rb.Open();
    // The dataset reads in the transaction that did the delete, so it sees an empty table before
    // anything is committed.
    EXPECT_EQ(rb.Fields(0)->AsInteger(), 0);
    rb.Close();
    EXPECT_FALSE(own.Active());
    EXPECT_EQ(count(db(), QStringLiteral("ini")), 5) << "the delete was rolled back with the dataset's close";
}
