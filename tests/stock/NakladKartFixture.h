#pragma once
// The inventory's stock (storages S and T, lots L1 balance 2, L2 sold out, L3 balance 7/2, LT 5
// at T) plus storage U, all incoming invoices shipped, and helpers that add a lot and read the
// stock-card list through its background query.
#include "DBThread.h"
#include "InventoryFixture.h"
#include "MemDataSet.h"
#include "NakladFromKartQuery.h"

#include <gtest/gtest.h>

class NakladKartTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        U = id(QStringLiteral("insert into orgs (name, code, is_storage) values ('Аптека №3', 'A3', 1) returning id"));
        ship();
    }
    void ship() { exec(QStringLiteral("update in_invoices set date_shipping = date_doc where date_shipping is null")); }
    // A lot of new goods at the storage: quantity num at the prices, a vital drug when live.
    qint64 addLot(qint64 storage, qint64 num, double priceOut, int live = 0, double price = 80, const QString &name = QStringLiteral("Товар"))
    {
        const qint64 g = id(QStringLiteral("insert into goods (code, name, units, isliveneed) values (:c, :n, 'уп', :l) returning id"),
                            {Variant(QStringLiteral("K%1").arg(++FGoodsNo)), Variant(name), Variant(live)});
        const qint64 inv = id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, date_shipping) "
                                             "values (:n, '2024-03-01', :s, '2024-03-01') returning id"),
                              {Variant(FGoodsNo + 100), Variant(storage)});
        const qint64 card = id(QStringLiteral("insert into cards (id_goods, seria) values (:g, 'K') returning id"), {Variant(g)});
        const qint64 row = id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                             "price, price_out, nds, nds_out) values (:i, :g, :c, :q, 1, :p, :po, 10, 10) returning id"),
                              {Variant(inv), Variant(g), Variant(card), Variant(num), Variant(price), Variant(priceOut)});
        exec(QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"), {Variant(row), Variant(card)});
        updateRegister();
        return row;
    }
    // The list as the window's thread reads it; false when the thread failed.
    bool load(const TNakladFromKartFilter &F, MemDataSet &out, bool aboveMax = false, bool aboveMaxReg = false)
    {
        TNakladFromKartQuery q = BuildNakladFromKartQuery(F, db());
        auto *t = new TGetNakladFromKartThread();
        t->AddSQL(q.SQL);
        for (const auto &p : q.Params)
            t->SetParam(p.first, p.second);
        t->IDArr().Add(&q.IDArr);
        t->SetReturnData(&out);
        t->CheckOnlyMoreThanMaxPrice = aboveMax;
        t->CheckOnlyMoreThanMaxPriceReg = aboveMaxReg;
        t->Rates = CurrentNakladFromKartRates();
        bool ended = false;
        QString error;
        t->OnTerminate = [&ended, &error](TDBThread *th) {
            ended = true;
            error = th->ExceptionMessage();
        };
        t->start();
        WaitProcessingEvents([&ended] { return !ended; });
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return error.isEmpty();
    }
    static QList<qint64> lots(MemDataSet &ds)
    {
        QList<qint64> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r << ds.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
        std::sort(r.begin(), r.end());
        return r;
    }
    // Positions the list on the lot.
    static void gotoLot(MemDataSet &ds, qint64 lot)
    {
        ASSERT_TRUE(ds.Locate(QStringLiteral("ID_IN_INVOICES_ROWS"), Variant(lot)));
    }
    qint64 U = 0;

private:
    int FGoodsNo = 0;
};
