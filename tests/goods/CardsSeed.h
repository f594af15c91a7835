#pragma once
// The stock lots browser's seed over the lots seed: three storages, two incoming reasons with
// colours, twenty goods (every fifth vital, every seventh on prescription), forty lots with
// series S00..S39 and barcodes, prices and VAT rates; lot 0 also received into the two other
// storages (three rows of one lot); lots 1 and 2 blocked; lots 3 and 4 marked processed; the
// series S05 and S06 rejected in a letter and registered for their goods (the scan finds them),
// lot 7 holding a finding the book no longer gives (a repealed series), lot 5 holding its
// finding already; the third storage's invoice not shipped yet. Some lots sold out, one oversold. The balance register is brought up to date.
#include "DM.h"
#include "StockService.h"
#include "LotsSeed.h"

#include <QVector>

struct CardsSeedData
{
    qint64 Storage[3] = {0, 0, 0};
    qint64 Reason[2] = {0, 0};
    qint64 Supplier = 0;
    QVector<qint64> Goods;
    QVector<LotsSeed::Lot> Lots;   // 40, in order
    QVector<qint64> Invoice;       // per storage
    qint64 ExtraRow[2] = {0, 0};   // lot 0's receipts into storages 1 and 2
    qint64 Letter = 0;
    qint64 Series5 = 0, Series6 = 0, Series7 = 0;
    int Rows = 0;                  // incoming rows in all
};

inline CardsSeedData SeedCards(fb::Database *db, TDM *dm, DateTime date)
{
    CardsSeedData d;
    LotsSeed s(db);
    for (int i = 0; i < 3; ++i)
        d.Storage[i] = s.Org(QStringLiteral("Склад %1").arg(i + 1), true);
    d.Supplier = s.Org(QStringLiteral("Поставщик"), false);
    const QString reasonSql = QStringLiteral("insert into doc_reasons (code, name, is_in, in_invoices_color, in_invoices_color_font) "
                                             "values (:c, :n, 1, :bg, :fg) returning id");
    d.Reason[0] = s.Id(reasonSql, {QStringLiteral("П1"), QStringLiteral("Приход"), 0x00C0FFC0, 0x00000080});
    d.Reason[1] = s.Id(reasonSql, {QStringLiteral("П2"), QStringLiteral("Возврат"), 0x00FFC0C0, 0x00800000});
    for (int g = 0; g < 20; ++g) {
        const qint64 id = s.Goods(QStringLiteral("ТОВАР %1").arg(g, 2, 10, QLatin1Char('0')), QString(), 0,
                                  QStringLiteral("C%1").arg(g, 3, 10, QLatin1Char('0')));
        s.Exec(QStringLiteral("update goods set isliveneed = :v, isrecepted = :r, nds = 10 where id = :id"),
               {g % 5 == 0 ? 1 : 0, g % 7 == 0 ? 1 : 0, id});
        d.Goods << id;
    }
    for (int i = 0; i < 3; ++i) {
        const qint64 inv = s.Invoice(d.Storage[i], date - 10 + i, d.Supplier);
        // The invoice of the third storage is not shipped yet.
        s.Exec(QStringLiteral("update in_invoices set id_doc_reasons = :r, number_doc = :n, date_shipping = :sh where id = :id"),
               {d.Reason[i % 2], 100 + i, i < 2 ? Variant::fromDateTime(date - 10 + i) : Variant::null(), inv});
        d.Invoice << inv;
    }
    for (int i = 0; i < 40; ++i) {
        const qint64 goods = d.Goods[i % 20];
        const LotsSeed::Lot lot =
            s.NewLot(d.Invoice[i % 3], goods, 10 + i, 1, 100 + i, QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("4600000000%1").arg(i, 3, 10, QLatin1Char('0')), 80 + i);
        s.Exec(QStringLiteral("update in_invoices_rows set nds = 10, nds_out = :n where id = :id"), {i % 2 ? 10 : 20, lot.Row});
        s.Exec(QStringLiteral("update cards set price_first = :p, shelf_life = :sl, certificate = :c where id = :id"),
               {Variant(70.0 + i), Variant::fromDateTime(date + (i % 4 == 0 ? -5 : 200)),
                i % 6 == 0 ? Variant::null() : Variant(QStringLiteral("СЕРТ")), lot.Card});
        d.Lots << lot;
    }
    d.Rows = 40;
    for (int k = 1; k <= 2; ++k) {
        d.ExtraRow[k - 1] = s.Receipt(d.Invoice[k], d.Goods[0], d.Lots[0].Card, 2, 1, 100);
        ++d.Rows;
    }
    // Sold out, partly sold, oversold.
    s.Sell(d.Storage[0], date, d.Lots[9].Row, 19, 1);
    s.Sell(d.Storage[1], date, d.Lots[10].Row, 5, 1);
    s.Sell(d.Storage[2], date, d.Lots[11].Row, 25, 1);
    for (int i : {1, 2})
        s.Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:id, 1)"), {d.Lots[i].Row});
    for (int i : {3, 4})
        s.Exec(QStringLiteral("insert into cards_checked (id) values (:id)"), {d.Lots[i].Card});
    d.Letter = s.Id(QStringLiteral("insert into bad_s_letters (name, date_doc, date_reg, descr) values ('Письмо 1', :d, :d, "
                                   "'Описание') returning id"),
                    {Variant::fromDateTime(date - 3)});
    const QString seriesSql = QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria, param) values (:l, :n, :s, :p) "
                                             "returning id");
    d.Series5 = s.Id(seriesSql, {d.Letter, QStringLiteral("ТОВАР 05"), QStringLiteral("S05"), QStringLiteral("Несоответствие")});
    d.Series6 = s.Id(seriesSql, {d.Letter, QStringLiteral("ТОВАР 06"), QStringLiteral("S06"), QStringLiteral("Подделка")});
    d.Series7 = s.Id(seriesSql, {d.Letter, QStringLiteral("ТОВАР 07"), QStringLiteral("S07"), QStringLiteral("Отзыв")});
    for (auto [series, lot] : {std::pair{d.Series5, 5}, std::pair{d.Series6, 6}})
        s.Exec(QStringLiteral("insert into bad_series_reg (id_bad_series, id_goods) values (:s, :g)"), {series, d.Goods[lot % 20]});
    // Lot 5 already holds its finding; lot 7 holds one that the book no longer gives.
    s.Exec(QStringLiteral("select * from save_cards_bs(:c, :s, 2, 'Серия')"), {d.Lots[5].Card, d.Series5});
    s.Exec(QStringLiteral("select * from save_cards_bs(:c, :s, 2, 'Серия')"), {d.Lots[7].Card, d.Series7});
    s.Exec(QStringLiteral("update bad_series set id_bad_s_letters_repeal = :l where id = :s"), {d.Letter, d.Series7});
    if (dm)
        dm->Stock().SetGoodsBalances(0, false);
    return d;
}
