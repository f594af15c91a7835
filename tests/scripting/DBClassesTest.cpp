// The FIBPlus and UIB database classes of scripts against a real database: one table of cases
// each, every case a script whose expression must be True.
#include "DBScriptsFixture.h"

namespace {

// Runs small Pascal scripts through a script host and checks what the two families of query,
// transaction and dataset classes do with real rows. The first two tests hand RunCases a table; it
// gives each case a fresh host, and Eval builds one program from the shared variables, the shared
// setup, the case's own statements and its expression. Rows that Exec inserts are committed on the
// fixture's own attachment first, so the scripts' transactions can see them. The last test keeps
// one host across several CallFunction calls, because a query must stay open between two script
// procedures while the fixture's attachment looks at the table from outside.
class scripting_DBClasses : public DBScriptsFixture
{
protected:
    // The parts end up in different places: `what` names the case in a failure trace, `before`
    // runs after the shared setup, and `expr` becomes the right side of the assignment to R, so it
    // must be one expression without a closing semicolon.
    struct Case
    {
        const char *what;
        QString before; // statements
        QString expr;   // must be True
    };
    // Setup and variables are shared as text, not as objects: they are compiled anew for each
    // case, so a query or a counter of one case can't be seen by the next. Rows committed in the
    // database before the call do stay for the whole table.
    void RunCases(const QString &vars, const QString &setup, const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // Replacing the host frees the objects the previous script created and drops its
            // variables. A reused host would let a case find a query that is already open.
            host = std::make_unique<TMyFastScript>();
            // The newline keeps the case's statements apart from the setup. Eval puts both before
            // the assignment to R, so the expression sees the state they leave.
            const Variant r = Eval(c.expr, vars, setup + QLatin1Char('\n') + c.before);
            // An empty result counts as a failure of its own, so a script that never got as far as
            // assigning R can't pass; the host's error text then tells why.
            EXPECT_TRUE(!r.isEmpty() && r.toBool()) << host->ErrorMsg.toStdString();
        }
    }
};

TEST_F(scripting_DBClasses, FIBPlusClassesOverTheMainConnection)
{
    // One column for each kind of value under test. They all accept Null, so the time and date
    // case can leave B out and the blob case T and D, which is also why the blob is read back with
    // `b is not null`.
    Exec("create table T_KINDS (T TIME, D TIMESTAMP, B BLOB SUB_TYPE 0)");
    // The single goods row that the array cases and the dataset at the end look up by its code.
    Exec("insert into goods (code, name) values ('0100001', 'Анальгин')");
    const QString vars = QStringLiteral("var tr: TpFIBTransaction; q, q2: TpFIBQuery; s, s2: TMemoryStream; buf, back: string; i: Integer;");
    // Both queries are made on the same transaction, and the cases pass `tr` to FIBQueryValue too.
    // What q inserts can therefore be read by q2 or by the function without a commit.
    const QString setup = QStringLiteral("tr := DBCreateFibTransaction; q := DBCreateFibQuery1(nil, tr); q2 := DBCreateFibQuery1(nil, tr);");
    // Reading and writing dates differ: AsDate of 2024-05-17 10:30 still holds 10:30 when read,
    // while the same value written through AsDate is stored as 00:00. In the type code case the
    // answer follows the argument, not the column: the same NAME field says True for 496 and False
    // for 448. The blob case writes bytes 0 to 255 over and over, 390 full rounds and 160 bytes
    // more, so zero bytes and a length above 65,535 are both covered.
    RunCases(vars, setup,
             {
                 {"an empty result gives arrays of high bound -1", "",
                  "(VarArrayHighBound(FIBQueryValues('select 1 from rdb$database where 1 = 0', [], tr), 1) = -1) and "
                  "(VarArrayHighBound(FIBQueryValuesRows('select 1 from rdb$database where 1 = 0', [], tr), 1) = -1)"},
                 {"a single value as parameter list runs without parameters", "",
                  "FIBQueryValue('select count(*) from rdb$database', 5, tr) = 1"},
                 {"rows and 2-D arrays", "",
                  "(FIBQueryValuesRows('select code from goods', [], tr)[0] = '0100001') and "
                  "(FIBQueryValues('select code, name from goods where code = :c', ['0100001'], tr)[1] = 'Анальгин')"},
                 {"FindParam and FindField of an unknown name are nil",
                  "q.SQL.Text := 'select name from goods where code = :code';",
                  "(q.FindParam('NOPE') = nil) and (q.FindField('NOPE') = nil) and (q.FindParam('CODE') <> nil) and (q.ParamCount = 1)"},
                 {"AsDate and AsTime of a timestamp read the whole value",
                  "q.SQL.Text := 'select cast(''2024-05-17 10:30:00'' as timestamp) as ts from rdb$database'; q.ExecQuery;",
                  "(q.FieldByName('TS').AsDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0)) and "
                  "(q.FieldByName('TS').AsTime = q.FieldByName('TS').AsDateTime)"},
                 {"writing AsTime and AsDate stores the time or the date only",
                  "q.SQL.Text := 'insert into t_kinds (t, d) values (:t, :d)';\n"
                  "q.ParamByName('T').AsTime := EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);\n"
                  "q.ParamByName('D').AsDate := EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);\n"
                  "q.ExecQuery;",
                  "(FIBQueryValue('select cast(t as varchar(20)) from t_kinds', [], tr) = '10:30:00.0000') and "
                  "(FIBQueryValue('select cast(d as varchar(30)) from t_kinds', [], tr) = '2024-05-17 00:00:00.0000')"},
                 {"OldValue of a parameter is its value before the last assignment",
                  "q.SQL.Text := 'select name from goods where code = :code';\n"
                  "q.ParamByName('CODE').AsString := 'a'; q.ParamByName('CODE').AsString := 'b';",
                  "(q.ParamByName('CODE').OldValue = 'a') and (q.ParamByName('CODE').Value = 'b') and q.ParamByName('CODE').IsParam"},
                 {"TransactionID is the server's number of the transaction", "tr.StartTransaction;",
                  "(tr.TransactionID = FIBQueryValue('select current_transaction from rdb$database', [], tr)) and (tr.TransactionID > 0)"},
                 {"InTransaction is False after Commit", "tr.StartTransaction; tr.Commit;", "not tr.InTransaction"},
                 {"SQL type codes", "q.SQL.Text := 'select name from goods'; q.ExecQuery;",
                  "q.FieldByName('NAME').IsNumericType(496) and q.FieldByName('NAME').IsRealType(480) and "
                  "q.FieldByName('NAME').IsDateTimeType(510) and q.FieldByName('NAME').IsDateTimeType(511) and "
                  "not q.FieldByName('NAME').IsNumericType(448) and not q.FieldByName('NAME').IsRealType(496)"},
                 {"column names as the server describes them", "q.SQL.Text := 'select name as n from goods';",
                  "(q.FieldByName('N').SqlName = 'NAME') and (q.FieldByName('N').AliasName = 'N') and "
                  "(q.FieldByName('N').RelationName = 'GOODS') and (q.FieldByName('N').CharacterSet = 'UTF8')"},
                 {"100,000 bytes through a blob parameter and back",
                  "for i := 0 to 99999 do buf := buf + Chr(i mod 256);\n"
                  "s := TMemoryStream.Create; s.Write(buf, Length(buf));\n"
                  "q.SQL.Text := 'insert into t_kinds (b) values (:b)'; q.ParamByName('B').LoadFromStream(s); q.ExecQuery;\n"
                  "q2.SQL.Text := 'select b from t_kinds where b is not null'; q2.ExecQuery;\n"
                  "s2 := TMemoryStream.Create; q2.FieldByName('B').SaveToStream(s2);\n"
                  "s2.Position := 0; s2.Read(back, s2.Size);",
                  "(s2.Size = 100000) and (back = buf) and q2.FieldByName('B').IsBlob"},
                 {"Bof and Eof walk the result", "q.SQL.Text := 'select code from goods'; q.ExecQuery;",
                  "q.Bof and not q.Eof and (q.FieldCount = 1)"},
                 {"the macro members do nothing", "q.SQL.Text := 'select code from goods'; q.ExecQuery; q.FieldByName('CODE').SetDefMacroValue;",
                  "not q.FieldByName('CODE').IsDefMacroValue"},
             });

    // a FIBPlus dataset with a parameter, opened through the TDataSet members
    EXPECT_EQ(Eval("ds.FieldByName('NAME').AsString", "var ds: TpFIBDataSet;",
                   "ds := DBCreateFibDataSet; ds.SelectSQL.Text := 'select name from goods where code = :c';\n"
                   "ds.ParamByName('C').AsString := '0100001'; ds.Open;")
                  .toString(),
              QStringLiteral("Анальгин"));
}

TEST_F(scripting_DBClasses, UIBClassesOverTheSecondConnection)
{
    // Gives codes P1 to P5 with names Товар 1 to Товар 5. The cases filter on the prefix P, so the
    // count of 5 and the first and last codes are known in advance.
    for (int i = 1; i <= 5; ++i)
        Exec("insert into goods (code, name) values (:c, :n)", {QStringLiteral("P%1").arg(i), QStringLiteral("Товар %1").arg(i)});
    const QString vars = QStringLiteral("var q: TUIBQuery; i: Integer; n: Integer; ds: TUIBDataSet; b: Boolean;");
    const QString setup = QStringLiteral("q := DBCreateQuery(nil, True);");
    // The order by code fixes the position of each row, which the cases for Last, Prior and First
    // rely on. The doubled quotes are for the script's string literal.
    const QString five = QStringLiteral("q.SQL.Text := 'select code, name from goods where code starting with ''P'' order by code';");
    // Positions count from 0, so NAME as the second column gives 1, and a high bound of -1 means
    // no elements. Last stands on P5 with Eof still False, and two Prior calls from there reach
    // P3; Eof turns True when Next goes past the fifth row. After Open(False) the fields read as
    // Null while Eof is already False, so a loop that tests just Eof must call Next before it
    // reads.
    RunCases(vars, setup,
             {
                 {"TryGetFieldIndex gives the column's position", "q.SQL.Text := 'select id, name from goods';",
                  "not q.TryGetFieldIndex('NOPE', i) and q.TryGetFieldIndex('NAME', i) and (i = 1)"},
                 {"TryGetParamIndex gives the parameter's position", "q.SQL.Text := 'select id from goods where code = :c and name = :n';",
                  "not q.TryGetParamIndex('X', i) and q.TryGetParamIndex('N', i) and (i = 1) and (q.ParamCount = 2)"},
                 {"SetParamByNameAsInteger with Null sets 0, SetParamByNameIsNull sets Null",
                  "q.SQL.Text := 'select id from goods where id = :id and code = :c';\n"
                  "q.SetParamByNameAsInteger('ID', Null); q.SetParamByNameIsNull('C');",
                  "(q.ParamByNameAsInteger('ID') = 0) and not q.ParamByNameIsNull('ID') and q.ParamByNameIsNull('C') and "
                  "(q.ParamByNameAsString('C') = '')"},
                 {"UIBQueryValues of an empty result has size 0", "",
                  "VarArrayHighBound(UIBQueryValues('select 1 from rdb$database where 1 = 0', [], q.Transaction), 1) = -1"},
                 {"a walk over five rows", five + "q.Open; n := 0; while not q.Eof do begin n := n + 1; q.Next; end;",
                  "(n = 5) and q.Eof"},
                 {"Last, Prior and First move among the fetched rows", five + "q.Open; q.Last;",
                  "(q.FieldByNameAsString('CODE') = 'P5') and not q.Eof"},
                 {"Prior from the last row", five + "q.Open; q.Last; q.Prior; q.Prior;", "q.FieldByNameAsString('CODE') = 'P3'"},
                 {"First after a walk", five + "q.Open; q.Next; q.Next; q.First;", "(q.FieldByNameAsString('CODE') = 'P1') and q.Bof"},
                 {"Open(False) reads nothing until Next", five + "q.Open(False); b := q.FieldByNameIsNull('CODE') and not q.Eof; q.Next;",
                  "b and (q.FieldByNameAsString('CODE') = 'P1')"},
                 {"typed readers", five + "q.Open;",
                  "(q.FieldByNameAsVariant('NAME') = 'Товар 1') and not q.FieldByNameIsBlob('NAME') and (q.FieldCount = 2)"},
                 {"assigning FetchAll changes nothing, FetchBlobs does", "q.FetchAll := True;",
                  "not q.FetchBlobs and VarIsEmpty(q.FetchAll) and q.CachedFetch"},
                 {"FetchBlobs keeps what is assigned", "q.FetchBlobs := True;", "q.FetchBlobs"},
                 {"a dataset on the second connection", "ds := DBCreateDataSet; ds.SQL.Text := 'select count(*) as n from goods where code starting with :p';"
                  "ds.SetParamByNameAsString('P', 'P'); ds.Open;",
                  "ds.FieldByName('N').AsInteger = 5"},
             });
}

// Follows one uncommitted row through both ways of closing. Insert closes the query without a mode
// and must leave the transaction active; CloseWith then ends it with the mode given.
TEST_F(scripting_DBClasses, UIBCloseEndsTheTransactionAsTheModeSays)
{
    // The main block is empty, so this run just defines the two procedures. q is a global of the
    // script: it has to outlive Insert, since CloseWith closes that same query in a later call.
    RunScriptText(*host, "var q: TUIBQuery; R: Variant;\n"
                         "procedure Insert(const Code: string);\n"
                         "begin\n"
                         "  q := DBCreateQuery(nil, True);\n"
                         "  q.SQL.Text := 'insert into goods (code, name) values (:c, ''x'')';\n"
                         "  q.SetParamByNameAsString('C', Code);\n"
                         "  q.ExecSQL;\n"
                         "  q.Close;\n"
                         "  R := q.Transaction.InTransaction;\n"
                         "end;\n"
                         "procedure CloseWith(Mode: Integer);\n"
                         "begin\n"
                         "  q.Close(Mode);\n"
                         "end;\n"
                         "begin end.");
    // Each mode has its own code, so the row committed for C1 can't be counted for C2. Mode 2 must
    // leave one row and mode 4 none.
    const struct
    {
        const char *code;
        int mode;
        int rows;
    } cases[] = {{"C1", 2 /* etmCommit */, 1}, {"C2", 4 /* etmRollback */, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        host->CallFunction(QStringLiteral("Insert"), Variant::arrayOf({Variant(QString::fromLatin1(c.code))}));
        EXPECT_TRUE(host->GetVariable(QStringLiteral("R")).toBool()); // Close keeps the transaction
        // The count is taken on the fixture's attachment, which can't see uncommitted rows of
        // another one. Zero here shows that the plain Close did not commit; without this check the
        // commit case would pass even if it had.
        EXPECT_EQ(Value("select count(*) from goods where code = :c", {QString::fromLatin1(c.code)}).toInt(), 0);
        // Ends the transaction left open by Insert. The next round may then make a new query in q
        // without an old transaction still holding its row.
        host->CallFunction(QStringLiteral("CloseWith"), Variant::arrayOf({Variant(c.mode)}));
        EXPECT_EQ(Value("select count(*) from goods where code = :c", {QString::fromLatin1(c.code)}).toInt(), c.rows);
    }
    // TransactionID of a UIB transaction
    EXPECT_TRUE(Eval("(tr.TransactionID = UIBQueryValue('select current_transaction from rdb$database', [], tr)) and (tr.TransactionID > 0)",
                     "var tr: TUIBTransaction;", "tr := DBCreateTransaction; tr.StartTransaction;")
                    .toBool());
}

} // namespace
