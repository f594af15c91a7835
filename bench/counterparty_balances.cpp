// The counterparty balances, turnover and check of bindings on a large base: 3,000
// counterparties, 100,000 payments, 150,000 bindings, 20,000 contracts, 60,000 invoices and
// 30,000 service participants over three years and five storages. The balances at a date (with
// and without storages), the turnover for a year and the check of bindings over all payments,
// each through its builder into a MemDataSet with its totals, against the same statement
// fetched bare through the data layer in the same run; target 1.3 x. The rows and totals must be
// the bare statement's; a difference exits 1. VEX_BENCH_SMOKE=1: 30 counterparties (BenchSize.h).
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CheckPayTovar.h"
#include "DM.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MoneyOrgBalances.h"
#include "MoneyOrgOborot.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The statement's own names only, in their order (the bare fetch binds by name).
std::pair<int, Currency> Bare(fb::Database *db, const TLedgerQuery &q, const QString &sumField)
{
    // Names and values grow together, one pair for each distinct parameter. A parameter that
    // occurs twice in the text is thus bound once, and the pairs stay aligned by position.
    QStringList names;
    std::vector<Variant> values;
    for (const QString &n : fb::ParseNamedParams(q.SQL).Distinct) {
        names << n;
        values.push_back(q.Get(n));
    }
    return FetchBare(db, q.SQL, names, values, sumField);
}

// The model's total, and its rows when it keeps them in a dataset (rows), checked against the
// bare fetch's.
void Measure(const char *what, fb::Database *db, const TLedgerQuery &q, const QString &sumField, const std::function<Currency()> &model,
             const MemDataSet *rows = nullptr)
{
    // Both minima start far above a real run, so the first pass replaces them.
    double bare = 1e9, took = 1e9;
    std::pair<int, Currency> result;
    Currency total;
    // Warms the caches before the first timed pass; its result is not used.
    Bare(db, q, sumField);
    // Bare fetch and model alternate, so that a slow spell of the machine tends to touch both.
    // Each keeps its best time of three, while result and total end up holding the values of the
    // last pass.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        result = Bare(db, q, sumField);
        bare = std::min(bare, seconds(t));
        t.restart();
        // The callback does the load and the totals in one go, and both are timed. It runs three
        // times on the same objects, so it must give the same answer on each call and not add to
        // the previous one.
        total = model();
        took = std::min(took, seconds(t));
    }
    std::printf("%s: rows %d, total %s (bare %s)\n", what, result.first, qPrintable(total.toPlainString()),
                qPrintable(result.second.toPlainString()));
    ReportBareRatio(what, took, bare, 1.3);
    // Without a dataset the bare row count is compared with itself, so that only the total is
    // tested; with one, the rows left by the last pass are counted too.
    BenchCompareTotals(what, rows ? rows->RecordCount() : result.first, total.toDouble(), result.first, result.second.toDouble());
}

} // namespace

// After the fill, each report gets its own scope with its input, its dataset where it has one, and
// a callback that loads it and returns the total. Measure receives the report's statement, the
// column to add up bare and that callback, and does the timing and comparison. Inputs are set
// before the statement is asked for, because the bare side reads its parameters from it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    QElapsedTimer t;
    // In the fill the contracts of a step are inserted before its payments, so ck, cl and kin hold
    // an id when a binding needs it. They keep the latest id: with three contracts, payments 2 to
    // 19 all bind to the third, 18 * 400 = 7,200. An incoming payment of 900 is bound in full as
    // 400 + 500; an outgoing one of 700 keeps 50 free when bound, and those from step 30 on have
    // no binding.
    t.start();
    // Counterparties 1..3000 after five storages; per counterparty 3 client and 3 supplier
    // contracts (the first 1,000 hold 4 of each), 10 sales and 10 purchases, 10
    // participants, 20 incoming and 13 or 14 outgoing payments.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare o integer = 0; declare i integer; declare org bigint; declare st bigint; "
                        "declare s0 bigint; declare rs bigint; declare rp bigint; declare sv bigint; declare j bigint; "
                        "declare k bigint; declare ck bigint; declare kin bigint; declare cl bigint; declare p bigint; declare d date; begin "
                        "i = 0; while (i < 5) do begin insert into orgs (name) values ('Аптека ' || :i) returning id into :st; "
                        "if (i = 0) then s0 = st; i = i + 1; end "
                        "insert into doc_reasons (name, is_money_client, invoice_type) values ('Реализация', 1, 0) returning id into :rs; "
                        "insert into doc_reasons (name, is_money_supplier, invoice_type) values ('Закупка', 1, 0) returning id into :rp; "
                        "insert into service_jobs (name) values ('Консультация') returning id into :sv; "
                        "while (o < %1) do begin "
                        "insert into orgs (name, is_in_orgs, is_out_orgs) values ('Контрагент ' || :o, mod(:o, 2), 1 - mod(:o, 2)) returning id into :org; "
                        "i = 0; while (i < 34) do begin "
                        "d = dateadd(mod(:i * 31 + :o, 1095) day to date '2022-01-01'); st = s0 + mod(:i + :o, 5); "
                        "if (i < 3 or (i = 3 and o < %2)) then begin "
                        "insert into out_orgs_contracts (id_orgs, date_doc, summary, pay_deadline, id_storage) values (:org, :d, 3000 + mod(:i * 77, 900), "
                        "dateadd(30 day to :d), :st) returning id into :ck; "
                        "insert into in_orgs_contracts (id_orgs, date_doc, summary, pay_deadline, id_storage) values (:org, :d, 2000 + mod(:i * 53, 700), "
                        "dateadd(20 day to :d), :st) returning id into :kin; end "
                        "if (i < 10) then begin "
                        "insert into out_invoices (id_orgs, date_doc, id_doc_reasons, summary_price, pay_deadline, id_storage) values (:org, :d, :rs, "
                        "1000 + mod(:i * 13, 400), dateadd(14 day to :d), :st); "
                        "insert into in_invoices (id_orgs, date_doc, id_doc_reasons, summary_price, pay_deadline, id_storage) values (:org, :d, :rp, "
                        "800 + mod(:i * 11, 300), dateadd(21 day to :d), :st); "
                        "insert into service_job_journal (id_service_jobs, date_doc, id_storage) values (:sv, :d, :st) returning id into :j; "
                        "insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary, pay_deadline) values (:j, :org, 500, "
                        "dateadd(7 day to :d)) returning id into :cl; end "
                        "if (i < 20) then begin "
                        "insert into in_payments (id_orgs, date_doc, type_doc, summary, id_storage) values (:org, :d, 0, 900, :st) returning id into :p; "
                        "insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:p, :ck, 400); "
                        "insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :cl, 500); end "
                        "else if (i < 33 or o < %2) then begin "
                        "insert into out_payments (id_orgs, date_doc, type_doc, summary, id_storage) values (:org, :d, 0, 700, :st) returning id into :p; "
                        "if (i < 30) then "
                        "insert into out_payment_joins (id_out_payments, id_in_orgs_contracts, summary) values (:p, :kin, 650); end "
                        "i = i + 1; end o = o + 1; end end")
                        .arg(BenchSize(3000, 30))
                        .arg(BenchSize(1000, 10)),
                    {}, db);
    // The table name is put into the text because SQL does not accept a parameter in its place; it
    // is meant for the fixed names below.
    auto count = [&](const char *table) {
        return uib::UIBQueryValueDB(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)), {}, db).toString();
    };
    // At full volume the fill adds 60,000 incoming and 39,000 + 1,000 = 40,000 outgoing payments,
    // 120,000 + 30,000 bindings, and 9,000 + 1,000 = 10,000 contracts of each kind.
    std::printf("base: %s orgs, %s + %s payments, %s + %s bindings, %s + %s contracts, %s + %s invoices, %s participants, filled in %.1f s\n",
                qPrintable(count("orgs")), qPrintable(count("in_payments")), qPrintable(count("out_payments")),
                qPrintable(count("in_payment_joins")), qPrintable(count("out_payment_joins")), qPrintable(count("out_orgs_contracts")),
                qPrintable(count("in_orgs_contracts")), qPrintable(count("out_invoices")), qPrintable(count("in_invoices")),
                qPrintable(count("service_job_journal_cl")), seconds(t));

    // The same report twice, first in total and then split by storage. Model and dataset are
    // created anew in each pass, so nothing carries over.
    for (bool storages : {false, true}) {
        TMoneyOrgBalances m;
        // The fill runs to 2024-12-30, so 183 of its 1,095 days lie after this date and the report
        // has movements to leave out.
        m.Input.Date = dt::EncodeDate(2024, 6, 30);
        m.Input.OstatFilter = 1;
        m.Input.DetailStorages = storages;
        MemDataSet rows;
        // The bare side sums BALANCE while fetching; the callback must reach the same figure from
        // the loaded rows. It captures m and rows by reference, which holds because Measure calls
        // it only before returning.
        Measure(storages ? "balances at a date, by storages" : "balances at a date", db, m.Query(), QStringLiteral("BALANCE"), [&] {
            m.Open(db, &rows);
            // Sorting is timed as part of the report's work. It changes the order of the rows, not
            // their number or total.
            TMoneyOrgBalances::SetOrder(rows, 2);
            return TMoneyOrgBalances::Totals(rows).Balance();
        }, &rows);
    }
    {
        TMoneyOrgOborot m;
        // The chosen year has a filled year before it and one after it, so the turnover needs both
        // an opening balance and a cut at the end.
        m.Input.MinDate = dt::EncodeDate(2023, 1, 1);
        m.Input.MaxDate = dt::EncodeDate(2023, 12, 31);
        MemDataSet rows;
        // BALANCE2 is added up over all rows on the bare side and compared with Balance2() of the
        // totals.
        Measure("turnover for 2023", db, m.Query(), QStringLiteral("BALANCE2"), [&] {
            m.Open(db, &rows);
            return TMoneyOrgOborot::Totals(rows).Balance2();
        }, &rows);
    }
    {
        TCheckPayTovar check;
        // No filter is set, and no dataset is handed over: the check keeps its rows to itself, so
        // the sum of SUMMARY_BAD is the figure that is compared.
        Measure("check of bindings, all payments", db, check.Statement(), QStringLiteral("SUMMARY_BAD"), [&] {
            check.Load();
            return check.Totals().BadSumma();
        });
    }
    // Asked for once, after all the measurements, so that the exit code covers every comparison
    // made above.
    return BenchReportExit();
}
