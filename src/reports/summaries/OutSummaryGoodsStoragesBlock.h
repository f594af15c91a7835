#pragma once
// The summary sales statement by storages: one EXECUTE BLOCK over the sums, joins and
// conditions of the sales statements (OutSummaryGoodsOrgsQuery.h), one row per storage, or per
// storage and goods group of the chosen category (P.CategoryID), or per storage, group and
// price band (P.PriceGroups: the smallest band maximum of the group at the storage, else of
// the group for every storage, that the sale price does not exceed; none: an empty band).
//
// Per row the block adds the names, the discount values of the storage's own organisation
// record, the margin and surcharge, the average sale price (empty when the shipped quantity
// sums to 0), the day count of the period (from the set start or the row's first sale to the
// set end or today), the sale per day and the forecast for 30 days.
//
// The per-record booking adds each row's forecast to the thread parameter
// "SUMMARY_FORECAST_OF_MONTH".
#include "OutSummaryGoodsOrgsQuery.h"

class TDBThread;

void BuildOutSummaryGoodsStoragesBlock(const TOutSummaryParams &P, TDBThread &T);
// BookOutSummaryRecord, then the row's forecast into the thread's parameter.
void BookOutSummaryStoragesRecord(TDBThread &Thread, TSummary &Summary, DataSet &Row, const std::vector<int> &NDSArr);
