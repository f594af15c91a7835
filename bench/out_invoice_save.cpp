// Saving a new 1,000-row outgoing invoice (1,000 lots, one mark per row) on a base of 100,000
// goods and 200,000 lots through the saver, against the bare SQL of the same statements in one
// transaction in the same run (the bare statements first); the balance recomputation of the
// saved document after the commit on its own line, on a base whose register is filled.
// The two sides in processor time of the process (the embedded engine included); the stored rows
// and marks of both compared. Target: the saver within 1.5 x of the bare statements.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "StockService.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceSaver.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The sizes depend on each other: the lots are later picked where the id divides by 200, and the
// row loops index that list up to kRows without a check. With consecutive ids, 200,000 lots give
// 200,000 / 200 = 1,000 picks for 1,000 rows, and 4,000 give 20 for 10. Lowering kLots or raising
// kRows alone can run past the end of the list.
const int kGoods = BenchSize(100000, 1000), kLots = BenchSize(200000, 4000), kRows = BenchSize(1000, 10);

// Elapsed wall time, used for the fills and the balance recomputation; the two compared sides are
// measured with CpuTimer instead.
double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

// Everything both sides need is prepared before the first timer starts: the base, the balance
// register, the picked lots and the whole document in memory. The timed parts are then only the
// bare transaction and the saver's Write.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 b1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('B1') returning id"), {}, db).toInt64();
    const qint64 r01 = uib::UIBExecSQL(QStringLiteral("insert into doc_reasons (code, name, is_out) values ('01', 'Продажа', 1) returning id"),
                                       {}, db)
                           .toInt64();
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                      "values (1, current_date - 1, :s, 1) returning id"),
                                       {s1}, db)
                           .toInt64();
    QElapsedTimer t;
    t.start();
    // Goods are addressed as the smallest id plus mod(i, goods), which relies on the goods ids
    // being consecutive. Lots 0 and 100,000 both fall on the first good, so at full size each good
    // gets two lots. The card is inserted before its row because the row needs the card's id, and
    // is then updated to point back at the row.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; declare c bigint; "
                        "declare r bigint; begin "
                        "while (i < %1) do begin insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10); i = i + 1; end "
                        "select min(id) from goods into :g; "
                        "i = 0; while (i < %2) do begin "
                        "insert into cards (id_goods, seria) values (:g + mod(:i, %1), 'S' || :i) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, "
                        "price_out, nds_out) values (:inv, :g + mod(:i, %1), :c, 50, 1, 10, 10, 13, 10) returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kLots),
                    {inv}, db);
    std::printf("base of %d goods and %d lots filled in %.1f s\n", kGoods, kLots, seconds(t));
    t.restart();
    // Run here so that the recomputation timed at the end works against a filled register, not an
    // empty one.
    dm.Stock().SetGoodsBalances(inv, true);
    std::printf("balance register of the base filled in %.1f s\n", seconds(t));
    // The first 1,000 lots, every 200th one, spread over the goods.
    std::vector<qint64> lots;
    // A step of 200 through 100,000 goods meets 500 different goods before it repeats, so the
    // 1,000 lots cover 500 goods twice.
    for (const Variant &v : uib::UIBQueryValuesRowsDB(
             QStringLiteral("select id from in_invoices_rows where id_in_invoices = :i and mod(id, 200) = 0 order by id rows 1000"), {inv}, db))
        lots.push_back(v.toInt64());
    // Runs parallel to lots, index for index. Looking the goods up here keeps these queries out of
    // the bare side's time.
    std::vector<qint64> goods;
    for (qint64 lot : lots)
        goods.push_back(uib::UIBQueryValueDB(QStringLiteral("select id_goods from in_invoices_rows where id = :id"), {lot}, db).toInt64());

    // The document: 1,000 rows of 2 units each with a mark.
    OutInvoiceDocument doc(&dm);
    doc.NoDialog = true;
    doc.IDStorage = s1;
    doc.IDDocReason = r01;
    doc.NewInvoice();
    doc.IDOrg = b1;
    doc.SetAutoShowSumma(false);
    // Stays off while the rows are appended and must be switched back on before the save.
    doc.DisableCalcFields();
    for (int i = 0; i < kRows; ++i) {
        doc.AddRow(lots[i], RationalInit(2), Currency::fromDouble(13), false);
        // The mark is tied to its row by this key, so it has to be read straight after AddRow,
        // while the new row is the current one.
        const qint64 key = doc.TaThis.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt();
        doc.CDSMarks.Append();
        doc.CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
        // The prefix differs from the SB of the bare side, so the two documents never store the
        // same code in the marks table.
        doc.CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(QStringLiteral("SG%1").arg(i));
        doc.CDSMarks.Post();
    }
    doc.EnableCalcFields();
    // What the fill left behind for the engine's background work is cleared before timing:
    // every filled table read through once, then the engine's threads left to go quiet.
    for (const char *table : {"goods", "cards", "in_invoices_rows", "in_invoices_rows_reg"})
        uib::UIBQueryValueDB(QStringLiteral("select count(*) from ") + QLatin1String(table), {}, db);
    std::printf("engine idle after %.1f s\n", waitForIdleThreads());

    // The bare statements: header, rows, marks, status, one transaction.
    const auto bareThreads = threadTimes();
    CpuTimer cpu;
    qint64 bareId = 0;
    {
        // The statements are declared after the scope and so are destroyed before it. The timer is
        // read after this block, which puts the commit and this cleanup into the bare time.
        fb::WorkScope scope(db, true);
        fb::Transaction *tr = scope.transaction();
        fb::Statement head(nullptr, tr), row(nullptr, tr), mark(nullptr, tr), status(nullptr, tr);
        head.SetSQL(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, time_doc, "
                                   "doc_status) values (2, current_date, :s, :r, :o, current_time, 0) returning id"));
        fb::SetParamValues(head, {s1, r01, b1});
        head.Execute();
        const qint64 id = fb::RowValue(head, false).toInt64();
        bareId = id;
        head.closeCursor();
        // The id is passed as null, which matches no stored row, so each execution inserts and
        // returns the new id. The text is set once, outside the loop, and only the parameters
        // change.
        row.SetSQL(QStringLiteral(
            "update or insert into out_invoices_rows(id,id_out_invoices,id_in_invoices_rows,id_goods,quantity,quantity_dnmr,"
            "place_cap,place_cap1,price,nds,summary_price,summary_nds,summary_price_manual,summary_nds_manual,comments,"
            "cash_section) values (:id,:id_out_invoices,:id_in_invoices_rows,:id_goods,:quantity,:quantity_dnmr,:place_cap,"
            ":place_cap1,:price,:nds,:summary_price,:summary_nds,:summary_price_manual,:summary_nds_manual,:comments,"
            ":cash_section) matching(id) returning(id)"));
        mark.SetSQL(QStringLiteral("update or insert into out_invoices_marks(id,id_out_invoices_rows,barcode,sgtin,boxnumber,"
                                   "sent_type) values (:id,:id_out_invoices_rows,:barcode,:sgtin,:boxnumber,:sent_type) "
                                   "matching(id) returning(id)"));
        for (int i = 0; i < kRows; ++i) {
            // Values go by position and must follow the order of the parameters in the statement.
            // The sums are worked out by hand: 2 x 13 = 26, of which the 10 percent VAT included
            // is 26 x 10 / 110 = 2.3636. A change of quantity or price here must also be made in
            // the AddRow call.
            fb::SetParamValues(row, {Variant::null(), id, lots[i], goods[i], 2, Variant::null(), Variant::null(), Variant::null(),
                                     Currency::fromDouble(13), 10, Currency::fromDouble(26), Currency::fromDouble(2.3636), 1, 1,
                                     Variant::null(), Variant::null()});
            row.Execute();
            // The new row's id is read before its cursor is closed; the mark below refers to it.
            const qint64 rowId = fb::RowValue(row, false).toInt64();
            row.closeCursor();
            fb::SetParamValues(mark, {Variant::null(), rowId, Variant::null(), QStringLiteral("SB%1").arg(i), Variant::null(),
                                      Variant::null()});
            mark.Execute();
            mark.closeCursor();
        }
        // The header was inserted with status 0 and gets status 1 only once all rows and marks are
        // in, within the same transaction.
        status.SetSQL(QStringLiteral("update out_invoices set doc_status = 1 where id = :id"));
        fb::SetParamValues(status, {id});
        status.Execute();
        scope.Commit();
    }
    const double bare = cpu.seconds();
    const auto afterBare = threadTimes();

    OutInvoiceSaver saver(doc);
    // Restarted after the saver is constructed, so the processor time covers Write alone.
    cpu.restart();
    if (!saver.Write()) {
        std::printf("save failed: %s\n", doc.MSGResult.toUtf8().constData());
        return 1;
    }
    const double saved = cpu.seconds();
    const auto afterSave = threadTimes();
    std::printf("threads, bare statements: %s\nthreads, saver: %s\n", qPrintable(threadTimesText(bareThreads, afterBare)),
                qPrintable(threadTimesText(afterBare, afterSave)));
    // Snapshots are keyed by thread id; taking only this thread's entry leaves out work done on
    // other threads of the process during either side.
    const int self = int(gettid());
    const double bareOwn = afterBare.at(self).seconds - bareThreads.at(self).seconds,
                 savedOwn = afterSave.at(self).seconds - afterBare.at(self).seconds;
    t.restart();
    dm.Stock().SetGoodsBalances(doc.ActiveID(), true);
    const double balances = seconds(t);

    // Returns one record: the row count first, the mark count second. Marks hold only the id of
    // their row, so they reach the invoice through a join.
    auto stored = [db](qint64 id) {
        return uib::UIBQueryValuesDB(QStringLiteral("select (select count(*) from out_invoices_rows where id_out_invoices = :i), "
                                                    "(select count(*) from out_invoices_marks m join out_invoices_rows r on r.id = "
                                                    "m.id_out_invoices_rows where r.id_out_invoices = :i) from rdb$database"),
                                     {id}, db);
    };
    const auto mine = stored(doc.ActiveID()), theirs = stored(bareId);
    std::printf("stored rows %lld / %lld, marks %lld / %lld\n", mine[0].toInt64(), theirs[0].toInt64(), mine[1].toInt64(),
                theirs[1].toInt64());
    SameSides("stored rows", mine[0].toInt64(), theirs[0].toInt64());
    SameSides("stored marks", mine[1].toInt64(), theirs[1].toInt64());
    // The ratio is printed beside its target but not tested; the checks made are the two count
    // comparisons above.
    std::printf("save of %d rows with %d marks: saver %.3f s, bare statements %.3f s, ratio %.2f (target <= 1.5)\n", kRows, kRows,
                saved, bare, saved / bare);
    std::printf("the same on the saving thread alone: saver %.3f s, bare statements %.3f s, ratio %.2f\n", savedOwn, bareOwn,
                savedOwn / bareOwn);
    std::printf("balance recomputation after the save: %.3f s\n", balances);
    return SidesExit();
}
