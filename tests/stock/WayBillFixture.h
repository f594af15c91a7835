/*
 * Gives each route-sheet test its own connected data module and a small set of known rows, so that
 * expected sums, places and orders can be written as plain numbers. SetUp replaces the
 * process-wide formats, user-interface port, program user and clock, then connects TDM and runs
 * seedWayBills; TearDown drops the module first and then resets these globals. The insert helpers
 * return generated IDs, which seedWayBills keeps in the fields that tests use as document keys.
 * Its order matters: organisations and goods must exist before the invoices that refer to them.
 */
#pragma once
// A data module on a fresh database (clock fixed at 2024-03-10, Russian formats, the recording
// user-interface port) with the documents route sheets are made of: storages S and T; five
// outgoing invoices from S to customers C1 (two), C2 (two, one of them to consignee K) and C3;
// two incoming invoices into S and T; one job for T; goods "1234…" (group "123"), the goods
// with ID 123, "AB77" (group "AB%") and "Z1" (no group), with capacities; the groups set in
// WayBillsGr1 / WayBillsGr2 and an additional outgoing header field "Мест".
#include "DM.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MyDBIniFile.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

// Google Test builds a new object for each TEST_F, so the IDs held here belong to one test and its
// database.
class WayBillTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        // The formats and the port belong to the process, so the previous ones are kept for
        // TearDown to put back.
        FSavedFormats = GetFormatSettings();
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        FPrevPort = SetUiPort(port);
        UserProgram()->Clear();
        // Connect takes neither a user nor a path, so both are put into UserProgram before the
        // module is made.
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        // Half a day is added, so the clock stands at noon. A test that expects a bare date, such
        // as a new sheet's DateDoc, thereby also shows that the time part is dropped.
        dt::SetNowForTests(dt::EncodeDate(2024, 3, 10) + 0.5);
        dm = std::make_unique<TDM>();
        dm->Connect(false);
        seedWayBills();
    }
    void TearDown() override
    {
        // The module goes first, while the port, formats and database it worked with are still in
        // place.
        dm.reset();
        UserProgram()->Clear();
        SetUiPort(FPrevPort);
        SetProcessFormatSettings(FSavedFormats);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }

    Variant value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }
    // The statement needs a "returning id" clause, because its returned value is what becomes the
    // key.
    qint64 newId(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQLDB(sql, params, db(), true).toInt64(); }
    void exec(const QString &sql, const fb::VarArr &params = {}) { uib::UIBExecSQLDB(sql, params, db(), true); }

    // Storages and customers share the table orgs and differ in is_storage, so a storage's ID can
    // also stand where an organisation is wanted, as for a blank stop at T.
    qint64 org(const QString &name, bool storage = false)
    {
        return newId(QStringLiteral("insert into orgs (name, is_storage) values (:n, :s) returning id"), {Variant(name), Variant(storage ? 1 : 0)});
    }
    // An invoice row: goods, quantity num/den at price, capacity cap (0: none).
    void row(const char *x, qint64 doc, qint64 goods, qint64 num, int den, double price, int cap)
    {
        // QString::arg replaces each %1, so x ("in" or "out") picks both the table and its key
        // column. The quantity is a fraction: 7 and 2 mean 3.5. Capacity 0 becomes NULL, and such
        // goods add no places.
        exec(QStringLiteral("insert into %1_invoices_rows (id_%1_invoices, id_goods, quantity, quantity_dnmr, price, place_cap) "
                            "values (:d, :g, :q, :n, :p, :c)").arg(QLatin1String(x)),
             {Variant(doc), Variant(goods), Variant(num), Variant(den), Variant(price), cap ? Variant(cap) : Variant::null()});
    }
    // The storage is fixed to S, which must therefore be set before the first call. A consignee of
    // 0 is stored as NULL, leaving the customer as delivery point. The summary is written as
    // given, not computed: the rows of O1 come to 313 while its summary is 1000, so a test can
    // tell which of the two was added up.
    qint64 outInvoice(int number, qint64 customer, qint64 consignee, double summary)
    {
        return newId(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_orgs_consignee, number_doc_ext, summary_price) "
                                    "values (:n, '2024-03-09', :s, :o, :k, :e, :p) returning id"),
                     {Variant(number), Variant(S), Variant(customer), consignee ? Variant(consignee) : Variant::null(),
                      Variant(QStringLiteral("EXT-%1").arg(number)), Variant(summary)});
    }
    qint64 inInvoice(int number, qint64 storage, qint64 supplier, double summary)
    {
        return newId(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, number_doc_orgs, summary_price) "
                                    "values (:n, '2024-03-08', :s, :o, :e, :p) returning id"),
                     {Variant(number), Variant(storage), Variant(supplier), Variant(QStringLiteral("SUP-%1").arg(number)), Variant(summary)});
    }
    // Needs PlacesField, which seedWayBills sets. The text is not checked, so a test can store a
    // word as well as a number.
    void advField(qint64 outDoc, const QString &text)
    {
        exec(QStringLiteral("insert into out_invoices_adv_values (id_out_invoices, id_out_invoices_adv_names, fvalue) values (:d, :n, :v)"),
             {Variant(outDoc), Variant(PlacesField), Variant(text)});
    }

    void seedWayBills()
    {
        S = org(QStringLiteral("Склад Центральный"), true);
        T = org(QStringLiteral("Аптека на Садовой"), true);
        C1 = org(QStringLiteral("ООО Здоровье"));
        C2 = org(QStringLiteral("ООО Аптеки Севера"));
        C3 = org(QStringLiteral("ИП Петров"));
        K = org(QStringLiteral("Аптека Севера №3"));
        Supplier = org(QStringLiteral("ЗАО Протек"));
        G123 = newId(QStringLiteral("insert into goods (code, name) values ('12345', 'Анальгин') returning id"));
        // The ID is given explicitly because group 1 is the text "123": code X9 does not match it,
        // so these goods can enter the group through their ID alone.
        exec(QStringLiteral("insert into goods (id, code, name) values (123, 'X9', 'Бинт')"));
        GAB = newId(QStringLiteral("insert into goods (code, name) values ('AB77', 'Йод') returning id"));
        GZ = newId(QStringLiteral("insert into goods (code, name) values ('Z1', 'Вата') returning id"));
        PlacesField = newId(QStringLiteral("insert into out_invoices_adv_names (name) values ('Мест') returning id"));
        // O1: 25 of "12345" by 10 (3 places), 8 of ID 123 by 4 (2), 10 of "AB77" by 4 (3), 3 of "Z1" without capacity.
        O1 = outInvoice(101, C1, 0, 1000);
        row("out", O1, G123, 25, 1, 10, 10);
        row("out", O1, 123, 8, 1, 5, 4);
        row("out", O1, GAB, 10, 1, 2, 4);
        row("out", O1, GZ, 3, 1, 1, 0);
        O2 = outInvoice(102, C2, K, 200);      // to the consignee K
        // 12 at 6 per place make 2 places.
        row("out", O2, GZ, 12, 1, 10, 6);
        O3 = outInvoice(103, C1, 0, 300);
        row("out", O3, GAB, 9, 1, 3, 3);
        O4 = outInvoice(104, C3, 0, 400);
        row("out", O4, G123, 5, 1, 20, 5);
        O5 = outInvoice(105, C2, 0, 500);
        row("out", O5, G123, 7, 2, 4, 1);     // 3.5 of one per place: 4 places
        I1 = inInvoice(201, S, Supplier, 700);
        row("in", I1, GZ, 20, 1, 3, 10);
        I2 = inInvoice(202, T, Supplier, 800);
        // 6 at 2 per place make 3 places, and 6 by price 7 make the sum 42.
        row("in", I2, G123, 6, 1, 7, 2);
        // No date_doc is given, so the job's date does not follow the fixed clock.
        J1 = newId(QStringLiteral("insert into waybill_jobs (id_storage, job_content, cnt_full_boxes, cnt_full_boxes2) "
                                  "values (:t, 'Забрать возврат', 4, 1) returning id"), {Variant(T)});
        dm->Ini()->SetWayBillsGr(1, QStringLiteral("123"));
        dm->Ini()->SetWayBillsGr(2, QStringLiteral("AB%"));
        dm->Ini()->SetPrefixBarCodeOutInvoices(QStringLiteral("21"));
        dm->Ini()->SetPrefixBarCodeInInvoices(QStringLiteral("22"));
        dm->Ini()->SetPrefixBarCodeWayBills(QStringLiteral("24"));
    }

    std::shared_ptr<TRecordingUiPort> port;
    std::unique_ptr<TDM> dm;
    qint64 S = 0, T = 0, C1 = 0, C2 = 0, C3 = 0, K = 0, Supplier = 0;
    qint64 G123 = 0, GAB = 0, GZ = 0, PlacesField = 0;
    qint64 O1 = 0, O2 = 0, O3 = 0, O4 = 0, O5 = 0, I1 = 0, I2 = 0, J1 = 0;

private:
    FormatSettings FSavedFormats;
    std::shared_ptr<IUiPort> FPrevPort;
};
