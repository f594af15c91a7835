// The cell colours of both invoice grids: which rules one cell gets, in order, per profile.
#include "InvoiceGridRules.h"

#include "AppIniFile.h"
#include "DateTime.h"
#include "Field.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// One row of the fields the rules read; the values of the case over a plain row.
struct GridRow
{
    // Holds a dataset with one posted row, on which it stays positioned. A TInvoiceRowView made
    // over ds reads from it, so the GridRow has to live as long as the view.
    MemDataSet ds;
    // Builds the row from plain values first and the case's values second, so a case names only
    // what differs. PRICE_OUT 99 replaces the plain 120, for instance, and a null empties a field
    // that the plain row fills.
    explicit GridRow(const std::map<QString, Variant> &values)
    {
        const struct
        {
            const char *name;
            DataType type;
        } fields[] = {{"ACTION_LAB", ftString},  {"Color", ftLargeint},       {"FontColor", ftLargeint},
                      {"GOODS_MAX_PRICE", ftFloat}, {"GOODS_MIN_PRICE", ftFloat}, {"PRICE", ftFloat},
                      {"PRICE_OUT", ftFloat},     {"NDS", ftInteger},          {"NDS_OUT", ftInteger},
                      {"NDS_SUP", ftInteger},     {"IDPRIMARY", ftLargeint},   {"TYPE_BS", ftInteger},
                      {"GOODS_DNMR", ftInteger},  {"ANALIZE", ftString},       {"CERTIFICATE", ftString},
                      {"REG_NUMBER", ftString},   {"ISRECEPTED", ftInteger},   {"ISLIVENEED", ftInteger},
                      {"PRICE_RP", ftFloat},      {"PRICE_REGISTRY", ftFloat}, {"QUANTITY", ftLargeint},
                      {"QUANTITY_DNMR", ftInteger}, {"ID_GOODS", ftLargeint},  {"BALANCE", ftLargeint},
                      {"ISFLOATBARCODE", ftInteger}, {"MAXPRICE_OUT", ftFloat}, {"MAXPRICE_OUT_REG", ftFloat},
                      {"MAXPERCENT_OPT", ftFloat}, {"PERCENT_IN", ftFloat},    {"PRICE_FIRST", ftFloat},
                      {"SHELF_LIFE", ftDateTime}, {"PRICE_IN", ftFloat},       {"ID_IN_INVOICES_ROWS", ftLargeint},
                      {"BarCode", ftString},      {"ISMARKING", ftInteger},    {"MARKS_COUNT", ftInteger},
                      {"QUANTITY_CHECK", ftLargeint}, {"BarcodeCheck", ftString}, {"CODE_DOC_REASONS_IN", ftString},
                      {"SERIA", ftString}};
        // Only string fields take a length, and the other types are created with size 0. All
        // fields have to exist before CreateDataSet.
        for (const auto &f : fields)
            ds.CreateField(QLatin1String(f.name), f.type, f.type == ftString ? 50 : 0);
        ds.CreateDataSet();
        ds.Append();
        // A plain row: goods, a quantity, prices in order, documents and a producer barcode.
        const std::map<QString, Variant> base = {
            {"IDPRIMARY", 1},          {"ID_GOODS", 5},        {"QUANTITY", 2},        {"QUANTITY_DNMR", 1},
            {"PRICE", 100.0},          {"PRICE_OUT", 120.0},   {"PRICE_IN", 90.0},     {"NDS", 10},
            {"NDS_OUT", 10},           {"NDS_SUP", 10},        {"ANALIZE", "А-1"},     {"CERTIFICATE", "С-1"},
            {"REG_NUMBER", "Р-1"},     {"BarCode", "4600000000011"}, {"ID_IN_INVOICES_ROWS", 9}};
        for (const auto &[k, v] : base)
            ds.FieldByName(k)->SetValue(v);
        // Must follow the loop over base, or the plain values would overwrite those of the case.
        for (const auto &[k, v] : values)
            ds.FieldByName(k)->SetValue(v);
        ds.Post();
    }
};

// Returns the names of the rules for one cell, in the order they apply. The row and the view are
// new on each call, so nothing found for one case can reach the next through them; only ctx can
// carry something over.
QStringList rulesOf(TInvoiceProfile p, const std::map<QString, Variant> &values, const char *field,
                    const TInvoiceCellContext &ctx = {})
{
    GridRow row(values);
    TInvoiceRowView view(row.ds);
    return CellRuleNames(p, view, QLatin1String(field), ctx);
}

} // namespace

// The whole list is compared, so an extra rule or a changed order fails just as a missing rule
// does. Order matters because a cell painted by several rules ends up with the colours of the last
// one.
TEST(documents_GridColours, RulesOfACellByProfile)
{
    using P = TInvoiceProfile;
    // A fixed document date keeps the shelf-life cases independent of today. Against it day - 1 is
    // expired, day + 10 falls within the 30 days, and day + 100 gets no rule.
    const DateTime day = dt::EncodeDate(2024, 3, 10);
    const struct
    {
        const char *name;
        P profile;
        // Limits left out here are null and read as not set: the plain sale price of 120 breaks no
        // MAXPRICE_OUT, while a limit of 115 brings MAXPERCENT. A quantity of 0 outranks the price
        // rules, so that row gets BLANKSTR alone despite its zero price.
        std::map<QString, Variant> row;
        // The cell being painted, since the same row can give different rules by column. A sale
        // price of 120 over the goods maximum of 110 adds MAXCENA on PRICE_OUT, but not on NAME.
        const char *field;
        // An empty name stands for a step that brings its colour from the row itself and not from
        // a registered rule, as in the last case.
        QStringList rules;
    } cases[] = {
        {"plain row", P::Incoming, {}, "PRICE", {}},
        {"quantity 0 whatever the prices", P::Incoming, {{"QUANTITY", 0}, {"PRICE", 0.0}, {"MAXPRICE_OUT", 1.0}}, "NAME",
         {"BLANKSTR"}},
        {"no goods", P::Outgoing, {{"ID_GOODS", Variant::null()}}, "NAME", {"BLANKSTR"}},
        {"incoming sale price over the goods maximum and the vital limit", P::Incoming,
         {{"GOODS_MAX_PRICE", 110.0}, {"MAXPRICE_OUT", 115.0}}, "PRICE_OUT", {"MAXCENA", "MAXPERCENT"}},
        {"the same elsewhere", P::Incoming, {{"GOODS_MAX_PRICE", 110.0}, {"MAXPRICE_OUT", 115.0}}, "NAME", {"MAXPERCENT"}},
        {"outgoing price over the goods maximum", P::Outgoing, {{"GOODS_MAX_PRICE", 90.0}, {"MAXPRICE_OUT", 95.0}}, "PRICE",
         {"MAXCENA", "MAXPERCENT"}},
        {"outgoing row without a lot", P::Outgoing, {{"ID_IN_INVOICES_ROWS", Variant::null()}}, "PRICE", {"NOTCARD"}},
        {"lot rule only on its fields", P::Outgoing, {{"ID_IN_INVOICES_ROWS", Variant::null()}}, "NAME", {}},
        {"outgoing under the purchase price", P::Outgoing, {{"PRICE_IN", 101.0}}, "PRICE", {"MINUSNACEN"}},
        {"incoming sale under the purchase price", P::Incoming, {{"PRICE_OUT", 99.0}}, "NAME", {"MINUSNACEN"}},
        {"incoming row without a sale price yet", P::Incoming, {{"PRICE_OUT", 0.0}}, "NAME", {}},
        {"empty registration number", P::Outgoing, {{"REG_NUMBER", Variant::null()}}, "ID_GOODS", {"REG_NUMBER_CLEAN"}},
        {"empty documents", P::Incoming, {{"ANALIZE", Variant::null()}, {"CERTIFICATE", ""}}, "CODE_GOODS",
         {"ANALIZE_CLEAN", "CERTIFICATE_CLEAN", "CERTIFICATE_OR_ANALIZE_CLEAN"}},
        {"outgoing VAT differs from the supplier's", P::Outgoing, {{"NDS_SUP", 20}}, "NAME", {"DIFF_NDS"}},
        {"incoming VAT compares the sale rate only", P::Incoming, {{"NDS_SUP", 20}}, "NAME", {}},
        {"negative balance", P::Incoming, {{"BALANCE", -1}}, "NAME", {"MINUSBALANCE"}},
        {"no price", P::Incoming, {{"PRICE", 0.0}}, "NAME", {"NULLCENA"}},
        {"weight goods", P::Outgoing, {{"ISFLOATBARCODE", 1}}, "BARCODE", {"FLOATBARCODE", "NOPRODUCERBARCODE"}},
        {"vital drug without registry prices", P::Incoming, {{"ISLIVENEED", 1}}, "PRICE",
         {"NULLPRICEREG", "NULLPRICEREGALL"}},
        {"registry prices differ", P::Incoming, {{"PRICE_RP", 5.0}}, "PRICE_RP", {"DIFFPRICESREG"}},
        {"producer price over the registry", P::Incoming, {{"PRICE_REGISTRY", 50.0}, {"PRICE_RP", 50.0}, {"PRICE_FIRST", 60.0}},
         "NAME", {"CENAPRODUCERTOCENAREESTR"}},
        {"3 units with 2 marks", P::Incoming, {{"QUANTITY", 3}, {"ISMARKING", 1}, {"MARKS_COUNT", 2}}, "MARKS_COUNT",
         {"ISMARKING"}},
        {"marks cover the quantity", P::Outgoing, {{"ISMARKING", 1}, {"MARKS_COUNT", 2}}, "MARKS_COUNT", {}},
        {"expired", P::Incoming, {{"SHELF_LIFE", Variant::fromDateTime(day - 1)}}, "SHELF_LIFE", {"SHELFLIFE"}},
        {"shelf life within 30 days", P::Outgoing, {{"SHELF_LIFE", Variant::fromDateTime(day + 10)}}, "SHELF_LIFE",
         {"SHELFLIFEDAYS"}},
        {"shelf life far off", P::Outgoing, {{"SHELF_LIFE", Variant::fromDateTime(day + 100)}}, "SHELF_LIFE", {}},
        {"parts of the goods", P::Incoming, {{"GOODS_DNMR", 10}}, "NAME", {"HASDIVNUM"}},
        {"row colours come straight", P::Incoming, {{"Color", 0x00FF00}}, "NAME", {""}},
    };
    TInvoiceCellContext ctx;
    ctx.DateDoc = day;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rulesOf(c.profile, c.row, c.field, ctx), c.rules);
    }
}

// Covers the rules that depend on the window's state and callbacks. One ctx is changed step by
// step, and the selection, VAT control and barcode prefix are put back after use so they do not
// colour later cells. The callbacks stay in place to the end.
TEST(documents_GridColours, ContextRules)
{
    using P = TInvoiceProfile;
    TInvoiceCellContext ctx;
    ctx.DateDoc = dt::EncodeDate(2024, 3, 10);
    // The 1 is the IDPRIMARY of the plain row. The context holds only a pointer to this set, so
    // the set must outlive its use.
    const QSet<qint64> selected = {1};
    ctx.Selected = &selected;
    EXPECT_EQ(rulesOf(P::Outgoing, {}, "NAME", ctx), QStringList{"SELECTED"});
    ctx.Selected = nullptr;

    // The VAT control draws its rate white on red.
    ctx.VatControl = 10;
    GridRow row({});
    TInvoiceRowView view(row.ds);
    // The steps themselves are read here and not just their names, because this test checks the
    // colours they carry.
    const auto steps = CellRules(P::Incoming, view, QStringLiteral("NAME"), ctx);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Font, clWhite);
    EXPECT_EQ(steps[0].Background, TColor(255));
    ctx.VatControl = 18;
    EXPECT_TRUE(CellRules(P::Incoming, view, QStringLiteral("NAME"), ctx).empty());
    // Takes the VAT control out of the later checks, whose rows also have rate 10.
    ctx.VatControl = -1;

    // Marking filters and disabled reasons are asked once per goods and code.
    int asked = 0;
    // 5 is the ID_GOODS of the plain row. ISMARKING is left unset in the rows below, so it is this
    // answer that makes 3 units with 2 marks a shortage.
    ctx.MarkedGoods = [&asked](qint64 goods) {
        ++asked;
        return goods == 5;
    };
    // The lookup is installed for both profiles, but only the outgoing one turns a disabled reason
    // into a rule.
    ctx.ReasonDisabled = [](const QString &code) { return code == QLatin1String("09"); };
    // Each pass builds a new row and view, so a count of 1 afterwards shows that the answer for
    // goods 5 is remembered outside the view. Repainting a grid then does not repeat the question
    // for every cell.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rulesOf(P::Incoming, {{"QUANTITY", 3}, {"MARKS_COUNT", 2}}, "QUANTITY_STRING", ctx),
                  QStringList{"ISMARKING"});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rulesOf(P::Outgoing, {{"CODE_DOC_REASONS_IN", "09"}}, "NAME", ctx), QStringList{"DOCREASONISDISABLED"});
    EXPECT_EQ(rulesOf(P::Incoming, {{"CODE_DOC_REASONS_IN", "09"}}, "NAME", ctx), QStringList{});

    // The internal barcode prefix is no producer barcode.
    ctx.PrefixBarCodeGoods = QStringLiteral("2");
    EXPECT_EQ(rulesOf(P::Incoming, {{"BarCode", "2000000000017"}}, "BARCODE", ctx), QStringList{"NOPRODUCERBARCODE"});
    ctx.PrefixBarCodeGoods.clear();

    // A rejected series colours its cells and bolds the series when its kind asks.
    ctx.BadSeries = [](int type, TColor &font, TColor &bg, bool &hasFont, bool &hasBack, bool &bold) {
        font = clRed;
        bg = clYellow;
        hasFont = hasBack = bold = type == 2;
        return type == 2;
    };
    GridRow bs({{"TYPE_BS", 2}});
    TInvoiceRowView bsView(bs.ds);
    const auto seria = CellRules(P::Outgoing, bsView, QStringLiteral("SERIA"), ctx);
    ASSERT_EQ(seria.size(), 1u);
    EXPECT_EQ(seria[0].Bold, zvBold);
    EXPECT_EQ(seria[0].Background, clYellow);
    // Bold belongs to the series cell alone. NAME still gets a step for the rejected series but
    // leaves the weight unassigned, and PRICE gets no step at all.
    EXPECT_EQ(CellRules(P::Outgoing, bsView, QStringLiteral("NAME"), ctx)[0].Bold, zvUnassigned);
    EXPECT_TRUE(CellRules(P::Outgoing, bsView, QStringLiteral("PRICE"), ctx).empty());

    // Compare mode: counted quantity and scanned barcode.
    ctx.CheckMode = true;
    // The plain row has quantity 2 and another barcode, so a count of 1 and a scan of "1" both
    // differ.
    EXPECT_EQ(rulesOf(P::Incoming, {{"QUANTITY_CHECK", 1}, {"BarcodeCheck", "1"}}, "BARCODE", ctx),
              (QStringList{"CHECKQNT", "CHECKBARCODE"}));
    // A count of 2 matches the quantity, and a barcode not yet scanned is no mismatch.
    EXPECT_EQ(rulesOf(P::Incoming, {{"QUANTITY_CHECK", 2}}, "BARCODE", ctx), QStringList{});
}

// Joins the two halves of painting: CellRules names the rules for a cell, and ApplyCellSteps looks
// those names up among the registered colours.
TEST(documents_GridColours, MissingFieldsAndTheRegisteredColours)
{
    // A dataset without the rules' fields reads them as 0 or empty and raises nothing.
    MemDataSet bare;
    bare.CreateField(QStringLiteral("NAME"), ftString, 10);
    bare.CreateDataSet();
    bare.Append();
    bare.Post();
    TInvoiceRowView view(bare);
    // The missing quantity and goods read as 0 and give BLANKSTR, and the missing barcode gives
    // NOPRODUCERBARCODE. The missing price adds no NULLCENA, because the row already counts as
    // blank.
    EXPECT_EQ(CellRuleNames(TInvoiceProfile::Outgoing, view, QStringLiteral("NAME"), {}),
              (QStringList{"BLANKSTR", "NOPRODUCERBARCODE"}));

    // The registered rules carry the workstation's colours; a painted cell takes its last rule's.
    UsePrivateProgramFolder();
    TAppIniFile &ini = *GetAppIniFile();
    // Set before InvoiceColourRules is called, so the rules pick the values up. The font and
    // background differ, so swapping them would show at the end of the test.
    ini.SetColorNullPriceRegAll(0x00112233u);
    ini.SetColorNullPriceRegAllBg(0x00445566u);
    const auto rules = InvoiceColourRules(TInvoiceProfile::Outgoing, ini);
    std::map<QString, TInvoiceColourRule> byName;
    for (const auto &r : rules)
        byName[r.Name] = r;
    // count looks a name up without adding it, while byName[...] below would insert an empty rule
    // for a name that is missing.
    ASSERT_TRUE(byName.count("DOCREASONISDISABLED"));
    // A rule's columns are one string separated by semicolons. These two are where a row without a
    // lot is marked.
    EXPECT_EQ(byName["NOTCARD"].Fields, QStringLiteral("PRICE;PRICE_OUT"));
    EXPECT_EQ(byName["ISMARKING"].Font, TColor(255));
    EXPECT_EQ(byName["MAXPERCENT"].Bold, zvBold);
    EXPECT_EQ(byName["BLANKSTR"].Font, TColor(ini.ColorBlankStr()));
    // The number of rules for the incoming grid; adding or removing a rule there means changing it
    // here.
    EXPECT_EQ(InvoiceColourRules(TInvoiceProfile::Incoming, ini).size(), 30u);

    // Registered under the same names that CellRules returns. A name spelled differently in the
    // two places would leave its step without these colours.
    TShowColumnProperties props;
    for (const auto &r : rules)
        props.SetValue(r.Name, r.Fields, r.Font, r.Background, r.Bold);
    // The purchase price of 101 is over the price of 100, which brings MINUSNACEN, and a vital
    // drug without registry prices brings the NULLPRICEREG pair.
    GridRow row({{"PRICE_IN", 101.0}, {"ISLIVENEED", 1}});
    TInvoiceRowView rv(row.ds);
    TInvoiceCellContext ctx;
    CellFont font;
    TColor bg = clWhite;
    Field *price = row.ds.FieldByName(QStringLiteral("PRICE"));
    // Steps are applied in list order to font and bg, which are passed in and changed, so a later
    // step overwrites an earlier one. NULLPRICEREGALL comes last and decides both colours.
    ApplyCellSteps(CellRules(TInvoiceProfile::Outgoing, rv, QStringLiteral("PRICE"), ctx), props, price, font, bg);
    // ISLIVENEED (goods cells), MINUSNACEN, NULLPRICEREG, NULLPRICEREGALL: the last is the vital one.
    EXPECT_EQ(font.Color, TColor(0x00112233));
    EXPECT_EQ(bg, TColor(0x00445566));
}

// A view that kept pointers to its fields from the first lookup would read destroyed fields once
// the dataset is rebuilt. The same view is therefore used across three rebuilds.
TEST(documents_GridColours, TheRowViewFollowsTheFieldsOfTheDataset)
{
    // The view finds its fields again after the dataset's fields were made anew.
    MemDataSet ds;
    // Rebuilds the dataset with or without the action field. Close, ClearFields and clearing the
    // definitions come first, so that nothing of the former layout is left when the fields are
    // created again.
    const auto make = [&ds](bool withAction) {
        ds.Close();
        ds.ClearFields();
        ds.GetFieldDefs().Clear();
        ds.CreateField(QStringLiteral("NAME"), ftString, 10);
        // Created in lower case and filled under the upper-case name, so finding a field must not
        // depend on case.
        if (withAction)
            ds.CreateField(QStringLiteral("action_lab"), ftString, 10);
        ds.CreateDataSet();
        ds.Append();
        if (withAction)
            ds.FieldByName(QStringLiteral("ACTION_LAB"))->SetAsString(QStringLiteral("акция"));
        ds.Post();
    };
    // Made while the dataset has no fields yet, so the view cannot rely on finding them at
    // construction.
    TInvoiceRowView view(ds);
    const auto rules = [&] { return CellRuleNames(TInvoiceProfile::Incoming, view, QStringLiteral("NAME"), {}); };
    // The first pass has the field missing, the second has it appear, and the third removes it
    // again, which a field remembered from the second pass would fail.
    for (const bool withAction : {false, true, false}) {
        make(withAction);
        // Only ACTION_LAB is looked for, because a row without goods or quantity gets other rules
        // as well.
        EXPECT_EQ(rules().contains(QStringLiteral("ACTION_LAB")), withAction);
    }
}
