// The merged query of the summary price list run on a fresh database: goods-group
// categories and the goods-group condition, the comparison supplier with its base, bound and
// exclusions, the supplier-group minimums with their filters, the name apart from its form,
// the register look-up, the last request; and the collection in the background with Stop and
// its failure alerts.
#include "MultiPriceFixture.h"

#include "EventLoopWait.h"
#include "IDArray.h"
#include "zvWaitUnit1.h"

#include <QFile>
#include <functional>

namespace {

// The register look-up's signature, for tests that give it a body.
const char *kRegistryHead =
    "alter procedure get_registry_price (id_goods bigint, id_producers bigint, barcode varchar(50), gtin varchar(50), "
    "curr_date timestamp, isliveneed smallint) returns (price numeric(18,4), name varchar(500), form varchar(500), "
    "name_producer varchar(500), name_producer_country varchar(250), name_owner varchar(500), name_owner_country varchar(250), "
    "name_packer varchar(500), name_packer_country varchar(250), name_issuing_control varchar(500), "
    "name_issuing_control_country varchar(250), mnn varchar(500), id bigint, code varchar(100), place_cap integer, "
    "reg_date timestamp, reg_number varchar(100), order_number varchar(100), name_source varchar(250), input_date timestamp, "
    "isprimary_pack smallint, id_quelt bigint, date_start date, date_end date) as ";

// Five offers over the ready lists HA and HB and the not ready HC. The tests change the settings,
// collect, and compare the merged rows as text; the row ids are kept as members so that the
// expected lists can name them.
class purchasing_MultiPriceQuery : public MultiPriceTest
{
protected:
    void SetUp() override
    {
        MultiPriceTest::SetUp();
        // The rows below carry the barcodes of these two goods, and that is what ties an offer to
        // its goods. RU has no barcode and no goods of its name, so its goods columns stay null
        // throughout.
        G = Id(QStringLiteral("insert into goods (name, barcode, code, mnn) values ('Анальгин таб 500мг', '4600001', '0101', 'Метамизол') "
                              "returning id"));
        G2 = Id(QStringLiteral("insert into goods (name, barcode, code) values ('Бинт стерильный', '4600002', '0202') returning id"));
        RA = Row(HA, QStringLiteral("Анальгин таб 500мг"), 100, QStringLiteral("4600001"));
        RB = Row(HB, QStringLiteral("Анальгин таб 500мг"), 110, QStringLiteral("4600001"));
        // The cheapest offer of G, but in the list that is not ready: it must stay out of the
        // merged rows and yet counts in the supplier-group minimums.
        RC = Row(HC, QStringLiteral("Анальгин таб 500мг"), 90, QStringLiteral("4600001"));
        RB2 = Row(HB, QStringLiteral("Бинт стерильный"), 20, QStringLiteral("4600002"));
        RU = Row(HA, QStringLiteral("Цитрамон П"), 7);
    }
    // A setting and the merged rows it gives.
    struct SettingsCase
    {
        const char *what;
        std::function<void(TMultiPriceSettings &)> set;
        QStringList rows;
    };
    // Every case gets a model of its own, so a setting made for one case cannot reach the next.
    // The cases are run before the call returns, which lets their setters capture local variables
    // by reference.
    void CheckCases(const QList<SettingsCase> &cases, const QStringList &fields)
    {
        for (const SettingsCase &c : cases) {
            SCOPED_TRACE(c.what);
            auto m = Model();
            c.set(m->Settings);
            Collect(*m);
            EXPECT_EQ(Merged(*m, fields), c.rows);
        }
    }
    // Each merged row as "ID:" and the named fields joined by "|" (Null as "null").
    static QStringList Merged(TMultiPrice &m, const QStringList &fields)
    {
        QStringList out;
        // The walk leaves the data set at its end, so a test that reads single fields afterwards
        // has to locate its row first. The rows are taken in the merged order, which makes the
        // comparison check the sorting too.
        for (m.MainDS.First(); !m.MainDS.Eof(); m.MainDS.Next()) {
            QStringList cols;
            for (const QString &f : fields) {
                const Field *x = m.MainDS.FieldByName(f);
                cols << (x->IsNull() ? QStringLiteral("null") : x->AsString());
            }
            out << m.MainDS.FieldByName(QStringLiteral("ID"))->AsString() + QLatin1Char(':') + cols.join(QLatin1Char('|'));
        }
        return out;
    }
    // Builds the same "ID:values" text as Merged, for the expected side.
    QString R(qint64 row, const QString &values) const { return QString::number(row) + QLatin1Char(':') + values; }
    // Looks through the text, header and caption of each recorded message, because callers care
    // that the words were shown and not where.
    bool Shown(const QString &text) const
    {
        for (const UiRecord &r : FPort->Records())
            if (r.Text.contains(text) || r.Header.contains(text) || r.Caption.contains(text))
                return true;
        return false;
    }
    qint64 G = 0, G2 = 0, RA = 0, RB = 0, RC = 0, RB2 = 0, RU = 0;
};

} // namespace

// Follows one model through three collections with growing settings: the defaults, then the last
// request, then another sort with a percent bound.
TEST_F(purchasing_MultiPriceQuery, ReadyListsMergeWithCountersSellingPriceAndLastRequest)
{
    // The selling price is taken from the registry line without a storage. G has 130 there. G2 has
    // 0, which must show as null, and the 150 of a single storage must not be used in its place.
    Exec(QStringLiteral("insert into goods_registries (id_goods, id_storage, price_current) values (:g, null, 130)"), {G});
    Exec(QStringLiteral("insert into goods_registries (id_goods, id_storage, price_current) values (:g, null, 0)"), {G2});
    const qint64 storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"));
    Exec(QStringLiteral("insert into goods_registries (id_goods, id_storage, price_current) values (:g, :s, 150)"), {G2, storage});
    // Two requests of G: the later one's price and date.
    for (const auto &[date, price] : {std::pair{"2024-03-01", 97.5}, std::pair{"2024-03-05", 98.25}}) {
        // The later request must win with its own price, so the pair 98,25 and 05.03.2024 has to
        // come from one document.
        const qint64 p = Id(QStringLiteral("insert into out_preq (id_orgs, date_doc) values (:o, :d) returning id"), {A, QString::fromLatin1(date)});
        Exec(QStringLiteral("insert into out_preq_rows (id_out_preq, id_goods, quantity, price) values (:p, :g, 1, :pr)"), {p, G, price});
    }
    auto m = Model();
    const QStringList fields = {QStringLiteral("PERCENT_PLUS"), QStringLiteral("GOODSCOLORTAG"), QStringLiteral("GROUPCOLORTAG"),
                                QStringLiteral("PRICE_CURRENT"), QStringLiteral("PRICE_LAST_PREQ"), QStringLiteral("DATE_LAST_PREQ")};
    Collect(*m);
    // Only the ready lists (C's is not); B's 110 is 10 % over A's 100; no last request unasked.
    EXPECT_EQ(Merged(*m, fields), (QStringList{R(RA, QStringLiteral("null|0|0|130|null|null")),
                                               R(RB, QStringLiteral("10|1|1|130|null|null")),
                                               R(RB2, QStringLiteral("null|0|0|null|null|null")),
                                               R(RU, QStringLiteral("null|0|0|null|null|null"))}));
    // The same model is collected again: only the two last-request columns may change, and both
    // offers of G get the same values because the look-up goes by goods.
    m->Settings.DoLastPreqPrice = true;
    Collect(*m);
    EXPECT_EQ(Merged(*m, fields), (QStringList{R(RA, QStringLiteral("null|0|0|130|98,25|05.03.2024")),
                                               R(RB, QStringLiteral("10|1|1|130|98,25|05.03.2024")),
                                               R(RB2, QStringLiteral("null|0|0|null|null|null")),
                                               R(RU, QStringLiteral("null|0|0|null|null|null"))}));

    // Sort item 3 orders by the own goods code; a percent bound of 5 drops B's row after it
    // has raised the counters. Days to expiry against the server's date.
    m->Settings.DefaultSort = 3;
    // The bound is compared with PERCENT_PLUS. B's offer is 10 % over A's and goes, while rows
    // without a percent stay.
    m->Settings.MaxPercent = 5;
    Collect(*m);
    // The row without a goods code comes first, then 0101 and 0202.
    EXPECT_EQ(Merged(*m, {QStringLiteral("CODE_GROUP"), QStringLiteral("GOODSCOLORTAG")}),
              (QStringList{R(RU, QStringLiteral("null|0")), R(RA, QStringLiteral("0101|0")), R(RB2, QStringLiteral("0202|0"))}));
    // Needed because Merged has just run to the end of the data set.
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    // The expected number is computed by the server as well, so the check does not depend on the
    // day of the run or on the client's clock.
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("SHELF_LIFE_DAYS"))->AsInteger(),
              Value(QStringLiteral("select date '2026-01-01' - current_date from rdb$database")).toInt());
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("Альфа"));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("ID_ORG"))->AsLargeInt(), A);
    // The stored name is Метамизол; the upper-case column has to handle Cyrillic.
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("MNN_UPPER"))->AsString(), QStringLiteral("МЕТАМИЗОЛ"));
}

TEST_F(purchasing_MultiPriceQuery, SortItemsAndTheBaseRestartAtEachProducer)
{
    // A third offer of G from another producer, between A's and B's prices.
    const qint64 rf = Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, name_producer_original, price, barcode) "
                                        "values (:h, 'Анальгин таб 500мг', 'Фабрика', 105, '4600001') returning id"),
                         {HB});
    // The discount is a signed percentage: -10 turns A's 100 into 90. The base of the percent is
    // this discounted price.
    Exec(QStringLiteral("update prices_headers set discount = -10 where id = :h"), {HA});
    // A: 100 listed, 90 discounted; F: 105; B: 110.
    struct Case { int sort; QStringList rows; };
    const QList<Case> cases = {
        // Name, producer, list price: each producer restarts the base.
        {0, {R(RA, QStringLiteral("null|0|0")), R(rf, QStringLiteral("null|1|0")), R(RB, QStringLiteral("null|2|0"))}},
        // Name, list price: the base is A's discounted 90.
        {1, {R(RA, QStringLiteral("null|0|0")), R(rf, QStringLiteral("16,7|1|0")), R(RB, QStringLiteral("22,2|2|0"))}},
        {2, {R(RA, QStringLiteral("null|0|0")), R(rf, QStringLiteral("16,7|1|0")), R(RB, QStringLiteral("22,2|2|0"))}},
        {7, {R(RA, QStringLiteral("null|0|0")), R(rf, QStringLiteral("16,7|1|0")), R(RB, QStringLiteral("22,2|2|0"))}},
    };
    auto m = Model();
    // Typed in lower case although the stored names start with a capital, so the match has to
    // ignore case. It leaves the three offers of G.
    m->Settings.FilterName = QStringLiteral("анальгин");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sort);
        // Only the sort changes between the runs on this model.
        m->Settings.DefaultSort = c.sort;
        Collect(*m);
        EXPECT_EQ(Merged(*m, {QStringLiteral("PERCENT_PLUS"), QStringLiteral("GOODSCOLORTAG"), QStringLiteral("PRODUCERCOLORTAG")}), c.rows);
    }
}

// The position in the goods record decides where the name ends and the form begins, and the style
// decides whether the NAME column is cut there.
TEST_F(purchasing_MultiPriceQuery, NameApartFromFormAndTheStylesGroups)
{
    // G's FORMPOS 10 ("таб 500мг") for both rows of G; the other rows have none.
    Exec(QStringLiteral("update goods set formpos = 10 where id = :g"), {G});
    struct Case { int style; QStringList rows; };
    // With style 1 the name is cut before the form, its trailing space included; with style 0 it
    // stays whole, although FORM is filled in both. Goods without a position get an empty form,
    // not a null. The percent stays 10 in both styles, so cutting the name does not split the
    // group.
    const QList<Case> cases = {
        {1, {R(RA, QStringLiteral("Анальгин |таб 500мг|null")), R(RB, QStringLiteral("Анальгин |таб 500мг|10")),
             R(RB2, QStringLiteral("Бинт стерильный||null")), R(RU, QStringLiteral("Цитрамон П||null"))}},
        {0, {R(RA, QStringLiteral("Анальгин таб 500мг|таб 500мг|null")), R(RB, QStringLiteral("Анальгин таб 500мг|таб 500мг|10")),
             R(RB2, QStringLiteral("Бинт стерильный||null")), R(RU, QStringLiteral("Цитрамон П||null"))}},
    };
    auto m = Model();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        m->Settings.CheckStyle = c.style;
        Collect(*m);
        EXPECT_EQ(Merged(*m, {QStringLiteral("NAME"), QStringLiteral("FORM"), QStringLiteral("PERCENT_PLUS")}), c.rows);
    }
}

// Each category adds a column with the goods' group in it, and the checked groups of a category
// limit the rows.
TEST_F(purchasing_MultiPriceQuery, GoodsGroupCategoriesAndTheGoodsGroupCondition)
{
    const qint64 cat1 = Id(QStringLiteral("insert into goods_groups_cat (name) values ('Вид') returning id"));
    const qint64 cat2 = Id(QStringLiteral("insert into goods_groups_cat (name) values ('Отдел') returning id"));
    // Both groups belong to the first category and none to the second, so the second category's
    // column must exist and be null in every row.
    const qint64 g1 = Id(QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('Анальгетики', :c) returning id"), {cat1});
    const qint64 g1b = Id(QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('Перевязка', :c) returning id"), {cat1});
    Exec(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)"), {G, g1});
    Exec(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)"), {G2, g1b});
    auto m = Model();
    // The category ids are also the suffixes of the CODE_GROUP fields, so the whole list is
    // checked before the names are built from it.
    ASSERT_EQ(m->GoodsGroupsCatIDs(), (std::vector<qint64>{cat1, cat2}));
    const QString f1 = QStringLiteral("CODE_GROUP") + QString::number(cat1), f2 = QStringLiteral("CODE_GROUP") + QString::number(cat2);
    Collect(*m);
    EXPECT_EQ(Merged(*m, {f1, f2}), (QStringList{R(RA, QString::number(g1) + QStringLiteral("|null")),
                                                 R(RB, QString::number(g1) + QStringLiteral("|null")),
                                                 R(RB2, QString::number(g1b) + QStringLiteral("|null")),
                                                 R(RU, QStringLiteral("null|null"))}));

    // The checked groups: a short list in the text, a long one through TEMP_IDS, and the
    // "no group of this category" member.
    TInt64DynArray many;
    // 150 ids that belong to no group here push the list past the limit of 100. Only g1, added
    // last, can match, so the long form has to give the same rows as the short one.
    for (int i = 0; i < 150; ++i)
        many << 900000 + i;
    many << g1;
    struct Case { const char *what; TInt64DynArray ids; QList<qint64> rows; };
    // 0 stands for "no group of this category". Both goods have a group in it, so 0 alone gives
    // nothing; RU, which has no goods at all, is not counted as such a member either.
    const QList<Case> cases = {
        {"short", {g1}, {RA, RB}},
        {"through TEMP_IDS", many, {RA, RB}},
        {"without a group", {0}, {}},
        {"group or none", {g1b, 0}, {RB2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The conditions add up in the settings, so the former case's groups have to go first.
        m->Settings.CodeGroups.Clear();
        m->Settings.CodeGroups.Add(cat1, QStringLiteral("GGCAT") + QString::number(cat1), c.ids);
        Collect(*m);
        QList<qint64> ids;
        for (m->MainDS.First(); !m->MainDS.Eof(); m->MainDS.Next())
            ids << m->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        EXPECT_EQ(ids, c.rows);
        // Ties the switch to the size of the list: 151 ids go through the table, one or two stay
        // in the text.
        EXPECT_EQ(m->LastSQL.contains(QStringLiteral("temp_ids")), c.ids.size() > 100);
    }
}

// Every offer is compared with the chosen supplier's offer of the same goods. The cases vary the
// divisor, the upper bound and the two exclusions one by one.
TEST_F(purchasing_MultiPriceQuery, ComparisonSupplierPercentBaseBoundAndExclusions)
{
    const QStringList fields = {QStringLiteral("PERCENT_ONE_PLUS"), QStringLiteral("ID_ONE_PRICE")};
    const QString ra = QString::number(RA), rb = QString::number(RB);
    // Against A, B's offer is (110 - 100) / 100 = 10 %. Against B, A's is (100 - 110) / 110 = -9,1
    // %, or -10 % when PercentBase 1 divides by the lower price of the pair. The supplier's own
    // row has an ID_ONE_PRICE but no percent. Leaving out A's rows also removes RU, which is in
    // A's list; leaving out goods that A does not offer removes it too, as it has nothing to
    // compare.
    CheckCases({
        {"none chosen", [](TMultiPriceSettings &) {},
         {R(RA, QStringLiteral("null|null")), R(RB, QStringLiteral("null|null")), R(RB2, QStringLiteral("null|null")),
          R(RU, QStringLiteral("null|null"))}},
        {"against A", [this](TMultiPriceSettings &s) { s.OneSubscr = A; },
         {R(RA, QStringLiteral("null|") + ra), R(RB, QStringLiteral("10|") + ra), R(RB2, QStringLiteral("null|null")),
          R(RU, QStringLiteral("null|null"))}},
        {"A's own rows left out", [this](TMultiPriceSettings &s) { s.OneSubscr = A; s.SubstrOneSubscrSelf = true; },
         {R(RB, QStringLiteral("10|") + ra), R(RB2, QStringLiteral("null|null"))}},
        {"goods A does not offer left out", [this](TMultiPriceSettings &s) { s.OneSubscr = A; s.SubstrOneSubscrBadPercent = true; },
         {R(RA, QStringLiteral("null|") + ra), R(RB, QStringLiteral("10|") + ra)}},
        {"at most 5 % over A", [this](TMultiPriceSettings &s) { s.OneSubscr = A; s.OneSubscrMaxPercent = 5; },
         {R(RA, QStringLiteral("null|") + ra), R(RB2, QStringLiteral("null|null")), R(RU, QStringLiteral("null|null"))}},
        {"base B: A is cheaper", [this](TMultiPriceSettings &s) { s.OneSubscr = B; },
         {R(RA, QStringLiteral("-9,1|") + rb), R(RB, QStringLiteral("null|") + rb), R(RB2, QStringLiteral("null|") + QString::number(RB2)),
          R(RU, QStringLiteral("null|null"))}},
        {"lower of the pair, against B", [this](TMultiPriceSettings &s) { s.OneSubscr = B; s.PercentBase = 1; },
         {R(RA, QStringLiteral("-10|") + rb), R(RB, QStringLiteral("null|") + rb), R(RB2, QStringLiteral("null|") + QString::number(RB2)),
          R(RU, QStringLiteral("null|null"))}},
        // -5 drops the other suppliers' rows less than 5 % cheaper; rows without a percent stay.
        {"B's bound -5, A 10 % cheaper stays", [this](TMultiPriceSettings &s) { s.OneSubscr = B; s.PercentBase = 1; s.OneSubscrMaxPercent = -5; },
         {R(RA, QStringLiteral("-10|") + rb), R(RB, QStringLiteral("null|") + rb), R(RB2, QStringLiteral("null|") + QString::number(RB2)),
          R(RU, QStringLiteral("null|null"))}},
        {"B's bound -15 drops A", [this](TMultiPriceSettings &s) { s.OneSubscr = B; s.PercentBase = 1; s.OneSubscrMaxPercent = -15; },
         {R(RB, QStringLiteral("null|") + rb), R(RB2, QStringLiteral("null|") + QString::number(RB2)), R(RU, QStringLiteral("null|null"))}},
    }, fields);
}

// A single offer priced 0 must not break the whole collection, because Firebird raises an error on
// division by zero.
TEST_F(purchasing_MultiPriceQuery, AZeroGroupMinimumGivesNoPercentInsteadOfFailingTheList)
{
    const qint64 grp = Id(QStringLiteral("insert into orgs_groups (name) values ('Основные') returning id"));
    Exec(QStringLiteral("update orgs set id_orgs_groups = :g where id = :a"), {grp, A});
    // A is the only member of the group, so this offer makes the group's minimum 0 for G2.
    Row(HA, QStringLiteral("Бинт стерильный"), 0, QStringLiteral("4600002"));
    auto m = Model();
    m->Settings.OrgGroup = grp;
    Collect(*m);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RB2)));
    // Only B's row of the goods matters here; the filter on its id and the colon drops the others.
    EXPECT_EQ(Merged(*m, {QStringLiteral("MIN_PRICE_GROUP"), QStringLiteral("PRICE_DIV_GROUP"), QStringLiteral("PERCENT_PRICE_GROUP")})
                  .filter(QString::number(RB2) + QLatin1Char(':')),
              QStringList{R(RB2, QStringLiteral("0|20|null"))});
}

// The minimum inside the chosen group is set against the minimum of everyone else, as a sum and as
// a percent. The filters then work on these two results.
TEST_F(purchasing_MultiPriceQuery, SupplierGroupMinimumsAndTheirFilter)
{
    // Group "Основные" holds A; C's list is not ready but its price counts among the others.
    const qint64 grp = Id(QStringLiteral("insert into orgs_groups (name) values ('Основные') returning id"));
    Exec(QStringLiteral("update orgs set id_orgs_groups = :g where id = :a"), {grp, A});
    const QStringList fields = {QStringLiteral("MIN_PRICE_GROUP"), QStringLiteral("MIN_PRICE_GROUP_OTHER"), QStringLiteral("PRICE_DIV_GROUP"),
                                QStringLiteral("PERCENT_PRICE_GROUP")};
    // For G the group has 100 and the others 90. With the group as the base the difference is 90 -
    // 100 = -10, or -10 %; with the others as the base it is 100 - 90 = 10, and 10 / 90 = 11,1 %.
    const QString gRow = QStringLiteral("100|90|-10|-10"), gRow1 = QStringLiteral("100|90|10|11,1");
    // A has no offer of G2, so only the others' 20 is known and neither a sum nor a percent can be
    // formed.
    const QString g2Row = QStringLiteral("null|20|null|null"), none = QStringLiteral("null|null|null|null");
    // Chooses the group and turns the filter on but sets no bound, so each case adds only the
    // bound it tests.
    auto on = [grp](TMultiPriceSettings &s) {
        s.OrgGroup = grp;
        s.FilterGroupMinPrices = true;
    };
    // Bounds include their own value: -10 passes "at most -10" and fails "at most -10.01". Rows
    // without a result fall out as soon as a bound is set, unless their own flag keeps them:
    // FilterGroupNoPrices keeps RB2 and FilterGroupNoID_Goods keeps RU. By absolute value -10
    // counts as 10 and passes "at least 0".
    CheckCases({
        {"base: the group's minimum", [grp](TMultiPriceSettings &s) { s.OrgGroup = grp; },
         {R(RA, gRow), R(RB, gRow), R(RB2, g2Row), R(RU, none)}},
        {"base: the others' minimum", [grp](TMultiPriceSettings &s) { s.OrgGroup = grp; s.GroupPercentBase = 1; },
         {R(RA, gRow1), R(RB, gRow1), R(RB2, g2Row), R(RU, none)}},
        {"filter without a bound does nothing", on, {R(RA, gRow), R(RB, gRow), R(RB2, g2Row), R(RU, none)}},
        {"at least 0 %", [&](TMultiPriceSettings &s) { on(s); s.FilterGroupMinPercent = 0; }, {}},
        {"at least 0 % by absolute value", [&](TMultiPriceSettings &s) { on(s); s.FilterGroupMinPercent = 0; s.FilterGroupByABS = true; },
         {R(RA, gRow), R(RB, gRow)}},
        {"at most -10.00, rows without goods or prices kept",
         [&](TMultiPriceSettings &s) { on(s); s.FilterGroupMaxSummary = -10; s.FilterGroupNoID_Goods = true; s.FilterGroupNoPrices = true; },
         {R(RA, gRow), R(RB, gRow), R(RB2, g2Row), R(RU, none)}},
        {"at most -10.01", [&](TMultiPriceSettings &s) { on(s); s.FilterGroupMaxSummary = -10.01; s.FilterGroupNoPrices = true; },
         {R(RB2, g2Row)}},
        {"between 5 and 12 % of the others", [&](TMultiPriceSettings &s) { on(s); s.GroupPercentBase = 1; s.FilterGroupMinPercent = 5; s.FilterGroupMaxPercent = 12; },
         {R(RA, gRow1), R(RB, gRow1)}},
        {"sum from 10.50", [&](TMultiPriceSettings &s) { on(s); s.GroupPercentBase = 1; s.FilterGroupMinSummary = 10.5; }, {}},
    }, fields);
}

// Replaces the body of the look-up procedure, so the test decides what the register answers for
// each goods.
TEST_F(purchasing_MultiPriceQuery, RegisterLookUpGivesItsPriceAndMNN)
{
    // A register with one price for G (0 for G2).
    Exec(QString::fromUtf8(kRegistryHead) + QStringLiteral(
        "begin if (id_goods = %1) then begin price = 55.5; mnn = 'Метамизол натрия'; suspend; end "
        "if (id_goods = %2) then begin price = 0; suspend; end end")
             .arg(G)
             .arg(G2));
    auto m = Model();
    Collect(*m);
    // A register price of 0 must appear as null, the same as no answer. Both offers of G share the
    // answer, and RU has no goods to ask for.
    EXPECT_EQ(Merged(*m, {QStringLiteral("PRICE_REGISTRY_REF"), QStringLiteral("MNN_RP"), QStringLiteral("MNN_RP_UPPER")}),
              (QStringList{R(RA, QStringLiteral("55,5|Метамизол натрия|МЕТАМИЗОЛ НАТРИЯ")),
                           R(RB, QStringLiteral("55,5|Метамизол натрия|МЕТАМИЗОЛ НАТРИЯ")), R(RB2, QStringLiteral("null|null|null")),
                           R(RU, QStringLiteral("null|null|null"))}));
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    // The label joins the goods' own name with the register's, in that order.
    EXPECT_EQ(TMultiPrice::MNNLabel(m->MainDS), QStringLiteral("Метамизол | Метамизол натрия"));
}

// The typed text reaches the server only as a parameter value, never as part of the statement.
// Each case checks the value, the statement and the rows found.
TEST_F(purchasing_MultiPriceQuery, TheNameFilterIsBoundAndTheTextCarriesNoInput)
{
    struct Case { QString text; QString bound; QList<qint64> rows; };
    // Words are put in upper case and spaces become %, with one more % at each end. The 300
    // letters are cut to 200, which with the two signs makes 202, the declared length of the
    // parameter; 150 letters pass uncut.
    const QList<Case> cases = {
        {QStringLiteral("анальг таб"), QStringLiteral("%АНАЛЬГ%ТАБ%"), {RA, RB}},
        {QStringLiteral("x' or 1=1 --"), QStringLiteral("%X'%OR%1=1%--%"), {}},
        {QString(150, QChar(0x0411)), QLatin1Char('%') + QString(150, QChar(0x0411)) + QLatin1Char('%'), {}},
        {QString(300, QChar(0x0411)), QLatin1Char('%') + QString(200, QChar(0x0411)) + QLatin1Char('%'), {}},
    };
    auto m = Model();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(MultiPriceFilterValue(c.text), c.bound);
        m->Settings.FilterName = c.text;
        Collect(*m);
        // The raw text must not occur in the statement in any case, the one with a quote included.
        EXPECT_FALSE(m->LastSQL.contains(c.text.trimmed()));
        EXPECT_TRUE(m->LastSQL.contains(QStringLiteral("FILTER_NAME varchar(202) = :FILTER_NAME")));
        EXPECT_EQ(m->LastFilterName, c.bound);
        QList<qint64> ids;
        for (m->MainDS.First(); !m->MainDS.Eof(); m->MainDS.Next())
            ids << m->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        EXPECT_EQ(ids, c.rows);
    }
    // Spaces alone count as no filter: the parameter is gone from the statement and all four
    // offers of the ready lists return.
    m->Settings.FilterName = QStringLiteral("   ");
    Collect(*m);
    EXPECT_FALSE(m->LastSQL.contains(QStringLiteral("FILTER_NAME")));
    EXPECT_EQ(m->MainDS.RecordCount(), 4);
}

// A start returns while the collection still runs, and a stop reaches it through the wait object
// that is on show. The list of end results records how each run finished.
TEST_F(purchasing_MultiPriceQuery, CollectionRunsInTheBackgroundAndStops)
{
    // Enough rows that the Stop arrives while the rows are read.
    Exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                        "insert into prices_rows (id_prices_headers, name_original, price) values (%1, 'Товар ' || :i, 10 + :i); "
                        "i = i + 1; end end")
             .arg(HA));
    auto m = Model();
    std::vector<bool> ends;
    // Gets true for a finished collection and false for a stopped one.
    m->OnCollected = [&ends](bool ok) { ends.push_back(ok); };
    m->OpenMultiPrice(false, false);
    ASSERT_TRUE(m->Collecting());
    // A second start while one runs is left alone.
    m->OpenMultiPrice(false, false);
    TMyWait *wait = nullptr;
    // The wait is found by its text, since the model does not hand it out here.
    for (TMyWait *w : LiveWaits())
        if (w->Text() == QStringLiteral("Сбор данных.."))
            wait = w;
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->CanStop());
    wait->SetStopped(true);
    ASSERT_TRUE(m->WaitCollected(60000));
    // Exactly one entry: the run was stopped, and the second start above did not lead to a run of
    // its own.
    EXPECT_EQ(ends, std::vector<bool>{false});
    // A stopped run must not leave a partly read list open.
    EXPECT_FALSE(m->MainDS.Active());
    // The wait's form may go a little later than the run itself, so its count is polled for up to
    // 10 seconds.
    EXPECT_TRUE(WaitUntil([] { return GetWaitFormCount() == 0; }, 10000));

    // The next collection runs to its end.
    Collect(*m);
    EXPECT_EQ(ends, (std::vector<bool>{false, true}));
    // The 3000 added rows and the four offers of the ready lists.
    EXPECT_EQ(m->MainDS.RecordCount(), 3004);
}

// Two failures at different points: first after the data has arrived, in the completion step, then
// in the query itself.
TEST_F(purchasing_MultiPriceQuery, AFailureOfTheCompletionStepIsReportedAndTheListStaysUsable)
{
    auto m = Model();
    // The folder has to exist before the file can be written. The file stands where the model
    // keeps its order buffer, but its content cannot be read as one.
    QDir().mkpath(m->DataFolder);
    QFile f(m->OrderBufferFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a packet");
    f.close();
    // The first argument asks for the earlier data to be checked, which brings the damaged file
    // into play.
    m->OpenMultiPrice(true, false);
    // The wait must still succeed: a failure in the completion step may not leave the model
    // collecting for ever.
    ASSERT_TRUE(m->WaitCollected(60000));
    EXPECT_TRUE(Shown(QStringLiteral("Ошибка при завершении запроса по сводному прайс-листу")));

    // A server error ends the thread: the list stays closed.
    FPort->Clear();
    // The look-up now divides by zero, so the error arises on the server while the merged query
    // runs.
    Exec(QString::fromUtf8(kRegistryHead) + QStringLiteral("begin price = 1 / 0; suspend; end"));
    m->OpenMultiPrice(false, false);
    ASSERT_TRUE(m->WaitCollected(60000));
    EXPECT_FALSE(m->MainDS.Active());
    EXPECT_FALSE(FPort->Records(UiRecord::PrepareHint).isEmpty());
}
