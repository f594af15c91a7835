/*
 * Gives each test its own stock, built from documents, and puts the process-wide state back
 * afterwards. SetUp replaces the format settings, the user-interface port, the user program's
 * login and the clock, then connects a TDM and calls seed. The helpers value, id and exec run SQL
 * on the test database, and receive and sell insert invoices through them, so balances follow from
 * the rows that came in and went out. A derived fixture has to call this SetUp before its own
 * inserts, since it builds on the ids seed stores.
 */
#pragma once
// A data module on a fresh database with the clock fixed at 2024-03-10, Russian formats and
// the recording user-interface port, and the stock an inventory sheet is made from: storage S
// with three lots of goods G1 (balances 2, 0 and 7/2 after an outgoing invoice of 2024-03-05)
// and storage T with one lot of its own. Lot L1 has producer "Фармстандарт" of "Россия".
#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

class InventoryTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        // The settings belong to the whole process, so the old ones are kept for TearDown;
        // otherwise the Russian formats would reach the tests run next.
        FSaved = GetFormatSettings();
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(port);
        UserProgram()->Clear();
        // Connect is given neither a user nor a path, so both are put into the user program
        // beforehand.
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        dt::SetNowForTests(dt::EncodeDate(2024, 3, 10) + 0.5);
        dm = std::make_unique<TDM>();
        dm->Connect(false);
        seed();
    }
    void TearDown() override
    {
        // The module goes first, while the port, login and formats it was created under are still
        // in place.
        dm.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        SetProcessFormatSettings(FSaved);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }

    Variant value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }
    // The number comes from the statement's returning clause, so the SQL passed here has to end in
    // "returning id".
    qint64 id(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQLDB(sql, params, db(), true).toInt64(); }
    void exec(const QString &sql, const fb::VarArr &params = {}) { uib::UIBExecSQLDB(sql, params, db(), true); }

    // An incoming invoice of storage with one lot of goods: quantity num/den at the prices.
    qint64 receive(qint64 storage, DateTime date, int number, qint64 goods, qint64 num, int den, const QString &seria,
                   qint64 producer = 0)
    {
        const qint64 inv = id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) values (:n, :d, :s) returning id"),
                              {Variant(number), Variant::fromDateTime(date), Variant(storage)});
        const qint64 card = id(QStringLiteral("insert into cards (id_goods, seria, barcode, shelf_life, id_producers) "
                                              "values (:g, :s, '4601234567890', '2026-01-31', :p) returning id"),
                               {Variant(goods), Variant(seria), producer ? Variant(producer) : Variant::null()});
        const qint64 row = id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                             "price, price_out, nds, nds_out, place_cap) values (:i, :g, :c, :q, :d, 80, 100.5, 10, 20, 4) returning id"),
                              {Variant(inv), Variant(goods), Variant(card), Variant(num), Variant(den)});
        // Card and row point at each other. The card is inserted first because the row needs its
        // id, and the link back can be filled in only now that the row exists.
        exec(QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"), {Variant(row), Variant(card)});
        return row;
    }
    void sell(qint64 storage, DateTime date, qint64 lot, qint64 num, int den)
    {
        const qint64 out = id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage) values (1, :d, :s) returning id"),
                              {Variant::fromDateTime(date), Variant(storage)});
        // The row names the lot it leaves from; that link is what lowers the lot's balance.
        // Nothing here checks that the lot holds enough.
        exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr) values (:o, :l, :q, :d)"),
             {Variant(out), Variant(lot), Variant(num), Variant(den)});
    }
    void updateRegister() { exec(QStringLiteral("select count(*) from set_goods_balances(null)")); }

    void seed()
    {
        S = id(QStringLiteral("insert into orgs (name, code, is_storage) values ('Аптека №1', 'A1', 1) returning id"));
        T = id(QStringLiteral("insert into orgs (name, code, is_storage) values ('Аптека №2', 'A2', 1) returning id"));
        const qint64 country = id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
        producer = id(QStringLiteral("insert into producers (name, id_countries) values ('Фармстандарт', :c) returning id"), {Variant(country)});
        G1 = id(QStringLiteral("insert into goods (code, name, units, box_type) values ('G1', 'Анальгин таб. 500мг №10', 'уп', 1) returning id"));
        L1 = receive(S, dt::EncodeDate(2024, 3, 1), 11, G1, 2, 1, QStringLiteral("A101"), producer);
        L2 = receive(S, dt::EncodeDate(2024, 3, 1), 12, G1, 1, 1, QStringLiteral("A102"));
        // 11 with denominator 2 is 5 1/2; the sale of 2 below leaves 7/2, so the tests have a
        // balance that is not whole.
        L3 = receive(S, dt::EncodeDate(2024, 3, 2), 13, G1, 11, 2, QStringLiteral("A103"));
        LT = receive(T, dt::EncodeDate(2024, 3, 1), 14, G1, 5, 1, QStringLiteral("T1"));
        sell(S, dt::EncodeDate(2024, 3, 5), L2, 1, 1);
        sell(S, dt::EncodeDate(2024, 3, 5), L3, 2, 1);
        // Comes last so that the register takes in both the receipts and the sales.
        updateRegister();
    }

    std::shared_ptr<TRecordingUiPort> port;
    std::unique_ptr<TDM> dm;
    // Inside receive the parameter producer hides this field, so a lot has a producer only when
    // the call passes one.
    qint64 S = 0, T = 0, G1 = 0, producer = 0, L1 = 0, L2 = 0, L3 = 0, LT = 0;

private:
    FormatSettings FSaved;
    std::shared_ptr<IUiPort> FPrev;
};
