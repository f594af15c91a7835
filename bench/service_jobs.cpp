// Service jobs and visits on a large base: 30,000 jobs over 2023-2024 with 120,000 participants,
// 300 weekly templates of 50 services, 200,000 finished visits and 40,000 contracts of 20,000
// clients ("--no-generator" leaves the generator out). Timed in one
// run against the same statements fetched bare through the data layer (target 1.3 x):
//   - the service-job journal's full load of a month and of a year, and the visit journal's load
//     of a year, as their windows run them: a query thread with its own attachment fills the
//     list, then the completing step (AfterLoad); the bare side attaches anew for the same
//     statement as well;
//   - both sales statements for a year by service and client (their threads into a MemDataSet);
//   - the generator over three months against the same existence queries and inserts run bare
//     over other three months; the two alternate three times over fresh periods and the best
//     of each counts, so that neither pays alone for the engine's work left over from the fill.
// The rows of each load and the jobs generated must be the bare side's; a difference exits 1.
// VEX_BENCH_SMOKE=1: a hundredth of the base, its jobs spread over both years, and a template a
// weekday (BenchSize.h).
#include "BareFetch.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DBThread.h"
#include "DM.h"
#include "FormatSettings.h"
#include "OutSummaryServiceJobsDBThread.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ServiceJobGenerator.h"
#include "ServiceJobJournal.h"
#include "UibHelpers.h"
#include "Visitors.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    CpuTimer fill;
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare o0 bigint; declare s0 bigint; declare j bigint; begin "
                        "while (i < %4) do begin insert into orgs (name) values ('Клиент ' || :i) returning id into :o0; i = i + 1; end "
                        "o0 = o0 - %4 + 1; i = 0; "
                        "while (i < 50) do begin insert into service_jobs (name, price, isdisabled) values ('Услуга ' || :i, 500, 0) "
                        "returning id into :s0; i = i + 1; end s0 = s0 - 49; i = 0; "
                        "while (i < %5) do begin insert into service_job_tmpl (id_service_jobs, week_day, time_start, duration, auto_journal) "
                        "values (:s0 + mod(:i, 50), mod(:i, 7) + 1, '10:00', 60, 1); i = i + 1; end i = 0; "
                        "while (i < %1) do begin insert into service_job_journal (id_service_jobs, date_doc, time_start, time_end) values "
                        "(:s0 + mod(:i, 50), dateadd(mod(:i * %6, 730) day to date '2023-01-01'), '10:00', '11:00') returning id into :j; "
                        "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:j, :o0 + mod(:i * 4, %4), 500); "
                        "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:j, :o0 + mod(:i * 4 + 1, %4), 500); "
                        "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:j, :o0 + mod(:i * 4 + 2, %4), 500); "
                        "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:j, :o0 + mod(:i * 4 + 3, %4), 500); "
                        "i = i + 1; end i = 0; "
                        "while (i < %2) do begin insert into visitors (id_orgs, dt_start, dt_end) values (:o0 + mod(:i, %4), "
                        "dateadd(mod(:i, 730) day to timestamp '2023-01-01 09:00'), dateadd(mod(:i, 730) day to timestamp '2023-01-01 11:00')); "
                        "i = i + 1; end i = 0; "
                        "while (i < %3) do begin insert into out_orgs_contracts (id_orgs, date_doc, summary) values (:o0 + mod(:i, %4), "
                        "dateadd(mod(:i, 730) day to date '2023-01-01'), 3000); i = i + 1; end end")
                        .arg(BenchSize(30000, 300))
                        .arg(BenchSize(200000, 2000))
                        .arg(BenchSize(40000, 400))
                        .arg(BenchSize(20000, 200))
                        .arg(BenchSize(300, 7))
                        .arg(BenchSize(1, 7)),
                    {}, db);
    std::printf("base: %s jobs, %s participants, %s visits, filled in %.1f s of processor time\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from service_job_journal"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from service_job_journal_cl"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from visitors"), {}, db).toString()), fill.seconds());

    // The bare yardstick of a background load: an attachment of its own, the statement, detached.
    auto bareOwnAttachment = [&](const QString &sql, const QStringList &names, const std::vector<Variant> &params) {
        fb::Database own;
        own.DatabaseName = base.Path();
        own.Attach();
        const int rows = FetchBare(&own, sql, names, params).first;
        own.Detach();
        return rows;
    };
    // A window's load: the query thread into the list, run to its end, then the completing step.
    auto threadLoad = [&](MemDataSet &list, const QString &sql, const QStringList &names, const std::vector<Variant> &params,
                          const std::function<void()> &after) {
        list.Close();
        list.ClearFields();
        auto *t = new TDBThread(true, enUIB);
        t->DisconnectAfterExecute = true;
        t->SetReturnData(&list);
        t->SQLText = sql;
        for (int i = 0; i < names.size(); ++i)
            t->SetParam(names[i], params[size_t(i)]);
        bool ended = false;
        t->OnTerminate = [&ended](TDBThread *) { ended = true; };
        t->start();
        WaitProcessingEvents([&] { return !ended; });
        after();
    };
    auto timeBoth = [&](const char *what, MemDataSet &list, const QString &sql, const QStringList &names,
                        const std::vector<Variant> &params, const std::function<void()> &after) {
        bareOwnAttachment(sql, names, params);
        threadLoad(list, sql, names, params, after);
        double bare = 1e9, took = 1e9;
        int rowsBare = 0;
        for (int run = 0; run < 3; ++run) {
            CpuTimer t;
            rowsBare = bareOwnAttachment(sql, names, params);
            bare = std::min(bare, t.seconds());
            t.restart();
            threadLoad(list, sql, names, params, after);
            took = std::min(took, t.seconds());
        }
        ReportBareRatio(what, took, bare, 1.3);
        BenchCompareTotals(what, list.RecordCount(), 0, rowsBare, 0);
    };

    struct Period
    {
        const char *what;
        DateTime min, max;
    };
    const Period periods[] = {{"journal, one month", dt::EncodeDate(2024, 3, 1), dt::EncodeDate(2024, 3, 31)},
                              {"journal, one year", dt::EncodeDate(2024, 1, 1), dt::EncodeDate(2024, 12, 31)}};
    for (const Period &p : periods) {
        TServiceJobJournal journal;
        journal.Filter.Status = 0;
        journal.Filter.MinDate = p.min;
        journal.Filter.MaxDate = p.max;
        std::vector<Variant> params;
        QStringList names;
        const QString sql = journal.FullLoadSQL(params, names);
        timeBoth(p.what, journal.TaThis, sql, names, params, [&] { journal.AfterLoad(0); });
    }

    {
        TVisitJournal vj;
        vj.Filter.MinDate = dt::EncodeDate(2024, 1, 1);
        vj.Filter.MaxDate = dt::EncodeDate(2024, 12, 31);
        std::vector<Variant> params;
        QStringList names;
        const QString sql = vj.BuildSQL(params, &names);
        timeBoth("visit journal, one year", vj.CDS, sql, names, params, [&] { vj.AfterLoad(0); });
    }

    {
        // Both statements for a year, by service and by client.
        for (const TOutSummaryClubKind kind : {TOutSummaryClubKind::ServiceJobs, TOutSummaryClubKind::OutOrgsContracts}) {
            const char *what = kind == TOutSummaryClubKind::ServiceJobs ? "services statement, one year" : "contracts statement, one year";
            TOutSummaryClubQuery q;
            q.Kind = kind;
            q.MinDate = dt::EncodeDate(2024, 1, 1);
            q.MaxDate = dt::EncodeDate(2024, 12, 31);
            q.Details = {true, false, false, true, false, false};
            MemDataSet result;
            double bare = 1e9, took = 1e9, total = 0;
            int rowsBare = 0;
            for (int run = 0; run < 3; ++run) {
                auto *t = kind == TOutSummaryClubKind::ServiceJobs ? new TOutSummaryServiceJobsDBThread : new TOutSummaryOutOrgsContractTypesDBThread;
                BuildOutSummaryClubSQL(q, *t);
                const QString sql = t->SQLText;
                const QStringList names{QStringLiteral("p_mindate"), QStringLiteral("p_maxdate")};
                const std::vector<Variant> params{t->GetParam(names[0]), t->GetParam(names[1])};
                CpuTimer c;
                rowsBare = FetchBare(db, sql, names, params).first;
                bare = std::min(bare, c.seconds());
                t->SetReturnData(&result);
                c.restart();
                t->start();
                t->wait();
                took = std::min(took, c.seconds());
                total = t->ReturnDblValue;
                QCoreApplication::processEvents(); // the thread's end and its deletion
            }
            std::printf("%s: total %.0f\n", what, total);
            ReportBareRatio(what, took, bare, 1.3);
            BenchCompareTotals(what, result.RecordCount(), 0, rowsBare, 0);
        }
    }

    if (argc > 1 && QByteArray(argv[1]) == "--no-generator")
        return BenchReportExit();
    // The generator and the bare statements, alternating over fresh three-month periods.
    MemDataSet tmpl;
    dm.ReadQuery(&tmpl, QStringLiteral("select b.id, b.id_service_jobs, b.week_day, b.time_start from service_job_tmpl b"));
    auto bareRun = [&](DateTime from, DateTime to) {
        int bareAdded = 0;
        for (DateTime d = from; d <= to; d += 1) {
            const int w = (dt::DayOfWeek(d) + 5) % 7 + 1;
            for (tmpl.First(); !tmpl.Eof(); tmpl.Next()) {
                if (tmpl.FieldByName(QStringLiteral("WEEK_DAY"))->AsInteger() != w)
                    continue;
                const Variant tid = tmpl.FieldByName(QStringLiteral("ID"))->Value();
                if (!uib::UIBQueryValueDB(QStringLiteral("select ID from SERVICE_JOB_JOURNAL where DATE_DOC=:d and ID_SERVICE_JOB_TMPL = :t"),
                                          {Variant::fromDateTime(d), tid}, db)
                         .isNullOrEmpty())
                    continue;
                uib::UIBExecSQL(QStringLiteral("insert into service_job_journal (ID_SERVICE_JOBS,ID_SERVICE_JOB_TMPL,DATE_DOC,TIME_START,TIME_END,INFO)"
                                               " values (:s,:t,:d,:ts,:te,'+') returning (ID)"),
                                {tmpl.FieldByName(QStringLiteral("ID_SERVICE_JOBS"))->Value(), tid, Variant::fromDateTime(d),
                                 tmpl.FieldByName(QStringLiteral("TIME_START"))->Value(), tmpl.FieldByName(QStringLiteral("TIME_START"))->Value()},
                                db);
                ++bareAdded;
            }
        }
        return bareAdded;
    };
    double took = 1e9, bare = 1e9;
    int added = 0, bareAdded = 0;
    for (int run = 0; run < 3; ++run) {
        const DateTime ours = dt::EncodeDate(2025 + run, 1, 5), theirs = dt::EncodeDate(2025 + run, 6, 1);
        CpuTimer t;
        added = RunServiceJobGeneration(ours, ours + 90).Added;
        took = std::min(took, t.seconds());
        t.restart();
        bareAdded = bareRun(theirs, theirs + 90);
        bare = std::min(bare, t.seconds());
    }
    ReportBareRatio("generator, three months", took, bare, 1.3);
    // Both periods are thirteen whole weeks: every template makes thirteen jobs in each.
    BenchCompareTotals("generator, three months: the jobs", added, 0, bareAdded, 0);
    return BenchReportExit();
}
