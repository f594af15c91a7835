// The ledger reports on a large ledger: 2,000 analytic accounts under 200 synthetic ones,
// 300,000 postings over two years (one account in about 20,000 of them) and 500 opening
// balances. The balances at the end of a year, the turnover sheet and the summary movement of
// that year, and the card of the busy account, each through its builder into a MemDataSet with
// its totals, against the same statement fetched bare through the data layer in the same run;
// target 1.3 x. The rows of each must be the bare statement's; a difference exits 1.
// The balances and the turnover sheet have a third side: the least SQL for the same lines (the
// ledger read once, summed by account in one grouped pass, every line from that one reading),
// whose rows the report's must be, the report within 2 x its time.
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
#include "SidesCheck.h"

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
    // Gives the bare side the report's own SQL and the same values, so the two runs differ only in
    // what is built from the rows.
    BenchStatement st{q.SQL, {}};
    // Each distinct name gets one entry, however often the SQL repeats it. An empty value is bound
    // as null, so a filter that was left blank reaches the server as null and not as an empty
    // text.
    for (const QString &name : fb::ParseNamedParams(q.SQL).Distinct)
        st.params.append({name, q.Get(name).isNullOrEmpty() ? Variant::null() : q.Get(name)});
    return st;
}

// The least SQL of the balances (no period start) and of the turnover sheet: every account's
// movement summed in one grouped pass over the postings (each posting once per side) and the
// opening balances; each account paired with the synthetic accounts whose code begins its own,
// the longest of them its own; the synthetic lines summing their subtree, the account lines, the
// line of accounts without a synthetic account, and the synthetic accounts without accounts,
// all from that one reading.
QString LeastLedgerSQL(bool oborot)
{
    // The list of summed columns drives the rest of the function: it is split for the select lists
    // and joined for the final filter. The order matters because the branches of a union are
    // matched by position, so the account sums built below have to follow it. The names are
    // separated by bare commas, as a space would end up inside a column name.
    const QString sums = oborot ? QStringLiteral("summary_balance1_debet,summary_balance1_kredit,summary_balance2_debet,"
                                                 "summary_balance2_kredit,summary_oborot_debet,summary_oborot_kredit")
                                : QStringLiteral("summary_balance_debet,summary_balance_kredit");
    // Every source yields b1 (balance before the period), od and ok (turnover by side) and b2
    // (closing balance). Credits are negative in the balances but positive in ok. A posting of
    // 10.25 in March 2024 gives its debit account od 10.25 and b2 10.25, its credit account ok
    // 10.25 and b2 -10.25. Opening balances enter both b1 and b2. The last branch adds a zero line
    // per account, so accounts that never moved are still present. The plain balances need only b2
    // and can drop later postings in the where clause.
    const QString movement = oborot
        ? QStringLiteral("select r.id_accounts_debet as id_accounts, iif(o.date_doc < :dt1, r.summary, 0) as b1,"
                         " iif(o.date_doc between :dt1 and :dt2, r.summary, 0) as od, 0 as ok, iif(o.date_doc <= :dt2, r.summary, 0) as b2"
                         " from oper_rows r join oper o on o.id = r.id_oper"
                         " union all select r.id_accounts_kredit, iif(o.date_doc < :dt1, -r.summary, 0), 0,"
                         " iif(o.date_doc between :dt1 and :dt2, r.summary, 0), iif(o.date_doc <= :dt2, -r.summary, 0)"
                         " from oper_rows r join oper o on o.id = r.id_oper"
                         " union all select id_accounts, summary, 0, 0, summary from accounts_balances_init"
                         " union all select id, 0, 0, 0, 0 from accounts")
        : QStringLiteral("select r.id_accounts_debet as id_accounts, 0 as b1, 0 as od, 0 as ok, r.summary as b2"
                         " from oper_rows r join oper o on o.id = r.id_oper where o.date_doc <= :dt"
                         " union all select r.id_accounts_kredit, 0, 0, 0, -r.summary"
                         " from oper_rows r join oper o on o.id = r.id_oper where o.date_doc <= :dt"
                         " union all select id_accounts, 0, 0, 0, summary from accounts_balances_init"
                         " union all select id, 0, 0, 0, 0 from accounts");
    // Places a signed balance in the debit or the credit column by account type. Type 1 keeps its
    // balance in debit even when negative, type 2 in credit with the sign turned, and type 0 goes
    // by the sign. A balance of -50 becomes debit -50 for type 1 and credit 50 for types 0 and 2;
    // +50 on type 2 becomes credit -50. Zero leaves both columns at 0.
    auto split = [](const QString &v, const QString &name) {
        return QStringLiteral(", iif(%1 > 0 and a.account_type in (0,1) or %1 < 0 and a.account_type = 1, %1, 0) as %2_debet"
                              ", iif(%1 > 0 and a.account_type = 2 or %1 < 0 and a.account_type in (0,2), -%1, 0) as %2_kredit")
            .arg(v, name);
    };
    // The order here repeats that of the column list: opening pair, closing pair, turnover pair.
    // Swapping two of them would put sums under the wrong names once the branches are united.
    const QString accountSums = oborot
        ? split(QStringLiteral("m.b1"), QStringLiteral("summary_balance1")) + split(QStringLiteral("m.b2"), QStringLiteral("summary_balance2"))
              + QStringLiteral(", m.od as summary_oborot_debet, m.ok as summary_oborot_kredit")
        : split(QStringLiteral("m.b2"), QStringLiteral("summary_balance"));
    // Per summed column these collect one fragment for each place it appears in: the account's own
    // value, the sum over a line's accounts, a zero for synthetic accounts without accounts, and a
    // null for the extra row in acc. All four grow in one loop, so every select list has the same
    // number of columns.
    QString lineSums, zeros, nullSums, accSums;
    for (const QString &c : sums.split(QLatin1Char(','))) {
        accSums += QStringLiteral(", acc.%1").arg(c);
        lineSums += QStringLiteral(", sum(x.%1) as %1").arg(c);
        zeros += QStringLiteral(", 0");
        nullSums += QStringLiteral(", null");
    }
    // A template for the type's name, filled twice further down, with alias g for synthetic
    // accounts and a for analytic ones. Types other than 1 and 2 take the last name.
    const QString typeName = QStringLiteral("case %1.account_type when 1 then 'Активный' when 2 then 'Пассивный' else 'Активно-пассивный' end");
    // gid is the longest matching group: among prefixes of one code the longer sorts later, so of
    // 1, 10 and 100 descending order picks 100. k then multiplies each pair: n = 0 feeds every
    // enclosing group, n = 1 gives the account one line of its own, n = 2 feeds the line for
    // accounts without a group. With three enclosing groups an account yields four rows. The outer
    // filter drops lines whose sums are all zero or null. The first arg call fills %1 to %8
    // together and the second fills %9, so no inserted fragment may contain a numbered marker.
    return QStringLiteral(
               "select * from (\n"
               "with m as (select id_accounts, sum(b1) as b1, sum(od) as od, sum(ok) as ok, sum(b2) as b2 from (%1) t group by id_accounts),\n"
               "acc as (select a.id, a.code as acode, (select first 1 g.id from accounts_groups g where a.code starting g.code order by g.code desc) as gid%2\n"
               "  from m join accounts a on a.id = m.id_accounts\n"
               "  union all select null, null, null%3 from rdb$database),\n"
               "x as (select case k.n when 0 then g.id when 1 then acc.id end as id,\n"
               "  case k.n when 0 then g.code when 1 then a.code end as code,\n"
               "  case k.n when 0 then g.name when 1 then a.name else cast('{Не указано}' as tname) end as name,\n"
               "  case k.n when 0 then g.account_type when 1 then a.account_type else 0 end as account_type,\n"
               "  case k.n when 0 then %4 when 1 then %5 end as account_type_name,\n"
               "  case k.n when 0 then g.id when 1 then acc.gid end as id_accounts_groups,\n"
               "  case k.n when 2 then null else g.code end as code_accounts_groups,\n"
               "  case k.n when 2 then 0 else coalesce(g.show_index, 0) end as show_index,\n"
               "  case k.n when 0 then g.isdisabled when 1 then a.isdisabled else 0 end as isdisabled,\n"
               "  cast(iif(k.n = 1, 1, 0) as smallint) as isanalitacc%9\n"
               "  from acc left join accounts_groups g on acc.acode starting g.code\n"
               "  left join (select 0 as n from rdb$database union all select 1 from rdb$database union all select 2 from rdb$database) k\n"
               "    on k.n = 0 and g.id is not null or k.n = 1 and acc.id is not null and (acc.gid is null or g.id = acc.gid)\n"
               "    or k.n = 2 and acc.gid is null\n"
               "  left join accounts a on a.id = acc.id where k.n is not null)\n"
               "select id, code, name, account_type, account_type_name, id_accounts_groups, code_accounts_groups, show_index, isdisabled,\n"
               "  isanalitacc%6 from x\n"
               "  group by id, code, name, account_type, account_type_name, id_accounts_groups, code_accounts_groups, show_index, isdisabled, isanalitacc\n"
               "union select g.id, g.code, g.name, g.account_type, %4, g.id, g.code, coalesce(g.show_index, 0), g.isdisabled, 0%7\n"
               "  from accounts_groups g where not exists (select 1 from accounts a where a.code starting g.code)\n"
               ") where %8 order by show_index, code_accounts_groups, isanalitacc, code")
        .arg(movement, accountSums, nullSums, typeName.arg(QStringLiteral("g")), typeName.arg(QStringLiteral("a")), lineSums, zeros,
             sums.split(QLatin1Char(',')).join(QStringLiteral(" <> 0 or ")) + QStringLiteral(" <> 0"))
        .arg(accSums);
}

} // namespace

// Seeds one ledger, prepares four report cases on it and takes each through the same steps:
// untimed digest of the bare rows, three alternating timed runs, comparison of the rows. The first
// two cases go on to the least SQL. Disagreements do not stop the run; they are gathered into the
// exit code at the end.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    // The seed block picks accounts by arithmetic, as first_id plus a remainder, which works
    // because the accounts are inserted one after another and get consecutive IDs. The account
    // count passed as %2 must therefore stay ten times the group count passed as %1: 200 and 2,000
    // at full size, 20 and 200 in a smoke run. A larger %2 would point past the last account.
    QElapsedTimer t;
    // Times the filling first and is restarted for each measurement later. In the seed, remainder
    // 0 of 15 debits the busy account and remainder 7 credits it, so 150,000 operations give it
    // 10,000 postings a side plus the few that the arithmetic sends there anyway. Opening balances
    // run from -1,500 to 3,499, so both signs are met. Dates cover 730 days, the last being 30
    // December 2024, so no posting lies after the end of the reported period.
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
    // The counts are read back from the tables and not taken from the constants, so a smoke run
    // prints its own size. The texts behind qPrintable are temporaries that live until the whole
    // printf call ends.
    std::printf("base: %s accounts, %s synthetic, %s postings, %s opening balances, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from accounts"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from accounts_groups"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from oper_rows"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from accounts_balances_init"), {}, db).toString()),
                BenchSeconds(t));

    const DateTime from = dt::EncodeDate(2024, 1, 1), to = dt::EncodeDate(2024, 12, 31);
    // One report to be measured. The query is the statement the bare side fetches, and load does
    // the report's own work on a dataset given to it, returning its totals as text. Cases that
    // leave least out get an empty statement, which the loop takes as a sign to skip the third
    // side.
    struct Case
    {
        const char *what;
        TLedgerQuery query;
        std::function<QString(MemDataSet &)> load;
        BenchStatement least; // the least SQL for the same rows (none: not compared)
    };
    // Only the closing date is set, so this report has no period start; it is the counterpart of
    // the least SQL built with false.
    TAccountsBalancesQuery balances;
    balances.Input.Date = to;
    TAccountsBalancesQuery oborot;
    // The same query type as the balances, switched to turnover and given both ends of the period.
    oborot.Input.Mode = TAccountsReportMode::Oborot;
    oborot.Input.MinDate = from;
    oborot.Input.MaxDate = to;
    TAccSummMovement summ;
    summ.Input.MinDate = from;
    summ.Input.MaxDate = to;
    // The card is opened for the account the seed made busy, the heaviest single account in the
    // ledger.
    TAccMovement card;
    card.Input.IDAccount = busy;
    card.Input.MinDate = from;
    card.Input.MaxDate = to;
    // Each query is taken here, so all inputs have to be set above this line; a later change would
    // reach the report through load but not the bare statement. The loaders refer to the report
    // objects by reference, which is sound because those are declared earlier in main and outlive
    // the array. The parameter names dt, dt1 and dt2 must be spelled as in the least SQL, since
    // values are matched to it by name.
    const Case cases[] = {
        {"balances at the end of 2024", balances.Query(),
         [&](MemDataSet &m) {
             // Opening and totalling are both inside load, so the report's time includes the pass
             // over its rows for the totals. The other cases do the same.
             balances.Open(db, &m);
             const std::vector<Currency> tot = balances.Totals(m);
             return tot[0].toPlainString() + QStringLiteral(" / ") + tot[1].toPlainString();
         },
         {LeastLedgerSQL(false), {{QStringLiteral("dt"), Variant::fromDateTime(to)}}}},
        {"turnover sheet 2024", oborot.Query(),
         [&](MemDataSet &m) {
             oborot.Open(db, &m);
             const std::vector<Currency> tot = oborot.Totals(m);
             return tot[4].toPlainString() + QStringLiteral(" / ") + tot[5].toPlainString();
         },
         {LeastLedgerSQL(true), {{QStringLiteral("dt1"), Variant::fromDateTime(from)}, {QStringLiteral("dt2"), Variant::fromDateTime(to)}}}},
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
         }, {}},
    };
    for (const Case &c : cases) {
        // Built once per case outside the timed part, so parsing the parameter names is charged to
        // neither side.
        const BenchStatement st = Bare(c.query);
        // The bare rows with their digest (untimed); the result of the last run is checked.
        const BenchRows bareDigest = BenchBareRows(base.Path(), st);
        double bare = 1e9, took = 1e9;
        int bareRows = 0;
        QString totals;
        int rows = 0;
        std::unique_ptr<MemDataSet> kept;
        // The sides take turns, bare first, so a change in the load of the machine touches both.
        // The least time of each is kept, while rows, totals and the dataset are those of the
        // third run.
        for (int run = 0; run < 3; ++run) {
            t.restart();
            bareRows = BenchBareFetch(base.Path(), st);
            bare = std::min(bare, BenchSeconds(t));
            // Every run fills a new dataset, so none starts with rows left by the one before.
            // Replacing the old one happens after the bare time is taken and before the restart,
            // so freeing its rows is not measured. The pointer lives outside the loop because the
            // last dataset is compared below.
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
        // Compared after the timing, so working out the digest of the report's rows does not
        // lengthen either side's time.
        BenchCompareRows(c.what, *kept, bareDigest);
        // The summary movement and the card have no least SQL and end here; the balances and the
        // turnover sheet go on.
        if (c.least.sql.isEmpty())
            continue;
        const BenchRows leastRows = BenchBareRows(base.Path(), c.least);
        // The digest is taken over the columns the least SQL returns, so a column present only in
        // the report's dataset cannot make the two differ.
        const BenchRows programRows = BenchDataSetRows(*kept, leastRows.columns);
        // Row count and digest are compared as one text, so both must match. The digest is written
        // in base 16 and padded to 16 places: 255 would show as 00000000000000ff.
        SameSides(c.what, QStringLiteral("%1 rows, digest %2").arg(programRows.rows).arg(programRows.digest, 16, 16, QLatin1Char('0')),
                  QStringLiteral("%1 rows, digest %2").arg(leastRows.rows).arg(leastRows.digest, 16, 16, QLatin1Char('0')));
        // Measured after the report's runs and not in turn with them, again as the best of three.
        // The digest above already fetched these rows once, so the first timed fetch does not meet
        // the statement cold.
        double least = 1e9;
        for (int run = 0; run < 3; ++run) {
            t.restart();
            BenchBareFetch(base.Path(), c.least);
            least = std::min(least, BenchSeconds(t));
        }
        std::printf("%-34s least SQL %8.3f s\n", c.what, least);
        // The limit is relative to the least SQL: if that takes 0.5 s, the report may take up to
        // 1.0 s.
        SidesWithin(c.what, took, least, 2.0);
    }
    // A single | calls both functions, where || would skip the second once the first reported a
    // difference. Either one being nonzero makes the exit code nonzero.
    return BenchReportExit() | SidesExit();
}
