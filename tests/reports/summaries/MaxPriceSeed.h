#pragma once
// Lots of a storage of their own (a lot's purchase price and VAT are its receipt row's) for the check of maximum sale prices, and the pricing settings
// their limits were worked out under by hand.
#include "DataModule.h"
#include "FibHelpers.h"
#include "TaxSummaryUnit.h"
#include "TestDatabase.h"

#include <QList>
#include <QMap>

// Settings of the cases: ordinary formula 0 (producer price plus the mark-up), mark-up type 0,
// vital-drug limits on, vital formula 0 (producer price times the limit plus the purchase price),
// narcotic vital goods at 50 %; vital bands up to 50 at 25/15 %, up to 500 at 15/10 %.
struct MaxPriceTaxScope
{
    MaxPriceTaxScope()
    {
        FSettings = taxSettings();
        FBands = GNVLSBands();
        TaxSettings s;
        s.IsLiveNeedPercEnabled = true;
        s.IsLiveneedNarcoticPercent = 50;
        s.IsLiveneedNarcoticPercentOpt = 40;
        setTaxSettings(s);
        GNVLSREC low, high;
        low.MAXPRICE = Currency::fromDouble(50);
        low.MAXPERCENT = 25;
        low.MAXPERCENTOPT = 15;
        high.MAXPRICE = Currency::fromDouble(500);
        high.MAXPERCENT = 15;
        high.MAXPERCENTOPT = 10;
        setGNVLSBands({low, high});
    }
    ~MaxPriceTaxScope()
    {
        if (FSettings)
            setTaxSettings(*FSettings);
        setGNVLSBands(FBands ? *FBands : std::vector<GNVLSREC>{});
    }
    std::shared_ptr<const TaxSettings> FSettings;
    std::shared_ptr<const std::vector<GNVLSREC>> FBands;
};

struct MaxPriceLot
{
    const char *name;
    int live, narcotic;
    double goodsMax, priceFirst, priceIn, priceOut, priceRegistry;
    int quantity, sold;
};

// The lots below in storage "Склад проверки цен"; their receipt rows by name.
struct MaxPriceSeed
{
    qint64 Storage = 0;
    QMap<QString, qint64> Rows;
};

// Limits by hand: producer 100 + own limit 20 % = 120.00; vital in the band up to 500:
// 100 × 15 % + purchase 110 = 125.00; vital narcotic at 50 %: 100 × 50 % + 110 = 160.00; no limit
// of its own: only the register maximum 100 × 1.1 = 110.00.
inline QList<MaxPriceLot> MaxPriceLots()
{
    return {
        {"обычный выше", 0, 0, 20, 100, 90, 130, 0, 5, 0},
        {"обычный ниже", 0, 0, 20, 100, 90, 115, 0, 5, 0},
        {"жнвлс выше", 1, 0, 0, 100, 110, 126, 0, 5, 0},
        {"наркотик ниже", 1, 1, 0, 100, 110, 150, 0, 5, 0},
        {"наркотик выше", 1, 1, 0, 100, 110, 161, 0, 5, 0},
        {"реестр выше", 0, 0, 0, 100, 90, 120, 100, 5, 0},
        {"продан", 0, 0, 20, 100, 90, 130, 0, 2, 2},   // above its limit but sold out
    };
}

inline MaxPriceSeed SeedMaxPriceLots(const QString &path, const QList<MaxPriceLot> &lots = MaxPriceLots())
{
    auto db = testdb::Attach(path);
    auto exec = [&](const QString &sql, const fb::VarArr &p) { return fib::FibExecSQLDB(sql, p, db.get()); };
    MaxPriceSeed seed;
    seed.Storage = exec(QStringLiteral("insert into orgs (name, is_storage) values ('Склад проверки цен', 1) returning id"), {}).toInt64();
    int n = 0;
    for (const MaxPriceLot &l : lots) {
        ++n;
        const qint64 g = exec(QStringLiteral("insert into goods (code, name, units, isliveneed, isnarcotic, maxpercent) "
                                             "values (?, ?, 'уп', ?, ?, ?) returning id"),
                              {Variant(QStringLiteral("MX%1").arg(n)), Variant(QString::fromUtf8(l.name)), Variant(l.live),
                               Variant(l.narcotic), Variant(l.goodsMax)})
                             .toInt64();
        const qint64 inv = exec(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, date_shipping) "
                                               "values (?, '2024-03-01', ?, '2024-03-01') returning id"),
                                {Variant(900 + n), Variant(seed.Storage)})
                               .toInt64();
        const qint64 card = exec(QStringLiteral("insert into cards (id_goods, seria, price_first, price_registry) "
                                                "values (?, 'MX', ?, ?) returning id"),
                                 {Variant(g), Variant(l.priceFirst), Variant(l.priceRegistry)})
                                .toInt64();
        const qint64 row = exec(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, "
                                               "quantity_dnmr, price, price_out, nds, nds_out) values (?, ?, ?, ?, 1, ?, ?, 10, 10) "
                                               "returning id"),
                                {Variant(inv), Variant(g), Variant(card), Variant(l.quantity), Variant(l.priceIn), Variant(l.priceOut)})
                               .toInt64();
        exec(QStringLiteral("update cards set id_in_invoices_rows = ? where id = ?"), {Variant(row), Variant(card)});
        if (l.sold > 0) {
            const qint64 out = exec(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, date_shipping) "
                                                   "values (?, '2024-03-02', ?, '2024-03-02') returning id"),
                                    {Variant(900 + n), Variant(seed.Storage)})
                                   .toInt64();
            exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                "quantity_dnmr, price) values (?, ?, ?, ?, 1, ?)"),
                 {Variant(out), Variant(row), Variant(g), Variant(l.sold), Variant(l.priceOut)});
        }
        seed.Rows.insert(QString::fromUtf8(l.name), row);
    }
    fib::FibExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {}, db.get());
    db->Detach();
    return seed;
}

