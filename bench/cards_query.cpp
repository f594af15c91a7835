// The lot query of the sale rows on a chain-sized stock: 200,000 lot rows over 20,000 goods in
// 2 storages. GetCardsQuery for a name part (about 2,000 lots), a barcode scan and 100 goods IDs,
// each against the same EXECUTE BLOCK fetched bare through statements of the data layer in the
// same run (one attachment for the bare runs, as GetCardsQuery opens its own per call).
// Target: within 1.5 x.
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
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int kGoods = 20000, kLotsPerGoods = 10, kGoodsLookups = 100;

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

void report(const char *what, double took, double bare, int rows)
{
    std::printf("%-24s %8.3f s  bare %8.3f s  ratio %5.2f x  rows %d%s\n", what, took, bare, took / bare, rows,
                took / bare <= 1.5 ? "  within target" : "  ABOVE TARGET");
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
    auto bare = [&](const TCardsQueryArgs &a, const QString &param, const Variant &value) {
        fb::WorkScope scope(&bareDb, true);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(BuildCardsQuerySQL(a, settings, 0));
        q.SetParam(param, value);
        q.Execute();
        int n = 0;
        while (q.HasRow() && !q.Eof()) {
            std::vector<Variant> row = q.Row();
            ++n;
            if (!q.Next())
                break;
        }
        q.Close(fb::EndAction::StayIn);
        return n;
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
        const int n = bare(c.Args, c.Param, c.Value);
        const double b = seconds(t);
        t.restart();
        GetCardsQuery(&ds, c.Args, settings, TCardsQueryWait());
        report(c.What, seconds(t), b, n);
    }

    t.restart();
    int bareRows = 0;
    for (int i = 0; i < kGoodsLookups; ++i)
        bareRows += bare(args(ctID_GOODS, QString::number(firstGoods + i * 97)), QStringLiteral("P_ID_GOODS"),
                         Variant(firstGoods + i * 97));
    const double b = seconds(t);
    t.restart();
    for (int i = 0; i < kGoodsLookups; ++i) {
        MemDataSet ds;
        GetCardsQuery(&ds, args(ctID_GOODS, QString::number(firstGoods + i * 97)), settings, TCardsQueryWait());
    }
    const double took = seconds(t);
    report("100 goods IDs", took, b, bareRows);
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
    report("100 goods IDs, own att.", took, seconds(t), bareRows);
    bareDb.Detach();
    return 0;
}
