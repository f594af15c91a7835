#pragma once
// The stock distribution benchmark's fixture: the books (a donor, ten receiving storages, a
// supplier, a storage of sales speeds, a warehouse and its ten branches, the reasons and the
// goods), the distribution's stock and sales, the invoice distribution's documents and the
// balance registers straight from the documents. Its own header, so that the kept fixture
// (KeptFixture.h) is keyed by this source alone: a change of the measurements does not make it
// again.
#include "BenchSize.h"
#include "DBCatalog.h"
#include "DM.h"
#include "FbOneCall.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <cstdio>

struct StockFixtureSizes
{
    int goods, sales, speedRows, invoices, transfers;
};
constexpr int kReceivers = 10;
constexpr int kLotsPerInvoice = 5;
constexpr int kRowsPerTransfer = 10;

namespace stockfixture {

inline double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }
inline qint64 insertId(const QString &sql, const fb::VarArr &params, fb::Database *db) { return uib::UIBExecSQL(sql, params, db).toInt64(); }

inline qint64 org(fb::Database *db, const QString &name, int isStorage)
{
    return insertId(QStringLiteral("insert into orgs (name, is_storage) values (:n, :s) returning id"), {Variant(name), Variant(isStorage)},
                    db);
}

inline qint64 reason(fb::Database *db, const QString &name, int isIn, int isOut, const Variant &invoiceType)
{
    return insertId(QStringLiteral("insert into doc_reasons (name, is_in, is_out, invoice_type) values (:n, :i, :o, :t) returning id"),
                    {Variant(name), Variant(isIn), Variant(isOut), invoiceType}, db);
}

} // namespace stockfixture

// The fixture: the books, the distribution's stock and sales, the invoice distribution's
// documents and the balance registers straight from the documents, with index statistics at the
// full volume. Returns false when the lot IDs came out other than consecutive.
inline bool MakeStockFixture(TDM &dm, const StockFixtureSizes &z)
{
    using namespace stockfixture;
    const int kGoods = z.goods, kSales = z.sales, kSpeedRows = z.speedRows, kInvoices = z.invoices, kTransfers = z.transfers;
    fb::Database *db = dm.GetDB();
    const int goodsBook = std::max(kGoods, kSpeedRows);

    // ---- the books
    QElapsedTimer t;
    t.start();
    const qint64 donor = org(db, QStringLiteral("Центральный склад"), 1);
    QList<qint64> receivers;
    for (int i = 0; i < kReceivers; ++i)
        receivers << org(db, QStringLiteral("Аптека %1").arg(i + 1), 1);
    const qint64 supplier = org(db, QStringLiteral("Поставщик"), 0);
    org(db, QStringLiteral("Склад скоростей"), 1);
    const qint64 warehouse = org(db, QStringLiteral("Оптовый склад"), 1);
    QList<qint64> branches;
    for (int i = 0; i < kReceivers; ++i)
        branches << org(db, QStringLiteral("Филиал %1").arg(i + 1), 1);
    const qint64 sale = reason(db, QStringLiteral("Продажа"), 0, 1, Variant::null());
    const qint64 receipt = reason(db, QStringLiteral("Приход"), 1, 0, Variant::null());
    const qint64 transfer = reason(db, QStringLiteral("Перемещение"), 0, 1, Variant(1));
    const qint64 g0 = insertId(QStringLiteral("execute block returns (first_id bigint) as declare i integer = 0; declare g bigint; begin "
                                              "while (i < %1) do begin "
                                              "insert into goods (code, name, units) values ('G' || lpad(:i, 6, '0'), "
                                              "'Товар ' || lpad(:i, 6, '0'), 'уп') returning id into :g; "
                                              "if (i = 0) then first_id = g; i = i + 1; end suspend; end")
                                   .arg(goodsBook),
                               {}, db);
    std::printf("%d goods in %.1f s\n", goodsBook, seconds(t));

    // ---- the distribution's stock: a lot of 1000 of every goods at the donor (200 goods to an
    // invoice), a lot of 500 of every even goods at each receiving storage; IDs are consecutive
    // in a fresh database, which the check below confirms.
    t.restart();
    const qint64 donorLot0 = insertId(QStringLiteral("execute block (d bigint = :d, o bigint = :o, r bigint = :r, g0 bigint = :g0) "
                                                     "returns (first_id bigint) as declare i integer = 0; declare inv bigint; "
                                                     "declare l bigint; begin "
                                                     "while (i < %1) do begin "
                                                     "if (mod(i, 200) = 0) then insert into in_invoices (number_doc, date_doc, id_storage, "
                                                     "id_orgs, id_doc_reasons) values (:i, current_date - 90, :d, :o, :r) returning id into :inv; "
                                                     "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                                     "price_out, nds, nds_out) values (:inv, :g0 + :i, 1000, 1, 80, 100, 10, 10) returning id into :l; "
                                                     "if (i = 0) then first_id = l; i = i + 1; end suspend; end")
                                          .arg(kGoods),
                                      {donor, supplier, receipt, g0}, db);
    const int half = (kGoods + 1) / 2;
    qint64 receiverLot0 = 0;
    for (int r = 0; r < kReceivers; ++r) {
        const qint64 first = insertId(QStringLiteral("execute block (d bigint = :d, o bigint = :o, r bigint = :r, g0 bigint = :g0) "
                                                     "returns (first_id bigint) as declare i integer = 0; declare inv bigint; "
                                                     "declare l bigint; begin "
                                                     "while (i < %1) do begin "
                                                     "if (mod(i, 200) = 0) then insert into in_invoices (number_doc, date_doc, id_storage, "
                                                     "id_orgs, id_doc_reasons) values (:i, current_date - 90, :d, :o, :r) returning id into :inv; "
                                                     "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                                     "price_out, nds, nds_out) values (:inv, :g0 + 2 * :i, 500, 1, 80, 100, 10, 10) "
                                                     "returning id into :l; "
                                                     "if (i = 0) then first_id = l; i = i + 1; end suspend; end")
                                          .arg(half),
                                      {receivers[r], supplier, receipt, g0}, db);
        if (r == 0)
            receiverLot0 = first;
    }
    const qint64 consecutive = uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_rows r join in_invoices h on h.id = r.id_in_invoices "
                                                                   "where (h.id_storage = :d and r.id = :dl + r.id_goods - :g0) "
                                                                   "or (h.id_storage <> :d2 and r.id = :rl + (h.id_storage - :r0) * :h + "
                                                                   "(r.id_goods - :g1) / 2)"),
                                                    {donor, donorLot0, g0, donor, receiverLot0, receivers[0], half, g0}, db)
                                .toInt64();
    if (consecutive != kGoods + qint64(half) * kReceivers || receivers.last() - receivers.first() != kReceivers - 1) {
        std::printf("lot IDs are not consecutive (%lld of %lld)\n", consecutive, kGoods + qint64(half) * kReceivers);
        return false;
    }
    // Sales: invoices of 10 rows, one storage each (the donor and the receivers in turn), over the
    // last 60 days; the donor sells any goods, a receiver the even ones, one package a row.
    const int salesInvoices = std::max(1, kSales / 10);
    uib::UIBExecSQL(QStringLiteral("execute block (d bigint = :d, r0 bigint = :r0, rs bigint = :rs, dl bigint = :dl, rl bigint = :rl, "
                                   "g0 bigint = :g0, h integer = :h) as "
                                   "declare k integer = 0; declare j integer; declare s integer; declare st bigint; declare o bigint; "
                                   "declare x integer; begin "
                                   "while (k < %1) do begin "
                                   "s = mod(k, %2); st = iif(s = 0, :d, :r0 + s - 1); "
                                   "insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                                   "values (:k, current_date - mod(:k, 60), :st, :rs, 0) returning id into :o; "
                                   "j = 0; while (j < 10) do begin "
                                   "x = mod(k * 7919 + j * 104729, iif(s = 0, %3, :h)); "
                                   "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds) "
                                   "values (:o, iif(:s = 0, :dl + :x, :rl + (:s - 1) * :h + :x), :g0 + iif(:s = 0, :x, 2 * :x), 1, 1, 100, 10); "
                                   "j = j + 1; end "
                                   "k = k + 1; end end")
                        .arg(salesInvoices)
                        .arg(kReceivers + 1)
                        .arg(kGoods),
                    {donor, receivers[0], sale, donorLot0, receiverLot0, g0, half}, db);
    std::printf("distribution: %d goods, %d lots, %d sales rows in %.1f s\n", kGoods, kGoods + half * kReceivers, salesInvoices * 10,
                seconds(t));

    // ---- the invoice distribution: incoming invoices of 5 lots at the warehouse over the 100 days
    // before the first transfer, transfers of 10 rows to its branches (every lot goes out twice, 3
    // packages each time), each transfer with the branch's incoming invoice generated from it. A
    // lot is never transferred before its receipt: the database refuses such a row.
    t.restart();
    const qint64 invLot0 = insertId(QStringLiteral("execute block (w bigint = :w, o bigint = :o, r bigint = :r, g0 bigint = :g0) "
                                                   "returns (first_id bigint) as declare k integer = 0; declare j integer; "
                                                   "declare inv bigint; declare l bigint; begin "
                                                   "while (k < %1) do begin "
                                                   "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, "
                                                   "summary_price, summary_nds) values (:k, current_date - 300 + mod(:k, 100), :w, :o, :r, "
                                                   "%2 * 800, %2 * 72.73) returning id into :inv; "
                                                   "j = 0; while (j < %2) do begin "
                                                   "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                                   "price_out, nds, nds_out) values (:inv, :g0 + mod(:k * %2 + :j, %3), 10, 1, 80, 100, 10, 10) "
                                                   "returning id into :l; "
                                                   "if (k = 0 and j = 0) then first_id = l; j = j + 1; end "
                                                   "k = k + 1; end suspend; end")
                                        .arg(kInvoices)
                                        .arg(kLotsPerInvoice)
                                        .arg(goodsBook),
                                    {warehouse, supplier, receipt, g0}, db);
    const int invLots = kInvoices * kLotsPerInvoice;
    uib::UIBExecSQL(QStringLiteral("execute block (w bigint = :w, b0 bigint = :b0, tr bigint = :tr, rc bigint = :rc, l0 bigint = :l0) as "
                                   "declare t integer = 0; declare j integer; declare b bigint; declare o bigint; declare ii bigint; "
                                   "declare lot bigint; declare g bigint; declare orow bigint; declare irow bigint; begin "
                                   "while (t < %1) do begin "
                                   "b = :b0 + mod(t, %2); "
                                   "insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status) "
                                   "values (:t, current_date - 200 + mod(:t, 190), :w, :b, :tr, 0) returning id into :o; "
                                   "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                   "values (:t, current_date - 200 + mod(:t, 190), :b, :w, :rc) returning id into :ii; "
                                   "j = 0; while (j < %3) do begin "
                                   "lot = :l0 + mod(:t * %3 + :j, %4); "
                                   "select id_goods from in_invoices_rows where id = :lot into :g; "
                                   "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds) "
                                   "values (:o, :lot, :g, 3, 1, 90, 10) returning id into :orow; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
                                   "values (:ii, :g, 3, 1, 90, 110, 10, 10) returning id into :irow; "
                                   "insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:irow, :orow); "
                                   "j = j + 1; end "
                                   "update out_invoices set doc_status = 1 where id = :o; "
                                   "t = t + 1; end end")
                        .arg(kTransfers / kRowsPerTransfer)
                        .arg(kReceivers)
                        .arg(kRowsPerTransfer)
                        .arg(invLots),
                    {warehouse, branches[0], transfer, receipt, invLot0}, db);
    std::printf("invoices: %d incoming invoices, %d transfer rows in %.1f s\n", kInvoices, kTransfers, seconds(t));

    // ---- the balance registers straight from the documents (the queue is not worked through)
    t.restart();
    uib::UIBExecSQL(QStringLiteral("delete from goods_balances_queue"), {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into in_invoices_rows_reg (id_in_invoices_rows, id_goods, id_storage, balance, balance_dnmr, "
                                   "balance_isnot0) select id, id_goods, id_storage, n, 1, iif(n <> 0, 1, 0) from ("
                                   "select r.id, r.id_goods, h.id_storage, r.quantity - coalesce((select sum(o.quantity) "
                                   "from out_invoices_rows o where o.id_in_invoices_rows = r.id), 0) as n "
                                   "from in_invoices_rows r join in_invoices h on h.id = r.id_in_invoices)"),
                    {}, db);
    // the donor's prices, speeds and classes in the goods register
    uib::UIBExecSQL(QStringLiteral("update goods_registries set price_current = 100 + mod(id_goods, 50), speed = mod(id_goods, 9) / 4.0, "
                                   "abc = substring('ABC' from mod(id_goods, 3) + 1 for 1) where id_storage = :d"),
                    {donor}, db);
    std::printf("balance registers in %.1f s\n", seconds(t));
    // index statistics as the maintenance command leaves them on a working database (they choose
    // the plans the full run times; the tiny run compares rows alone)
    if (!BenchSmoke()) {
        t.restart();
        dm.Catalog().CheckIndexStatistics({});
        std::printf("index statistics in %.1f s\n", seconds(t));
    }
    return true;
}

// The IDs of the fixture's storages and of the first goods, read back from the file by their names.
struct StockBooks
{
    qint64 donor = 0, speedStorage = 0, warehouse = 0, g0 = 0;
    QList<qint64> receivers;
};

inline StockBooks ReadStockBooks(fb::Database *db)
{
    auto id = [db](const QString &sql) { return uib::UIBQueryValueDB(sql, {}, db).toInt64(); };
    StockBooks b;
    b.donor = id(QStringLiteral("select id from orgs where name = 'Центральный склад'"));
    b.speedStorage = id(QStringLiteral("select id from orgs where name = 'Склад скоростей'"));
    b.warehouse = id(QStringLiteral("select id from orgs where name = 'Оптовый склад'"));
    b.g0 = id(QStringLiteral("select id from goods where code = 'G000000'"));
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
        for (const Variant &v : fb::QueryValuesRows(tr, QStringLiteral("select id from orgs where name starting 'Аптека ' order by id"), {}))
            b.receivers << v.toInt64();
    });
    return b;
}
