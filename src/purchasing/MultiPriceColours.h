#pragma once
// The look of the summary price list's grid: the colours of a cell, the separator lines along
// the top of a cell and the text of the discount price, as plain functions of one row's values,
// the column and the colour settings, so that the grid only moves values in and paints.
//
// Two rules of the colour boxes hold throughout the cell colours: a colour counts as not set
// when it is clNone or black, and applying a pair (font F, background B) sets the font unless F
// is clNone or black and the background unless B is clNone, black or white. The separator lines
// and the tree colours treat only clNone as not set. The steps run in a fixed order and a later
// step overrides an earlier one:
//   1 the row found by the automatic order, 2-3 expired and short shelf life, 4 the highlighted
//   order cell, 5-7 the order against balance, minimum and place capacity (only for an order
//   above 0), 8-9 the price-list and goods-group trees, 10 VAT of the price list differs from
//   the goods', 11 the discount price differs, 12-13 no offers in / outside the supplier group,
//   14 repeated names hidden, 15 marked goods.
#include "WinColors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class DataSet;

// One colour pair of the settings, with the fields a named rule applies to (empty: every field).
struct TMultiPriceColourRule
{
    TColor Font = clNone;
    TColor Background = clNone;
    QStringList Fields;
};

// A tree node's colours (clNone: none of its own).
struct TTreeColours
{
    TColor Font = clNone;
    TColor Background = clNone;
};

struct TMultiPriceColourSettings
{
    // Step 1: the price row the automatic order found (0: none) and its pair.
    qint64 FoundPriceID = 0;
    TColor FoundPriceIDColor = clNavy, FoundPriceIDColorBG = clNone;
    // Steps 2-3 (local settings of the program).
    TColor ColorShelfLife = clNone, ColorShelfLifeBG = clNone;
    TColor ColorShelfLifeDAys = clNone, ColorShelfLifeDaysBG = clNone;
    int ColorShelfLifeDaysC = 0;
    bool ShowShortLifeDays = true;
    // Step 4.
    TColor PreqColor = clNone;
    // Steps 5-7.
    TColor PreqMoreThanAmountColor = clNone, PreqMoreThanAmountColorBG = clNone;
    TColor PreqLessThanMinColor = clNone, PreqLessThanMinColorBG = clNone;
    TColor PreqBadPlaceCapColor = clNone, PreqBadPlaceCapColorBG = clNone;
    // Step 8: the price list's node colours, each taken from the parent when the node has none.
    std::function<TTreeColours(qint64 IdPricesHeaders)> PriceListColours;
    // Step 9: the goods-group node of a code and its ancestors up to the root, nearest first;
    // Category 0 is the main tree, any other the category of that ID.
    std::function<std::vector<TTreeColours>(qint64 Category, const QString &Code)> GoodsGroupColours;
    std::vector<qint64> GoodsGroupCategories;
    // Step 10.
    TColor ColorNDSDiffer = clNone, ColorNDSDifferBG = clNone;
    // Step 11 and the text of PRICE_DISCOUNT.
    bool HideDiscountPriceIfEqual = true;
    TColor DiscountPriceColor = clNavy, DiscountPriceColorBG = clNone;
    // Steps 12-13: a supplier group chosen (EditOrgGroup) and the two rules.
    bool OrgGroupChosen = false;
    TMultiPriceColourRule GroupOrgNoPrices{clNone, clNone, {QStringLiteral("MIN_PRICE_GROUP"), QStringLiteral("PERCENT_PRICE_GROUP")}};
    TMultiPriceColourRule GroupOrgNoPricesOther{clNone, clNone, {QStringLiteral("MIN_PRICE_GROUP_OTHER"), QStringLiteral("PRICE_DIV_GROUP")}};
    // Step 14.
    bool HideNames = true;
    // Step 15.
    TMultiPriceColourRule IsMarking{clNone, clYellow, {QStringLiteral("ISMARKING")}};
    // Separator lines.
    TColor LineColor = clSilver;
    TColor LineFormColor = clNone;
    bool LineFormOnly = true;
    TColor LineProducerColor = clSilver;
    bool LineProducerOnly = true;
};

// The values of one merged row that the look depends on.
struct TMultiPriceRowLook
{
    qint64 ID = 0;
    std::optional<int> ShelfLifeDays;
    bool ShelfLifeSet = false;
    // The total order of the row over every order field.
    double Q = 0;
    std::optional<double> BalanceDbl;
    double MinAmount = 0;
    double PlaceCap = 0;
    qint64 IdPricesHeaders = 0;
    QString CodeGroup;
    // CODE_GROUP<category> per category of the settings' list, in that order.
    std::vector<QString> CategoryCodes;
    qint64 PriceNds = 0, GoodsNds = 0;
    double Price = 0, PriceDiscount = 0;
    bool MinPriceGroupNull = true, MinPriceGroupOtherNull = true;
    int GoodsColorTag = 0, FormColorTag = 0, ProducerColorTag = 0;
    bool IsMarking = false;
};

// Where the cell is painted.
struct TMultiPriceCellPlace
{
    QString Field;            // the column's field name (any case)
    bool Highlight = false;   // the grid highlights the cell
    bool FirstVisibleRow = false;
    bool Filtered = false;    // the merged list is filtered in the client
};

struct TMultiPriceCellColours
{
    TColor Font = clBlack;
    TColor Background = clWhite;
};

// A colour is set for the cell colours: neither clNone nor black.
bool MultiPriceColourSet(TColor c);
// Applies a pair to the colours by the rule above.
void ApplyMultiPriceColourPair(TMultiPriceCellColours &c, TColor Font, TColor Background);
// An order column: its field name begins with "PREQ_FLD".
bool IsPreqField(const QString &Field);

// The colours of a cell, starting from the grid's own colours in Start.
TMultiPriceCellColours MultiPriceCellColours(const TMultiPriceRowLook &Row, const TMultiPriceCellPlace &Place,
                                             const TMultiPriceColourSettings &Settings,
                                             TMultiPriceCellColours Start = {});

// The separator line along the top edge of a cell: the colour to draw, or none. Columns is the
// grid's visible field names left to right (for "this column and every column to its right");
// GridLineColor/GridHasRowLines for the order columns.
std::optional<TColor> MultiPriceSeparatorLine(const TMultiPriceRowLook &Row, const QString &Field,
                                              const QStringList &Columns, bool Filtered,
                                              const TMultiPriceColourSettings &Settings, bool GridHasRowLines,
                                              TColor GridLineColor);

// The discount price shows empty when the option hides it and it equals PRICE within 0.0001.
bool MultiPriceHideDiscountText(const TMultiPriceRowLook &Row, const TMultiPriceColourSettings &Settings);

// The row's values from the merged list's current row; OrderFields are the order columns
// (their sum is Q).
TMultiPriceRowLook MultiPriceRowLook(const DataSet &Row, const QStringList &OrderFields,
                                     const std::vector<qint64> &Categories);
