// The lot query of the sale rows on a chain-sized stock: 200,000 lot rows over 20,000 goods in
// 2 storages. GetCardsQuery for a name part (about 2,000 lots), a barcode scan, 100 goods IDs and
// 100 barcode scans, each against the same EXECUTE BLOCK fetched bare through statements of the
// data layer in the same run (one attachment for the bare runs, as GetCardsQuery opens its own
// per call). The barcode scans' bare side runs the statements the query runs for a scanned code: the candidate
// lots through the code indexes, then the statement over them. Limit: every line within 2 x of
// its bare side (SidesWithin, judged at the full volume, the default here). Each line compares
// the lots both sides listed, in their order; a difference, or a ratio above the limit, exits 1
// (VEX_BENCH_BREAK=1 drops the bare side's last lot of every line to show it).
#include "BareScan.h"
#include "BenchSize.h"
#include "CardsQuery.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "LoginParams.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "SidesCheck.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kGoods = BenchSize(20000, 300), kLotsPerGoods = 10, kGoodsLookups = BenchSize(100, 20);

// Goods "Препарат <i>" (every 100th "Аспирин <i>"), two invoices, ten lot rows per goods item
// alternating between the storages, each with its lot and register row.
void fill(fb::Database *db, qint64 s1, qint64 s2)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare k integer; declare g bigint; declare c bigint; "
                        "declare r bigint; declare inv1 bigint; declare inv2 bigint; begin "
                        "insert into in_invoices (date_doc, id_storage, number_doc) values (current_date - 30, %3, 1) "
                        "returning id into :inv1; "
                        "insert into in_invoices (date_doc, id_storage, number_doc) values (current_date - 20, %4, 2) "
                        "returning id into :inv2; "
                        "while (i < %1) do begin "
                        "insert into goods (name, code, nds, dnmr) values (iif(mod(:i, 100) = 0, 'Аспирин ', 'Препарат ') "
                        "|| :i, lpad(:i, 8, '0'), 10, 1) returning id into :g; "
                        "k = 0; while (k < %2) do begin "
                        "insert into cards (id_goods, seria, barcode) values (:g, 'S' || :k, '46' || lpad(:i * 100 + :k, 11, '0')) "
                        "returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out) "
                        "values (iif(mod(:k, 2) = 0, :inv1, :inv2), :g, :c, 10, 1, 50, 65 + :k) returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "insert into in_invoices_rows_reg (id_in_invoices_rows, balance, balance_dnmr, balance_isnot0) "
                        "values (:r, 10, 1, 1); "
                        "k = k + 1; end "
                        "i = i + 1; end "
                        "delete from goods_balances_queue; end")
                        .arg(kGoods)
                        .arg(kLotsPerGoods)
                        .arg(s1)
                        .arg(s2),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The lot IDs of a result, in its order.
std::vector<qint64> lotsOf(MemDataSet &ds)
{
    std::vector<qint64> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.push_back(ds.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    return ids;
}

QString lotsText(const std::vector<qint64> &lots)
{
    QStringList t;
    for (qint64 id : lots)
        t << QString::number(id);
    return t.join(QLatin1Char(' '));
}

void report(const char *what, double took, double bare, std::vector<qint64> ours, std::vector<qint64> bareLots)
{
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1 && !bareLots.empty())
        bareLots.pop_back();
    const bool same = SameSides(what, lotsText(ours), lotsText(bareLots));
    std::printf("%-24s %8.3f s  bare %8.3f s  ratio %5.2f x  limit 2 x  rows %d, bare %d%s\n", what, took, bare, took / bare,
                int(ours.size()), int(bareLots.size()), same ? "  (the same lots)" : "  DIFFERENT");
    SidesWithin(what, took, bare, 2.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 s2 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S2', 1) returning id"), {}, db).toInt64();
    QElapsedTimer t;
    t.start();
    fill(db, s1, s2);
    std::printf("%d lot rows over %d goods filled in %.1f s\n", kGoods * kLotsPerGoods, kGoods, seconds(t));
    const qint64 firstGoods = uib::UIBQueryValueDB(QStringLiteral("select min(id) from goods"), {}, db).toInt64();

    const TCardsQuerySettings settings;
    // The same statement bare: built alike, bound alike, every row fetched.
    fb::Database bareDb;
    SetLoginParams(&bareDb);
    bareDb.Attach();
    // A scan's statements stay prepared between calls, as the query keeps its own.
    std::unique_ptr<fb::WorkScope> scanScope;
    std::unique_ptr<BareScan> scanStatements;
    auto bare = [&](const TCardsQueryArgs &a, const QString &param, const Variant &value) {
        if (a.FilterType == ctBarcode) {
            if (!scanStatements) {
                scanScope = std::make_unique<fb::WorkScope>(&bareDb, true);
                scanStatements = std::make_unique<BareScan>(scanScope->transaction(), a.CurrStorage, settings);
            }
            return scanStatements->Lots(a.FilterCode);
        }
        fb::WorkScope scope(&bareDb, true);
        std::vector<qint64> ids;
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(BuildCardsQuerySQL(a, settings, 0));
        q.SetParam(param, value);
        q.Execute();
        int idColumn = -1;
        for (int i = 0; i < q.FieldCount(); ++i)
            if (q.Field(i).Alias.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                idColumn = i;
        while (q.HasRow() && !q.Eof()) {
            std::vector<Variant> row = q.Row();
            ids.push_back(idColumn < 0 || row[size_t(idColumn)].isNullOrEmpty() ? 0 : row[size_t(idColumn)].toInt64());
            if (!q.Next())
                break;
        }
        q.Close(fb::EndAction::StayIn);
        return ids;
    };
    auto args = [](int kind, const QString &code) {
        TCardsQueryArgs a;
        a.FilterType = kind;
        a.FilterCode = code;
        return a;
    };

    struct Case
    {
        const char *What;
        TCardsQueryArgs Args;
        QString Param;
        Variant Value;
    };
    const QString scan = QStringLiteral("46") + QStringLiteral("%1").arg(qint64(kGoods / 2) * 100 + 3, 11, 10, QLatin1Char('0'));
    const Case cases[] = {
        {"name part", args(ctNameLike, QStringLiteral("Аспирин")), QStringLiteral("P_NM_LIKE"), Variant(QStringLiteral("Аспирин"))},
        {"barcode scan", args(ctBarcode, scan), QStringLiteral("P_BARCODE"), Variant(QLatin1Char('%') + scan + QLatin1Char('%'))},
    };
    for (const Case &c : cases) {
        MemDataSet ds;
        GetCardsQuery(&ds, c.Args, settings, TCardsQueryWait()); // warm
        bare(c.Args, c.Param, c.Value);
        t.restart();
        const std::vector<qint64> bareLots = bare(c.Args, c.Param, c.Value);
        const double b = seconds(t);
        t.restart();
        GetCardsQuery(&ds, c.Args, settings, TCardsQueryWait());
        const double took = seconds(t);
        report(c.What, took, b, lotsOf(ds), bareLots);
    }

    t.restart();
    std::vector<qint64> bareLots;
    for (int i = 0; i < kGoodsLookups; ++i) {
        const std::vector<qint64> l = bare(args(ctID_GOODS, QString::number(firstGoods + i * 97)), QStringLiteral("P_ID_GOODS"),
                                           Variant(firstGoods + i * 97));
        bareLots.insert(bareLots.end(), l.begin(), l.end());
    }
    const double b = seconds(t);
    std::vector<std::unique_ptr<MemDataSet>> results;
    t.restart();
    for (int i = 0; i < kGoodsLookups; ++i) {
        results.push_back(std::make_unique<MemDataSet>());
        GetCardsQuery(results.back().get(), args(ctID_GOODS, QString::number(firstGoods + i * 97)), settings, TCardsQueryWait());
    }
    const double took = seconds(t);
    std::vector<qint64> ourLots;
    for (const auto &ds : results) {
        const std::vector<qint64> l = lotsOf(*ds);
        ourLots.insert(ourLots.end(), l.begin(), l.end());
    }
    report("100 goods IDs", took, b, ourLots, bareLots);

    // 100 scans of other codes: one scan is too short a call for the clock.
    {
        std::vector<QString> codes;
        for (int i = 0; i < kGoodsLookups; ++i)
            codes.push_back(QStringLiteral("46") + QStringLiteral("%1").arg(qint64(i * 193 % kGoods) * 100 + i % kLotsPerGoods, 11, 10,
                                                                            QLatin1Char('0')));
        t.restart();
        std::vector<qint64> bareScanned;
        for (const QString &code : codes) {
            const std::vector<qint64> l = bare(args(ctBarcode, code), QString(), Variant());
            bareScanned.insert(bareScanned.end(), l.begin(), l.end());
        }
        const double bs = seconds(t);
        // Each scan's table lives as long as the desk's picker does: the lots are read from it
        // and it goes, as the bare side keeps only the lot IDs.
        std::vector<qint64> ourScanned;
        t.restart();
        for (const QString &code : codes) {
            MemDataSet ds;
            GetCardsQuery(&ds, args(ctBarcode, code), settings, TCardsQueryWait());
            const std::vector<qint64> l = lotsOf(ds);
            ourScanned.insert(ourScanned.end(), l.begin(), l.end());
        }
        const double ts = seconds(t);
        report("100 barcode scans", ts, bs, ourScanned, bareScanned);
    }
    // The query opens an attachment per call (so that it may run in any thread): the same bare
    // fetches, each on an attachment of its own.
    t.restart();
    for (int i = 0; i < kGoodsLookups; ++i) {
        fb::Database own;
        SetLoginParams(&own);
        own.Attach();
        SetContextParams(&own);
        {
            fb::WorkScope scope(&own, true);
            fb::Statement q(nullptr, scope.transaction());
            TCardsQueryArgs a = args(ctID_GOODS, QString::number(firstGoods + i * 97));
            q.SetSQL(BuildCardsQuerySQL(a, settings, 0));
            q.SetParam(QStringLiteral("P_ID_GOODS"), Variant(firstGoods + i * 97));
            q.Execute();
            while (q.HasRow() && !q.Eof()) {
                std::vector<Variant> row = q.Row();
                if (!q.Next())
                    break;
            }
            q.Close(fb::EndAction::StayIn);
        }
        own.Detach();
    }
    report("100 goods IDs, own att.", took, seconds(t), ourLots, bareLots);
    scanStatements.reset();
    scanScope.reset();
    bareDb.Detach();
    return SidesExit();
}
