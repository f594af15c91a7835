// Goods group lists and ABC classes of the data module on a fresh database.
#include "RefLookupsFixture.h"
#include "RefLookups.h"

#include "MemDataSet.h"
#include "ThrowsWithText.h"

class core_GoodsGroups : public RefLookupsTest
{
protected:
    qint64 Group(const QString &code, const QString &name, const Variant &cat)
    {
        return Id(QStringLiteral("insert into goods_groups (code, name, id_goods_groups_cat) values (:c, :n, :cat) returning id"),
                  {Variant(code), Variant(name), cat});
    }
    void Link(qint64 goods, qint64 group)
    {
        Id(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)"), {Variant(goods), Variant(group)});
    }
    static QStringList Sorted(const QString &list)
    {
        QStringList l = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        l.sort();
        return l;
    }
};

TEST_F(core_GoodsGroups, CategoryColumnsAndOneGoodsLists)
{
    Id(QStringLiteral("insert into goods_groups_cat (id, name) values (1, 'Формы')"));
    Id(QStringLiteral("insert into goods_groups_cat (id, name) values (3, 'Склады')"));
    const qint64 tablets = Group(QStringLiteral("T"), QStringLiteral("Таблетки"), Variant(1));
    const qint64 drops = Group(QStringLiteral("K"), QStringLiteral("Капли"), Variant(1));
    const qint64 cold = Group(QStringLiteral("H"), QStringLiteral("Холод"), Variant(3));
    const qint64 both = Goods(QStringLiteral("0123")), onlyCat1 = Goods(QStringLiteral("0200"));
    Link(both, tablets);
    Link(both, drops);
    Link(both, cold);
    Link(onlyCat1, tablets);
    const qint64 inv = Id(QStringLiteral("insert into in_invoices (number_doc) values (1) returning id"));
    for (qint64 g : {both, onlyCat1})
        Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods) values (:i, :g)"), {Variant(inv), Variant(g)});

    const QString cols = dm().RefLookups().Groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("a.id_goods"), QStringLiteral("GR"));
    MemDataSet ds;
    dm().ReadQuery(&ds, QStringLiteral("select a.id_goods") + cols + QStringLiteral(" from in_invoices_rows a order by a.id"));
    ASSERT_TRUE(ds.FindField(QStringLiteral("GR_1")) != nullptr);
    ASSERT_TRUE(ds.FindField(QStringLiteral("GR_3")) != nullptr);
    ds.First();
    EXPECT_EQ(Sorted(ds.FieldByName(QStringLiteral("GR_1"))->AsString()), (QStringList{QStringLiteral("Капли"), QStringLiteral("Таблетки")}));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("GR_3"))->AsString(), QStringLiteral("Холод"));
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("GR_1"))->AsString(), QStringLiteral("Таблетки"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("GR_3"))->IsNull());

    EXPECT_EQ(dm().RefLookups().Groups.GetGoodsGroupsCATArr(), (QList<qint64>{1, 3}));
    EXPECT_EQ(dm().RefLookups().Groups.GetGoodsGroupsNMList(3, both), QStringLiteral("Холод"));
    EXPECT_EQ(dm().RefLookups().Groups.GetGoodsGroupsNMList(3, onlyCat1), QString());
    EXPECT_TRUE(dm().RefLookups().Groups.IsGoodsInGroup(both, cold));
    EXPECT_FALSE(dm().RefLookups().Groups.IsGoodsInGroup(onlyCat1, cold));

    // The alias is an identifier, never SQL.
    EXPECT_TRUE(ThrowsWithText([&] { dm().RefLookups().Groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("a.id_goods"), QStringLiteral("GR, (select 1)")); }, QStringLiteral("Недопустимое имя поля: GR, (select 1)")));
    EXPECT_TRUE(ThrowsWithText([&] { dm().RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("a.code"), QStringLiteral("x y")); }, QStringLiteral("Недопустимое имя поля: x y")));
    EXPECT_EQ(dm().RefLookups().Groups.GetGoodsGroupsNMListSQL(QStringLiteral("1"), QStringLiteral("a.id_goods")),
              QStringLiteral("select list(gg.name,';') from goods_groups_ref ggr join goods_groups gg on ggr.id_goods_groups = "
                             "gg.id where gg.id_goods_groups_cat = 1 and ggr.id_goods = a.id_goods"));
}

TEST_F(core_GoodsGroups, CodeGroups)
{
    Id(QStringLiteral("insert into goods_groups_cat (id, name) values (1, 'Формы')"));
    Group(QStringLiteral("01"), QStringLiteral("Первая"), Variant::null());
    const qint64 g012 = Group(QStringLiteral("012"), QStringLiteral("Подгруппа"), Variant::null());
    Group(QStringLiteral("02"), QStringLiteral("Вторая"), Variant::null());
    Group(QStringLiteral("0"), QStringLiteral("Категорийная"), Variant(1));

    EXPECT_EQ(Sorted(dm().RefLookups().Groups.GetGoodsCodeGroupsNMList(QStringLiteral("0123"))),
              (QStringList{QStringLiteral("Первая"), QStringLiteral("Подгруппа")}));
    EXPECT_EQ(dm().RefLookups().Groups.GetGoodsCodeGroupsNMList(QStringLiteral("99")), QString());
    EXPECT_EQ(dm().RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("g.code"), QStringLiteral("CG")),
              QStringLiteral(",cast((select list(name,';') from goods_groups where id_goods_groups_cat is null and g.code "
                             "starting CODE) as varchar(300)) as CG"));

    EXPECT_EQ(dm().RefLookups().Groups.GetGroupCodeFromCode(QStringLiteral("01")), QStringLiteral("012"));
    EXPECT_EQ(dm().RefLookups().Groups.GetGroupIDFromCODE(QStringLiteral("01")), QString::number(g012));
    EXPECT_EQ(dm().RefLookups().Groups.GetGroupCodeFromCode(QStringLiteral("03")), QString());
    EXPECT_EQ(dm().RefLookups().Groups.GetGroupIDFromCODE(QStringLiteral("03")), QString());
}

TEST_F(core_GoodsGroups, AbcClasses)
{
    TMyDBIniFile &ini = *dm().Ini();
    auto thresholds = [&](double a1, double a2, double a3, double b) {
        ini.SetCoeffABC_A1(a1);
        ini.SetCoeffABC_A2(a2);
        ini.SetCoeffABC_A3(a3);
        ini.SetCoeffABC_B(b);
    };
    struct Case { double a1, a2, a3, b, coeff, amount; const char *cls; };
    const Case cases[] = {
        {0, 0, 0, 0, 5, 0, "X"},     {0, 0, 0, 0, 0, 1, "A"},     {0, 0, 0, 0, 5, 1, "C"},
        {25, 50, 75, 90, 10, 1, "A1"}, {25, 50, 75, 90, 25, 1, "A1"}, {25, 50, 75, 90, 30, 1, "A2"},
        {25, 50, 75, 90, 60, 1, "A3"}, {25, 50, 75, 90, 80, 1, "B"},  {25, 50, 75, 90, 95, 1, "C"},
        {25, 0, 0, 90, 10, 1, "A"},  {25, 0, 75, 90, 10, 1, "A1"}, {25, 50, 75, 90, 10, 0, "X"},
    };
    for (const Case &c : cases) {
        thresholds(c.a1, c.a2, c.a3, c.b);
        EXPECT_EQ(dm().RefLookups().Groups.GetABCVAlue(c.coeff, c.amount), QString::fromLatin1(c.cls))
            << c.a1 << "/" << c.a2 << "/" << c.a3 << "/" << c.b << " coeff " << c.coeff << " amount " << c.amount;
    }
}
