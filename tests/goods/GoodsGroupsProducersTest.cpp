// The goods groups and producers elements on a real database: the group card's code rules
// and Null values, and a producer saved without its optional links.
#include "GoodsFixture.h"

#include "WinColors.h"
#include "p2RefElementGoodsGroupsUnit.h"
#include "p2RefElementProducersUnit.h"

// Runs each case through StoreCard and Insert on a new element, then compares the exception text
// and the change in the row count. Accepted cases go on to a check of the stored columns and of
// the card built back from them.
TEST_F(goods, GoodsGroupCardRulesAndValues)
{
    const qint64 cat = Category();
    struct Case
    {
        const char *what;
        // Zero means no category, which makes the group a code group: that kind must have a code,
        // while a categorised group must not.
        qint64 category;
        const char *code;
        // The text "<no exception>" is what messageOf gives when nothing is thrown, so accepted
        // and refused cases share one comparison.
        QString message;
    };
    const Case cases[] = {
        {"categorised group with a code", cat, "12", GoodsGroupCodeMustBeEmptyText()},
        {"code group without a code", 0, "", GoodsGroupCodeRequiredText()},
        {"categorised group", cat, "", QStringLiteral("<no exception>")},
        {"code group", 0, "77", QStringLiteral("<no exception>")},
    };
    // The table compares against the same text function that the program calls, so a changed
    // wording would pass there; the literal here pins it.
    EXPECT_EQ(GoodsGroupCodeRequiredText(),
              QStringLiteral("Символьный код для групп без категории (то есть с виртуальной категорией \"кодовая группа\") должен быть указан"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, because the row accepted by the third case is still in the
        // table when the fourth runs.
        const qint64 before = Value(QStringLiteral("select count(*) from goods_groups")).toInt64();
        Tp2RefElementGoodsGroups e;
        // The card has no category field, so the category is set on the element before the code
        // rule can be applied.
        e.SetIDGoodsGroupsCat(c.category);
        TCardValues card;
        card.insert(QStringLiteral("EditName"), Variant(QStringLiteral("Группа")));
        card.insert(QStringLiteral("EditCode"), Variant(QString::fromLatin1(c.code)));
        card.insert(QStringLiteral("EditNDS"), Variant(QString()));
        // The decimal comma is the card's form: "12,5" must reach the column as 12.5 and come back
        // as "12,5".
        card.insert(QStringLiteral("EditMaxPerc"), Variant(QStringLiteral("12,5")));
        card.insert(QStringLiteral("EditColor"), Variant(int(clNone)));
        card.insert(QStringLiteral("EditFontColor"), Variant(0x0000FF));
        // The card holds "enabled" and the table holds "disabled", so false here has to be stored
        // as isdisabled = 1.
        card.insert(QStringLiteral("EditIsEnabled"), Variant(false));
        // Both calls are inside the lambda, so a refusal counts whichever of them raises it.
        const QString message = messageOf([&] {
            e.StoreCard(card);
            e.Insert();
        });
        EXPECT_EQ(message, c.message);
        const qint64 after = Value(QStringLiteral("select count(*) from goods_groups")).toInt64();
        // A refused card must leave no row behind, and there is no ID to read back, so the rest is
        // skipped.
        if (c.message != QStringLiteral("<no exception>")) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(after, before + 1);
        const fb::VarArr row = uib::UIBQueryValuesDB(
            QStringLiteral("select nds, max_percent, color, color_font, isdisabled, id_goods_groups_cat, code from goods_groups where id = :id"),
            {e.IDInt()}, db());
        // An empty VAT text and clNone are both stored as Null rather than as zero or a colour
        // number, while the real font colour is kept as it is.
        EXPECT_TRUE(row[0].isNull());
        EXPECT_DOUBLE_EQ(row[1].toDouble(), 12.5);
        EXPECT_TRUE(row[2].isNull());
        EXPECT_EQ(row[3].toInt(), 0x0000FF);
        EXPECT_EQ(row[4].toInt(), 1);
        // A code group has Null in the category column, not the 0 that was set on the element.
        EXPECT_EQ(row[5].isNull(), c.category == 0);
        // The card shows it again: no colour, the code edit only for code groups.
        Tp2RefElementGoodsGroups shown;
        // This element gets just the category and the ID, so the percent and the colour it shows
        // cannot be left over from e.
        shown.SetIDGoodsGroupsCat(c.category);
        shown.SetIDInt(e.IDInt());
        const TRefCard back = shown.MakeCard();
        EXPECT_EQ(back.Values.value(QStringLiteral("EditColor")).toInt(), int(clNone));
        EXPECT_EQ(back.Values.value(QStringLiteral("EditNDS")).toString(), QString());
        EXPECT_EQ(back.Values.value(QStringLiteral("EditMaxPerc")).toString(), QStringLiteral("12,5"));
        EXPECT_EQ(back.Enabled.value(QStringLiteral("EditCode")), c.category == 0);
        EXPECT_FALSE(back.Values.value(QStringLiteral("EditIsEnabled")).toBool());
    }
}

// A link of 0 in the card means "not chosen" and an empty English name means "not given"; the
// columns must hold Null for each of them.
TEST_F(goods, ProducerWithoutOptionalLinksStoresNulls)
{
    tp2RefElementProducers e;
    TCardValues card;
    card.insert(QStringLiteral("EditName"), Variant(QStringLiteral("Фарм")));
    card.insert(QStringLiteral("EditNameEng"), Variant(QString()));
    card.insert(QStringLiteral("EditCountry"), Variant(qint64(0)));
    card.insert(QStringLiteral("EditParent"), Variant(qint64(0)));
    card.insert(QStringLiteral("EditIsEnabled"), Variant(true));
    card.insert(QStringLiteral("CheckIsParent"), Variant(true));
    // The card goes through the element's own list of fields, so the test also covers which card
    // field feeds which column.
    StoreRefCard(e.CardFields(), card, e);
    e.Insert();
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select name, name_english, id_countries, id_parent, isparent, isdisabled from producers where id = :id"), {e.IDInt()}, db());
    EXPECT_EQ(row[0].toString(), QStringLiteral("Фарм"));
    EXPECT_TRUE(row[1].isNull());
    EXPECT_TRUE(row[2].isNull());
    EXPECT_TRUE(row[3].isNull());
    EXPECT_EQ(row[4].toInt(), 1);
    // Inverted like the group's flag: EditIsEnabled true gives isdisabled 0.
    EXPECT_EQ(row[5].toInt(), 0);
}
