#pragma once
// The monitoring report over a fresh database: lots of vital and other goods in two storages,
// the service's lists, recorded answers and a fixed clock.
#include "RegistryPricesFixture.h"

#include "../goods/LotsSeed.h"
#include "DateTime.h"
#include "MOLSReport.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

class registers_MOLS : public registers_RegistryPrices
{
protected:
    void SetUp() override
    {
        registers_RegistryPrices::SetUp();
        dt::SetNowForTests(dt::EncodeDateTime(2024, 3, 31, 10, 0, 0, 0));
    }
    void TearDown() override
    {
        dt::SetNowForTests(0);
        registers_RegistryPrices::TearDown();
    }

    // Runs a gathering for the date to its end; false when it did not end in time.
    bool Gather(DateTime date, TDBThreadMOLS **keep = nullptr, const std::function<void(TDBThreadMOLS *)> &before = {})
    {
        auto *t = new TDBThreadMOLS();
        t->SetParam(QStringLiteral("max_date"), Variant::fromDateTime(date));
        bool ended = false;
        Completed = false;
        t->OnTerminate = [&ended, this](TDBThread *s) {
            ended = true;
            Completed = static_cast<TDBThreadMOLS *>(s)->Completed();
            Error = s->ExceptionMessage();
        };
        if (before)
            before(t);
        if (keep)
            *keep = t;
        t->start();
        QElapsedTimer w;
        w.start();
        while (!ended && w.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ended;
    }
    bool Completed = false;
    QString Error;

    // A report row written directly, for the filters, totals and the export.
    qint64 CurrRow(const QString &name, double price, double priceOut, const Variant &book = Variant::null(),
                   int selected = 1, qint64 balance = 1, int dnmr = 1)
    {
        return Id(QStringLiteral("insert into stat_curr (name, price, price_out, id_stat_ext_book, isselected, first_balance, "
                                 "first_balance_dnmr, series) values (:n, :p, :po, :b, :s, :fb, :fd, 'S') returning id"),
                  {S(name), Variant(price), Variant(priceOut), book, V(selected), V(balance), V(dnmr)});
    }
    qint64 Book(qint64 id, const QString &name, const QString &barcode = QString())
    {
        return Id(QStringLiteral("insert into stat_ext_book (id, id_ext, name, barcode) values (:id, :id, :n, :b) returning id"),
                  {V(id), S(name), barcode.isEmpty() ? N() : S(barcode)});
    }
};
