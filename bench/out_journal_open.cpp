// The outgoing journal over 50,000 invoices of 20 rows each (1,000,000 rows) drawn from 4,000 lots
// at four VAT rates (0, 10, 18, 20): the journal's query job from the filter to its completion
// handler (statement built, own attachment, result copied into memory, totals by rate and the
// document count) against the same SQL text executed and fetched by a plain statement that
// adds up the same per-rate sums, in the same run. Target 1.3 x. The first argument, when given,
// is the number of invoices (the base then holds 20 times as many rows). Every round checks that
// the journal holds the bare statement's rows in its order with the same sums and sale total.
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "JournalBench.h"
#include "OutInvoicesListQuery.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <sched.h>

namespace {
double elapsed(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    UserProgram()->SetID(1);
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    const int invoices = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    QElapsedTimer t;
    t.start();
    uib::UIBExecSQL(QStringLiteral("insert into enums (name, fvalues) values ('nds', '0;10;18;20')"), {}, db);
    // Lots at the four rates; every invoice takes five rows from one lot of each rate.
    uib::UIBExecSQL(
        QStringLiteral(
            "execute block as declare n integer = %1; declare i integer = 0; declare k integer; declare s1 bigint; declare s2 bigint; declare b bigint; "
            "declare r bigint; declare ri bigint; declare inv bigint; declare hin bigint; declare row_id bigint; declare lot bigint; "
            "declare g bigint; declare g0 bigint; declare g10 bigint; declare g18 bigint; declare g20 bigint; declare l0 bigint; declare l10 bigint; declare l18 bigint; declare l20 bigint; declare nds integer; "
            "begin "
            "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id into :s1; "
            "insert into orgs (name, is_storage) values ('Склад 2', 1) returning id into :s2; "
            "insert into orgs (name) values ('Покупатель') returning id into :b; "
            "insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id into :r; "
            "insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id into :ri; "
            "insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons) values (1, '2022-12-31', :s1, :ri) "
            "returning id into :hin; "
            "k = 0; while (k < 4) do begin "
            "nds = decode(k, 0, 0, 1, 10, 2, 18, 20); "
            "insert into goods (code, name, nds) values ('G' || :k, 'Товар ' || :k, :nds) returning id into :g; "
            "if (k = 0) then g0 = g; else if (k = 1) then g10 = g; else if (k = 2) then g18 = g; else g20 = g; "
            "k = k + 1; end "
            "while (i < :n) do begin "
            // Four new lots every 50 invoices, so that no lot carries more than 250 sales.
            "if (mod(:i, 50) = 0) then begin k = 0; while (k < 4) do begin "
            "nds = decode(k, 0, 0, 1, 10, 2, 18, 20); g = decode(k, 0, :g0, 1, :g10, 2, :g18, :g20); "
            "insert into cards (id_goods) values (:g) returning id into :lot; "
            "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
            "values (:hin, :g, :lot, 100000, 1, 10, 12.5, :nds, :nds) returning id into :row_id; "
            "update cards set id_in_invoices_rows = :row_id where id = :lot; "
            "if (k = 0) then l0 = row_id; else if (k = 1) then l10 = row_id; else if (k = 2) then l18 = row_id; else l20 = row_id; "
            "k = k + 1; end end "
            "insert into out_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, date_shipping, id_db_users, "
            "doc_status) values (:i + 1, dateadd(mod(:i, 365) day to date '2023-01-01'), '10:00', iif(mod(:i, 2) = 0, :s1, :s2), :b, "
            ":r, dateadd(mod(:i, 365) day to date '2023-01-01'), 1, 0) returning id into :inv; "
            "k = 0; while (k < 20) do begin "
            "lot = decode(mod(:k, 4), 0, :l0, 1, :l10, 2, :l18, :l20); "
            "nds = decode(mod(:k, 4), 0, 0, 1, 10, 2, 18, 20); "
            "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr, price, nds) "
            "values (:inv, :lot, 1, 1, 13, :nds); "
            "k = k + 1; end "
            "update out_invoices set doc_status = 1 where id = :inv; "
            "i = i + 1; end end")
            .arg(invoices),
        {}, db);
    std::printf("base: %s invoices, %s rows, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices_rows"), {}, db).toString()), elapsed(t));

    JournalFilter f;
    f.MinDate = dt::EncodeDate(2023, 1, 1);
    f.MaxDate = dt::EncodeDate(2023, 12, 31);
    f.OtherUsers = true;
    f.CurrentUser = 1;
    const JournalContext ctx = JournalPrepare(f.MinDate, true, TInvoiceKind::Outgoing);
    f.NDSArr = ctx.NDSArr;
    f.HeaderColumns = ctx.HeaderColumns;
    const QStringList sums = JournalBenchSums(f.NDSArr);

    MemDataSet result;
    TDBOutInvoicesListThread probe(true, enUIB);
    BuildOutInvoicesListSQL(f, probe);
    std::printf("engine idle after %.1f s\n", waitForIdleThreads());
    // Both sides on one processor: the main thread stays on the one it is on, and the journal's
    // thread, started from it, inherits that. The processors of a virtual machine can differ by
    // a tenth or more in speed, which would otherwise weigh on whichever side ran on the slower.
    const int processor = sched_getcpu();
    if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            std::printf("both sides on processor %d\n", processor);
    }

    // Every round (the first one untimed) runs the bare statement and then the journal, and both
    // must give the same rows in the same order, the same sums and the same sale total.
    int docs = 0, rows = 0;
    Currency out;
    double bareOut = 0;
    bool agree = true;
    auto check = [&](const JournalBenchFigures &bare) {
        const JournalBenchFigures ours = JournalBenchResultFigures(result, sums);
        agree = JournalBenchAgree(ours, bare, sums) && agree;
        double sale = 0;
        for (qsizetype k = 0; k < sums.size(); ++k)
            if (sums.at(k).startsWith(QLatin1String("SUMMARY_GOODS_NDS")) && sums.at(k).count(QLatin1Char('_')) == 2)
                sale += bare.sums.at(size_t(k));
        if (docs != bare.rows || std::fabs(out.toDouble() - sale) > 0.01) {
            std::printf("DIFFERENT TOTALS: journal %d documents, sale %s; bare %d rows, sale %.4f\n", docs,
                        qPrintable(out.toPlainString()), bare.rows, sale);
            agree = false;
        }
    };
    JournalBenchFigures bareFigures;
    JournalBenchBare(db, probe, sums, QStringLiteral("SUMMARY_GOODS_NDS10"), rows, bareOut, &bareFigures);
    JournalBenchRun(TInvoiceKind::Outgoing, BuildOutInvoicesListSQL, f, result, docs, out);
    check(bareFigures);
    // Wall and processor time of each side; the journal's processor time leaves out the main
    // thread, which only waits for the job's end meanwhile.
    double took = 1e9, bareTook = 1e9, cpu = 1e9, bareCpu = 1e9;
    auto threadNow = [] {
        timespec c{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c);
        return double(c.tv_sec) + c.tv_nsec / 1e9;
    };
    for (int run = 0; run < 3; ++run) {
        double c0 = cpuNow();
        t.restart();
        JournalBenchBare(db, probe, sums, QStringLiteral("SUMMARY_GOODS_NDS10"), rows, bareOut, &bareFigures);
        const double bw = elapsed(t), bc = cpuNow() - c0;
        c0 = cpuNow();
        const double m0 = threadNow();
        t.restart();
        JournalBenchRun(TInvoiceKind::Outgoing, BuildOutInvoicesListSQL, f, result, docs, out);
        const double ow = elapsed(t), waiting = threadNow() - m0, oc = cpuNow() - c0 - waiting;
        check(bareFigures);
        std::printf("round %d: bare %.3f s (processor %.3f s), journal %.3f s (processor %.3f s, waiting %.3f s), ratio %.2f x "
                    "(processor %.2f x)\n",
                    run + 1, bw, bc, ow, oc, waiting, ow / bw, oc / bc);
        bareTook = std::min(bareTook, bw);
        took = std::min(took, ow);
        bareCpu = std::min(bareCpu, bc);
        cpu = std::min(cpu, oc);
    }
    std::printf("journal: rows %d (bare %d), documents %d, sale total %s (bare, rate 10 only: %.2f)%s\n", result.RecordCount(), rows,
                docs, qPrintable(out.toPlainString()), bareOut, agree ? ", as the bare statement in every round" : "");
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "outgoing journal, one year", took, bareTook, took / bareTook,
                took / bareTook <= 1.3 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x\n", "  processor time", cpu, bareCpu, cpu / bareCpu);
    if (!agree) {
        std::printf("THE JOURNAL DIFFERS FROM THE BARE STATEMENT\n");
        return 1;
    }
    return 0;
}
