#pragma once
// The totals of a turnover result: eleven rows (balances, receipts and issues by kind), each
// summing the result columns "<kind>_<field>" over every result row into the cell <field>.
//
// The totals dataset is rebuilt on every call: its fields follow the rate list given (twelve
// per rate), it has no index and keeps no change log. Money cells add exactly; a Null source
// counts as 0 and a summed cell is written once per result row, so it stays Null only for an
// empty result. Cells a kind does not sum (the _OUT1 cells and the surcharge of the balance and
// receipt rows) stay Null. A missing result column raises the dataset's field-not-found error
// before the totals are made.
#include <QString>
#include <vector>

class DataSet;
class MemDataSet;

class TTurnoverTotals
{
public:
    struct RowKind
    {
        const char *Caption;
        const char *DataType;
        bool Issue;   // the issue rows also sum the _OUT1 cells and get the surcharge
    };
    // The eleven rows in the order they are appended.
    static const std::vector<RowKind> &Rows();

    // Defines the fields of the totals dataset for the rate list (closed, no rows).
    static void DefineFields(MemDataSet &Totals, const std::vector<int> &NDSArr);
    // The cells a row kind sums, in field order.
    static QStringList SummedFields(const std::vector<int> &NDSArr, bool issue);

    // Rebuilds Totals over Result (which must be open); both end on their first row.
    static void Build(DataSet &Result, const std::vector<int> &NDSArr, MemDataSet &Totals);
};
