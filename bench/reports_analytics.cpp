// The analytic reports on a scaled history, each run through its query thread into its result
// against the bare fetch of the very same statement in the same run (target 1.3 x): the gifts
// with full detail, the goods on consignment with full detail, the incoming payments over a year
// with their day rows, the goods by 20 storages of the assortment-plan cross, and the revenue by
// users with ten rates and all subtotals. The bench adds payments (one per sale, paying its first
// row) and gifts (every tenth sale's second row given for its first) over the same history once.
// Processor time of the process (the embedded server included).
// Usage: bench_reports_analytics [document rows, default 1000000] [timed runs, default 3]
// [cases: a text each measured case's title contains]. The database is kept in the build folder
// as bench_analytics_<rows>.fdb and reused while it holds the kept history of the schema (KeptReportsHistory.h).
#include "AccGroupsQuery.h"
#include "CpuClock.h"
#include "DataModule.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MoneysBalancesOutQuery.h"
#include "OutSummariesAndUsersBlock.h"
#include "OutSummaryGiftsQuery.h"
#include "PaySummThread.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "KeptReportsHistory.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

int Runs = 3;
QString Only;

// The statement as the thread would run it: its text and the parameters it names.
BenchStatement analyticStatement(const TDBThread &built)
{
    BenchStatement st{built.SQLText, {}};
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z_0-9]*)"));
    for (auto it = name.globalMatch(built.SQLText); it.hasNext();) {
        const QString p = it.next().captured(1);
        if (built.ParamExists(p) && std::none_of(st.params.begin(), st.params.end(), [&](const auto &x) { return x.first == p; }))
            st.params.append({p, built.GetParam(p)});
    }
    return st;
}

// Makes a thread (the result set handed in) with its statement written.
using ThreadMaker = std::function<TDBThread *(MemDataSet *)>;

void measure(const char *what, const QString &path, const ThreadMaker &make)
{
    if (!Only.isEmpty() && !QString::fromUtf8(what).contains(Only))
        return;
    MemDataSet result;
    auto once = [&] {
        result.Close();
        QPointer<TDBThread> t(make(&result));
        t->start();
        WaitProcessingEvents([&t] { return !t.isNull(); });
    };
    std::unique_ptr<TDBThread> twin(make(nullptr));
    const BenchStatement st = analyticStatement(*twin);
    if (BenchWarmUp())
        once();
    // The bare rows with their digest (untimed); the result of the last timed run is checked.
    const BenchRows bareRows = BenchBareRows(path, st);
    double took = 1e9, bare = 1e9;
    int n = 0;
    for (int i = 0; i < Runs; ++i) {
        CpuTimer t;
        once();
        took = std::min(took, t.seconds());
        t.restart();
        n = BenchBareFetch(path, st);
        bare = std::min(bare, t.seconds());
    }
    std::printf("%-44s rows %7d (bare %7d)  %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, result.RecordCount(), n, took, bare,
                took / bare, took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    std::fflush(stdout);
    BenchCompareRows(what, result, bareRows);
}

// Payments and gifts over the scaled history, made once.
void addPaymentsAndGifts(fb::Database *db)
{
    if (fb::QueryValueDB(db, QStringLiteral("select count(*) from in_payments"), {}).toInt64() > 0)
        return;
    fb::WorkScope scope(db, true);
    fb::QueryValue(scope.transaction(),
                   QStringLiteral(
                       "execute block as declare o bigint; declare d date; declare org bigint; declare p bigint; declare r bigint; "
                       "declare r2 bigint; declare n integer = 0; declare gg bigint; declare g bigint; declare g2 bigint; begin "
                       "for select id, date_doc, id_orgs from out_invoices into :o, :d, :org do begin "
                       "  select first 1 id, id_goods from out_invoices_rows where id_out_invoices = :o order by id into :r, :g; "
                       "  insert into in_payments (number_doc, date_doc, type_doc, id_orgs, summary) values (:n, :d, 0, :org, 65) "
                       "    returning id into :p; "
                       "  insert into in_payment_joins (id_in_payments, id_out_invoices_rows, quantity, quantity_dnmr, price, summary) "
                       "    values (:p, :r, 5, 1, 13, 65); "
                       "  if (mod(n, 10) = 0) then begin "
                       "    select first 1 skip 1 id, id_goods from out_invoices_rows where id_out_invoices = :o order by id into :r2, :g2; "
                       "    insert into goods_gifts (id_goods, id_goods_gift, summary_compensation) values (:g, :g2, 2) returning id into :gg; "
                       "    insert into out_invoices_rows_gifts (id_out_invoices_rows, id_out_invoices_rows_parent, id_goods_gifts) "
                       "      values (:r2, :r, :gg); "
                       "  end "
                       "  n = n + 1; end end"),
                   {});
    scope.Commit();
}

// Ten goods groups of one category, the goods split by ID; made once. Returns their IDs.
std::vector<qint64> tenGroups(fb::Database *db)
{
    const QString cat = QStringLiteral("select id from goods_groups where id_goods_groups_cat = "
                                       "(select id from goods_groups_cat where name = 'BENCH10') order by id");
    fb::VarArr ids;
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) { ids = fb::QueryValuesRows(tr, cat, {}); });
    if (ids.empty()) {
        fb::WorkScope scope(db, true);
        fb::QueryValue(scope.transaction(),
                       QStringLiteral("execute block as declare c bigint; declare g bigint; declare i integer = 0; begin "
                                      "insert into goods_groups_cat (name) values ('BENCH10') returning id into :c; "
                                      "while (i < 10) do begin "
                                      "insert into goods_groups (name, id_goods_groups_cat) values ('Ставка ' || :i, :c) returning id into :g; "
                                      "insert into goods_groups_ref (id_goods, id_goods_groups) select id, :g from goods where mod(id, 10) = :i; "
                                      "i = i + 1; end end"),
                       {});
        scope.Commit();
        fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) { ids = fb::QueryValuesRows(tr, cat, {}); });
    }
    std::vector<qint64> out;
    for (const Variant &v : ids)
        out.push_back(v.toInt64());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const PreparedDatabase prepared(rows);
    const QString &path = prepared.Path();
    if (argc > 2)
        Runs = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    if (argc > 3)
        Only = QString::fromLocal8Bit(argv[3]);

    CpuTimer t;
    if (OpenKeptReportsHistory(path, rows))
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, t.seconds());
    else
        std::printf("history of %d document rows reused\n", rows);
    std::vector<qint64> storages, groups;
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        t.restart();
        addPaymentsAndGifts(&db);
        std::printf("payments and gifts ready in %.1f s\n", t.seconds());
        groups = tenGroups(&db);
        fb::RunOnDatabase(&db, false, [&](fb::Transaction *tr) {
            for (const Variant &v : fb::QueryValuesRows(tr, QStringLiteral("select id from orgs where code starting 'ST' order by id"), {}))
                storages.push_back(v.toInt64());
        });
        db.Detach();
    }
    std::fflush(stdout);

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    auto plain = [](MemDataSet *result, const std::function<void(TDBThread &)> &build) {
        auto *th = new TDBThread(true, enUIB);
        th->SetReturnData(result);
        build(*th);
        return th;
    };
    measure("gifts, full detail, three years", path, [&](MemDataSet *r) {
        return plain(r, [](TDBThread &th) {
            TOutSummaryGiftsQuery q;
            q.DetailFull = true;
            BuildOutSummaryGiftsSQL(q, th);
        });
    });
    measure("consignment at buyers, full detail", path, [&](MemDataSet *r) {
        return plain(r, [](TDBThread &th) {
            TMoneysBalancesOutQuery q;
            q.DetailKart = true;
            q.FiltOstat = 0;
            BuildMoneysBalancesOutSQL(q, th);
        });
    });
    measure("incoming payments over a year with days", path, [&](MemDataSet *r) {
        auto *th = new TPaySummThread;
        if (r)
            th->SetReturnData(r);
        TPaySummQuery q;
        q.MinDate = dt::EncodeDate(2023, 1, 1);
        q.MaxDate = dt::EncodeDate(2023, 12, 31);
        BuildPaySummSQL(q, *th);
        return th;
    });
    measure("goods by 20 storages (assortment plans)", path, [&](MemDataSet *r) {
        return plain(r, [&](TDBThread &th) {
            TAccGroupsQuery q;
            q.Storages = storages;
            BuildAccGroupsSQL(q, th);
        });
    });
    measure("revenue by users, ten rates, all subtotals", path, [&](MemDataSet *r) {
        return plain(r, [&](TDBThread &th) {
            TOutSummariesAndUsersQuery q;
            for (size_t i = 0; i < groups.size(); ++i)
                q.Rates.push_back({groups[i], double(i + 1), QStringLiteral("Ставка %1").arg(i), QString()});
            BuildOutSummariesAndUsersBlock(q, th);
        });
    });
    return BenchReportExit();
}
