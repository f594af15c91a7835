// Goods into a receipt by barcode: 100,000 goods with one barcode and one lot each, 200 scans of
// distinct barcodes through the receipt model (lot search, row filling, quantity checks and
// counts, balances), against the bare SQL of the same look-ups on prepared statements in the
// same run: the lot of the barcode with its balance, the lot's row and goods, the goods' and
// the lot's balances. Target: within 3 x.
#include "CashDesk.h"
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
    SetUiPort(std::make_shared<TRecordingUiPort>());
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
    uib::UIBExecSQL(QStringLiteral("execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; "
                                   "declare c bigint; declare r bigint; declare b varchar(20); begin "
                                   "while (i < %1) do begin "
                                   "b = '46' || lpad(:i, 11, '0'); "
                                   "insert into goods (code, name, barcode, nds) values ('G' || :i, 'Товар ' || :i, :b, 10) "
                                   "returning id into :g; "
                                   "insert into cards (id_goods, seria, barcode) values (:g, 'S' || :i, :b) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (:inv, :g, :c, 5, 1, 80, 100, 10, 10) "
                                   "returning id into :r; "
                                   "update cards set id_in_invoices_rows = :r where id = :c; "
                                   "i = i + 1; end end")
                        .arg(kGoods),
                    {inv}, db);
    dm.SetGoodsBalances(0, false);
    std::printf("%d goods with a lot each filled in %.1f s\n", kGoods, seconds(t));
    // One scan alone, to show where the time goes before the timed runs.
    {
        TCashDesk desk;
        desk.CurrStorage = st;
        desk.StopRestoreCashSession = true;
        desk.OpenNaklad();
        t.restart();
        desk.SetBarCode(Barcode(kGoods / 2));
        std::printf("one scan: %.3f s\n", seconds(t));
    }

    // Scans spread over the whole goods book.
    QStringList codes;
    for (int i = 0; i < kScans; ++i)
        codes << Barcode(int((qint64(i) * 7919 * 13) % kGoods));

    auto model = [&] {
        TCashDesk desk;
        desk.CurrStorage = st;
        desk.StopRestoreCashSession = true;
        desk.OpenNaklad();
        for (const QString &c : codes)
            desk.SetBarCode(c);
        return desk.TaThis.RecordCount();
    };
    auto bare = [&] {
        fb::WorkScope scope(db, false);
        fb::Statement lots(nullptr, scope.transaction()), row(nullptr, scope.transaction()),
            goods(nullptr, scope.transaction()), bal1(nullptr, scope.transaction()), bal(nullptr, scope.transaction());
        lots.SetSQL(QStringLiteral("select r.id, r.id_goods, b.balance, b.balance_dnmr from cards c "
                                   "join in_invoices_rows r on r.id_cards = c.id "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where c.barcode = :b"));
        row.SetSQL(QStringLiteral("select r.*, c.seria, c.shelf_life, c.ismarking from in_invoices_rows r "
                                  "join cards c on c.id = r.id_cards where r.id = :id"));
        goods.SetSQL(QStringLiteral("select * from goods where id = :id"));
        bal1.SetSQL(QStringLiteral("select balance, balance_dnmr from get_balances1(:g, :s)"));
        bal.SetSQL(QStringLiteral("select balance, balance_dnmr from get_balances(:id)"));
        int n = 0;
        for (const QString &c : codes) {
            lots.SetParam(QStringLiteral("s"), st);
            lots.SetParam(QStringLiteral("b"), c);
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
    int rows = 0, bareRows = 0;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        bareRows = bare();
        bareTook = std::min(bareTook, seconds(t));
        t.restart();
        rows = model();
        took = std::min(took, seconds(t));
    }
    std::printf("receipt rows %d (bare look-ups found %d)\n", rows, bareRows);
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", qPrintable(QStringLiteral("%1 scans, %2 goods").arg(kScans).arg(kGoods)), took, bareTook,
                took / bareTook, took / bareTook <= 3.0 ? "  within target" : "  ABOVE TARGET");
    return 0;
}
