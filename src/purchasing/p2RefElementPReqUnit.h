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
// - InsertPreq: a new header; zero IDs, a zero time, an empty comment and an empty number are
//   written as Null.
// - AddPreqLine: the ordered quantity added to the request's line of the same price row, or a
//   new line when there is none.
// Header and line changes leave the old values in OUT_PREQ_LOGS and OUT_PREQ_ROWS_LOGS (database
// triggers).
//
// The request list and the edit dialogs:
// - SQLText: every header column (alias z, which the list's conditions use) plus can_use_text
//   ("Отправлена" when ready and sent, "Готова" when ready, else "Не готова"),
//   name_user (a request without a user still listed), name_org, name_storage, rows_count,
//   preq_sum (Σ quantity × price), preq_sum_pr (Σ quantity × price_original) and
//   code_prices_headers.
// - SQLTextDetail (parameter :id): every line column plus what the price row gives, read from
//   PRICES_ROWS (pr) and, once the row was archived, from PRICES_ROWS_DEL (pr_old); actual is 1
//   only while the row is still in PRICES_ROWS. A line entered by hand has no price row.
// - The dialog values travel as plain structs: HeaderToDialog / DialogToHeader and LineToDialog
//   / DialogToLine. DialogToHeader refuses a missing supplier with "Необходимо указать
//   поставщика" before it writes anything; DialogToLine writes goods, producer, names and
//   country only for a line not bound to a price row.
// ExportOnePreq (PReqExport.h) sends the current request; a request in editing is refused with
// ExceptionCantUse.
#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "zvRefElementUnit.h"

#include <functional>

VEX_DECLARE_EXCEPTION(ExceptionCantUse, Exception)

// The header dialog's fields.
struct TPReqHeaderDialog
{
    QString NUMBER_DOC;
    // 0 = the date field is empty.
    DateTime DATE_DOC = 0;
    QString INFO;
    // 0 = no organisation chosen.
    qint64 ID_ORGS = 0;
    qint64 ID_STORAGE = 0;
    bool CAN_USE = false;
};

// The line dialog's fields.
struct TPReqLineDialog
{
    // The price row the line is bound to; 0 = entered by hand.
    qint64 ID_PRICES_ROWS = 0;
    // The goods and producer fields: the chosen ID (0 none) and the text the field shows.
    qint64 ID_GOODS = 0;
    QString GoodsText;
    qint64 ID_PRODUCERS = 0;
    QString ProducerText;
    QString Country;
    Currency PRICE;
    int QUANTITY = 0;
    QString COMMENTS;
    // 0 = no date.
    DateTime SHELF_LIFE = 0;
};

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
    // Empty writes Null.
    QString NUMBER_DOC;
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

// The two edit dialogs as the element sees them.
class IPReqHeaderForm
{
public:
    virtual ~IPReqHeaderForm() = default;
    virtual void ShowHeader(const TPReqHeaderDialog &Values) = 0;
    virtual TPReqHeaderDialog ReadHeader() = 0;
};
class IPReqLineForm
{
public:
    virtual ~IPReqLineForm() = default;
    virtual void ShowLine(const TPReqLineDialog &Values) = 0;
    virtual TPReqLineDialog ReadLine() = 0;
};

class tp2RefElementPReq : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementPReq(QObject *AOwner = nullptr);

    QString TableName() const override { return QStringLiteral("OUT_PREQ"); }
    QString TableNameDetail() const override { return QStringLiteral("OUT_PREQ_ROWS"); }
    QString SQLText() const override;
    // One request's row as SQLText gives it, its lines read once for the count and both sums.
    QString RecordSQLText() const override;
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditPReqForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditPReqDetailForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("Tp2RefPReqsForm"); }

    // The current values into the dialog's fields and back (see the opening note).
    TPReqHeaderDialog HeaderToDialog() const;
    void DialogToHeader(const TPReqHeaderDialog &Dialog);
    TPReqLineDialog LineToDialog() const;
    void DialogToLine(const TPReqLineDialog &Dialog);
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;

    // The supplier is switched off in the outside price-list service (ORGS.ISDISABLED).
    static bool SupplierDisabled(qint64 IdOrgs);
    // The country name of a producer; empty when none.
    static QString ProducerCountry(qint64 IdProducers);

    // Sends the current request (PReqExport.h).
    void ExportOnePreq();

    // DATE_SENT of the current request (0 when Null). Setting it writes the request at once.
    // A failed write leaves the value as it was.
    DateTime DateSent() const;
    void SetDateSent(DateTime Value);
    // The same write through the caller's statement, whose transaction the caller commits and
    // then calls UpdateCommitted.
    void SetDateSentIn(fb::Statement *Q, DateTime Value);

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
    void setDateSent(DateTime Value, const std::function<void()> &write);
};
