#pragma once
// The element of purchase requests to suppliers: the request header (OUT_PREQ) as master, its
// lines (OUT_PREQ_ROWS) as detail.
//
// The writes of the summary price list, all on the element's write transaction: a caller that
// started it (WriteTransaction()->StartTransaction()) gets one request written as a whole or
// not at all and commits it itself; without a started transaction each write commits alone.
// - FindOpenPreq: today's request in editing (CAN_USE 0) of a supplier, price list and storage,
//   the newest first; the date is the caller's, so the lookup and a new header agree.
// - LockPreq: the current request locked ("with lock", nowait) so two workstations never extend
//   it at once; a lock held elsewhere fails at once with the database's lock-conflict error.
// - InsertPreq: a new header; zero IDs, a zero time and an empty comment are written as Null.
// - AddPreqLine: the ordered quantity added to the request's line of the same price row, or a
//   new line when there is none.
// Header and line changes leave the old values in OUT_PREQ_LOGS and OUT_PREQ_ROWS_LOGS (database
// triggers).
#include "Currency.h"
#include "DateTime.h"
#include "zvRefElementUnit.h"

// A new request header.
struct TPReqHeaderValues
{
    qint64 ID_ORGS = 0;
    // The storage or branch; 0 = none.
    qint64 ID_STORAGE = 0;
    qint64 ID_PRICES_HEADERS = 0;
    qint64 ID_DB_USERS = 0;
    // DATE_DOC (its date part) and TIME_DOC (its time part); 0 writes Null.
    DateTime DATE_DOC = 0;
    DateTime TIME_DOC = 0;
    bool CAN_USE = false;
    QString INFO;
};

// A request line ordered from a price row.
struct TPReqLineValues
{
    qint64 ID_PRICES_ROWS = 0;
    // Own goods and producer; 0 writes Null.
    qint64 ID_GOODS = 0;
    qint64 ID_PRODUCERS = 0;
    int QUANTITY = 0;
    Currency PRICE;
    // The price row's own names; empty writes Null.
    QString NAME, NAME_PRODUCER, NAME_COUNTRY;
    // 0 writes Null.
    DateTime SHELF_LIFE = 0;
};

class tp2RefElementPReq : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementPReq(QObject *AOwner = nullptr);

    QString TableName() const override { return QStringLiteral("OUT_PREQ"); }
    QString TableNameDetail() const override { return QStringLiteral("OUT_PREQ_ROWS"); }

    // DATE_SENT of the current request (0 when Null). Setting it writes the request at once.
    DateTime DateSent() const;
    void SetDateSent(DateTime Value);

    // Today's open request of the three (storage 0 = none) becomes the current one; false and
    // no current request when there is none.
    bool FindOpenPreq(qint64 IdOrgs, qint64 IdPricesHeaders, qint64 IdStorage, DateTime Date);
    void LockPreq();
    // Writes a new header and makes it the current request; returns its ID.
    qint64 InsertPreq(const TPReqHeaderValues &Values);
    // Adds the line to the current request; returns the line's ID.
    qint64 AddPreqLine(const TPReqLineValues &Values);

private:
    // The line statements, prepared once on the write transaction.
    fb::Statement *FFindLine = nullptr;
    fb::Statement *FAddToLine = nullptr;
    fb::Statement *FInsertLine = nullptr;
    fb::Statement *lineStatement(fb::Statement *&q, const char *sql);
};
