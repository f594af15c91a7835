#pragma once
// Price lists of three suppliers for the workplace: "Альфа" with 120 rows (odd ones registered
// for goods, every fourth naming an unknown producer), "Бета" with 3 rows, "Гамма" with none.
#include "PriceFixture.h"

class PricesTest : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        Alpha = Header(Supplier(QStringLiteral("Альфа")), QStringLiteral("ALPHA"));
        Beta = Header(Supplier(QStringLiteral("Бета")), QStringLiteral("BETA"));
        Gamma = Header(Supplier(QStringLiteral("Гамма")), QStringLiteral("GAMMA"));
        Exec(QStringLiteral("update db_vars set goods_with_producers = 0"));
        for (int i = 1; i <= 120; i += 2)
            GoodsOf(i);
        for (int i = 1; i <= 120; ++i)
            AlphaRows << Row(Alpha, Name(i), i % 4 == 0 ? QStringLiteral("Завод %1").arg(i) : QString(), 10 + i);
        for (int i = 1; i <= 3; ++i)
            Row(Beta, Name(i), QString(), 20 + i);
    }
    static QString Name(int i) { return QStringLiteral("Препарат №%1").arg(i); }
    qint64 GoodsOf(int i) { return Id(QStringLiteral("insert into goods (name) values (:n) returning id"), {Name(i)}); }
    qint64 Row(qint64 header, const QString &name, const QString &producer, double price)
    {
        return Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, name_producer_original, price) "
                                 "values (:h, :n, :p, :pr) returning id"),
                  {header, name, producer.isEmpty() ? Variant::null() : Variant(producer), price});
    }
    // The text of the last alert shown.
    QString LastAlert() const
    {
        const QList<UiRecord> r = FPort->Records(UiRecord::PrepareHint);
        return r.isEmpty() ? QString() : r.last().Text;
    }
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }

    qint64 Alpha = 0, Beta = 0, Gamma = 0;
    QList<qint64> AlphaRows;
};
