#pragma once
// The price-list workplace without its widgets: the row statement for the chosen scope, order and
// registration filter, the five status counters, the button states, and the two header
// operations.
//
// Promises:
// - The row statement is the element's detail statement with its two macros filled: the header
//   ID (formatted from a 64-bit integer) or its default (every list), and one of the fixed
//   registration conditions. Nothing from outside is spliced into it.
// - The counters bind the header ID; with no header they count every list. The registration
//   filter never applies to them.
// - Clearing deletes every row of a header; deleting deletes the rows and then the header. Each
//   runs in one unit of work, so a failure leaves the list as it was (every deleted row is
//   copied to PRICES_ROWS_DEL by the database).
#include <QString>
#include <functional>
#include <vector>

namespace fb {
class Database;
}

// The sort choices of the row list, in the order of the list.
enum class TPricesSort { None = 0, GoodsProducerPrice = 1, RegdtDesc = 2, Barcode = 3 };

struct TPricesRowsQuery
{
    bool AllLists = false;  // "Все прайс-листы"
    qint64 HeaderID = 0;    // the chosen list (ignored with AllLists)
    int FilterRegistered = 0; // index into PriceRowsRegistrationFilters()
    TPricesSort Sort = TPricesSort::None;
};

class TPricesList
{
public:
    static const QStringList &SortCaptions();
    static const QStringList &FilterDetailCaptions();
    // The order clause of a sort choice (empty: no order).
    static QString OrderBy(TPricesSort Sort);
    // The complete row statement.
    static QString RowsSQL(const TPricesRowsQuery &Query);
    // The header statement, ordered by supplier.
    static QString HeadersSQL();
};

// The status counters of the row list.
struct TPricesCounters
{
    qint64 All = 0, GoodsNoReg = 0, ProducersReg = 0, ProducersNoReg = 0, AllNoReg = 0;
    qint64 GoodsReg() const { return All - GoodsNoReg; }
    qint64 AllReg() const { return All - AllNoReg; }
    // "=" + the share of all rows in whole percent + "%"; blank when there are no rows.
    QString Percent(qint64 Value) const;
    // Reads them; HeaderID 0 counts every list.
    static TPricesCounters Read(fb::Database *DB, qint64 HeaderID);
};

// What the button states depend on.
struct TPricesButtonsInput
{
    bool InFunction = false;
    bool HeadersOpen = false, HeadersEmpty = true;
    bool RowsOpen = false, HasRow = false;
    int GoodsWithProducers = 0; // the database variable
};

struct TPricesButtons
{
    bool RefreshIsStop = false; // the refresh button carries the stop action
    bool New = false, Change = false, Delete = false, Clear = false;
    bool NewRow = false, Import = false, DelRow = false, ChangeRow = false, Reg = false;
    bool RegGoods = false, RegProducers = false;
    static TPricesButtons Check(const TPricesButtonsInput &In);
};

// Header operations; each returns the number of rows deleted.
qint64 ClearPriceHeader(fb::Database *DB, qint64 HeaderID);
qint64 DeletePriceHeader(fb::Database *DB, qint64 HeaderID);

// The dosage-form position of the row dialog as a rule over pixel widths. PrefixWidth(i) is the
// width of the first i characters of the name (PrefixWidth(0) = 0).
namespace formpos {
using WidthFn = std::function<int(int)>;
// The track position of a character index: its prefix width plus 2.
int ToTrack(int FormPos, const WidthFn &PrefixWidth);
// The index of a track position: the first index whose prefix is at least as wide; 1 and 2
// read as 0; beyond the end of the name the first character of its last word.
int FromTrack(const QString &Name, int Track, const WidthFn &PrefixWidth);
// The index a moved track snaps to: the first character of the word under it; 2 or less is 0.
int Snap(const QString &Name, int Track, const WidthFn &PrefixWidth);
} // namespace formpos
