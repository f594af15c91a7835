// The receipts statement over one year of a scaled history, without detail and with full detail,
// through TDBInSummaryGoodsThread into its in-memory result (with its totals per row), and plan
// against fact for 2,000 planned goods over the twelve months of that year, each against the bare
// fetch of the same statement in the same run (target: within 1.3 x).
// Usage: bench_reports_receipts_plans [document rows, default 1000000]. The database is kept in
// the build folder as bench_reports_<rows>.fdb (shared with the other report benchmarks) and
// reused while it holds the kept history of the schema (KeptReportsHistory.h); the plans are added once.
#include "DataModule.h"
#include "KeptReportsHistory.h"
#include "LeastSQL.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "GoodsPlanReportBlock.h"
#include "InSummaryGoodsQuery.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ReportsSeed.h"
#include "Schema.h"
#include "TaxSummary.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <cstdio>
#include <functional>

namespace {

// Runs the statement the builder writes through the thread; returns its row count.
int viaThread(TDBThread *th, const std::function<void(TDBThread &)> &build, BenchStatement &st, MemDataSet &result)
{
    result.Close();
    th->DisconnectAfterExecute = true;
    th->SetReturnData(&result);
    build(*th);
    st.sql = th->SQLText;
    st.params.clear();
    for (const char *n : {"p_mindate", "p_maxdate"})
        if (th->ParamExists(QString::fromLatin1(n)))
            st.params.append({QString::fromLatin1(n), th->GetParam(QString::fromLatin1(n))});
    QPointer<TDBThread> guard(th);
    th->start();
    WaitProcessingEvents([&guard] { return !guard.isNull(); });
    return result.RecordCount();
}

// The least SQL of the receipts in full detail: the period's rows summed in one grouped pass by
// the goods, the row's prices and rates, the lot and the receipt's header keys (every other
// column of the line follows from the lot: its primary receipt's row and header give what the lot
// shows of it), then each line's names, balances and goods joined once; the count of goods over
// the grouped lines before their names are joined.
const char *const LeastReceiptsFull = R"(
select g.CNT_ID_GOODS
,g.ID_GOODS,g.PRICE_OUT,g.PRICE,f.price as PRICE_SUP,g.NDS,g.NDS_OUT,f.nds as NDS_SUP
,c.id_producers as ID_PRODUCERS,fh.id_doc_reasons as ID_DOC_REASONS_SUP,c.barcode as BARCODE,c.gtin as GTIN
,fh.id_orgs as ID_SUPPLIER,fh.id_orgs_consignor as ID_ORGS_CONSIGNOR
,c.id as ID_CARDS,c.id_in_invoices_rows as ID_IN_INVOICES_ROWS_CARDS,c.seria as SERIA,fh.date_doc as DATE_DOC_SUP
,fh.number_doc as NUMBER_DOC_SUP,fh.number_doc_orgs as NUMBER_DOC_ORGS_SUP
,g.ID_ORGS,g.ID_STORAGE,g.ID_DOC_REASONS,g.ID_DB_USERS,g.ID_IN_ORGS_CONTRACTS,fh.info_preq as INFO_PREQ
,g.QUANTITY_DBL,g.SUMMARY,g.SUMMARY_NDS,g.SUMMARY_OUT,g.SUMMARY_NDS_OUT,g.SUMMARY_SUP,g.SUMMARY_NDS_SUP,g.MIN_DATE,g.MAX_DATE
,gd.name as NAME_GOODS,gd.code as CODE_GOODS,gd.units as UNITS_GOODS,gd.article as ARTICLE_GOODS,gd.mnn as MNN_GOODS
,gd.isliveneed as ISLIVENEED_GOODS,gd.isnarcotic as ISNARCOTIC_GOODS,gd.isrecepted as ISRECEPTED_GOODS
,gd.isneedrecept as ISNEEDRECEPT_GOODS,gd.isfloatbarcode as ISFLOATBARCODE_GOODS
,coalesce(g.SUMMARY_OUT,0)-coalesce(g.SUMMARY_SUP,0) as SUMMARY_MARGIN
,iif(coalesce(g.SUMMARY_SUP,0)=0,100.0,(g.SUMMARY_OUT/g.SUMMARY_SUP-1)*100) as PERCENT
,coalesce(g.SUMMARY_NDS_OUT,0)-coalesce(g.SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF
,g.SUMMARY_OUT/(datediff(day from g.MIN_DATE to g.MAX_DATE)+1) as SUMMARY_PDAY
,g.SUMMARY_SUP/(datediff(day from g.MIN_DATE to g.MAX_DATE)+1) as SUMMARY_SUP_PDAY
,g.SUMMARY_OUT/(datediff(day from g.MIN_DATE to g.MAX_DATE)+1)*30 as SUMMARY_FORECASTOFMONTH
,g.SUMMARY_SUP/(datediff(day from g.MIN_DATE to g.MAX_DATE)+1)*30 as SUMMARY_SUP_FORECASTOFMONTH
,pr.name as NAME_PRODUCERS,rs.name as NAME_DOC_REASONS_SUP,su.name as NAME_SUPPLIER,su.address as ADDRESS_SUPPLIER
,cn.name as NAME_SUPPLIER_CONSIGNOR,o.name as NAME_ORGS,o.address as ADDRESS_ORGS,st.name as NAME_STORAGE
,r.name as NAME_DOC_REASONS,u.name as NAME_DB_USERS
,iif(ct.id is null,null,cast(coalesce(ct.number_doc,'') || ' от ' || coalesce(ct.date_doc,'') as varchar(300))) as IN_CONTRACT_TEXT
,cast(gl.names as varchar(300)) as GOODS_GROUPS_CODE
,bal1.balance as BALANCE,bal1.balance_dnmr as BALANCE_DNMR,get_rational_norm_string(bal1.balance,bal1.balance_dnmr) as BALANCE_STRING
,bal2.balance as BALANCE_STORAGE,bal2.balance_dnmr as BALANCE_STORAGE_DNMR
,get_rational_norm_string(bal2.balance,bal2.balance_dnmr) as BALANCE_STORAGE_STRING
from (select s.*, count(distinct s.ID_GOODS) over() as CNT_ID_GOODS from (
  select iir.id_goods as ID_GOODS,iir.price_out as PRICE_OUT,iir.price as PRICE,iir.nds as NDS,iir.nds_out as NDS_OUT,cards.id as ID_CARDS
  ,ii.id_orgs as ID_ORGS,ii.id_storage as ID_STORAGE,ii.id_doc_reasons as ID_DOC_REASONS,ii.id_db_users as ID_DB_USERS
  ,ii.id_in_orgs_contracts as ID_IN_ORGS_CONTRACTS
  ,sum(cast(iir.quantity as tdbl)/coalesce(iir.quantity_dnmr,1)) as QUANTITY_DBL
  ,sum(iir.summary_price) as SUMMARY,sum(iir.summary_nds) as SUMMARY_NDS
  ,sum(cast(iir.quantity as tdbl)/coalesce(iir.quantity_dnmr,1)*iir.price_out) as SUMMARY_OUT
  ,sum(cast(cast(iir.quantity as tdbl)/coalesce(iir.quantity_dnmr,1)*iir.price_out*iir.nds/(iir.nds+100) as tmoney_null)) as SUMMARY_NDS_OUT
  ,sum(cast(iir.quantity as tdbl)/coalesce(iir.quantity_dnmr,1)*lot.price) as SUMMARY_SUP
  ,sum(cast(cast(iir.quantity as tdbl)/coalesce(iir.quantity_dnmr,1)*lot.price*lot.nds/(lot.nds+100) as tmoney_null)) as SUMMARY_NDS_SUP
  ,min(ii.date_doc) as MIN_DATE,max(ii.date_doc) as MAX_DATE
  from in_invoices ii join in_invoices_rows iir on ii.id = iir.id_in_invoices
  left join cards on cards.id = iir.id_cards
  left join in_invoices_rows lot on lot.id = cards.id_in_invoices_rows
  where ii.date_doc >= :p_mindate and ii.date_doc <= :p_maxdate
  group by 1,2,3,4,5,6,7,8,9,10,11) s) g
left join cards c on c.id = g.ID_CARDS
left join in_invoices_rows f on f.id = c.id_in_invoices_rows
left join in_invoices fh on fh.id = f.id_in_invoices
left join producers pr on pr.id = c.id_producers
left join doc_reasons rs on rs.id = fh.id_doc_reasons
left join orgs su on su.id = fh.id_orgs
left join orgs cn on cn.id = fh.id_orgs_consignor
left join orgs o on o.id = g.ID_ORGS
left join orgs st on st.id = g.ID_STORAGE
left join doc_reasons r on r.id = g.ID_DOC_REASONS
left join db_users u on u.id = g.ID_DB_USERS
left join in_orgs_contracts ct on ct.id = g.ID_IN_ORGS_CONTRACTS
left join (select gd.id, list(gg.name,';') as names from goods gd join goods_groups gg on gg.id_goods_groups_cat is null
  and gd.code starting gg.code group by gd.id) gl on gl.id = g.ID_GOODS
left join goods_registries bal1 on bal1.id_goods = g.ID_GOODS and bal1.id_storage is null
left join goods_registries bal2 on bal2.id_goods = g.ID_GOODS and bal2.id_storage = g.ID_STORAGE
left join goods gd on gd.id = g.ID_GOODS)";

// The least SQL of plan against fact over the months from start: the period's sales rows and
// sales plan rows read once each into one set and summed by goods in one grouped pass, every
// month's sum in the same pass (a full join of the two sums would read one of them again for
// every line of the other).
QString LeastPlanSQL(DateTime start, int months)
{
    auto d = [](DateTime v) { return QStringLiteral("'") + dt::ToQDate(v).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'"); };
    QString fact, plan, sums, cols;
    for (int n = 1; n <= months; ++n) {
        const QString ms = d(GoodsPlanMonthStart(start, n)), me = d(GoodsPlanMonthEnd(start, n));
        fact += QStringLiteral(",iif(i.date_doc between %1 and %2,cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1),null),null\n")
                    .arg(ms, me);
        plan += QStringLiteral(",null,iif(i.date_start between %1 and %2,cast(r.quantity_all as double precision)/coalesce(r.quantity_all_dnmr,1),null)\n")
                    .arg(ms, me);
        sums += QStringLiteral(",sum(f%1) as f%1,sum(p%1) as p%1").arg(n);
        cols += QStringLiteral(",u.f%1 as QUANTITY_%1,u.p%1 as QUANTITY_PLAN_%1,coalesce(u.f%1,0)-coalesce(u.p%1,0) as QUANTITY_DIFF_%1\n").arg(n);
    }
    QString names = QStringLiteral("id_goods,q,s,qp,pp");
    for (int n = 1; n <= months; ++n)
        names += QStringLiteral(",f%1,p%1").arg(n);
    const QString from = d(start), to = d(GoodsPlanMonthEnd(start, months));
    return QStringLiteral("select u.id_goods as ID,gd.name as NAME,gd.mnn as MNN,gd.code as CODE,gd.units as UNITS\n"
                          ",cast(u.s/nullif(u.q,0) as tmoney_null) as PRICE,cast(u.pp as tmoney_null) as PRICE_PLAN\n"
                          ",u.q as QUANTITY,u.qp as QUANTITY_PLAN,coalesce(u.q,0)-coalesce(u.qp,0) as QUANTITY_DIFF\n%1"
                          "from (select id_goods,sum(q) as q,sum(s) as s,sum(qp) as qp,avg(pp) as pp%2 from (\n"
                          "  select r.id_goods,cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1),\n"
                          "    cast(r.quantity as double precision)/coalesce(r.quantity_dnmr,1)*r.price,null,null\n%3"
                          "  from out_invoices i join out_invoices_rows r on r.id_out_invoices = i.id where i.date_doc between %5 and %6\n"
                          "  union all select r.id_goods,null,null,cast(r.quantity_all as double precision)/coalesce(r.quantity_all_dnmr,1),r.price\n%4"
                          "  from goods_out_plan_headers i join goods_out_plan_rows r on r.id_goods_out_plan_headers = i.id\n"
                          "  where i.date_start between %5 and %6) x (%7) group by 1) u\n"
                          "left join goods gd on gd.id = u.id_goods")
        .arg(cols, sums, fact, plan, from, to, names);
}
} // namespace

// One sales plan a month of 2023 for the buyer, each with the first planned goods items (every
// one of the full history's 2,000); made once, or again when a kept database holds another count.
void addPlans(fb::Database *db, int planned)
{
    const int goods = fb::QueryValueDB(db, QStringLiteral("select count(*) from goods"), {}).toInt();
    const int want = 12 * qMin(planned, goods);
    if (fb::QueryValueDB(db, QStringLiteral("select count(*) from goods_out_plan_rows"), {}).toInt() == want)
        return;
    fb::WorkScope scope(db, true);
    fb::QueryValue(scope.transaction(), QStringLiteral("delete from goods_out_plan_rows"), {});
    fb::QueryValue(scope.transaction(), QStringLiteral("delete from goods_out_plan_headers"), {});
    fb::QueryValue(scope.transaction(),
                   QStringLiteral("execute block (planned integer = ?) as declare m integer = 0; declare h bigint; declare buy bigint; "
                                  "begin "
                                  "select id from orgs where code = 'BUY' into :buy; "
                                  "while (m < 12) do begin "
                                  "insert into goods_out_plan_headers (date_start, months_count, id_orgs) "
                                  "values (dateadd(month, :m, date '2023-01-01'), 1, :buy) returning id into :h; "
                                  "insert into goods_out_plan_rows (id_goods_out_plan_headers, id_goods, quantity_all, price) "
                                  "select first (:planned) :h, id, 100, 13 from goods order by id; "
                                  "m = m + 1; end end"),
                   {Variant(planned)});
    scope.Commit();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const PreparedDatabase prepared(rows);
    const QString &path = prepared.Path();

    QElapsedTimer t;
    t.start();
    if (OpenKeptReportsHistory(path, rows))
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, BenchSeconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);
    // The full history plans every goods item; the tiny one of the smoke test 100 of them.
    const int planned = rows / 20;
    addPlans(dm.GetDB(), planned);

    auto measure = [&](const char *name, const std::function<TDBThread *()> &make, const std::function<void(TDBThread &)> &build,
                       const BenchStatement &least) {
        BenchStatement st;
        MemDataSet result;
        viaThread(make(), build, st, result); // warm-up
        const BenchRows bareRows = BenchBareRows(path, st);
        t.restart();
        const int n = viaThread(make(), build, st, result);
        const double took = BenchSeconds(t);
        t.restart();
        const int nb = BenchBareFetch(path, st);
        const double b = BenchSeconds(t);
        std::printf("%-40s rows %6d (bare %6d) %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", name, n, nb, took, b, took / b,
                    took / b <= 1.3 ? "  within target" : "  ABOVE TARGET");
        BenchCompareRows(name, result, bareRows);
        if (!least.sql.isEmpty())
            BenchJudgeLeast(name, path, result, took, least);
    };
    for (const bool full : {false, true}) {
        TInSummaryGoodsParams p;
        p.MinDate = BenchDay(2023, 1, 1);
        p.MaxDate = BenchDay(2023, 12, 31);
        p.Order = 0;
        p.Detail.EachNakl = full;
        measure(full ? "receipts, one year, full detail" : "receipts, one year, no detail",
                [] { return new TDBInSummaryGoodsThread(true, enUIB); },
                [p](TDBThread &th) { BuildInSummaryGoodsSQL(p, th); },
                full ? BenchStatement{QString::fromUtf8(LeastReceiptsFull),
                                      {{QStringLiteral("p_mindate"), Variant::fromDateTime(p.MinDate)},
                                       {QStringLiteral("p_maxdate"), Variant::fromDateTime(p.MaxDate)}}}
                     : BenchStatement{});
    }
    TGoodsPlanReportParams plan;
    plan.Start = BenchDay(2023, 1, 1);
    plan.Months = 12;
    measure(qPrintable(QStringLiteral("plan against fact, %1 goods, 12 months").arg(qMin(planned, 2000))), [] { return new TDBThread(true, enUIB); },
            [plan](TDBThread &th) { BuildGoodsPlanReportSQL(plan, th); }, BenchStatement{LeastPlanSQL(plan.Start, plan.Months), {}});
    return BenchReportExit() | SidesExit();
}
