// The transfers' marks list on 20,000 outgoing rows of transfers between two of our places with
// 200,000 marks: the list's load path (the statement of the moves' pieces, the query thread with
// its own attachment, the in-memory table, the per-record hook) against the same statement
// fetched bare through a statement of the data layer in the same run. Target: within 1.3 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DMQueries.h"
#include "FormatSettings.h"
#include "MarksListBench.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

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
    return SidesExit();
}
