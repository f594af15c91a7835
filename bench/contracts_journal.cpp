// The client contracts journal on a large base: 20,000 contracts of 8,000 clients, 30,000
// payment bindings, 3,000 freezes and 50,000 finished visits. Timed in one run, in processor
// time, against the same statements fetched bare through the data layer:
//   - the journal's full load (statement, query thread with the per-row totals, MemDataSet);
//   - the chooser's list of one busy client (120 contracts).
// Target 1.3 x for both. The rows and total of each must be the bare statement's; a difference
// exits 1. VEX_BENCH_SMOKE=1: 300 contracts of 80 clients (BenchSize.h), the busy client keeping
// its 120.
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "ContractsOutJournal.h"
#include "CpuClock.h"
#include "DM.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

// Fills the base with one SQL block and then measures two loads, each in its own scope: the whole
// journal, and the chooser narrowed to one client. In both, the object under test supplies the
// statement and parameters that are also fetched bare, so the two sides read the same rows. An
// untimed bare fetch goes first, then the sides alternate and the best time of each is kept. The
// rows and totals compared at the end are those of the last run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    // The block below keeps the last id of each kind and steps back to the first: with 8,000
    // clients and a last id of 8,020, o0 becomes 21. It therefore needs consecutive ids. The first
    // client gets contracts 0 to 119 and, through mod(i, 8000), also 8,000 and 16,000. The factors
    // 7 and 13 share no divisor with 20,000 or 300, so bindings and freezes spread over the
    // contracts without early repeats; a new volume should keep that.
    CpuTimer fill;
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare o0 bigint; declare t0 bigint; declare k0 bigint; declare p bigint; "
                        "begin "
                        "while (i < 20) do begin insert into out_orgs_contract_types (name, max_sleep_days) values ('Тип ' || :i, 30) "
                        "returning id into :t0; i = i + 1; end t0 = t0 - 19; i = 0; "
                        "while (i < %1) do begin insert into orgs (name) values ('Клиент ' || :i) returning id into :o0; i = i + 1; end "
                        "o0 = o0 - %1 + 1; i = 0; "
                        "while (i < %2) do begin insert into out_orgs_contracts (id_orgs, date_doc, number_doc, date_start, days_end, "
                        "summary, visitors_count, pay_deadline, id_out_orgs_contract_types, mdlp_contract_type) values ("
                        "case when :i < 120 then :o0 else :o0 + mod(:i, %1) end, dateadd(-mod(:i, 700) day to current_date), :i, "
                        "dateadd(-mod(:i, 700) day to current_date), 365, 3000 + mod(:i, 7) * 100, "
                        "case when mod(:i, 3) = 0 then 30 end, case when mod(:i, 2) = 0 then dateadd(-mod(:i, 40) day to current_date) end, "
                        ":t0 + mod(:i, 20), case when mod(:i, 4) = 0 then 1 + mod(:i, 8) end) returning id into :k0; i = i + 1; end "
                        "k0 = k0 - %2 + 1; i = 0; "
                        "while (i < %3) do begin insert into in_payments (id_orgs, summary, date_doc, type_doc) values ("
                        ":o0 + mod(:i, %1), 500, current_date, 0) returning id into :p; "
                        "insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:p, :k0 + mod(:i * 7, %2), 500); "
                        "i = i + 1; end i = 0; "
                        "while (i < %4) do begin insert into out_orgs_contracts_sleep (id_out_orgs_contracts, date_start, days) values ("
                        ":k0 + mod(:i * 13, %2), dateadd(-mod(:i, 300) day to current_date), 1 + mod(:i, 14)); i = i + 1; end i = 0; "
                        "while (i < %5) do begin insert into visitors (id_orgs, dt_start, dt_end) values (:o0 + mod(:i, %1), "
                        "dateadd(-mod(:i, 600) day to cast(current_date as timestamp)), "
                        "dateadd(2 hour to dateadd(-mod(:i, 600) day to cast(current_date as timestamp)))); i = i + 1; end "
                        "end")
                        .arg(BenchSize(8000, 80))
                        .arg(BenchSize(20000, 300))
                        .arg(BenchSize(30000, 300))
                        .arg(BenchSize(3000, 30))
                        .arg(BenchSize(50000, 500)),
                    {}, db);
    // Counted from the tables after the fill, so a changed volume or a loop that ran short shows
    // up here before the timings.
    std::printf("base: %s contracts, %s bindings, %s freezes, %s visits, filled in %.1f s of processor time\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_orgs_contracts"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_payment_joins"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_orgs_contracts_sleep"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from visitors"), {}, db).toString()), fill.seconds());

    {
        TContractsOutJournal journal;
        // No filter is set on the journal, so its statement and the load below both work with the
        // filter it starts with.
        const TContractsOutStatement st = journal.Statement();
        // The journal's text goes through WithID before it is fetched bare, while the chooser's
        // further down is used as it stands. The same text serves the warm-up and the timed runs.
        const QString sql = TContractsOutQuery::WithID(st.SQL, 0);
        // Warm-up without a sum field; its result is dropped and its time is not taken.
        FetchBare(db, sql, st.Names, st.Params);
        double bare = 1e9, took = 1e9;
        std::pair<int, Currency> fetched;
        for (int run = 0; run < 3; ++run) {
            CpuTimer t;
            // Naming SUMMARY makes the helper add up that column as well, which gives the bare
            // total to hold against the journal's own.
            fetched = FetchBare(db, sql, st.Names, st.Params, QStringLiteral("SUMMARY"));
            bare = std::min(bare, t.seconds());
            t.restart();
            // Called three times on one object, so each load has to replace the rows and totals of
            // the one before; otherwise the comparison below would fail.
            journal.Load();
            took = std::min(took, t.seconds());
        }
        ReportBareRatio("full load of the journal", took, bare, 1.3);
        // Checks the row count and the sum together: equal counts alone would not show a wrong
        // amount, nor equal sums a lost row with a zero sum.
        BenchCompareTotals("full load of the journal", journal.List.RecordCount(), journal.Totals.Summary.toDouble(), fetched.first,
                           fetched.second.toDouble());
    }
    {
        TContractChooser chooser;
        // The name has to stay in step with the fill, which calls its first client by it and gives
        // that client the 120 extra contracts. With another name the chooser would no longer be
        // measured on the busy client.
        chooser.Filter.OrgID = uib::UIBQueryValueDB(QStringLiteral("select min(id) from orgs where name = 'Клиент 0'"), {}, db).toInt64();
        // Taken after the filter is set, so that the text and parameters already carry the client.
        const TContractsOutStatement st = chooser.Statement();
        FetchBare(db, st.SQL, st.Names, st.Params);
        double bare = 1e9, took = 1e9;
        int rows = 0;
        // Five runs instead of three: a list of little more than a hundred rows is quick to load,
        // and the best of more runs is steadier for such short times.
        for (int run = 0; run < 5; ++run) {
            CpuTimer t;
            rows = FetchBare(db, st.SQL, st.Names, st.Params).first;
            bare = std::min(bare, t.seconds());
            t.restart();
            chooser.Load();
            took = std::min(took, t.seconds());
        }
        ReportBareRatio("chooser list of one busy client", took, bare, 1.3);
        // Zero is passed as the total on both sides, so only the number of rows is checked here.
        BenchCompareTotals("chooser list of one busy client", chooser.List.RecordCount(), 0, rows, 0);
    }
    return BenchReportExit();
}
