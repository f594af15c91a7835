#pragma once
// The colours of the receipt grid: which of the window's named colour rules a cell of a receipt
// row takes, in the order they apply (a later rule overrides an earlier one for the cell).
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>

class DataSet;

struct TCashRowColourSettings
{
    int ShelfLifeDaysC = 30;                 // ColorShelfLifeDaysC
    bool FixedDiscountsActive = false;       // TStockService::FixedDiscountsActivatedNow
    std::function<bool(const QString &Code)> DocReasonIsDisabled;
};

struct TCashCellColours
{
    QStringList Rules;        // rule names in order of application
    bool PriceMaroon = false; // a price cell whose value is not a whole number of kopecks
};

// The rules for the cell of Column in the current row of Row (the receipt table); Today is the
// date the expiry is measured from. The rejected-series colours are the window's.
TCashCellColours CashRowColourRules(const DataSet &Row, const QString &Column, DateTime Today,
                                    const TCashRowColourSettings &Settings);
