#pragma once
// The statement of the search window over rejected series, built from its criteria. Every
// value reaches SQL as a bound parameter: the normalised series (exact or "%" + value + "%";
// "_" and "%" inside keep their LIKE meaning as the search always gave them), the texts as
// "%" + text + "%" compared upper-cased, the IDs as 64-bit numbers. A goods of a synonym group
// matches the registrations of every goods of its group.
#include "DateTime.h"
#include "FbOneCall.h"

#include <QString>

struct TSearchInBadSeriesCriteria
{
    QString Seria;            // as typed; normalised by the database
    bool SeriaEqual = false;  // "Точное совпадение"
    qint64 IDGoods = 0;       // chosen goods (0: none)
    QString GoodsText;        // typed goods (used without IDGoods)
    qint64 IDProducer = 0;
    QString ProducerText;
    QString Packer, Reason;
    DateTime DateFrom = 0, DateTo = 0;
    qint64 IDLetter = 0, IDLetterRepeal = 0;
};

struct TSearchInBadSeriesStatement
{
    QString SQL;
    fb::VarArr Params; // in the order the names first appear in SQL
};

// The statement for the criteria; GoodsGroup is the chosen goods' synonym group (0: none) that
// the caller read ("select id_group_bad_series from GOODS where id = :id_GOODS").
TSearchInBadSeriesStatement BuildSearchInBadSeriesSQL(const TSearchInBadSeriesCriteria &c, qint64 GoodsGroup);

class TDM;
// Opens the search on the data module into Destination (normalising the series and reading the
// goods' group first).
class MemDataSet;
void RunSearchInBadSeries(TDM *dm, const TSearchInBadSeriesCriteria &c, MemDataSet *Destination);
