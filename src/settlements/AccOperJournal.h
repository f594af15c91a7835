#pragma once
// The journal of accounting operations: the list of operations of a period with the storage,
// the operation type, the creator, the last editor and the number of postings, its total,
// the refresh of one operation and the delete.
//
// Every filter value reaches the statement as a parameter (dates, storage, type, the document
// pattern, which is a LIKE pattern: "%" is a wildcard).
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>

namespace fb {
class Transaction;
using VarArr = std::vector<Variant>;
}

struct TAccOperJournalFilter
{
    DateTime MinDate = 0; // 0: no limit
    DateTime MaxDate = 0;
    qint64 IDStorage = 0;
    qint64 IDOperType = 0;
    QString IDDoc;        // LIKE pattern; empty: no filter
};

class TAccOperJournal
{
public:
    TAccOperJournal();

    MemDataSet TaThis;
    TAccOperJournalFilter Filter;
    // 0 "Дата,ID", 1 "Дата,ID (по убыванию)".
    int Order = 0;
    static QStringList OrderNames();

    // The statement and its parameters (in the order they appear, with their names when asked);
    // single adds " and o.id = :id".
    QString BuildSQL(bool single, fb::VarArr &params, qint64 id = 0, QStringList *names = nullptr) const;
    // After a full load into TaThis (here or by a query thread): formats, order, current row.
    void AfterLoad(qint64 KeepID);
    // Reloads the whole list on tr (a read transaction of the caller's attachment, e.g. a
    // background thread's); keeps the row of KeepID current when it is listed.
    void Load(fb::Transaction *tr, qint64 KeepID = 0);
    // Reloads the whole list on the data module.
    void Load(qint64 KeepID = 0);
    // Refreshes one operation: removed when it is no longer listed, replaced or appended.
    void RefreshOne(qint64 ID);
    // Open(RefreshFULL, ID) of the window: a full load, or the refresh of one operation.
    void Open(bool RefreshFULL, qint64 ID);
    // The sum of SUMMARY over the list.
    Currency Total() const;
    // Sort order by Order (named indexes ORDER0, ORDER1 on DATE_DOC;ID).
    void ApplyOrder();
    // "Вы хотите удалить документ на сумму <sum> ?" for the current row.
    QString DeleteQuestion() const;
    // Deletes the current operation and refreshes it (which removes its row).
    void DeleteCurrent();
    qint64 CurrentID() const;
};
