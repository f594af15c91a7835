// Sale prices: organisation defaults, VAT handling, fixed prices, group mark-ups and the
// vital-drug bands.
#include "StockFixture.h"
#include "StockService.h"

#include "TaxSummaryUnit.h"

using core_Prices = StockTest;

TEST_F(core_Prices, OrganisationDefaultsInheritOneLevel)
{
    // Creates an organisation under the given parent and sets one column. The column name is put
    // into the text because SQL parameters can carry values but not identifiers.
    auto org = [&](qint64 parent, const char *col, const Variant &v) {
        const qint64 id = Org(parent);
        Exec(QStringLiteral("update orgs set %1 = :v where id = :id").arg(QLatin1String(col)), {v, id});
        return id;
    };
    // For this column 0 means not set: child takes 3 from its parent. The parent of grandchild is
    // itself 0, and the search does not go on to p3.
    const qint64 p3 = org(0, "first_nacen_type", 3);
    const qint64 child = org(p3, "first_nacen_type", 0);
    const qint64 p0 = org(p3, "first_nacen_type", 0);
    const qint64 grandchild = org(p0, "first_nacen_type", 0);
    EXPECT_EQ(dm()->Stock().GetFirstNacenTypeFromOrg(child), 3);
    EXPECT_EQ(dm()->Stock().GetFirstNacenTypeFromOrg(grandchild), 2) << "only one level up, then the setting";
    EXPECT_EQ(dm()->Stock().GetFirstNacenTypeFromOrg(999999), 2);
    // Changing the setting changes the answer for grandchild, which proves that the 2 above came
    // from there.
    dm()->Ini()->SetFirstNacenType(1);
    EXPECT_EQ(dm()->Stock().GetFirstNacenTypeFromOrg(grandchild), 1);

    // Here null is the value that inherits, unlike the mark-up type above, where 0 does. An
    // unknown organisation gives 0.
    const qint64 f4 = org(0, "first_perc_formula_gnvls", 4);
    const qint64 fNull = org(f4, "first_perc_formula_gnvls", Variant::null());
    const qint64 f0 = org(f4, "first_perc_formula_gnvls", 0);
    EXPECT_EQ(dm()->Stock().GetFirstPercentFormulaGNVLSFromOrg(fNull), 4);
    EXPECT_EQ(dm()->Stock().GetFirstPercentFormulaGNVLSFromOrg(f0), 0) << "0 is a set formula";
    EXPECT_EQ(dm()->Stock().GetFirstPercentFormulaGNVLSFromOrg(999999), 0);

    // 2 means without VAT and 1 with VAT, while 0 passes the question to the parent. The unset
    // organisation has neither a value nor a parent.
    const qint64 n2 = org(0, "main_nds_type", 2);
    const qint64 n1 = org(0, "main_nds_type", 1);
    const qint64 n0 = org(n2, "main_nds_type", 0);
    const qint64 n0under1 = org(n1, "main_nds_type", 0);
    const qint64 nUnset = org(0, "main_nds_type", Variant::null());
    struct Case
    {
        const char *what;
        qint64 id;
        bool storage, notNdsProd, want;
    };
    // The setting is on in the cases where the organisation or its parent says 1, to show that
    // their value wins over it. With nothing set, the setting decides for a storage, whereas a
    // client counts as with VAT. ID 0 behaves like an unset organisation.
    const Case cases[] = {
        {"2", n2, false, false, true},          {"1", n1, true, true, false},
        {"0 under 2", n0, false, false, true},  {"0 under 1", n0under1, true, true, false},
        {"unset storage", nUnset, true, true, true}, {"unset client", nUnset, false, true, false},
        {"ID 0 storage", 0, true, true, true},  {"ID 0 storage, off", 0, true, false, false},
        {"ID 0 client", 0, false, true, false},
    };
    for (const Case &c : cases) {
        dm()->Ini()->SetNotNDSProd(c.notNdsProd);
        EXPECT_EQ(dm()->Stock().IsWithoutNDS(c.id, c.storage), c.want) << c.what;
    }
}

TEST_F(core_Prices, FixedPricesInOrderAndByDate)
{
    const qint64 s = Org();
    const qint64 g = Goods();
    const qint64 gr = Group(QStringLiteral("9"), Category());
    Link(g, gr);
    const QString ins = QStringLiteral("insert into goods_fixed_prices (id_goods, id_goods_groups, id_storage, fixedprice, firstdate, lastdate) "
                                       "values (:g, :gr, :s, :p, :f, :l) returning id");
    // False for goods stores the group instead, and false for storage stores null, which makes the
    // price valid for every storage.
    auto fixed = [&](bool goods, bool storage, double price, const Variant &first = Variant::null(),
                     const Variant &last = Variant::null()) {
        return Id(ins, {goods ? Variant(g) : Variant::null(), goods ? Variant::null() : Variant(gr),
                        storage ? Variant(s) : Variant::null(), price, first, last});
    };
    // All four levels exist at once, from the most specific to the most general: goods in a
    // storage, goods anywhere, group in a storage, group anywhere. 130.00004 is rounded to four
    // decimals and comes out as 130.
    const qint64 ids[] = {fixed(true, true, 110), fixed(true, false, 120), fixed(false, true, 130.00004),
                          fixed(false, false, 140)};
    // The current price of 99 differs from the purchase price and from each fixed price, so
    // getting it back means that no rule applied.
    const Currency in = Currency::fromInt(100), curr = Currency::fromInt(99);
    const char *want[] = {"110", "120", "130", "140"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dm()->Stock().GetOutPricesFromGroupList(g, curr, in, s, 0).toPlainString(), QString::fromLatin1(want[i]));
        // Removing the winner uncovers the next level for the following pass.
        Exec(QStringLiteral("delete from goods_fixed_prices where id = :id"), {ids[i]});
    }
    EXPECT_EQ(dm()->Stock().GetOutPricesFromGroupList(g, curr, in, s, 0), curr);

    // Validity dates (today 2024-03-10).
    const Variant yesterday = Variant::fromDateTime(Today() - 1), tomorrow = Variant::fromDateTime(Today() + 1),
                  today = Variant::fromDateTime(Today());
    // Both rows are of the strongest level, but one has expired and the other has not begun, so
    // they must not hide the current price.
    fixed(true, true, 200, Variant::null(), yesterday);
    fixed(true, true, 210, tomorrow, Variant::null());
    EXPECT_EQ(dm()->Stock().GetOutPricesFromGroupList(g, curr, in, s, 0), curr);
    // First and last day are inclusive: a price for today alone applies, even though it belongs to
    // the weaker level without a storage.
    const qint64 open = fixed(true, false, 220, today, today);
    EXPECT_EQ(dm()->Stock().GetOutPricesFromGroupList(g, curr, in, s, 0).toPlainString(), QStringLiteral("220"));
    Exec(QStringLiteral("delete from goods_fixed_prices where id = :id"), {open});
    fixed(true, false, 230);
    // With storage 0 the price without a storage is still found.
    EXPECT_EQ(dm()->Stock().GetOutPricesFromGroupList(g, curr, in, 0, 0).toPlainString(), QStringLiteral("230"));
}

TEST_F(core_Prices, GroupPercents)
{
    const qint64 s = Org();
    const qint64 g = Goods(QStringLiteral("0123"));
    const Currency in = Currency::fromInt(100), curr = Currency::fromInt(99);
    auto percent = [&](qint64 group, const char *col, double v) {
        Exec(QStringLiteral("update goods_groups set %1 = :v where id = :id").arg(QLatin1String(col)), {v, group});
    };
    // For goods 0123 the codes 0 and 01 are leading parts and 0124 is not. Group 01 wins with 25
    // percent on the purchase price of 100; 0 would give 110 and 0124 would give 170.
    const qint64 g0 = Group(QStringLiteral("0")), g01 = Group(QStringLiteral("01")), g0124 = Group(QStringLiteral("0124"));
    percent(g0, "price_percent", 10);
    percent(g01, "price_percent", 25);
    percent(g0124, "price_percent", 70);
    percent(g01, "price_percent2", 30);
    auto price = [&](qint64 storage = 0, int var = 0) { return dm()->Stock().GetOutPricesFromGroupList(g, curr, in, storage, var).toPlainString(); };
    EXPECT_EQ(price(), QStringLiteral("125")) << "the longest leading part of the code";
    // Variant 2 reads price_percent2, hence 130.
    EXPECT_EQ(price(0, 2), QStringLiteral("130"));

    const QString attr = QStringLiteral("insert into goods_groups_attribs (id_goods_groups, id_storage, max_price, price_percent, price_percent2) "
                                        "values (:g, :s, :m, :p, :p2)");
    // A max_price of 0 marks a row for any price. Its 10 percent replaces the group's own 25.
    Exec(attr, {g01, Variant::null(), 0, 10, Variant::null()});
    EXPECT_EQ(price(), QStringLiteral("110"));
    EXPECT_EQ(price(0, 2), QStringLiteral("130")) << "an unset variant percent leaves the group's";
    // The purchase price of 100 fits under 150 but not under 50, so 20 percent applies and not 60.
    Exec(attr, {g01, Variant::null(), 150, 20, Variant::null()});
    Exec(attr, {g01, Variant::null(), 50, 60, Variant::null()});
    EXPECT_EQ(price(), QStringLiteral("120")) << "a band at or above the purchase price replaces the any-price row";
    // A row of the storage goes before the rows without one, even before the matching band: 140
    // for s, still 120 without a storage.
    Exec(attr, {g01, s, 0, 40, Variant::null()});
    EXPECT_EQ(price(), QStringLiteral("120"));
    EXPECT_EQ(price(s), QStringLiteral("140"));

    // Categories: the last one of the order decides.
    const qint64 cat = Category();
    const qint64 catGroup = Group(QStringLiteral("X"), cat);
    percent(catGroup, "price_percent", 50);
    const qint64 g2 = Goods(QStringLiteral("777"));
    Link(g2, catGroup);
    auto price2 = [&] { return dm()->Stock().GetOutPricesFromGroupList(g2, curr, in, 0, 0).toPlainString(); };
    // 0 in the order list stands for the groups found by goods code. Here it comes last, and goods
    // 777 has no such group, so the current price stays. With the category last, its 50 percent
    // gives 150. Semicolon and comma both separate the list.
    dm()->Ini()->SetRSCensFromAdvGrOrderList(QStringLiteral("%1;0").arg(cat));
    EXPECT_EQ(price2(), QStringLiteral("99"));
    dm()->Ini()->SetRSCensFromAdvGrOrderList(QStringLiteral("0,%1").arg(cat));
    EXPECT_EQ(price2(), QStringLiteral("150"));
    dm()->Ini()->SetRSCensFromAdvGrOrderList(QString());
    EXPECT_EQ(price2(), QStringLiteral("150")) << "empty: code groups, then every category";
    EXPECT_EQ(price(), QStringLiteral("99")) << "the goods has no group of the last category";
    dm()->Ini()->SetRSCensFromAdvGrOrderList(QStringLiteral("0"));
    percent(catGroup, "price_percent", 0);
    EXPECT_EQ(price2(), QStringLiteral("99"));
    // Group 01 remains the longest match although its percent is now 0. The search does not fall
    // back to group 0, whose 10 percent would give 110.
    percent(g01, "price_percent", 0);
    Exec(QStringLiteral("delete from goods_groups_attribs"));
    EXPECT_EQ(price(), QStringLiteral("99")) << "percent 0";
}

TEST_F(core_Prices, VitalDrugBandsFromTheSettings)
{
    // The key is the upper price of the band, and the value lists percent, opt percent and
    // discount. The higher band is written first to show that the result is sorted by price.
    dm()->Ini()->WriteString(QStringLiteral("gnvlspercent"), QStringLiteral("500"), QStringLiteral("20;15"));
    dm()->Ini()->WriteString(QStringLiteral("gnvlspercent"), QStringLiteral("50"), QStringLiteral("25;20;5"));
    // The bands are held outside the settings, so they have to be read again after a change.
    dm()->Stock().UpdateGNVLS();
    auto bands = GNVLSBands();
    ASSERT_EQ(bands->size(), 2u);
    EXPECT_EQ((*bands)[0].MAXPRICE, Currency::fromInt(50));
    EXPECT_EQ((*bands)[0].MAXPERCENT, 25);
    EXPECT_EQ((*bands)[0].MAXPERCENTOPT, 20);
    EXPECT_EQ((*bands)[0].MAXDISCOUNT, 5);
    EXPECT_EQ((*bands)[1].MAXPRICE, Currency::fromInt(500));
    EXPECT_EQ((*bands)[1].MAXPERCENT, 20);
    EXPECT_EQ((*bands)[1].MAXPERCENTOPT, 15);
    // The band of 500 has no third number; a missing discount limit becomes the largest 32-bit
    // integer.
    EXPECT_EQ((*bands)[1].MAXDISCOUNT, 2147483647);

    // Without erasing the section the keys 50 and 500 would remain beside the new one. The single
    // value 12,5 also shows that a comma is read as the decimal sign.
    dm()->Ini()->EraseSection(QStringLiteral("gnvlspercent"));
    dm()->Ini()->WriteString(QStringLiteral("gnvlspercent"), QStringLiteral("100"), QStringLiteral("12,5"));
    dm()->Connect(true);
    bands = GNVLSBands();
    ASSERT_EQ(bands->size(), 1u) << "read again after a connect";
    EXPECT_EQ((*bands)[0].MAXPERCENT, 12.5);
    // The bands are reached through free functions and not through the fixture, so they are
    // emptied for the tests that follow.
    setGNVLSBands({});
}
