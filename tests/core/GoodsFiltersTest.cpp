// Goods-category filter lists and cash device groups of the data module on a fresh database.
#include "RefLookupsFixture.h"
#include "RefLookups.h"

#include "AppIniFile.h"

#include <QTemporaryDir>

// Checks filter lists that pick goods by group number or code pattern, and the choice of a cash
// device group. Each filter exists as a yes/no answer for one goods item and as SQL text to embed
// in a query, and the tests run both on the same goods, because they must agree. The lists come
// from the settings and are read at each call, so a test changes a setting and simply asks again.
// The last test runs the same classes on another attachment, without the data module.
class core_GoodsFilters : public RefLookupsTest
{
protected:
    // The id is chosen by the test, because filter lists name groups by their id.
    qint64 Group(qint64 id)
    {
        return Id(QStringLiteral("insert into goods_groups (id, code, name) values (:id, :c, :c) returning id"),
                  {Variant(id), Variant(QStringLiteral("G") + QString::number(id))});
    }
    // Uses the Id helper merely to run the insert; the statement returns nothing.
    void Link(qint64 goods, qint64 group)
    {
        Id(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)"), {Variant(goods), Variant(group)});
    }
    // The answer of the SQL condition for one goods item (an empty condition selects nothing).
    bool SqlSays(const QString &list, qint64 goods)
    {
        const QString cond = dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), list, false);
        if (cond.isEmpty())
            return false;
        // The condition is joined to a filter on one id, so the count is 1 or 0.
        return Count(QStringLiteral("select count(*) from goods g where g.id = ") + QString::number(goods) +
                     QStringLiteral(" and ") + cond) == 1;
    }
};

TEST_F(core_GoodsFilters, ConditionTextAndTheRowsItSelects)
{
    Group(12);
    Group(15);
    Group(16);
    // 0155 matches the pattern 01*, while 1015 only contains 01 further on and must stay out. X3
    // belongs to group 16, which the list does not name.
    const qint64 inGroup12 = Goods(QStringLiteral("X1")), inGroup15 = Goods(QStringLiteral("X2"));
    const qint64 byCode = Goods(QStringLiteral("0155")), inGroup16 = Goods(QStringLiteral("X3")), other = Goods(QStringLiteral("1015"));
    Link(inGroup12, 12);
    Link(inGroup15, 15);
    Link(inGroup16, 16);
    // The condition is applied to invoice rows here, to show that it depends only on the field
    // name it is given.
    const qint64 inv = Id(QStringLiteral("insert into in_invoices (number_doc) values (1) returning id"));
    for (qint64 g : {inGroup12, inGroup15, byCode, inGroup16, other})
        Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods) values (:i, :g)"), {Variant(inv), Variant(g)});

    const QString cond = dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("a.id_goods"), QStringLiteral("12;15;01*"), false);
    // Whatever their order in the list, code patterns come first and the group numbers are
    // gathered into one "in". Using "exists" keeps a row from being repeated when its goods match
    // several groups.
    EXPECT_EQ(cond, QStringLiteral("(exists(select id from goods where id = a.id_goods and (code like '01%')) or "
                                   "exists(select id from goods_groups_ref where id_goods = a.id_goods and id_goods_groups "
                                   "in (12,15)))"));
    QList<qint64> selected;
    for (const Variant &v : dm().QueryValuesRows(QStringLiteral("select a.id_goods from in_invoices_rows a where ") + cond +
                                                 QStringLiteral(" order by a.id_goods")))
        selected << v.toInt64();
    // The ids rise in order of creation, so the sorted result matches the order in which the goods
    // were added.
    EXPECT_EQ(selected, (QList<qint64>{inGroup12, inGroup15, byCode}));
}

// Each case goes through the yes/no function and through the SQL run on the database. A difference
// between them would make a single check and a query treat the same goods differently.
TEST_F(core_GoodsFilters, BooleanAndSqlFormsAgree)
{
    Group(12);
    Group(15);
    const qint64 lk = Goods(QStringLiteral("ЛК001"));
    const qint64 g15 = Goods(QStringLiteral("Z9"));
    Link(g15, 15);
    // AB1X would match A_1* if the underscore were left as the SQL wildcard for one character.
    const qint64 underscore = Goods(QStringLiteral("A_1X")), noUnderscore = Goods(QStringLiteral("AB1X"));
    const qint64 okey = Goods(QStringLiteral("O'KEY"));
    // In the database these codes have one and two backslashes. The pattern B\1* must find only
    // the first, so a backslash has to be matched literally.
    const qint64 backslash = Goods(QStringLiteral("B\\1")), noBackslash = Goods(QStringLiteral("B\\\\1"));

    struct Case { QString list; qint64 goods; bool in; };
    // Letter case does not matter, and both * and % work as wildcards. An item without a wildcard
    // must be a non-zero number to count, so "лк", "abc" and "0" select nothing. Goods id 0 is in
    // no filter.
    const Case cases[] = {
        {QStringLiteral("лк*"), lk, true},
        {QStringLiteral("лк%"), lk, true},
        {QStringLiteral("*001"), lk, true},
        {QStringLiteral("лк"), lk, false},
        {QStringLiteral("12; 15"), g15, true},
        {QStringLiteral("12"), g15, false},
        {QStringLiteral("0"), g15, false},
        {QStringLiteral("abc"), g15, false},
        {QStringLiteral(""), g15, false},
        {QStringLiteral(" ; ,"), g15, false},
        {QStringLiteral("A_1*"), underscore, true},
        {QStringLiteral("A_1*"), noUnderscore, false},
        {QStringLiteral("O'K*"), okey, true},
        {QStringLiteral("B\\1*"), backslash, true},
        {QStringLiteral("B\\1*"), noBackslash, false},
        {QStringLiteral("15;лк*"), lk, true},
        {QStringLiteral("15;лк*"), 0, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilter(c.goods, c.list), c.in) << c.list.toStdString() << " / " << c.goods;
        EXPECT_EQ(SqlSays(c.list, c.goods), c.in) << c.list.toStdString() << " / " << c.goods;
    }
    // A quote is doubled inside the literal. The escape clause appears only when the pattern
    // contains a character that needs it, as A_1* does below.
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), QStringLiteral("O'K*"), false),
              QStringLiteral("(exists(select id from goods where id = g.id and (code like 'O''K%')))"));
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), QStringLiteral("A_1*"), false),
              QStringLiteral("(exists(select id from goods where id = g.id and (code like 'A\\_1%' escape '\\')))"));
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), QString(), false), QString());
    // The last argument decides what a list without usable items gives: an empty text, or a
    // condition that is always true, which the caller can append without a check.
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), QString(), true), QStringLiteral("(true)"));
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), QStringLiteral("abc;0"), true), QStringLiteral("(true)"));
    // A group item that is not a plain number never reaches the text.
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSInFilterSQL(QStringLiteral("g.id"), QStringLiteral("1) or (1=1"), false), QString());
}

// Each category has its own setting and its own pair of functions. Changing the setting must take
// effect on the next call of the same object, so nothing may be remembered from an earlier one.
TEST_F(core_GoodsFilters, CategoryListsAreReadAtEveryCall)
{
    const qint64 goods = Goods(QStringLiteral("ЛК001"));
    TMyDBIniFile &ini = *dm().Ini();
    struct Category {
        const char *name;
        std::function<void(const QString &)> set;
        std::function<bool()> in;
        std::function<QString()> sql;
    };
    const QString f = QStringLiteral("a.id_goods");
    // Each entry ties a setter to the two functions that should read it, so a function reading
    // another category's setting fails. The list "99" passed to the SQL forms is there to be
    // ignored; if it were used, the text would not be empty.
    const std::vector<Category> cats = {
        {"MED", [&](const QString &v) { ini.SetFilterNNMed(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterMED(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterMEDSQL(f, QStringLiteral("99"), false); }},
        {"EGAIS", [&](const QString &v) { ini.SetFilterNNEgais(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterEGAIS(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterEGAISSQL(f, QStringLiteral("99"), false); }},
        {"EGAISBEER", [&](const QString &v) { ini.SetFilterNNEgaisBeer(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterEGAISBEER(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterEGAISBEERSQL(f, QStringLiteral("99"), false); }},
        {"TOBACCO", [&](const QString &v) { ini.SetFilterNNTobacco(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterTOBACCO(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterTOBACCOSQL(f, QStringLiteral("99"), false); }},
        {"Milk", [&](const QString &v) { ini.SetFilterNNMilk(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterMilk(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterMilkSQL(f, QStringLiteral("99"), false); }},
        {"Water", [&](const QString &v) { ini.SetFilterNNWater(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterWater(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterWaterSQL(f, QStringLiteral("99"), false); }},
        {"BAD", [&](const QString &v) { ini.SetFilterNNBad(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterBAD(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterBADSQL(f, QStringLiteral("99"), false); }},
        {"MIZD", [&](const QString &v) { ini.SetFilterNNMIZD(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterMIZD(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterMIZDSQL(f, QStringLiteral("99"), false); }},
        {"ASEPT", [&](const QString &v) { ini.SetFilterNNASEPT(v); }, [&] { return dm().RefLookups().Filters.IDGOODSInFilterASEPT(goods); },
         [&] { return dm().RefLookups().Filters.IDGOODSInFilterASEPTSQL(f, QStringLiteral("99"), false); }},
    };
    // The general function gives the reference text, as a category condition is the same condition
    // built from the stored list.
    const QString expected = dm().RefLookups().Filters.IDGOODSInFilterSQL(f, QStringLiteral("лк*"), false);
    for (const Category &c : cats) {
        EXPECT_FALSE(c.in()) << c.name;
        EXPECT_EQ(c.sql(), QString()) << c.name << ": the GrList argument is ignored";
        c.set(QStringLiteral("лк*"));
        EXPECT_TRUE(c.in()) << c.name;
        EXPECT_EQ(c.sql(), expected) << c.name;
        // Cleared again, so the next category starts with all lists empty and can't pass thanks to
        // this one.
        c.set(QString());
        EXPECT_FALSE(c.in()) << c.name;
    }
}

// Goods qualify when they are in the medicine list or in none of the other marked categories. The
// medicine list comes first, so goods on both sides still qualify.
TEST_F(core_GoodsFilters, NotOtherMarks)
{
    Group(1);
    Group(2);
    const qint64 medAndTobacco = Goods(QStringLiteral("M1")), tobaccoOnly = Goods(QStringLiteral("T1")), none = Goods(QStringLiteral("N1"));
    Link(medAndTobacco, 1);
    Link(medAndTobacco, 2);
    Link(tobaccoOnly, 2);
    TMyDBIniFile &ini = *dm().Ini();
    const QString f = QStringLiteral("a.id_goods");

    // With no lists set, the result follows the same flag as the general condition: empty text or
    // "(true)".
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(f, false), QString());
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(f, true), QStringLiteral("(true)"));

    // With only the medicine list set, its condition stands alone.
    ini.SetFilterNNMed(QStringLiteral("1"));
    const QString med = dm().RefLookups().Filters.IDGOODSInFilterSQL(f, QStringLiteral("1"), false);
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(f, false), QLatin1Char('(') + med + QLatin1Char(')'));

    ini.SetFilterNNMed(QString());
    ini.SetFilterNNTobacco(QStringLiteral("2"));
    ini.SetFilterNNMilk(QStringLiteral("M*"));
    // The other eight lists are joined by semicolons, with tobacco third and milk fourth. Empty
    // places add nothing to the condition.
    const QString others = dm().RefLookups().Filters.IDGOODSInFilterSQL(f, QStringLiteral(";;2;M*;;;;"), false);
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(f, false), QStringLiteral("( not ") + others + QLatin1Char(')'));

    ini.SetFilterNNMed(QStringLiteral("1"));
    // The text is compared exactly, including the two blanks between "or" and "not".
    EXPECT_EQ(dm().RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(f, false), QLatin1Char('(') + med + QStringLiteral(" or  not ") + others + QLatin1Char(')'));
    // Leaves group 1 for medicine and group 2 for tobacco, so the expected answers below follow
    // from the links alone.
    ini.SetFilterNNMilk(QString());
    struct Case { qint64 goods; bool notOther; };
    for (const Case &c : {Case{medAndTobacco, true}, Case{tobaccoOnly, false}, Case{none, true}}) {
        EXPECT_EQ(dm().RefLookups().Filters.IDGoodsIsNotOtherMarks(c.goods), c.notOther) << c.goods;
        const QString cond = dm().RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(QStringLiteral("g.id"), true);
        // The SQL form is run on the same goods, so both answers are held to one expected value.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from goods g where g.id = ") + QString::number(c.goods) +
                        QStringLiteral(" and ") + cond),
                  c.notOther ? 1 : 0)
            << c.goods;
    }
}

// The groups are tried against the goods and the highest matching number wins. A plain item is a
// code prefix, NDS: compares the tax rate, :MARK needs marked goods and ID: names a goods group.
TEST_F(core_GoodsFilters, DeviceGroupsTheLastMatchingGroupWins)
{
    QTemporaryDir tmp;
    // The file lies in the temporary directory, which is declared first and so is removed last.
    TAppIniFile appIni(tmp.path() + QStringLiteral("/ws.ini"));
    appIni.SetCashCheckDeviceGroup(0, QStringLiteral("01"));
    appIni.SetCashCheckDeviceGroup(1, QStringLiteral("NDS:10"));
    appIni.SetCashCheckDeviceGroup(2, QStringLiteral(":MARK"));
    appIni.SetCashCheckDeviceGroup(3, QStringLiteral("77, ID:12"));
    // The filters keep a plain pointer to a local object, so it is reset at the end of the test.
    dm().RefLookups().Filters.AppIni = &appIni;

    Group(12);
    // The first two share the code 0123 and differ only in the link to group 12, which decides
    // between device groups 3 and 2.
    const qint64 marked = Goods(QStringLiteral("0123")), plain = Goods(QStringLiteral("0123")), other = Goods(QStringLiteral("99"));
    Id(QStringLiteral("update goods set nds = 10 where id in (:a, :b)"), {Variant(marked), Variant(plain)});
    Id(QStringLiteral("update goods set nds = 20 where id = :a"), {Variant(other)});
    Link(marked, 12);

    struct Case { qint64 goods; QString nds; bool marks; int group; };
    // A given rate replaces the stored one: plain has 10 and falls into group 1, but with "20"
    // only the prefix 01 is left and gives 0. For the other goods "10" has the opposite effect.
    // The unknown id 999 gets -1 even with marks, so :MARK alone does not place goods that don't
    // exist.
    const Case cases[] = {
        {marked, QString(), true, 3},
        {plain, QString(), false, 1},
        {plain, QStringLiteral("20"), false, 0},
        {plain, QString(), true, 2},
        {other, QString(), false, -1},
        {other, QStringLiteral("10"), false, 1},
        {other, QString(), true, 2},
        {999, QString(), true, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dm().RefLookups().Filters.FindGOODSInDeviceGroups(c.goods, c.nds, c.marks), c.group) << c.goods << " " << c.nds.toStdString();
    dm().RefLookups().Filters.AppIni = nullptr;
}

// Both classes must work from a bare attachment, as they would in a server thread. They read the
// settings there, while administrator rights and today come from replaceable hooks.
TEST_F(core_GoodsFilters, WorksOnAnAttachmentOfItsOwnWithSettingsOfItsOwn)
{
    Group(12);
    const qint64 goods = Goods(QStringLiteral("ЛК001"));
    Link(goods, 12);
    // Written through the data module but read by the other attachment, so the setting has to be
    // visible across connections.
    dm().Ini()->SetFilterNNMed(QStringLiteral("12"));

    // As a server thread would: its own attachment, no data module, the settings read there.
    TGoodsFilters filters(Other());
    EXPECT_TRUE(filters.IDGOODSInFilterMED(goods));
    EXPECT_FALSE(filters.IDGOODSInFilterTOBACCO(goods));
    TDocReasons reasons(Other());
    // Both hooks are set before the first check, so the result depends on neither the logged-in
    // user nor the system clock.
    reasons.IsAdmin = [] { return false; };
    reasons.Today = [] { return dt::EncodeDate(2030, 1, 1); };
    // Changed after the object was made and still effective. With one day allowed and today set to
    // 1 January 2030, the day before is refused.
    dm().Ini()->SetMinDaysDocsEdit(1);
    EXPECT_FALSE(reasons.CheckMinDateDocsEdit(dt::EncodeDate(2029, 12, 31), false));
    EXPECT_TRUE(reasons.CheckMinDateDocsEdit(dt::EncodeDate(2030, 1, 1), false));
    // The hook is asked again at the next check, so the same date now passes.
    reasons.IsAdmin = [] { return true; };
    EXPECT_TRUE(reasons.CheckMinDateDocsEdit(dt::EncodeDate(2029, 12, 31), false));
}
