// The look of the summary price list's grid as a table of (row, column, settings) -> (font,
// background), the separator lines and the discount price's text.
#include "MultiPriceColours.h"

#include "MemDataSet.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// TColor holds its bytes as 0x00BBGGRR, so Pink has red FF, green 99 and blue CC.
constexpr TColor Grey = 0x00EEEEEE, Pink = 0x00CC99FF, Teal = 0x00808000, Sky = 0x00F0CAA6, Lemon = 0x0080FFFF;
// The grid's own colours, handed in as the starting pair; a case that triggers no step must get
// exactly these back.
const TMultiPriceCellColours Plain{clBlack, clWhite};

// A row on which no colouring step fires: plenty of shelf life left and equal prices. Each case
// then changes only what it is about. The id 10 is the one the found-row cases look for.
TMultiPriceRowLook BaseRow()
{
    TMultiPriceRowLook r;
    r.ID = 10;
    r.ShelfLifeDays = 400;
    r.ShelfLifeSet = true;
    r.Price = 100;
    r.PriceDiscount = 100;
    return r;
}

// One line of the table. The setup may change the row, the cell's place and the settings, while
// the field is given apart because it is set before the setup runs.
struct Case
{
    const char *what;
    std::function<void(TMultiPriceRowLook &, TMultiPriceCellPlace &, TMultiPriceColourSettings &)> setup;
    QString field;
    TColor font, background;
};

} // namespace

// Each case starts from the neutral row and checks both halves of the resulting pair. Font and
// background are settled separately, so one step can supply the font and another the background,
// and a later step can override an earlier one. The cases that combine steps pin down that order.
TEST(purchasing_MultiPriceColours, CellColoursFollowTheStepsInOrder)
{
    using R = TMultiPriceRowLook;
    using P = TMultiPriceCellPlace;
    using S = TMultiPriceColourSettings;
    // clNone means that a node leaves this half unset. List 5 gives only a background and list 6
    // only a font, so each half can be tested alone.
    const std::map<qint64, TTreeColours> priceTree{{5, {clNone, Grey}}, {6, {clRed, clNone}}};
    // A code leads to a chain of nodes, and each half comes from the first node that has it. For
    // A1 the background is Lemon from the second node and the font is maroon from the third,
    // although the third has a background too.
    const std::map<QString, std::vector<TTreeColours>> groupTree{
        {QStringLiteral("A1"), {{clNone, clNone}, {clNone, Lemon}, {clMaroon, Sky}}},
        {QStringLiteral("K7"), {{clGreen, clNone}}}};
    // Order colours: Q 3 is above a balance of 2 and below a minimum of 5, and Q 6 is not a
    // multiple of place capacity 4 while 8 is. With Q 0 nothing is coloured, even at balance 0.
    // List 5 replaces the Sky background with Grey but keeps the red font, since its own font is
    // unset. A hidden repeat takes the final background as its font, so on list 5 the country is
    // Grey on Grey.
    const std::vector<Case> cases{
        {"nothing set leaves the grid's colours", [](R &, P &, S &) {}, QStringLiteral("NAME"), clBlack, clWhite},
        {"found row: black font counts as not set, white background never applied",
         [](R &, P &, S &s) { s.FoundPriceID = 10; s.FoundPriceIDColor = clBlack; s.FoundPriceIDColorBG = clWhite; },
         QStringLiteral("PRICE"), clBlack, clWhite},
        {"found row with a real pair", [](R &, P &, S &s) { s.FoundPriceID = 10; s.FoundPriceIDColorBG = Pink; },
         QStringLiteral("PRICE"), clNavy, Pink},
        {"another row is not the found one", [](R &, P &, S &s) { s.FoundPriceID = 11; s.FoundPriceIDColorBG = Pink; },
         QStringLiteral("PRICE"), clBlack, clWhite},
        {"expired shelf life on NAME", [](R &r, P &, S &s) { r.ShelfLifeDays = -1; s.ColorShelfLife = clRed; s.ColorShelfLifeBG = Pink; },
         QStringLiteral("name"), clRed, Pink},
        {"expired shelf life not on PRICE", [](R &r, P &, S &s) { r.ShelfLifeDays = -1; s.ColorShelfLife = clRed; },
         QStringLiteral("PRICE"), clBlack, clWhite},
        {"short shelf life", [](R &r, P &, S &s) { r.ShelfLifeDays = 10; s.ColorShelfLifeDaysC = 30; s.ColorShelfLifeDAys = clTeal; },
         QStringLiteral("SHELF_LIFE_DAYS"), clTeal, clWhite},
        {"short shelf life with the option off",
         [](R &r, P &, S &s) { r.ShelfLifeDays = 10; s.ColorShelfLifeDaysC = 30; s.ColorShelfLifeDAys = clTeal; s.ShowShortLifeDays = false; },
         QStringLiteral("FORM"), clBlack, clWhite},
        {"highlighted order cell", [](R &, P &p, S &s) { p.Highlight = true; s.PreqColor = Lemon; },
         QStringLiteral("PREQ_FLD_12"), clBlack, Lemon},
        {"order cell not highlighted", [](R &, P &, S &s) { s.PreqColor = Lemon; }, QStringLiteral("PREQ_FLD"), clBlack, clWhite},
        {"Q = 0 takes no order colour at balance 0",
         [](R &r, P &, S &s) { r.BalanceDbl = 0; s.PreqMoreThanAmountColorBG = Pink; }, QStringLiteral("NAME"), clBlack, clWhite},
        {"order above the balance", [](R &r, P &, S &s) { r.Q = 3; r.BalanceDbl = 2; s.PreqMoreThanAmountColorBG = Pink; },
         QStringLiteral("NAME"), clBlack, Pink},
        {"order below the minimum", [](R &r, P &, S &s) { r.Q = 3; r.MinAmount = 5; s.PreqLessThanMinColor = clRed; },
         QStringLiteral("PRICE"), clRed, clWhite},
        {"Q 6 with place capacity 4", [](R &r, P &, S &s) { r.Q = 6; r.PlaceCap = 4; s.PreqBadPlaceCapColorBG = Sky; },
         QStringLiteral("PRICE"), clBlack, Sky},
        {"Q 8 with place capacity 4", [](R &r, P &, S &s) { r.Q = 8; r.PlaceCap = 4; s.PreqBadPlaceCapColorBG = Sky; },
         QStringLiteral("PRICE"), clBlack, clWhite},
        {"place capacity 1 never", [](R &r, P &, S &s) { r.Q = 7; r.PlaceCap = 1; s.PreqBadPlaceCapColorBG = Sky; },
         QStringLiteral("PRICE"), clBlack, clWhite},
        {"coloured price list overrides the order background",
         [](R &r, P &, S &s) { r.Q = 6; r.PlaceCap = 4; r.IdPricesHeaders = 5; s.PreqBadPlaceCapColor = clRed; s.PreqBadPlaceCapColorBG = Sky; },
         QStringLiteral("PRICE"), clRed, Grey},
        {"price list font from the tree", [](R &r, P &, S &) { r.IdPricesHeaders = 6; }, QStringLiteral("PRICE"), clRed, clWhite},
        {"goods group: first node with a background, first with a font",
         [](R &r, P &, S &) { r.CodeGroup = QStringLiteral("A1"); }, QStringLiteral("PRICE"), clMaroon, Lemon},
        {"goods group fills only what the price list left unset",
         [](R &r, P &, S &) { r.IdPricesHeaders = 5; r.CodeGroup = QStringLiteral("A1"); }, QStringLiteral("PRICE"), clMaroon, Grey},
        {"category tree after the main one",
         [](R &r, P &, S &s) { s.GoodsGroupCategories = {3}; r.CategoryCodes = {QStringLiteral("K7")}; },
         QStringLiteral("PRICE"), clGreen, clWhite},
        {"VAT differs on its four columns",
         [](R &r, P &, S &s) { r.PriceNds = 10; r.GoodsNds = 20; s.ColorNDSDiffer = clBlue; s.ColorNDSDifferBG = Pink; },
         QStringLiteral("MAXPRICE"), clBlue, Pink},
        {"VAT differs with the workstation's defaults: the text keeps its colour on the tint",
         [](R &r, P &, S &s) { r.PriceNds = 10; r.GoodsNds = 20; s.ColorNDSDiffer = clNone; s.ColorNDSDifferBG = 0x00C08080; },
         QStringLiteral("PERCENT_ENDS"), clBlack, 0x00C08080},
        {"VAT differs with a stored pair of one colour: the font is not set to the background",
         [](R &r, P &, S &s) { r.PriceNds = 10; r.GoodsNds = 20; s.ColorNDSDiffer = 0x00C08080; s.ColorNDSDifferBG = 0x00C08080; },
         QStringLiteral("PRICE_NDS"), clBlack, 0x00C08080},
        {"VAT differs, other column",
         [](R &r, P &, S &s) { r.PriceNds = 10; r.GoodsNds = 20; s.ColorNDSDiffer = clBlue; }, QStringLiteral("PRICE"), clBlack, clWhite},
        {"discount differs with hiding off",
         [](R &r, P &, S &s) { r.PriceDiscount = 90; s.HideDiscountPriceIfEqual = false; }, QStringLiteral("PRICE_DISCOUNT"), clNavy, clWhite},
        {"discount differs with hiding on: no step 11 colour",
         [](R &r, P &, S &) { r.PriceDiscount = 90; }, QStringLiteral("PRICE_DISCOUNT"), clBlack, clWhite},
        {"no offers in the group", [](R &, P &, S &s) { s.OrgGroupChosen = true; s.GroupOrgNoPrices.Background = Pink; },
         QStringLiteral("percent_price_group"), clBlack, Pink},
        {"no offers in the group, field not in the rule",
         [](R &, P &, S &s) { s.OrgGroupChosen = true; s.GroupOrgNoPrices.Background = Pink; }, QStringLiteral("PRICE"), clBlack, clWhite},
        {"no offers elsewhere, minimum present",
         [](R &r, P &, S &s) { r.MinPriceGroupOtherNull = false; s.OrgGroupChosen = true; s.GroupOrgNoPricesOther.Background = Pink; },
         QStringLiteral("PRICE_DIV_GROUP"), clBlack, clWhite},
        {"repeated name hidden", [](R &r, P &, S &) { r.GoodsColorTag = 1; }, QStringLiteral("NAME"), clWhite, clWhite},
        {"repeated name hidden on an expired lot's background too",
         [](R &r, P &, S &s) { r.GoodsColorTag = 1; r.ShelfLifeDays = -1; s.ColorShelfLife = Pink; s.ColorShelfLifeBG = Pink; },
         QStringLiteral("NAME"), Pink, Pink},
        {"repeated name on the first visible row shows", [](R &r, P &p, S &) { r.GoodsColorTag = 1; p.FirstVisibleRow = true; },
         QStringLiteral("NAME"), clBlack, clWhite},
        {"repeated name in a filtered list shows", [](R &r, P &p, S &) { r.GoodsColorTag = 1; p.Filtered = true; },
         QStringLiteral("NAME"), clBlack, clWhite},
        {"repeated producer hides the country too", [](R &r, P &, S &) { r.ProducerColorTag = 2; r.IdPricesHeaders = 5; },
         QStringLiteral("NAME_COUNTRY"), Grey, Grey},
        {"marked goods", [](R &r, P &, S &) { r.IsMarking = true; }, QStringLiteral("ISMARKING"), clBlack, clYellow},
        {"marked goods, other column", [](R &r, P &, S &) { r.IsMarking = true; }, QStringLiteral("NAME"), clBlack, clWhite},
    };
    // Row, place and settings are built anew for each case, so nothing carries over from one to
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        R row = BaseRow();
        P place;
        place.Field = c.field;
        S s;
        // Stands in for the price list tree. An unknown id gives a default pair, which must count
        // as nothing set, because the base row belongs to no list in the map.
        s.PriceListColours = [&](qint64 id) {
            auto it = priceTree.find(id);
            return it == priceTree.end() ? TTreeColours{} : it->second;
        };
        // The category number is ignored and the code alone picks the chain. K7 is therefore
        // reached only through the row's category codes, and A1 through its main group code.
        s.GoodsGroupColours = [&](qint64, const QString &code) {
            auto it = groupTree.find(code);
            return it == groupTree.end() ? std::vector<TTreeColours>{} : it->second;
        };
        // The setup runs after the field and the look-ups are in place, so a case can still
        // replace any of them.
        c.setup(row, place, s);
        // Plain goes in as the starting pair, so a half that no step touches comes back as black
        // or white.
        const TMultiPriceCellColours got = MultiPriceCellColours(row, place, s, Plain);
        EXPECT_EQ(got.Font, c.font);
        EXPECT_EQ(got.Background, c.background);
    }
}

// Lines depend on the repeat tags of the row: 0 marks the first row of a group, and a higher value
// a repeat of the row above. The second half checks when the discount price is left blank.
TEST(purchasing_MultiPriceColours, SeparatorLinesAndDiscountText)
{
    // The order of this list has a meaning: "every column to the right" is judged by position in
    // it, so NAME lies left of FORM and PRICE lies right of NAME_PRODUCER.
    const QStringList cols{QStringLiteral("PREQ_FLD"), QStringLiteral("NAME"), QStringLiteral("FORM"),
                           QStringLiteral("NAME_PRODUCER"), QStringLiteral("NAME_COUNTRY"), QStringLiteral("PRICE")};
    // The three numbers are the goods, form and producer tags. An empty setup keeps the default
    // settings, and an empty line value means that no line is drawn.
    struct LineCase
    {
        const char *what;
        int goods, form, producer;
        bool filtered;
        QString field;
        std::function<void(TMultiPriceColourSettings &)> setup;
        std::optional<TColor> line;
    };
    // The name line takes precedence: goods tag 0, or a filtered list, gives silver whatever the
    // other tags say. Under a repeated name the producer tag 0 draws a line in the producer
    // columns, or further right once LineProducerOnly is off. When form and producer both change,
    // PRICE qualifies for red and for blue, and blue from the producer wins.
    const std::vector<LineCase> cases{
        {"first row of a name group", 0, 0, 0, false, QStringLiteral("PRICE"), {}, clSilver},
        {"filtered list: every row", 3, 1, 1, true, QStringLiteral("NAME"), {}, clSilver},
        {"name line off", 0, 0, 0, false, QStringLiteral("NAME"), [](auto &s) { s.LineColor = clNone; }, std::nullopt},
        {"order column with row lines", 0, 0, 0, false, QStringLiteral("PREQ_FLD"), {}, std::nullopt},
        {"repeat of name, new producer, producer column", 2, 1, 0, false, QStringLiteral("NAME_COUNTRY"), {}, clSilver},
        {"repeat of name, new producer, price column (only producer)", 2, 1, 0, false, QStringLiteral("PRICE"), {}, std::nullopt},
        {"new producer, every column to the right", 2, 1, 0, false, QStringLiteral("PRICE"),
         [](auto &s) { s.LineProducerOnly = false; }, clSilver},
        {"new form when its colour is set", 2, 0, 1, false, QStringLiteral("FORM"), [](auto &s) { s.LineFormColor = clRed; }, clRed},
        {"new form, name column stays clear", 2, 0, 1, false, QStringLiteral("NAME"),
         [](auto &s) { s.LineFormColor = clRed; s.LineFormOnly = false; }, std::nullopt},
        {"new form and producer: the producer line wins", 2, 0, 0, false, QStringLiteral("PRICE"),
         [](auto &s) { s.LineFormColor = clRed; s.LineFormOnly = false; s.LineProducerColor = clBlue; s.LineProducerOnly = false; }, clBlue},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.what);
        TMultiPriceRowLook r = BaseRow();
        r.GoodsColorTag = c.goods;
        r.FormColorTag = c.form;
        r.ProducerColorTag = c.producer;
        TMultiPriceColourSettings s;
        // Calling an empty std::function throws, so cases without a setup have to be skipped here.
        if (c.setup)
            c.setup(s);
        EXPECT_EQ(MultiPriceSeparatorLine(r, c.field, cols, c.filtered, s, true, clGray), c.line);
    }
    TMultiPriceRowLook r = BaseRow();
    // With the flag before the colour off, the order column gets the passed clGray; the same
    // column with the flag on gets no line in the table above.
    EXPECT_EQ(MultiPriceSeparatorLine(r, QStringLiteral("PREQ_FLD"), cols, false, {}, false, clGray), std::optional<TColor>(clGray));

    TMultiPriceColourSettings s;
    // The comparison has a tolerance: 100.00005 counts as equal to 100 and the text is hidden,
    // while 99.5 is a real discount and stays visible.
    r.PriceDiscount = 100.00005;
    EXPECT_TRUE(MultiPriceHideDiscountText(r, s));
    r.PriceDiscount = 99.5;
    EXPECT_FALSE(MultiPriceHideDiscountText(r, s));
    // Equal prices again, but now the option is off, so the text must show. The option is tested
    // apart from the tolerance.
    r.PriceDiscount = 100;
    s.HideDiscountPriceIfEqual = false;
    EXPECT_FALSE(MultiPriceHideDiscountText(r, s));
}

// The row look is filled from a data set that holds only some of the fields the colours use, which
// tells apart a value, a null and a field that is absent.
TEST(purchasing_MultiPriceColours, RowValuesFromTheMergedList)
{
    MemDataSet ds;
    // BALANCE_DBL and GOODS_NDS are defined but never filled, and MIN_PRICE_GROUP_OTHER is not
    // defined at all. The null and the absent field must both be read without an error.
    ds.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    ds.GetFieldDefs().Add(QStringLiteral("PREQ_FLD"), ftInteger);
    ds.GetFieldDefs().Add(QStringLiteral("PREQ_FLD_3"), ftInteger);
    ds.GetFieldDefs().Add(QStringLiteral("BALANCE_DBL"), ftFloat);
    ds.GetFieldDefs().Add(QStringLiteral("PRICE_NDS"), ftInteger);
    ds.GetFieldDefs().Add(QStringLiteral("GOODS_NDS"), ftInteger);
    ds.GetFieldDefs().Add(QStringLiteral("CODE_GROUP4"), ftString, 50);
    ds.GetFieldDefs().Add(QStringLiteral("MIN_PRICE_GROUP"), ftFloat);
    ds.CreateDataSet();
    ds.Append();
    // The id is 2 to the power 40, which does not fit in 32 bits, so reading it through a plain
    // integer would spoil it.
    const std::vector<std::pair<const char *, Variant>> values{
        {"ID", Variant(qint64(1) << 40)}, {"PREQ_FLD", 2}, {"PREQ_FLD_3", 4}, {"PRICE_NDS", 10},
        {"CODE_GROUP4", QStringLiteral("X")}, {"MIN_PRICE_GROUP", 5.0}};
    for (const auto &[name, v] : values)
        ds.FieldByName(QLatin1String(name))->SetValue(v);
    ds.Post();
    // The first list names the order columns to add up and the second the categories, whose number
    // completes the field name: 4 leads to CODE_GROUP4.
    const TMultiPriceRowLook r = MultiPriceRowLook(ds, {QStringLiteral("PREQ_FLD"), QStringLiteral("PREQ_FLD_3")}, {4});
    EXPECT_EQ(r.ID, qint64(1) << 40);
    // Q is the sum over both order columns, 2 + 4.
    EXPECT_EQ(r.Q, 6);
    // A null balance stays "no value", unlike the null VAT of the goods, which becomes 0. A
    // balance of 0 would make any order look too large.
    EXPECT_FALSE(r.BalanceDbl.has_value());
    EXPECT_EQ(r.PriceNds, 10);
    EXPECT_EQ(r.GoodsNds, 0);
    // An ASSERT, since the next line reads element 0.
    ASSERT_EQ(r.CategoryCodes.size(), 1u);
    EXPECT_EQ(r.CategoryCodes[0], QStringLiteral("X"));
    EXPECT_FALSE(r.MinPriceGroupNull);
    // The absent field counts as null, so a list collected without the group minimums looks like
    // one with no offers.
    EXPECT_TRUE(r.MinPriceGroupOtherNull);
}
