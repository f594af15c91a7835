#pragma once
// The merged query of the summary price list: one EXECUTE BLOCK that walks every row of the
// usable supplier price lists in the chosen order and returns them with the values that
// depend on the rows before them (percent over the first offer of the name group, position
// counters of the name, form, producer and goods-code groups) and the values looked up once
// per own goods (selling price, last request, goods group per category, comparison
// supplier's row, minimums of a supplier group).
//
// The text is built from the settings alone: IDs are formatted from 64-bit integers, bounds
// from parsed numbers in the C locale (sums with two decimals and a point), and the name
// filter is never part of the text — it is the bound input FILTER_NAME (varchar(202), the
// value made by MultiPriceFilterValue from at most 200 characters).
#include <QString>
#include <vector>

class TIDArray;
struct TMultiPriceSettings;

// The ORDER BY of the sort item: 0 "name_idx,4,price", 1 "name_idx,price", 2
// "name_idx,price_discount", 3 "tx.code,name_idx,price_discount"; any other as 1.
QString MultiPriceOrderBy(int defaultSort);

// The EXECUTE BLOCK. cats: the goods-group categories (one CODE_GROUP<id> field each, in
// this order). The goods-group sets of the settings that need TEMP_IDS are added to tempIds
// (when given), which the caller writes on the query's own transaction.
QString BuildMultiPriceSQL(const TMultiPriceSettings &s, const std::vector<qint64> &cats = {},
                           TIDArray *tempIds = nullptr);

// The same rows with the same joins, conditions and ORDER BY as a plain select, without the
// per-row body (what the collection would cost without its own work).
QString BuildMultiPriceBareSQL(const TMultiPriceSettings &s, const std::vector<qint64> &cats = {},
                               TIDArray *tempIds = nullptr);

// The bound value of FILTER_NAME: blanks become "%", upper case, "%" around; at most 200
// characters of the text are used.
QString MultiPriceFilterValue(const QString &text);
// The server-side name filter is active (the text is not blank).
bool MultiPriceFilterActive(const TMultiPriceSettings &s);
