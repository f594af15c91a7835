// The incoming marks list on a chain-sized history: 20,000 incoming rows of marked lots with
// 200,000 marks and 300,000 exchange-history rows. The list's load path (the statement, the
// query thread with its own attachment, the in-memory table, the per-record scheme-name hook)
// is timed against the same statement fetched bare through a statement of the data layer in
// the same run. Target: within 2 x.
#include "DBThread.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "MarksListBench.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MarksListLoad.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <cstdio>

namespace {

const int kRows = BenchSize(20000, 500), kMarksPerRow = 10;

void fill(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare k integer; declare st bigint; declare sup bigint; "
                        "declare g bigint; declare inv bigint; declare c bigint; declare r bigint; declare m bigint; begin "
                        "insert into orgs (name, is_storage, mdlp_sys_id) values ('H', 1, '11111111-1111-4111-8111-111111111111') "
                        "returning id into :st; "
                        "insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S1', 1, :st, 'S1') returning id into :st; "
                        "insert into orgs (name, mdlp_sys_id) values ('SUP', '33333333-3333-4333-8333-333333333333') returning id into :sup; "
                        "insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id into :g; "
                        "while (i < %1) do begin "
                        "  if (mod(i, 20) = 0) then insert into in_invoices (number_doc, date_doc, id_storage, id_orgs) "
                        "    values (:i, dateadd(mod(:i, 300) day to date '2024-01-01'), :st, :sup) returning id into :inv; "
                        "  insert into cards (id_goods, ismarking) values (:g, 1) returning id into :c; "
                        "  insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, quantity, quantity_dnmr) "
                        "    values (:inv, :g, :c, 10, 10, 1) returning id into :r; "
                        "  k = 0; "
                        "  while (k < %2) do begin "
                        "    insert into in_invoices_marks (id_in_invoices_rows, sgtin, barcode, io_status) values (:r, "
                        "      '04601234567890' || lpad(:i * 10 + :k, 13, '0'), '010460123456789021' || lpad(:i * 10 + :k, 13, '0'), "
                        "      mod(:k, 3)) returning id into :m; "
                        "    insert into in_invoices_marks_io (id_in_invoices_marks, io_type, doc_type, oper_result) "
                        "      values (:m, 1, '416', 1); "
                        "    if (mod(k, 2) = 0) then insert into in_invoices_marks_io (id_in_invoices_marks, io_type, doc_type, oper_result) "
                        "      values (:m, 0, '601', 1); "
                        "    k = k + 1; end "
                        "  i = i + 1; end end")
                        .arg(kRows)
                        .arg(kMarksPerRow),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d rows, %d marks, %lld history rows filled in %.1f s\n", kRows, kRows * kMarksPerRow,
                static_cast<long long>(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_marks_io"), {}, db).toInt64()),
                seconds(t));

    const MarksQuery q = BuildIncomingMarksQuery({});
    auto bare = [&] { return BareMarksListFetch(db, q.SQL); };
    MemDataSet table;
    auto load = [&] { return LoadMarksListTable(q, table, QStringLiteral("TCheckMarksInStoragesForm")); };
    // Warm both (metadata, page cache), then time them in turn.
    const int bareRows = bare();
    load();
    t.restart();
    bare();
    const double b = seconds(t);
    t.restart();
    const int rows = load();
    const double l = seconds(t);
    std::printf("rows: %d (bare %d)\n", rows, bareRows);
    SameSides("incoming marks list rows", rows, bareRows);
    SameSides("incoming marks list rows against the marks filled", rows, kRows * kMarksPerRow);
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "incoming marks list load", l, b, l / b,
                l / b <= 2.0 ? "  within target" : "  ABOVE TARGET");
    return SidesExit();
}
