#pragma once
// The cash receipt order of an outgoing invoice (the payment record the receipt-order form
// prints). An order belongs to an invoice through IN_PAYMENT_JOINS: a new order is written with
// one join on the invoice's first row (SUMMARY = the order's total) in the same transaction, so
// that printing the order again finds it and updates it instead of making another one.
// The date written is the invoice's date. Every ID is a bound parameter; names of the storage
// and the counterparty are written only when their ID is 0. A failing write rolls the whole
// order back.
#include "Currency.h"
#include "DateTime.h"

#include <QString>

namespace fb { class Database; }

struct TPrihOrdInvoice
{
    qint64 ID = 0, StorageID = 0, OrgID = 0;
    QString StorageName, OrgName; // the header's texts, used when the IDs are 0
    QString NumberDoc, NumberFact;
    DateTime DateDoc = 0;
    Currency Summary, NDS;
};

struct TPrihOrdFound
{
    qint64 ID = 0; // 0: none
    QString NumberDoc;
    DateTime DateDoc = 0;
};

class TPrihOrdStore
{
public:
    explicit TPrihOrdStore(fb::Database *db);

    // The order made earlier for the invoice (through its rows' joins).
    TPrihOrdFound Find(qint64 InvoiceID) const;
    // Writes the order (OrderID 0: a new one with its join) with the dialog's number; returns
    // its ID. Raises when the invoice has no rows for a new order.
    qint64 Write(const TPrihOrdInvoice &Invoice, qint64 OrderID, const QString &Number);
    // "Накладная N <number> от <date>\rСчет-фактура N <factura> от <date>".
    static QString DocReasonExt(const TPrihOrdInvoice &Invoice);

private:
    fb::Database *FDB;
};
