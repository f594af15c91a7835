// Goods into a receipt by barcode: 100,000 goods with two lots each (200,000 lots) and codes of
// mixed forms (the EAN-13 on the first lot's card, its GTIN-14 alone on the second's, every
// tenth goods known by its goods barcode only, a few hundred 20-character codes holding an
// EAN), 200 scans of distinct codes through the receipt model (the indexed look-up of the lots,
// row filling, quantity checks and counts, balances), each scan timed, against the bare SQL of
// the same look-ups on prepared statements in the same run: the lots of the code with their
// balances, the lot's row and goods, the goods' and the lot's balances. Targets: the median
// scan at most 20 ms, all scans within 3 x the bare look-ups. Scans of unknown codes (which the
// indexed look-up answers without the contains-search over every lot) are timed apart: at most
// 0.5 s each, and the receipt gains no row.
#include "CashDesk.h"
#include "LoginParams.h"
#include "LotPicker.h"
#include "CardsQuery.h"
#include "MemDataSet.h"
#include "CpuClock.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "AppDataFolderUnit.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The cashier takes one package of the first lot the picker lists (a code finds two lots).
void TakeFirstLot(TCashDesk &desk)
{
    desk.ChooseLots = [](TLotPicker &p) {
        p.TaThis.First();
        p.TaThis.Edit();
        p.TaThis.FieldByName(QStringLiteral("THQUANTITY"))->SetAsLargeInt(1);
        p.TaThis.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->SetAsInteger(1);
        p.TaThis.Post();
        return true;
    };
}

// The sizes; the first two arguments may give others (goods, scans) for a quick look.
int kGoods = 100000, kScans = 200;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

QString Barcode(int i) { return QStringLiteral("46%1").arg(i, 11, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2) {
        kGoods = std::max(1, atoi(argv[1]));
        kScans = std::max(1, atoi(argv[2]));
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    const auto ui = std::make_shared<TRecordingUiPort>();
    SetUiPort(ui);
    // Settings, logs and the receipt's recovery file go to a folder of this run.
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) "
                                                      "values (1, current_date - 3, :s) returning id"),
                                       {st}, db)
                           .toInt64();
    QElapsedTimer t;
    t.start();
    // Lot 1: the EAN on its card (every tenth goods: only on the goods); lot 2: the GTIN-14
    // alone; every 300th goods also a 20-character code holding its EAN on lot 2's card.
    uib::UIBExecSQL(QStringLiteral("execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; "
                                   "declare c bigint; declare r bigint; declare b varchar(20); begin "
                                   "while (i < %1) do begin "
                                   "b = '46' || lpad(:i, 11, '0'); "
                                   "insert into goods (code, name, barcode, nds) values ('G' || :i, 'Товар ' || :i, "
                                   "iif(mod(:i, 10) = 0, :b, null), 10) returning id into :g; "
                                   "insert into cards (id_goods, seria, barcode) values (:g, 'S' || :i, "
                                   "iif(mod(:i, 10) = 0, null, :b)) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (:inv, :g, :c, 5, 1, 80, 100, 10, 10) "
                                   "returning id into :r; "
                                   "update cards set id_in_invoices_rows = :r where id = :c; "
                                   "insert into cards (id_goods, seria, gtin, barcode) values (:g, 'T' || :i, '0' || :b, "
                                   "iif(mod(:i, 300) = 7, 'XY' || :b || 'ABCDE', null)) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (:inv, :g, :c, 5, 1, 80, 100, 10, 10) "
                                   "returning id into :r; "
                                   "update cards set id_in_invoices_rows = :r where id = :c; "
                                   "i = i + 1; end end")
                        .arg(kGoods),
                    {inv}, db);
    dm.SetGoodsBalances(0, false);
    std::printf("%d goods with two lots each filled in %.1f s\n", kGoods, seconds(t));
    // One code through its parts, to show where the time goes before the timed runs.
    {
        const QString code = Barcode(kGoods / 3);
        CpuTimer c;
        {
            fb::WorkScope scope(db, false);
            std::vector<qint64> lots;
            const bool sure = FindScanCandidateLots(scope.transaction(), code, 0, lots);
            std::printf("indexed look-up: %.2f ms, %zu lots%s\n", c.seconds() * 1000, lots.size(), sure ? "" : " (gave up)");
        }
        {
            fb::Database other;
            SetLoginParams(&other);
            c.restart();
            other.Attach();
            SetContextParams(&other);
            std::printf("attachment: %.2f ms\n", c.seconds() * 1000);
            other.Detach();
            MemDataSet ds;
            TCardsQueryArgs a;
            a.FilterCode = QStringLiteral("1");
            a.FilterType = ctID_GOODS;
            a.CurrStorage = st;
            c.restart();
            GetCardsQuery(&ds, a, TCardsQuerySettings::Read(), TCardsQueryWait());
            std::printf("lot query of one goods ID: %.2f ms, %d rows\n", c.seconds() * 1000, ds.RecordCount());
        }
        for (bool containsOnly : {false, true}) {
            MemDataSet ds;
            TCardsQueryArgs a;
            a.FilterCode = code;
            a.FilterType = ctBarcode;
            a.CurrStorage = st;
            a.ContainsSearchOnly = containsOnly;
            c.restart();
            GetCardsQuery(&ds, a, TCardsQuerySettings::Read(), TCardsQueryWait());
            std::printf("lot query %s: %.2f ms, %d rows\n", containsOnly ? "contains-search" : "indexed", c.seconds() * 1000,
                        ds.RecordCount());
        }
    }
    {
        TCashDesk desk;
        desk.CurrStorage = st;
        desk.StopRestoreCashSession = true;
        TakeFirstLot(desk);
        desk.OpenNaklad();
        t.restart();
        desk.SetBarCode(Barcode(kGoods / 2));
        std::printf("one scan: %.3f s\n", seconds(t));
    }

    // Scans spread over the whole goods book.
    QStringList codes;
    for (int i = 0; i < kScans; ++i)
        codes << Barcode(int((qint64(i) * 7919 * 13) % kGoods));

    // Each scan timed (processor time: the embedded database works in this process).
    std::vector<double> perScan;
    auto model = [&] {
        TCashDesk desk;
        desk.CurrStorage = st;
        desk.StopRestoreCashSession = true;
        TakeFirstLot(desk);
        desk.OpenNaklad();
        perScan.clear();
        for (const QString &c : codes) {
            CpuTimer one;
            desk.SetBarCode(c);
            perScan.push_back(one.seconds());
        }
        return desk.TaThis.RecordCount();
    };
    auto bare = [&] {
        fb::WorkScope scope(db, false);
        fb::Statement lots(nullptr, scope.transaction()), row(nullptr, scope.transaction()),
            goods(nullptr, scope.transaction()), bal1(nullptr, scope.transaction()), bal(nullptr, scope.transaction());
        // The lots of the code by each of its three indexed columns.
        lots.SetSQL(QStringLiteral("select r.id, r.id_goods, b.balance, b.balance_dnmr from cards c "
                                   "join in_invoices_rows r on r.id_cards = c.id + 0 "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where c.barcode = :b "
                                   "union all select r.id, r.id_goods, b.balance, b.balance_dnmr from cards c "
                                   "join in_invoices_rows r on r.id_cards = c.id + 0 "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where c.gtin = :g "
                                   "union all select r.id, r.id_goods, b.balance, b.balance_dnmr from goods g "
                                   "join in_invoices_rows r on r.id_goods = g.id + 0 "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where g.barcode = :b"));
        row.SetSQL(QStringLiteral("select r.*, c.seria, c.shelf_life, c.ismarking from in_invoices_rows r "
                                  "join cards c on c.id = r.id_cards where r.id = :id"));
        goods.SetSQL(QStringLiteral("select * from goods where id = :id"));
        bal1.SetSQL(QStringLiteral("select balance, balance_dnmr from get_balances1(:g, :s)"));
        bal.SetSQL(QStringLiteral("select balance, balance_dnmr from get_balances(:id)"));
        int n = 0;
        for (const QString &c : codes) {
            lots.SetParam(QStringLiteral("s"), st);
            lots.SetParam(QStringLiteral("b"), c);
            lots.SetParam(QStringLiteral("g"), QStringLiteral("0") + c);
            lots.Execute();
            if (lots.Eof()) {
                lots.Close(fb::EndAction::StayIn);
                continue;
            }
            const Variant id = lots.Value(QStringLiteral("ID")), g = lots.Value(QStringLiteral("ID_GOODS"));
            lots.Close(fb::EndAction::StayIn);
            row.SetParam(QStringLiteral("id"), id);
            row.Execute();
            std::vector<Variant> r = row.Row();
            row.Close(fb::EndAction::StayIn);
            goods.SetParam(QStringLiteral("id"), g);
            goods.Execute();
            std::vector<Variant> gr = goods.Row();
            goods.Close(fb::EndAction::StayIn);
            bal1.SetParam(QStringLiteral("g"), g);
            bal1.SetParam(QStringLiteral("s"), st);
            bal1.Execute();
            bal1.Close(fb::EndAction::StayIn);
            bal.SetParam(QStringLiteral("id"), id);
            bal.Execute();
            bal.Close(fb::EndAction::StayIn);
            ++n;
        }
        return n;
    };
    // Warm both paths once, then the best of three runs each, so that a busy machine weighs on
    // both alike.
    bare();
    model();
    double bareTook = 1e9, took = 1e9;
    std::vector<double> best;
    int rows = 0, bareRows = 0;
    for (int run = 0; run < 3; ++run) {
        CpuTimer c;
        bareRows = bare();
        bareTook = std::min(bareTook, c.seconds());
        c.restart();
        rows = model();
        const double took1 = c.seconds();
        if (took1 < took) {
            took = took1;
            best = perScan;
        }
    }
    std::sort(best.begin(), best.end());
    const double median = best.empty() ? 0 : best[best.size() / 2] * 1000;
    const double worst = best.empty() ? 0 : best.back() * 1000;
    std::printf("receipt rows %d (bare look-ups found %d)\n", rows, bareRows);
    std::printf("per scan: median %.2f ms, slowest %.2f ms%s\n", median, worst,
                median <= 20.0 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n",
                qPrintable(QStringLiteral("%1 scans, %2 goods").arg(kScans).arg(kGoods)), took, bareTook, took / bareTook,
                took / bareTook <= 3.0 ? "  within target" : "  ABOVE TARGET");
    // Unknown codes: the look-up finds nothing and the contains-search reads every lot.
    {
        TCashDesk desk;
        desk.CurrStorage = st;
        desk.StopRestoreCashSession = true;
        TakeFirstLot(desk);
        desk.OpenNaklad();
        std::vector<double> unknown;
        const int before = desk.TaThis.RecordCount();
        bool told = true;
        for (int i = 0; i < 5; ++i) {
            const qsizetype shown = ui->Records(UiRecord::PrepareHint).size();
            CpuTimer one;
            desk.SetBarCode(QStringLiteral("99%1").arg(i, 11, 10, QLatin1Char('0')));
            unknown.push_back(one.seconds() * 1000);
            // Each scan ends with the desk's message for a code it does not know.
            const QList<UiRecord> hints = ui->Records(UiRecord::PrepareHint);
            told = hints.size() == shown + 1 && hints.last().Text == QStringLiteral("Нет в наличии такого товара!") && told;
        }
        std::sort(unknown.begin(), unknown.end());
        const bool none = desk.TaThis.RecordCount() == before;
        std::printf("unknown codes: median %.1f ms, slowest %.1f ms over %zu scans%s%s%s\n", unknown[unknown.size() / 2],
                    unknown.back(), unknown.size(), unknown.back() <= 500 ? "  within target" : "  ABOVE TARGET",
                    none ? "" : "  BUT THE RECEIPT GAINED ROWS", told ? ", each told \"Нет в наличии такого товара!\"" : "  BUT NOT TOLD SO");
        if (!none || !told)
            return 1;
    }
    return rows == bareRows ? 0 : 1;
}
