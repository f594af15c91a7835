#pragma once
// A list statement whose rows are found and sorted as keys first, and whose columns are read
// afterwards in that order. A sort carries whole records, and the rows of the lots browser and
// of the goods journals are several hundred columns wide: sorting the keys alone (the row and
// its rejected-series entry, the one join that adds rows) and then reading each row by them
// through left joins, which keep the key query's order, gives the same rows in the same order
// at a fraction of the sort's work.
//
// The key query is the statement's own FROM with its conditions and its order, selecting the
// row key and "cbs.id" (the rejected-series entry's alias every such statement uses). It keeps
// the head lines (the driving table and the joins up to `firstJoin`), every inner join (they
// filter), the rejected-series join (it adds rows) and the left joins that the conditions, the
// order or another kept join name (by alias); the others neither filter nor add rows and are
// left to the reading. The reading starts from the keys with `rowHead` (the row table by
// "k.k_id", then what the head joined), then every join from `firstJoin` on as a left join, the
// rejected-series join limited to the key's entry ("cbs.id = k.k_cbs").
#include <QString>
#include <QStringList>

struct TKeySortedSelect
{
    QString SelectList;          // "select ..." of the rows' columns
    QStringList From;            // "from ...", then one join a line
    int FirstJoin = 1;           // From's lines before it are the head
    QString RowKey;              // the row's key column ("iir.id")
    QStringList RowHead;         // the reading's first joins, by k.k_id
    QString ConditionsAndOrder;  // "where 1=1 ...", ending with "order by ..."
};

QString KeySortedSelectSQL(const TKeySortedSelect &s);
