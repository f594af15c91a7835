#pragma once
// The list of the rejected-series window: one row per series and registration with its
// letter, repeal letter, our repeal confirmation and the registered goods, producer and
// country; its filters, its nine sort orders and the four counters under the list. Every
// filter value is a bound parameter; letter and goods texts match as "%" + text + "%"
// upper-cased ("%" inside doubled).
#include "DateTime.h"
#include "FbOneCall.h"

#include <QString>
#include <QStringList>

struct TBadSeriesListFilter
{
    int Sort = 0;            // 0 none … 8 series
    int RegStatus = 0;       // 0 all, 1 registered, 2 unregistered
    DateTime LetterFrom = 0, LetterTo = 0;
    DateTime EntryFrom = 0, EntryTo = 0;
    qint64 IDLetter = 0;     QString LetterText;
    qint64 IDLetterRepeal = 0; QString LetterRepealText;
    qint64 IDGoods = 0;      QString GoodsText;
    qint64 IDProducer = 0;   QString ProducerText;
    QString Seria;           bool SeriaLike = false;
    QString Barcode;         bool BarcodeLike = false;
};

struct TBadSeriesListStatement
{
    QString SQL;
    fb::VarArr Params; // in the order the names first appear
    QStringList Names; // the parameters' names, in the same order
};

// The sort list's captions, index = Sort.
QStringList BadSeriesSortNames();
// The order clause of a sort (empty for 0 and unknown values).
QString BadSeriesSortClause(int Sort);
// "%" + upper-cased text + "%", a "%" inside doubled.
QString BadSeriesLikePattern(const QString &Text);

TBadSeriesListStatement BuildBadSeriesListSQL(const TBadSeriesListFilter &f);

// The counters (letter dates and the two chosen letters only).
struct TBadSeriesCounters
{
    qint64 Total = 0, Unregistered = 0, NoGoods = 0, NoProducers = 0;
    // Unregistered / Total × 100 to one decimal, 0 for an empty total.
    double Percent() const;
};
// One counter's statement: Extra 0 the total, 1 unregistered, 2 without goods, 3 without producers.
TBadSeriesListStatement BuildBadSeriesCounterSQL(const TBadSeriesListFilter &f, int Extra);
class TDM;
TBadSeriesCounters ReadBadSeriesCounters(TDM *dm, const TBadSeriesListFilter &f);

// Our confirmation of a series' repeal letter: set when Set, else cleared.
void SetBadSeriesRepealChecked(TDM *dm, qint64 IDSeries, bool Set);
