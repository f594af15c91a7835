#pragma once
// Sales grouped by bands of the user's range table: by the sale price of each outgoing row, or
// by the total sale sum of each outgoing invoice. The table is a list of upper bounds, each with
// an optional step; a range with a step is cut into bands of that width. The statement is one
// EXECUTE BLOCK whose local function, generated from the table and the start price, maps a price
// (or a sum) to the lower (exclusive) and upper (inclusive) bound of its band; above the last
// range it gives 0 and the "where" line leaves such rows out.
//
// - A range whose bound is not above the running lower bound is skipped; "  else" is written only
//   after a branch, so a skipped first range never leaves the function starting with "else".
// - The four share columns divide by nullif(total,0): a zero total gives an empty share.
// - The typed storage name is a parameter matched against the storage organisations.
// Bounds, steps and prices are written by the program with a decimal point.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class TDBThread;
class TTreeViewHelper;

enum class TDiapazonKind { Price, Summary };

// One row of the range table; 0 stands for an empty (Null) value.
struct TDiapazonRange
{
    double Max = 0;
    double Step = 0;
    bool operator==(const TDiapazonRange &) const = default;
};

// The table as kept under "diapazon": "100=10;500=100;1000=" in ascending order of Max.
QString WriteDiapazonRanges(std::vector<TDiapazonRange> Ranges);
// Pairs split at ";" and "=", numbers with "." or "," (0 when not a number); sorted by Max.
std::vector<TDiapazonRange> ReadDiapazonRanges(const QString &Text);

struct TRealizDiapazonParams
{
    TDiapazonKind Kind = TDiapazonKind::Price;
    std::vector<TDiapazonRange> Ranges;  // ascending
    double StartPrice = 0;               // 0: no lower limit
    DateTime MinDate = 0, MaxDate = 0;   // 0: no condition
    bool DivStorages = false;
    int Order = 0;
    qint64 StorageID = 0;
    QString StorageText;
    TTreeViewHelper *Storages = nullptr, *Reasons = nullptr;
};

// The warning that stops a run before it starts, empty when the run may go.
QString CheckRealizDiapazon(const TRealizDiapazonParams &P);

// The band function's branches and the upper bound of the last range used.
QStringList RealizDiapazonBranches(TDiapazonKind Kind, const std::vector<TDiapazonRange> &Ranges, double StartPrice, QString *Upper);

// Writes the statement and its parameters into the thread, and the per-record handler that sums
// SUMMARY, SUMMARY_SUP and SUMMARY_MARGIN into the thread's parameters of those names.
void BuildRealizDiapazonSQL(const TRealizDiapazonParams &P, TDBThread &Thread);
