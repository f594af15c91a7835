// The contacts journal on a large base: 100,000 contacts over two years (2023-2024) for 20,000
// clients, 5,000 client contracts of 50 typical contracts, every third contact done, every
// fifth copied from an earlier one. Timed in one run against the same statement fetched bare
// through the data layer:
//   - the journal's full load of one year and of all dates through TContactsJournal (statement,
//     MemDataSet, display handlers, order) against the bare fetch; target 1.3 x;
//   - the single-row refresh of 200 contacts, against the bare single-row statement.
// The journal's rows must be the bare statement's; a difference exits 1. VEX_BENCH_SMOKE=1:
// 1,000 contacts of 200 clients, 20 refreshed (BenchSize.h).
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "ContactsJournal.h"
#include "CpuClock.h"
#include "DM.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>


// Fills a fresh database with one SQL block, then measures the journal against its own statement
// fetched bare. BuildSQL supplies the text, parameters and column names for the bare side, so both
// sides answer the same question, and the best processor time of three alternating runs counts for
// each. Two full loads come first, then a loop of single-row refreshes on a newly loaded journal.
// Row counts are compared after the timings, and the exit code is taken last, once all comparisons
// are in.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();
    // Fixes the current date so that a run does not depend on the day it is made. It lies just
    // after the data: day offsets reach 729 from 1 January 2023, which is 30 December 2024.
    dt::SetNowForTests(dt::EncodeDate(2024, 12, 31));

    CpuTimer fill;
    // Each variable ends a loop holding the last ID inserted and is moved back to the first, for
    // example m0 - 19 after 20 managers. This relies on IDs being consecutive, so nothing else may
    // insert meanwhile. Contact i then reaches its client as o0 + mod(i, clients). When mod(i, 5)
    // is 4, c still holds the ID of contact i - 1, which becomes the parent. Every fourth contact
    // gets a contract.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare m0 bigint; declare o0 bigint; declare t0 bigint; "
                        "declare k0 bigint; declare c bigint; declare ct bigint; begin "
                        "insert into contact_types (name) values ('Звонок') returning id into :ct; "
                        "insert into contact_types (name) values ('Встреча'); "
                        "while (i < 20) do begin insert into orgs (name, is_agent) values ('Менеджер ' || :i, 1) returning id into :m0; i = i + 1; end "
                        "m0 = m0 - 19; i = 0; "
                        "while (i < %1) do begin insert into orgs (name, id_manager, telephone) values ('Клиент ' || :i, :m0 + mod(:i, 20), '+7 900 ' || :i) "
                        "returning id into :o0; i = i + 1; end o0 = o0 - %1 + 1; i = 0; "
                        "while (i < 50) do begin insert into out_orgs_contract_types (name, time_start, time_end, iscommon) values ("
                        "'Тип ' || :i, '08:00', '22:00', mod(:i, 2)) returning id into :t0; i = i + 1; end t0 = t0 - 49; i = 0; "
                        "while (i < %2) do begin insert into out_orgs_contracts (id_orgs, date_doc, date_start, days_end, summary, "
                        "id_out_orgs_contract_types) values (:o0 + mod(:i * 4, %1), dateadd(mod(:i, 700) day to date '2023-01-01'), "
                        "dateadd(mod(:i, 700) day to date '2023-01-01'), 90, 3000, :t0 + mod(:i, 50)) returning id into :k0; i = i + 1; end "
                        "k0 = k0 - %2 + 1; i = 0; "
                        "while (i < %3) do begin "
                        "insert into contacts (date_doc, time_doc, id_orgs, id_manager, id_contact_types, info, id_out_orgs_contracts, id_parent) "
                        "values (dateadd(mod(:i * 7, 730) day to date '2023-01-01'), case when mod(:i, 2) = 0 then '10:30' end, "
                        ":o0 + mod(:i, %1), :m0 + mod(:i, 20), :ct + mod(:i, 2), 'Контакт ' || :i, "
                        "case when mod(:i, 4) = 0 then :k0 + mod(:i, %2) end, case when mod(:i, 5) = 4 then :c end) returning id into :c; "
                        "if (mod(i, 3) = 0) then insert into contacts_check (id, info_result) values (:c, 'выполнено'); "
                        "i = i + 1; end end")
                        .arg(BenchSize(20000, 200))
                        .arg(BenchSize(5000, 50))
                        .arg(BenchSize(100000, 1000)),
                    {}, db);
    std::printf("base: %s contacts, %s done, filled in %.1f s of processor time\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from contacts"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from contacts_check"), {}, db).toString()), fill.seconds());

    struct Period
    {
        const char *what;
        DateTime min, max;
    };
    // Zero in both bounds stands for no date limit, as the second label says.
    const Period periods[] = {{"full load, one year (2024)", dt::EncodeDate(2024, 1, 1), dt::EncodeDate(2024, 12, 31)},
                              {"full load, all dates", 0, 0}};
    for (const Period &p : periods) {
        // A new journal for each period, so no rows or filter values carry over from the previous
        // one.
        TContactsJournal journal;
        journal.Filter.Status = 0;
        journal.Filter.MinDate = p.min;
        journal.Filter.MaxDate = p.max;
        std::vector<Variant> params;
        QStringList names;
        // The first argument selects the full list, where the ID is not used and 0 is passed. The
        // call also fills params and names, which belong to this text and must be passed on
        // together with it.
        const QString sql = journal.BuildSQL(false, params, 0, &names);
        // One untimed pass of each side, so that neither timed side pays alone for first reads
        // from a cold cache.
        FetchBare(db, sql, names, params);
        journal.Load();
        double bare = 1e9, took = 1e9;
        int rowsBare = 0;
        // The sides alternate within each run, so a slow spell of the machine is less likely to
        // hit only one of them.
        for (int run = 0; run < 3; ++run) {
            CpuTimer t;
            rowsBare = FetchBare(db, sql, names, params).first;
            bare = std::min(bare, t.seconds());
            t.restart();
            journal.Load();
            took = std::min(took, t.seconds());
        }
        ReportBareRatio(p.what, took, bare, 1.3);
        // Only the row counts matter here; the zeros fill the second total on both sides.
        BenchCompareTotals(p.what, journal.TaThis.RecordCount(), 0, rowsBare, 0);
    }

    // Single-row refresh of 200 contacts in a loaded year.
    TContactsJournal journal;
    journal.Filter.Status = 0;
    journal.Filter.MinDate = dt::EncodeDate(2024, 1, 1);
    journal.Load();
    // Taken before any refresh, to show later that refreshing neither added nor removed rows.
    const int rowsAfterLoad = journal.TaThis.RecordCount();
    std::vector<qint64> ids;
    const size_t refreshed = size_t(BenchSize(200, 20));
    // The IDs are collected first because RefreshOne works on this same journal, and walking its
    // table during the refreshes would mix the two. A short table ends the loop early, so ids may
    // hold fewer than asked for.
    for (journal.TaThis.First(); !journal.TaThis.Eof() && ids.size() < refreshed; journal.TaThis.Next())
        ids.push_back(journal.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    double bare = 1e9, took = 1e9;
    int bareRefreshed = 0;
    for (int run = 0; run < 3; ++run) {
        CpuTimer t;
        // Reset in each run; otherwise three runs over 200 contacts would give 600 and fail the
        // comparison with ids.
        bareRefreshed = 0;
        for (qint64 id : ids) {
            std::vector<Variant> params;
            QStringList names;
            // With true and an ID the same builder gives the single-row form. The text is built
            // again for each contact inside the timing, so that cost is part of the bare figure.
            const QString sql = journal.BuildSQL(true, params, id, &names);
            bareRefreshed += FetchBare(db, sql, names, params).first;
        }
        bare = std::min(bare, t.seconds());
        t.restart();
        for (qint64 id : ids)
            journal.RefreshOne(id);
        took = std::min(took, t.seconds());
    }
    ReportBareRatio("single-row refresh of the contacts", took, bare, 1.3);
    // Every refreshed contact is still one row of the journal, as the bare statement finds it.
    BenchCompareTotals("single-row refresh, the rows", journal.TaThis.RecordCount(), 0, rowsAfterLoad, 0);
    // Compared with the IDs actually collected, not with the number asked for. Equal totals are
    // expected because each ID should give one row.
    BenchCompareTotals("single-row refresh, the contacts found", bareRefreshed, 0, int(ids.size()), 0);
    dt::SetNowForTests(0);
    // Called after the last comparison, so that the exit code can take all of them into account.
    return BenchReportExit();
}
