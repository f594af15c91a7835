// The marking tools on a chain-sized history.
// 1. The incoming mark-count check: 200,000 invoice rows with 500,000 marks, loaded through the
//    window's load path (its statement, the query thread with its own attachment, the in-memory
//    table) against the same statement fetched bare in the same run. Target: within 1.3 x.
// 2. The buffer of scanned marks: 10,000 scans (marks, a repeat of the previous mark every fifth
//    scan, which is skipped) through MarksBufferScan against the bare same-day look-ups and
//    inserts through prepared statements, each in a transaction of its own as the scans' are.
//    Target: within 2 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "MarksListBench.h"
#include "CheckCountMarksQuery.h"
#include "DBThread.h"
#include "DM.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MarksBuffer.h"
#include "MarksListLoad.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <cstdio>

namespace {

const int kRows = BenchSize(200000, 2000), kRowsPerInvoice = 20, kScans = BenchSize(10000, 100);

void fill(fb::Database *db)
{
    // Rows of 3 units; an even row has 3 marks (two units and a box), an odd one 2.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare st bigint; declare sup bigint; declare g bigint; "
                        "declare inv bigint; declare c bigint; declare r bigint; begin "
                        "insert into orgs (name, is_storage, mdlp_sys_id) values ('H', 1, '11111111-1111-4111-8111-111111111111') "
                        "returning id into :st; "
                        "insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S1', 1, :st, 'S1') returning id into :st; "
                        "insert into orgs (name, mdlp_sys_id) values ('SUP', '33333333-3333-4333-8333-333333333333') returning id into :sup; "
                        "insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id into :g; "
                        "while (i < %1) do begin "
                        "  if (mod(i, %2) = 0) then insert into in_invoices (number_doc, date_doc, id_storage, id_orgs) "
                        "    values (:i, dateadd(mod(:i, 300) day to date '2024-01-01'), :st, :sup) returning id into :inv; "
                        "  insert into cards (id_goods, ismarking) values (:g, 1) returning id into :c; "
                        "  insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, quantity, quantity_dnmr) "
                        "    values (:inv, :g, :c, 10, 3, 1) returning id into :r; "
                        "  insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, '04601234567890' || lpad(:i * 2, 13, '0')); "
                        "  insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, '04601234567890' || lpad(:i * 2 + 1, 13, '0')); "
                        "  if (mod(i, 2) = 0) then "
                        "    insert into in_invoices_marks (id_in_invoices_rows, boxnumber) values (:r, lpad(:i, 18, '0')); "
                        "  i = i + 1; end end")
                        .arg(kRows)
                        .arg(kRowsPerInvoice),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *name, double timed, double bare, double target)
{
    std::printf("%-32s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", name, timed, bare, timed / bare,
                timed / bare <= target ? "  within target" : "  ABOVE TARGET");
}

// The i-th scan: a full mark, every fifth one the previous mark again.
QString scanCode(int i, const char *prefix)
{
    const int n = i % 5 == 4 ? i - 1 : i;
    return QStringLiteral("010460123456789021") + QLatin1String(prefix) + QString::number(n).rightJustified(12, QLatin1Char('0'));
}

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
    std::printf("%d rows, %lld marks filled in %.1f s\n", kRows,
                static_cast<long long>(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_marks"), {}, db).toInt64()),
                seconds(t));

    // 1. The count check, every row ("Все" twice).
    CheckCountMarksFilter f;
    f.IsMarking = 0;
    f.MarksCount = 0;
    const MarksQuery q = BuildCheckCountMarksQuery(f);
    auto bare = [&] { return BareMarksListFetch(db, q.SQL); };
    MemDataSet table;
    auto load = [&] { return LoadMarksListTable(q, table, QStringLiteral("TCheckCountMarksInForm")); };
    const int bareRows = bare();
    load();
    t.restart();
    bare();
    const double b = seconds(t);
    t.restart();
    const int rows = load();
    const double l = seconds(t);
    std::printf("rows: %d (bare %d)\n", rows, bareRows);
    SameSides("mark-count check rows", rows, bareRows);
    report("mark-count check load", l, b, 1.3);

    // 2. The buffer: the scans, then the same work bare on other codes.
    MarksBufferScan scan;
    t.restart();
    for (int i = 0; i < kScans; ++i)
        scan.Scan(scanCode(i, "A"));
    const double s = seconds(t);
    const int added = scan.Added, skipped = scan.Skipped;
    t.restart();
    {
        const DateTime today = std::floor(dt::Now());
        int bareAdded = 0;
        fb::Transaction tr(nullptr, db);
        fb::Statement look(nullptr, &tr), ins(nullptr, &tr);
        look.SetSQL(QStringLiteral("select id from marks_buffer where regdt_created>=:regdt and barcode  = :BC"));
        ins.SetSQL(QStringLiteral("insert into marks_buffer (barcode,sgtin) values (:barcode,:sgtin) returning(id)"));
        for (int i = 0; i < kScans; ++i) {
            const QString code = scanCode(i, "B");
            tr.StartTransaction();
            look.SetParam(QStringLiteral("REGDT"), Variant::fromDateTime(today));
            look.SetParam(QStringLiteral("BC"), Variant(code));
            look.Execute();
            const bool found = look.HasRow() && !look.Eof();
            look.Close(fb::EndAction::StayIn);
            if (!found) {
                ins.SetParam(QStringLiteral("BARCODE"), Variant(code));
                ins.SetParam(QStringLiteral("SGTIN"), Variant(code.mid(2, 14) + code.mid(18, 13)));
                ins.Execute();
                ++bareAdded;
            }
            tr.Commit();
        }
        std::printf("scans: added %d, skipped %d (bare added %d, prepared %d + %d times)\n", added, skipped, bareAdded,
                    look.PrepareCount(), ins.PrepareCount());
        SameSides("buffer scans added", added, bareAdded);
        SameSides("buffer scans skipped", skipped, kScans - bareAdded);
    }
    report("buffer scans", s, seconds(t), 2.0);
    return SidesExit();
}
