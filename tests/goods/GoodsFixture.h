#pragma once
// The goods tests' fixture: the stock fixture's fresh database and data module (clock fixed),
// with the module's services registered so that reference elements reach the database, the
// Russian format settings (tests never depend on the machine's locale), and short writers for
// the goods tables.
#include "StockFixture.h"

#include "FibHelpers.h"
#include "FormatSettings.h"

class goods : public StockTest
{
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        dm()->RegisterServices();
    }

    qint64 NewGoods(const QString &name, const QString &code = QString())
    {
        return Id(QStringLiteral("insert into goods (name, code) values (:n, :c) returning id"),
                  {name, code.isEmpty() ? Variant::null() : Variant(code)});
    }
    qint64 Storage(const QString &name)
    {
        return Id(QStringLiteral("insert into orgs (name, is_storage) values (:n, 1) returning id"), {name});
    }
    // A received invoice of one row of Num/Dnmr packages of the goods item in the storage.
    qint64 Receive(qint64 storage, qint64 goodsId, qint64 num, int dnmr)
    {
        const qint64 inv = InInvoice(storage, Today());
        Exec(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) "
                            "values (:i, :g, :q, :d)"),
             {inv, goodsId, num, dnmr});
        return inv;
    }
    static QString messageOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("<no exception>");
    }
};
