#pragma once
// The summary price list's fixture: suppliers "Альфа" (A) and "Бета" (B) with ready lists HA
// and HB, "Гамма" (C) with HC that is not ready; price rows, a model on the test attachment
// sorted by discount price, and a collection awaited through its completion step.
#include "PriceFixture.h"

#include "MultiPrice.h"

class MultiPriceTest : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        A = Supplier(QStringLiteral("Альфа"));
        B = Supplier(QStringLiteral("Бета"));
        C = Supplier(QStringLiteral("Гамма"));
        HA = Header(A, QStringLiteral("HA"));
        HB = Header(B, QStringLiteral("HB"));
        HC = Header(C, QStringLiteral("HC"), 0);
    }
    qint64 Row(qint64 header, const QString &name, double price, const QString &barcode = QString())
    {
        return Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, name_producer_original, "
                                 "name_country_original, price, shelf_life, barcode) "
                                 "values (:h, :n, 'Завод', 'Россия', :p, '2026-01-01', :b) returning id"),
                  {header, name, price, barcode.isEmpty() ? Variant::null() : Variant(barcode)});
    }
    // One collection in the background, awaited through its completion step.
    static void Collect(TMultiPrice &m, bool CheckPrevious = false, bool Confirm = false)
    {
        m.OpenMultiPrice(CheckPrevious, Confirm);
        ASSERT_TRUE(m.WaitCollected(60000));
        ASSERT_TRUE(m.MainDS.Active());
    }
    std::unique_ptr<TMultiPrice> Model()
    {
        auto m = std::make_unique<TMultiPrice>(dm()->GetDB(), 7);
        m->DataFolder = FDir.filePath(QStringLiteral("data"));
        m->Settings.DefaultSort = 2;
        return m;
    }
    qint64 A = 0, B = 0, C = 0, HA = 0, HB = 0, HC = 0;
};
