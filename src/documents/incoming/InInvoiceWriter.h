#pragma once
// The one writer of the incoming invoice tables: the header (in_invoices), its rows
// (in_invoices_rows), a row's link to the sale row or contract line (id_spec_rows) it came from
// (in_invoices_rows_join) and the rows' marking codes (in_invoices_marks). The incoming
// invoice's saver and the cash desk's return both store through it, each naming the columns it
// writes (see DocTableWriter for the rule on columns left out); the lots (cards), the rules
// around the writes and the unit of work stay with the callers.
#include "DocTableWriter.h"

class InInvoiceWriter : public docsave::DocTableWriter
{
public:
    using DocTableWriter::DocTableWriter;
    using Columns = docsave::Columns;

    // A new header (its doc_status among the columns: 0 while the rows are written); its ID.
    qint64 InsertHeader(const Columns &columns);
    void UpdateHeader(qint64 id, const Columns &columns);
    // doc_status: 2 while a stored document is written again, 1 as the last write.
    void SetStatus(qint64 id, int status);
    // The stored totals (price, VAT, list price, list VAT) as the sums of the document's rows.
    void StoreRowTotals(qint64 id);
    // A row: with an "id" column (Null for a new row) written over the stored row of that ID or
    // inserted; without one, inserted. The row's ID.
    qint64 WriteRow(const Columns &columns);
    // The lot a row made, once the lot exists.
    void SetRowLot(qint64 rowId, qint64 lot);
    void DeleteRow(qint64 id);
    // The row's one link to the sale row it returns or takes over and to its contract line
    // (either may be Null), written over the stored link; DeleteRowJoin drops it.
    void WriteRowJoin(qint64 rowId, const Variant &outRow, const Variant &specRow);
    void DeleteRowJoin(qint64 rowId);
    // A marking code of a row, by the same rule as WriteRow.
    qint64 WriteMark(const Columns &columns);
    void DeleteMark(qint64 id);
};
