// The outside shortage list loader on a fresh database: clearing and updating loads, the
// matching of goods, producers and countries, the numbers, the user's rows only, and the
// commits every 100 rows that keep what was written before a failing row.
#include "PriceFixture.h"

#include "DefectLoaderUnit.h"
#include "FbClient.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "StringList.h"
#include "ThrowsWithText.h"

namespace {

// A source of text columns; every row gives a value per column.
std::unique_ptr<MemDataSet> Source(const QStringList &columns, const std::vector<QStringList> &rows)
{
    // Every column is text, even the numeric ones, so the loader has to convert "12,5" or "x" by
    // itself.
    auto ds = std::make_unique<MemDataSet>();
    for (const QString &c : columns)
        ds->GetFieldDefs().Add(c, ftString, 100);
    ds->CreateDataSet();
    for (const QStringList &r : rows) {
        ds->Append();
        // value(i) gives an empty string when a row has fewer values than there are columns.
        for (int i = 0; i < columns.size(); ++i)
            ds->Fields(i)->SetAsString(r.value(i));
        ds->Post();
    }
    return ds;
}

} // namespace

// The loader writes as user 7, whose rows UserRows reads back. Rows of user 8 show whether a load
// touches somebody else's data.
class purchasing_DefectLoader : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        L.ShowWait = false;
        L.Field_Code_GOODS = QStringLiteral("code");
        L.Field_Name_GOODS = QStringLiteral("name");
        L.Field_Demand = QStringLiteral("demand");
        L.Field_Balance = QStringLiteral("balance");
        // A source need not have all these columns. Without a balance or price column the mapping
        // is taken as a plain value, and as its text is no number the result is 0, as in
        // "Бинт|3|0|0".
        L.Field_Avg_Price = QStringLiteral("price");
    }
    // The code and the producer are null unless given, and matching by name depends on that: goods
    // with a producer and goods without one are told apart.
    qint64 Goods(const QString &name, const Variant &code = Variant::null(), const Variant &producer = Variant::null())
    {
        return Id(QStringLiteral("insert into goods (name, code, id_producers) values (:n, :c, :p) returning id"),
                  {name, code, producer});
    }
    // A row of another user (the fixture's own attachment has no session user).
    void ForeignRow(qint64 user, qint64 goods)
    {
        Exec(QStringLiteral("insert into ext_defectura (id_goods, demand, id_db_users) values (:g, 1, :u)"), {goods, user});
    }
    int Count(qint64 user)
    {
        return int(Value(QStringLiteral("select count(*) from ext_defectura where id_db_users = :u"), {user}).toInt64());
    }
    // The user's rows: goods name, demand, balance, average price; in goods order.
    QStringList UserRows()
    {
        QStringList out;
        MemDataSet ds;
        // Sorting by e.id gives the order of insertion, so expected lists follow the order of the
        // source rows. Goods that occur twice appear twice.
        dm()->ReadQuery(&ds, QStringLiteral("select g.name, e.demand, e.balance, e.avg_price, e.preq from ext_defectura e "
                                            "join goods g on g.id = e.id_goods where e.id_db_users = 7 order by e.id"));
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.Fields(0)->AsString() + QLatin1Char('|') + QString::number(ds.Fields(1)->AsFloat()) + QLatin1Char('|')
                       + QString::number(ds.Fields(2)->AsFloat()) + QLatin1Char('|') + QString::number(ds.Fields(3)->AsFloat());
        return out;
    }
    TDefectLoader L;
};

TEST_F(purchasing_DefectLoader, EmptySourceClearsOrDeletesOnlyTheUsersRows)
{
    const qint64 g = Goods(QStringLiteral("Бинт"));
    // Two ways to the same end: a clearing load removes the user's rows beforehand, an updating
    // load removes those the source does not have. With an empty source both must delete three.
    for (bool clearing : {true, false}) {
        SCOPED_TRACE(clearing ? "clearing" : "updating with WithDelete");
        // Resets the table between the passes, since user 8's row outlives the load and would
        // otherwise be counted twice.
        Exec(QStringLiteral("delete from ext_defectura"));
        for (int i = 0; i < 3; ++i)
            ForeignRow(7, g);
        ForeignRow(8, g);
        L.ClearBeforeLoad = clearing;
        auto src = Source({QStringLiteral("code"), QStringLiteral("name")}, {});
        L.LoadFromDataset(src.get());
        EXPECT_EQ(L.RecordsDeleted(), 3);
        EXPECT_EQ(L.RecordsInserted(), 0);
        EXPECT_EQ(Count(7), 0);
        EXPECT_EQ(Count(8), 1);
    }
}

TEST_F(purchasing_DefectLoader, RowsAndTheirBooks)
{
    const qint64 maker = Id(QStringLiteral("insert into producers (name) values ('Завод') returning id"));
    const qint64 withMaker = Goods(QStringLiteral("Аспирин"), Variant::null(), maker);
    const qint64 plain = Goods(QStringLiteral("Бинт"));
    // Reached by its code C1 while the source calls it "Новое имя", which tests that a match by
    // code wins over a different name.
    const qint64 coded = Goods(QStringLiteral("Старое имя"), QStringLiteral("C1"), maker);
    // The codes agree in their first 20 characters and differ after them, so a comparison of only
    // that part would merge the two goods.
    const QString long1 = QStringLiteral("12345678901234567890AAAAAAAAAA"), long2 = QStringLiteral("12345678901234567890BBBBBBBBBB");
    // The seven rows cover, in order: a code without a name, a decimal comma with a long price, a
    // decimal point, a known code under a new name with an unreadable price, two long codes, and
    // goods seen before.
    auto src = Source({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("maker"), QStringLiteral("demand"),
                       QStringLiteral("price")},
                      {{QStringLiteral("X9"), QString(), QString(), QStringLiteral("1"), QStringLiteral("1")},
                       {QString(), QStringLiteral("Аспирин"), QString(), QStringLiteral("12,5"), QStringLiteral("1.23456")},
                       {QString(), QStringLiteral("Бинт"), QString(), QStringLiteral("12.5"), QStringLiteral("2")},
                       {QStringLiteral("C1"), QStringLiteral("Новое имя"), QString(), QStringLiteral("3"), QStringLiteral("x")},
                       {long1, QStringLiteral("Длинный 1"), QString(), QStringLiteral("1"), QStringLiteral("1")},
                       {long2, QStringLiteral("Длинный 2"), QString(), QStringLiteral("1"), QStringLiteral("1")},
                       {QString(), QStringLiteral("Бинт"), QString(), QStringLiteral("4"), QStringLiteral("2")}});
    // The maker column exists but is empty in every row, which is enough to make the loader look
    // at producers when it matches names.
    L.Field_Name_Producer = QStringLiteral("maker");
    // A mapping that names no column is every row's value.
    L.Field_Balance = QStringLiteral("7");
    L.LoadFromDataset(src.get());
    EXPECT_EQ(L.RecordsInserted(), 6); // the row without name is not counted
    // "12,5" and "12.5" both read as 12.5, the price 1.23456 is kept to four decimals as 1.2346,
    // and the price "x" becomes 0.
    EXPECT_EQ(UserRows(), (QStringList{QStringLiteral("Аспирин|12.5|7|1.2346"), QStringLiteral("Бинт|12.5|7|2"),
                                       QStringLiteral("Новое имя|3|7|0"), QStringLiteral("Длинный 1|1|7|1"),
                                       QStringLiteral("Длинный 2|1|7|1"), QStringLiteral("Бинт|4|7|2")}));
    // With producer columns and the join off, a name matches only goods without producer.
    EXPECT_NE(Value(QStringLiteral("select first 1 e.id_goods from ext_defectura e where e.demand = 12.5 order by e.id")).toInt64(),
              withMaker);
    // The only Аспирин there was had a producer and did not match, so the loader created a second
    // one without a producer.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods where name = 'Аспирин' and id_producers is null")).toInt64(), 1);
    // A clearing load does not merge repeated goods: both Бинт rows are stored, with 12.5 and 4.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ext_defectura where id_goods = :g"), {plain}).toInt64(), 2);
    // The code known under another name takes the source's name, and loses its producer.
    EXPECT_EQ(Rows(QStringLiteral("select name, coalesce(id_producers, 0) from goods where id = :g"), {coded}),
              QStringList{QStringLiteral("Новое имя|0")});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods where code starting '12345678901234567890'")).toInt64(), 2);
    // The row without a name is skipped before anything is created for its code.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods where code = 'X9'")).toInt64(), 0);

    // Updating from nothing: the goods twice ends as one row with its later values.
    Exec(QStringLiteral("delete from ext_defectura"));
    L.ClearBeforeLoad = false;
    L.LoadFromDataset(src.get());
    // Of the six usable rows five are inserted. The second Бинт meets the row inserted earlier in
    // the same load and updates it, so its demand ends as 4 and not 12.5.
    EXPECT_EQ(L.RecordsInserted(), 5);
    EXPECT_EQ(L.RecordsUpdated(), 1);
    EXPECT_EQ(L.RecordsDeleted(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select demand from ext_defectura where id_goods = :g"), {plain}).size(), 1);
    EXPECT_EQ(Value(QStringLiteral("select demand from ext_defectura where id_goods = :g"), {plain}).toDouble(), 4);
}

TEST_F(purchasing_DefectLoader, UnchangedUpdatingLoadOnlyResetsPreq)
{
    auto src = Source({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("demand")},
                      {{QStringLiteral("A"), QStringLiteral("Альфа"), QStringLiteral("1")},
                       {QStringLiteral("B"), QStringLiteral("Бета"), QStringLiteral("2")}});
    L.LoadFromDataset(src.get());
    // A value other than 0 is needed here, or the reset of preq could not be seen.
    Exec(QStringLiteral("update ext_defectura set preq = 5"));
    L.ClearBeforeLoad = false;
    QStringList written;
    // Collects the statements that mention the table and are not selects, cut to 29 characters,
    // exactly the length of "update ext_defectura set preq". Values and conditions after that do
    // not matter to the comparison.
    fb::SetTraceHook([&](const QString &sql, const auto &) {
        if (sql.contains(QLatin1String("ext_defectura"), Qt::CaseInsensitive) && !sql.trimmed().startsWith(QLatin1String("select")))
            written << sql.simplified().left(29);
    });
    L.LoadFromDataset(src.get());
    // The hook refers to a local list, so it is removed as soon as the load is over.
    fb::SetTraceHook(nullptr);
    // A single statement for both rows: equal rows are compared and skipped, and preq is reset for
    // all of them at once.
    EXPECT_EQ(written, QStringList{QStringLiteral("update ext_defectura set preq")});
    // The reset of preq is not counted as an update.
    EXPECT_EQ(L.RecordsInserted() + L.RecordsUpdated() + L.RecordsDeleted(), 0);
    EXPECT_EQ(Value(QStringLiteral("select sum(preq) from ext_defectura")).toDouble(), 0);
}

TEST_F(purchasing_DefectLoader, CommitsEveryHundredRowsAndKeepsThemOnFailure)
{
    const qint64 g = Goods(QStringLiteral("Бинт"));
    // An older row of the same user, so that the clearing step has something to delete and count.
    ForeignRow(7, g);
    std::vector<QStringList> rows;
    // Demand equals the row number, so the trigger can pick out row 150 and the checks can tell
    // how far a load got.
    for (int i = 1; i <= 250; ++i)
        rows.push_back({QString(), QStringLiteral("Товар %1").arg(i), QString::number(i)});
    auto src = Source({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("demand")}, rows);
    std::vector<int> commits;
    L.OnCommit = [&](int row) { commits.push_back(row); };
    L.LoadFromDataset(src.get());
    // For 250 rows the callback gets 100 and 200, then 0 for the closing commit of the last 50.
    EXPECT_EQ(commits, (std::vector<int>{100, 200, 0}));
    EXPECT_EQ(L.RecordsDeleted(), 1);
    EXPECT_EQ(Count(7), 250);

    Exec(QStringLiteral("create exception e_defect_test 'row 150'"));
    // The trigger lets 149 rows through and refuses the 150th, halfway between two regular
    // commits.
    Exec(QStringLiteral("create trigger ext_defectura_test for ext_defectura before insert position 5 as begin "
                        "if (new.demand = 150) then exception e_defect_test; end"));
    commits.clear();
    // The source is the same, so this load first clears the 250 rows of the previous one.
    EXPECT_ANY_THROW(L.LoadFromDataset(src.get()));
    EXPECT_EQ(commits, std::vector<int>{100});
    // Read on the fixture's own attachment: only what was committed.
    EXPECT_EQ(Count(7), 149);
    // The highest demand is 149, so neither the failing row nor any of the earlier load's rows 150
    // to 250 is left.
    EXPECT_EQ(Value(QStringLiteral("select max(demand) from ext_defectura where id_db_users = 7")).toDouble(), 149);
}

TEST_F(purchasing_DefectLoader, NeedsTheGoodsNameMapping)
{
    // Only the goods name is required: the other mappings stay set, and the load is still refused.
    L.Field_Name_GOODS.clear();
    auto src = Source({QStringLiteral("name")}, {{QStringLiteral("Бинт")}});
    try {
        L.LoadFromDataset(src.get());
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не указано имя поля, которое обозначает наименования товаров."));
    }
    // The file methods check first, before reading anything.
    EXPECT_TRUE(ThrowsWithText([&] { L.LoadFromTXT(FilePath(QStringLiteral("missing.txt"))); }, QStringLiteral("Не указано имя поля, которое обозначает наименования товаров.")));
    StringList lines;
    // The first line names the columns, and the tab separates them when no other separator is
    // given.
    lines.Add(QStringLiteral("name\tdemand"));
    lines.Add(QStringLiteral("Бинт\t3"));
    L.Field_Name_GOODS = QStringLiteral("name");
    L.LoadFromStrings(lines);
    EXPECT_EQ(L.RecordsInserted(), 1);
    // Only this row is there, so the refused loads before it wrote nothing.
    EXPECT_EQ(UserRows(), QStringList{QStringLiteral("Бинт|3|0|0")});
}

TEST_F(purchasing_DefectLoader, ScriptClassLoadsAFile)
{
    // The module list is shared by the whole process, so it is emptied before registering and
    // again at the end, to keep other tests independent of this one.
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterDefectLoaderScripts();
    const QString file = File(QStringLiteral("defect.txt"), {QStringLiteral("name;demand;avg"), QStringLiteral("Бинт;2,5;10"),
                                                             QStringLiteral("Вата;1;5")});
    TMyFastScript host;
    // The script makes its own loader, so nothing set on L in SetUp applies and each mapping is
    // given again. Field_Date_doc is assigned 'x' but must read back empty, which the script
    // reports by adding 10000 to r.
    host.SetText(QStringLiteral("var L: TDefectLoader; r: Variant;\nbegin\n  L := TDefectLoader.Create;\n"
                                "  L.Field_Name_GOODS := 'name';\n  L.Field_Demand := 'demand';\n  L.Field_Avg_Price := 'avg';\n"
                                "  L.Field_Date_doc := 'x';\n  L.ShowWait := False;\n  L.LoadFromTXT('%1', ';');\n"
                                "  r := L.RecordsInserted * 100 + L.RecordsDeleted;\n  if L.Field_Date_doc = '' then r := r + 10000;\n"
                                "  L.Free;\nend.")
                     .arg(file));
    ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
    host.Execute();
    // Two inserted rows give 2 * 100, no deleted row adds 0, and the empty Field_Date_doc adds
    // 10000, together 10200.
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toInt64(), 10200);
    EXPECT_EQ(UserRows(), (QStringList{QStringLiteral("Бинт|2.5|0|10"), QStringLiteral("Вата|1|0|5")}));
    ScriptModuleList::instance().ResetForTests();
}
