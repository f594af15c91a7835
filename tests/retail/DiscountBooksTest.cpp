// The cash desk's rule books on the test database: the editors' checks and saves, the units of
// work, the database's link rule and change logs, and the look-ups that read what was saved.
#include "RetailFixture.h"
#include "StockService.h"

#include "DiscountBooks.h"
#include "DiscountBookNeeds.h"
#include "DiscountBarcodesBook.h"
#include "DiscountCouponTypesBook.h"
#include "Exceptions.h"
#include "FixedDiscountsBook.h"
#include "FixedPricesBook.h"
#include "GoodsGiftsBook.h"
#include "MemDataSet.h"
#include "Field.h"

namespace {

// The text of the exception f raises ("" when it raises none).
template <class F>
QString booksRaised(F f)
{
    // Catches only Exception, so any other type leaves the helper and fails the calling test. An
    // empty result could also come from an Exception without text, which is why the callers look
    // for a concrete message instead of merely a non-empty one.
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// Takes the day before the month, the other way round from EncodeDate, with the year fixed:
// booksDay(15, 3) is 15 March 2024.
DateTime booksDay(int d, int m) { return dt::EncodeDate(2024, m, d); }

} // namespace

// S is counted from 1 so that S[1] is the organisation named S1, and S[0] stays 0, while Gr is
// counted from 0. Mixing the two up gives no compile error, only rules on the wrong links.
class retail_books : public retail
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since s and Group() used below belong to the base
        // fixture.
        retail::SetUp();
        for (int i = 1; i <= 3; ++i)
            S[i] = s->Org(QStringLiteral("S%1").arg(i), true);
        // i + 1 makes the texts 01, 02 and 03, so Gr[0] is the group made from 01.
        for (int i = 0; i < 3; ++i)
            Gr[i] = Group(QStringLiteral("0%1").arg(i + 1));
    }
    // Despite its name, where takes a whole select statement. The first value of the result is
    // read as an integer.
    qint64 Count(const QString &where, const fb::VarArr &params = {}) { return Value(where, params).toInt64(); }
    qint64 S[4] = {};
    qint64 Gr[3] = {};
};

TEST_F(retail_books, FixedPricesDuplicateTestGuardsEveryKey)
{
    // The existing rule sits on S2, the middle one of the three storages passed to the next save.
    // A save that tested and wrote storage by storage would already have left a row for S1 when it
    // met the duplicate.
    const qint64 onS2 = SaveFixedPrice(0, S[2], G, 0, Currency::fromInt(10));
    TFixedPriceValues v;
    v.Goods = G;
    v.GoodsText = QStringLiteral("G (4600000000017)");
    v.Price = Currency::fromInt(15);

    const TFixedPriceSaveResult dup = SaveNewFixedPrices(v, {S[1], S[2], S[3]});
    EXPECT_EQ(dup.Warning, QStringLiteral("Данная связка уже существует:\r\n(склад: S2, G (4600000000017))"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_fixed_prices")), 1) << "nothing written before the duplicate";

    // Other goods are needed here because G already has a rule. GoodsText is left as it was, so
    // the warning below still names G: its text comes from the values passed in, not from the
    // goods' ID.
    const qint64 g2 = s->Goods(QStringLiteral("G2"));
    v.Goods = g2;
    // An empty storage list writes a single rule whose id_storage is Null, shown as ВСЕ in the
    // warning. In SQL a comparison of Null with Null is not true, so a duplicate test by plain
    // equality would let the repeated save below through.
    const TFixedPriceSaveResult all = SaveNewFixedPrices(v, {});
    EXPECT_TRUE(all.Warning.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_fixed_prices where id_goods = :g and id_storage is null"), {g2}), 1);
    EXPECT_EQ(SaveNewFixedPrices(v, {}).Warning, QStringLiteral("Данная связка уже существует:\r\n(склад: ВСЕ, G (4600000000017))"))
        << "Null storages compare equal in the test";

    // Editing a rule into another rule's key.
    v.Goods = G;
    // G now has rules on S2 and S3. Moving the second one to S2 would give two rules with the same
    // goods and storage.
    const QList<qint64> onS3 = {SaveNewFixedPrices(v, {S[3]}).ID};
    TFixedPriceValues edit = v;
    edit.ID = onS3[0];
    edit.Storage = S[2];
    edit.StorageText = QStringLiteral("S2");
    EXPECT_EQ(SaveExistingFixedPrice(edit).Warning, QStringLiteral("Данная связка уже существует:\r\n(склад: S2, G (4600000000017))"));
    // Read back from the database, because the warning alone would not show whether the refused
    // edit had been written.
    EXPECT_EQ(Value(QStringLiteral("select id_storage from goods_fixed_prices where id = :id"), {onS3[0]}).toInt64(), S[3]);
    // With the storage back on S3 the only row having this key is the edited one. The duplicate
    // test must leave out the row's own ID, or no price could be changed without moving the rule.
    edit.Storage = S[3];
    edit.Price = Currency::fromInt(20);
    EXPECT_EQ(SaveExistingFixedPrice(edit).ID, onS3[0]) << "its own key is no duplicate";
    EXPECT_EQ(Value(QStringLiteral("select fixedprice from goods_fixed_prices where id = :id"), {onS3[0]}).toCurrency(), Currency::fromInt(20));
    EXPECT_NE(onS2, onS3[0]);

    // The read list names goods and group rows.
    const qint64 grRow = SaveFixedPrice(0, 0, 0, Gr[0], Currency::fromInt(5));
    // A row saved with goods 0 and storage 0 but with a group is listed under the group's name in
    // square brackets, with TYPE_ID 2.
    MemDataSet list;
    ReadFixedPricesList(&list);
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(grRow)));
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("[gr]"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("TYPE_ID"))->AsInteger(), 2);
}

TEST_F(retail_books, FixedPricesEditChecksInOrder)
{
    // A non-zero id means an existing rule is edited, and storages is the number of checked
    // storages. No row with ID 5 is made here, as the check gets just the values.
    struct Case
    {
        qint64 id, goods, group;
        int price, storages;
        const char *want;
    };
    // The first three rows also have price 0, yet the text about the links or the storages is
    // expected, so the price has to be tested last. The third and fourth rows both have two
    // storages: with id 5 that is refused, with id 0 it is allowed and the price is what is left
    // to complain about.
    const Case cases[] = {
        {0, 0, 0, 0, 3, "Нужно указать или товар или группу"},
        {0, G, Gr[0], 0, 3, "Нельзя указывать товар и группу одновременно"},
        {5, G, 0, 0, 2, "Нельзя указывать несколько складов при редактировании записи, воспользуйтесь кнопков добавления"},
        {0, G, 0, 0, 2, "Фиксированная цена должна быть больше 0"},
        {0, 0, Gr[0], -1, 0, "Фиксированная цена должна быть больше 0"},
        {5, G, 0, 1, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        TFixedPriceValues v;
        v.ID = c.id;
        v.Goods = c.goods;
        v.Group = c.group;
        v.Price = Currency::fromInt(c.price);
        // The table is in UTF-8 source text, hence fromUtf8. The last row expects an empty string,
        // which is how the check says that the values may be saved.
        EXPECT_EQ(CheckFixedPriceEdit(v, c.storages), QString::fromUtf8(c.want));
    }
}

TEST_F(retail_books, FixedDiscountsInsertIsAllOrNothing)
{
    TFixedDiscountRule r;
    r.Discount = -5;
    // The spaces are there on purpose: the count below looks for '111' exactly.
    r.Barcode = QStringLiteral(" 111 ");
    r.FirstDate = Today();
    // Every storage is combined with every group: 2 storages by 3 groups make 6 rules, and the IDs
    // come back in the order of the inserts.
    const QList<qint64> ids = InsertNewFixedDiscounts(r, {S[1], S[2]}, {Gr[0], Gr[1], Gr[2]});
    // Stops the test when the size is wrong, since ids[3] is read further down.
    ASSERT_EQ(ids.size(), 6);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_discounts where discount = -5 and barcode = '111' and first_date = :d"),
                    {Variant::fromDateTime(Today())}),
              6);
    // Six rows alone could hold one pair twice. Six distinct pairs of storage and group show that
    // each combination was written once.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from (select distinct id_storage, id_goods_groups from goods_discounts)")), 6);
    // Index 3 tells the two loop orders apart. With storages outside, 0 to 2 are S1 with the three
    // groups and 3 is S2 with Gr[0]. With groups outside, 3 would be S2 with Gr[1].
    EXPECT_EQ(Value(QStringLiteral("select id_storage from goods_discounts where id = :id"), {ids[3]}).toInt64(), S[2])
        << "storages outer, groups inner";
    EXPECT_EQ(Value(QStringLiteral("select id_goods_groups from goods_discounts where id = :id"), {ids[3]}).toInt64(), Gr[0]);

    // A fifth insert that fails leaves none of the six.
    Exec(QStringLiteral("delete from goods_discounts"));
    Exec(QStringLiteral("create exception E_TEST_FIFTH 'the fifth row'"));
    // The counter lives in a context variable of the transaction, and coalesce starts it from 0.
    // It reaches 5 only if the inserts share one transaction: were each rule saved in its own, n
    // would be 1 every time and the exception would not be raised.
    Exec(QStringLiteral("create trigger TEST_FIFTH for goods_discounts before insert position 9 as declare n integer; begin "
                        "n = cast(coalesce(rdb$get_context('USER_TRANSACTION', 'N'), '0') as integer) + 1; "
                        "rdb$set_context('USER_TRANSACTION', 'N', n); if (n = 5) then exception E_TEST_FIFTH; end"));
    EXPECT_TRUE(booksRaised([&] { InsertNewFixedDiscounts(r, {S[1], S[2]}, {Gr[0], Gr[1], Gr[2]}); }).contains(QStringLiteral("the fifth row")));
    // The four rows inserted before the failure must have been rolled back together with the
    // fifth.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_discounts")), 0);
    // Dropped so that the trigger no longer takes part in the direct inserts into the same table
    // below.
    Exec(QStringLiteral("drop trigger TEST_FIFTH"));

    // The editor and the database on the links.
    TFixedDiscountRule storageOnly;
    // A rule with nothing but a storage shows that the two checks differ:
    // FixedDiscountAcceptWarning lets it through, CheckFixedDiscountEdit wants goods or a group as
    // well, and the database takes it too.
    storageOnly.IDStorage = S[1];
    EXPECT_EQ(FixedDiscountAcceptWarning(storageOnly, 0), QString());
    EXPECT_EQ(CheckFixedDiscountEdit(storageOnly, false, 0, 0), QStringLiteral("Необходимо указать товар или товарную группу"));
    EXPECT_NO_THROW(Exec(QStringLiteral("insert into goods_discounts (id_storage, discount) values (:s, 1)"), {S[1]}));
    EXPECT_TRUE(FixedDiscountAcceptWarning(TFixedDiscountRule(), 0).startsWith(QStringLiteral("Необходимо указать, как минимум")));
    EXPECT_EQ(FixedDiscountAcceptWarning(TFixedDiscountRule(), 1), QString()) << "a checked storage is a link";
    // These inserts go past the editor, so the texts expected here are raised by the database
    // itself, which refuses a rule without links and one with both goods and a group.
    EXPECT_TRUE(booksRaised([&] { Exec(QStringLiteral("insert into goods_discounts (discount) values (1)")); })
                    .contains(QStringLiteral("Необходимо указать ссылку или на товар, или на группу товаров, или склад/торговую точку")));
    EXPECT_TRUE(booksRaised([&] { Exec(QStringLiteral("insert into goods_discounts (id_goods, id_goods_groups) values (:g, :gr)"), {G, Gr[0]}); })
                    .contains(QStringLiteral("Нельзя указывать одновременно на товар и на группу товаров")));
    // The groups may conflict with the goods without being in the rule: IDGoodsGroups stays 0 and
    // the two checked groups are given by the last argument.
    TFixedDiscountRule both;
    both.IDGoods = G;
    EXPECT_EQ(CheckFixedDiscountEdit(both, false, 0, 2), QStringLiteral("Нельзя указывать товар и группу одновременно"));
    // With the goods cleared that conflict is gone. The flag is now true, and one storage with two
    // groups checked is refused as a multiple choice.
    both.IDGoods = 0;
    EXPECT_TRUE(CheckFixedDiscountEdit(both, true, 1, 2).startsWith(QStringLiteral("Нельзя делать мультивыбор")));
}

TEST_F(retail_books, FixedDiscountParamsStoreNullForWhatIsNotGiven)
{
    const qint64 reason = Id(QStringLiteral("insert into doc_reasons (code) values ('R') returning id"));
    // The starting point has every field set, so that one field at a time can be emptied. It holds
    // both goods and a group, which the database refuses, so it serves for Params() only and is
    // changed before it is inserted below.
    TFixedDiscountRule given;
    given.IDGoods = G;
    given.IDGoodsGroups = Gr[0];
    given.IDStorage = S[1];
    given.Barcode = QStringLiteral("222");
    given.Discount = -3;
    given.DiscountSummary = 10;
    given.FirstDate = given.LastDate = given.FirstShelfLife = given.LastShelfLife = given.FirstDateIn = given.LastDateIn = Today();
    given.IDDocReasons = given.IDDocReasonsIn = given.IDDocReasonsOut = reason;
    given.Section = 2;
    given.TimeStartOn = given.TimeEndOn = true;
    given.TimeStart = given.TimeEnd = dt::EncodeTime(8, 30, 0, 0);
    // Without this a parameter that is Null whatever the rule holds would be harder to tell from
    // one emptied by its case.
    for (const Variant &v : given.Params())
        EXPECT_FALSE(v.isNull());

    // Each value "not given" in turn, with the position of its parameter.
    struct Case
    {
        const char *what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*clear)(TFixedDiscountRule &);
        // Counted from 0 in the order of Params(). That order has to fit the statement the values
        // are bound to, so a new field put in the middle moves the positions after it here too.
        int param;
    };
    // Position 16 comes up twice because the start time is Null for two reasons: the tick is off
    // while 08:30 is still filled in, or the tick is on and the time is 00:00. A barcode of spaces
    // counts as not given, like an empty one.
    const Case cases[] = {
        {"goods 0", [](TFixedDiscountRule &r) { r.IDGoods = 0; }, 0},
        {"group 0", [](TFixedDiscountRule &r) { r.IDGoodsGroups = 0; }, 1},
        {"storage 0", [](TFixedDiscountRule &r) { r.IDStorage = 0; }, 2},
        {"blank barcode", [](TFixedDiscountRule &r) { r.Barcode = QStringLiteral("   "); }, 3},
        {"percent 0", [](TFixedDiscountRule &r) { r.Discount = 0; }, 4},
        {"sum 0", [](TFixedDiscountRule &r) { r.DiscountSummary = 0; }, 5},
        {"no first date", [](TFixedDiscountRule &r) { r.FirstDate = 0; }, 6},
        {"no last date", [](TFixedDiscountRule &r) { r.LastDate = 0; }, 7},
        {"reason 0", [](TFixedDiscountRule &r) { r.IDDocReasons = 0; }, 8},
        {"incoming reason 0", [](TFixedDiscountRule &r) { r.IDDocReasonsIn = 0; }, 9},
        {"outgoing reason 0", [](TFixedDiscountRule &r) { r.IDDocReasonsOut = 0; }, 10},
        {"section 0", [](TFixedDiscountRule &r) { r.Section = 0; }, 11},
        {"no first date in", [](TFixedDiscountRule &r) { r.FirstDateIn = 0; }, 12},
        {"no last date in", [](TFixedDiscountRule &r) { r.LastDateIn = 0; }, 13},
        {"no first shelf life", [](TFixedDiscountRule &r) { r.FirstShelfLife = 0; }, 14},
        {"no last shelf life", [](TFixedDiscountRule &r) { r.LastShelfLife = 0; }, 15},
        {"start unticked", [](TFixedDiscountRule &r) { r.TimeStartOn = false; }, 16},
        {"start 00:00 ticked", [](TFixedDiscountRule &r) { r.TimeStart = 0; }, 16},
        {"end 00:00 ticked", [](TFixedDiscountRule &r) { r.TimeEnd = 0; }, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, otherwise the fields cleared earlier would stay empty and
        // more than one parameter would be Null.
        TFixedDiscountRule r = given;
        c.clear(r);
        const std::vector<Variant> p = r.Params();
        // Compares both ways: the parameter of the case must be Null and the others must not be.
        // Two swapped parameters would therefore show up in both of their cases.
        for (int i = 0; i < int(p.size()); ++i)
            EXPECT_EQ(p[i].isNull(), i == c.param) << "parameter " << i;
    }

    // Stored and read back, a ticked 00:00 start is no limit.
    TFixedDiscountRule r = given;
    // The group goes because the database does not take goods and a group in one rule. The start
    // is set to 00:00 with its tick left on, the state whose way through the database is followed
    // here.
    r.IDGoodsGroups = 0;
    r.TimeStart = 0;
    // With both lists empty the rule's own links are used and one row is written. value(0) gives 0
    // for an empty result instead of reading past its end.
    const qint64 id = InsertNewFixedDiscounts(r, {}, {}).value(0);
    EXPECT_TRUE(Value(QStringLiteral("select time_start from goods_discounts where id = :id"), {id}).isNull());
    MemDataSet list;
    ReadFixedDiscountsList(&list, {}, {});
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(id)));
    // Reads the row the list stands on, so the Locate above must have succeeded. That is why it is
    // an ASSERT.
    const TFixedDiscountRule back = FixedDiscountRuleFromRow(list);
    // The tick is not kept apart from the time: a Null time_start comes back as unticked, while
    // the end at 08:30 comes back ticked.
    EXPECT_FALSE(back.TimeStartOn);
    EXPECT_TRUE(back.TimeEndOn);
    EXPECT_EQ(back.Barcode, QStringLiteral("222"));
    EXPECT_EQ(back.Section, 2);
    EXPECT_EQ(list.FieldByName(QStringLiteral("CODE_DOC_REASONS"))->AsString(), QStringLiteral("R"));
}

TEST_F(retail_books, FixedDiscountsListFiltersRefreshesAndDeletes)
{
    TFixedDiscountRule r;
    r.Discount = 7;
    // The order of the IDs is used below: 0 is S1 with Gr[0], 1 is S1 with Gr[1], 2 is S2 with
    // Gr[0] and 3 is S2 with Gr[1].
    const QList<qint64> ids = InsertNewFixedDiscounts(r, {S[1], S[2]}, {Gr[0], Gr[1]});
    MemDataSet list;
    // A rule has to fit both lists. ids[2] has the right storage but the wrong group and ids[1]
    // the reverse, so only ids[3] is left.
    ReadFixedDiscountsList(&list, {S[2], 0}, {Gr[1]});
    EXPECT_EQ(list.RecordCount(), 1);
    EXPECT_EQ(list.FieldByName(QStringLiteral("ID"))->AsLargeInt(), ids[3]);
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("S2"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("[gr ()]"));

    // Empty lists mean no filter, so the four rules come back.
    ReadFixedDiscountsList(&list, {}, {});
    ASSERT_EQ(list.RecordCount(), 4);
    r.Discount = 9;
    // An update changes one rule and takes its links from the rule itself. In the insert above
    // they came from the lists and these fields were still 0.
    r.IDStorage = S[3];
    r.IDGoodsGroups = Gr[2];
    UpdateFixedDiscount(ids[0], r);
    // The update has changed the database only. The refresh reads this one rule again into the
    // open list and leaves the list standing on it, so the fields below are read without another
    // Locate.
    EXPECT_TRUE(RefreshFixedDiscountRow(&list, ids[0]));
    EXPECT_EQ(list.RecordCount(), 4);
    EXPECT_EQ(list.FieldByName(QStringLiteral("DISCOUNT"))->AsFloat(), 9);
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("S3"));

    // Deletes from the database and takes the same rows out of the list passed in, without reading
    // the list again.
    DeleteFixedDiscounts({ids[1], ids[3]}, &list);
    EXPECT_EQ(list.RecordCount(), 2);
    // The first count shows that the right two rules are left, the second that there are no
    // others.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_discounts where id in (:a, :b)"), {ids[0], ids[2]}), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from goods_discounts")), 2);
    // Deleted by plain SQL, so the list still shows the rule until the refresh finds it missing.
    Exec(QStringLiteral("delete from goods_discounts where id = :id"), {ids[2]});
    EXPECT_FALSE(RefreshFixedDiscountRow(&list, ids[2]));
    EXPECT_EQ(list.RecordCount(), 1) << "a rule gone from the database leaves the list";
}

TEST_F(retail_books, FixedDiscountsSavedHereReachTheLookup)
{
    TFixedDiscountRule r;
    r.IDGoods = G;
    r.Discount = -10;
    // The limits count only when ticked, see the parameters test above, so both ticks are needed
    // for the hours to be stored.
    r.TimeStartOn = r.TimeEndOn = true;
    // The window runs over midnight, from 22:00 to 06:00. Testing start <= time <= end would match
    // no hour at all, so 23 and 5 must be accepted and 12 refused.
    r.TimeStart = dt::EncodeTime(22, 0, 0, 0);
    r.TimeEnd = dt::EncodeTime(6, 0, 0, 0);
    InsertNewFixedDiscounts(r, {}, {});
    const struct
    {
        int hour;
        bool applies;
    } cases[] = {{23, true}, {5, true}, {12, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hour);
        SetTime(c.hour, 0);
        // The rule was saved without a storage and is still found for St, so an empty storage does
        // not narrow the look-up.
        const FixedDiscRec found = dm()->Stock().GetFixedDiscounts(G, St, 0, 0, 0, QString(), true, 0, false);
        EXPECT_EQ(found.IsDiscount, c.applies);
        if (c.applies)
            EXPECT_EQ(found.DiscountValue, -10);
    }
}

TEST_F(retail_books, CouponTypesDaysStayInStep)
{
    using C = TCouponDaysChange;
    const DateTime mar1 = booksDay(1, 3), mar15 = booksDay(15, 3);
    // first, days and last are the editor's values after the user's change, and changed says which
    // of them was touched, since this decides which of the other two is worked out again.
    struct Case
    {
        const char *what;
        DateTime first;
        int days;
        DateTime last;
        C changed;
        DateTime wantFirst;
        int wantDays;
        DateTime wantLast;
        const char *warning;
    };
    // Both ends count: the last day is the first plus days minus 1. From 01.03 ten days end on
    // 10.03, from 05.03 on 14.03, and 01.03 to 15.03 is 15 days. A change of the first day or the
    // days moves the last day, a change of the last day moves the days.
    const Case cases[] = {
        {"10 days from 01.03", mar1, 10, 0, C::Days, mar1, 10, booksDay(10, 3), ""},
        {"last day 15.03", mar1, 10, mar15, C::LastDay, mar1, 15, mar15, ""},
        {"first day cleared", 0, 10, mar15, C::FirstDay, 0, 10, 0, ""},
        {"first day moved", booksDay(5, 3), 10, mar15, C::FirstDay, booksDay(5, 3), 10, booksDay(14, 3), ""},
        {"last before first", mar15, 10, mar1, C::LastDay, mar15, 1, mar15, "Конечная дата не может быть раньше начальной даты"},
        {"last without first", 0, 0, mar1, C::LastDay, 0, 0, 0, "Нельзя указать конечную дату без указания начальной даты"},
        {"negative days", mar1, -3, booksDay(10, 3), C::Days, mar1, 0, 0, "Нельзя указать отрицательное количество дней"},
        {"last day cleared", mar1, 10, 0, C::LastDay, mar1, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The corrected values come back together with the warning, so a refused entry also leaves
        // three fields that agree. A last day of 01.03 before the first day of 15.03 becomes 15.03
        // with 1 day.
        const TCouponDays r = CheckLastDays(c.first, c.days, c.last, c.changed);
        EXPECT_EQ(r.FirstDay, c.wantFirst);
        EXPECT_EQ(r.Days, c.wantDays);
        EXPECT_EQ(r.LastDay, c.wantLast);
        EXPECT_EQ(r.Warning, QString::fromUtf8(c.warning));
    }
}

TEST_F(retail_books, CouponTypesSavedHereAreIssuedByTheirSums)
{
    // Exactly one of percent and fixed sum is wanted: both set is refused, one alone passes and
    // none is refused.
    TDiscountCouponType t;
    t.DiscountPercent = 5;
    t.DiscountSummary = Currency::fromInt(100);
    EXPECT_EQ(DiscountCouponTypeAcceptWarning(t), QStringLiteral("Нельзя указывать одновременно и процент скидки, и фиксированную сумму скидки"));
    t.DiscountSummary = Currency();
    EXPECT_EQ(DiscountCouponTypeAcceptWarning(t), QString());
    t.DiscountPercent = 0;
    EXPECT_EQ(DiscountCouponTypeAcceptWarning(t), QStringLiteral("Необходимо указать либо процент скидки, либо фиксированную сумму скидки"));

    // The code CASH is what the exclusion lists below name, while the look-up is given the
    // reason's ID.
    const qint64 reason = Id(QStringLiteral("insert into doc_reasons (code) values ('CASH') returning id"));
    t.DiscountPercent = 5;
    t.MinSummary = Currency::fromInt(500);
    const qint64 t500 = InsertDiscountCouponType(t);
    // The same object is used again, so the second type differs in its least sum and its active
    // days only. A receipt of 1200 reaches both 500 and 1000, and the type with the higher least
    // sum is expected.
    t.MinSummary = Currency::fromInt(1000);
    t.ActiveFirstDay = booksDay(1, 3);
    t.ActiveDays = 10;
    const qint64 t1000 = InsertDiscountCouponType(t);
    const Currency receipt = Currency::fromInt(1200);
    EXPECT_EQ(dm()->Stock().GetDiscountCouponType(St, reason, receipt), t1000);

    // Loaded first and then saved whole, so that the update keeps the fields this test does not
    // touch.
    TDiscountCouponType loaded = LoadDiscountCouponType(t500);
    // The list is split at semicolons and a code may stand anywhere in it. Both types have to be
    // excluded, because with only one of them shut out the receipt of 1200 would still get the
    // other.
    loaded.DocReasonListExclude = QStringLiteral("X;CASH");
    UpdateDiscountCouponType(t500, loaded);
    loaded = LoadDiscountCouponType(t1000);
    loaded.DocReasonListExclude = QStringLiteral("CASH");
    UpdateDiscountCouponType(t1000, loaded);
    EXPECT_EQ(dm()->Stock().GetDiscountCouponType(St, reason, receipt), 0) << "an excluded reason code";

    // No least sum and no exclusion list are set here, so the missing sum is the only thing that
    // can keep this type from being issued. It is stored as Null, not as 0.
    TDiscountCouponType zero;
    zero.DiscountPercent = 3;
    const qint64 tZero = InsertDiscountCouponType(zero);
    EXPECT_TRUE(Value(QStringLiteral("select min_summary from discount_coupon_types where id = :id"), {tZero}).isNull());
    EXPECT_EQ(dm()->Stock().GetDiscountCouponType(St, reason, receipt), 0) << "a type without a least sum is never issued";
    EXPECT_FALSE(Value(QStringLiteral("select regdt_created from discount_coupon_types where id = :id"), {tZero}).isNull());

    MemDataSet list;
    ReadDiscountCouponTypesList(&list, TCouponTypeFilter());
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(t1000)));
    // Worked out from the first day and the number of days: 1 March and 10 days give 10 March. The
    // type of 500 has no first day, so its last day is Null.
    EXPECT_EQ(list.FieldByName(QStringLiteral("ACTIVE_LAST_DAY"))->Value().toDateTime(), booksDay(10, 3));
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(t500)));
    EXPECT_TRUE(list.FieldByName(QStringLiteral("ACTIVE_LAST_DAY"))->IsNull());
    TCouponTypeFilter byName;
    // None of the types was saved with a storage, so a filter by a storage's name leaves the list
    // empty.
    byName.StorageText = QStringLiteral(" S2 ");
    ReadDiscountCouponTypesList(&list, byName);
    EXPECT_EQ(list.RecordCount(), 0);

    // ID 0 is refused with its own text, apart from the one for an ID that is not in the table.
    // Deleting is milder: it answers false in both cases and raises nothing.
    EXPECT_EQ(booksRaised([&] { UpdateDiscountCouponType(0, zero); }), QStringLiteral("Идентификатор не может быть = 0"));
    EXPECT_TRUE(DeleteDiscountCouponType(tZero));
    EXPECT_FALSE(DeleteDiscountCouponType(tZero));
    EXPECT_FALSE(DeleteDiscountCouponType(0));
    EXPECT_EQ(booksRaised([&] { UpdateDiscountCouponType(tZero, zero); }),
              QStringLiteral("В базе не найдена запись с ID = ") + QString::number(tZero));
}

TEST_F(retail_books, BarcodeDiscountsTrimmedAndNullable)
{
    TDiscountByBarcode v;
    // Saved with spaces around it, while the look-up below asks for the bare code and must find
    // it.
    v.Barcode = QStringLiteral("  4600123  ");
    v.IDStorage = S[1];
    v.Percent = -5;
    const qint64 id = SaveDiscountByBarcode(0, v);
    EXPECT_EQ(Value(QStringLiteral("select barcode from discount_barcode where id = :id"), {id}).toString(), QStringLiteral("4600123"));
    EXPECT_EQ(dm()->Stock().GetRosnPercentByBarcode(QStringLiteral("4600123"), S[1]), -5);
    // Percents that were not given are stored as Null, which keeps them apart from a percent of 0.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from discount_barcode where percent_mg is null and percent_isliveneed is null and "
                                   "percent_mg_isliveneed is null and date_from is null")),
              1);

    struct Case
    {
        const char *what;
        DateTime to;
        bool enabled;
        double want;
    };
    // A date of 0 means no end. The last day itself still counts, so a discount ending today gives
    // -5 and one that ended yesterday gives 0.
    const Case cases[] = {{"open", 0, true, -5}, {"ended yesterday", Today() - 1, true, 0}, {"disabled", 0, false, 0}, {"ends today", Today(), true, -5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        v.DateTo = c.to;
        v.IsEnabled = c.enabled;
        // The same row is saved again under its ID and the ID comes back unchanged, so the look-up
        // has just one rule to find in each case.
        EXPECT_EQ(SaveDiscountByBarcode(id, v), id);
        EXPECT_EQ(dm()->Stock().GetRosnPercentByBarcode(QStringLiteral("4600123"), S[1]), c.want);
    }
    const TDiscountByBarcode back = LoadDiscountByBarcode(id);
    EXPECT_FALSE(back.PercentMg.has_value());
    // value_or(0) makes a missing percent fail the comparison instead of reading an empty
    // optional.
    EXPECT_EQ(back.Percent.value_or(0), -5);

    v.Barcode = QStringLiteral("   ");
    EXPECT_EQ(booksRaised([&] { SaveDiscountByBarcode(0, v); }), QStringLiteral("Не указан штрихкод"));
    // A filled barcode again, so that the next refusal can come only from the deleted ID.
    v.Barcode = QStringLiteral("1");
    DeleteDiscountByBarcode(id);
    EXPECT_EQ(booksRaised([&] { SaveDiscountByBarcode(id, v); }),
              QStringLiteral("Данный ID = ") + QString::number(id) + QStringLiteral(" не найден в базе"));

    std::vector<Variant> params;
    // The name filter goes into params whole, with its quote, and the statement still ends with
    // the order clause picked by dboStorage. Nothing of the filter's text becomes part of the SQL.
    EXPECT_TRUE(DiscountBarcodesListSQL(0, QStringLiteral("x' or 1=1"), dboStorage, params).endsWith(QStringLiteral(" order by a.id_storage")));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].toString(), QStringLiteral("x' or 1=1"));
}

TEST_F(retail_books, GiftsQuantitiesQuestionsAndStorages)
{
    struct Q
    {
        const char *text;
        Variant num, dnmr;
    };
    // num goes to quantity and dnmr to quantity_dnmr. A whole number has no denominator, an empty
    // text stores Null in both, and a mixed number becomes one fraction: 1 1/2 is (1 * 2 + 1) / 2,
    // so 3 and 2.
    const Q quantities[] = {{"1/2", qint64(1), 2}, {"3", qint64(3), Variant::null()}, {"", Variant::null(), Variant::null()}, {"1 1/2", qint64(3), 2}};
    const qint64 gift = s->Goods(QStringLiteral("Gift"));
    TGoodsGift g;
    g.IDGoods = G;
    g.IDGoodsGift = gift;
    g.Percent = 50;
    for (const Q &q : quantities) {
        SCOPED_TRACE(q.text);
        g.Quantity = ParseGiftQuantity(QString::fromUtf8(q.text));
        const qint64 id = SaveGoodsGift(0, g);
        const VarArr row = dm()->QueryValues(QStringLiteral("select quantity, quantity_dnmr from goods_gifts where id = :id"), {id});
        // Whether the columns are Null is compared first, and the numbers only where one is
        // expected, because a Null turned into a number could pass for 0.
        EXPECT_EQ(row[0].isNull(), q.num.isNull());
        EXPECT_EQ(row[1].isNull(), q.dnmr.isNull());
        if (!q.num.isNull())
            EXPECT_EQ(row[0].toInt64(), q.num.toInt64());
        if (!q.dnmr.isNull())
            EXPECT_EQ(row[1].toInt(), q.dnmr.toInt());
        // Takes the rule away again, so each quantity is saved into a table without the previous
        // one.
        DeleteGoodsGift(id);
    }
    EXPECT_THROW(ParseGiftQuantity(QStringLiteral("два")), EConvertError);

    // "Принять".
    g.Price = Currency::fromInt(1);
    // g still has its 50 percent here, so together with the price it is refused by a hint, without
    // a question.
    EXPECT_FALSE(AcceptGoodsGift(g));
    EXPECT_EQ(Hints().value(Hints().size() - 1), QStringLiteral("Нельзя указывать одновременно цену подарка и % скидки"));
    g.Price = Currency();
    g.Percent = 0;
    // The answer is queued before the call that asks. With price and percent both zero a question
    // comes up: answer 2 refuses and answer 1 accepts.
    ui().PushAnswer(2);
    EXPECT_FALSE(AcceptGoodsGift(g)) << "Cancel keeps the editor";
    ui().PushAnswer(1);
    EXPECT_TRUE(AcceptGoodsGift(g));
    const QList<UiRecord> asked = ui().Records(UiRecord::Confirm);
    // Two questions for three calls so far: the refusal of price with percent did not ask.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Нулевая цена может не пройти в кассовом аппарате!\r\nВы уверены?"));
    TGoodsGift none;
    EXPECT_FALSE(AcceptGoodsGift(none));
    EXPECT_EQ(Hints().value(Hints().size() - 1), QStringLiteral("Необходимо выбрать товар"));

    // Storages: three of four checked give three rows, all four one row for the field's storage.
    Exec(QStringLiteral("delete from goods_gifts"));
    g.Quantity = ParseGiftQuantity(QStringLiteral("1/2"));
    // The last argument is the number of storages there are, so three checked of 4 are a part of
    // them and need a row each.
    EXPECT_EQ(SaveGoodsGiftRule(0, g, {S[1], S[2], S[3]}, 4).size(), 3);
    EXPECT_EQ(Count(QStringLiteral("select count(distinct id_storage) from goods_gifts")), 3);
    Exec(QStringLiteral("delete from goods_gifts"));
    // With as many storages checked as there are, the checked list is not used. The one row takes
    // the storage from g, which is 0 here and stored as Null.
    const QList<qint64> one = SaveGoodsGiftRule(0, g, {St, S[1], S[2], S[3]}, 4);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(Value(QStringLiteral("select id_storage from goods_gifts where id = :id"), {one[0]}).isNull());
    EXPECT_EQ(SaveGoodsGiftRule(one[0], g, {S[1]}, 4), one) << "an existing rule keeps its ID";

    MemDataSet list;
    // With true the list leaves out disabled rules, as the second reading below shows after
    // Enabled is switched off.
    ReadGoodsGiftsList(&list, true);
    ASSERT_EQ(list.RecordCount(), 1);
    // Compared with what the database function gives for 1 and 2, so the test does not fix how the
    // fraction is written.
    EXPECT_EQ(list.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(),
              Value(QStringLiteral("select get_rational_norm_string(1, 2) from rdb$database")).toString());
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME_GIFT"))->AsString(), QStringLiteral("Gift"));
    g.Enabled = false;
    SaveGoodsGift(one[0], g);
    ReadGoodsGiftsList(&list, true);
    EXPECT_EQ(list.RecordCount(), 0);
    // A disabled rule can still be loaded by its ID, and its quantity survives the save as the
    // same text.
    EXPECT_EQ(GiftQuantityText(LoadGoodsGift(one[0]).Quantity), QStringLiteral("1/2"));
}

TEST_F(retail_books, EveryBookLogsUpdatesAndDeletes)
{
    // One row per table: insert makes a rule and returns its ID, update changes column, and before
    // is the value column had until then.
    struct Book
    {
        const char *table;
        const char *insert;
        const char *column;
        const char *update;
        Variant before;
    };
    // Each insert gets the goods' ID as its one parameter. Tables without goods still have to use
    // it, hence :g * 0 + 5, which is simply 5, and :g * 0 - 2, which is -2.
    const Book books[] = {
        {"goods_fixed_prices", "insert into goods_fixed_prices (id_goods, fixedprice) values (:g, 10) returning id", "fixedprice",
         "update goods_fixed_prices set fixedprice = 11 where id = :id", 10.0},
        {"goods_discounts", "insert into goods_discounts (id_goods, discount) values (:g, 3) returning id", "discount",
         "update goods_discounts set discount = 4 where id = :id", 3.0},
        {"discount_coupon_types", "insert into discount_coupon_types (min_summary, discount_percent) values (100, :g * 0 + 5) returning id",
         "discount_percent", "update discount_coupon_types set discount_percent = 6 where id = :id", 5.0},
        {"discount_barcode", "insert into discount_barcode (barcode, percent) values ('1', :g * 0 - 2) returning id", "percent",
         "update discount_barcode set percent = -1 where id = :id", -2.0},
        {"goods_gifts", "insert into goods_gifts (id_goods, id_goods_gift, price) values (:g, :g, 7) returning id", "price",
         "update goods_gifts set price = 8 where id = :id", 7.0},
    };
    for (const Book &b : books) {
        SCOPED_TRACE(b.table);
        const qint64 id = Id(QString::fromUtf8(b.insert), {G});
        // The inserts do not name sid, so a value in it was filled in by the database.
        EXPECT_FALSE(Value(QStringLiteral("select sid from %1 where id = :id").arg(QLatin1String(b.table)), {id}).isNull());
        Exec(QString::fromUtf8(b.update), {id});
        Exec(QStringLiteral("delete from %1 where id = :id").arg(QLatin1String(b.table)), {id});
        const QString table = QLatin1String(b.table) + QStringLiteral("_logs");
        // One row for the update and one for the delete, both found by old_id, which still holds
        // the ID after the rule is gone.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from %1 where old_id = :id").arg(table), {id}).toInt64(), 2);
        // Ordered by the log's own id, so 0 is the update and 1 the delete. Table and column names
        // cannot be parameters and are put into the text, the rule's ID is bound.
        auto logged = [&](int n, const char *column) {
            return Value(QStringLiteral("select first 1 skip %1 %2 from %3 where old_id = :id order by id").arg(n).arg(QLatin1String(column), table),
                         {id});
        };
        EXPECT_EQ(logged(0, "new_id").toInt64(), id);
        EXPECT_TRUE(logged(1, "new_id").isNull()) << "NEW_ID Null after the delete";
        // A log row holds the values from before its change. For goods_fixed_prices the update
        // logs 10 and the delete logs 11, the price the update had left.
        EXPECT_EQ(logged(0, b.column).toDouble(), b.before.toDouble()) << "the old value";
        EXPECT_NE(logged(1, b.column).toDouble(), b.before.toDouble()) << "the updated value";
        EXPECT_FALSE(logged(0, "old_sid").isNull());
        EXPECT_FALSE(logged(1, "regdt").isNull());
    }
}

// The club buttons' line: which of "Ди" and "Ди1" the receipt hides for want of a reason, and the
// fixed discounts' weekdays.
TEST_F(retail_books, RuleBooksSayWhatTheyNeed)
{
    TMyDBIniFile *ini = dm()->Ini();
    const QString page = QStringLiteral("Установки → Документы → Накладные → Чеки ТЗ → Скидки по типам операций");
    // A reason of 0 means none is set. The text changes with the number of hidden buttons: both
    // named in one sentence, one alone, or nothing to say.
    struct Case
    {
        qint64 Diskont, Diskont1;
        QString Said;
    } cases[] = {
        {0, 0, QStringLiteral("Кнопки \"Ди\" и \"Ди1\" в чеке скрыты: укажите для них основания в ") + page},
        {9001, 0, QStringLiteral("Кнопка \"Ди1\" в чеке скрыта: укажите для нее основание в ") + page},
        {9001, 9001, QString()},
    };
    // Written with matching (id), so it makes the reason or renews one that already has this ID,
    // and the settings below point to an existing row.
    Exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (9001, 'DK', 'Дисконт', 1, 1) "
                        "matching (id)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Said.toStdString());
        // Both settings are written in every case, so nothing is left over from the case before.
        ini->SetDefaultOsnov(QStringLiteral("Diskont"), QString(), c.Diskont);
        ini->SetDefaultOsnov(QStringLiteral("Diskont1"), QString(), c.Diskont1);
        EXPECT_EQ(ClubButtonsNeeds(*ini), c.Said);
    }
    ini->SetCheckFixedDiscounts(true);
    // Only day 3 is ticked first, which brings the note about the ticked days. With no day ticked,
    // in the loop further down, there is no note although the check itself is still switched on.
    for (quint8 d = 1; d <= 7; ++d)
        ini->SetFixedDiscountsDays(d, d == 3);
    EXPECT_TRUE(FixedDiscountsNeeds(*ini).startsWith(QStringLiteral("Фиксированные скидки действуют только в отмеченные дни недели")));
    for (quint8 d = 1; d <= 7; ++d)
        ini->SetFixedDiscountsDays(d, false);
    EXPECT_EQ(FixedDiscountsNeeds(*ini), QString());
}

// A barcode discount saved with its storage: its scan at that storage's desk takes the percent
// and adds no row; a code of another storage (or none) is refused when it is entered.
TEST_F(retail_books, ABarcodeDiscountScanTakesThePercentAndAddsNoRow)
{
    TDiscountByBarcode v;
    v.Barcode = QStringLiteral("2000000000015");
    v.Percent = -7;
    // The discount is complete except for its storage, so the first check can only complain about
    // that. Once St is set the same values pass.
    EXPECT_TRUE(CheckDiscountByBarcode(0, v).startsWith(QStringLiteral("Не указан склад")));
    v.IDStorage = St;
    ASSERT_EQ(CheckDiscountByBarcode(0, v), QString());
    SaveDiscountByBarcode(0, v);
    desk->OpenNaklad();
    // A goods row must be there before the discount is scanned. The count of 1 after the scan then
    // shows both that the row stayed and that the discount's code did not become a second one.
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    QString code = QStringLiteral("2000000000015");
    desk->Scan().zvBarCodeScanerReceiverScannerEvent(true, code);
    // On a failure the hints shown so far are printed, since the desk may have given its reason
    // there.
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1) << Hints().join(u'\n').toStdString();
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -7);
}
