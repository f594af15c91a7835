// Saving receipts: 100,000 goods with two lots each (200,000 lots), 50 receipts of 20 rows and
// one of 200 rows stored through the receipt model's save (register autonomous: the desk's kept
// attachment, a worker thread, header, rows, the reserve journal's lines on the disk, status,
// commit and the balance recomputation), against the bare SQL of the same inserts, status updates, commits and
// set_goods_balances on prepared statements of the main attachment in the same run.
// Target: within 2 x.
#include "CashDesk.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "StockService.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "AppDataFolderUnit.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "StoredValues.h"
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

// Goods to seed; the lots are twice this. It is not const because the first argument may replace
// it before the fill.
int kGoods = 100000;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// One row of in_invoices_rows: its own id and the id_goods it belongs to. The brace initialisation
// further down relies on this member order.
struct Lot
{
    qint64 id, goods;
};

} // namespace

// Seeds the base, times the bare set and then the model set, and compares what both left in the
// tables. The exit code depends on the stored data alone; the time ratio is only printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi, so it too ends up at the floor of 300 goods,
    // that is 600 lots.
    if (argc > 1)
        kGoods = std::max(300, atoi(argv[1]));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    // Kept in a local pointer as well as installed, since a failed save prints the records this
    // port has collected.
    auto port = std::make_shared<TRecordingUiPort>();
    SetUiPort(port);
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    // The cash sale reason a set-up desk names (a receipt without one is not saved).
    const qint64 reason = uib::UIBExecSQL(QStringLiteral("insert into doc_reasons (code, name, is_out, is_cash_reason) values "
                                                         "('RS', 'Розничная продажа', 1, 1) returning id"),
                                          {}, db)
                              .toInt64();
    dm.Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), reason);
    // One incoming invoice carries every seeded lot; its id is passed to the block below as :inv.
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) "
                                                      "values (1, current_date - 3, :s) returning id"),
                                       {st}, db)
                           .toInt64();
    QElapsedTimer t;
    t.start();
    // The whole fill is one statement run on the server. %1 becomes the goods count, while the
    // invoice id stays a parameter. For i = 0 it makes goods G0 with the lots S0-0 and S0-1, each
    // of 1000 pieces, far more than the receipts take.
    uib::UIBExecSQL(QStringLiteral("execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; "
                                   "declare c bigint; declare k integer; begin "
                                   "while (i < %1) do begin "
                                   "insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10) returning id into :g; "
                                   "k = 0; while (k < 2) do begin "
                                   "insert into cards (id_goods, seria) values (:g, 'S' || :i || '-' || :k) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (:inv, :g, :c, 1000, 1, 80, 100, 10, 10); "
                                   "k = k + 1; end "
                                   "i = i + 1; end end")
                        .arg(kGoods),
                    {inv}, db);
    // The block writes the rows directly, so the balances are computed once here, outside both
    // measured sides. The fill time printed next includes it.
    dm.Stock().SetGoodsBalances(0, false);
    std::printf("%d goods with two lots each filled in %.1f s\n", kGoods, seconds(t));

    // Lots spread over the whole book, each receipt its own rows.
    std::vector<Lot> lots;
    {
        // The result is indexed by column first and row second, so count(2) is the number of lots.
        const Variant all = uib::UIBQueryValues2DDB(QStringLiteral("select id, id_goods from in_invoices_rows order by id"), {}, db);
        const int n = all.count(2);
        for (int i = 0; i < 2 * (50 * 20 + 200); ++i) {
            // Steps through the lots by 102947 modulo their number. With 200,000 lots, i = 1 gives
            // 102947 and i = 2 gives 205894 - 200000 = 5894. The step shares no factor with
            // 200,000, so the 2400 picks are all different lots.
            const int k = int((qint64(i) * 7919 * 13) % n);
            lots.push_back({all.at(0, k).toInt64(), all.at(1, k).toInt64()});
        }
    }
    std::vector<std::vector<Lot>> receipts;
    size_t next = 0;
    // Hands out the next rows of lots and moves the shared position on. Nothing checks the end:
    // the calls below take 2 x (50 x 20 + 200) = 2400, exactly what was picked, so a change of
    // shape must change both places.
    auto take = [&](int rows) {
        std::vector<Lot> r(lots.begin() + next, lots.begin() + next + rows);
        next += rows;
        return r;
    };

    auto model = [&](const std::vector<std::vector<Lot>> &set) {
        double took = 0;
        for (const std::vector<Lot> &rows : set) {
            // A new desk for each receipt. Building it, filling its rows and destroying it all
            // fall outside the clock, which runs only around SaveInvoice.
            TCashDesk desk;
            desk.Receipt().SetCurrStorage(st);
            desk.Receipt().SetStopRestoreCashSession(true);
            desk.Register().SetCheckNotKassa(true);
            desk.OpenNaklad();
            desk.Receipt().Table().DisableControls();
            for (const Lot &l : rows) {
                desk.Receipt().Table().Append();
                desk.Receipt().Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(l.id);
                desk.Receipt().Table().FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(l.goods);
                // Quantity 1, price 100 and NDS 10 repeat the constants of the bare row insert.
                // Quantity and price are summed in the comparison, so changing them on one side
                // only makes the results differ.
                desk.Receipt().Table().FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(1);
                desk.Receipt().Table().FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(1);
                desk.Receipt().Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(100));
                desk.Receipt().Table().FieldByName(QStringLiteral("PRICE_OUT"))->SetAsCurrency(Currency::fromDouble(100));
                desk.Receipt().Table().FieldByName(QStringLiteral("NDS"))->SetAsInteger(10);
                desk.Receipt().Table().Post();
            }
            desk.Receipt().Table().EnableControls();
            QElapsedTimer s;
            s.start();
            // A refused save ends the whole set. The receipts after it are missing from the table,
            // so the comparison at the end fails and the program returns 1.
            if (!desk.Save().SaveInvoice()) {
                std::printf("save failed\n");
                for (const UiRecord &u : port->Records())
                    std::printf("  %s: %s\n", qPrintable(u.Header), qPrintable(u.Text));
                return took;
            }
            took += seconds(s);
        }
        return took;
    };
    // Here the clock covers the whole loop: creating the statements, the inserts, the commit and
    // the balances of each receipt.
    auto bare = [&](const std::vector<std::vector<Lot>> &set) {
        QElapsedTimer s;
        s.start();
        for (const std::vector<Lot> &rows : set) {
            qint64 id = 0;
            {
                // The statements are declared after the scope and so are destroyed before it. The
                // block closes before the balances are recomputed, which is why id is declared
                // outside it.
                fb::WorkScope scope(db, true);
                fb::Statement head(nullptr, scope.transaction()), row(nullptr, scope.transaction()),
                    status(nullptr, scope.transaction());
                head.SetSQL(QStringLiteral("insert into out_invoices (doc_status, date_doc, date_shipping, time_doc, id_storage, "
                                           "cash_pay_type, id_doc_reasons) values (0, current_date, current_date, current_time, :s, 1, "
                                           ":r) returning id"));
                head.SetParam(QStringLiteral("s"), st);
                head.SetParam(QStringLiteral("r"), reason);
                head.Execute();
                id = head.Value(QStringLiteral("ID")).toInt64();
                // The header's id has been read, and the rows and the status update still have to
                // run in the same transaction, so closing must not end it; scope.Commit does that.
                head.Close(fb::EndAction::StayIn);
                // The text is set once per receipt, and each row only changes the parameters and
                // executes again.
                row.SetSQL(QStringLiteral("insert into out_invoices_rows (id_out_invoices, quantity, quantity_dnmr, id_goods, "
                                          "id_in_invoices_rows, nds, price) values (:h, 1, null, :g, :l, 10, 100) returning id"));
                for (const Lot &l : rows) {
                    row.SetParam(QStringLiteral("h"), id);
                    row.SetParam(QStringLiteral("g"), l.goods);
                    row.SetParam(QStringLiteral("l"), l.id);
                    row.Execute();
                    row.Close(fb::EndAction::StayIn);
                }
                status.SetSQL(QStringLiteral("update out_invoices set doc_status = 1 where id = :id"));
                status.SetParam(QStringLiteral("id"), id);
                status.Execute();
                status.Close(fb::EndAction::StayIn);
                scope.Commit();
            }
            // Runs after the commit, when the receipt and its rows are already visible to other
            // transactions.
            dm.Stock().SetGoodsBalances(id, true);
        }
        return seconds(s);
    };

    // Two sets of the same shape: one for the model, one for the bare SQL.
    std::vector<std::vector<Lot>> a, b;
    // The model gets the first 1200 picks and the bare SQL the next 1200, so with the default
    // number of goods no lot is sold by both sides.
    for (int i = 0; i < 50; ++i)
        a.push_back(take(20));
    a.push_back(take(200));
    for (int i = 0; i < 50; ++i)
        b.push_back(take(20));
    b.push_back(take(200));
    // What each side stored, read back: its receipts (by their IDs, the bare side first) with
    // their status, rows, quantities, lots and prices.
    auto lastId = [&] { return uib::UIBQueryValueDB(QStringLiteral("select coalesce(max(id), 0) from out_invoices"), {}, db).toInt64(); };
    // Covers the receipts with IDs from after + 1 to upTo. The row figures come from subqueries,
    // because joining the rows to the headers would count each header once per row.
    auto stored = [&](qint64 after, qint64 upTo) {
        return StoredValues(
            QStringLiteral("select count(*), sum(h.doc_status), (select count(*) from out_invoices_rows r where r.id_out_invoices "
                           "between :a and :b), (select sum(r.quantity) from out_invoices_rows r where r.id_out_invoices between "
                           ":a and :b), (select count(distinct r.id_in_invoices_rows) from out_invoices_rows r where "
                           "r.id_out_invoices between :a and :b), (select sum(r.price) from out_invoices_rows r where "
                           "r.id_out_invoices between :a and :b) from out_invoices h where h.id between :a and :b"),
            {after + 1, upTo}, db);
    };
    // The three readings of the highest ID mark off the two sides, so they must stay around the
    // runs in this order. Were they 0, 51 and 102, the bare receipts would be 1 to 51 and the
    // model's 52 to 102.
    const qint64 before = lastId();
    const double bareTook = bare(b);
    const qint64 afterBare = lastId();
    const double took = model(a);
    const qint64 afterModel = lastId();
    // Shows that the comparison can fail: the newest row belongs to the model, which ran last, so
    // deleting it leaves 1199 rows there against 1200 and the exit code becomes 1.
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1)
        uib::UIBExecSQL(QStringLiteral("delete from out_invoices_rows where id = (select max(id) from out_invoices_rows)"), {}, db);
    const QString bareStored = stored(before, afterBare), modelStored = stored(afterBare, afterModel);
    std::printf("stored (receipts, saved, rows, quantity, lots, prices): model %s, bare %s%s\n", qPrintable(modelStored),
                qPrintable(bareStored), modelStored == bareStored ? "  (the same)" : "  DIFFERENT");
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n",
                qPrintable(QStringLiteral("50 x 20 rows + 1 x 200 rows, %1 goods").arg(kGoods)), took, bareTook, took / bareTook,
                took / bareTook <= 2.0 ? "  within target (2)" : "  ABOVE TARGET (2)");
    // Equality alone would also pass if both sides stored too little. The prefix demands 51
    // receipts, a status sum of 51 (each one set to 1) and 50 x 20 + 200 = 1200 rows.
    return modelStored == bareStored && modelStored.startsWith(QStringLiteral("51 51 1200 ")) ? 0 : 1;
}
