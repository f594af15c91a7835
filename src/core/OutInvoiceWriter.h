#pragma once
// The one writer of the outgoing invoice tables: the header (out_invoices), its rows
// (out_invoices_rows), their marking codes (out_invoices_marks), the gift links between rows
// (out_invoices_rows_gifts) and the alcohol register's cheque kept with a receipt
// (out_invoices_egais). The outgoing invoice's saver, the split, the journals, the marking
// exchange, the HTTP service and the cash desk's receipt all store through it, each filling the
// table's record with the columns it writes (see DocTableWriter for the rule on columns left
// unset); the rules around the writes (dates, balances, numbering, the unit of work) stay with
// the callers, which share them through the core's issue rules.
#include "DocTableWriter.h"

// out_invoices, the header (its ID is the statement's, never a column of the record).
#define VEX_OUT_INVOICES_COLUMNS(X)                                                                                   \
    X(number_doc) X(number_doc_ext) X(date_doc) X(number_fact) X(id_storage) X(id_doc_reasons) X(discount_percent)    \
    X(pay_deadline) X(id_orgs) X(id_orgs_consignee) X(id_orgs_agent) X(date_shipping) X(info_org) X(info_storage)     \
    X(info_reason) X(time_doc) X(doc_status) X(name_org) X(id_out_orgs_contracts) X(id_orgs_accounts)   \
    X(cash_serial_num) X(cash_session) X(cash_number_doc) X(info_preq) X(cash_pay_type) X(cash_client_type)           \
    X(recept_seria) X(recept_number) X(recept_date)
// out_invoices_rows: id set (Null for a new row) writes over the stored row of that ID.
#define VEX_OUT_INVOICES_ROWS_COLUMNS(X)                                                                              \
    X(id) X(id_out_invoices) X(id_in_invoices_rows) X(id_goods) X(quantity) X(quantity_dnmr) X(place_cap)             \
    X(place_cap1) X(price) X(nds) X(summary_price) X(summary_nds) X(summary_price_manual) X(summary_nds_manual)       \
    X(comments) X(cash_section) X(id_in_preq_rows)
// out_invoices_marks, likewise.
#define VEX_OUT_INVOICES_MARKS_COLUMNS(X)                                                                             \
    X(id) X(id_out_invoices_rows) X(barcode) X(sgtin) X(boxnumber) X(sent_type) X(price) X(summary_nds) X(quantity)   \
    X(quantity_dnmr) X(io_status) X(io_status_dt)

struct TOutInvoiceHeader
{
    VEX_OUT_INVOICES_COLUMNS(VEX_RECORD_MEMBER)
    static const std::vector<docsave::Column<TOutInvoiceHeader>> &List();
};
struct TOutInvoiceRow
{
    VEX_OUT_INVOICES_ROWS_COLUMNS(VEX_RECORD_MEMBER)
    static const std::vector<docsave::Column<TOutInvoiceRow>> &List();
};
struct TOutInvoiceMark
{
    VEX_OUT_INVOICES_MARKS_COLUMNS(VEX_RECORD_MEMBER)
    static const std::vector<docsave::Column<TOutInvoiceMark>> &List();
};

class OutInvoiceWriter : public docsave::DocTableWriter
{
public:
    using DocTableWriter::DocTableWriter;

    // ---- the header
    // A new header (its doc_status among the columns: 0 while the rows are written); its ID.
    qint64 InsertHeader(const TOutInvoiceHeader &h);
    void UpdateHeader(qint64 id, const TOutInvoiceHeader &h);
    // doc_status: 2 while a stored document is written again, 1 as the last write (the database
    // then keeps the header totals).
    void SetStatus(qint64 id, int status);
    // The stored header locked for this transaction's write, with its stored date_doc in
    // *storedDate; false when there is none. Raises the engine's error while another
    // transaction holds it.
    bool LockHeader(qint64 id, Variant *storedDate);
    // The document (its rows and what hangs on them follow by the database's cascade).
    void DeleteHeader(qint64 id);

    // ---- the rows
    // A row: with id set (Null for a new row) written over the stored row of that ID or
    // inserted; without it, inserted. The row's ID.
    qint64 WriteRow(const TOutInvoiceRow &r);
    // The set columns of the stored row.
    void UpdateRow(qint64 id, const TOutInvoiceRow &r);
    void DeleteRow(qint64 id);

    // ---- the marking codes
    // A marking code of a row, by the same rule as WriteRow.
    qint64 WriteMark(const TOutInvoiceMark &m);
    void UpdateMark(qint64 id, const TOutInvoiceMark &m);
    void DeleteMark(qint64 id);
    // The codes of a row moved to a new ID follow it.
    void MoveRowMarks(qint64 oldRow, qint64 newRow);
    // The code's acceptance type moves on (direct 0 → reverse 1 → none → direct); the new one
    // (Null for none, no row when the code is not there).
    Variant CycleMarkSentType(qint64 id);

    // ---- what hangs on the rows
    // A gift row and the row of the goods it came with.
    void WriteGiftLink(qint64 giftRow, qint64 parentRow, const Variant &goodsGift);
    // The gift links of a row moved to a new ID follow it, as the gift and as the goods row.
    void MoveRowGiftLinks(qint64 oldRow, qint64 newRow);
    // The alcohol register's cheque of a receipt: its signature, link and zipped text.
    void WriteEgais(qint64 id, const Variant &sign, const Variant &url, const Variant &pack);
};
