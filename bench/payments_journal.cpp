// The payment register and the automatic binding on a large base: 100,000 incoming payments of
// 500 counterparties over three years with 150,000 bindings to 20,000 client contracts and
// 10,000 service participants. Timed in one run against the bare statements fetched through
// the data layer:
//   - the register's full load of one year and of everything through TPaymentJournal
//     (statement, dataset, totals) against the same statement fetched bare; target 1.3 x;
//   - SummaryJoin of one payment of a counterparty with 2,000 open contracts against its
//     statements run bare (the payment, its bound sum, the open documents and the inserts);
//     target 1.5 x. Both are rolled back after each run.
// The register's rows and total and the bindings made must be the bare side's; a difference
// exits 1. VEX_BENCH_SMOKE=1: 3 counterparties and 100 open contracts (BenchSize.h).
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "PaymentJournal.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "Schema.h"
#include "SummaryJoinUnit.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

// Three stages share one base: the fill, the register over two periods, and the binding of one
// payment. The last stage adds its own counterparty after the register has been measured, so those
// rows do not enter the register's totals.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    QElapsedTimer t;
    t.start();
    // 500 counterparties, 40 contracts and 20 participants each, 200 payments each over
    // 2022-2024 with one binding, every second one with a second binding.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare o integer = 0; declare i integer; declare org bigint; declare k bigint; "
                        "declare j bigint; declare c bigint; declare p bigint; declare c0 bigint; declare k0 bigint; begin "
                        "while (o < %1) do begin "
                        "insert into orgs (name) values ('Контрагент ' || :o) returning id into :org; "
                        "i = 0; while (i < 40) do begin "
                        "insert into out_orgs_contracts (id_orgs, date_doc, number_doc, summary) values (:org, "
                        "dateadd(:i * 27 day to date '2022-01-01'), :i + 1, 5000 + mod(:i * 37, 900)) returning id into :k; "
                        "if (i = 0) then k0 = k; i = i + 1; end "
                        "insert into service_jobs (name) values ('Услуга ' || :o) returning id into :j; "
                        "i = 0; while (i < 20) do begin "
                        "insert into service_job_journal (id_service_jobs, date_doc) values (:j, dateadd(:i * 50 day to date '2022-01-05')) "
                        "returning id into :c; "
                        "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:c, :org, 700) returning id into :c; "
                        "if (i = 0) then c0 = c; i = i + 1; end "
                        "i = 0; while (i < 200) do begin "
                        "insert into in_payments (id_orgs, date_doc, type_doc, number_doc, summary) values (:org, "
                        "dateadd(mod(:i * 5 + :o, 1095) day to date '2022-01-01'), mod(:i, 4), :i, 300 + mod(:i, 50)) returning id into :p; "
                        "insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:p, :k0 + mod(:i, 40), 200); "
                        "if (mod(i, 2) = 0) then "
                        "insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :c0 + mod(:i, 20), 100); "
                        "i = i + 1; end "
                        "o = o + 1; end end")
                        .arg(BenchSize(500, 3)),
                    {}, db);
    // The counts are read back from the base, which checks the fill. At full size they should be
    // 500 x 200 = 100,000 payments, 500 x (200 + 100) = 150,000 bindings, 500 x 40 = 20,000
    // contracts and 500 x 20 = 10,000 participants. Bindings find their contract as the
    // counterparty's first id plus mod(i, 40), so the ids of one counterparty's contracts must be
    // consecutive.
    std::printf("base: %s payments, %s bindings, %s contracts, %s participants, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_payments"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_payment_joins"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_orgs_contracts"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from service_job_journal_cl"), {}, db).toString()),
                seconds(t));

    // The register: one year and everything.
    struct Period
    {
        const char *what;
        DateTime min, max;
    };
    // Payment i of counterparty o falls mod(i * 5 + o, 1095) days after 1 January 2022, so the
    // year 2023 takes offsets 365 to 729. For o = 0 these are payments 73 to 145, that is 73 of
    // 200, or roughly a third of the register. The second period leaves both dates at 0 to ask for
    // all of it.
    const Period periods[] = {{"register, one year", dt::EncodeDate(2023, 1, 1), dt::EncodeDate(2023, 12, 31)},
                              {"register, everything", 0, 0}};
    for (const Period &p : periods) {
        TPaymentJournal journal(true);
        journal.MinDate = p.min;
        journal.MaxDate = p.max;
        std::vector<Variant> params;
        QStringList names;
        // The period must be set before this call, because the text and its parameters are built
        // from it. Taking the statement from the journal itself keeps the bare side on the same
        // query when the register's SQL changes.
        const QString sql = journal.BuildSQL(0, params, &names);
        // One untimed run of each side warms the pages, so neither pays for the first read in the
        // loop below.
        FetchBare(db, sql, names, params, QStringLiteral("SUMMARY"));
        journal.Open(true, 0);
        double bare = 1e9, took = 1e9;
        // Number of rows fetched and the sum of their SUMMARY column.
        std::pair<int, Currency> result;
        for (int run = 0; run < 3; ++run) {
            t.restart();
            result = FetchBare(db, sql, names, params, QStringLiteral("SUMMARY"));
            bare = std::min(bare, seconds(t));
            t.restart();
            // The same journal is opened again and again. The final comparison with a single bare
            // fetch would show it if rows or totals piled up between openings.
            journal.Open(true, 0);
            took = std::min(took, seconds(t));
        }
        // This total is printed for information only; it takes no part in the comparison.
        std::printf("%s: bad %s\n", p.what, qPrintable(journal.SummaryBad.toPlainString()));
        ReportBareRatio(p.what, took, bare, 1.3);
        BenchCompareTotals(p.what, journal.CDS.RecordCount(), journal.Summary.toDouble(), result.first, result.second.toDouble());
    }

    // SummaryJoin: one payment of a counterparty with 2,000 open contracts of 100 each; the
    // payment of 150,000 binds 1,500 of them.
    const int openContracts = BenchSize(2000, 100);
    // A fresh counterparty has no documents but the contracts inserted next, so the number of
    // bindings to expect is known exactly.
    const qint64 z = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('Z') returning id"), {}, db).toInt64();
    // Each contract gets its own day, which gives the open documents one definite order by date.
    // The counterparty travels as a block parameter, while the row count is written into the text.
    uib::UIBExecSQL(QStringLiteral("execute block (z bigint = :z) as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into out_orgs_contracts (id_orgs, date_doc, number_doc, summary) values (:z, "
                                   "dateadd(:i day to date '2020-01-01'), :i, 100); i = i + 1; end end")
                        .arg(openContracts),
                    {z}, db);
    // The payment is 75 per contract against contracts of 100, so it covers three quarters of them
    // whatever the size: with 100 contracts it is 7,500 and binds 75. Some documents stay open, so
    // the loop ends on the money and not on the list.
    const qint64 pay = uib::UIBExecSQL(QStringLiteral("insert into in_payments (id_orgs, date_doc, type_doc, summary) values (:z, "
                                                      "date '2024-06-01', 0, :s) returning id"),
                                       {z, Variant(double(openContracts) * 75)}, db)
                           .toInt64();
    // Open documents are contracts (type 2) and service participants without a contract (type 3)
    // whose amount exceeds what is already bound. The coalesce matters: the sum over no bindings
    // is null, and comparing with null would drop exactly the documents nobody has paid yet.
    // Sorting by date and then id pays the oldest first, with a fixed order within a day.
    const QString openSql = QStringLiteral(
        "select date_doc, id, type_doc, summary_doc, summary_pay, summary_doc - summary_pay as summary_balance from ("
        " select c.date_doc, c.id, cast(2 as smallint) as type_doc, c.summary as summary_doc,"
        " coalesce((select sum(j.summary) from in_payment_joins j where j.id_out_orgs_contracts = c.id), 0) as summary_pay"
        " from out_orgs_contracts c where c.id_orgs = :id_org and c.summary>0"
        " union all"
        " select a.date_doc, b.id, cast(3 as smallint), b.summary,"
        " coalesce((select sum(j.summary) from in_payment_joins j where j.id_service_job_journal_cl = b.id), 0)"
        " from service_job_journal a join service_job_journal_cl b on a.id = b.id_service_job_journal"
        " where b.id_out_orgs_contracts is null and b.id_orgs = :id_org and a.cancelled_dt is null and b.summary>0"
        ") where summary_doc>summary_pay order by 1,2");
    // Does the binding by hand: reads the payment, subtracts what is already bound, then walks the
    // open documents and inserts a binding for each until the money runs out. Returns the number
    // of inserts.
    auto bareJoin = [&] {
        fb::WorkScope scope(db, true);
        fb::Transaction *tr = scope.transaction();
        // Declared after the scope, so the statements are destroyed before it ends the transaction
        // they run in.
        fb::Statement head(nullptr, tr), sum(nullptr, tr), open(nullptr, tr), ins(nullptr, tr);
        head.SetSQL(QStringLiteral("select summary, id_orgs from in_payments where id = :ID"));
        head.SetParam(QStringLiteral("ID"), Variant(pay));
        head.Execute();
        Currency rest = head.Value(QStringLiteral("SUMMARY")).toCurrency();
        const Variant org = head.Value(QStringLiteral("ID_ORGS"));
        // StayIn closes the result but leaves the transaction running, since the following
        // statements work in the same one.
        head.Close(fb::EndAction::StayIn);
        sum.SetSQL(QStringLiteral("select sum(summary) from in_payment_joins where id_in_payments = :ID"));
        sum.SetParam(QStringLiteral("ID"), Variant(pay));
        sum.Execute();
        const Variant bound = sum.Row().at(0);
        // A sum over no rows still returns one row, holding null. That is the case here, as each
        // run's bindings are rolled back, so the whole payment remains to be spread.
        if (!bound.isNullOrEmpty())
            rest -= bound.toCurrency();
        sum.Close(fb::EndAction::StayIn);
        open.SetSQL(openSql);
        open.SetParam(QStringLiteral("id_org"), org);
        open.Execute();
        ins.SetSQL(QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:ID, :DOC, :SUMMARY)"));
        int n = 0;
        // Stops at whichever ends first, the documents or the money; Currency() is zero.
        while (!open.Eof() && rest > Currency()) {
            const Currency bal = open.Value(QStringLiteral("SUMMARY_BALANCE")).toCurrency();
            // The last document may be covered in part: with 50 left and a balance of 100, 50 is
            // bound and the rest drops to zero. Here the amounts divide evenly, and 150,000 at 100
            // each gives 1,500 inserts.
            const Currency part = std::min(bal, rest);
            ins.SetParam(QStringLiteral("ID"), Variant(pay));
            ins.SetParam(QStringLiteral("DOC"), open.Value(QStringLiteral("ID")));
            ins.SetParam(QStringLiteral("SUMMARY"), Variant(part));
            ins.Execute();
            rest -= part;
            ++n;
            open.Next();
        }
        open.Close(fb::EndAction::StayIn);
        return n; // the scope rolls the inserts back
    };
    // Runs SummaryJoin in a transaction of its own. The bindings are never committed, so they have
    // to be counted through that same transaction and before the rollback. Creating the
    // transaction and the count query both fall within the time measured for this side.
    auto routine = [&] {
        std::unique_ptr<fb::Transaction> tr(dm.CreateFibTransaction(nullptr, true, false));
        tr->StartTransaction();
        SummaryJoin(true, pay, tr.get());
        const int n = fb::QueryValue(tr.get(), QStringLiteral("select count(*) from in_payment_joins where id_in_payments = :p"), {Variant(pay)})
                          .toInt();
        // Without the rollback the next run would find the payment already bound and the contracts
        // paid.
        tr->Rollback();
        return n;
    };
    // An untimed run of each side first, as with the register.
    bareJoin();
    routine();
    double bare = 1e9, took = 1e9;
    int nBare = 0, n = 0;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        nBare = bareJoin();
        bare = std::min(bare, seconds(t));
        t.restart();
        n = routine();
        took = std::min(took, seconds(t));
    }
    std::printf("SummaryJoin: %d bindings (bare %d) of %d open contracts\n", n, nBare, openContracts);
    ReportBareRatio("SummaryJoin of one payment", took, bare, 1.5);
    // Only the number of bindings is compared; the zeros fill the places of the totals.
    BenchCompareTotals("SummaryJoin, the bindings", n, 0, nBare, 0);
    return BenchReportExit();
}
