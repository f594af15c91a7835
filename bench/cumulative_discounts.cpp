// The cumulative discount on a chain-sized base: 20,000 discount-programme clients and 500,000
// receipts. The recalculation (RebuildDiscountPercents) against the bare client statement plus
// the bare update-or-inserts of the changed clients, target 1.3 x; importing a sales package of
// 100,000 rows (replacing 50,000 stale rows of the period) against the bare inserts and deletes,
// target 1.5 x. The bare recalculation is rolled back so that both sides write the same; the bare
// import works on a twin storage and commits, as the import does.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DMQueries.h"
#include "DiscountPercentsEngineUnit.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvZIPUnit.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <cstdio>

namespace {

const int kClients = BenchSize(20000, 200), kReceipts = BenchSize(500000, 2000), kPackage = BenchSize(100000, 500), kStale = BenchSize(50000, 200);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *what, double took, double bare, double target)
{
    std::printf("%-48s %8.3f s  bare %8.3f s  ratio %5.2f x (target %.1f)%s\n", what, took, bare, took / bare, target,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

// Storages 1 to 4, clients from 10, receipts of storage 1 (the package) in the last 30 days.
void fill(fb::Database *db)
{
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; begin "
                                   "while (i <= 4) do begin insert into orgs (id, name, is_storage) values (:i, 'Аптека ' || :i, 1); "
                                   "i = i + 1; end "
                                   "i = 0; while (i < %1) do begin insert into orgs (id, name, is_cash_client, barcode) values "
                                   "(:i + 10, 'Клиент ' || :i, 1, '29' || lpad(:i, 11, '0')); i = i + 1; end end")
                        .arg(kClients),
                    {}, db);
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into out_invoices (date_doc, id_storage, id_orgs, number_doc, summary_price) values "
                                   "(current_date - iif(:i < %2, mod(:i, 30), 40 + mod(:i, 300)), iif(:i < %2, 1, 2), "
                                   "mod(:i, %3) + 10, :i, 10 + mod(:i, 90)); i = i + 1; end end")
                        .arg(kReceipts)
                        .arg(kPackage)
                        .arg(kClients),
                    {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into orgs_discount_bound (maxground, percent, percent_mg) values (0, 1, 0)"), {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into orgs_discount_bound (maxground, percent, percent_mg) values (1000, 3, 0)"), {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into orgs_discount_bound (maxground, percent, percent_mg) values (2000, 5, 0)"), {}, db);
    // Stale rows of the period as storage 3, which the package replaces, and the same as storage
    // 4 for the bare run.
    for (int storage : {3, 4})
        uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                       "insert into discount_sum (id_orgs, id_storage, summ, date_doc, number_doc) values "
                                       "(mod(:i, %2) + 10, %3, 5, current_date - mod(:i, 30), 1000000 + :i); i = i + 1; end end")
                            .arg(kStale)
                            .arg(kClients)
                            .arg(storage),
                        {}, db);
}

// The bare recalculation: the client statement fetched, the ladder walked, the changed clients
// written; rolled back.
int bareRebuild(fb::Database *db)
{
    fb::WorkScope scope(db, true);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(QStringLiteral(
        "select b.*,summ1+summ2 as summ from ( select a.id,a.name,a.discount_manual,a.barcode,d.discount_percent as "
        "curr_percent,d.mg_discount_percent as curr_mg_percent,d.discount_percent as new_percent,d.mg_discount_percent as "
        "new_mg_percent,d.cash_summary as curr_summ,coalesce((select sum(summary_price) from out_invoices where id_orgs = a.id),0) "
        "as summ1,coalesce((select sum(summ) from discount_sum where id_orgs = a.id),0) as summ2 from orgs a left join "
        "orgs_cash_discounts d on a.id = d.id_orgs where a.is_cash_client = 1) b order by b.name"));
    q.Execute();
    struct Row
    {
        Variant id, summ, percent;
    };
    std::vector<Row> changed;
    const double ladder[3][2] = {{0, 1}, {1000, 3}, {2000, 5}};
    for (bool row = q.HasRow(); row; row = q.Next()) {
        const double s = q.Value(QStringLiteral("SUMM")).toDouble();
        double p = 0;
        for (const auto &st : ladder)
            if (s >= st[0])
                p = st[1];
        const Variant cur = q.Value(QStringLiteral("CURR_PERCENT"));
        if (cur.isNullOrEmpty() || cur.toDouble() != p)
            changed.push_back({q.Value(QStringLiteral("ID")), q.Value(QStringLiteral("SUMM")), Variant(p)});
    }
    q.closeCursor();
    fb::Statement u(nullptr, scope.transaction());
    u.SetSQL(QStringLiteral("update or insert into orgs_cash_discounts(id_orgs,cash_summary,discount_percent,mg_discount_percent) "
                            "values (:id_orgs,:cash_summary,:discount_percent,:mg_discount_percent) matching(id_orgs)"));
    for (const Row &r : changed) {
        fb::SetParamValues(u, {r.id, r.summ, r.percent, Variant(0.0)});
        u.Execute();
    }
    return int(changed.size());
}

// The bare import as storage 4: the package's rows inserted, storage 4's stale rows of the period
// deleted, committed (the same work the import does for storage 3).
void bareImport(fb::Database *db, MemDataSet &pkg)
{
    fb::WorkScope scope(db, true);
    std::vector<qint64> stale;
    {
        fb::Statement s(nullptr, scope.transaction());
        s.SetSQL(QStringLiteral("select id from discount_sum where id_storage = 4"));
        s.Execute();
        for (bool row = s.HasRow(); row; row = s.Next())
            stale.push_back(s.Value(QStringLiteral("ID")).toInt64());
    }
    fb::Statement ins(nullptr, scope.transaction()), del(nullptr, scope.transaction());
    ins.SetSQL(QStringLiteral("insert into discount_sum (id_orgs,id_storage,summ,date_doc,number_doc,comments) values "
                              "(:id_orgs,:id_storage,:summ,:date_doc,:number_doc,:comments)"));
    del.SetSQL(QStringLiteral("delete from discount_sum where id = :id"));
    for (pkg.First(); !pkg.Eof(); pkg.Next()) {
        if (pkg.FieldByName(QStringLiteral("ID_ORG"))->IsNull())
            continue;
        fb::SetParamValues(ins, {pkg.FieldByName(QStringLiteral("ID_ORG"))->Value(), Variant(qint64(4)),
                                 pkg.FieldByName(QStringLiteral("SUMM"))->Value(), pkg.FieldByName(QStringLiteral("DATE_DOC"))->Value(),
                                 pkg.FieldByName(QStringLiteral("NUMBER_DOC"))->Value(), Variant::null()});
        ins.Execute();
    }
    for (qint64 id : stale) {
        fb::SetParamValues(del, {Variant(id)});
        del.Execute();
    }
    scope.Commit();
}

// A full read of the tables the runs write, so that the versions a rolled-back run left are
// collected before the next run is timed (neither side pays the other's garbage).
void collect(fb::Database *db)
{
    for (const char *t : {"orgs_cash_discounts", "discount_sum"})
        uib::UIBQueryValueDB(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(t)), {}, db);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    fb::Database *db = base.Module().GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d clients, %d receipts and %d stale sums filled in %.1f s\n", kClients, kReceipts, kStale, seconds(t));

    bareRebuild(db); // warm
    collect(db);
    t.restart();
    const int changed = bareRebuild(db);
    const double bare = seconds(t);
    collect(db);
    t.restart();
    RebuildDiscountPercents();
    const double ours = seconds(t);
    const qint64 written = uib::UIBQueryValueDB(QStringLiteral("select count(*) from orgs_cash_discounts"), {}, db).toInt64();
    std::printf("changed clients: %d bare, %lld written\n", changed, written);
    report("RebuildDiscountPercents (20,000 clients)", ours, bare, 1.3);
    // The bare rebuild (rolled back) after ours finds nothing left to change.
    SameSides("clients the bare rebuild still changes", bareRebuild(db), 0);

    const QString file = ExportDiscountPercentsSummary(base.FilePath(QString()), std::floor(dt::Now()) - 30, 1, 3);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QByteArray packet;
    UnzipStreamToStream(f.readAll(), packet, QStringLiteral("disc_org_summ.cds"));
    f.close();
    MemDataSet pkg;
    pkg.LoadFromBytes(packet);
    collect(db);
    t.restart();
    bareImport(db, pkg);
    const double bareIn = seconds(t);
    collect(db);
    t.restart();
    ImportDiscountPercentsSummary(file);
    const double oursIn = seconds(t);
    const qint64 rows = uib::UIBQueryValueDB(QStringLiteral("select count(*) from discount_sum where id_storage = 3"), {}, db).toInt64();
    std::printf("package rows %d, stored after the import %lld\n", pkg.RecordCount(), rows);
    report("ImportDiscountPercentsSummary (100,000 rows)", oursIn, bareIn, 1.5);
    const QString stored = QStringLiteral("select count(*) || ' / ' || coalesce(sum(summ), 0) from discount_sum where id_storage = :s");
    SameSides("stored rows / sum (import as storage 3, bare as storage 4)",
              uib::UIBQueryValueDB(stored, {Variant(qint64(3))}, db).toString(), uib::UIBQueryValueDB(stored, {Variant(qint64(4))}, db).toString());
    return SidesExit();
}
