// The counterparty card on a large base: 100,000 payments of 500 counterparties, of which one
// has 3,000 payments (half bound to its 1,000 client contracts), 4,000 sales and 500 service
// participants over three years. The card for all dates and for one year (with its opening
// sums) through TCounterpartyCard and TCardSummary, against the same block fetched bare
// through the data layer in the same run; target 1.3 x. The card's rows and closing balance must
// be the bare block's; a difference exits 1. VEX_BENCH_SMOKE=1: a twentieth of the volume and
// nine other counterparties (BenchSize.h).
#include "CounterpartyCard.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Reads the timer without stopping it, so the result is the time since the last start or restart;
// 1,500,000,000 ns give 1.5.
double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Fetches every row of the block bare; the number of rows and the last row's balance.
std::pair<int, Currency> FetchBare(fb::Database *db, const TCounterpartyCard &card)
{
    // Declared before the statement, so it is destroyed after it: the statement works in this
    // scope's transaction and must not outlive it.
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(card.SQL());
    // The values are matched to the names below by position alone, so the order of the names must
    // follow that of Params(), which must hold at least three values: operator[] does not check
    // the index.
    const std::vector<Variant> params = card.Params();
    const char *names[] = {"ID_ORG", "MIN_DATE", "MAX_DATE"};
    for (int i = 0; i < 3; ++i)
        q.SetParam(QLatin1String(names[i]), params[size_t(i)]);
    q.Execute();
    // Looked up once, ahead of the loop, so that the bare time carries no search by name for each
    // row. An index outside the row makes row.at throw instead of reading past the end.
    const size_t balanceAt = size_t(q.FieldIndex(QStringLiteral("BALANCE")));
    int n = 0;
    Currency last;
    while (!q.Eof()) {
        // The whole row is taken although only the balance is used: the bare time has to include
        // fetching all the columns.
        const std::vector<Variant> row = q.Row();
        // A row with an empty balance counts as a row but leaves the last balance alone. Balances
        // of 100, empty, 250 and empty give 4 rows and 250; a block without rows gives 0 and a
        // default Currency.
        if (!row.at(balanceAt).isNullOrEmpty())
            last = row.at(balanceAt).toCurrency();
        ++n;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return {n, last};
}

} // namespace

// Fills the base, then takes each period in turn: one untimed bare fetch, three timed pairs of
// bare fetch and card, the ratio, and the comparison of rows and closing balance. The same card
// object supplies the bare side's SQL and parameters and does the timed load, so both sides ask
// for the same data.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    // Set a second time after the base and its module have been created, so that the rest of the
    // run has the Russian formats whatever that creation left in force.
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    QElapsedTimer t;
    t.start();
    // 499 other counterparties with 194 payments each (96,806), then the one counterparty.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare o integer = 0; declare i integer; declare org bigint; begin "
                        "while (o < %1) do begin "
                        "insert into orgs (name) values ('Контрагент ' || :o) returning id into :org; "
                        "i = 0; while (i < %2) do begin "
                        "insert into in_payments (id_orgs, date_doc, type_doc, summary) values (:org, "
                        "dateadd(mod(:i * 5 + :o, 1095) day to date '2022-01-01'), mod(:i, 4), 300 + mod(:i, 50)); "
                        "i = i + 1; end o = o + 1; end end")
                        .arg(BenchSize(499, 9))
                        .arg(BenchSize(194, 20)),
                    {}, db);
    // The block hands back the id of the main counterparty through suspend; without it no row
    // would come out. Payments find their contract as k0 + mod(i, contracts), which needs the
    // contract ids to be consecutive. Only even i are bound: 3,000 payments give 1,500 bindings,
    // which fall on the 500 contracts with an even offset, three on each, all from payments of
    // types 0 and 2. Dates run from 2022-01-01 over 1,095 days, the last being 2024-12-30.
    const qint64 org = uib::UIBExecSQL(QStringLiteral(
                                           "execute block returns (org bigint) as declare i integer; declare k bigint; declare p bigint; "
                                           "declare r bigint; declare j bigint; declare s bigint; declare k0 bigint; begin "
                                           "insert into orgs (name) values ('Главный клиент') returning id into :org; "
                                           "insert into doc_reasons (name, is_money_client, invoice_type) values ('Реализация', 1, 0) returning id into :r; "
                                           "i = 0; while (i < %1) do begin "
                                           "insert into out_orgs_contracts (id_orgs, date_doc, number_doc, summary, pay_deadline) values (:org, "
                                           "dateadd(mod(:i, 1095) day to date '2022-01-01'), :i + 1, 5000 + mod(:i * 37, 900), "
                                           "dateadd(mod(:i, 1095) + 30 day to date '2022-01-01')) returning id into :k; "
                                           "if (i = 0) then k0 = k; i = i + 1; end "
                                           "i = 0; while (i < %2) do begin "
                                           "insert into in_payments (id_orgs, date_doc, type_doc, summary, time_doc) values (:org, "
                                           "dateadd(mod(:i, 1095) day to date '2022-01-01'), mod(:i, 4), 2500, time '10:00') returning id into :p; "
                                           "if (mod(i, 2) = 0) then "
                                           "insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:p, :k0 + mod(:i, %1), 2000); "
                                           "i = i + 1; end "
                                           "i = 0; while (i < %3) do begin "
                                           "insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price, number_doc, pay_deadline) values (:org, "
                                           "dateadd(mod(:i, 1095) day to date '2022-01-01'), :r, 1200 + mod(:i, 300), :i, "
                                           "dateadd(mod(:i, 1095) + 20 day to date '2022-01-01')); "
                                           "i = i + 1; end "
                                           "insert into service_jobs (name) values ('Массаж') returning id into :s; "
                                           "i = 0; while (i < %4) do begin "
                                           "insert into service_job_journal (id_service_jobs, date_doc) values (:s, dateadd(mod(:i * 2, 1095) day to date '2022-01-01')) "
                                           "returning id into :j; "
                                           "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:j, :org, 700); "
                                           "i = i + 1; end "
                                           "suspend; end")
                                           .arg(BenchSize(1000, 50))
                                           .arg(BenchSize(3000, 150))
                                           .arg(BenchSize(4000, 200))
                                           .arg(BenchSize(500, 25)),
                                       {}, db)
                           .toInt64();
    // The counts are read back from the tables, so they show what was stored. At full volume the
    // fill adds 96,806 + 3,000 = 99,806 payments; in the smoke run 9 * 20 + 150 = 330.
    std::printf("base: %s payments, %s bindings, %s contracts, %s invoices, %s participants, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_payments"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_payment_joins"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_orgs_contracts"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from service_job_journal_cl"), {}, db).toString()),
                seconds(t));

    struct Period
    {
        const char *what;
        DateTime min, max;
    };
    // Zero in both dates stands for the card without date limits. The year 2023 has a filled year
    // on either side, so its opening sums have the movements of 2022 to add up.
    const Period periods[] = {{"card, all dates", 0, 0}, {"card, 2023 (opening sums)", dt::EncodeDate(2023, 1, 1), dt::EncodeDate(2023, 12, 31)}};
    for (const Period &p : periods) {
        TCounterpartyCard card;
        // The fields are set before anything reads SQL() or Params(), as the bare fetch and Open
        // both depend on them.
        card.IdOrg = org;
        card.MinDate = p.min;
        card.MaxDate = p.max;
        MemDataSet rows;
        // Untimed and its result dropped: it warms the caches, so that the first timed run does
        // not pay for cold reads.
        FetchBare(db, card);
        // Starting values far above a real run, so that the first measurement replaces them. The
        // smallest of three runs is kept because outside load can only lengthen a run.
        double bare = 1e9, took = 1e9;
        std::pair<int, Currency> result;
        TCardSummary summary;
        // Both sides run in turn within each pass, so a slow spell of the machine tends to touch
        // both and not just one.
        for (int run = 0; run < 3; ++run) {
            t.restart();
            result = FetchBare(db, card);
            bare = std::min(bare, seconds(t));
            t.restart();
            // The summary is inside the timed part, since the card is of use only with its totals;
            // the bare side reads no more than the balance from each row.
            card.Open(db, &rows);
            summary = TCardSummary::FromRows(rows);
            took = std::min(took, seconds(t));
        }
        std::printf("%s: rows %d (bare %d), closing %s (bare %s), overdue %s\n", p.what, rows.RecordCount(), result.first,
                    qPrintable(summary.Balance2().toPlainString()), qPrintable(result.second.toPlainString()),
                    qPrintable(summary.DebetDeadline.toPlainString()));
        // The verdict here is only text: 0.250 s against 0.200 s is 1.25 x and within the target,
        // 0.270 s is 1.35 x and above it.
        std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", p.what, took, bare, took / bare,
                    took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
        // Compares the state after the last run: the number of rows, and the summary's closing
        // balance with the last balance the bare fetch met. The overdue sum is printed but not
        // compared.
        BenchCompareTotals(p.what, rows.RecordCount(), summary.Balance2().toDouble(), result.first, result.second.toDouble());
    }
    return BenchReportExit();
}
