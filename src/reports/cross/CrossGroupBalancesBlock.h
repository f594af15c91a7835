#pragma once
// The statement of the goods-groups-and-dates cross report: one EXECUTE BLOCK that declares the
// local procedures BAL (the balance of a group's lots on a day), IN1 (the receipts of a day) and
// OUT1 (the issues of a day) and calls each once per day and row. Rows are the groups of one
// category, or every group at every storage with the storage detail (unfiltered then).
//
// Sale and purchase sums are computed whenever the margin or its percent needs them (NeedSale,
// NeedPurchase), so a run that asked only for margins still declares and totals them; the grid
// shows only the measures asked for. The empty-row filter keeps a row only when the rounded sum
// of the absolute sale, purchase and quantity values of all its calls is above 0.
//
// The category ID and the storage and reason IDs are written from 64-bit integers, the days as
// formatted date literals. A server refusal of too many procedure calls in one statement ("TOO
// MANY CONTEXTS") is turned into the report's own warning by CrossGroupBalancesErrorText.
#include "CrossPivot.h"

class DataSet;
class MemDataSet;

struct TCrossGroupBalancesQuery
{
    DateTime From = 0, To = 0;           // To: the end date, or today when the edit is empty
    qint64 GroupCat = 0;
    bool Sale = true, Purchase = false, Margin = false, Percent = false, Quantity = false;
    bool FilterNot0 = false, DetailStorages = false;
    TCrossTreeFilter Storages;           // some but not all storages checked
    TCrossTreeFilter StoragesChecked;    // any storage checked (the storage detail's list)
    TCrossTreeFilter InReasons, OutReasons;

    bool NeedSale() const { return Sale || Margin || Percent; }
    bool NeedPurchase() const { return Purchase || Margin || Percent; }
};

// The start checks: the warning text, or empty when the run may start.
QString CrossGroupBalancesCheck(const TCrossGroupBalancesQuery &Q);

// The days From … To (none when From is after To).
std::vector<DateTime> CrossGroupBalancesDays(const TCrossGroupBalancesQuery &Q);

struct TCrossGroupColumn
{
    QString FieldName, Caption;
    int Width = 100;
    bool Centred = false;
    bool Shown = false;    // its own check box is on
    bool Totalled = true;  // percent columns have no total
};
// The per-day columns in their order, with whether they are declared (NeedSale …) filtered in.
std::vector<TCrossGroupColumn> CrossGroupBalancesColumns(const TCrossGroupBalancesQuery &Q);

// Writes the block into the thread and sets the totals step (the totals data set is created
// from the first record's fields containing "SUMMARY", "BALANCE" or "QUANTITY").
void BuildCrossGroupBalancesBlock(const TCrossGroupBalancesQuery &Q, TCrossDBThread &T, MemDataSet *Summary);
void CrossGroupBalancesRowStep(DataSet *Row, MemDataSet *Summary);

// The warning for a thread error (empty: none of the report's own).
QString CrossGroupBalancesErrorText(const QString &ThreadError);
