/*
 * Turns each storage step of an incoming invoice into one SQL statement on the header, row, row
 * link or mark table. Callers supply the columns, and shared helpers build and run the statement.
 * The header must be inserted first, since its ID ties the rows to it, and a row must exist before
 * its lot or link is written. The totals come last, as they are read back from the stored rows.
 */
#include "InInvoiceWriter.h"

qint64 InInvoiceWriter::InsertHeader(const Columns &columns) { return insert(QStringLiteral("insert into in_invoices"), columns); }

void InInvoiceWriter::UpdateHeader(qint64 id, const Columns &columns) { update(QStringLiteral("update in_invoices set"), columns, id); }

void InInvoiceWriter::SetStatus(qint64 id, int status) { UpdateHeader(id, {{"doc_status", Variant(status)}}); }

void InInvoiceWriter::StoreRowTotals(qint64 id)
{
    // Sums what the table holds at this moment, so rows written or deleted afterwards are not
    // counted. The coalesce turns the null sum of an invoice without rows into 0.
    run(QStringLiteral("update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from in_invoices_rows "
                       "where id_in_invoices = a.id), summary_nds = (select coalesce(sum(summary_nds), 0) from in_invoices_rows "
                       "where id_in_invoices = a.id), summary_price_out = (select coalesce(sum(summary_price_out), 0) from "
                       "in_invoices_rows where id_in_invoices = a.id), summary_nds_out = (select coalesce(sum(summary_nds_out), 0) "
                       "from in_invoices_rows where id_in_invoices = a.id) where id = :id"),
        {Variant(id)});
}

qint64 InInvoiceWriter::WriteRow(const Columns &columns)
{
    // A row that brings its ID is updated, or inserted under that ID when it is not stored yet;
    // one without an ID is inserted as new. Either way the row's ID is returned.
    return hasId(columns) ? upsert(QStringLiteral("update or insert into in_invoices_rows"), columns, "id")
                          : insert(QStringLiteral("insert into in_invoices_rows"), columns);
}

void InInvoiceWriter::SetRowLot(qint64 rowId, qint64 lot)
{
    run(QStringLiteral("update in_invoices_rows set id_cards = :id_cards where id = :id"), {Variant(lot), Variant(rowId)});
}

void InInvoiceWriter::DeleteRow(qint64 id) { run(QStringLiteral("delete from in_invoices_rows where id = :id"), {Variant(id)}); }

void InInvoiceWriter::WriteRowJoin(qint64 rowId, const Variant &outRow, const Variant &specRow)
{
    // Matched on the row's ID, so writing again replaces the row's link and does not add a second
    // one.
    upsert(QStringLiteral("update or insert into in_invoices_rows_join"),
           {{"id_in_invoices_rows", Variant(rowId)}, {"id_out_invoices_rows", outRow}, {"id_spec_rows", specRow}},
           "id_in_invoices_rows");
}

void InInvoiceWriter::DeleteRowJoin(qint64 rowId)
{
    run(QStringLiteral("delete from in_invoices_rows_join where id_in_invoices_rows = :id"), {Variant(rowId)});
}

qint64 InInvoiceWriter::WriteMark(const Columns &columns)
{
    // The same choice as for rows: an ID in the columns decides between matching a stored mark and
    // inserting a new one.
    return hasId(columns) ? upsert(QStringLiteral("update or insert into in_invoices_marks"), columns, "id")
                          : insert(QStringLiteral("insert into in_invoices_marks"), columns);
}

void InInvoiceWriter::DeleteMark(qint64 id) { run(QStringLiteral("delete from in_invoices_marks where id = :id"), {Variant(id)}); }
