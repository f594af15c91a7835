#pragma once
// Writes an incoming invoice document to the database in one unit of work: the header (a new
// one inserted with doc_status 0, a saved one locked and set to 2 first), the deleted rows with
// the lots they own, every row with its lot, row link, lot prices, marks and first-time block,
// the deleted marks, the stored totals, and doc_status 1 as the last write. Any failure rolls
// the whole transaction back, so a failed save leaves the database as it was; the message is
// left in the document's MSGResult and Write returns false.
//
// Save runs the checks before the write (table open, not in check mode, storage, supplier and
// reason given and existing, the edit right, a date, a new document not empty, every row's
// goods still in the goods book), refusing with
// the first failing check's text in MSGResult; an existing document whose rows were all removed
// is deleted instead: its rows, then the lots no other row uses, then the header.
#include <QString>

class InInvoiceDocument;
namespace fb { class Database; class Transaction; }

class InInvoiceSaver
{
public:
    explicit InInvoiceSaver(InInvoiceDocument &doc);

    // Writes the document on db (the document's attachment when null). On success the
    // document's ActiveID, row IDs, lot IDs and mark IDs are the stored ones.
    bool Write(fb::Database *db = nullptr);
    // The checks, then Write or the deletion.
    bool Save(fb::Database *db = nullptr);

    // The refusal of the first failing check, empty when the document may be written.
    QString Check(fb::Database *db);
    bool Delete(fb::Database *db);

private:
    InInvoiceDocument &FDoc;
    void writeRows(fb::Transaction *tr, qint64 id);
    void writeMarks(fb::Transaction *tr, qint64 idPrimary, qint64 rowId);
    void writeLotPrices(fb::Transaction *tr, qint64 lot, const QString &list);
};
