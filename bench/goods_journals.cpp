// The goods journals on a year of trade: 100,000 incoming rows (each a lot of its own) and
// 150,000 outgoing rows taken from them, over two storages. For each journal, the load through
// its thread (copy into memory, totals by VAT rate, calculated columns) against the bare
// statement's fetch of the same rows into memory in the same run. Target: within 1.3 x. For the
// record also against a bare fetch that drops each row as it is read. For the record, the
// former way once (a plain copy, then each row edited for its calculated columns) with its
// ratio, and the count of rows whose calculated columns differ between the two (must be 0).
// Each journal's statement is also compared with the least SQL for its rows (the keys of the
// period's rows sorted alone, each row's columns read by its key through left joins): the same
// rows, and the statement within 2 x its time.
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "GoodsJournalQuery.h"
#include "GoodsJournalThreads.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"
#include "ReportBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Row counts: the defaults, or the two given on the command line (incoming, outgoing).
int kInRows = 100000, kOutRows = 150000;
constexpr int kRowsPerInvoice = 100;

void fill(fb::Database *db, qint64 s1, qint64 s2, qint64 supplier, qint64 customer)
{
    // Incoming: one invoice per 100 rows, a day apart over the first half of the year; each row a
    // new lot.
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare g bigint; declare c bigint; declare r bigint; "
                        "declare inv bigint; begin "
                        "while (i < %1) do begin "
                        "if (mod(i, %2) = 0) then insert into in_invoices (date_doc, time_doc, id_storage, id_orgs, number_doc) "
                        "values (current_date - 365 + mod(:i / %2, 180), '10:00', iif(mod(:i / %2, 2) = 0, %3, %4), %5, :i / %2) "
                        "returning id into :inv; "
                        "if (mod(i, 100) = 0) then insert into goods (name, code, nds, isliveneed) values ('Товар ' || :i, "
                        "lpad(:i, 8, '0'), 10, mod(:i, 3)) returning id into :g; "
                        "insert into cards (id_goods, seria, barcode, price_first) values (:g, 'S' || :i, '46' || lpad(:i, 11, '0'), 40) "
                        "returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, "
                        "nds, nds_out, summary_price, summary_price_out) values (:inv, :g, :c, 10, 1, 50, 65, 10, 10, 500, 650) "
                        "returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "i = i + 1; end end")
                        .arg(kInRows)
                        .arg(kRowsPerInvoice)
                        .arg(s1)
                        .arg(s2)
                        .arg(supplier),
                    {}, db);
    // Outgoing: one package of an incoming row each, 100 rows an invoice, a day apart over the
    // second half of the year, so that no lot is sold before its receipt (the database refuses it).
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare o bigint; declare r bigint; declare g bigint; begin "
                        "for select id, id_goods from in_invoices_rows order by id into :r, :g do begin "
                        "if (mod(i, %2) = 0) then insert into out_invoices (date_doc, time_doc, id_storage, id_orgs, number_doc) "
                        "values (current_date - 180 + mod(:i / %2, 180), '12:00', iif(mod(:i / %2, 2) = 0, %3, %4), %5, :i / %2) "
                        "returning id into :o; "
                        "insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, price, "
                        "nds, summary_price) values (:o, :g, :r, 1, 1, 70, 10, 70); "
                        "i = i + 1; "
                        "if (mod(i, %6) < %7 and i < %1) then begin "
                        "if (mod(i, %2) = 0) then insert into out_invoices (date_doc, time_doc, id_storage, id_orgs, number_doc) "
                        "values (current_date - 180 + mod(:i / %2, 180), '12:00', iif(mod(:i / %2, 2) = 0, %3, %4), %5, :i / %2) "
                        "returning id into :o; "
                        "insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, price, "
                        "nds, summary_price) values (:o, :g, :r, 1, 1, 70, 10, 70); "
                        "i = i + 1; end "
                        "end end")
                        .arg(kOutRows)
                        .arg(kRowsPerInvoice)
                        .arg(s1)
                        .arg(s2)
                        .arg(customer)
                        .arg(3)
                        .arg(2),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The least SQL of a journal's rows over the period, in the journal's default order (name; for
// sales name and row).
QString LeastJournalSQL(fb::Database *db, bool sales)
{
    if (!sales)
        return InJournalGoodsSelectList(db) + QStringLiteral(
            "\nfrom (select a.id as k_id, cbs.id as k_cbs from in_invoices ii\n"
            "  join in_invoices_rows a on a.id_in_invoices = ii.id join goods on goods.id = a.id_goods\n"
            "  left join cards on cards.id = a.id_cards left join cards_bs cbs on cbs.id_cards = cards.id\n"
            "  where ii.date_doc >= :p_mindate and ii.date_doc <= :p_maxdate order by goods.name) k\n"
            "left join in_invoices_rows a on a.id = k.k_id\n"
            "left join in_invoices ii on ii.id = a.id_in_invoices\n"
            "left join goods on goods.id = a.id_goods\n"
            "left join orgs st on st.id = ii.id_storage\n"
            "left join cards on cards.id = a.id_cards\n"
            "left join in_invoices_rows iir_sup on iir_sup.id = cards.id_in_invoices_rows\n"
            "left join in_invoices ii_sup on ii_sup.id = iir_sup.id_in_invoices\n"
            "left join cards_bs cbs on cbs.id = k.k_cbs\n"
            "left join bad_series bs on bs.id = cbs.id_bad_series\n"
            "left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters\n"
            "left join get_registry_price(a.id_goods, cards.id_producers, cards.barcode, cards.gtin,\n"
            "  coalesce(cards.date_producer_out, cards.date_doc, ii.date_doc), goods.isliveneed) rp on 1=1\n"
            "left join in_invoices_rows_block iir_b on iir_b.id = a.id");
    return OutJournalGoodsSelectList(db) + QStringLiteral(
        "\nfrom (select a.id as k_id, cbs.id as k_cbs from out_invoices oi\n"
        "  join out_invoices_rows a on a.id_out_invoices = oi.id join goods on goods.id = a.id_goods\n"
        "  left join in_invoices_rows iir on iir.id = a.id_in_invoices_rows left join cards on cards.id = iir.id_cards\n"
        "  left join cards_bs cbs on cbs.id_cards = cards.id\n"
        "  where oi.date_doc >= :p_mindate and oi.date_doc <= :p_maxdate order by goods.name, a.id) k\n"
        "left join out_invoices_rows a on a.id = k.k_id\n"
        "left join out_invoices oi on oi.id = a.id_out_invoices\n"
        "left join goods on goods.id = a.id_goods\n"
        "left join orgs st on st.id = oi.id_storage\n"
        "left join in_invoices_rows iir on iir.id = a.id_in_invoices_rows\n"
        "left join in_invoices ii on ii.id = iir.id_in_invoices\n"
        "left join cards on cards.id = iir.id_cards\n"
        "left join in_invoices_rows iir_sup on iir_sup.id = cards.id_in_invoices_rows\n"
        "left join in_invoices ii_sup on ii_sup.id = iir_sup.id_in_invoices\n"
        "left join cards_bs cbs on cbs.id = k.k_cbs\n"
        "left join bad_series bs on bs.id = cbs.id_bad_series\n"
        "left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters\n"
        "left join get_registry_price(iir.id_goods, cards.id_producers, cards.barcode, cards.gtin,\n"
        "  coalesce(cards.date_producer_out, cards.date_doc, ii.date_doc), goods.isliveneed) rp on 1=1\n"
        "left join producers p on p.id = cards.id_producers");
}

// The statement's rows fetched bare: held in memory as the report benchmarks' bare fetch holds
// them (a journal holds its rows too), or, for the record, each dropped as soon as it is read.
int bareFetch(fb::Database *db, const TGoodsJournalStatement &st, bool hold = true)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(st.SQL);
    for (const auto &p : st.Params)
        q.SetParam(p.first, p.second);
    std::vector<std::vector<Variant>> rows;
    int n = 0;
    for (q.Execute(); !q.Eof(); q.Next()) {
        std::vector<Variant> row = q.Row();
        if (hold)
            rows.push_back(std::move(row));
        ++n;
    }
    q.closeCursor();
    return n;
}

void runToEnd(TDBThread &t)
{
    bool ended = false;
    t.OnTerminate = [&ended](TDBThread *) { ended = true; };
    t.start();
    WaitProcessingEvents([&ended] { return !ended; });
    t.wait();
}

// The journal's load: copy with the calculated columns filled on the way in, totals.
int journalLoad(const TGoodsJournalStatement &st, bool sales, MemDataSet &result)
{
    result.Close();
    TGoodsJournalThread *th = sales ? static_cast<TGoodsJournalThread *>(new TOutJournalGoodsThread(true))
                                    : new TInJournalGoodsThread(true);
    th->SetReturnData(&result);
    th->SetStatement(st);
    runToEnd(*th);
    delete th;
    return result.RecordCount();
}

// The same rows the way the load went before: a plain copy, then every row edited for its
// calculated columns.
void copyThenEdit(const TGoodsJournalStatement &st, bool sales, MemDataSet &result)
{
    TDBThread *plain = new TDBThread(true, enUIB);
    plain->SetReturnData(&result);
    plain->SQLText = st.SQL;
    for (const auto &p : st.Params)
        plain->SetParam(p.first, p.second);
    for (const QString &name : GoodsJournalCalcFieldNames())
        plain->AddField(name, ftFloat, 0, fkData);
    runToEnd(*plain);
    delete plain;
    CalcJournalFields(result, TLotPriceDefaults(), sales);
}

// Rows whose calculated columns differ between the two results (the same statement: row by
// row, else matched by ID).
int differingRows(MemDataSet &a, MemDataSet &b)
{
    int differ = 0;
    const QStringList &calc = GoodsJournalCalcFieldNames();
    Field *idA = a.FieldByName(QStringLiteral("ID")), *idB = b.FieldByName(QStringLiteral("ID"));
    b.First();
    for (a.First(); !a.Eof(); a.Next(), b.Next()) {
        if ((b.Eof() || idA->AsLargeInt() != idB->AsLargeInt()) && !b.Locate(QStringLiteral("ID"), idA->Value())) {
            ++differ;
            continue;
        }
        for (const QString &name : calc)
            if (a.FieldByName(name)->AsFloat() != b.FieldByName(name)->AsFloat()) {
                ++differ;
                break;
            }
    }
    return differ;
}

void measure(const char *what, fb::Database *db, const QString &path, const TGoodsJournalStatement &st, bool sales)
{
    bareFetch(db, st);
    double bare = 1e9, dropped = 1e9, took = 1e9, bareCpu = 1e9, tookCpu = 1e9;
    int rows = 0, loaded = 0;
    MemDataSet result;
    // Best of three each, alternating; wall and processor time (the database works inside the
    // process, so its processor time counts the engine too and other load disturbs it far less).
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        CpuTimer cpu;
        rows = bareFetch(db, st);
        bareCpu = std::min(bareCpu, cpu.seconds());
        bare = std::min(bare, seconds(t));
        t.restart();
        bareFetch(db, st, false);
        dropped = std::min(dropped, seconds(t));
        t.restart();
        cpu.restart();
        loaded = journalLoad(st, sales, result);
        tookCpu = std::min(tookCpu, cpu.seconds());
        took = std::min(took, seconds(t));
    }
    std::printf("%-20s wall %8.3f s  bare %8.3f s  ratio %5.2f x; processor %8.3f s  bare %8.3f s  ratio %5.2f x  rows %d/%d%s\n",
                what, took, bare, took / bare, tookCpu, bareCpu, tookCpu / bareCpu, loaded, rows,
                tookCpu / bareCpu <= 1.3 && loaded == rows ? "  within target" : "  ABOVE TARGET OR ROWS DIFFER");
    std::printf("%-20s bare fetch dropping each row: %8.3f s  ratio %5.2f x (wall)\n", "", dropped, took / dropped);
    // The former way once, for the record, and its columns against the load's.
    MemDataSet edited;
    QElapsedTimer t;
    t.start();
    copyThenEdit(st, sales, edited);
    const double before = seconds(t);
    const int differing = differingRows(result, edited);
    std::printf("%-20s copy, then each row edited: %8.3f s  ratio %5.2f x; rows with other calculated columns: %d\n", "",
                before, before / bare, differing);
    SameSides(what, loaded, rows);
    SameSides("rows whose calculated columns differ from the former way", differing, 0);
    // The least SQL: the same rows (count and digest of every column), the statement within 2 x.
    const BenchStatement least{LeastJournalSQL(db, sales), st.Params};
    const BenchRows leastRows = BenchBareRows(path, least);
    const BenchRows programRows = BenchBareRows(path, BenchStatement{st.SQL, st.Params});
    SameSides(what, QStringLiteral("%1 rows, digest %2").arg(programRows.rows).arg(programRows.digest, 16, 16, QLatin1Char('0')),
              QStringLiteral("%1 rows, digest %2").arg(leastRows.rows).arg(leastRows.digest, 16, 16, QLatin1Char('0')));
    double leastTime = 1e9;
    for (int run = 0; run < BenchRounds(3); ++run) {
        QElapsedTimer lt;
        lt.start();
        BenchBareFetch(path, least);
        leastTime = std::min(leastTime, seconds(lt));
    }
    std::printf("%-20s statement %8.3f s  least SQL %8.3f s\n", "", bare, leastTime);
    SidesWithin(what, bare, leastTime, 2.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2) {
        kInRows = std::atoi(argv[1]);
        kOutRows = std::atoi(argv[2]);
    }
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    auto org = [db](const char *name, int storage) {
        return uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values (:n, :s) returning id"),
                               {QString::fromLatin1(name), storage}, db)
            .toInt64();
    };
    const qint64 s1 = org("S1", 1), s2 = org("S2", 1), sup = org("Supplier", 0), cust = org("Customer", 0);
    QElapsedTimer t;
    t.start();
    fill(db, s1, s2, sup, cust);
    std::printf("%d incoming and %d outgoing rows filled in %.1f s\n", kInRows, kOutRows, seconds(t));

    const DateTime today = std::floor(dt::Now());
    TInJournalGoodsFilter in;
    in.MinDate = today - 366;
    in.MaxDate = today;
    measure("incoming journal", db, base.Path(), BuildInJournalGoodsStatement(db, in), false);
    TOutJournalGoodsFilter out;
    out.MinDate = today - 366;
    out.MaxDate = today;
    measure("sales journal", db, base.Path(), BuildOutJournalGoodsStatement(db, out), true);
    return SidesExit();
}
