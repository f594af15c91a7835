#pragma once
// The one writer of the outgoing invoice tables: the header (out_invoices), its rows
// (out_invoices_rows), their marking codes (out_invoices_marks), the gift links between rows
// (out_invoices_rows_gifts) and the alcohol register's cheque kept with a receipt
// (out_invoices_egais). The outgoing invoice's saver and the cash desk's receipt both store
// through it, each naming the columns it writes (see DocTableWriter for the rule on columns left
// out); the rules around the writes (dates, balances, numbering, the unit of work) stay with the
// callers, which share them through the core's issue rules.
#include "DocTableWriter.h"

class OutInvoiceWriter : public docsave::DocTableWriter
{
public:
    using DocTableWriter::DocTableWriter;
    using Columns = docsave::Columns;

    // A new header (its doc_status among the columns: 0 while the rows are written); its ID.
    qint64 InsertHeader(const Columns &columns);
    void UpdateHeader(qint64 id, const Columns &columns);
    // doc_status: 2 while a stored document is written again, 1 as the last write (the database
    // then keeps the header totals).
    void SetStatus(qint64 id, int status);
    // A row: with an "id" column (Null for a new row) written over the stored row of that ID or
    // inserted; without one, inserted. The row's ID.
    qint64 WriteRow(const Columns &columns);
    void DeleteRow(qint64 id);
    // A marking code of a row, by the same rule as WriteRow.
    qint64 WriteMark(const Columns &columns);
    void DeleteMark(qint64 id);
    // A gift row and the row of the goods it came with.
    void WriteGiftLink(qint64 giftRow, qint64 parentRow, const Variant &goodsGift);
    // The alcohol register's cheque of a receipt: its signature, link and zipped text.
    void WriteEgais(qint64 id, const Variant &sign, const Variant &url, const Variant &pack);
};
