#pragma once
// The rules of the goods balances result that its window applies: the colour rule of a row,
// the totals of the shown rows with their label texts, and the incremental search's key rule.
#include "Currency.h"
#include "FormatSettings.h"

#include <QString>

class DataSet;
class TSummary;

// "SELECTED" for a selected row, else "BALANCE_NEGATIVE" below 0, else "BALANCE_NULL" when the
// balance rounds to 0 at six decimals, else empty.
QString BalancesGoodsCellRule(bool Selected, double Balance);

struct TBalancesGoodsTotals
{
    Currency Out, Sup, In;     // sale, purchase and incoming values
    Currency Percent;          // mark-up of the sale over the purchase values, in percent
    double Quantity = 0;
    int Rows = 0;
};
// Clears the summary and adds the dataset's rows as they are shown (its filter applies, the
// current row is kept): quantity BALANCE_DBL, the rates NDS_OUT, NDS_CARDS and NDS, the prices
// PRICE_OUT, PRICE_SUP and PRICE; the summary works out each row's values.
void BalancesGoodsRecount(DataSet *ds, TSummary &s);
// The totals of a summary over all rates.
TBalancesGoodsTotals BalancesGoodsTotals(const TSummary &s);
// The totals of the shown rows (BalancesGoodsRecount into a summary of its own).
TBalancesGoodsTotals BalancesGoodsTotals(DataSet *ds);

struct TBalancesGoodsLabels
{
    QString Out, Sup, In;      // ",#0.00"
    QString Percents;          // "(<mark-up>%) <sale - purchase>"
};
TBalancesGoodsLabels BalancesGoodsLabels(const TBalancesGoodsTotals &t, const FormatSettings &fs = GetFormatSettings());

// The incremental search buffer after a key: a printable character is appended, any other key
// clears the buffer.
QString BalancesGoodsSearchBuffer(const QString &Buffer, QChar Key);
// Whether the column may be searched incrementally (text columns of the goods).
bool BalancesGoodsSearchColumn(const QString &FieldName);
