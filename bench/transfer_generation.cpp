// Generating and saving the incoming invoice of a saved 1,000-row transfer (a goods item per
// row, each on its own lot) through the
// generation and the incoming save, against the bare SQL of the same inserts in one transaction
// in the same run: the header, per row the row, its lot card kept by the transfer and the link
// to the outgoing row, then the totals and the status. Opening the transfer is not timed.
// The bare side also brings the new lots' balance registers up to date, as the save does, by
// the least work that gives the same registers (one insert of every lot's received quantity):
// both sides' registers must agree. The queue of register changes is emptied between turns.
// Processor time of the process (the embedded database included). Target: within 2 x.
// Every round compares what the receiving side's invoice stored with what the bare side stored,
// and prints a fingerprint of everything stored for it, the same in every round and build, and
// one of the balance registers the save brought up to date.
#include "SidesCheck.h"
#include "AppIniFile.h"
#include "StockService.h"
#include "BareStatements.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InInvoiceDocument.h"
#include "MemDataSet.h"
#include "OutInvoiceDocument.h"
#include "RecordingUiPort.h"
#include "TransferGeneration.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

int kRows = 1000;

// What both sides must have stored for a generated invoice: its header's storage, supplier,
// reason, supplier's number, status and total, and per outgoing row the row's goods, lot,
// quantity, prices, rates and sums and its link.
QStringList storedCore(fb::Database *db, qint64 inv)
{
    MemDataSet rows;
    uib::UIBReadQueryDB(&rows,
                        QStringLiteral("select a.id_storage, a.id_orgs, a.id_doc_reasons, a.number_doc_orgs, a.doc_status, "
                                       "a.summary_price, r.id_goods, r.id_cards, r.quantity, r.quantity_dnmr, r.price, "
                                       "r.price_out, r.nds, r.nds_out, r.summary_price, r.summary_price_out, "
                                       "j.id_out_invoices_rows from in_invoices a join in_invoices_rows r on "
                                       "r.id_in_invoices = a.id left join in_invoices_rows_join j on j.id_in_invoices_rows = "
                                       "r.id where a.id = :id order by j.id_out_invoices_rows, r.id"),
                        {inv}, db);
    QStringList out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList v;
        for (Field *f : rows.FieldList())
            v << f->AsString();
        out << v.join(QLatin1Char('|'));
    }
    return out;
}

// Everything stored for the receiving side's invoice, its rows, their lots, lot prices and
// links, without the keys a run draws anew, folded into one number.
size_t storedFingerprint(fb::Database *db, qint64 inv)
{
    static const QStringList kDrawn = {QStringLiteral("ID"), QStringLiteral("ID_IN_INVOICES"), QStringLiteral("TIME_DOC"),
                                       QStringLiteral("NUMBER_DOC"), QStringLiteral("ID_IN_INVOICES_ROWS"),
                                       QStringLiteral("SID"), QStringLiteral("REGDT")};
    size_t h = 0;
    auto fold = [&](const QString &sql) {
        MemDataSet ds;
        uib::UIBReadQueryDB(&ds, sql, {inv}, db);
        for (ds.First(); !ds.Eof(); ds.Next())
            for (Field *f : ds.FieldList())
                if (!kDrawn.contains(f->FieldName().toUpper()))
                    h = h * 1000003u ^ qHash(f->FieldName() + QLatin1Char('=') + f->AsString());
    };
    fold(QStringLiteral("select * from in_invoices where id = :id"));
    fold(QStringLiteral("select r.* from in_invoices_rows r where r.id_in_invoices = :id order by r.id_cards"));
    fold(QStringLiteral("select c.* from cards c join in_invoices_rows r on r.id_cards = c.id where r.id_in_invoices = :id "
                        "order by c.id"));
    fold(QStringLiteral("select p.id_cards, p.price from cards_prices_in p join in_invoices_rows r on r.id_cards = "
                        "p.id_cards where r.id_in_invoices = :id order by p.id_cards, p.id"));
    fold(QStringLiteral("select j.id_out_invoices_rows, j.id_spec_rows from in_invoices_rows_join j join in_invoices_rows r "
                        "on r.id = j.id_in_invoices_rows where r.id_in_invoices = :id order by j.id_out_invoices_rows"));
    return h;
}

// The lot balance register the save brought up to date for the invoice's rows (goods, balance,
// storage) and how many of its rows have none, folded into one number.
size_t registersFingerprint(fb::Database *db, qint64 inv, qint64 storage)
{
    size_t h = 0;
    auto fold = [&](const QString &sql, const fb::VarArr &p) {
        MemDataSet ds;
        uib::UIBReadQueryDB(&ds, sql, p, db);
        for (ds.First(); !ds.Eof(); ds.Next())
            for (Field *f : ds.FieldList())
                h = h * 1000003u ^ qHash(f->FieldName() + QLatin1Char('=') + f->AsString());
    };
    fold(QStringLiteral("select r.id_cards, g.id_goods, g.balance, g.balance_dnmr, g.balance_isnot0, "
                        "iif(g.id_storage = :s, 1, 0) from in_invoices_rows r join in_invoices_rows_reg g on "
                        "g.id_in_invoices_rows = r.id where r.id_in_invoices = :id order by r.id_cards"),
         {storage, inv});
    fold(QStringLiteral("select count(*) from in_invoices_rows r where r.id_in_invoices = :id and not exists (select 1 "
                        "from in_invoices_rows_reg g where g.id_in_invoices_rows = r.id)"),
         {inv});
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kRows = std::max(1, std::atoi(argv[1]));
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    auto exec = [db](const QString &sql, const fb::VarArr &p = {}) { return uib::UIBExecSQL(sql, p, db); };
    const qint64 s1 = exec(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id")).toInt64();
    const qint64 s2 = exec(QStringLiteral("insert into orgs (name, is_storage) values ('S2', 1) returning id")).toInt64();
    const qint64 r01 = exec(QStringLiteral("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) "
                                           "returning id"))
                           .toInt64();
    const qint64 r03 = exec(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('03', "
                                           "'Перемещение', 1, 1) returning id"))
                           .toInt64();
    const qint64 g = exec(QStringLiteral("insert into goods (code, name, nds) values ('G', 'Товар', 10) returning id")).toInt64();
    const qint64 in = exec(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, "
                                          "doc_status) values (1, '2024-03-01', :s, :s, :r, 1) returning id"),
                           {s1, r01})
                          .toInt64();
    const qint64 out = exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, "
                                           "doc_status) values (5, '2024-03-10', :s, :o, :r, 1) returning id"),
                            {s1, s2, r03})
                           .toInt64();
    exec(QStringLiteral("execute block (inv bigint = :inv, outv bigint = :outv, g bigint = :g, n integer = :n) as "
                        "declare i integer = 0; declare c bigint; declare r bigint; begin while (i < n) do begin "
                        "if (i > 0) then insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10) "
                        "returning id into :g; "
                        "insert into cards (id_goods, seria) values (:g, 'S' || :i) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, price, price_out, nds, "
                        "nds_out) values (:inv, :g, :c, 10, 10, 13, 10, 10) returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
                        "values (:outv, :r, :g, 3, 12.5, 10); i = i + 1; end end"),
         {in, out, g, kRows});
    dm.Stock().SetGoodsBalances(in, false);
    const Variant outRows = uib::UIBQueryValues2DDB(
        QStringLiteral("select r.id, r.id_goods, c.id_cards from out_invoices_rows r join in_invoices_rows c on "
                       "c.id = r.id_in_invoices_rows where r.id_out_invoices = :o order by r.id"),
        {out}, db);

    auto bare = [&] {
        fb::WorkScope scope(db, true);
        fb::Transaction *tr = scope.transaction();
        auto st = [tr](const char *sql) { return bareStatement(tr, sql); };
        auto run = bareRun;
        auto header = st("insert into in_invoices(number_doc,number_doc_orgs,date_doc,id_storage,id_doc_reasons,id_orgs,"
                         "time_doc,doc_status) values (1,'5','2024-03-10',:s,:r,:o,current_time,0) returning id");
        auto row = st("update or insert into in_invoices_rows(id,id_in_invoices,id_cards,id_goods,quantity,quantity_dnmr,price,"
                      "price_out,nds,nds_out,summary_price,summary_nds,summary_price_out,summary_nds_out,summary_price_manual,"
                      "summary_nds_manual) values(null,:inv,:c,:g,3,1,12.5,12.5,10,10,37.5,3.41,37.5,3.41,1,1) matching(id) "
                      "returning(id)");
        auto lot = st("update or insert into cards(id,id_in_invoices_rows,id_goods,ismarking,individual_order) values "
                      "(:id,coalesce((select c.id_in_invoices_rows from cards c where c.id = :o),cast(:r as bigint)),:g,0,0) "
                      "matching(id) returning(id)");
        auto link = st("update or insert into in_invoices_rows_join (id_in_invoices_rows,id_out_invoices_rows,id_spec_rows) "
                       "values (:r,:o,null) matching (id_in_invoices_rows)");
        const qint64 inv = run(*header, {s2, r03, s1}).toInt64();
        for (int i = 0; i < outRows.count(2); ++i) {
            const Variant card = outRows.at(2, i), goods = outRows.at(1, i);
            const qint64 r = run(*row, {inv, card, goods}).toInt64();
            run(*lot, {card, card, r, goods});
            run(*link, {r, outRows.at(0, i)});
        }
        uib::UIBExecSQLTr(QStringLiteral("update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from "
                                         "in_invoices_rows where id_in_invoices = a.id) where id = :id"),
                          {inv}, tr);
        uib::UIBExecSQLTr(QStringLiteral("update in_invoices set doc_status = 1 where id = :id"), {inv}, tr);
        // The lots' balance registers, as the save leaves them: every lot is new, so its
        // balance is its received quantity; the lots' queued changes are then done.
        uib::UIBExecSQLTr(QStringLiteral("insert into in_invoices_rows_reg (id_in_invoices_rows, id_goods, id_storage, balance, "
                                         "balance_dnmr, balance_isnot0) select r.id, r.id_goods, :s, r.quantity, 1, "
                                         "iif(r.quantity <> 0, 1, 0) from in_invoices_rows r where r.id_in_invoices = :id"),
                          {s2, inv}, tr);
        uib::UIBExecSQLTr(QStringLiteral("delete from goods_balances_queue where id_doc = :id"), {inv}, tr);
        scope.Commit();
        return inv;
    };

    // The workstation's choice: save the generated invoice.
    GetAppIniFile()->WriteBool(QStringLiteral("TOutInvoiceForm"), QStringLiteral("GenerateInInvoiceSave:Transfer"), true);
    double bareTook = 1e9, took = 1e9;
    QStringList bareStored;
    bool same = true;
    size_t fingerprint = 0, registersPrint = 0, bareRegisters = 0;
    for (int round = 0; round < 3; ++round) {
        const qint64 made = bare();
        if (round == 0) {
            bareStored = storedCore(db, made);
            bareRegisters = registersFingerprint(db, made, s2);
        }
        CpuTimer t;
        exec(QStringLiteral("delete from in_invoices where id = :id"), {made});
        dm.Stock().SetGoodsBalances(0, false);
        t.restart();
        bare();
        bareTook = std::min(bareTook, t.seconds());
        exec(QStringLiteral("delete from in_invoices where id_storage = :s"), {s2});
        // The deletions' register changes are done before the program's turn, so that every
        // turn starts from an empty queue, as after any save.
        dm.Stock().SetGoodsBalances(0, false);
        OutInvoiceDocument o(&dm);
        o.OpenInvoice(out, 0);
        std::unique_ptr<InInvoiceDocument> target;
        TTransferGeneration gen(o);
        gen.CreateTarget = [&] {
            target = std::make_unique<InInvoiceDocument>(&dm);
            target->NoDialog = true;
            return target.get();
        };
        double saveTook = 0;
        gen.SaveTarget = [&saveTook](InInvoiceDocument &d) {
            CpuTimer s;
            const bool ok = d.SaveInvoice();
            saveTook = s.seconds();
            return ok;
        };
        t.restart();
        if (!gen.Run(false) || !target || target->ActiveID() == 0) {
            std::printf("generation failed: %s\n", target ? qPrintable(target->MSGResult) : "no target");
            return 1;
        }
        took = std::min(took, t.seconds());
        std::printf("  round %d: all %.3f s, of it the incoming save %.3f s\n", round, t.seconds(), saveTook);
        const QStringList stored = storedCore(db, target->ActiveID());
        if (stored.size() != kRows || stored != BreakBare(bareStored)) {
            same = false;
            for (int i = 0; i < std::max(stored.size(), bareStored.size()); ++i)
                if (stored.value(i) != bareStored.value(i)) {
                    std::printf("  stored rows differ at %d:\n    generated %s\n    bare      %s\n", i,
                                qPrintable(stored.value(i)), qPrintable(bareStored.value(i)));
                    break;
                }
        }
        const size_t print = storedFingerprint(db, target->ActiveID());
        if (round > 0 && print != fingerprint) {
            same = false;
            std::printf("  round %d stored something else than the round before\n", round);
        }
        fingerprint = print;
        const size_t registers = registersFingerprint(db, target->ActiveID(), s2);
        if (registers != bareRegisters) {
            same = false;
            std::printf("  round %d left other balance registers than the bare side\n", round);
        }
        if (round > 0 && registers != registersPrint) {
            same = false;
            std::printf("  round %d left other balance registers than the round before\n", round);
        }
        registersPrint = registers;
        exec(QStringLiteral("delete from in_invoices where id_storage = :s"), {s2});
        dm.Stock().SetGoodsBalances(0, false);
    }
    std::printf("%-36s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "generate and save a transfer's receipt", took, bareTook,
                took / bareTook, took / bareTook <= 2.0 ? "  within target" : "  ABOVE TARGET");
    std::printf("stored rows %s the bare side's; fingerprint of all stored %zx\n", same ? "equal" : "DIFFER from", fingerprint);
    std::printf("fingerprint of the balance registers after the save %zx\n", registersPrint);
    return same ? 0 : 1;
}
