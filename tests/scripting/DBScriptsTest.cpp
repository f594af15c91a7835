// The product's database functions for scripts against a real database through the host: the
// values equal the data module's own, script values reach SQL as parameters, objects belong to
// the script and keep their family, the settings variables, the module without a data module,
// notifications, index statistics, packed data and the registered names.
#include "DBScriptsFixture.h"
#include "StockService.h"
#include "RefLookups.h"
#include "NamedLocks.h"
#include "MarkService.h"
#include "DocNumbering.h"
#include "DBCatalog.h"

#include "DBMainScriptsUnit.h"
#include "ScriptRight.h"
#include "DbFilesStore.h"
#include "FBLoginModel.h"
#include "FbStatement.h"
#include "FsFibRTTIAdv.h"
#include "FsUibRTTIAdv.h"
#include "ScriptNames.h"
#include "fsObjects.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QDirIterator>
#include <QProcess>

namespace {

// Runs script texts in a host and compares what they give with the data module's C++ services,
// with rows read on the fixture's own attachment, or with isql's output once the connections are
// closed. The tests share the fixture's host, data module and program user, and several replace
// them halfway. The order then matters: the host goes before the data module, and a new host is
// made after the module is in its new state. Setup rows go through the separate attachment and are
// committed, so scripts and services see them at once.
class scripting_DBScripts : public DBScriptsFixture
{
protected:
    // For inserts ending in `returning id`: Exec gives back the returned value, and the row is
    // already committed, so the number can be used at once in other inserts and in scripts.
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    // Picks the hint alerts out of what the recording UI port has kept and returns their texts in
    // recorded order, so a test can ask whether a given message was shown.
    QStringList Hints() const
    {
        QStringList r;
        for (const UiRecord &u : ui->Records(UiRecord::PrepareHint))
            r << u.Text;
        return r;
    }
};

// A value as text, arrays element by element.
QString text(const Variant &v)
{
    // A single value is compared by its text alone, so callers that care about the type must check
    // it apart.
    if (!v.isArray())
        return v.toString();
    // Works through nested arrays by calling itself. A row of code and name becomes
    // [0100001|Анальгин], and an empty array becomes [], which keeps it different from an empty
    // string.
    QStringList parts;
    for (int i = 0; i < v.count(); ++i)
        parts << text(v.at(i));
    return QLatin1Char('[') + parts.join(QLatin1Char('|')) + QLatin1Char(']');
}

// Pairs a script expression with a C++ function for the expected value. The function is kept and
// called later, in the loop, so both sides are worked out one after the other on the same database
// state.
struct ForwardCase
{
    QString script;
    std::function<Variant()> cpp;
};

// Checks that a script function passes its arguments on and returns the service's answer unchanged
// in value and in type. The rows made first are chosen so that the lookups have both something to
// find and something to miss.
TEST_F(scripting_DBScripts, FunctionsGiveTheDataModulesValuesInTheirDeclaredTypes)
{
    const qint64 group = Id("insert into goods_groups (code, name) values ('01', 'Анальгетики') returning id");
    // The code begins with 01, the code of the group above, which gives the group lookups by code
    // a match; 9900001 in the table has no such group.
    const qint64 goods = Id("insert into goods (code, name) values ('0100001', 'Анальгин') returning id");
    // Links the item to the group by ID as well, for the filter cases that take the group's ID
    // rather than its code.
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)", {goods, group});
    // The storage gets no INN and no KPP. It serves as the organisation without values:
    // GetOrgParamValue must give an empty string for it and GetOrgAdvVal the default passed in.
    const qint64 storage = Id("insert into orgs (name, is_storage) values ('Склад', 1) returning id");
    const qint64 org = Id("insert into orgs (name, inn) values ('Поставщик', '7701234567') returning id");
    const qint64 invoice = Id("insert into in_invoices (date_doc, id_storage) values ('2024-05-01', :s) returning id", {storage});
    const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods) values (:i, :g) returning id", {invoice, goods});
    // Two marks on one row, which is why HasMarks of the row's ID is expected to be 2. The codes
    // differ just in their last three characters.
    for (const char *mark : {"0104600000000001215ABC", "0104600000000001215DEF"})
        Exec("insert into in_invoices_marks (id_in_invoices_rows, barcode) values (:r, :b)", {row, QString::fromLatin1(mark)});
    // A card flagged for marking, for the IsMarking case that must be True; the case with ID 123
    // compares with whatever the service says.
    const qint64 card = Id("insert into cards (ismarking) values (1) returning id");
    dm->RefLookups().Orgs.SetOrgAdvVal(org, QStringLiteral("KPP"), QStringLiteral("770101001"));
    DbFilesStore(dm->GetDB()).DBFileFromBytes(QStringLiteral("scripts\\probe.txt"), "строка", 0, ptNone);
    // The barcode is made by the service here and then looked up again by the scripts, so the
    // cases need no knowledge of how such a code is built.
    const QString invoiceCode = dm->RefLookups().Barcodes.GetBarcode(invoice, idtInInvoices);
    // The IDs come from the database and differ from run to run only in principle, but the script
    // texts need them as digits, so they are spliced in as strings.
    const QString G = QString::number(goods), S = QString::number(storage), O = QString::number(org);
    const DateTime day = dt::EncodeDate(2024, 5, 17);

    // Most expected values come from calling the service directly; a few are written out, such as
    // 2, True or an empty string, where the setup fixes the answer. The functions capture the
    // locals by reference, so the table must not outlive this test body. The last case reads
    // script_counter while it is still unset and must stay ahead of the SetDBGenerator call below.
    const std::vector<ForwardCase> cases = {
        {"DBQueryValue('select count(*) from goods where code starting with :c', ['01'])",
         [&] { return dm->QueryValue("select count(*) from goods where code starting with :c", {"01"}); }},
        {"DBQueryValue('select name from goods where id = :id', [" + G + "])",
         [&] { return dm->QueryValue("select name from goods where id = :id", {goods}); }},
        {"DBQueryValues('select code, name from goods where id = :id', [" + G + "])",
         [&] { return Variant::arrayOf(dm->QueryValues("select code, name from goods where id = :id", {goods})); }},
        {"GetGroupCodeFromCode('0100001')", [&] { return Variant(dm->RefLookups().Groups.GetGroupCodeFromCode("0100001")); }},
        {"GetGroupCodeFromCode('9900001')", [&] { return Variant(dm->RefLookups().Groups.GetGroupCodeFromCode("9900001")); }},
        {"GetGroupIDFromCode('0100001')", [&] { return Variant(dm->RefLookups().Groups.GetGroupIDFromCODE("0100001")); }},
        {"GetIDByBarcode('" + invoiceCode + "', idtUnknown)", [&] { return Variant(dm->RefLookups().Barcodes.GetIDByBarcode(invoiceCode, idtUnknown).ID); }},
        {"GetIDByBarcode('4600000000000', idtGoods)", [&] { return Variant(dm->RefLookups().Barcodes.GetIDByBarcode("4600000000000", idtGoods).ID); }},
        {"GetIDTypeByBarcode('" + invoiceCode + "', idtUnknown)", [&] { return Variant(int(idtInInvoices)); }},
        {"GetBarcode(" + G + ", idtGoods)", [&] { return Variant(dm->RefLookups().Barcodes.GetBarcode(goods, idtGoods)); }},
        {"GetBarcode(" + QString::number(invoice) + ", idtInInvoices)", [&] { return Variant(invoiceCode); }},
        {"HasMarks(" + QString::number(invoice) + ")", [&] { return Variant(dm->Marks().HasMarks(invoice)); }},
        {"HasMarks(" + QString::number(row) + ")", [&] { return Variant(2); }},
        {"IsMarking(123)", [&] { return Variant(dm->Marks().IsMarking(123)); }},
        {"IsMarking(" + QString::number(card) + ")", [&] { return Variant(true); }},
        {"IDGOODSInFilter(" + G + ", '" + QString::number(group) + "')",
         [&] { return Variant(dm->RefLookups().Filters.IDGOODSInFilter(goods, QString::number(group))); }},
        {"IDGOODSInFilter(" + G + ", '0')", [&] { return Variant(dm->RefLookups().Filters.IDGOODSInFilter(goods, "0")); }},
        {"IDGOODSInFilterMED(" + G + ")", [&] { return Variant(dm->RefLookups().Filters.IDGOODSInFilterMED(goods)); }},
        {"IDGOODSInFilterTOBACCO(" + G + ")", [&] { return Variant(dm->RefLookups().Filters.IDGOODSInFilterTOBACCO(goods)); }},
        {"IDGOODSIsNotOtherMarks(" + G + ")", [&] { return Variant(dm->RefLookups().Filters.IDGoodsIsNotOtherMarks(goods)); }},
        {"InvAutoGenIsActive(" + O + ", " + S + ", 0)", [&] { return Variant(dm->RefLookups().Orgs.InvAutoGenIsActive(org, storage, 0)); }},
        {"GetExternalOrgCode(" + O + ", " + S + ")", [&] { return Variant(dm->RefLookups().Orgs.GetExternalORGCode(org, storage)); }},
        {"GetIDInternalFromExternalORGCode(" + S + ", 'X1')",
         [&] { return Variant(dm->RefLookups().Orgs.GetIDInternalFromExternalORGCode(storage, "X1", "")); }},
        {"GetOrgParamValue(" + O + ", 'INN')", [&] { return Variant(dm->RefLookups().Orgs.GetOrgParamValue(org, "INN").toString()); }},
        {"GetOrgParamValue(" + S + ", 'INN')", [&] { return Variant(QString()); }},
        {"GetOrgAdvVal(" + O + ", 'KPP', 'нет')", [&] { return Variant(dm->RefLookups().Orgs.GetOrgAdvVal(org, "KPP", "нет")); }},
        {"GetOrgAdvVal(" + S + ", 'KPP', 'нет')", [&] { return Variant(dm->RefLookups().Orgs.GetOrgAdvVal(storage, "KPP", "нет")); }},
        {"CheckPriceRegistry(10, 12)", [&] { return Variant(dm->Stock().CheckPriceRegistry(Currency::fromDouble(10.0), Currency::fromDouble(12.0))); }},
        {"CheckPriceRegistry(0, 12.5)", [&] { return Variant(dm->Stock().CheckPriceRegistry(Currency::fromDouble(0.0), Currency::fromDouble(12.5))); }},
        {"CheckCurrencyList('1.5;2', '', '|')", [&] { return Variant(TStockService::CheckCurrencyList("1.5;2", "", "|")); }},
        {"GetCurrencyFromList('1.00;2.50', -1)", [&] { return Variant(TStockService::GetCurrencyFromList("1.00;2.50", -1)); }},
        {"GetCurrencyFromList('1.00;2.50', 1)", [&] { return Variant(TStockService::GetCurrencyFromList("1.00;2.50", 1)); }},
        {"GetCurrencyListSize('1.00;2.50;3')", [&] { return Variant(TStockService::GetCurrencyListSize("1.00;2.50;3")); }},
        {"GetOutPriceByGroups(" + G + ", 100, 80, " + S + ", 1)",
         [&] { return Variant(dm->Stock().GetOutPricesFromGroupList(goods, Currency::fromDouble(100.0), Currency::fromDouble(80.0), storage, 1)); }},
        {"GetOutPricesFromGroupList(" + G + ", 100, 80, " + S + ", 1)",
         [&] { return Variant(dm->Stock().GetOutPricesFromGroupList(goods, Currency::fromDouble(100.0), Currency::fromDouble(80.0), storage, 1)); }},
        {"GetRegistryPriceID(" + G + ", 0, '', '', EncodeDate(2024, 5, 17), 0)",
         [&] { return Variant(dm->Stock().GetRegistryPrice(goods, 0, "", "", day, 0).ID); }},
        {"GetRegistryPrice(" + G + ", 0, '', '', EncodeDate(2024, 5, 17), 0)",
         [&] { return Variant(dm->Stock().GetRegistryPrice(goods, 0, "", "", day, 0).Price); }},
        {"DBGetAdvPricesInSQL('c.id')", [&] { return Variant(TStockService::GetAdvPricesInSQL("c.id", "adv_prices_in")); }},
        {"DBGetAdvPricesIn(0)", [&] { return Variant(dm->Stock().GetAdvPricesIn(0)); }},
        {"GetFixedDiscountsValue(" + G + ")",
         [&] { return Variant(dm->Stock().GetFixedDiscounts(goods, 0, 0, 0, 0, "", false, 0, false).DiscountValue); }},
        {"GetFixedDiscountsSummaryValue(" + G + ", " + S + ")",
         [&] { return Variant(dm->Stock().GetFixedDiscounts(goods, storage, 0, 0, 0, "", false, 0, false).DiscountSummaryValue); }},
        {"DBFileID('scripts\\probe.txt')", [&] { return Variant(DbFilesStore(dm->GetDB()).DBFileID("scripts\\probe.txt")); }},
        {"DBFileExists('scripts\\probe.txt')", [&] { return Variant(true); }},
        {"DBFileExists('scripts\\none.txt')", [&] { return Variant(false); }},
        {"DBFileSize('scripts\\probe.txt')", [&] { return Variant(DbFilesStore(dm->GetDB()).DBFileSize("scripts\\probe.txt")); }},
        {"DBFileCheckName('scripts/a.txt')", [&] { return Variant(DbFilesStore(dm->GetDB()).DBFileCheckName("scripts/a.txt")); }},
        {"LeveDist('кошка', 'кашка')", [&] { return Variant(LeveDist("кошка", "кашка")); }},
        {"LeveDist1('', 'abc')", [&] { return Variant(LeveDist1("", "abc")); }},
        {"GetDBGenerator('script_counter', False)", [&] { return Variant(QString()); }},
    };
    for (const ForwardCase &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        const Variant expected = c.cpp();
        const Variant got = Eval(c.script);
        // The types are compared as well because text hides them: a 32-bit and a 64-bit 5 print
        // alike, yet a script function must return its declared type.
        EXPECT_EQ(got.type(), expected.type());
        // Goes through text() so that functions returning arrays are compared element by element.
        EXPECT_EQ(text(got), text(expected));
    }

    // the two names of the price routine agree, and the empty-parameter forms run
    EXPECT_TRUE(Eval("GetOutPriceByGroups(" + G + ", 100, 80, " + S + ", 2) = GetOutPricesFromGroupList(" + G + ", 100, 80, " + S + ", 2)").toBool());
    EXPECT_EQ(Eval("DBQueryValue('select 1 from rdb$database', [])").toInt(), 1);
    // A bare value in place of an array is accepted; the statement has no parameters, so the 5
    // goes nowhere and the query still gives 1.
    EXPECT_EQ(Eval("DBQueryValue('select 1 from rdb$database', 5)").toInt(), 1);
    // a statement with RETURNING gives the new ID, committed in its own transaction
    const Variant newId = Eval("DBExecSQL('insert into goods (code, name) values (:c, :n) returning id', ['0100002', 'Цитрамон'])");
    // The ID must arrive as a 64-bit integer, since it is used as a parameter in the next line.
    EXPECT_EQ(newId.type(), Variant::Int64);
    EXPECT_EQ(Value("select name from goods where id = :id", {newId}).toString(), QStringLiteral("Цитрамон"));
    // the counter and the lock forward too
    Eval("0", QString(), "SetDBGenerator('script_counter', '41');");
    // The value set by the script is read once through the script and once through the service;
    // both must see the same counter.
    EXPECT_EQ(Eval("GetDBGenerator('script_counter', False)").toString(), dm->Numbering().GetDBGenerator("script_counter", false));
    EXPECT_TRUE(Eval("LockParam('script_job')").toBool());
    // Asking the service, not the script, shows that the lock was taken in the data module's own
    // lock list and not in one private to the host.
    EXPECT_TRUE(dm->Locks().LockHeld("script_job"));
    // Eval needs an expression to assign to R. A procedure without a result therefore goes in as a
    // statement, with a dummy 0 as the expression.
    Eval("0", QString(), "UnLockParam('script_job');");
    EXPECT_FALSE(dm->Locks().LockHeld("script_job"));

    // DBReadQuery fills a client dataset with every row
    const Variant rows = Eval("IntToStr(cds.RecordCount) + ':' + cds.FieldByName('NAME').AsString", "var cds: TClientDataSet;",
                              "cds := TClientDataSet.Create(nil);\n"
                              "DBReadQuery(cds, 'select name from goods where code starting with :c order by code', ['01']);\n"
                              "cds.Last;");
    // Two rows match: 0100001 from the setup and 0100002, which the script inserted above. Sorted
    // by code, the last one is Цитрамон.
    EXPECT_EQ(rows.toString(), QStringLiteral("2:Цитрамон"));
}

// One script takes files through the store in each direction (strings, stream, disk file, ini) and
// also copies, renames, deletes and lists them. Arguments passed in the wrong order would show as
// a missing name or as changed contents.
TEST_F(scripting_DBScripts, FileStoreFunctionsTakeTheirArgumentsInOrder)
{
    const QString disk = tmp.filePath(QStringLiteral("from_disk.txt"));
    const QString back = tmp.filePath(QStringLiteral("back.txt"));
    {
        // The block closes the file before the script runs, so its bytes are on disk when
        // DBFileFromFile reads it.
        QFile f(disk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("с диска");
    }
    // The paths are handed over as script variables, not written into the text, so they need no
    // quoting.
    host->SetVariable(QStringLiteral("Disk"), QStringLiteral("string"), Variant(disk));
    host->SetVariable(QStringLiteral("Back"), QStringLiteral("string"), Variant(back));
    // a.txt is copied to c.txt and then renamed to b.txt, so a.txt must be gone and the other two
    // present. The list for *.txt counts b, c and d, which makes 3; e.ini doesn't match the mask
    // and s.bin is deleted. The size of 13 is the UTF-8 length of the disk text: six Cyrillic
    // letters of 2 bytes and one space. The date of c.txt is the one given for a.txt, so a copy
    // must carry it over.
    const Variant r = Eval(
        "DBFileExists('scripts\\b.txt') and not DBFileExists('scripts\\a.txt') and DBFileExists('scripts\\c.txt') "
        "and (l.Count = 3) and (t.Text = sl.Text) and (ini.ReadString('main', 'key', '') = 'значение') "
        "and (DBFileRealSize('scripts\\d.txt') = 13) and (DBFileDT('scripts\\c.txt') = EncodeDate(2024, 3, 1)) "
        "and (DBFileREGDT('scripts\\c.txt') > 0) and (s2.Size = 5)",
        "var sl, t, l: TStringList; s, s2: TMemoryStream; ini, ini2: TMemIniFile;",
        "sl := TStringList.Create; sl.Add('первая'); sl.Add('вторая');\n"
        "DBFileFromStrings('scripts\\a.txt', sl, EncodeDate(2024, 3, 1), ptZip);\n"
        "DBFileCopy('scripts\\a.txt', 'scripts\\c.txt');\n"
        "DBFileRename('scripts\\a.txt', 'scripts\\b.txt');\n"
        "t := TStringList.Create; DBFileToStrings('scripts\\b.txt', t);\n"
        "s := TMemoryStream.Create; s.Write('12345', 5);\n"
        "DBFileFromStream('scripts\\s.bin', s, 0, ptZLib);\n"
        "s2 := TMemoryStream.Create; DBFileToStream('scripts\\s.bin', s2);\n"
        "DBFileFromFile('scripts\\d.txt', Disk); DBFileToFile('scripts\\d.txt', Back);\n"
        "ini := TMemIniFile.Create(''); ini.WriteString('main', 'key', 'значение');\n"
        "DBFileFromIni('scripts\\e.ini', ini); ini2 := TMemIniFile.Create('');\n"
        "DBFileToIni('scripts\\e.ini', ini2); ini := ini2;\n"
        "DBFileDelete('scripts\\s.bin');\n"
        "l := TStringList.Create; DBFileList('scripts\\*.txt', l);");
    EXPECT_TRUE(!r.isEmpty() && r.toBool()) << host->ErrorMsg.toStdString();
    QFile f(back);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("с диска"));
    // A second store object over the same database looks at the result from C++, which shows that
    // the delete and the ini file reached the tables and not just the script's view.
    DbFilesStore store(dm->GetDB());
    EXPECT_FALSE(store.DBFileExists(QStringLiteral("scripts\\s.bin")));
    EXPECT_NO_THROW(store.DbFileCheckExists(QStringLiteral("scripts\\e.ini")));
    // The checking form raises an error where DBFileExists would give False.
    EXPECT_TRUE(Fail("begin DbFileCheckExists('scripts\\none.txt'); end.").contains(QStringLiteral("не найден")));
}

// Sends the same two values along five routes: three functions that take a parameter array and two
// query objects with named parameters, one of each family.
TEST_F(scripting_DBScripts, ScriptValuesReachTheDatabaseAsParameters)
{
    // Holds quotes, a comment mark and a semicolon. Pasted into the statement, the text would end
    // the literal early and change the SQL; as a parameter it must come back letter for letter.
    const QString text = QStringLiteral("Масло 'Экстра' -- ; drop");
    // The outer single quotes belong to the script: the whole statement is a string literal there,
    // with :s and :n left for the parameters.
    const QString insert = QStringLiteral("'insert into notify_logs (subject, sender) values (:s, :n)'");
    host->SetVariable(QStringLiteral("T"), QStringLiteral("string"), Variant(text));
    RunScriptText(*host,
                  "var tr: TUIBTransaction; ftr: TpFIBTransaction; q: TUIBQuery; fq: TpFIBQuery;\n"
                  "begin\n"
                  "  DBExecSQL(" + insert + ", [T, Null]);\n"
                  "  tr := DBCreateTransaction;\n"
                  "  UIBExecSQL(" + insert + ", [T, Null], tr.DataBase);\n"
                  "  ftr := DBCreateFibTransaction;\n"
                  "  FibExecSQLTr(" + insert + ", [T, Null], ftr);\n"
                  "  q := DBCreateQuery(nil, True);\n"
                  "  q.SQL.Text := " + insert + ";\n"
                  "  q.SetParamByNameAsString('S', T);\n"
                  "  q.SetParamByNameIsNull('N');\n"
                  "  q.ExecSQL;\n"
                  "  q.Close(etmCommit);\n"
                  "  fq := DBCreateFibQuery(nil, True);\n"
                  "  fq.SQL.Text := " + insert + ";\n"
                  "  fq.ParamByName('S').AsString := T;\n"
                  "  fq.ParamByName('N').IsNull := True;\n"
                  "  fq.ExecQuery;\n"
                  "  fq.Transaction.Commit;\n"
                  "end.");
    // The connections must be gone before isql opens the file, and the transactions of the script
    // with them. From here on the host and the data module are null, so no Eval may follow.
    CloseAll();
    // List mode prints one column per line, with the column's name in front, so rows can be
    // counted as text. The iif turns the Null test into a plain word.
    const QString out = testdb::Isql(dbPath, QStringLiteral("set list on;\nselect subject, iif(sender is null, 'NULL', 'VALUE') as s from notify_logs;\n"));
    // Counts the column label with its padding together with the text, so it matches five whole
    // values and not mere fragments of them.
    EXPECT_EQ(out.count(QStringLiteral("SUBJECT                         ") + text), 5) << out.toStdString();
    // Five rows with the word NULL and none with VALUE mean that both Null in an array and the
    // queries' own Null setters stored a real Null, not an empty string.
    EXPECT_EQ(out.count(QStringLiteral("NULL")), 5) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("VALUE")), 0);
}

// Puts a user without the scripts' right through the writing functions, checks that reading still
// works, then grants the right and repeats one write.
TEST_F(scripting_DBScripts, FunctionsThatWriteRunOnlyWithTheScriptsRight)
{
    // A cashier of a group of his own: no administrators' group, no rule for the scripts' key.
    Exec("insert into db_users_groups (id, name, admins) values (2, 'Кассиры', 0)");
    // The group does have a rule, but for another key, so the refusals below come about although
    // its rule list is not empty.
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:CASH_INVOICES', 2, 1)");
    // The rules were inserted on the fixture's attachment, past the program's cached copy, so the
    // caches are dropped to have the rules read again.
    DropPolicyCaches();
    UserProgram()->SetUserGroup(2);
    UserProgram()->SetUserLevel(2);
    // The inner quotes are doubled because the statement is itself a literal in the script.
    const QString insert = QStringLiteral("'insert into notify_logs (subject) values (''x'')'");
    // The function's name is kept apart from the script because the refusal must begin with it;
    // that shows which call was stopped.
    struct Case
    {
        const char *function;
        QString script;
    };
    // Some scripts call another function for an argument, and that call must get through:
    // DBCreateQuery without arguments inside UIBExecSQL, and DBCreateFibTransaction(nil, False)
    // inside FibExecSQLTr. If the inner call were refused, the error would carry its name and the
    // case would fail. The forms DBCreateQuery(nil, True) and DBCreateFibTransaction without
    // arguments are refused in cases of their own.
    const Case cases[] = {
        {"DBExecSQL", "begin DBExecSQL(" + insert + ", []); end."},
        {"FibExecSQL", "begin FibExecSQL(" + insert + ", [], MainFibDatabase); end."},
        {"FibExecSQLTr", "begin FibExecSQLTr(" + insert + ", [], DBCreateFibTransaction(nil, False)); end."},
        {"UIBExecSQL", "begin UIBExecSQL(" + insert + ", [], DBCreateQuery.DataBase); end."},
        {"DBCreateTransaction", "var tr: TUIBTransaction; begin tr := DBCreateTransaction; end."},
        {"DBCreateQuery", "var q: TUIBQuery; begin q := DBCreateQuery(nil, True); q.SQL.Text := " + insert
                              + "; q.ExecSQL; q.Close(etmCommit); end."},
        {"DBCreateFibQuery", "var q: TpFIBQuery; begin q := DBCreateFibQuery(nil, True); end."},
        {"DBCreateFibTransaction", "var tr: TpFIBTransaction; begin tr := DBCreateFibTransaction; end."},
        {"SetDBGenerator", "begin SetDBGenerator('PROBE', '5'); end."},
        {"SetOrgAdvVal", "begin SetOrgAdvVal(1, 'KPP', '1'); end."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        const QString error = Fail(c.script);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.function) + QStringLiteral(": ") + ScriptRightRefusal()))
            << error.toStdString();
    }
    // An error text alone doesn't prove that nothing was written, so the table is counted on the
    // other attachment.
    EXPECT_EQ(Value("select count(*) from notify_logs").toInt(), 0);
    // Reading stays his.
    EXPECT_EQ(Eval("DBQueryValue('select count(*) from notify_logs', [])").toInt(), 0);
    // Runs on a transaction made with False, the form that needs no right.
    EXPECT_EQ(Eval("FIBQueryValue('select 5 from rdb$database', [], DBCreateFibTransaction(nil, False))").toInt(), 5);

    // The scripts' key ticked for the group: the same script writes.
    Exec("insert into db_policies (name, id_db_users_groups, enabled) values ('УСТАНОВКИ:СКРИПТЫ', 2, 1)");
    // Needed a second time: without it the refusal could still be answered from the rules cached
    // before the new one was added.
    DropPolicyCaches();
    RunScriptText(*host, "begin DBExecSQL(" + insert + ", []); end.");
    EXPECT_EQ(Value("select count(*) from notify_logs").toInt(), 1);
}

// Follows script objects from C++ by their numbers: who frees them and when, which transaction a
// query uses, and what happens when the two families are mixed.
TEST_F(scripting_DBScripts, ObjectsBelongToTheScriptAndKeepTheirFamily)
{
    // a query of its own read transaction, owned by nobody, freed with the host
    const Variant made = Eval("q", "var q: TUIBQuery;", "q := DBCreateQuery;");
    // An object variable comes out of the script as a number that finds the object again. QPointer
    // turns null when the QObject is destroyed, which is what the check after host.reset() relies
    // on.
    QPointer<QObject> query = fs::objectById(quint32(made.toInt64()));
    ASSERT_TRUE(query);
    EXPECT_EQ(fs::objectClassName(quint32(made.toInt64())), QStringLiteral("TUIBQuery"));
    // No QObject parent means that no parent's destructor will delete the query; its end has to
    // come from the host or from Free.
    EXPECT_EQ(query->parent(), nullptr);
    // The cast gives access to the statement's transaction, whose parameters must contain "read"
    // for a query made without arguments.
    auto *statement = qobject_cast<fb::Statement *>(query.data());
    ASSERT_TRUE(statement && statement->GetTransaction());
    EXPECT_TRUE(statement->GetTransaction()->Params.contains(QStringLiteral("read")));
    // Destroying the host must delete the query as well, which the null pointer then shows.
    host.reset();
    EXPECT_FALSE(query);
    // The Eval calls that follow need a host again.
    host = std::make_unique<TMyFastScript>();
    // the script's Free deletes it at once
    const Variant freed = Eval("q", "var q: TpFIBQuery;", "q := DBCreateFibQuery; q.Free;");
    // The host is still alive here, so the missing object is the work of Free and not of the
    // host's end.
    EXPECT_EQ(fs::objectById(quint32(freed.toInt64())), nullptr);

    // a query made on a transaction runs on it
    EXPECT_TRUE(Eval("(q.FieldByName('CURRENT_TRANSACTION').AsInt64 = tr.TransactionID) and (q.Transaction = tr) and tr.InTransaction",
                     "var tr: TpFIBTransaction; q: TpFIBQuery;",
                     "tr := DBCreateFibTransaction; q := DBCreateFibQuery1(nil, tr);\n"
                     "q.SQL.Text := 'select current_transaction from rdb$database';\n"
                     "tr.StartTransaction; q.ExecQuery;")
                    .toBool());

    // the other family's members and arguments are refused
    EXPECT_TRUE(Fail("var q: TpFIBQuery; begin q := DBCreateQuery; q.ExecQuery; end.").contains(QStringLiteral("ExecQuery")));
    // Checks the start of the text: the call must fail on the type of its argument, before the
    // statement could fail for some reason of its own.
    EXPECT_TRUE(Fail("begin FibExecSQLTr('select 1 from rdb$database', [], DBCreateTransaction); end.").startsWith(QStringLiteral("EInvalidCast")));
    EXPECT_TRUE(Fail("begin UIBQueryValue('select 1 from rdb$database', [], DBCreateFibTransaction); end.").startsWith(QStringLiteral("EInvalidCast")));
    EXPECT_TRUE(Fail("begin FibExecSQLFRX('select 1 from rdb$database', [], DBCreateTransaction); end.").startsWith(QStringLiteral("EInvalidCast")));
    // The same function accepts the main database as its third argument, so the refusal above is
    // about the object passed and not about the function.
    EXPECT_EQ(Eval("FibExecSQLFRX('select 7 from rdb$database', [], MainFibDatabase)").toInt(), 7);

    // the data module's database is lent: Free leaves the module working
    EXPECT_EQ(Eval("DBQueryValue('select 1 from rdb$database', [])", QString(), "MainFibDatabase.Free;").toInt(), 1);
    // A script's Free on the lent database must not close the connection, since the data module
    // goes on using it.
    EXPECT_TRUE(dm->GetFibDB()->Connected());
    EXPECT_EQ(Eval("MainFibDatabase.DBName").toString(), dbPath);
    // The path may be read but the password may not; the error has to name the refused member.
    EXPECT_TRUE(Fail("begin ShowMessage(MainFibDatabase.PassWord); end.").contains(QStringLiteral("PassWord")));
}

// Runs the same insert twice, once with an unhandled error at the end, and lets the host's end
// decide about the transaction that was left open.
TEST_F(scripting_DBScripts, AFailedRunRollsBackWhatTheScriptLeftActive)
{
    // The transaction is told to commit when it goes: only the failed run's rollback keeps the
    // row out; after a normal end the transaction's own end action applies.
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "unhandled error" : "normal end");
        const QString code = fails ? QStringLiteral("R1") : QStringLiteral("R2");
        // A host for each round, because the previous round destroyed its own to trigger the end
        // of the transaction.
        host = std::make_unique<TMyFastScript>();
        // T holds the transaction as a Variant, so that C++ can fetch its number after the run.
        // With fails set, the raise stands after the insert, so the row is already pending when
        // the error comes.
        host->SetText("var tr: TUIBTransaction; q: TUIBQuery; T: Variant;\n"
                      "begin\n"
                      "  tr := DBCreateTransaction; T := tr;\n"
                      "  q := DBCreateQuery1(nil, tr);\n"
                      "  q.SQL.Text := 'insert into goods (code, name) values (''" + code + "'', ''x'')';\n"
                      "  q.ExecSQL;\n" +
                      QString(fails ? "  raise Exception.Create('boom');\n" : "") +
                      "end.");
        ASSERT_TRUE(host->Compile());
        if (fails)
            EXPECT_ANY_THROW(host->Execute());
        else
            host->Execute();
        // The variable is read after the run, also after the failed one, so the host must keep its
        // variables when Execute throws.
        auto *tr = qobject_cast<fb::Transaction *>(fs::objectById(quint32(host->GetVariable(QStringLiteral("T")).toInt64())));
        // The transaction is still active in both rounds. The error itself ends nothing; the
        // rollback comes when the host is destroyed.
        ASSERT_TRUE(tr && tr->Active());
        // Set on the live object after the run. With commit as the end action, a missing rollback
        // would show as a row for R1.
        tr->DefaultAction = fb::EndAction::Commit;
        // The deciding step: the transaction belongs to the script and goes with the host. After
        // the normal end R2 is committed, after the error R1 is not.
        host.reset();
        EXPECT_EQ(Value("select count(*) from goods where code = :c", {code}).toInt(), fails ? 0 : 1);
    }
}

// Tries a wrong and then a right password from a script, and checks that the data module and the
// same host can go on working after the reconnection.
TEST_F(scripting_DBScripts, ConnectToDBLogsInAndReconnectsTheDataModule)
{
    Exec("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)");
    // Makes the user in group 1, the administrators' group inserted just before, so that row must
    // exist first.
    AddProgramUser(att.get(), QStringLiteral("кладовщик"), QStringLiteral("Secret-17"), 1);
    host->SetVariable(QStringLiteral("DBPath"), QStringLiteral("string"), Variant(dbPath));
    // A wrong password gives False instead of an error, so the script can go on and try again.
    EXPECT_FALSE(Eval("ConnectToDB(False, True, 'кладовщик', 'wrong', DBPath)").toBool());
    EXPECT_TRUE(Eval("ConnectToDB(False, True, 'кладовщик', 'Secret-17', DBPath)").toBool()) << host->ErrorMsg.toStdString();
    EXPECT_EQ(UserProgram()->UserNameLoc(), QStringLiteral("кладовщик"));
    // Both connections of the data module must be up again, not just the one the next query
    // happens to use.
    EXPECT_TRUE(dm->GetFibDB()->Connected() && dm->GetDB()->Connected());
    EXPECT_EQ(Eval("DBQueryValue('select 1 from rdb$database', [])").toInt(), 1);
    // the password is kept in no settings file of the profile
    QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The database file lies in the same tree but is no settings file, so it is left out of
        // the search.
        if (file.endsWith(QStringLiteral(".fdb")))
            continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Searches the raw bytes, so the password would be found in whatever section or key it
        // stood; one stored in an encoded form would not be noticed here.
        EXPECT_FALSE(f.readAll().contains("Secret-17")) << file.toStdString();
    }
}

// The settings variables are copies taken when a host is made. Two hosts made before and after a
// change must each keep the value of their own time.
TEST_F(scripting_DBScripts, SettingsVariablesAreThoseOfTheHostsCreation)
{
    dm->Ini()->Ini()->WriteString(QStringLiteral("common"), QStringLiteral("ScriptProbe"), QStringLiteral("42"));
    dm->Ini()->SetMainOrg(5);
    dm->Ini()->SetDefaultInvoiceRound(2);
    // Made while the main organisation is 5. Its place between the two SetMainOrg calls is the
    // point of the test.
    TMyFastScript before;
    dm->Ini()->SetMainOrg(9);
    // The fixture's host was made before any of these settings were written, so a new one is
    // needed to see 9 and 2.
    host = std::make_unique<TMyFastScript>();
    EXPECT_EQ(Eval("DBIniFile.ReadString('common', 'ScriptProbe', '')").toString(), QStringLiteral("42"));
    EXPECT_EQ(Eval("ID_ORG_MAIN").toInt64(), 9);
    EXPECT_EQ(Eval("DefaultInvoiceRound").toInt(), 2);
    RunScriptText(before, "var R: Variant; begin R := ID_ORG_MAIN; end.");
    // The first host still gives 5 although the setting is 9 by now and the script ran after the
    // change.
    EXPECT_EQ(before.GetVariable(QStringLiteral("R")).toInt64(), 5);
    EXPECT_EQ(Eval("AdvPricesInDelimiter").toString(), QStringLiteral(";"));
}

TEST_F(scripting_DBScripts, WithoutADataModuleEveryFunctionIsEmpty)
{
    // The host goes first, since its objects may use the data module's connections. The new one is
    // then made with no data module at all.
    host.reset();
    dm.reset();
    host = std::make_unique<TMyFastScript>();
    // The list also holds functions that could work without a database, such as LeveDist and
    // GetCurrencyListSize. They too must give an empty value instead of an error.
    for (const char *call : {"DBQueryValue('select 1 from rdb$database', [])", "DBCreateQuery", "MainFibDatabase",
                             "LeveDist('a', 'b')", "GetCurrencyListSize('1;2')", "DBFileExists('x')"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(Eval(QString::fromLatin1(call)).isEmpty());
    }
    // Variables can't be empty like the functions, so they have stand-by values: -1 for the
    // rounding, nil for the ini file and 0 for the organisation.
    EXPECT_EQ(Eval("DefaultInvoiceRound").toInt(), -1);
    EXPECT_TRUE(Eval("DBIniFile = nil").toBool());
    EXPECT_EQ(Eval("ID_ORG_MAIN").toInt64(), 0);
}

// Writes one notification with blank arguments and one that leaves its type out, then reads the
// columns back on the other attachment.
TEST_F(scripting_DBScripts, NotificationsAreWrittenAndNeverBreakTheirCaller)
{
    Eval("0", QString(), "CreateNotify(0, 'Готово', '', '', atError);\nCreateNotify(12, 'Письмо', 'Склад', 'Тема');");
    // Gives the columns of the first row as a flat array. Sorted by id, that is the notification
    // written first.
    const fb::VarArr first =
        uib::UIBQueryValuesDB("select id_mail_messages, sender, subject, notify_log_type, msg from notify_logs order by id", {}, att.get());
    // Stops the test if the array has another size, since the lines below index into it.
    ASSERT_EQ(first.size(), 5u);
    // The message ID 0 and the empty sender and subject of the first call must be stored as Null,
    // not as 0 or an empty string.
    EXPECT_TRUE(first[0].isNull());
    EXPECT_TRUE(first[1].isNull());
    EXPECT_TRUE(first[2].isNull());
    // The type atError is stored as 1. The second call names no type and gets 0.
    EXPECT_EQ(first[3].toInt(), 1);
    EXPECT_EQ(first[4].toString(), QStringLiteral("Готово"));
    const fb::VarArr second = uib::UIBQueryValuesDB(
        "select id_mail_messages, sender, subject, notify_log_type from notify_logs where msg = 'Письмо'", {}, att.get());
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].toInt64(), 12);
    EXPECT_EQ(second[1].toString(), QStringLiteral("Склад"));
    EXPECT_EQ(second[2].toString(), QStringLiteral("Тема"));
    EXPECT_EQ(second[3].toInt(), 0);

}

TEST_F(scripting_DBScripts, NotificationsRaiseNothingWithoutTheirTable)
{
    // A workstation that shows no notifications never reads the table, so it can be dropped.
    host.reset();
    dm.reset();
    // The setting is changed between the two data modules, so that the new one already finds
    // notifications switched off when it is made and connected.
    GetAppIniFile()->SetShowNotify(false);
    dm = std::make_unique<TDM>();
    dm->Connect(false);
    host = std::make_unique<TMyFastScript>();
    Exec("drop table notify_logs");
    // Fail returns the script's error text, so an empty string means that the call came back
    // quietly although its table is gone.
    EXPECT_EQ(Fail("begin CreateNotify(0, 'Готово', '', '', atError); end."), QString());
    // The C++ method is tried directly as well, so the silence must lie in the data module and not
    // just in the script layer.
    EXPECT_NO_THROW(dm->CreateNotify(QStringLiteral("x"), QString(), atInformation, QString(), 0));
}

// Checks the recomputation first with an early stop and then as a full run from a script, and at
// the end reads the new figure from the system table.
TEST_F(scripting_DBScripts, IndexStatisticsAreRecomputedUntilStopped)
{
    const QString statistics = QStringLiteral("set list on;\nselect rdb$statistics from rdb$indices where rdb$index_name = 'PK_NOTIFY_LOGS';\n");
    // Fifty rows with unique IDs give the primary key a selectivity of 1/50 = 0.02, the figure
    // looked for at the end.
    for (int i = 0; i < 50; ++i)
        Exec("insert into notify_logs (msg) values ('x')");

    // stopped after the first index: no final alert
    int seen = 0;
    // The callback gets the wait object and asks for a stop on its first call. The count of 1
    // shows that the loop looks at the flag before it goes on to another index.
    dm->Catalog().CheckIndexStatistics([&](TMyWait &w) {
        ++seen;
        w.SetStopped(true);
    });
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(Hints().contains(QStringLiteral("Операция завершена")));

    // This run must come after the check that the alert is absent; the recorded alerts are looked
    // at as a whole, so the earlier order is what tells the two runs apart.
    Eval("0", QString(), "CheckIndexStatistics;");
    EXPECT_TRUE(Hints().contains(QStringLiteral("Операция завершена")));
    const QList<UiRecord> waits = ui->Records(UiRecord::Wait);
    // last() on an empty list is not allowed, so the test stops here if no wait was recorded.
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.last().Text, QStringLiteral("Идет обновление статистики индексов базы"));
    EXPECT_TRUE(waits.last().AdvancedText.endsWith(QStringLiteral(" записей")));
    // isql reads the file itself, so the connections are closed first. The statement text was
    // prepared above.
    CloseAll();
    const QString out = testdb::Isql(dbPath, statistics);
    // The statistic is a floating-point number, and 0.02 has no exact binary form, so it may be
    // printed as 0.0199... or as 0.02.
    EXPECT_TRUE(out.contains(QStringLiteral("0.0199")) || out.contains(QStringLiteral("0.02"))) << out.toStdString();
}

// Stores a small zip in a blob field and takes members out by mask, into a stream and into an XML
// object, then goes through the ways this can fail.
TEST_F(scripting_DBScripts, PackedDataGivesTheMatchingMemberOrTheRoutinesTexts)
{
    const QString zipPath = tmp.filePath(QStringLiteral("pack.zip"));
    // Python writes the archive, so it comes from a different zip implementation than the code
    // under test. It holds readme.txt and, in a folder, doc/data.xml.
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import zipfile,sys\n"
                                                "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                                "z.writestr('readme.txt','text')\n"
                                                "z.writestr('doc/data.xml','<?xml version=\"1.0\"?><root a=\"1\"/>')\n"
                                                "z.close()"),
                                 zipPath}),
              0);
    QFile zip(zipPath);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    Exec("create table T_PACK (ID BIGINT NOT NULL PRIMARY KEY, PACKDATA BLOB SUB_TYPE 0)");
    // The archive goes in as a byte parameter under ID 5; the failure cases use ID 6 as the
    // missing record.
    Exec("insert into T_PACK (id, packdata) values (5, :p)", {Variant(zip.readAll())});

    const QString out = tmp.filePath(QStringLiteral("out.xml"));
    host->SetVariable(QStringLiteral("OutName"), QStringLiteral("string"), Variant(out));
    // The mask *.xml must find the member inside the doc folder. The position is read after
    // loading and saving and must be 0, so that a script can read the stream from the start
    // without setting it.
    EXPECT_EQ(Eval("s.Position", "var s: TMemoryStream;",
                   "s := TMemoryStream.Create;\nLoadFileFromPackData('T_PACK', 5, s, '*.xml');\ns.SaveToFile(OutName);")
                  .toInt(),
              0);
    QFile xml(out);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.readAll(), QByteArray("<?xml version=\"1.0\"?><root a=\"1\"/>"));

    // the field form reads the same package from a dataset's field
    EXPECT_EQ(Eval("s.Size", "var s: TMemoryStream; cds: TClientDataSet;",
                   "s := TMemoryStream.Create; cds := TClientDataSet.Create(nil);\n"
                   "DBReadQuery(cds, 'select packdata from t_pack where id = 5', []);\n"
                   "LoadFileFromPackData1(cds.FieldByName('PACKDATA'), s, '*.txt');")
                  .toInt(),
              4);

    QStringList prepared;
    // Records each statement text while it is prepared. The hook holds a reference to the local
    // list and is taken off again once the failure cases are done.
    fb::SetPrepareHook([&](const QString &sql) { prepared << sql; });
    // Pairs each call with the ending of its error text. The last two put SQL where a table or a
    // field name belongs and must be refused as names.
    const struct
    {
        const char *call;
        QString text;
    } failures[] = {
        {"LoadFileFromPackData1(nil, s, '*.xml')", QStringLiteral("Не открыт датасет в LoadFileFromPackData")},
        {"LoadFileFromPackData('T_PACK', 5, s, '*.pdf')", QStringLiteral("Не могу извлечь файл *.pdf из архива (не найден файл?)")},
        {"LoadFileFromPackData('', 5, s, '*.xml')", QStringLiteral("Не указана таблица в функции LoadFileFromPackData")},
        {"LoadFileFromPackData('T_PACK', 6, s, '*.xml')", QStringLiteral("Не найдена запись в таблице T_PACK с ID = 6")},
        {"LoadFileFromPackData('goods where 1=1 --', 5, s, '*.xml')", QStringLiteral("Недопустимое имя таблицы: goods where 1=1 --")},
        {"LoadFileFromPackData('T_PACK', 5, s, '*.xml', 'packdata from goods --')",
         QStringLiteral("Недопустимое имя поля: packdata from goods --")},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.call);
        const QString failure =
            Fail(QStringLiteral("var s: TMemoryStream; begin s := TMemoryStream.Create; ") + QString::fromUtf8(f.call) + "; end.");
        // Compares the ending, because the failure text may carry something in front of the
        // routine's own message.
        EXPECT_TRUE(failure.endsWith(f.text)) << failure.toStdString();
    }
    // Without this the hook would stay set after the test and write into a list that no longer
    // exists.
    fb::SetPrepareHook({});
    // The bad names must be refused before any SQL is built from them; a prepared statement
    // holding their text would mean that the check came too late.
    for (const QString &sql : prepared)
        EXPECT_FALSE(sql.contains(QStringLiteral("1=1")) || sql.contains(QStringLiteral("from goods"))) << sql.toStdString();

    // The XML forms parse the chosen member into the script's XML object.
    EXPECT_EQ(Eval("X.Root.Name + '|' + X.Root.Properties.Value('a')", "var X: TJclSimpleXML;",
                   "X := TJclSimpleXML.Create;\nLoadXMLFromPackData('T_PACK', 5, X, '*.xml');")
                  .toString(),
              QStringLiteral("root|1"));
    EXPECT_EQ(Eval("X.Root.Name", "var X: TJclSimpleXML; cds: TClientDataSet;",
                   "X := TJclSimpleXML.Create; cds := TClientDataSet.Create(nil);\n"
                   "DBReadQuery(cds, 'select packdata from t_pack where id = 5', []);\n"
                   "LoadXMLFromPackData1(cds.FieldByName('PACKDATA'), X, 'doc/*');")
                  .toString(),
              QStringLiteral("root"));
    // A member that is no XML fails as the object's own loading does; no member, a missing
    // record and a table name that is no identifier keep the routine's texts.
    const QString malformed =
        Fail(QStringLiteral("var X: TJclSimpleXML; begin X := TJclSimpleXML.Create; X.LoadFromString('text'); end."));
    // The expected text below is cut from this one. If it were empty, endsWith would be true for
    // anything and the first XML case would check nothing.
    ASSERT_FALSE(malformed.isEmpty());
    const struct
    {
        // The first case takes readme.txt, whose content is the word text, the same input that was
        // loaded directly above. Just the part after the last colon is compared, so whatever
        // stands before it may differ.
        const char *call;
        QString text;
    } xmlFailures[] = {
        {"LoadXMLFromPackData('T_PACK', 5, X, '*.txt')", malformed.section(QLatin1Char(':'), -1).trimmed()},
        {"LoadXMLFromPackData('T_PACK', 5, X, '*.pdf')", QStringLiteral("Не могу извлечь файл *.pdf из архива (не найден файл?)")},
        {"LoadXMLFromPackData('T_PACK', 6, X, '*.xml')", QStringLiteral("Не найдена запись в таблице T_PACK с ID = 6")},
        {"LoadXMLFromPackData('goods where 1=1 --', 5, X, '*.xml')", QStringLiteral("Недопустимое имя таблицы: goods where 1=1 --")},
    };
    for (const auto &f : xmlFailures) {
        SCOPED_TRACE(f.call);
        const QString failure = Fail(QStringLiteral("var X: TJclSimpleXML; begin X := TJclSimpleXML.Create; ") +
                                     QString::fromUtf8(f.call) + "; end.");
        EXPECT_TRUE(failure.endsWith(f.text)) << failure.toStdString() << "\n" << f.text.toStdString();
    }
}

// Compares what each module registers with a stored list of names, so a function lost, added or
// renamed shows up as a difference.
TEST_F(scripting_DBScripts, RegisteredNamesFollowTheirLists)
{
    const struct
    {
        const char *module;
        const char *fixture;
    } modules[] = {
        {DBMainScriptsUnitModuleName, "Tcallmethodclass_DBMainScriptsUnit"},
        {FsFibRTTIAdvModuleName, "TCallMethodRTTIADV_FIBPlus"},
        {FsUibRTTIAdvModuleName, "TCallMethodRTTIADV_UIB"},
    };
    for (const auto &m : modules) {
        SCOPED_TRACE(m.module);
        const QStringList share = ScriptModuleShare(QString::fromLatin1(m.module));
        // An empty share would mean that the module registered nothing under this name; the test
        // stops there rather than go on to a comparison.
        ASSERT_FALSE(share.isEmpty());
        const QString diff = CompareWithNamesFixture(share, QString::fromLatin1(m.fixture));
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    }
    // The 96 functions of the database module's tables: all here but the six state-register
    // imports, which the registers subsystem registers in its own module.
    const QStringList registers{QStringLiteral("LoadRegistryFromRosminzdrav"), QStringLiteral("ImportBadSeries"),
                                QStringLiteral("LoadBadSeriesFile"),           QStringLiteral("LoadBadSeriesFileFromFN"),
                                QStringLiteral("LoadBadSeriesFileFromMZ"),     QStringLiteral("LoadBadSeriesFileFromRZND")};
    int functions = 0;
    for (const QString &line : ScriptModuleShare(QString::fromLatin1(DBMainScriptsUnitModuleName))) {
        // Lines without a tab are not counted as functions. In the others the declaration stands
        // before the first tab.
        if (!line.contains(QLatin1Char('\t')))
            continue;
        ++functions;
        // Compares the bare name taken from the declaration and ignores case, as Pascal names do.
        EXPECT_FALSE(registers.contains(ScriptDeclaredName(line.section(QLatin1Char('\t'), 0, 0)), Qt::CaseInsensitive))
            << line.toStdString();
    }
    // 96 less the six names listed above gives 90 lines that must have been counted.
    EXPECT_EQ(functions, 96 - int(registers.size()));
    // registering the modules again adds nothing
    const int count = int(ScriptModuleList::instance().Modules().size());
    // The fixture has already registered the modules in SetUp, so this is a repeated call, and the
    // number of modules must not grow.
    RegisterScriptModules();
    EXPECT_EQ(int(ScriptModuleList::instance().Modules().size()), count);
}

} // namespace
