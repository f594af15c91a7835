// The ledger reports on a large ledger: 2,000 analytic accounts under 200 synthetic ones,
// 300,000 postings over two years (one account in about 20,000 of them) and 500 opening
// balances. The balances at the end of a year, the turnover sheet and the summary movement of
// that year, and the card of the busy account, each through its builder into a MemDataSet with
// its totals, against the same statement fetched bare through the data layer in the same run;
// target 1.3 x. The rows of each must be the bare statement's; a difference exits 1.
// VEX_BENCH_SMOKE=1: 200 accounts and 1,000 postings (BenchSize.h).
#include "AccMovement.h"
#include "AccSummMovement.h"
#include "AccountsBalances.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The statement with its parameters as the report benchmarks fetch it bare.
BenchStatement Bare(const TLedgerQuery &q)
{
    BenchStatement st{q.SQL, {}};
    for (const QString &name : fb::ParseNamedParams(q.SQL).Distinct)
        st.params.append({name, q.Get(name).isNullOrEmpty() ? Variant::null() : q.Get(name)});
    return st;
}

} // namespace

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
    t.start();
    // Synthetic accounts 100..299, ten analytic accounts each; 150,000 operations of two
    // postings over 2023 and 2024; every fifteenth posting touches the busy account.
    const qint64 busy = uib::UIBExecSQL(QStringLiteral(
                                            "execute block returns (busy bigint) as declare g integer = 0; declare a integer; declare i integer; "
                                            "declare o bigint; declare d bigint; declare k bigint; declare first_id bigint; declare st bigint; begin "
                                            "insert into orgs (name) values ('Склад') returning id into :st; "
                                            "while (g < %1) do begin "
                                            "insert into accounts_groups (code, name, account_type) values (:g + 100, 'Синтетический ' || :g, mod(:g, 3)); "
                                            "a = 0; while (a < 10) do begin "
                                            "insert into accounts (code, name, account_type) values ((:g + 100) || '.' || :a, 'Счет ' || :g || '.' || :a, "
                                            "mod(:g + :a, 3)) returning id into :k; "
                                            "if (first_id is null) then first_id = k; a = a + 1; end g = g + 1; end "
                                            "busy = first_id; "
                                            "i = 0; while (i < %3) do begin "
                                            "insert into accounts_balances_init (date_doc, id_accounts, summary, id_storage) values "
                                            "(date '2022-12-31', :first_id + mod(:i * 7, %2), 1000 + mod(:i * 13, 5000) - 2500, "
                                            "iif(mod(:i, 2) = 0, :st, null)); i = i + 1; end "
                                            "i = 0; while (i < %4) do begin "
                                            "insert into oper (date_doc, id_doc, summary, id_storage) values "
                                            "(dateadd(mod(:i, 730) day to date '2023-01-01'), :i, 0, iif(mod(:i, 3) = 0, :st, null)) returning id into :o; "
                                            "d = first_id + mod(:i * 37, %2); k = first_id + mod(:i * 53 + 11, %2); "
                                            "if (mod(i, 15) = 0) then d = first_id; "
                                            "insert into oper_rows (id_oper, id_accounts_debet, id_accounts_kredit, summary) values (:o, :d, :k, 10 + mod(:i, 97) + 0.25); "
                                            "d = first_id + mod(:i * 41 + 3, %2); k = first_id + mod(:i * 29 + 7, %2); "
                                            "if (mod(i, 15) = 7) then k = first_id; "
                                            "insert into oper_rows (id_oper, id_accounts_debet, id_accounts_kredit, summary) values (:o, :d, :k, 5 + mod(:i, 31) + 0.5); "
                                            "i = i + 1; end suspend; end")
                                            .arg(BenchSize(200, 20))
                                            .arg(BenchSize(2000, 200))
                                            .arg(BenchSize(500, 50))
                                            .arg(BenchSize(150000, 500)),
                                        {}, db)
                            .toInt64();
    std::printf("base: %s accounts, %s synthetic, %s postings, %s opening balances, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from accounts"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from accounts_groups"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from oper_rows"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from accounts_balances_init"), {}, db).toString()),
                BenchSeconds(t));

    const DateTime from = dt::EncodeDate(2024, 1, 1), to = dt::EncodeDate(2024, 12, 31);
    struct Case
    {
        const char *what;
        TLedgerQuery query;
        std::function<QString(MemDataSet &)> load;
    };
    TAccountsBalancesQuery balances;
    balances.Input.Date = to;
    TAccountsBalancesQuery oborot;
    oborot.Input.Mode = TAccountsReportMode::Oborot;
    oborot.Input.MinDate = from;
    oborot.Input.MaxDate = to;
    TAccSummMovement summ;
    summ.Input.MinDate = from;
    summ.Input.MaxDate = to;
    TAccMovement card;
    card.Input.IDAccount = busy;
    card.Input.MinDate = from;
    card.Input.MaxDate = to;
    const Case cases[] = {
        {"balances at the end of 2024", balances.Query(),
         [&](MemDataSet &m) {
             balances.Open(db, &m);
             const std::vector<Currency> tot = balances.Totals(m);
             return tot[0].toPlainString() + QStringLiteral(" / ") + tot[1].toPlainString();
         }},
        {"turnover sheet 2024", oborot.Query(),
         [&](MemDataSet &m) {
             oborot.Open(db, &m);
             const std::vector<Currency> tot = oborot.Totals(m);
             return tot[4].toPlainString() + QStringLiteral(" / ") + tot[5].toPlainString();
         }},
        {"summary movement 2024", summ.Query(),
         [&](MemDataSet &m) {
             summ.Open(db, &m);
             return TAccSummMovement::Total(m).toPlainString();
         }},
        {"card of the busy account, 2024", card.Query(),
         [&](MemDataSet &m) {
             card.Open(db, &m);
             const TAccMovementTotals tot = TAccMovement::Totals(m);
             return tot.OborotDebet.toPlainString() + QStringLiteral(" / ") + tot.Balance2().toPlainString();
         }},
    };
    for (const Case &c : cases) {
        const BenchStatement st = Bare(c.query);
        // The bare rows with their digest (untimed); the result of the last run is checked.
        const BenchRows bareDigest = BenchBareRows(base.Path(), st);
        double bare = 1e9, took = 1e9;
        int bareRows = 0;
        QString totals;
        int rows = 0;
        std::unique_ptr<MemDataSet> kept;
        for (int run = 0; run < 3; ++run) {
            t.restart();
            bareRows = BenchBareFetch(base.Path(), st);
            bare = std::min(bare, BenchSeconds(t));
            kept = std::make_unique<MemDataSet>();
            MemDataSet &m = *kept;
            t.restart();
            totals = c.load(m);
            took = std::min(took, BenchSeconds(t));
            rows = m.RecordCount();
        }
        std::printf("%-34s rows %6d (bare %6d)  totals %s\n", c.what, rows, bareRows, qPrintable(totals));
        std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", c.what, took, bare, took / bare,
                    took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
        BenchCompareRows(c.what, *kept, bareDigest);
    }
    return BenchReportExit();
}
