// Splitting 1,000 of 2,000 rows of a saved incoming invoice (500 of the moved rows with 4 marks
// each) through the split, against the bare SQL of the same statements in one transaction in
// the same run: the header read, its status, the new header, per moved row its read, insert,
// the four carry-overs of what hangs on its ID and its delete, then both totals and statuses.
// Processor time of the process (the embedded database included). Target: within 2 x.
#include "BareStatements.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InvoiceSplit.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Row count of the seeded invoice, replaced in main by the first argument. The seed, the selection
// and the marks all cut at half of it, so they agree at any size: 2,000 rows give 1,000 selected
// rows, 500 of them marked.
int kRows = 2000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max lifts that to 4. Four rows are enough to
    // meet both kinds of moved row: rows 0 and 1 are selected, and row 0 alone has marks.
    if (argc > 1)
        kRows = std::max(4, std::atoi(argv[1]));
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    // Hands back the single value a statement returns, which is how the generated keys of the seed
    // rows are picked up. The empty default list serves statements without parameters.
    auto exec = [db](const QString &sql, const fb::VarArr &p = {}) { return uib::UIBExecSQL(sql, p, db); };
    const qint64 s1 = exec(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id")).toInt64();
    const qint64 r01 =
        exec(QStringLiteral("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id")).toInt64();
    const qint64 g = exec(QStringLiteral("insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id")).toInt64();

    // A saved invoice of kRows rows with their lots; every other row of the first half marked.
    auto makeInvoice = [&] {
        // The invoice starts in status 1, the status the bare side also restores at its end, so a
        // finished split shows the same status as an untouched invoice.
        const qint64 inv = exec(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, "
                                               "doc_status) values (1, '2024-03-10', :s, :r, 1) returning id"),
                                {s1, r01})
                               .toInt64();
        // Card and row point at each other, so the card is inserted first, the row with the card's
        // ID next, and only then can the card take the row's ID. The sum of 50 is quantity 5 at
        // price 10. Marks go to even i below n / 2: for 2,000 rows that is 0, 2 ... 998, or 500
        // rows and 2,000 marks. The row ID inside each sgtin keeps the marks distinct between rows
        // and between the invoices of later rounds.
        exec(QStringLiteral(
                 "execute block (inv bigint = :inv, g bigint = :g, n integer = :n) as declare i integer = 0; "
                 "declare c bigint; declare r bigint; begin while (i < n) do begin "
                 "insert into cards (id_goods) values (:g) returning id into :c; "
                 "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, price, price_out, nds, nds_out, "
                 "summary_price, summary_price_manual, summary_nds_manual) values (:inv, :g, :c, 5, 10, 13, 10, 10, 50, 1, 1) "
                 "returning id into :r; update cards set id_in_invoices_rows = :r where id = :c; "
                 "if (i < n / 2 and mod(i, 2) = 0) then begin "
                 "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'A' || :r); "
                 "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'B' || :r); "
                 "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'C' || :r); "
                 "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, 'D' || :r); end "
                 "i = i + 1; end end"),
             {inv, g, kRows});
        return inv;
    };
    // The request: the first half selected.
    auto request = [&](qint64 inv) {
        TSplitRequest r;
        r.DocID = inv;
        r.Mode = 0;
        // Ordering by id repeats the insertion order of the seed, so the first half read here is
        // the half that got the marks. In the result the first index is the column and the second
        // the row, hence count(2) for the number of rows.
        const Variant ids = uib::UIBQueryValues2DDB(
            QStringLiteral("select id from in_invoices_rows where id_in_invoices = :i order by id"), {inv}, db);
        for (int i = 0; i < ids.count(2); ++i) {
            TSplitRow row;
            row.ID = row.IDPRIMARY = ids.at(0, i).toInt64();
            // Equal to the quantity 5 of every seeded row, so each selected row is asked for
            // whole. The bare side matches this by inserting 5 and deleting the source row.
            row.Quantity = MakeRational(5, 1);
            r.Rows.push_back(row);
            if (i < kRows / 2)
                r.Selected.insert(row.ID);
        }
        return r;
    };

    // The yardstick: all statements are created once and reused for every moved row inside one
    // transaction. Binding, execution and the cost of the SQL itself are nearly all that is timed,
    // next to the same set of table changes the split has to make.
    auto bare = [&](const TSplitRequest &r) {
        fb::WorkScope scope(db, true);
        fb::Transaction *tr = scope.transaction();
        auto st = [tr](const char *sql) { return bareStatement(tr, sql); };
        auto run = bareRun;
        // The header's values are not used afterwards; the read is here because its cost belongs
        // to the work being compared.
        auto head = st("select * from in_invoices where id = :id");
        auto status = st("update in_invoices set doc_status = :s where id = :id");
        auto newHead = st("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, time_doc, doc_status) "
                          "values (2, '2024-03-10', :s, :r, current_time, 0) returning id");
        auto sel = st("select * from in_invoices_rows where id = :id");
        // Prices, rates and sums are literals equal to those of the seed, so only the new invoice,
        // the card and the goods need binding. If the seed's numbers change, these must change
        // with them, or the sums compared by outcome will differ.
        auto ins = st("insert into in_invoices_rows (id_in_invoices, id_cards, id_goods, quantity, quantity_dnmr, price, "
                      "price_out, nds, nds_out, summary_price, summary_price_manual, summary_nds_manual) values "
                      "(:i, :c, :g, 5, null, 10, 13, 10, 10, 50, 1, 1) returning id");
        // The four carry-overs take the same two parameters in the same order, new row ID and then
        // old, which lets one loop run them all. The seed puts nothing into the join and block
        // tables, so the last two are executed without a seeded row to change, yet still cost
        // their lookup.
        auto c1 = st("update cards set id_in_invoices_rows = :n where id_in_invoices_rows = :o");
        auto c2 = st("update in_invoices_marks set id_in_invoices_rows = :n where id_in_invoices_rows = :o");
        auto c3 = st("update in_invoices_rows_join set id_in_invoices_rows = :n where id_in_invoices_rows = :o");
        // This table is tied to the row by its own id, so the key itself is rewritten rather than
        // a reference column.
        auto c4 = st("update in_invoices_rows_block set id = :n where id = :o");
        auto del = st("delete from in_invoices_rows where id = :id");
        run(*head, {r.DocID});
        // The source invoice stands in status 2 while its rows are being moved and returns to 1
        // after the totals are written.
        run(*status, {2, r.DocID});
        const qint64 n = run(*newHead, {s1, r01}).toInt64();
        for (const TSplitRow &row : r.Rows) {
            if (!r.Selected.contains(row.IDPRIMARY))
                continue;
            // Card and goods are copied into local values before the cursor is closed, and it is
            // closed before the next moved row executes the same statement again.
            fb::SetParamValues(*sel, {row.ID});
            sel->Execute();
            const Variant card = sel->Value(QStringLiteral("ID_CARDS")), goods = sel->Value(QStringLiteral("ID_GOODS"));
            sel->closeCursor();
            // The insert comes before the carry-overs because they need the new row's ID.
            const qint64 moved = run(*ins, {n, card, goods}).toInt64();
            // The dependants are pointed at the new row before the old one is deleted. With the
            // delete first, the cards and marks would still refer to the row being removed.
            for (auto *c : {c1.get(), c2.get(), c3.get(), c4.get()})
                run(*c, {moved, row.ID});
            run(*del, {row.ID});
        }
        // Both sums are recomputed from the rows that now belong to each invoice, in the same
        // transaction so that the uncommitted moves are visible. At the default size each has
        // 1,000 rows of 50, or 50,000. The coalesce gives 0 for an invoice left without rows.
        for (qint64 id : {r.DocID, n})
            uib::UIBExecSQLTr(QStringLiteral("update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) "
                                             "from in_invoices_rows where id_in_invoices = a.id) where id = :id"),
                              {id}, tr);
        run(*status, {1, r.DocID});
        run(*status, {1, n});
        scope.Commit();
    };

    // What a split leaves: the invoice's rows and sum, and the rows of the newest invoice (the new one).
    auto outcome = [&](qint64 inv) {
        // The new invoice is recognised as the one with the highest id, so this must be called
        // after a split and before the next makeInvoice. At the default size both counts are
        // 1,000. A null sum or status would turn the whole text into null, since || passes null
        // on.
        return uib::UIBQueryValueDB(
                   QStringLiteral("select (select count(*) from in_invoices_rows where id_in_invoices = a.id) || ' rows, sum ' || "
                                  "a.summary_price || ', status ' || a.doc_status || '; new invoice: ' || (select count(*) from "
                                  "in_invoices_rows where id_in_invoices = (select max(id) from in_invoices)) || ' rows' "
                                  "from in_invoices a where a.id = :i"),
                   {inv}, db)
            .toString();
    };
    // Start values far above any real time, so the first round replaces them. The least of three
    // rounds is kept for each side, which drops rounds slowed by a cold cache.
    double bareTook = 1e9, took = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Each side gets an invoice of its own because a split uses up the rows it moves. Seeding
        // and building the request finish before the timer starts.
        const TSplitRequest rb = request(makeInvoice());
        CpuTimer t;
        bare(rb);
        bareTook = std::min(bareTook, t.seconds());
        // Taken before the second makeInvoice, whose invoice would otherwise become the newest and
        // be counted in place of the one the bare side created.
        const QString bareOutcome = outcome(rb.DocID);
        const TSplitRequest rs = request(makeInvoice());
        TInvoiceSplit split(&dm, InSplitProfile());
        // Restarted after the split object is built, so only Run is measured.
        t.restart();
        split.Run(rs);
        took = std::min(took, t.seconds());
        SameSides("split invoice", outcome(rs.DocID), bareOutcome);
    }
    // The ratio compares the best round of each side, not times of one round. At 2.0 exactly it
    // still counts as within the target; the ratio chooses the printed words only, while the
    // outcomes were handed to SameSides.
    std::printf("%-36s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "split 1/2 of the rows (1/4 marked)", took, bareTook,
                took / bareTook, took / bareTook <= 2.0 ? "  within target" : "  ABOVE TARGET");
    return SidesExit();
}
