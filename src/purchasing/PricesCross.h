#pragma once
// The price-list cross report: one row per registered goods (or per goods and producer), a price
// and a "%+" column per chosen list, read by one generated EXECUTE BLOCK in a background query
// and completed on the client.
//
// - The price of a list is the smallest price above 0 among that list's rows of the goods (and,
//   detailed by producer, of the same registered producer); a list without one leaves it empty.
// - Completion: the best price of a row is its smallest price above 0 (a whole number of
//   ten-thousandths); every price strictly above it gets (price / best - 1) * 100 rounded to one
//   decimal by the program-wide rounding mode; the best price, prices equal to it and missing
//   prices keep 0.
// - Header and category IDs enter the statement text formatted from 64-bit integers; the name
//   filter is bound, in the count statement as well.
// - No chosen list: EPricesCrossWarning "Не выделено ни одного поставщика. …", nothing is read.
#include "Exceptions.h"
#include "IDArray.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class DataSet;
class MemDataSet;
class TMyWait;

VEX_DECLARE_EXCEPTION(EPricesCrossWarning, Exception)

struct TPricesCrossParams
{
    QList<qint64> Headers;     // the ticked lists, in the tree's order
    QList<qint64> Categories;  // goods-group categories, in the order read
    QString GroupCondition;    // the goods-group tree's condition over tx.id / tx.code (empty: none)
    TIDArray GroupIDs;         // its ID lists (written to TEMP_IDS by the thread)
    bool Progress = false;     // count the rows first for the progress bar
    bool DetailByProducer = false;
    QString NameFilter;
    int Sort = 0;              // 0 "Наименование", 1 "Код группы,Наименование"
};

class TPricesCross
{
public:
    static const QString NoListText;
    // The statements as text.
    static QString BlockSQL(const TPricesCrossParams &P);
    static QString CountSQL(const TPricesCrossParams &P);
    // Reads the categories, runs the block in a background thread and waits for it (Wait: the
    // window to show progress in, may be null), then completes the rows. False when the query
    // failed or was stopped (the thread reported it).
    static bool Run(MemDataSet *CDS, TPricesCrossParams P, TMyWait *Wait);
    // The completion pass over an open dataset.
    static void Complete(DataSet &CDS);
};

// The headings of the price and percentage columns: for every field "PRICE<id>" or
// "PERCENT_PLUS<id>" (in field order) whose list has a code or a supplier name.
struct TPricesCrossColumn
{
    QString FieldName;
    QString Title;
    bool IsPrice = false;
};
// Caption(id): the list's code, else its supplier's name (empty: the list gets no column).
std::vector<TPricesCrossColumn> PricesCrossColumns(const DataSet &CDS, const std::function<QString(qint64)> &Caption);
// The caption of a list from the database.
QString PricesCrossListCaption(qint64 HeaderID);

// The colour walk of a cell. A colour counts as unset when it is 0x1FFFFFFF or black (0).
constexpr quint32 CrossNoColour = 0x1FFFFFFF;
struct TCrossGroupNode
{
    QString Parent;              // the parent's key (empty: a root)
    quint32 Font = CrossNoColour, Back = CrossNoColour;
};
struct TCrossStyleInput
{
    // The goods-group tree by key: "code:" + the goods code for groups of no category,
    // "group:" + the group ID for groups of a category, and the parents' keys as given.
    std::function<const TCrossGroupNode *(const QString &key)> Node;
    QList<qint64> Categories;
    bool MinPriceBold = true;
    quint32 MinPriceColor = CrossNoColour, MinPriceBackground = CrossNoColour;
};
struct TCrossCellStyle
{
    quint32 Font = CrossNoColour, Back = CrossNoColour;
    bool Bold = false;
    bool BestPrice = false;
};
TCrossCellStyle PricesCrossCellStyle(const DataSet &Row, const QString &FieldName, const TCrossStyleInput &In);
