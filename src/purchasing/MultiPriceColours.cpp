/*
 * Decides how one cell is painted, keeping no state between calls. MultiPriceRowLook first copies
 * the dataset's current row into a plain struct, turning missing and null fields into defaults.
 * MultiPriceCellColours then passes one pair of colours through the numbered steps, where a step
 * overwrites only the parts it sets, so the final font and background may come from different
 * steps. MultiPriceSeparatorLine and MultiPriceHideDiscountText read the same struct
 * independently. The category list given to MultiPriceRowLook must match GoodsGroupCategories in
 * the settings, because codes and categories are paired by index.
 */
#include "MultiPriceColours.h"

#include "DataSet.h"

#include <cmath>

namespace {

// Upper case matters here and in NdsColumns: the lookup is case-sensitive and is made with the
// upper-cased field name.
const QStringList ShelfLifeColumns{QStringLiteral("NAME"), QStringLiteral("FORM"), QStringLiteral("SHELF_LIFE"),
                                   QStringLiteral("SHELF_LIFE_DAYS")};
const QStringList NdsColumns{QStringLiteral("PRICE_NDS"), QStringLiteral("PERCENT"), QStringLiteral("PERCENT_ENDS"),
                             QStringLiteral("MAXPRICE")};

// One set colour is enough for a rule to be active; the pair is then applied part by part, so the
// unset half leaves the earlier colour alone.
bool PairSet(TColor a, TColor b) { return MultiPriceColourSet(a) || MultiPriceColourSet(b); }

void ApplyRule(TMultiPriceCellColours &c, const TMultiPriceColourRule &rule, const QString &field)
{
    if (!rule.Fields.isEmpty() && !rule.Fields.contains(field, Qt::CaseInsensitive))
        return;
    ApplyMultiPriceColourPair(c, rule.Font, rule.Background);
}

// Steps 8 and 9: the trees set what is still unset, directly (only clNone counts as none).
void ApplyTrees(TMultiPriceCellColours &c, const TMultiPriceRowLook &row, const TMultiPriceColourSettings &s)
{
    // Flags are needed because c already holds colours from steps 1-7, so its values can't tell
    // whether a tree has set them. Font and background are settled separately.
    bool fontSet = false, bgSet = false;
    if (s.PriceListColours) {
        const TTreeColours t = s.PriceListColours(row.IdPricesHeaders);
        // Assigned without ApplyMultiPriceColourPair, so a tree's white background or black font
        // does replace an earlier colour, which a pair could not do.
        if (t.Background != clNone) {
            c.Background = t.Background;
            bgSet = true;
        }
        if (t.Font != clNone) {
            c.Font = t.Font;
            fontSet = true;
        }
    }
    if (!s.GoodsGroupColours)
        return;
    // Nodes come nearest first, so the nearest one with a colour wins. If the group has only a
    // font and its parent has both colours, the font is the group's and the background the
    // parent's.
    auto walk = [&](qint64 category, const QString &code) {
        if (code.isEmpty())
            return;
        for (const TTreeColours &n : s.GoodsGroupColours(category, code)) {
            if (fontSet && bgSet)
                return;
            if (!bgSet && n.Background != clNone) {
                c.Background = n.Background;
                bgSet = true;
            }
            if (!fontSet && n.Font != clNone) {
                c.Font = n.Font;
                fontSet = true;
            }
        }
    };
    // The main tree goes before the categories and after the price list, so each source fills only
    // what the ones before it left open.
    walk(0, row.CodeGroup);
    for (size_t i = 0; i < s.GoodsGroupCategories.size() && !(fontSet && bgSet); ++i)
        walk(s.GoodsGroupCategories[i], i < row.CategoryCodes.size() ? row.CategoryCodes[i] : QString());
}

// With a cap of 10, an order of 30 passes, 25 fails on the remainder 5, and 2.5 fails as a
// fraction. A cap of 1 or less means no check; without that guard a cap of 0 would make fmod
// return NaN, which differs from 0 and would flag whole-number orders.
bool BadPlaceCap(double q, double cap)
{
    if (cap <= 1)
        return false;
    if (q != std::floor(q))
        return true;
    return std::fmod(q, cap) != 0;
}

} // namespace

bool MultiPriceColourSet(TColor c) { return c != clNone && c != clBlack; }

void ApplyMultiPriceColourPair(TMultiPriceCellColours &c, TColor Font, TColor Background)
{
    // Worked out before the font because the equal-colours test matters only when this background
    // will really be applied.
    const bool backgroundSet = MultiPriceColourSet(Background) && Background != clWhite;
    // a pair whose font equals its background would hide the text: the font stays as it is
    if (MultiPriceColourSet(Font) && !(backgroundSet && Font == Background))
        c.Font = Font;
    if (backgroundSet)
        c.Background = Background;
}

bool IsPreqField(const QString &Field) { return Field.startsWith(QLatin1String("PREQ_FLD"), Qt::CaseInsensitive); }

bool MultiPriceHideDiscountText(const TMultiPriceRowLook &Row, const TMultiPriceColourSettings &Settings)
{
    // Prices of 10 and 10.00005 count as equal, 10 and 10.01 do not. Step 11 uses the same limit
    // but runs only when this option is off.
    return Settings.HideDiscountPriceIfEqual && std::fabs(Row.PriceDiscount - Row.Price) <= 0.0001;
}

// The colours are taken by value and serve as the running result. Moving a step changes which rule
// wins wherever two of them apply to the same cell.
TMultiPriceCellColours MultiPriceCellColours(const TMultiPriceRowLook &Row, const TMultiPriceCellPlace &Place,
                                             const TMultiPriceColourSettings &s, TMultiPriceCellColours c)
{
    const QString f = Place.Field.toUpper();
    // 1
    if (s.FoundPriceID != 0 && PairSet(s.FoundPriceIDColor, s.FoundPriceIDColorBG) && Row.ID == s.FoundPriceID)
        ApplyMultiPriceColourPair(c, s.FoundPriceIDColor, s.FoundPriceIDColorBG);
    // 2, 3
    if (ShelfLifeColumns.contains(f)) {
        // Expired is tested first and excludes the short-life rule, even when the expired pair has
        // no colours set. With ColorShelfLifeDaysC = 90, -1 day is expired, 0 and 89 are short,
        // and 90 is neither.
        if (Row.ShelfLifeDays && *Row.ShelfLifeDays < 0)
            ApplyMultiPriceColourPair(c, s.ColorShelfLife, s.ColorShelfLifeBG);
        else if (s.ShowShortLifeDays && s.ColorShelfLifeDaysC > 0 && Row.ShelfLifeSet && Row.ShelfLifeDays
                 && *Row.ShelfLifeDays < s.ColorShelfLifeDaysC)
            ApplyMultiPriceColourPair(c, s.ColorShelfLifeDAys, s.ColorShelfLifeDaysBG);
    }
    // 4
    if (IsPreqField(f) && Place.Highlight && MultiPriceColourSet(s.PreqColor))
        c.Background = s.PreqColor;
    // 5-7
    if (Row.Q > 0) {
        // The three order checks don't exclude each other. An order of 5 with a balance of 3, a
        // minimum of 10 and a cap of 10 meets all three, and the last pair wins for the parts it
        // sets. A row with no balance value skips the first check.
        if (PairSet(s.PreqMoreThanAmountColor, s.PreqMoreThanAmountColorBG) && Row.BalanceDbl && Row.Q > *Row.BalanceDbl)
            ApplyMultiPriceColourPair(c, s.PreqMoreThanAmountColor, s.PreqMoreThanAmountColorBG);
        if (PairSet(s.PreqLessThanMinColor, s.PreqLessThanMinColorBG) && Row.MinAmount > 0 && Row.Q < Row.MinAmount)
            ApplyMultiPriceColourPair(c, s.PreqLessThanMinColor, s.PreqLessThanMinColorBG);
        if (PairSet(s.PreqBadPlaceCapColor, s.PreqBadPlaceCapColorBG) && BadPlaceCap(Row.Q, Row.PlaceCap))
            ApplyMultiPriceColourPair(c, s.PreqBadPlaceCapColor, s.PreqBadPlaceCapColorBG);
    }
    // 8, 9
    ApplyTrees(c, Row, s);
    // 10
    if (NdsColumns.contains(f) && Row.PriceNds != Row.GoodsNds)
        ApplyMultiPriceColourPair(c, s.ColorNDSDiffer, s.ColorNDSDifferBG);
    // 11
    if (f == QLatin1String("PRICE_DISCOUNT") && !s.HideDiscountPriceIfEqual
        && (s.DiscountPriceColor != clNone || s.DiscountPriceColorBG != clNone)
        && std::fabs(Row.PriceDiscount - Row.Price) > 0.0001)
        ApplyMultiPriceColourPair(c, s.DiscountPriceColor, s.DiscountPriceColorBG);
    // 12, 13
    if (s.OrgGroupChosen && Row.MinPriceGroupNull)
        ApplyRule(c, s.GroupOrgNoPrices, f);
    if (s.OrgGroupChosen && Row.MinPriceGroupOtherNull)
        ApplyRule(c, s.GroupOrgNoPricesOther, f);
    // 14
    if (s.HideNames && !Place.FirstVisibleRow && !Place.Filtered) {
        // A tag of 0 keeps the text visible, as it does for the rows that MultiPriceSeparatorLine
        // starts with a line.
        const bool hide = (f == QLatin1String("NAME") && Row.GoodsColorTag > 0)
            || (f == QLatin1String("FORM") && Row.FormColorTag >= 1)
            || ((f == QLatin1String("NAME_PRODUCER") || f == QLatin1String("NAME_COUNTRY")) && Row.ProducerColorTag >= 1);
        // The text is hidden by painting it in its background, so this must follow the steps that
        // change the background. Step 15 can still change either colour afterwards.
        if (hide)
            c.Font = c.Background;
    }
    // 15
    if (Row.IsMarking)
        ApplyRule(c, s.IsMarking, f);
    return c;
}

std::optional<TColor> MultiPriceSeparatorLine(const TMultiPriceRowLook &Row, const QString &Field,
                                              const QStringList &Columns, bool Filtered,
                                              const TMultiPriceColourSettings &s, bool GridHasRowLines,
                                              TColor GridLineColor)
{
    const QString f = Field.toUpper();
    // Order columns ignore the row's tags: the line comes from the grid when it has row lines,
    // otherwise from here in the grid's colour.
    if (IsPreqField(f)) {
        if (!GridHasRowLines)
            return GridLineColor;
        return std::nullopt;
    }
    // This case is final: with LineColor at clNone the cell gets no line at all, and the form and
    // producer rules below are not tried.
    if (Row.GoodsColorTag == 0 || Filtered) {
        if (s.LineColor == clNone)
            return std::nullopt;
        return s.LineColor;
    }
    // "This column and every column to its right" in the grid's visible order.
    auto at = [&](const QString &name) {
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // For the columns NAME, FORM, PRICE and the anchor FORM, a is 1, so FORM and PRICE qualify and
    // NAME does not. A hidden anchor gives -1 and no line anywhere; a cell whose own column is not
    // listed also fails.
    auto atOrRightOf = [&](const QString &anchor) {
        const int a = at(anchor), self = at(f);
        return a >= 0 && self >= a;
    };
    std::optional<TColor> line;
    if (Row.FormColorTag == 0 && s.LineFormColor != clNone) {
        const bool here = s.LineFormOnly ? f == QLatin1String("FORM") : atOrRightOf(QStringLiteral("FORM"));
        if (here)
            line = s.LineFormColor;
    }
    // Runs after the form rule, so the producer colour wins where both apply.
    if (Row.ProducerColorTag == 0 && s.LineProducerColor != clNone) {
        const bool here = s.LineProducerOnly
            ? (f == QLatin1String("NAME_PRODUCER") || f == QLatin1String("NAME_COUNTRY"))
            : atOrRightOf(QStringLiteral("NAME_PRODUCER"));
        if (here)
            line = s.LineProducerColor;
    }
    return line;
}

TMultiPriceRowLook MultiPriceRowLook(const DataSet &ds, const QStringList &OrderFields,
                                     const std::vector<qint64> &Categories)
{
    TMultiPriceRowLook r;
    auto field = [&](const char *name) { return ds.FindField(QLatin1String(name)); };
    auto num = [&](const char *name) {
        const Field *f = field(name);
        return f && !f->IsNull() ? f->AsFloat() : 0.0;
    };
    auto text = [&](const QString &name) {
        const Field *f = ds.FindField(name);
        return f && !f->IsNull() ? f->AsString() : QString();
    };
    if (const Field *f = field("ID"); f && !f->IsNull())
        r.ID = f->AsLargeInt();
    // Kept optional because null must differ from 0: zero days counts as short shelf life, an
    // unknown value does not.
    if (const Field *f = field("SHELF_LIFE_DAYS"); f && !f->IsNull())
        r.ShelfLifeDays = f->AsInteger();
    if (const Field *f = field("SHELF_LIFE"))
        r.ShelfLifeSet = !f->IsNull();
    // Order columns that are absent or null add nothing, so a row without an order keeps Q at 0
    // and skips steps 5-7.
    for (const QString &o : OrderFields)
        if (const Field *f = ds.FindField(o); f && !f->IsNull())
            r.Q += f->AsFloat();
    // Also optional: an order of 1 exceeds a balance of 0 but not an unknown balance.
    if (const Field *f = field("BALANCE_DBL"); f && !f->IsNull())
        r.BalanceDbl = f->AsFloat();
    r.MinAmount = num("MIN_AMOUNT");
    r.PlaceCap = num("PLACE_CAP");
    if (const Field *f = field("ID_PRICES_HEADERS"); f && !f->IsNull())
        r.IdPricesHeaders = f->AsLargeInt();
    r.CodeGroup = text(QStringLiteral("CODE_GROUP"));
    // An empty string is pushed for a missing or null code too, so index i stays the code of
    // category i.
    for (qint64 cat : Categories)
        r.CategoryCodes.push_back(text(QStringLiteral("CODE_GROUP") + QString::number(cat)));
    r.PriceNds = qint64(num("PRICE_NDS"));
    r.GoodsNds = qint64(num("GOODS_NDS"));
    r.Price = num("PRICE");
    r.PriceDiscount = num("PRICE_DISCOUNT");
    // An absent field leaves the default true, so it counts as no offer, just like a null value.
    if (const Field *f = field("MIN_PRICE_GROUP"))
        r.MinPriceGroupNull = f->IsNull();
    if (const Field *f = field("MIN_PRICE_GROUP_OTHER"))
        r.MinPriceGroupOtherNull = f->IsNull();
    r.GoodsColorTag = int(num("GOODSCOLORTAG"));
    r.FormColorTag = int(num("FORMCOLORTAG"));
    r.ProducerColorTag = int(num("PRODUCERCOLORTAG"));
    r.IsMarking = num("ISMARKING") != 0;
    return r;
}
