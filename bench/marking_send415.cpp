// The direct-acceptance sender on an outgoing invoice of 500 rows with 5,000 marks, sent to the
// local stand-in of the marking service, against the bare SQL of the same database work in the
// same run: the selection read whole, then 5,000 history inserts and 5,000 mark updates through
// prepared statements in one transaction. Target: at most 3 x the bare work.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "MDLPOutcome.h"
#include "MarkingBench.h"
#include "Schema.h"
#include "StoredValues.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QStringList>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The mark numbers leave 100 places per row and 100,000 per tag, so kMarksPerRow must not exceed
// 100 nor kRows 1,000, or codes would repeat. The full size gives 500 x 10 = 5,000 marks, the
// small one 20 x 10 = 200.
const int kRows = BenchSize(500, 20), kMarksPerRow = 10;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// An outgoing invoice of kRows rows with kMarksPerRow SGTINs each.
qint64 makeInvoice(fb::Database *db, qint64 storage, qint64 buyer, qint64 goods, qint64 lot, int tag)
{
    // The header goes in first because the rows need its id.
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, "
                                                      "regdt_created) values (1, '2024-03-01', :s, :b, '2024-03-01 10:00:00') "
                                                      "returning id"),
                                       {Variant(storage), Variant(buyer)}, db)
                           .toInt64();
    // One block on the server fills all rows and marks without a round trip per insert. Both %2
    // markers take kMarksPerRow, so a row's quantity equals its number of marks. Tag 2, row 3,
    // mark 4 gives 200000 + 300 + 4 = 200304, padded to 13 digits after the fixed 14-digit prefix.
    uib::UIBExecSQL(QStringLiteral("execute block (inv bigint = :inv, g bigint = :g, lot bigint = :l, tag integer = :t) as "
                                   "declare i integer = 0; declare k integer; declare r bigint; begin "
                                   "while (i < %1) do begin "
                                   "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                   "quantity_dnmr, price, nds) values (:inv, :lot, :g, %2, 1, 110, 10) returning id into :r; "
                                   "k = 0; while (k < %2) do begin "
                                   "insert into out_invoices_marks (id_out_invoices_rows, sgtin) values (:r, "
                                   "'04601234567893' || lpad(:tag * 100000 + :i * 100 + :k, 13, '0')); k = k + 1; end "
                                   "i = i + 1; end end")
                        .arg(kRows)
                        .arg(kMarksPerRow),
                    {Variant(inv), Variant(goods), Variant(lot), Variant(tag)}, db);
    return inv;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MarkingBench::PrepareProcess();
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();

    MarkingBench marking(db);
    const qint64 org = marking.Org;
    auto place = [&](const char *p, const char *sys, qint64 parent) { return marking.Place(p, sys, parent); };
    // The storage is placed under our organisation, while the buyer has no parent and carries a
    // system id of its own.
    const qint64 storage = place("P-S", nullptr, org);
    const qint64 buyer = place("P-BUY", "SYS-BUY", 0);
    const qint64 goods =
        uib::UIBExecSQL(QStringLiteral("insert into goods (code, name, nds) values ('G1', 'Товар', 10) returning id"), {}, db).toInt64();
    // The outgoing rows refer to an incoming row, so an incoming invoice, a marked card and one
    // lot are made first. Both outgoing invoices draw on that same lot.
    const qint64 in = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) values "
                                                     "(1, '2024-02-01', :s) returning id"),
                                      {Variant(storage)}, db)
                          .toInt64();
    const qint64 card =
        uib::UIBExecSQL(QStringLiteral("insert into cards (id_goods, ismarking) values (:g, 1) returning id"), {Variant(goods)}, db)
            .toInt64();
    const qint64 lot = uib::UIBExecSQL(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards) "
                                                      "values (:i, :g, :c) returning id"),
                                       {Variant(in), Variant(goods), Variant(card)}, db)
                           .toInt64();
    // Two invoices of the same shape, one for each side, so neither finds marks the other has
    // already noted. The different tags keep their codes apart.
    const qint64 sent = makeInvoice(db, storage, buyer, goods, lot, 1);
    const qint64 bare = makeInvoice(db, storage, buyer, goods, lot, 2);

    // A token first, so that neither side counts the authentication.
    marking.Token();

    QElapsedTimer t;
    t.start();
    // The clock covers the whole call. The returned document id is what the count of history rows
    // below looks for.
    const QString docId = MDLPOutcome415(sent, true, false, false, true);
    const double senderTime = seconds(t);

    // The selection text comes from MDLPOutcomeMarksSQL, not from a copy kept here, so a change to
    // that statement reaches the bare side too.
    const double bareTime = marking.BareNotes(MDLPOutcomeMarksSQL(true, false, false, true), bare, true, QStringLiteral("415"), 0);

    // This count is only printed; the exit code depends on the stored values compared further
    // down.
    const qint64 noted = uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices_marks_io where document_id = :d"),
                                              {Variant(docId)}, db)
                             .toInt64();
    std::printf("marks: %d, noted by the sender: %lld\n", kRows * kMarksPerRow, static_cast<long long>(noted));
    std::printf("MDLPOutcome415: %.3f s\nbare SQL:       %.3f s\nratio:          %.2f (target <= 3)\n", senderTime, bareTime,
                senderTime / bareTime);
    // What each side stored for its invoice, read back: history rows, the marks they name, the
    // document type, and the marks marked as sent directly.
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1)
        uib::UIBExecSQL(QStringLiteral("delete from out_invoices_marks_io where id = (select max(id) from out_invoices_marks_io)"), {}, db);
    // Sums up one invoice's stored state as text. A mark noted twice raises the first count but
    // not the distinct one, and equal lowest and highest document types mean that no other type
    // was written. The sub-select counts marks with sent_type 0 straight from the invoice, whether
    // or not they have history.
    auto stored = [&](qint64 inv) {
        return StoredValues(
            QStringLiteral("select count(*), count(distinct io.id_out_invoices_marks), min(io.doc_type), max(io.doc_type), "
                           "(select count(*) from out_invoices_marks m2 join out_invoices_rows r2 on r2.id = "
                           "m2.id_out_invoices_rows where r2.id_out_invoices = :i and m2.sent_type = 0) from "
                           "out_invoices_marks_io io join out_invoices_marks m on m.id = io.id_out_invoices_marks join "
                           "out_invoices_rows r on r.id = m.id_out_invoices_rows where r.id_out_invoices = :i"),
            {Variant(inv)}, db);
    };
    const QString mine = stored(sent), theirs = stored(bare);
    // At full size this reads 5000 5000 415 415 5000. One missing history row would turn the first
    // two numbers into 4999.
    const QString expected = QStringLiteral("%1 %1 415 415 %1").arg(kRows * kMarksPerRow);
    std::printf("stored (history rows, marks, document types, sent marks): sender %s, bare %s%s\n", qPrintable(mine),
                qPrintable(theirs), mine == theirs && mine == expected ? "  (the same)" : "  DIFFERENT");
    // Equality alone would also hold if both sides had stored the same wrong result, so the
    // expected text is required as well. A ratio above the target does not change the exit code.
    return mine == theirs && mine == expected ? 0 : 1;
}
