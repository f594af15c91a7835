// The takings of the cash desk over 100,000 receipts (300,000 rows) and 5,000 returns of a week,
// split by dates and users, against the same assembled statement fetched bare in the same run
// (target 1.3 x); and storing 100 returns of 5 rows through the return model against the bare
// header inserts, row inserts, links and status updates on one attachment, return by return in
// turn (target 1.5 x). The totals of both takings runs, the stored row counts and what the model
// stored are compared. Processor time, best of three. With the argument "store" only the store
// is measured, over a small seed of receipts. VEX_BENCH_SMOKE=1: 300 receipts, 30 returns and
// 10 stored (BenchSize.h).
#include "AppIniFile.h"
#include "StockService.h"
#include "BenchSize.h"
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "CashReturn.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "RosnSummaryQuery.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>

namespace {

// Returns stored by each side in one run, and the rows in each return. At full size that is 500
// rows per side and run.
const int kSaved = BenchSize(100, 10), kSavedRows = 5;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The argument count is tested first, so argv[1] is read only when it was given.
    const bool storeOnly = argc > 1 && qstrcmp(argv[1], "store") == 0;
    // With "store" the seed is fixed at 1000 receipts and 50 returns whatever BenchSize says; the
    // number of returns stored and timed still comes from kSaved.
    const int kReceipts = storeOnly ? 1000 : BenchSize(100000, 300), kReturns = storeOnly ? 50 : BenchSize(5000, 30);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    GetAppIniFile()->SetCheckRosnJournal(0);
    // A DateTime counts days, with the time of day as the fraction, so floor leaves the bare date.
    // The seed and the filter both count back from this one value and stay in step even if
    // midnight passes during the run.
    const DateTime today = std::floor(dt::Now());
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    // The ids are fixed because later statements name them literally: 501 for the seeded receipts,
    // 502 for returns. The users 101 and 102 are likewise reached through 101 + mod(i, 2).
    uib::UIBExecSQL(QStringLiteral("insert into doc_reasons (id, name, is_cash_reason, invoice_type) values (501, 'Нал', 1, 1)"), {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into doc_reasons (id, name, is_cash_reason, invoice_type) values (502, 'Возврат', 1, 2)"), {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into db_users (id, name) values (101, 'Иванова')"), {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into db_users (id, name) values (102, 'Петрова')"), {}, db);
    // The same reason 502 that the bare header insert writes.
    dm.Ini()->SetDefaultOsnovReturn(QStringLiteral("Default"), 502);
    std::printf("seeding %d receipts and %d returns...\n", kReceipts, kReturns);
    // 100 goods, one lot each; receipts of three rows spread over a week and two users.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (st bigint = :st, today date = :today) as declare i integer = 0; declare g bigint; "
                        "declare c bigint; declare inv bigint; declare doc bigint; declare k integer; declare l bigint; begin "
                        "insert into in_invoices (date_doc, date_shipping, id_storage, number_doc) values (:today - 30, :today - 30, :st, 1) "
                        "returning id into :inv; "
                        "while (i < 100) do begin insert into goods (code, name) values ('K' || :i, 'Товар ' || :i) returning id into :g; "
                        "insert into cards (id_goods, seria) values (:g, 'S') returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out) "
                        "values (:inv, :g, :c, 1000000, 1, 50, 100 + :i) returning id into :l; "
                        "update cards set id_in_invoices_rows = :l where id = :c; i = i + 1; end "
                        "i = 0; while (i < %1) do begin "
                        "insert into out_invoices (date_doc, time_doc, id_storage, id_doc_reasons, id_db_users_create, doc_status) "
                        "values (:today - mod(:i, 7), dateadd(mod(:i, 600) minute to time '09:00'), :st, 501, 101 + mod(:i, 2), 0) "
                        "returning id into :doc; k = 0; while (k < 3) do begin "
                        "select first 1 skip (mod(:i * 3 + :k, 100)) id, id_goods from in_invoices_rows where id_in_invoices = :inv "
                        "order by id into :l, :g; "
                        "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
                        "values (:doc, :l, :g, 1, 1, 90 + mod(:i, 10)); k = k + 1; end i = i + 1; end end")
                        .arg(kReceipts),
                    {st, Variant::fromDateTime(today)}, db);
    // Return i takes back the sale row at position i x 17 in id order, so no two seeded returns
    // share a row. The last of 5000 needs position 4999 x 17 = 84983, well inside 300,000 rows.
    // Past the end the select would find nothing and the variables would keep the previous sale.
    // The join row ties the return to its sale.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (st bigint = :st, today date = :today) as declare i integer = 0; declare doc bigint; "
                        "declare r bigint; declare o bigint; declare l bigint; declare g bigint; declare c bigint; declare p numeric(18,4); begin "
                        "while (i < %1) do begin "
                        "select first 1 skip (:i * 17) o.id, o.id_in_invoices_rows, o.id_goods, o.price from out_invoices_rows o "
                        "order by o.id into :o, :l, :g, :p; select id_cards from in_invoices_rows where id = :l into :c; "
                        "insert into in_invoices (doc_status, date_doc, time_doc, id_storage, id_doc_reasons, id_orgs, id_db_users_create) "
                        "values (1, :today - mod(:i, 7), time '13:00', :st, 502, :st, 101 + mod(:i, 2)) returning id into :doc; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, price, summary_price) "
                        "values (:doc, :g, :c, 1, :p, :p) returning id into :r; "
                        "insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:r, :o); "
                        "i = i + 1; end end")
                        .arg(kReturns),
                    {st, Variant::fromDateTime(today)}, db);
    std::printf("balances...\n");
    // The blocks above insert rows directly, so the balances are computed here, before anything is
    // measured.
    dm.Stock().SetGoodsBalances(0, false);

    // ---- the takings
    if (!storeOnly) {
        // The seed dates documents from today back to today - 6 through mod(i, 7), so this range
        // takes in every one of them.
        TRosnSummaryFilter f;
        f.MinDate = today - 6;
        f.MaxDate = today;
        f.Details[rdDates] = f.Details[rdUsers] = true;
        f.CallSummPM = true;
        // Assembled once, outside the timing. Both sides run this same text with the same values,
        // so the ratio shows only what opening and totalling through the model adds.
        const TRosnSummaryStatement s = BuildRosnSummaryStatement(f, dm.Ini());
        QStringList names;
        std::vector<Variant> values;
        // Names and values go into two parallel lists, and a value belongs to the name at the same
        // position.
        for (const auto &p : s.Params) {
            names << p.first;
            values.push_back(p.second);
        }
        Currency modelTotal, bareTotal;
        int modelRows = 0, bareRows = 0;
        // Each side returns its row count and leaves its total in the captured variables, which
        // are compared after the timing.
        BestOfThree(
            "takings, dates and users", 1.3,
            [&] {
                // The data set is new in each run, so the rows of an earlier run cannot add to the
                // totals.
                MemDataSet out;
                fb::WorkScope w(db, false);
                OpenRosnSummary(w.transaction(), s, &out);
                modelTotal = RosnSummaryTotals(out).Summary;
                modelRows = out.RecordCount();
                return modelRows;
            },
            [&] {
                const auto r = FetchBare(db, s.Text(), names, values, QStringLiteral("SUMMARY"));
                bareTotal = r.second;
                bareRows = r.first;
                return r.first;
            });
        // Printed as exact decimals, while the check below compares the two totals as doubles.
        std::printf("totals: model %s, bare %s%s\n", qPrintable(modelTotal.toPlainString()), qPrintable(bareTotal.toPlainString()),
                    modelTotal == bareTotal ? "" : "  DIFFER");
        BenchCompareTotals("takings, dates and users", modelRows, modelTotal.toDouble(), bareRows, bareTotal.toDouble());
    }

    // ---- storing returns: rows prepared untimed, the store timed
    const Variant sales = uib::UIBQueryValues2DDB(
        QStringLiteral("select first %1 r.id, r.id_goods, l.id_cards, r.price from out_invoices_rows r join in_invoices_rows l on "
                       "l.id = r.id_in_invoices_rows order by r.id desc")
            .arg(kSaved * kSavedRows * 3),
        {}, db);
    // The highest incoming document before the store. The query at the end uses it to leave out
    // the seeded returns.
    const qint64 storedFrom =
        uib::UIBQueryValueDB(QStringLiteral("select coalesce(max(id), 0) from in_invoices"), {}, db).toInt64();
    int saleAt = 0;
    // One position shared by both sides, starting again at the end of the list. At full size three
    // runs draw 3 x 100 x 2 x 5 = 3000 times from 1500 sales, so each is drawn twice. As 1500
    // divides by the ten drawn per pair of returns, the second pass gives each side the same sales
    // as the first.
    auto nextSale = [&] { return (saleAt++) % sales.count(2); };
    // One return each way; the two alternate return by return, so that the disk's pauses at the
    // commits fall on both alike.
    auto modelOne = [&](TCashReturn &ret, double &spent) {
        // The return object serves a whole run, so a new document is begun each time. This and the
        // filling of the rows stay outside the timer.
        ret.ActionNew();
        for (int j = 0; j < kSavedRows; ++j)
            ret.SetRowFromOutJournalGoods(MakeRational(1, 1), sales.at(0, nextSale()).toInt64());
        CpuTimer t;
        // A refused save counts as no rows, so the model's count falls behind the bare one and the
        // comparison shows it.
        const int stored = ret.SaveInvoice() ? kSavedRows : 0;
        spent += t.seconds();
        return stored;
    };
    // The timer starts before the transaction and the statements are created, so their cost
    // belongs to the bare side.
    auto bareOne = [&](double &spent) {
        int stored = 0;
        CpuTimer t;
        fb::WorkScope w(dm.GetFibDB(), true);
        fb::StatementSet q;
        // Values are given once per parameter name in order of first use: :d, :t, :s. The time 0.5
        // is half a day, that is 12:00. The header's summary_price is left unset, and the final
        // query tells the two sides apart by that.
        const qint64 id = q.Value(w.transaction(),
                                  QStringLiteral("insert into in_invoices (doc_status, date_doc, date_shipping, time_doc, id_storage, "
                                                 "id_doc_reasons, id_orgs) values (0, :d, :d, :t, :s, 502, :s) returning id"),
                                  {Variant::fromDateTime(today), Variant::fromDateTime(0.5), Variant(st)})
                              .toInt64();
        for (int j = 0; j < kSavedRows; ++j) {
            const int i = nextSale();
            // The columns of sales are 0 the sale row, 1 the goods, 2 the card and 3 the price.
            // The values follow the order :i, :g, :p, :c, hence 1, 3, 2.
            const qint64 row =
                q.Value(w.transaction(),
                        QStringLiteral("insert into in_invoices_rows (id_in_invoices, quantity, id_goods, price, summary_price, "
                                       "price_out, summary_price_out, id_cards) values (:i, 1, :g, :p, :p, :p, :p, :c) returning id"),
                        {Variant(id), sales.at(1, i), sales.at(3, i), sales.at(2, i)})
                    .toInt64();
            q.Value(w.transaction(),
                    QStringLiteral("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:r, :o)"),
                    {Variant(row), sales.at(0, i)});
            ++stored;
        }
        // The header goes in with status 0 and is raised to 1 only after all its rows and links
        // are stored, in the same transaction.
        q.Value(w.transaction(), QStringLiteral("update in_invoices set doc_status = 1 where id = :id"), {Variant(id)});
        // Drops the statements before the transaction they ran in is committed.
        q.clear();
        w.Commit();
        spent += t.seconds();
        return stored;
    };
    // Start values above any real time, so the first run always replaces them.
    double bestModel = 1e9, bestBare = 1e9;
    int nModel = 0, nBare = 0;
    // Reads Firebird's transaction counter. The reading uses a transaction of its own, which the
    // sums below take off again.
    auto nextTx = [&] { return uib::UIBQueryValueDB(QStringLiteral("select mon$next_transaction from mon$database"), {}, db).toInt64(); };
    qint64 txModel = 0, txBare = 0;
    for (int run = 0; run < 3; ++run) {
        double a = 0, b = 0;
        // The row counts start afresh in each run, so those compared later are of the last run.
        // The transaction counts are not reset and cover all three.
        nModel = nBare = 0;
        TCashReturn ret;
        ret.CurrStorage = st;
        ret.CheckNotKassa = true;
        for (int k = 0; k < kSaved; ++k) {
            const qint64 t0 = nextTx();
            nBare += bareOne(b);
            const qint64 t1 = nextTx();
            nModel += modelOne(ret, a);
            const qint64 t2 = nextTx();
            // If t0 is 100 and t1 is 102, one of the two was the reading itself and the bare
            // return used 2 - 1 = 1. The readings lie outside both timers.
            txBare += t1 - t0 - 1;
            txModel += t2 - t1 - 1;
        }
        // The best time is kept for each side separately, so the two may come from different runs.
        bestModel = std::min(bestModel, a);
        bestBare = std::min(bestBare, b);
    }
    ReportBareRatio("100 returns of 5 rows (store)", bestModel, bestBare, 1.5);
    std::printf("rows stored: model %d, bare %d\n", nModel, nBare);
    // Only the row counts are compared here, so both totals are passed as 0.
    BenchCompareTotals("returns stored, their rows", nModel, 0, nBare, 0);
    // What the model stored (its headers carry their totals, the bare ones do not), with the
    // balance registers of its rows and the queue left for them: the same before and after any
    // change of the store.
    const fb::VarArr kept = uib::UIBQueryValuesDB(
        QStringLiteral("select count(distinct h.id), count(r.id), sum(r.summary_price), sum(r.summary_price_out), "
                       "(select count(*) from in_invoices_rows_join j join in_invoices_rows jr on jr.id = j.id_in_invoices_rows "
                       "join in_invoices jh on jh.id = jr.id_in_invoices where jh.id > %1 and jh.summary_price is not null), "
                       "sum(g.balance), count(g.id_in_invoices_rows), "
                       "(select count(*) from goods_balances_queue q join in_invoices qh on qh.id = q.id_doc "
                       "where qh.id > %1 and qh.summary_price is not null) "
                       "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id "
                       "left join in_invoices_rows_reg g on g.id_in_invoices_rows = r.id "
                       "where h.id > %1 and h.summary_price is not null and h.doc_status = 1")
            .arg(storedFrom),
        {}, db);
    // Joined in the order of the select list and only printed; these values do not enter any check
    // here. If every save succeeds at full size, the first two are 300 documents and 1500 rows,
    // from all three runs.
    QStringList keptText;
    for (const Variant &v : kept)
        keptText << v.toString();
    std::printf("model stored (docs, rows, sums, links, balances, registers, queued): %s\n", qPrintable(keptText.join(u' ')));
    // The counters ran over all three runs, so the divisor is 3 x kSaved returns for each side.
    std::printf("transactions per return: model %.2f, bare %.2f\n", double(txModel) / (3 * kSaved), double(txBare) / (3 * kSaved));
    return BenchReportExit();
}
