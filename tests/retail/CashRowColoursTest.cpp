// The receipt grid's colour rules per row and cell, and the storages the window may switch to.
#include "RetailFixture.h"

#include "CashRowColours.h"
#include "RosnStorageChoices.h"

using namespace Qt::StringLiterals;

namespace {

// One receipt row: the fields a case sets on top of a sound row (goods, one package, no expiry).
struct ColourCase
{
    const char *What;
    // Runs on the freshly appended row after the sound values are in place and before Post, so
    // whatever it sets overrides them.
    std::function<void(DataSet &)> Set;
    QString Column;
    int DaysC;
    // Compared as a whole list: the order of the names counts as much as the names, and an empty
    // list means that no rule may fire.
    QStringList Rules;
    // Depends on the cell as well as on the row: the same price 91.235 is maroon in column PRICE
    // and not in column NAME.
    bool Maroon;
};

void setColourField(DataSet &t, const char *name, const Variant &v) { t.FieldByName(QString::fromLatin1(name))->SetValue(v); }

} // namespace

TEST_F(retail, ReceiptRowColourRules)
{
    // The shelf lives are counted from this one value: yesterday is today - 1, and today + 31 lies
    // one day beyond the 30 days of its case.
    const DateTime today = Today();
    const ColourCase cases[] = {
        {"sound row", [](DataSet &) {}, u"NAME"_s, 30, {}, false},
        {"expired yesterday, default days", [&](DataSet &t) { setColourField(t, "SHELF_LIFE", Variant::fromDateTime(today - 1)); },
         u"SHELF_LIFE"_s, 30, {u"SHELF_LIFE_DAYS"_s}, false},
        {"expired yesterday, days 0", [&](DataSet &t) { setColourField(t, "SHELF_LIFE", Variant::fromDateTime(today - 1)); },
         u"SHELF_LIFE"_s, 0, {u"SHELF_LIFE"_s}, false},
        {"expiring today, days 0", [&](DataSet &t) { setColourField(t, "SHELF_LIFE", Variant::fromDateTime(today)); },
         u"SHELF_LIFE"_s, 0, {u"SHELF_LIFE_DAYS"_s}, false},
        {"far expiry", [&](DataSet &t) { setColourField(t, "SHELF_LIFE", Variant::fromDateTime(today + 31)); }, u"SHELF_LIFE"_s, 30, {}, false},
        {"needs a mark without one", [](DataSet &t) { setColourField(t, "NeedMark", Variant(true)); }, u"NAME"_s, 30, {u"NEEDMARK"_s}, false},
        {"needs a mark with one",
         [](DataSet &t) {
             // NeedMark alone gives NEEDMARK; with a text in MARKS_SGTIN as well the rule must
             // stay silent.
             setColourField(t, "NeedMark", Variant(true));
             setColourField(t, "MARKS_SGTIN", Variant(u"s1"_s));
         },
         u"NAME"_s, 30, {}, false},
        {"negative future balance", [](DataSet &t) { setColourField(t, "BALANCE_FUTURE", Variant(qint64(-1))); }, u"NAME"_s, 30,
         {u"BALANCE_NEGATIVE"_s}, false},
        {"negative balance wins over quantity 0",
         [](DataSet &t) {
             // Quantity 0 alone gives QUANTITY_BAD, as the next case shows; beside a balance of -2
             // that rule must be missing from the list.
             setColourField(t, "BALANCE", Variant(qint64(-2)));
             setColourField(t, "QUANTITY", Variant(qint64(0)));
         },
         u"NAME"_s, 30, {u"BALANCE_NEGATIVE"_s}, false},
        {"quantity 0", [](DataSet &t) { setColourField(t, "QUANTITY", Variant(qint64(0))); }, u"NAME"_s, 30, {u"QUANTITY_BAD"_s}, false},
        {"no goods", [](DataSet &t) { setColourField(t, "ID_GOODS", Variant(qint64(0))); }, u"NAME"_s, 30, {u"QUANTITY_BAD"_s}, false},
        {"price 91.235 in the price cell", [](DataSet &t) { setColourField(t, "PRICE", Variant(Currency::fromDouble(91.235))); },
         u"PRICE"_s, 30, {}, true},
        {"price 91.235 in another cell", [](DataSet &t) { setColourField(t, "PRICE", Variant(Currency::fromDouble(91.235))); },
         u"NAME"_s, 30, {}, false},
        {"above MAXPRICE with a registry price",
         [](DataSet &t) {
             // The price stays at the sound row's 100, which is above this limit of 90.
             setColourField(t, "MAXPRICE", Variant(Currency::fromInt(90)));
             setColourField(t, "PRICE_REGISTRY", Variant(Currency::fromInt(80)));
         },
         u"NAME"_s, 30, {u"MAXPERCENT"_s}, false},
        {"above MAXPRICE_REG only",
         [](DataSet &t) {
             // Price 100 is below MAXPRICE 150 but above MAXPRICE_REG 90, so the second limit
             // answers under a rule name of its own.
             setColourField(t, "MAXPRICE", Variant(Currency::fromInt(150)));
             setColourField(t, "MAXPRICE_REG", Variant(Currency::fromInt(90)));
             setColourField(t, "PRICE_RP", Variant(Currency::fromInt(-1)));
         },
         u"NAME"_s, 30, {u"MAXPERCENT_REG"_s}, false},
        {"on prescription, lab action, disabled reason",
         [](DataSet &t) {
             // Three rules fire on one row. The expected list starts with ACTION_LAB although
             // ISRECEPTED is set first, so the order comes from the rules and not from the row.
             setColourField(t, "ISRECEPTED", Variant(1));
             setColourField(t, "ACTION_LAB", Variant(u"L"_s));
             setColourField(t, "CODE_DOC_REASONS_IN", Variant(u"OFF"_s));
         },
         u"NAME"_s, 30, {u"ACTION_LAB"_s, u"RECEPTED"_s, u"DISABLED_DOC_REASONS_IN"_s}, false},
        {"fixed discount while active", [](DataSet &t) { setColourField(t, "FIXED_DISCOUNTS", Variant(5.0)); }, u"NAME"_s, 30,
         {u"FIXEDDISCOUNTS"_s}, false},
    };
    desk->Receipt().Table().Open();
    for (const ColourCase &c : cases) {
        desk->Receipt().Table().Append();
        // These four values keep the other rules quiet: without goods or with quantity 0 a case
        // would also collect QUANTITY_BAD.
        setColourField(desk->Receipt().Table(), "ID_GOODS", Variant(G));
        setColourField(desk->Receipt().Table(), "QUANTITY", Variant(qint64(1)));
        setColourField(desk->Receipt().Table(), "QUANTITY_DNMR", Variant(1));
        setColourField(desk->Receipt().Table(), "PRICE", Variant(Currency::fromInt(100)));
        c.Set(desk->Receipt().Table());
        desk->Receipt().Table().Post();
        TCashRowColourSettings settings;
        settings.ShelfLifeDaysC = c.DaysC;
        // On for all the cases, yet it shows in the last one alone, because no other case fills
        // FIXED_DISCOUNTS.
        settings.FixedDiscountsActive = true;
        // Stands in for the lookup of disabled reasons, so the case needs no reason of that kind
        // in the database.
        settings.DocReasonIsDisabled = [](const QString &code) { return code == u"OFF"_s; };
        // The moment is half a day past today, yet a shelf life of today with 0 days must still
        // give SHELF_LIFE_DAYS and not count as expired.
        const TCashCellColours r = CashRowColourRules(desk->Receipt().Table(), c.Column, today + 0.5, settings);
        EXPECT_EQ(r.Rules, c.Rules) << c.What;
        EXPECT_EQ(r.PriceMaroon, c.Maroon) << c.What;
    }
}

TEST_F(retail, StorageChoicesOfTheWorkstation)
{
    const qint64 a = s->Org(u"Склад Север"_s, true), b = s->Org(u"Склад Юг"_s, true);
    // Gives "a;b,0": a semicolon and a comma both separate the IDs.
    const QString adv = QString::number(a) + u';' + QString::number(b) + u",0"_s;
    QList<TRosnStorageChoice> c = RosnStorageChoices(St, adv);
    // The workstation's own storage comes first, then the three listed ones; the unknown ID 0
    // keeps its place instead of being dropped.
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0].ID, St);
    EXPECT_EQ(c[1].Name, u"Склад Север"_s);
    EXPECT_EQ(c[2].Name, u"Склад Юг"_s);
    EXPECT_EQ(c[3].ID, 0);
    EXPECT_EQ(c[3].Name, u"Склад не найден"_s);
    EXPECT_EQ(RosnStorageIndex(c, b), 2);
    // Entry 3 does have the ID 0, but a search for 0 must find nothing.
    EXPECT_EQ(RosnStorageIndex(c, 0), -1);

    // A storage given twice is listed twice and found first; a word counts as 0; an ID above
    // 2^31 is kept whole (read as 32 bits it would name another storage).
    const qint64 big = (qint64(1) << 32) + a;
    // The list becomes St, a, 0, a, big: the word x sits at index 2 and the second a at index 3.
    c = RosnStorageChoices(St, QString::number(a) + u";x;"_s + QString::number(a) + u';' + QString::number(big));
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c[2].ID, 0);
    EXPECT_EQ(RosnStorageIndex(c, a), 1);
    EXPECT_EQ(c[4].ID, big);
    EXPECT_EQ(c[4].Name, u"Склад не найден"_s);
}
