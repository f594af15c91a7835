// The stock lots browser on a chain-sized stock: 200,000 incoming rows over 50,000 lots (each lot
// received and moved on three times) in 3 storages. Against the same work done bare in the same
// run:
//   - the browser's query through its thread (copy into memory, calculated columns, totals)
//     against the bare statement's fetch of every row;
//   - the rejected-series scan of 5,000 rows against bare find_in_bad_series calls for the same
//     lots (a first scan that saves its findings, each in a commit of its own, and a second one
//     that finds them stored);
//   - 1,000 AddID of the price-tag buffer against the bare row query.
// Target: within 1.3 x each. The browser's rows are also compared with the least SQL for them
// (the rows' keys sorted alone, then each row's columns read by its key through left joins):
// the same rows, and the browser within 2 x its time.
#include "BadSeriesScan.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "CardsBrowserQuery.h"
#include "CennikBuffer.h"
#include "DBCardsThread.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"
#include "ReportBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// With the first figures the stock is 50,000 lots * 4 rows = 200,000 incoming rows. kScanRows
// serves twice: it is the number of lots, taken by ID, among which the findings are planted, and
// the row limit of the scanned statement.
const int kLots = BenchSize(50000, 150), kRowsPerLot = 4, kScanRows = BenchSize(5000, 50), kAddIDs = BenchSize(1000, 20);

// Builds the whole stock in one block on the server, so no row costs a round trip. :g changes only
// when mod(i, 4) = 0, so four lots in a row share a goods item: 50,000 lots make 12,500 goods. The
// invoice follows mod(k, 3): k = 0, 1, 2, 3 goes to inv1, inv2, inv3, inv1, so the first storage
// holds two rows of each lot. The row of k = 0 is written back to the lot as its first receipt,
// which LeastCardsSQL reads as iir_sup.
void fill(fb::Database *db, qint64 s1, qint64 s2, qint64 s3)
{
    // Each arg() fills the lowest place number still left in the text, so the chain must keep the
    // order lots, three storages, rows per lot. A new place needs its arg() at the matching
    // position.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare k integer; declare g bigint; declare c bigint; "
                        "declare r bigint; declare inv bigint; declare inv1 bigint; declare inv2 bigint; declare inv3 bigint; begin "
                        "insert into in_invoices (date_doc, id_storage, number_doc) values (current_date - 30, %2, 1) returning id into :inv1; "
                        "insert into in_invoices (date_doc, id_storage, number_doc) values (current_date - 20, %3, 2) returning id into :inv2; "
                        "insert into in_invoices (date_doc, id_storage, number_doc) values (current_date - 10, %4, 3) returning id into :inv3; "
                        "while (i < %1) do begin "
                        "if (mod(i, 4) = 0) then insert into goods (name, code, nds, isliveneed) values ('Товар ' || :i, "
                        "lpad(:i, 8, '0'), 10, mod(:i, 3)) returning id into :g; "
                        "insert into cards (id_goods, seria, barcode, price_first) values (:g, 'S' || :i, '46' || lpad(:i, 11, '0'), 40) "
                        "returning id into :c; "
                        "k = 0; while (k < %5) do begin "
                        "inv = decode(mod(:k, 3), 0, :inv1, 1, :inv2, :inv3); "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
                        "values (:inv, :g, :c, 10, 1, 50, 65, 10, 10) returning id into :r; "
                        "if (k = 0) then update cards set id_in_invoices_rows = :r where id = :c; "
                        "insert into in_invoices_rows_reg (id_in_invoices_rows, balance, balance_dnmr, balance_isnot0) values (:r, 10, 1, 1); "
                        "k = k + 1; end "
                        "i = i + 1; end "
                        "delete from goods_balances_queue; end")
                        .arg(kLots)
                        .arg(s1)
                        .arg(s2)
                        .arg(s3)
                        .arg(kRowsPerLot),
                    {}, db);
}

// The least SQL of the browser's rows with every balance, ordered by name, date and number: the
// keys sorted alone, the columns read by them.
QString LeastCardsSQL(fb::Database *db)
{
    // The select list is the browser's own, so an alias it names must be defined in the joins
    // below. k carries the cards_bs key beside the row key: a lot with several cards_bs rows
    // yields one k row for each, and joining cbs by that key, not by the lot, keeps them from
    // multiplying again. The left joins make k the driving side, so the sort handles narrow keys
    // only. get_registry_price takes its inputs from goods, cards and ii and must stay after them.
    return CardsBrowserSelectList(db, false) + QStringLiteral(
        "\nfrom (select iir.id as k_id, cbs.id as k_cbs from in_invoices_rows iir\n"
        "  join in_invoices ii on ii.id = iir.id_in_invoices join goods on goods.id = iir.id_goods join orgs st on st.id = ii.id_storage\n"
        "  left join cards on cards.id = iir.id_cards left join cards_bs cbs on cbs.id_cards = cards.id\n"
        "  order by goods.name, ii.date_doc, ii.number_doc) k\n"
        "left join in_invoices_rows iir on iir.id = k.k_id\n"
        "left join in_invoices ii on ii.id = iir.id_in_invoices\n"
        "left join goods on goods.id = iir.id_goods\n"
        "left join orgs st on st.id = ii.id_storage\n"
        "left join in_invoices_rows_reg bal on bal.id_in_invoices_rows = iir.id\n"
        "left join cards on cards.id = iir.id_cards\n"
        "left join in_invoices_rows iir_sup on iir_sup.id = cards.id_in_invoices_rows\n"
        "left join in_invoices ii_sup on ii_sup.id = iir_sup.id_in_invoices\n"
        "left join orgs o on o.id = ii.id_orgs\n"
        "left join orgs o_sup on o_sup.id = cards.id_orgs\n"
        "left join orgs st_sup on st_sup.id = cards.id_storage\n"
        "left join cards_checked on cards_checked.id = cards.id\n"
        "left join goods_attributes ga_all on ga_all.id_goods = iir.id_goods and ga_all.id_storage is null\n"
        "left join goods_attributes ga on ga.id_goods = iir.id_goods and ga.id_storage = ii.id_storage\n"
        "left join producers on producers.id = cards.id_producers\n"
        "left join countries on countries.id = producers.id_countries\n"
        "left join cards_bs cbs on cbs.id = k.k_cbs\n"
        "left join bad_series bs on bs.id = cbs.id_bad_series\n"
        "left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters\n"
        "left join get_registry_price(iir.id_goods, cards.id_producers, cards.barcode, cards.gtin,\n"
        "  coalesce(cards.date_producer_out, cards.date_doc, ii.date_doc), goods.isliveneed) rp on 1=1\n"
        "left join in_invoices_rows_block iir_b on iir_b.id = iir.id");
}

// The timer keeps running, so a figure must be taken before the next restart() and before any work
// that is not to be counted.
double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Only prints: a ratio above 1.3 is marked in the text, but nothing is recorded for the exit code.
// The mark goes by the unrounded ratio, so 1.304 shows as 1.30 and is still above the target.
void report(const char *what, double took, double bare, int rows)
{
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x  rows %d%s\n", what, took, bare, took / bare, rows,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
}

} // namespace

// The phases share one database and run in a fixed order: fill, browser query, scan, AddID. The
// scan stores findings, so the browser's statement is measured and compared with the least SQL
// before it. Each phase times its bare side first and passes that time to report().
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    auto org = [db](const char *name) {
        return uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values (:n, 1) returning id"),
                               {QString::fromLatin1(name)}, db)
            .toInt64();
    };
    const qint64 s1 = org("S1"), s2 = org("S2"), s3 = org("S3");
    QElapsedTimer t;
    t.start();
    fill(db, s1, s2, s3);
    std::printf("%d incoming rows over %d lots filled in %.1f s\n", kLots * kRowsPerLot, kLots, seconds(t));

    // ---- the browser's query
    TCardsFilter filter;
    // LeastCardsSQL has no condition on the balance, so the filter must not set one either, or the
    // two row sets could not match.
    filter.FiltOstat = 0;
    // Built once and used by both sides, so that the bare fetch and the thread run the same text
    // with the same parameters.
    const TCardsBrowserStatement st = BuildCardsBrowserStatement(db, filter);
    auto bare = [&]() {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(st.SQL);
        for (const auto &p : st.Params)
            q.SetParam(p.first, p.second);
        int n = 0;
        for (q.Execute(); !q.Eof(); q.Next()) {
            // The row is copied out although nothing reads it: the bare side has to pay for
            // getting the values, not just for stepping the cursor.
            std::vector<Variant> row = q.Row();
            ++n;
        }
        q.closeCursor();
        return n;
    };
    // Runs the statement as the program does, through the thread into a memory table. The table
    // and the flag are locals the thread works with by address, so the function must not return
    // before the thread has ended. The time measured around a call also covers freeing the table
    // and the thread.
    auto browser = [&]() {
        MemDataSet result;
        auto *th = new TDBCardsThread(true);
        th->SetReturnData(&result);
        th->SetStatement(st);
        bool ended = false;
        // Set before start(), so that a quick end is not missed. The wait below goes on for as
        // long as its condition returns true, that is, until this handler sets the flag.
        th->OnTerminate = [&ended](TDBThread *) { ended = true; };
        th->start();
        WaitProcessingEvents([&ended] { return !ended; });
        const int n = result.RecordCount();
        delete th;
        return n;
    };
    // An untimed run first, so that the timed bare fetch does not carry the cost of the first
    // reading and make the browser look better than it is.
    bare();
    t.restart();
    const int rows = bare();
    const double bareQuery = seconds(t);
    t.restart();
    const int browserRows = browser();
    report("browser query", seconds(t), bareQuery, rows);
    SameSides("browser rows", browserRows, rows);
    {
        // The least SQL: its rows are the browser's (count and digest of every column), and the
        // browser's statement takes at most twice its time.
        const BenchStatement least{LeastCardsSQL(db), {}};
        const BenchStatement program{st.SQL, st.Params};
        const BenchRows leastRows = BenchBareRows(base.Path(), least);
        const BenchRows programRows = BenchBareRows(base.Path(), program);
        // Count and digest go into one text, so a single check covers both and a difference shows
        // which of them is off. The digest is padded to 16 hex digits: 255 gives 00000000000000ff.
        SameSides("browser rows against the least SQL",
                  QStringLiteral("%1 rows, digest %2").arg(programRows.rows).arg(programRows.digest, 16, 16, QLatin1Char('0')),
                  QStringLiteral("%1 rows, digest %2").arg(leastRows.rows).arg(leastRows.digest, 16, 16, QLatin1Char('0')));
        t.restart();
        BenchBareFetch(base.Path(), least);
        const double leastQuery = seconds(t);
        std::printf("%-28s %8.3f s  least SQL %8.3f s\n", "browser statement", bareQuery, leastQuery);
        // Judges the statement alone: bareQuery is the time of the bare fetch, without the
        // thread's copying, calculated columns and totals.
        SidesWithin("browser statement against the least SQL", bareQuery, leastQuery, 2.0);
    }

    // ---- the scan of 5,000 rows (a finding for every 50th lot)
    uib::UIBExecSQL(QStringLiteral("execute block as declare l bigint; declare c bigint; declare s varchar(100); declare g bigint; "
                                   "declare b bigint; declare i integer = 0; begin "
                                   "insert into bad_s_letters (name, date_doc, date_reg) values ('L', current_date, current_date) "
                                   "returning id into :l; "
                                   "for select first %1 id, seria, id_goods from cards order by id into :c, :s, :g do begin "
                                   "if (mod(i, 50) = 0) then begin "
                                   "insert into bad_series (id_bad_s_letters, name, seria) values (:l, 'X', :s) returning id into :b; "
                                   "insert into bad_series_reg (id_bad_series, id_goods) values (:b, :g); end "
                                   "i = i + 1; end end")
                        .arg(kScanRows),
                    {}, db);
    TCardsFilter scanFilter;
    scanFilter.FiltOstat = 0;
    scanFilter.Order = 9;
    TCardsBrowserStatement scanSt = BuildCardsBrowserStatement(db, scanFilter);
    // Works on the text of the statement: it must contain "select iir.*" exactly so, otherwise
    // nothing is replaced and the scan gets the whole stock.
    scanSt.SQL.replace(QStringLiteral("select iir.*"), QStringLiteral("select first %1 iir.*").arg(kScanRows));
    MemDataSet scanRows;
    uib::UIBReadQueryDB(&scanRows, scanSt.SQL, {}, db);
    // The distinct lots among the scanned rows, in the order they first appear. A lot with several
    // rows is taken once, which is what the scan's own count of lots is checked against below.
    QList<QList<Variant>> lots;
    QSet<qint64> seen;
    for (scanRows.First(); !scanRows.Eof(); scanRows.Next())
        if (!seen.contains(scanRows.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt())) {
            seen.insert(scanRows.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt());
            // The values stand in the order of the parameters of find_in_bad_series in bareFind.
            // The producer and the GTIN are null because fill() sets neither for a lot.
            lots.append({scanRows.FieldByName(QStringLiteral("ID_GOODS"))->Value(), Variant::null(),
                         scanRows.FieldByName(QStringLiteral("SERIA_CARDS"))->Value(),
                         scanRows.FieldByName(QStringLiteral("NAME_GOODS"))->Value(),
                         scanRows.FieldByName(QStringLiteral("BARCODE_CARDS"))->Value(), Variant::null()});
        }
    // One transaction and one statement serve all the lots; only the values change. The cursor is
    // closed after each lot, before the statement is executed again. Nothing is saved here, so the
    // ratio of the first scan includes the cost of its commits.
    auto bareFind = [&]() {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)"));
        for (const auto &l : lots) {
            fb::SetParamValues(q, fb::VarArr(l.begin(), l.end()));
            q.Execute();
            q.closeCursor();
        }
    };
    t.restart();
    bareFind();
    const double bareScan = seconds(t);
    t.restart();
    TBadSeriesScan scan(db);
    const TBadSeriesScanResult r = scan.Run(scanRows);
    report("scan of 5,000 rows", seconds(t), bareScan, scanRows.RecordCount());
    std::printf("  lots %d, added %d (each save committed on its own)\n", r.Lots, r.Added);
    SameSides("lots scanned", r.Lots, lots.size());
    // The same scan again: every finding is already stored, so nothing is saved.
    t.restart();
    // Uses the same scan object and the same rows, and is measured against the bare time taken
    // earlier, since the bare calls would be the same.
    const TBadSeriesScanResult again = scan.Run(scanRows);
    report("scan again, nothing new", seconds(t), bareScan, scanRows.RecordCount());
    std::printf("  added %d\n", again.Added);
    SameSides("findings added by the second scan", again.Added, 0);

    // ---- AddID
    QList<qint64> ids;
    for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select first %1 id from in_invoices_rows order by id").arg(kAddIDs), {}, db))
        ids << v.toInt64();
    TCennikBuffer buffer(db);
    buffer.AddID(ids.front(), true); // the row query's text and the buffer's columns
    t.restart();
    for (qint64 id : ids) {
        // A new table for each row, so the bare side also pays for building its columns every
        // time, while the buffer keeps one set for all the rows.
        MemDataSet row;
        uib::UIBReadQueryDB(&row, buffer.RowSQL(), {id}, db);
    }
    const double bareAdd = seconds(t);
    t.restart();
    for (qint64 id : ids)
        buffer.AddID(id, true);
    report("1,000 AddID", seconds(t), bareAdd, kAddIDs);
    // The exit code comes from the recorded checks: row counts, digests, lots, findings and the
    // limit of 2 x. The 1.3 x targets have no part in it.
    return SidesExit();
}
