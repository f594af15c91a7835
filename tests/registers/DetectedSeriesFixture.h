#pragma once
// The rejected-series fixture with stock: storages, incoming invoices and rows with their
// balances, outgoing rows, and a runner of background queries that waits for their end.
#include "BadSeriesFixture.h"

#include "DBThread.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

class registers_Detected : public registers_BadSeries
{
protected:
    void SetUp() override
    {
        registers_BadSeries::SetUp();
        // The data module's connection applies the workstation's date format: Russian again.
        SetProcessFormatSettings(RussianFormatSettings());
        dm()->RegisterServices();
        FPort = std::make_shared<TRecordingUiPort>();
        FOldPort = SetUiPort(FPort);
    }
    void TearDown() override
    {
        SetUiPort(FOldPort);
        registers_BadSeries::TearDown();
    }
    TRecordingUiPort &port() { return *FPort; }

    qint64 Storage(const QString &name)
    {
        return Id(QStringLiteral("insert into orgs (name, is_storage) values (:n, 1) returning id"), {S(name)});
    }
    qint64 Org(const QString &name) { return Id(QStringLiteral("insert into orgs (name) values (:n) returning id"), {S(name)}); }
    qint64 InInvoice(qint64 storage, const QString &date = QStringLiteral("2024-02-01"), const Variant &supplier = Variant::null(),
                     const Variant &reason = Variant::null())
    {
        return Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                 "values (1, cast(:d as date), :s, :o, :r) returning id"),
                  {S(date), V(storage), supplier, reason});
    }
    // An incoming row of the lot with its balance in the register.
    qint64 Row(qint64 invoice, qint64 goods, qint64 card, qint64 quantity, qint64 balance)
    {
        const qint64 row = Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, "
                                             "quantity_dnmr, price) values (:i, :g, :c, :q, 1, 10) returning id"),
                              {V(invoice), V(goods), V(card), V(quantity)});
        Exec(QStringLiteral("insert into in_invoices_rows_reg (id_in_invoices_rows, id_goods, balance, balance_dnmr, "
                            "balance_isnot0) values (:r, :g, :b, 1, :n)"),
             {V(row), V(goods), V(balance), V(balance != 0 ? 1 : 0)});
        return row;
    }
    qint64 Card(qint64 goods, const Variant &seria, const Variant &producer = Variant::null())
    {
        return Id(QStringLiteral("insert into cards (id_goods, seria, id_producers) values (:g, :s, :p) returning id"),
                  {V(goods), seria, producer});
    }

    // Runs the thread to its end (or fails after a minute).
    static void RunToEnd(TDBThread *t)
    {
        QPointer<TDBThread> alive(t);
        t->start();
        QElapsedTimer waited;
        waited.start();
        while (!alive.isNull() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(alive.isNull()) << "the background query did not end";
    }

private:
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FOldPort;
};
