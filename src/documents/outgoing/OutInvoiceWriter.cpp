/*
 * Builds the statements for the outgoing invoice tables by handing the start of each one, verb and
 * table, to the base class together with the caller's columns or ID. Rows and marking codes choose
 * between upsert and plain insert by whether an ID column is present. Headers, gift links and
 * cheques have a fixed operation each.
 */
#include "OutInvoiceWriter.h"

qint64 OutInvoiceWriter::InsertHeader(const Columns &columns) { return insert(QStringLiteral("insert into out_invoices"), columns); }

void OutInvoiceWriter::UpdateHeader(qint64 id, const Columns &columns) { update(QStringLiteral("update out_invoices set"), columns, id); }

// Goes through UpdateHeader with one column, so the statement names doc_status and no other header
// column.
void OutInvoiceWriter::SetStatus(qint64 id, int status) { UpdateHeader(id, {{"doc_status", Variant(status)}}); }

qint64 OutInvoiceWriter::WriteRow(const Columns &columns)
{
    // The final "id" is the column by which upsert finds the stored row.
    return hasId(columns) ? upsert(QStringLiteral("update or insert into out_invoices_rows"), columns, "id")
                          : insert(QStringLiteral("insert into out_invoices_rows"), columns);
}

void OutInvoiceWriter::DeleteRow(qint64 id) { run(QStringLiteral("delete from out_invoices_rows where id = :id"), {Variant(id)}); }

qint64 OutInvoiceWriter::WriteMark(const Columns &columns)
{
    return hasId(columns) ? upsert(QStringLiteral("update or insert into out_invoices_marks"), columns, "id")
                          : insert(QStringLiteral("insert into out_invoices_marks"), columns);
}

void OutInvoiceWriter::DeleteMark(qint64 id) { run(QStringLiteral("delete from out_invoices_marks where id = :id"), {Variant(id)}); }

void OutInvoiceWriter::WriteGiftLink(qint64 giftRow, qint64 parentRow, const Variant &goodsGift)
{
    insert(QStringLiteral("insert into out_invoices_rows_gifts"),
           {{"id_out_invoices_rows", Variant(giftRow)}, {"id_out_invoices_rows_parent", Variant(parentRow)}, {"id_goods_gifts", goodsGift}});
}

void OutInvoiceWriter::WriteEgais(qint64 id, const Variant &sign, const Variant &url, const Variant &pack)
{
    // The ID comes from the caller, and being a plain insert this does not replace a cheque stored
    // earlier.
    insert(QStringLiteral("insert into out_invoices_egais"), {{"id", Variant(id)}, {"fsign", sign}, {"url", url}, {"packdata", pack}});
}
