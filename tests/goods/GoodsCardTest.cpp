// The goods card without its window: the card's values written through the goods element into
// a real database and shown again, the refusals that leave the tables as they were, what the
// card shows of links, attributes, storage and box type, and the dosage-form mark arithmetic.
#include "GoodsFixture.h"

#include "GoodsCardValues.h"
#include "MyDBIniFile.h"
#include "p2RefElementGoodsUnit.h"

namespace {

// A card as a new item's window reads it before the user types: a name, "Код активен" on.
TCardValues NewCard(const QString &name = QStringLiteral("Аспирин"))
{
    // Keys are control names. Controls left out are simply absent from the map, so a test adds
    // only what it examines. Inserting a key again replaces the default, which the empty-name and
    // unchecked-box cases depend on.
    TCardValues c;
    c.insert(QStringLiteral("EditName"), Variant(name));
    c.insert(QStringLiteral("CheckIsEnabled"), Variant(true));
    return c;
}

// The row counts of the tables a card save writes, as one text.
QString tablesState(const std::function<Variant(const QString &)> &value)
{
    // Counts show rows added or removed, not changed values: 3/2/1 means three goods, two group
    // links and one attribute row.
    return value(QStringLiteral("select count(*) from goods")).toString() + QLatin1Char('/')
           + value(QStringLiteral("select count(*) from goods_groups_ref")).toString() + QLatin1Char('/')
           + value(QStringLiteral("select count(*) from goods_attributes")).toString();
}

// Stands in for a font measure with a fixed 7 pixels per character, so mark positions can be
// worked out by hand: "Аспирин" is 7 characters, 49 pixels.
int width7(const QString &s) { return int(s.size()) * 7; }

} // namespace

// Each case changes one control, saves the card and reads the column with plain SQL, so a mistake
// in loading cannot hide one in storing. Loading through LoadGoodsCard is checked separately after
// the loop.
TEST_F(goods, CardValuesReachTheGoodsRow)
{
    struct Case
    {
        const char *control;
        // The type follows the control: edits carry text, check boxes a bool, the box type,
        // producer and form position a number.
        Variant input;
        const char *column;
        Variant stored; // Null: the column is Null
    };
    // The id is known only at run time, so the row must exist before the table below uses it as
    // both input and expected value.
    const qint64 producer = Id(QStringLiteral("insert into producers (name) values ('P') returning id"));
    // Empty or zero input is treated differently by column. Capacity 0 and -3 both become 1, empty
    // units, barcode and discount become Null, but an empty VAT rate becomes 0. A discount is
    // stored negative whichever sign was typed: 15 and -15 both give -15.
    const Case cases[] = {
        {"EditMaxDiscount", Variant(QStringLiteral("15")), "MAXDISCOUNT", Variant(-15)},
        {"EditMaxDiscount", Variant(QStringLiteral("-15")), "MAXDISCOUNT", Variant(-15)},
        {"EditMaxDiscount", Variant(QString()), "MAXDISCOUNT", Variant::null()},
        {"EditEm", Variant(QStringLiteral("0")), "PLACE_CAP", Variant(1)},
        {"EditEm", Variant(QStringLiteral("-3")), "PLACE_CAP", Variant(1)},
        {"EditEm", Variant(QStringLiteral("6")), "PLACE_CAP", Variant(6)},
        {"EditDivNum", Variant(QStringLiteral("0")), "DNMR", Variant(1)},
        {"EditDivNum", Variant(QStringLiteral("-3")), "DNMR", Variant(1)},
        {"EditDivNum", Variant(QStringLiteral("10")), "DNMR", Variant(10)},
        {"EditED", Variant(QStringLiteral("УП")), "UNITS", Variant(QStringLiteral("УП"))},
        {"EditED", Variant(QString()), "UNITS", Variant::null()},
        {"EditNNBox_Type", Variant(0), "BOX_TYPE", Variant::null()},
        {"EditNNBox_Type", Variant(2), "BOX_TYPE", Variant(2)},
        {"EditLitres", Variant(QStringLiteral("0")), "LITRES", Variant::null()},
        {"EditLitres", Variant(QStringLiteral("0,75")), "LITRES", Variant(0.75)},
        {"EditNDS", Variant(QString()), "NDS", Variant(0)},
        {"EditNDS", Variant(QStringLiteral("10")), "NDS", Variant(10)},
        {"EditMaxProcent", Variant(QStringLiteral("25")), "MAXPERCENT", Variant(25)},
        {"CheckIsEnabled", Variant(false), "ISDISABLED", Variant(1)},
        {"CheckIsEnabled", Variant(true), "ISDISABLED", Variant(0)},
        {"CheckIsPril", Variant(true), "ISPRIL", Variant(1)},
        {"EditBarcode", Variant(QString()), "BARCODE", Variant::null()},
        {"EditBarcode", Variant(QStringLiteral("4601")), "BARCODE", Variant(QStringLiteral("4601"))},
        {"EditProducer", Variant(qint64(0)), "ID_PRODUCERS", Variant::null()},
        {"EditProducer", Variant(producer), "ID_PRODUCERS", Variant(producer)},
        {"EditMNN", Variant(QString()), "MNN", Variant::null()},
        {"FormPos", Variant(14), "FORMPOS", Variant(14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " = " + c.input.toString().toStdString());
        TCardValues card = NewCard();
        card.insert(QString::fromLatin1(c.control), c.input);
        // A new element for each case keeps values of the previous case out of this row.
        Tp2RefElementGoods e;
        // This only fills the element; the row appears with Insert, after which IDInt gives the
        // new id.
        StoreGoodsCard(card, e);
        e.Insert();
        // A column name cannot be bound as a parameter, so it is joined into the text from the
        // table above; only the id is bound.
        const Variant v = Value(QStringLiteral("select ") + QString::fromLatin1(c.column) + QStringLiteral(" from goods where id = :id"),
                                {e.IDInt()});
        // Null is tested first, because as text it could not be told from an empty string.
        // Fractions are compared as doubles, the rest as text, so the integer width the database
        // returns does not matter.
        if (c.stored.isNull())
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        else if (c.stored.isFloat())
            EXPECT_DOUBLE_EQ(v.toDouble(), c.stored.toDouble());
        else
            EXPECT_EQ(v.toString(), c.stored.toString());
    }

    // A stored -15 comes back as "-15"; the units and capacity come from their columns.
    TCardValues card = NewCard();
    card.insert(QStringLiteral("EditMaxDiscount"), Variant(QStringLiteral("15")));
    card.insert(QStringLiteral("EditED"), Variant(QStringLiteral("УП")));
    card.insert(QStringLiteral("EditEm"), Variant(QStringLiteral("4")));
    card.insert(QStringLiteral("EditLitres"), Variant(QStringLiteral("0,75")));
    Tp2RefElementGoods e;
    StoreGoodsCard(card, e);
    e.Insert();
    // The second element gets nothing but the id, so what it shows must come from the database and
    // not from the memory of the element that saved it.
    Tp2RefElementGoods reopened;
    reopened.SetIDInt(e.IDInt());
    const TRefCard shown = LoadGoodsCard(reopened);
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditMaxDiscount")).toString(), QStringLiteral("-15"));
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditED")).toString(), QStringLiteral("УП"));
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditEm")).toString(), QStringLiteral("4"));
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditLitres")).toString(), QStringLiteral("0,75"));
    EXPECT_TRUE(shown.Values.value(QStringLiteral("CheckIsEnabled")).toBool());
    EXPECT_GT(shown.MaxLength.value(QStringLiteral("EditName")), 0);
    EXPECT_EQ(shown.MaxLength.value(QStringLiteral("EditBarcode")), 50);

    // A caller that filled "ed"/"em" into a new card sees them.
    Tp2RefElementGoods filled;
    // Both "ed" and UNITS are filled with different texts to show which wins: the card must give
    // ФЛ, not ШТ. No id is set, so the card is still a new one.
    filled.SetValue(QStringLiteral("ed"), QStringLiteral("ФЛ"));
    filled.SetValue(QStringLiteral("em"), 3);
    filled.SetValue(QStringLiteral("UNITS"), QStringLiteral("ШТ"));
    const TRefCard fresh = LoadGoodsCard(filled);
    EXPECT_EQ(fresh.Values.value(QStringLiteral("EditED")).toString(), QStringLiteral("ФЛ"));
    EXPECT_EQ(fresh.Values.value(QStringLiteral("EditEm")).toString(), QStringLiteral("3"));
}

TEST_F(goods, BadCardInputLeavesTheTablesAlone)
{
    // Inserted by SQL, past the card's own checks, and before the first snapshot, so the final
    // comparison already counts this row.
    const qint64 owner = Id(QStringLiteral("insert into goods (name, article) values ('Owner', 'АРТ-1') returning id"));
    // tablesState is a free function and cannot reach the fixture's Value, so it is handed in as a
    // callable.
    auto value = [this](const QString &sql) { return Value(sql); };
    const QString before = tablesState(value);
    // Nothing stands between "Код :" and the comma because the refused card carries no EditID.
    const QString uniqueText =
        QStringLiteral("Согласно настройкам программы артикул должен быть уникальным\rКод :, Артикул: АРТ-1");
    struct Case
    {
        const char *what;
        const char *control;
        Variant input;
        // On only for the article case; the other refusals must come without the setting.
        bool unique;
        QString message;
    };
    const Case cases[] = {
        {"rate", "EditNDS", Variant(QStringLiteral("abc")), false, QStringLiteral("'abc' не является правильным целым числом")},
        {"mark-up", "EditMaxProcent", Variant(QStringLiteral("abc")), false,
         QStringLiteral("'abc' не является правильным целым числом")},
        {"name", "EditName", Variant(QString()), false, QStringLiteral("Не введено наименование")},
        {"article", "EditArticle", Variant(QStringLiteral("АРТ-1")), true, uniqueText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every pass because the setting lives in the shared data module and would
        // otherwise carry over from the previous case.
        dm()->Ini()->SetNeedUniqueArticle(c.unique);
        TCardValues card = NewCard();
        // With a group chosen, a successful save would also add a link row, so a save that stopped
        // halfway would show in the link count as well.
        card.insert(QStringLiteral("ListGoodsGroups"), Variant(QString::number(Group(QString(), Category()))));
        card.insert(QString::fromLatin1(c.control), c.input);
        Tp2RefElementGoods e;
        const QString groupsBefore = tablesState(value);
        // Both steps run inside the lambda, so the refusal may come from filling the element or
        // from Insert. When nothing is thrown, messageOf returns "<no exception>", which fails the
        // comparison.
        EXPECT_EQ(messageOf([&] {
                      StoreGoodsCard(card, e);
                      e.Insert();
                  }),
                  c.message);
        EXPECT_EQ(tablesState(value), groupsBefore);
    }
    EXPECT_EQ(tablesState(value), before);

    // The owner of the article saves again; with the setting off both pass.
    for (bool unique : {true, false}) {
        // The order true, false matters: the pass with the setting off adds a second item with the
        // same article, and the owner's save under the unique setting would then meet a real
        // duplicate.
        SCOPED_TRACE(unique);
        dm()->Ini()->SetNeedUniqueArticle(unique);
        Tp2RefElementGoods e;
        e.SetIDInt(owner);
        TCardValues card = NewCard(QStringLiteral("Owner"));
        // The id is given to both the element and the card, as for an existing item; its own
        // article must not count as a duplicate.
        card.insert(QStringLiteral("EditID"), Variant(QString::number(owner)));
        card.insert(QStringLiteral("EditArticle"), Variant(QStringLiteral("АРТ-1")));
        EXPECT_EQ(messageOf([&] {
                      StoreGoodsCard(card, e);
                      e.Update();
                  }),
                  QStringLiteral("<no exception>"));
        // With the setting on this insert would be refused like the article case above, so it runs
        // only with it off.
        if (!unique) {
            Tp2RefElementGoods n;
            TCardValues other = NewCard(QStringLiteral("Second"));
            other.insert(QStringLiteral("EditArticle"), Variant(QStringLiteral("АРТ-1")));
            EXPECT_EQ(messageOf([&] {
                          StoreGoodsCard(other, n);
                          n.Insert();
                      }),
                      QStringLiteral("<no exception>"));
        }
    }
}

TEST_F(goods, CardLinksAttributesAndStorage)
{
    const qint64 s1 = Storage(QStringLiteral("S1"));
    const qint64 cat1 = Category(), cat2 = Category();
    const qint64 g1 = Group(QString(), cat1), g2 = Group(QString(), cat2);
    // Has a code but no category, unlike g1 and g2; it is the link the card must not show.
    const qint64 codeGroup = Group(QStringLiteral("12"));
    Tp2RefElementGoods e;
    // Must be set before StoreGoodsCard: without a storage the element's GA_BOX_STORAGE stays
    // Null, as the end of this test checks.
    e.SetParam(QStringLiteral("PAR_ID_STORAGE"), s1);
    TCardValues card = NewCard();
    card.insert(QStringLiteral("ListGoodsGroups"), Variant(QString::number(g1) + QLatin1Char(',') + QString::number(g2)));
    card.insert(QStringLiteral("EditMinPrice"), Variant(QStringLiteral("12,50")));
    card.insert(QStringLiteral("EditBoxStorage"), Variant(QStringLiteral(" A-3 ")));
    StoreGoodsCard(card, e);
    e.Insert();
    const qint64 id = e.IDInt();
    ASSERT_NE(id, 0);
    // Linked by SQL because the card's list names only g1 and g2; together that makes three links.
    Exec(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)"), {id, codeGroup});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_groups_ref where id_goods = :g"), {id}).toInt(), 3);
    // One save fills two attribute rows: the minimum price goes to the row without a storage, the
    // box to the row of s1, with its outer blanks trimmed.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select min_price from goods_attributes where id_goods = :g and id_storage is null"), {id}).toDouble(), 12.5);
    EXPECT_EQ(Value(QStringLiteral("select box from goods_attributes where id_goods = :g and id_storage = :s"), {id, s1}).toString(),
              QStringLiteral("A-3"));

    // The card shows the categorised links only, the storage's name and both attribute rows.
    Tp2RefElementGoods reopened;
    reopened.SetParam(QStringLiteral("PAR_ID_STORAGE"), s1);
    reopened.SetIDInt(id);
    TRefCard shown = LoadGoodsCard(reopened);
    QStringList links = shown.Values.value(QStringLiteral("ListGoodsGroups")).toString().split(QLatin1Char(','));
    // The order of the ids in the list is not part of the contract, so both sides are sorted, as
    // text.
    links.sort();
    QStringList expected{QString::number(g1), QString::number(g2)};
    expected.sort();
    EXPECT_EQ(links, expected);
    EXPECT_EQ(shown.Values.value(QStringLiteral("LabNameStorage")).toString(), QStringLiteral("S1"));
    // The price returns as a number, so the typed 12,50 loses its last zero.
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditMinPrice")).toString(), QStringLiteral("12,5"));
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditBoxStorage")).toString(), QStringLiteral("A-3"));

    // Unchecking one group leaves one categorised link.
    TCardValues again = NewCard();
    again.insert(QStringLiteral("EditID"), Variant(QString::number(id)));
    again.insert(QStringLiteral("ListGoodsGroups"), Variant(QString::number(g2)));
    StoreGoodsCard(again, reopened);
    reopened.Update();
    // The query lists every link of the item, not only the categorised ones. Of the three links
    // only g2 may remain, so the link to codeGroup goes too, although the card never showed it.
    EXPECT_EQ(Value(QStringLiteral("select list(id_goods_groups) from goods_groups_ref where id_goods = :g"), {id}).toString(),
              QString::number(g2));

    // Without a storage: no storage row, an empty label and empty storage edits.
    Tp2RefElementGoods plain;
    StoreGoodsCard(NewCard(QStringLiteral("Без склада")), plain);
    EXPECT_TRUE(plain.GetValue(QStringLiteral("GA_BOX_STORAGE")).isNull());
    plain.Insert();
    // The one row is the one without a storage, which a save writes even when no attribute was
    // entered.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_attributes where id_goods = :g"), {plain.IDInt()}).toInt(), 1);
    Tp2RefElementGoods plainShown;
    plainShown.SetIDInt(plain.IDInt());
    shown = LoadGoodsCard(plainShown);
    EXPECT_EQ(shown.Values.value(QStringLiteral("LabNameStorage")).toString(), QString());
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditBoxStorage")).toString(), QString());

    // A box type the list cannot show: the default item and the warning.
    Exec(QStringLiteral("update goods set box_type = 7 where id = :id"), {id});
    Tp2RefElementGoods seven;
    seven.SetIDInt(id);
    shown = LoadGoodsCard(seven);
    // Item 0 is the one the first test stores as Null, so the 7 is not visible in the card's
    // value; the warning is the only sign of it.
    EXPECT_EQ(shown.Values.value(QStringLiteral("EditNNBox_Type")).toInt(), 0);
    bool warned = false;
    // All records are searched because the warning need not be the only or the last one.
    for (const UiRecord &r : FPort->Records())
        warned = warned || r.Text == GoodsBoxTypeWarning();
    EXPECT_TRUE(warned);
}

TEST_F(goods, DosageFormMarkArithmetic)
{
    const QString name = QStringLiteral("Аспирин таб. 500мг");
    // The numbers below rest on this layout, counted from 0: "Аспирин" 0 to 6, "таб." 8 to 11,
    // "500мг" 13 to 17, with blanks at 7 and 12.
    ASSERT_EQ(name.size(), 18);
    struct Case
    {
        const char *what;
        int mark;    // where the user let go of the mark
        // Counted from 1, with 0 for the first word: "таб." gives 9, "500мг" 14, and the end of
        // the 18 characters 19.
        int formPos; // the position the snapped mark gives
    };
    // Marks are written as characters times 7 plus a rest. 10 * 7 + 3 = 73 falls within "таб.",
    // which spans pixels 56 to 84, and snaps back to its start, giving 9. 7 * 7 + 3 = 52 lies on
    // the blank and still belongs to the first word, giving 0.
    const Case cases[] = {
        {"into таб.", 10 * 7 + 3, 9},
        {"onto the start of таб.", 8 * 7 + 2, 9},
        {"into Аспирин", 3 * 7, 0},
        {"onto the blank after Аспирин", 7 * 7 + 3, 0},
        {"into 500мг", 16 * 7, 14},
        {"beyond the end", 40 * 7, 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Snapping moves the mark to a word start or the end of the name; only then is it turned
        // into a position.
        const int snapped = GoodsSnapMark(name, c.mark, width7);
        EXPECT_EQ(GoodsFormPosOfMark(name, snapped, width7), c.formPos);
        // A snapped mark stays where it is when the user lets go of it again.
        EXPECT_EQ(GoodsSnapMark(name, snapped, width7), snapped);
    }
    // The mark for position 0 is at pixel 2, not at 0, and must read back as 0.
    EXPECT_EQ(GoodsMarkOfFormPos(name, 0, width7), 2);
    EXPECT_EQ(GoodsFormPosOfMark(name, 2, width7), 0);
    // A stored position read back unchanged, also past the end and inside a word.
    for (int stored : {0, 9, 14, 19, 11})
        EXPECT_EQ(GoodsFormPosOfMark(name, GoodsMarkOfFormPos(name, stored, width7), width7), stored) << stored;
    // An empty name has no word to point at, so even a mark at pixel 50 gives 0.
    EXPECT_EQ(GoodsFormPosOfMark(QString(), 50, width7), 0);
}
