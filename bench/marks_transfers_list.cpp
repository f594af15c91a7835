// The transfers' marks list on 20,000 outgoing rows of transfers between two of our places with
// 200,000 marks: the list's load path (the statement of the moves' pieces, the query thread with
// its own attachment, the in-memory table, the per-record hook) against the same statement
// fetched bare through a statement of the data layer in the same run. Target: within 1.3 x.
// A third side is the least SQL a Firebird developer would write for the same rows (below); the
// list must give its rows (an order-free digest of every column, and the documents' order) within
// 2 x its time.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DMQueries.h"
#include "FormatSettings.h"
#include "MDLPMarkCodes.h"
#include "MarksListBench.h"
#include "ReportBench.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <limits>

namespace {

const int kRows = BenchSize(20000, 500), kMarksPerRow = 10;

void fillTransfers(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare k integer; declare h bigint; declare s1 bigint; "
                        "declare s2 bigint; declare tr bigint; declare g bigint; declare inv bigint; declare c bigint; "
                        "declare l bigint; declare r bigint; begin "
                        "insert into orgs (name, is_storage, mdlp_sys_id) values ('H', 1, '11111111-1111-4111-8111-111111111111') "
                        "returning id into :h; "
                        "insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S1', 1, :h, 'S1') returning id into :s1; "
                        "insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S2', 1, :h, 'S2') returning id into :s2; "
                        "insert into doc_reasons (code, name, invoice_type) values ('TR', 'TR', 1) returning id into :tr; "
                        "insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id into :g; "
                        "insert into in_invoices (number_doc, date_doc, id_storage) values (1, '2024-01-01', :s1) returning id into :inv; "
                        "insert into cards (id_goods, ismarking) values (:g, 1) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, quantity, quantity_dnmr) "
                        "  values (:inv, :g, :c, 10, 1000000, 1) returning id into :l; "
                        "while (i < %1) do begin "
                        "  if (mod(i, 20) = 0) then insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                        "    values (:i, dateadd(mod(:i, 300) day to date '2024-01-01'), :s1, :s2, :tr) returning id into :inv; "
                        "  insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, nds, price, quantity, quantity_dnmr) "
                        "    values (:inv, :l, :g, 10, 110, 10, 1) returning id into :r; "
                        "  k = 0; "
                        "  while (k < %2) do begin "
                        "    insert into out_invoices_marks (id_out_invoices_rows, sgtin, io_status) values (:r, "
                        "      '04601234567890' || lpad(:i * 10 + :k, 13, '0'), mod(:k, 3)); "
                        "    k = k + 1; end "
                        "  i = i + 1; end end")
                        .arg(kRows)
                        .arg(kMarksPerRow),
                    {}, db);
}

double elapsed(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The least SQL of the moves' marks list with no filter set: the document rows of the moves,
// each with its document's, lot's and places' columns and its quantities computed once (an
// aggregate of the row's one group), sorted newest document first, then their marks and each
// mark's last exchange document through one grouped pass over the exchange history.
QString leastTransfersSQL()
{
    return QStringLiteral(
               "select im.id as ID, r.ID_OUT_INVOICES, r.ID_OUT_INVOICES_ROWS, r.date_doc, r.number_doc, r.number_doc_ext, r.id_storage, "
               "r.id_orgs, r.id_orgs_consignee, r.id_doc_reasons, r.ID_PARENT_ORG, r.NAME_PARENT_ORG, r.RECEIVER_ID, r.RECEIVER_STORAGE_ID, "
               "r.SENDER_ID, r.SENDER_STORAGE_ID, r.NAME_STORAGE, r.NAME_ORG, r.NAME_CONSIGNEE, r.NAME, r.ID_GOODS, r.CODE_GOODS, "
               "r.NAME_DOC_REASONS, r.CODE_DOC_REASONS, r.PRICE, r.PRICE_OUT, r.quantity, r.quantity_dnmr, r.QUANTITY_STRING, r.QUANTITY_DBL, "
               "r.BALANCE, r.BALANCE_DNMR, r.BALANCE_STRING, r.BALANCE_DBL, r.ismarking, r.nds, im.barcode, im.sgtin, im.boxnumber, "
               "im.sent_type, im.regdt as REGDT_MARKS, im.gtin, im.seria, im.price as PRICE_MARKS, im.summary_nds as SUMMARY_NDS_MARKS, "
               "im.io_status, im.io_status_dt, lio.last_id as IO_LAST_ID, r.RECEIVER_MDLP_NOTREG, r.RECEIVER_MDLP_NOTREG1, "
               "b.doc_type as IO_LAST_DOC_TYPE, cast(null as varchar(50)) as IO_LAST_DOC_TYPE_NAME, "
               "decode(b.io_type,0,'Входящий','Исходящий') as IO_LAST_IO_TYPE_NAME, b.io_type as IO_LAST_IO_TYPE, "
               "b.oper_text as IO_LAST_OPER_TEXT, b.oper_result as IO_LAST_OPER_RESULT, "
               "decode(b.oper_result,1,'Принято',2,'Отказано') as IO_LAST_OPER_RESULT_NAME, b.oper_result_text as IO_LAST_OPER_RESULT_TEXT, "
               "b.document_id as IO_LAST_DOCUMENT_ID, b.document_dt as IO_LAST_DOCUMENT_DT, ")
        + MDLPSentTypeDecodeSQL(QStringLiteral("im.sent_type")) + QStringLiteral(" as SENT_TYPE_NAME, ")
        + MDLPIOStatusDecodeSQL(QStringLiteral("im.io_status")) + QStringLiteral(
               " as IO_STATUS_TEXT "
               "from (select i.id as ID_OUT_INVOICES, ir.id as ID_OUT_INVOICES_ROWS, i.date_doc, i.number_doc, i.number_doc_ext, i.id_storage, "
               "i.id_orgs, i.id_orgs_consignee, i.id_doc_reasons, st.id_parent_org as ID_PARENT_ORG, st_parent.name as NAME_PARENT_ORG, "
               "coalesce(rec.mdlp_sys_id,rec_parent.mdlp_sys_id) as RECEIVER_ID, coalesce(rec.mdlp_storage_id,rec_parent.mdlp_storage_id) as RECEIVER_STORAGE_ID, "
               "coalesce(st.mdlp_sys_id,st_parent.mdlp_sys_id) as SENDER_ID, coalesce(st.mdlp_storage_id,st_parent.mdlp_storage_id) as SENDER_STORAGE_ID, "
               "st.name as NAME_STORAGE, rec.name as NAME_ORG, cons.name as NAME_CONSIGNEE, g.name as NAME, ir.id_goods as ID_GOODS, g.code as CODE_GOODS, "
               "dr.name as NAME_DOC_REASONS, dr.code as CODE_DOC_REASONS, ir.price as PRICE, iir.price_out as PRICE_OUT, ir.quantity, ir.quantity_dnmr, "
               "max(get_rational_norm_string(ir.quantity,ir.quantity_dnmr)) as QUANTITY_STRING, "
               "max(get_rational_dbl(ir.quantity,ir.quantity_dnmr,-6)) as QUANTITY_DBL, "
               "coalesce(bal.balance,0) as BALANCE, coalesce(nullif(bal.balance_dnmr,0),1) as BALANCE_DNMR, "
               "max(get_rational_norm_string(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1))) as BALANCE_STRING, "
               "max(get_rational_dbl(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1),-6)) as BALANCE_DBL, cards.ismarking, ir.nds, "
               "rec.mdlp_notregistered as RECEIVER_MDLP_NOTREG, cons.mdlp_notregistered as RECEIVER_MDLP_NOTREG1 "
               "from out_invoices i join doc_reasons dr on dr.id = i.id_doc_reasons join out_invoices_rows ir on ir.id_out_invoices = i.id "
               "left join goods g on g.id = ir.id_goods left join in_invoices_rows_reg bal on bal.id_in_invoices_rows = ir.id_in_invoices_rows "
               "left join orgs st on st.id = i.id_storage left join orgs st_parent on st_parent.id = st.id_parent_org "
               "left join orgs rec on rec.id = i.id_orgs left join orgs rec_parent on rec_parent.id = rec.id_parent_org "
               "left join orgs cons on cons.id = i.id_orgs_consignee left join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows "
               "left join cards on cards.id = iir.id_cards "
               "where dr.invoice_type = 1 and i.id_orgs is not null "
               "group by 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,30,31,34,35,36,37 "
               "order by 1 desc) r "
               "left join out_invoices_marks im on im.id_out_invoices_rows = r.ID_OUT_INVOICES_ROWS "
               "left join (select id_out_invoices_marks, max(id) as last_id from out_invoices_marks_io group by id_out_invoices_marks) lio "
               "  on lio.id_out_invoices_marks = im.id "
               "left join out_invoices_marks_io b on b.id = lio.last_id "
               "where (r.ismarking = 1 or r.ismarking = 0 and im.id is not null)");
}

// Rows of the table whose document comes after a later one (the list is newest document first).
int outOfOrder(MemDataSet &table)
{
    int n = 0;
    qint64 last = std::numeric_limits<qint64>::max();
    Field *id = table.FieldByName(QStringLiteral("ID_OUT_INVOICES"));
    for (table.First(); !table.Eof(); table.Next()) {
        const qint64 v = id->AsLargeInt();
        n += v > last;
        last = v;
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    fb::Database *db = base.Module().GetFibDB();
    QElapsedTimer t;
    t.start();
    fillTransfers(db);
    std::printf("%d rows, %d marks filled in %.1f s\n", kRows, kRows * kMarksPerRow, elapsed(t));

    const MarksQuery q = BuildOutgoingMarksQuery({}, {}, OutgoingKindPieces(OutgoingMarksKind::Internal));
    MemDataSet table;
    // Warm both, then time them in turn.
    const int bareRows = BareMarksListFetch(db, q.SQL);
    LoadMarksListTable(q, table, QStringLiteral("TCheckMarksOutInternalForm"));
    t.restart();
    BareMarksListFetch(db, q.SQL);
    const double b = elapsed(t);
    t.restart();
    const int rows = LoadMarksListTable(q, table, QStringLiteral("TCheckMarksOutInternalForm"));
    const double l = elapsed(t);
    std::printf("rows: %d (bare %d)\n", rows, bareRows);
    SameSides("transfers marks list rows", rows, bareRows);
    SameSides("transfers marks list rows against the marks filled", rows, kRows * kMarksPerRow);
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "transfers marks list load", l, b, l / b,
                l / b <= 1.3 ? "  within target" : "  ABOVE TARGET");

    // The least SQL: its time (fetched bare as the list's statement is), its rows against the list's.
    const QString least = leastTransfersSQL();
    BareMarksListFetch(db, least);
    t.restart();
    const int leastRows = BareMarksListFetch(db, least);
    const double leastTook = elapsed(t);
    std::printf("transfers marks list, least SQL: rows %d, %.3f s\n", leastRows, leastTook);
    SameSides("transfers marks list documents out of order", outOfOrder(table), 0);
    const BenchRows leastDigest = BenchBareRows(base.Path(), {least, {}});
    const BenchRows listDigest = BenchDataSetRows(table, leastDigest.columns);
    SameSides("transfers marks list rows against the least SQL", listDigest.rows, leastDigest.rows);
    SameSides("transfers marks list digest against the least SQL", QString::number(listDigest.digest, 16),
              QString::number(leastDigest.digest, 16));
    SidesWithin("transfers marks list load against its least SQL", l, leastTook, 2.0);
    return SidesExit();
}
