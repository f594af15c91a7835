// The full stock scan for rejected series and the report of what it found, on the register of
// the rejected-series match bench (50,000 series under 2,000 letters, goods in 500 synonym
// groups) and 100,000 lots in two storages, each lot received in one incoming row with a
// positive balance. The scan (one statement that also writes CARDS_BS) against the bare fetch
// of the same joined rows through FIND_IN_BAD_SERIES, in the same run: target within 2 x. The
// scan report (suffixed field lists, computed columns, into memory through the background
// query) against the bare fetch of its statement: target within 1.3 x. The scan's counts of lots
// and of lots found must be the bare rows', the report's rows the bare statement's; a difference
// exits 1. VEX_BENCH_SMOKE=1: 1,000 lots on the smoke register (BenchSize.h).
#include "BadSeriesBenchData.h"
#include "BadSeriesRepQuery.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DBThread.h"
#include "DM.h"
#include "DBCatalog.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "ScanBSThread.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace badseriesbench;
// VEX_BENCH_LOTS sets another number of lots (a quick profile).
const int kLots = qEnvironmentVariableIsSet("VEX_BENCH_LOTS") ? qEnvironmentVariableIntValue("VEX_BENCH_LOTS") : BenchSize(100000, 1000);

// The register, then the lots, each received in one incoming row of one of the two storages
// with a positive balance.
void fill(fb::Database *db)
{
    const qint64 firstGoods = FillRegister(db);
    uib::UIBExecSQL(
        QStringLiteral(
            "execute block (first_goods bigint = :first_goods) as declare i integer = 0; declare g bigint; declare c bigint; "
            "declare r bigint; declare st1 bigint; declare st2 bigint; declare inv1 bigint; declare inv2 bigint; begin "
            "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id into :st1; "
            "insert into orgs (name, is_storage) values ('Склад 2', 1) returning id into :st2; "
            "insert into in_invoices (number_doc, date_doc, id_storage) values (1, '2024-02-01', :st1) returning id into :inv1; "
            "insert into in_invoices (number_doc, date_doc, id_storage) values (2, '2024-02-01', :st2) returning id into :inv2; "
            "while (i < %1) do begin "
            "g = :first_goods + mod(:i, %2); "
            "insert into cards (id_goods, seria) values (:g, iif(mod(:i, 100) = 0, 'R' || mod(:i, %2), 'L' || :i)) "
            "returning id into :c; "
            "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price) "
            "values (iif(mod(:i, 2) = 0, :inv1, :inv2), :g, :c, 10, 1, 10) returning id into :r; "
            "insert into in_invoices_rows_reg (id_in_invoices_rows, id_goods, balance, balance_dnmr, balance_isnot0) "
            "values (:r, :g, 5, 1, 1); "
            "i = i + 1; end end")
            .arg(kLots)
            .arg(kGoods),
        {Variant(firstGoods)}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Every row of a select fetched with the bare statement; the row count.
qint64 bareFetch(fb::Database *db, const QString &sql, const std::vector<std::pair<QString, Variant>> &params = {})
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetDatabase(db);
    q.SetSQL(sql);
    for (const auto &p : params)
        q.SetParam(p.first, p.second);
    q.Execute();
    qint64 n = 0;
    while (q.HasRow() && !q.Eof()) {
        std::vector<Variant> row = q.Row();
        ++n;
        if (!q.Next())
            break;
    }
    q.Close();
    return n;
}

// The scan's joined rows fetched bare, counted as the scan's block counts them: the lots (rows
// ordered by lot, a new lot at each change) and the lots whose first row found a series.
struct ScanCounts
{
    qint64 lots = 0, found = 0;
};
ScanCounts bareScan(fb::Database *db, const QString &sql)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetDatabase(db);
    q.SetSQL(sql);
    q.Execute();
    ScanCounts c;
    qint64 last = 0;
    bool any = false;
    while (q.HasRow() && !q.Eof()) {
        const std::vector<Variant> row = q.Row();
        const qint64 lot = row.at(3).toInt64();
        if (!any || lot != last) {
            any = true;
            last = lot;
            ++c.lots;
            if (!row.at(1).isNullOrEmpty())
                ++c.found;
        }
        if (!q.Next())
            break;
    }
    q.Close();
    return c;
}

// The two counts of the scan's result line ("ВСЕГО: <n> Найдено: <m> …"); -1 where missing.
ScanCounts scanCounts(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("ВСЕГО: (\\d+) Найдено: (\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return {-1, -1};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

// Runs the thread until its end handler has run (the caller's handler, if any, is kept).
void runToEnd(TDBThread *t)
{
    auto ended = std::make_shared<bool>(false);
    auto handler = t->OnTerminate;
    t->OnTerminate = [ended, handler](TDBThread *x) {
        if (handler)
            handler(x);
        *ended = true;
    };
    t->start();
    WaitProcessingEvents([ended] { return !*ended; });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d series under %d letters, %d lots over %d goods in 2 storages filled in %.1f s\n", kSeries, kLetters,
                kLots, kGoods, seconds(t));

    // The bare fetch of the scan's joined rows.
    t.restart();
    const ScanCounts bareCounts = bareScan(
        db, QStringLiteral("select FN.RESULT_ISBADSERIA,FN.RESULT_ID_BAD_SERIES,FN.RESULT_TYPENAME,CARDS.ID "
                           "from in_invoices_rows iir join cards on iir.id_cards=cards.id "
                           "join in_invoices_rows_reg bal on bal.id_in_invoices_rows = iir.id "
                           "join goods on iir.id_goods=goods.id "
                           "left join FIND_IN_BAD_SERIES(iir.id_goods,cards.id_producers,cards.seria,goods.name,cards.barcode,"
                           "cards.gtin) FN on 1=1 where cards.seria is not null and iir.id_cards is not null and bal.balance>0 "
                           "order by cards.id"));
    const double bare = seconds(t);

    auto scan = [](QString &last) {
        auto *th = new TScanBSThread(false, false);
        th->SetParam(QStringLiteral("IDStorage"), Variant(qint64(0)));
        th->SetParam(QStringLiteral("OnlyPositiveBalances"), Variant(true));
        th->OnTerminate = [&last](TDBThread *x) { last = x->ExceptionMessage().isEmpty() ? x->ReturnStringValue : x->ExceptionMessage(); };
        runToEnd(th);
    };
    QString first, second;
    t.restart();
    scan(first);
    const double scan1 = seconds(t);
    t.restart();
    scan(second);
    const double scan2 = seconds(t);
    std::printf("bare fetch of the joined rows %8.3f s  %lld lots, %lld found\n", bare, static_cast<long long>(bareCounts.lots),
                static_cast<long long>(bareCounts.found));
    std::printf("scan, first run (writes)      %8.3f s  %s\n", scan1, qPrintable(first));
    std::printf("scan, second run (unchanged)  %8.3f s  %s\n", scan2, qPrintable(second));
    std::printf("ratio %.2f x%s\n", scan1 / bare, scan1 / bare <= 2 ? "  within target" : "  ABOVE TARGET");
    for (const QString *line : {&first, &second}) {
        const ScanCounts c = scanCounts(*line);
        BenchCompareTotals(line == &first ? "scan, first run: lots and lots found" : "scan, second run: lots and lots found",
                           int(c.lots), double(c.found), int(bareCounts.lots), double(bareCounts.found));
    }

    // The scan report.
    TBadSeriesRepFilter f;
    const TBadSeriesRepStatement st = BuildBadSeriesRepStatement(
        f, [&dm](const QString &tb, const QString &a, const QString &s) { return dm.Catalog().GetFieldsSQL(tb, a, s, true); });
    // Each side once to warm the caches, then the best of three.
    qint64 bareReport = 0;
    int memRows = 0;
    auto bareRun = [&] { bareReport = bareFetch(db, st.SQL, st.Params); };
    auto memRun = [&] {
        MemDataSet out;
        auto *th = new TDBThread(true, enUIB);
        th->SetReturnData(&out);
        th->AddSQL(st.SQL);
        for (const auto &p : st.Params)
            th->SetParam(p.first, p.second);
        runToEnd(th);
        memRows = out.RecordCount();
    };
    auto best = [](const std::function<void()> &f) {
        double b = -1;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer w;
            w.start();
            f();
            b = b < 0 ? seconds(w) : std::min(b, seconds(w));
        }
        return b;
    };
    bareRun();
    memRun();
    const double bareRep = best(bareRun);
    const double rep = best(memRun);
    std::printf("scan report, bare statement   %8.3f s  %lld rows\nscan report into memory       %8.3f s  %d rows\n"
                "ratio %.2f x%s\n",
                bareRep, static_cast<long long>(bareReport), rep, memRows, rep / bareRep,
                rep / bareRep <= 1.3 ? "  within target" : "  ABOVE TARGET");
    BenchCompareTotals("scan report, the rows", memRows, 0, int(bareReport), 0);
    return BenchReportExit();
}
