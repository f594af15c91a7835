#pragma once
// A data module on a fresh database with the clock fixed at 2024-03-10, Russian formats and the
// recording user-interface port, and the goods movement the distribution windows read:
// the donor S0 and receiving storages S1–S3, sale reasons R1 and R2 and the transfer reason RT,
// twelve goods. G0 has 100 at the donor (sold 6 under R1 5 days ago, 3 under R2 10 days ago and
// 4 under R1 40 days ago); at S1 10 (9 sold under R1 29 days ago, 2 thirty days ago); nothing at
// S2; at S3 5 (15 sold under R2 today). G1–G10 have 10 at the donor and no sales; G11 was sold
// out at the donor. The register gives G0 speed 0.5 "A" and price 10.00 at S0, 0.25 "B" at S1
// and 2 "C" at S3.
#include "DBThread.h"
#include "DM.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

class DistributionTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        FSaved = GetFormatSettings();
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(port);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        dt::SetNowForTests(today + 0.5);
        dm = std::make_unique<TDM>();
        dm->Connect(false);
        seedDistribution();
    }
    void TearDown() override
    {
        dm.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        SetProcessFormatSettings(FSaved);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }

    Variant value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }
    qint64 id(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQLDB(sql, params, db(), true).toInt64(); }
    void exec(const QString &sql, const fb::VarArr &params = {}) { uib::UIBExecSQLDB(sql, params, db(), true); }

    qint64 org(const QString &name, int isStorage)
    {
        return id(QStringLiteral("insert into orgs (name, is_storage) values (:n, :s) returning id"), {Variant(name), Variant(isStorage)});
    }
    qint64 reason(const QString &name, int isIn, int isOut, const Variant &invoiceType = Variant::null())
    {
        return id(QStringLiteral("insert into doc_reasons (name, is_in, is_out, invoice_type) values (:n, :i, :o, :t) returning id"),
                  {Variant(name), Variant(isIn), Variant(isOut), invoiceType});
    }
    // An incoming invoice header.
    qint64 inInvoice(qint64 storage, DateTime date, int number, const Variant &supplier = Variant::null(),
                     const Variant &docReason = Variant::null())
    {
        return id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                 "values (:n, :d, :s, :o, :r) returning id"),
                  {Variant(number), Variant::fromDateTime(date), Variant(storage), supplier, docReason});
    }
    // A lot of goods in an incoming invoice: quantity num/den at the prices.
    qint64 lot(qint64 invoice, qint64 goods, qint64 num, int den, double price = 80, double priceOut = 100, int nds = 10)
    {
        return id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds) "
                                 "values (:i, :g, :q, :d, :p, :po, :n) returning id"),
                  {Variant(invoice), Variant(goods), Variant(num), Variant(den), Variant(price), Variant(priceOut), Variant(nds)});
    }
    qint64 receive(qint64 storage, DateTime date, qint64 goods, qint64 num)
    {
        return lot(inInvoice(storage, date, 1), goods, num, 1);
    }
    qint64 outInvoice(qint64 storage, DateTime date, const Variant &reasonId, const Variant &recipient = Variant::null(), int number = 1)
    {
        return id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs) "
                                 "values (:n, :d, :s, :r, :o) returning id"),
                  {Variant(number), Variant::fromDateTime(date), Variant(storage), reasonId, recipient});
    }
    qint64 outRow(qint64 invoice, qint64 fromLot, qint64 num, int den = 1, double price = 0, int nds = 10)
    {
        return id(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds) "
                                 "values (:o, :l, (select id_goods from in_invoices_rows where id = :l2), :q, :d, :p, :n) returning id"),
                  {Variant(invoice), Variant(fromLot), Variant(fromLot), Variant(num), Variant(den), Variant(price), Variant(nds)});
    }
    void sell(qint64 storage, DateTime date, qint64 fromLot, qint64 num, qint64 reasonId)
    {
        outRow(outInvoice(storage, date, Variant(reasonId)), fromLot, num);
    }
    void updateRegister() { exec(QStringLiteral("select count(*) from set_goods_balances(null)")); }
    void registry(qint64 goods, const Variant &storage, double speed, const QString &abc, const Variant &price = Variant::null())
    {
        exec(QStringLiteral("update or insert into goods_registries (id_goods, id_storage, speed, abc, price_current) "
                            "values (:g, :s, :v, :a, :p) matching (id_goods, id_storage)"),
             {Variant(goods), storage, Variant(speed), Variant(abc), price});
    }

    void seedDistribution()
    {
        S0 = org(QStringLiteral("Центральный склад"), 1);
        S1 = org(QStringLiteral("Аптека на Ленина"), 1);
        S2 = org(QStringLiteral("Аптека на Мира"), 1);
        S3 = org(QStringLiteral("Аптека у вокзала"), 1);
        R1 = reason(QStringLiteral("Продажа"), 0, 1);
        R2 = reason(QStringLiteral("Розница"), 0, 1);
        RT = reason(QStringLiteral("Перемещение"), 0, 1, Variant(1));
        const DateTime start = today - 60;
        for (int i = 0; i < 12; ++i)
            G[i] = id(QStringLiteral("insert into goods (code, name, units) values (:c, :n, 'уп') returning id"),
                      {Variant(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0'))), Variant(QStringLiteral("Товар %1").arg(i, 2, 10, QLatin1Char('0')))});
        const qint64 l0 = receive(S0, start, G[0], 113);
        sell(S0, today - 5, l0, 6, R1);
        sell(S0, today - 10, l0, 3, R2);
        sell(S0, today - 40, l0, 4, R1);
        const qint64 l1 = receive(S1, start, G[0], 21);
        sell(S1, today - 29, l1, 9, R1);
        sell(S1, today - 30, l1, 2, R1);
        const qint64 l3 = receive(S3, start, G[0], 20);
        sell(S3, today, l3, 15, R2);
        for (int i = 1; i <= 10; ++i)
            receive(S0, start, G[i], 10);
        const qint64 l11 = receive(S0, start, G[11], 2);
        sell(S0, today - 1, l11, 2, R1);
        updateRegister();
        registry(G[0], Variant(S0), 0.5, QStringLiteral("A"), Variant(Currency::fromInt(10)));
        registry(G[0], Variant(S1), 0.25, QStringLiteral("B"));
        registry(G[0], Variant(S3), 2, QStringLiteral("C"));
    }

    // Runs a query thread to its end; false when it failed.
    bool runThread(TDBThread *t, DataSet &result)
    {
        t->SetReturnData(&result);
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

    const DateTime today = dt::EncodeDate(2024, 3, 10);
    std::shared_ptr<TRecordingUiPort> port;
    std::unique_ptr<TDM> dm;
    qint64 S0 = 0, S1 = 0, S2 = 0, S3 = 0, R1 = 0, R2 = 0, RT = 0;
    qint64 G[12] = {};

private:
    FormatSettings FSaved;
    std::shared_ptr<IUiPort> FPrev;
};
