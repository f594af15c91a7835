// The goods balances report over a scaled history, run end to end through its query job
// (statement, run, copy into the in-memory result, the totals of every row) against the bare
// preparation, execution and fetch of the same statement with the same parameters in the same
// run: current balances from the register and balances at a past date from the documents, both
// split by storage and VAT rates (target 1.3 x); and each against the least SQL for the same rows
// (LeastSQL.h), the report within 2 x its time.
// Usage: bench_reports_balances_goods [document rows, default 1000000]. The database is kept in
// the build folder and reused while it holds the kept history of the schema (KeptReportsHistory.h).
#include "BalancesGoodsQuery.h"
#include "KeptReportsHistory.h"
#include "LeastSQL.h"
#include "PreparedDatabase.h"
#include "TestDirs.h"
#include "DataModule.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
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

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

void runThread(TDBThread *t)
{
    QPointer<TDBThread> p(t);
    t->start();
    WaitProcessingEvents([&p] { return !p.isNull(); });
}

int bareRun(const QString &path, const TDBThread &job)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    int n = 0;
    {
        fb::WorkScope scope(&db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(job.SQLText);
        for (int i = 0; i < q.ParamCount(); ++i)
            if (job.ParamExists(q.ParamName(i)))
                q.SetParam(i, job.GetParam(q.ParamName(i)));
        std::vector<std::vector<Variant>> rows;
        q.Execute();
        while (!q.Eof()) {
            rows.push_back(q.Row());
            q.Next();
        }
        q.Close(fb::EndAction::StayIn);
        n = int(rows.size());
    }
    db.Detach();
    return n;
}

// The least SQL of the balances by goods, storage and VAT rates: each lot's balance (from the
// register, or at a date from the documents: the lot's receipt and its issues up to that day,
// summed by lot in one grouped pass), the lots with a balance summed by goods, storage and rates
// in one grouped pass, each line's names, boxes and groups joined once. The lot's purchase price
// and rate are its primary receipt row's.
QString LeastBalancesSQL(bool atDate)
{
    const QString lots = atDate
        ? QStringLiteral("(select lot, sum(q) as q from (\n"
                         "  select r.id as lot, cast(coalesce(r.quantity,0) as double precision)/coalesce(nullif(r.quantity_dnmr,0),1) as q\n"
                         "  from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id where h.date_doc <= :max_date\n"
                         "  union all select o.id_in_invoices_rows, -cast(coalesce(o.quantity,0) as double precision)/coalesce(nullif(o.quantity_dnmr,0),1)\n"
                         "  from out_invoices h join out_invoices_rows o on o.id_out_invoices = h.id where h.date_doc <= :max_date) m\n"
                         "  group by lot having sum(q) <> 0) b\n"
                         "join in_invoices_rows iir on iir.id = b.lot\n"
                         "join in_invoices ii on ii.id = iir.id_in_invoices and ii.date_doc <= :max_date\n")
        : QStringLiteral("(select id_in_invoices_rows as lot, cast(balance as double precision)/coalesce(nullif(balance_dnmr,0),1) as q\n"
                         "  from in_invoices_rows_reg where balance <> 0) b\n"
                         "join in_invoices_rows iir on iir.id = b.lot\n"
                         "join in_invoices ii on ii.id = iir.id_in_invoices\n");
    return QStringLiteral(
               "select count(distinct a.ID_GOODS) over() as CNT_ID_GOODS, a.*\n"
               ",g.name as NAME,g.code as CODE_GOODS,g.units as UNITS_GOODS,g.dnmr as DNMR_GOODS,g.okdp as OKDP_GOODS\n"
               ",g.place_cap as PLACE_CAP_GOODS,g.article as ARTICLE_GOODS,g.vcode as VCODE_GOODS,g.isfloatbarcode as ISFLOATBARCODE_GOODS\n"
               ",g.isrecepted as ISRECEPTED_GOODS,g.isnarcotic as ISNARCOTIC_GOODS,g.box_type as BOX_TYPE_GOODS,g.isliveneed as ISLIVENEED_GOODS\n"
               ",st.name as NAME_STORAGE,og.name as NAME_STORAGE_GROUP,og1.name as NAME_STORAGE_GROUP1,ga.box as BOX_GA,gaa.box as BOX_GA_ALL\n"
               ",a.SUMMARY_OUT/nullif(a.BALANCE_DBL,0) as PRICE_OUT,a.SUMMARY_SUP/nullif(a.BALANCE_DBL,0) as PRICE_SUP\n"
               ",a.SUMMARY_IN/nullif(a.BALANCE_DBL,0) as PRICE,coalesce(a.SUMMARY_OUT,0)-coalesce(a.SUMMARY_SUP,0) as SUMMARY_MARGIN\n"
               ",(a.SUMMARY_OUT/nullif(a.SUMMARY_SUP,0)-1)*100 as PERCENT_MARGIN\n"
               ",coalesce(a.SUMMARY_NDS_OUT,0)-coalesce(a.SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF\n"
               ",cast(gl.names as varchar(300)) as GOODS_GROUPS_CODE,al.names as ASSORT_GROUPS_LIST\n"
               "from (select iir.id_goods as ID_GOODS,ii.id_storage as ID_STORAGE,iir.nds_out as NDS_OUT,f.nds as NDS_CARDS,iir.nds as NDS\n"
               "  ,sum(b.q) as BALANCE_DBL,sum(iir.price_out*b.q) as SUMMARY_OUT,sum(f.price*b.q) as SUMMARY_SUP,sum(iir.price*b.q) as SUMMARY_IN\n"
               "  ,sum(cast(b.q*iir.price_out*iir.nds_out/(iir.nds_out+100) as tmoney_null)) as SUMMARY_NDS_OUT\n"
               "  ,sum(cast(b.q*f.price*f.nds/(f.nds+100) as tmoney_null)) as SUMMARY_NDS_SUP\n"
               "  from %1"
               "  join cards c on c.id = iir.id_cards\n"
               "  left join in_invoices_rows f on f.id = c.id_in_invoices_rows\n"
               "  group by 1,2,3,4,5) a\n"
               "join goods g on g.id = a.ID_GOODS\n"
               "left join orgs st on st.id = a.ID_STORAGE\n"
               "left join orgs_groups og on og.id = st.id_orgs_groups\n"
               "left join orgs_groups og1 on og1.id = st.id_orgs_groups1\n"
               "left join goods_attributes ga on ga.id_goods = a.ID_GOODS and ga.id_storage = a.ID_STORAGE\n"
               "left join goods_attributes gaa on gaa.id_goods = a.ID_GOODS and gaa.id_storage is null\n"
               "left join (select gd.id, list(gg.name,';') as names from goods gd join goods_groups gg on gg.id_goods_groups_cat is null\n"
               "  and gd.code starting gg.code group by gd.id) gl on gl.id = a.ID_GOODS\n"
               "left join (select agg.id_goods, list(ag.name, ', ') as names from assort_groups_goods agg\n"
               "  join assort_groups ag on ag.id = agg.id_assort_groups group by 1) al on al.id_goods = a.ID_GOODS")
        .arg(lots);
}

void measure(const char *what, const QString &path, const BalancesGoodsParams &p)
{
    auto make = [&](MemDataSet &result, QString *totals) {
        auto *th = new TDBBalancesGoodsThread(true, enUIB);
        BuildBalancesGoodsSQL(p, *th);
        th->SetReturnData(&result);
        if (totals)
            th->OnTerminate = [th, totals](TDBThread *) {
                *totals = QStringLiteral("sale %1, purchase %2")
                              .arg(th->FSummary()->GetSummaryOut(-1, -1).raw() / 10000.0, 0, 'f', 2)
                              .arg(th->FSummary()->GetSummarySup(-1, -1).raw() / 10000.0, 0, 'f', 2);
            };
        return th;
    };
    {
        MemDataSet warm;
        runThread(make(warm, nullptr));
    }
    MemDataSet result;
    QString totals;
    QElapsedTimer t;
    t.start();
    runThread(make(result, &totals));
    const double took = seconds(t);
    MemDataSet unused;
    std::unique_ptr<TDBThread> twin(make(unused, nullptr));
    t.restart();
    const int n = bareRun(path, *twin);
    const double bare = seconds(t);
    // The job's rows against the bare rows of its statement (read again, untimed).
    const BenchRows bareRows = BenchBareRows(path, BenchStatementOf(*twin));
    std::printf("%s: rows %d (bare %d), %s\n", what, result.RecordCount(), n, qPrintable(totals));
    std::printf("%-52s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    BenchCompareRows(what, result, bareRows);
    BenchStatement least{LeastBalancesSQL(p.MaxDate != 0), {}};
    if (p.MaxDate != 0)
        least.params << qMakePair(QStringLiteral("max_date"), Variant::fromDateTime(p.MaxDate));
    BenchJudgeLeast(what, path, result, took, least);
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

    QElapsedTimer t;
    t.start();
    if (OpenKeptReportsHistory(path, rows))
        std::printf("history of %d document rows made or copied from the kept one in %.1f s\n", rows, seconds(t));
    else
        std::printf("history of %d document rows reused\n", rows);

    TCustomDM dm;
    dm.DatabaseName = path;
    dm.RegisterServices();
    dm.Connect(false);

    BalancesGoodsParams p;
    p.Detail.Storage = true;
    p.Detail.NDS = true;
    p.Order = 2;
    {
        TDBThread probe(true, enUIB);
        t.restart();
        BuildBalancesGoodsSQL(p, probe);
        std::printf("statement built in %.4f s (%lld characters)\n", seconds(t), (long long)probe.SQLText.size());
    }
    measure("current balances, storage and VAT splits", path, p);
    p.MaxDate = day(2023, 6, 30);
    measure("balances at 30.06.2023, storage and VAT splits", path, p);
    return BenchReportExit() | SidesExit();
}
