#pragma once
// The one writer of the incoming invoice tables: the header (in_invoices), its rows
// (in_invoices_rows), a row's link to the sale row or contract line (id_spec_rows) it came from
// (in_invoices_rows_join) and the rows' marking codes (in_invoices_marks). The incoming
// invoice's saver, the split, the journals, the marking exchange, the HTTP service and the cash
// desk's return all store through it, each filling the table's record with the columns it
// writes (see DocTableWriter for the rule on columns left unset); the lots (cards), the rules
// around the writes and the unit of work stay with the callers.
#include "DocTableWriter.h"

#include <functional>

// in_invoices, the header (its ID is the statement's, never a column of the record).
#define VEX_IN_INVOICES_COLUMNS(X)                                                                                    \
    X(number_doc) X(number_doc_orgs) X(date_doc) X(date_doc_orgs) X(date_fact_orgs) X(number_fact_orgs) X(id_storage) \
    X(id_doc_reasons) X(pay_deadline) X(id_orgs) X(id_orgs_consignor) X(id_orgs_agent) X(date_shipping) X(info_org)    \
    X(info_storage) X(info_reason) X(time_doc) X(doc_status) X(id_in_orgs_contracts) X(cash_serial_num)               \
    X(cash_session) X(cash_number_doc) X(id_import_invoices) X(info_preq) X(id_orgs_source_of_finance)                 \
    X(summary_price) X(summary_nds) X(summary_price_out) X(summary_nds_out)
// in_invoices_rows: id set (Null for a new row) writes over the stored row of that ID.
#define VEX_IN_INVOICES_ROWS_COLUMNS(X)                                                                               \
    X(id) X(id_in_invoices) X(id_cards) X(id_goods) X(quantity) X(quantity_dnmr) X(place_cap) X(place_cap1) X(price)  \
    X(price_out) X(nds) X(nds_out) X(summary_price) X(summary_nds) X(summary_price_out) X(summary_nds_out)             \
    X(summary_price_manual) X(summary_nds_manual) X(id_import_invoices_rows) X(comments) X(cash_section)
// in_invoices_marks, likewise.
#define VEX_IN_INVOICES_MARKS_COLUMNS(X)                                                                              \
    X(id) X(id_in_invoices_rows) X(barcode) X(sgtin) X(boxnumber) X(sent_type) X(price) X(summary_nds) X(seria)       \
    X(gtin) X(id_parent) X(io_status) X(io_status_dt)

struct TInInvoiceHeader
{
    VEX_IN_INVOICES_COLUMNS(VEX_RECORD_MEMBER)
    static const std::vector<docsave::Column<TInInvoiceHeader>> &List();
};
struct TInInvoiceRow
{
    VEX_IN_INVOICES_ROWS_COLUMNS(VEX_RECORD_MEMBER)
    static const std::vector<docsave::Column<TInInvoiceRow>> &List();
};
struct TInInvoiceMark
{
    VEX_IN_INVOICES_MARKS_COLUMNS(VEX_RECORD_MEMBER)
    static const std::vector<docsave::Column<TInInvoiceMark>> &List();
};

class InInvoiceWriter : public docsave::DocTableWriter
{
public:
    using DocTableWriter::DocTableWriter;

    // ---- the header
    // A new header (its doc_status among the columns: 0 while the rows are written); its ID.
    qint64 InsertHeader(const TInInvoiceHeader &h);
    void UpdateHeader(qint64 id, const TInInvoiceHeader &h);
    // doc_status: 2 while a stored document is written again, 1 as the last write.
    void SetStatus(qint64 id, int status);
    // The stored header locked for this transaction's write; false when there is none. Raises
    // the engine's error while another transaction holds it.
    bool LockHeader(qint64 id);
    // The stored totals (price, VAT, list price, list VAT) as the sums of the document's rows.
    void StoreRowTotals(qint64 id);
    // The document's header (its rows first, see DeleteRowsOf, where the caller keeps their lots).
    void DeleteHeader(qint64 id);
    // The source of finance of the headers whose IDs temp_ids holds under 'FINANCE' that have
    // another one.
    void SetListedFinanceSource(const Variant &finance);

    // ---- the rows
    // A row: with id set (Null for a new row) written over the stored row of that ID or
    // inserted; without it, inserted. The row's ID.
    qint64 WriteRow(const TInInvoiceRow &r);
    // The set columns of the stored row.
    void UpdateRow(qint64 id, const TInInvoiceRow &r);
    // The lot a row made, once the lot exists.
    void SetRowLot(qint64 rowId, qint64 lot);
    void DeleteRow(qint64 id);
    // Every row of the document.
    void DeleteRowsOf(qint64 invoiceId);
    // The row's one link to the sale row it returns or takes over and to its contract line
    // (either may be Null), written over the stored link; DeleteRowJoin drops it.
    void WriteRowJoin(qint64 rowId, const Variant &outRow, const Variant &specRow);
    void DeleteRowJoin(qint64 rowId);
    // The link of a row moved to a new ID follows it: the incoming row's (MoveRowJoin) or the
    // sale row's (MoveOutRowJoin).
    void MoveRowJoin(qint64 oldRow, qint64 newRow);
    void MoveOutRowJoin(qint64 oldOutRow, qint64 newOutRow);

    // ---- the marking codes
    // A marking code of a row, by the same rule as WriteRow.
    qint64 WriteMark(const TInInvoiceMark &m);
    void UpdateMark(qint64 id, const TInInvoiceMark &m);
    void DeleteMark(qint64 id);
    // The codes of a row moved to a new ID follow it.
    void MoveRowMarks(qint64 oldRow, qint64 newRow);
    // The code's acceptance type moves on (direct 0 → reverse 1 → none → direct); the new one
    // (Null for none, no row when the code is not there).
    Variant CycleMarkSentType(qint64 id);
    // Each code of the receipts between the workstation's own storages (reasons of invoice type 1
    // or 2, the storage its own supplier) whose lot has stock left takes the exchange state of
    // the same code in the lot's first receipt when that differs. Called after each code with
    // the codes checked and changed so far, and once at the end; a false answer stops (what was
    // changed stays in the transaction).
    void CopyMarkStatusesOfSecondaryReceipts(const std::function<bool(int checked, int changed)> &progress);
};
