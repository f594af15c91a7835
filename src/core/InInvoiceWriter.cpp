/*
 * Writes receipts, their rows, row links and marks to the in_invoices tables. A record struct is
 * turned by ColumnsOf into named column values, using the column lists built here, and these go to
 * the shared insert, update and upsert helpers; work on single columns or whole sets runs as fixed
 * SQL through run. Nothing here commits or rolls back, so the caller decides what belongs to one
 * transaction. Row changes do not refresh the header's sums: StoreRowTotals has to follow them.
 */
#include "InInvoiceWriter.h"

#include "FbStatement.h"

using docsave::ColumnsOf;

// Each macro turns one entry of a column list into a name and member pointer pair: doc_status
// becomes {"doc_status", &TInInvoiceHeader::doc_status}. The member's name is thus the column's
// name in the SQL, and renaming one means renaming the other. The trailing comma lets the entries
// stand side by side in the initializer.
#define VEX_IN_HEADER_COLUMN(name) {#name, &TInInvoiceHeader::name},
#define VEX_IN_ROW_COLUMN(name) {#name, &TInInvoiceRow::name},
#define VEX_IN_MARK_COLUMN(name) {#name, &TInInvoiceMark::name},

const std::vector<docsave::Column<TInInvoiceHeader>> &TInInvoiceHeader::List()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this first initialization safe between threads.
    static const std::vector<docsave::Column<TInInvoiceHeader>> list = {VEX_IN_INVOICES_COLUMNS(VEX_IN_HEADER_COLUMN)};
    return list;
}

const std::vector<docsave::Column<TInInvoiceRow>> &TInInvoiceRow::List()
{
    static const std::vector<docsave::Column<TInInvoiceRow>> list = {VEX_IN_INVOICES_ROWS_COLUMNS(VEX_IN_ROW_COLUMN)};
    return list;
}

const std::vector<docsave::Column<TInInvoiceMark>> &TInInvoiceMark::List()
{
    static const std::vector<docsave::Column<TInInvoiceMark>> list = {VEX_IN_INVOICES_MARKS_COLUMNS(VEX_IN_MARK_COLUMN)};
    return list;
}

namespace {

// One block over every mark of the receipts between our own storages with stock left; a row per
// mark with the counts so far, and one at the end.
const char kSecondaryMarkStatuses[] =
    "execute block returns (checked_cnt integer, changed_cnt integer) as\n"
    "declare variable id_mark bigint; declare variable sgtin varchar(50); declare variable boxnumber varchar(100);\n"
    "declare variable barcode varchar(200); declare variable barcode_hash bigint; declare variable io_status smallint;\n"
    "declare variable src_row bigint; declare variable found_id bigint; declare variable f_status smallint;\n"
    "declare variable f_dt timestamp;\n"
    "begin\n"
    "  checked_cnt = 0; changed_cnt = 0;\n"
    "  for select c.id, c.sgtin, c.boxnumber, c.barcode, c.barcode_hash, c.io_status, cr.id_in_invoices_rows\n"
    "      from in_invoices_marks c\n"
    "      join in_invoices_rows b on b.id = c.id_in_invoices_rows\n"
    "      join in_invoices a on a.id = b.id_in_invoices\n"
    "      join doc_reasons dr on dr.id = a.id_doc_reasons\n"
    "      join cards cr on cr.id = b.id_cards\n"
    "      where dr.invoice_type in (1, 2) and a.id_storage = a.id_orgs\n"
    "        and (select first 1 g.balance from get_balances(b.id) g) > 0\n"
    "      for update\n"
    "      into :id_mark, :sgtin, :boxnumber, :barcode, :barcode_hash, :io_status, :src_row do\n"
    "  begin\n"
    "    checked_cnt = checked_cnt + 1;\n"
    "    found_id = null; f_status = null; f_dt = null;\n"
    "    select first 1 m.id, m.io_status, m.io_status_dt from in_invoices_marks m\n"
    "      where m.id_in_invoices_rows = :src_row and m.id <> :id_mark\n"
    "        and (m.sgtin = :sgtin or :sgtin is null and m.boxnumber = :boxnumber\n"
    "             or m.barcode_hash = :barcode_hash and m.barcode = :barcode)\n"
    "      into :found_id, :f_status, :f_dt;\n"
    "    if (found_id is not null and f_status is distinct from io_status) then\n"
    "    begin\n"
    "      update in_invoices_marks set io_status = :f_status, io_status_dt = :f_dt where id = :id_mark;\n"
    "      changed_cnt = changed_cnt + 1;\n"
    "    end\n"
    "    suspend;\n"
    "  end\n"
    "  suspend;\n"
    "end";

} // namespace

qint64 InInvoiceWriter::InsertHeader(const TInInvoiceHeader &h) { return insert(QStringLiteral("insert into in_invoices"), ColumnsOf(h)); }

void InInvoiceWriter::UpdateHeader(qint64 id, const TInInvoiceHeader &h)
{
    update(QStringLiteral("update in_invoices set"), ColumnsOf(h), id);
}

// Goes through UpdateHeader with a fresh header in which doc_status is the one field given a
// value.
void InInvoiceWriter::SetStatus(qint64 id, int status)
{
    TInInvoiceHeader h;
    h.doc_status = Variant(status);
    UpdateHeader(id, h);
}

// The row lock lasts until the transaction ends, so take it before reading values that the
// following writes depend on. An id without a header selects nothing and gives false.
bool InInvoiceWriter::LockHeader(qint64 id)
{
    return !run(QStringLiteral("select id from in_invoices where id = :id with lock"), {Variant(id)}).isNullOrEmpty();
}

// Sums the rows as the transaction sees them at this moment: rows of 100.00 and 50.50 store
// 150.50. Coalesce makes the totals of a receipt without rows 0 instead of null.
void InInvoiceWriter::StoreRowTotals(qint64 id)
{
    run(QStringLiteral("update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from in_invoices_rows "
                       "where id_in_invoices = a.id), summary_nds = (select coalesce(sum(summary_nds), 0) from in_invoices_rows "
                       "where id_in_invoices = a.id), summary_price_out = (select coalesce(sum(summary_price_out), 0) from "
                       "in_invoices_rows where id_in_invoices = a.id), summary_nds_out = (select coalesce(sum(summary_nds_out), 0) "
                       "from in_invoices_rows where id_in_invoices = a.id) where id = :id"),
        {Variant(id)});
}

void InInvoiceWriter::DeleteHeader(qint64 id) { run(QStringLiteral("delete from in_invoices where id = :id"), {Variant(id)}); }

// The receipts are those whose ids were put into temp_ids under the tag 'FINANCE' beforehand. "Is
// distinct from" compares nulls as values, so a receipt already holding this source, or already
// without one when finance is null, is not updated again.
void InInvoiceWriter::SetListedFinanceSource(const Variant &finance)
{
    run(QStringLiteral("update in_invoices set id_orgs_source_of_finance = :fin where id in (select id from temp_ids "
                       "where tagvalue = 'FINANCE') and id_orgs_source_of_finance is distinct from :fin2"),
        {finance, finance});
}

// A set id writes over the row with that id or creates it under that id; without one a new row is
// inserted.
qint64 InInvoiceWriter::WriteRow(const TInInvoiceRow &r)
{
    const docsave::Columns c = ColumnsOf(r);
    return r.id.IsSet() ? upsert(QStringLiteral("update or insert into in_invoices_rows"), c, "id")
                        : insert(QStringLiteral("insert into in_invoices_rows"), c);
}

void InInvoiceWriter::UpdateRow(qint64 id, const TInInvoiceRow &r) { update(QStringLiteral("update in_invoices_rows set"), ColumnsOf(r), id); }

void InInvoiceWriter::SetRowLot(qint64 rowId, qint64 lot)
{
    run(QStringLiteral("update in_invoices_rows set id_cards = :id_cards where id = :id"), {Variant(lot), Variant(rowId)});
}

void InInvoiceWriter::DeleteRow(qint64 id) { run(QStringLiteral("delete from in_invoices_rows where id = :id"), {Variant(id)}); }

void InInvoiceWriter::DeleteRowsOf(qint64 invoiceId)
{
    run(QStringLiteral("delete from in_invoices_rows where id_in_invoices = :id"), {Variant(invoiceId)});
}

// Matched by the receipt row, so a second call for the same rowId replaces the link's two other
// columns instead of adding a link.
void InInvoiceWriter::WriteRowJoin(qint64 rowId, const Variant &outRow, const Variant &specRow)
{
    upsert(QStringLiteral("update or insert into in_invoices_rows_join"),
           {{"id_in_invoices_rows", Variant(rowId)}, {"id_out_invoices_rows", outRow}, {"id_spec_rows", specRow}},
           "id_in_invoices_rows");
}

void InInvoiceWriter::DeleteRowJoin(qint64 rowId)
{
    run(QStringLiteral("delete from in_invoices_rows_join where id_in_invoices_rows = :id"), {Variant(rowId)});
}

// Must come before DeleteRowJoin(oldRow), which would remove the link to be moved.
void InInvoiceWriter::MoveRowJoin(qint64 oldRow, qint64 newRow)
{
    run(QStringLiteral("update in_invoices_rows_join set id_in_invoices_rows = :new where id_in_invoices_rows = :old"),
        {Variant(newRow), Variant(oldRow)});
}

// Changes the other end of the link: every receipt row that pointed to oldOutRow now points to
// newOutRow.
void InInvoiceWriter::MoveOutRowJoin(qint64 oldOutRow, qint64 newOutRow)
{
    run(QStringLiteral("update in_invoices_rows_join set id_out_invoices_rows = :new where id_out_invoices_rows = :old"),
        {Variant(newOutRow), Variant(oldOutRow)});
}

qint64 InInvoiceWriter::WriteMark(const TInInvoiceMark &m)
{
    const docsave::Columns c = ColumnsOf(m);
    return m.id.IsSet() ? upsert(QStringLiteral("update or insert into in_invoices_marks"), c, "id")
                        : insert(QStringLiteral("insert into in_invoices_marks"), c);
}

void InInvoiceWriter::UpdateMark(qint64 id, const TInInvoiceMark &m) { update(QStringLiteral("update in_invoices_marks set"), ColumnsOf(m), id); }

void InInvoiceWriter::DeleteMark(qint64 id) { run(QStringLiteral("delete from in_invoices_marks where id = :id"), {Variant(id)}); }

// Takes all marks of the old row at once; marks that newRow already has stay beside them.
void InInvoiceWriter::MoveRowMarks(qint64 oldRow, qint64 newRow)
{
    run(QStringLiteral("update in_invoices_marks set id_in_invoices_rows = :new where id_in_invoices_rows = :old"),
        {Variant(newRow), Variant(oldRow)});
}

// The cycle is 0, 1, null and again 0; null and any other value fall to decode's default 0. The
// new value is returned, so null is also a regular result.
Variant InInvoiceWriter::CycleMarkSentType(qint64 id)
{
    return run(QStringLiteral("update in_invoices_marks set sent_type = decode(sent_type,0,1,1,null,0) where id = :id returning(sent_type)"),
               {Variant(id)});
}

// For each mark the block looks in the row its lot came from for another mark with the same sgtin,
// the same boxnumber when sgtin is null, or the same barcode, and copies that status and its time
// when the status differs. Marks without a counterpart stay as they are. With three marks of which
// the second differs, progress gets (1,0), (2,1), (3,1) and a closing (3,1); with no marks, a
// single (0,0).
void InInvoiceWriter::CopyMarkStatusesOfSecondaryReceipts(const std::function<bool(int checked, int changed)> &progress)
{
    // Runs in the writer's transaction, so the copied statuses are kept or undone together with
    // its other changes.
    fb::Statement q(nullptr, transaction());
    q.SetSQL(QString::fromLatin1(kSecondaryMarkStatuses));
    q.Execute();
    // A false from progress ends the fetching but undoes nothing: marks changed so far stay
    // changed in the transaction.
    while (q.Next())
        if (!progress(int(q.Value(0).toInt64()), int(q.Value(1).toInt64())))
            break;
    q.Close();
}
