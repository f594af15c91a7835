/*
 * Gives each test a connected data module, a small set of base rows and an invoice document
 * created on demand. SetUp replaces process-wide state such as the format settings, the
 * user-interface port and the clock, then connects and inserts the rows whose IDs the members
 * keep; TearDown undoes this in a fixed order. Tests add rows through the SQL helpers, drive the
 * document through Doc(), and read results back through F() and Alerts().
 */
#pragma once
// A data module on a fresh database with the clock fixed at 2024-03-10, Russian format
// settings, the recording user-interface port, and the rows an incoming invoice reads:
// storage S1, supplier P1, reasons "01" (purchase) and "02" (return), goods G1 (VAT 10) and
// G2 (VAT 20, divisor 10).
#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "InInvoiceDocument.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

class InInvoiceTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        // Settings written through Setting() land in this section, so it is emptied before every
        // test.
        GetAppIniFile()->EraseSection(QStringLiteral("common"));
        FSaved = GetFormatSettings();
        SetProcessFormatSettings(RussianFormatSettings());
        // The port is installed before the data module exists, so messages raised while connecting
        // are recorded too.
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        // Half a day is added, so the clock stands at noon while Today() returns the bare date.
        dt::SetNowForTests(dt::EncodeDate(2024, 3, 10) + 0.5);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
        S1 = Id("insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
        P1 = Id("insert into orgs (name, is_storage) values ('Поставщик 1', 0) returning id");
        R01 = Id("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id");
        R02 = Id("insert into doc_reasons (code, name, invoice_type) values ('02', 'Возврат', 2) returning id");
        G1 = Id("insert into goods (code, name, nds) values ('G1', 'Товар 1', 10) returning id");
        G2 = Id("insert into goods (code, name, nds, dnmr) values ('G2', 'Товар 2', 20, 10) returning id");
    }
    void TearDown() override
    {
        // Windows closed by the test are deleted later: before their data module goes.
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The document holds a raw pointer to the data module and must be destroyed first.
        doc.reset();
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        SetProcessFormatSettings(FSaved);
        setDefaultRoundMode(0);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }

    // Created on the first call and reused afterwards, so a test can write settings and rows
    // before the document is constructed.
    InInvoiceDocument &Doc()
    {
        if (!doc)
            doc = std::make_unique<InInvoiceDocument>(FDM.get());
        return *doc;
    }
    static DateTime Today() { return dt::EncodeDate(2024, 3, 10); }

    Variant Exec(const char *sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(QString::fromUtf8(sql), params, db()); }
    // The statement has to end in a returning clause, whose value becomes the ID.
    qint64 Id(const char *sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const char *sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(QString::fromUtf8(sql), params, db()); }
    void Setting(const char *key, const QString &value)
    {
        FDM->Ini()->WriteString(QStringLiteral("common"), QString::fromLatin1(key), value);
    }

    // A saved invoice of S1 from P1 under reason "01".
    qint64 Invoice(int number = 7, DateTime shipping = 0)
    {
        // A shipping date of 0 is stored as null. User 7 is the ID that SetUp gives the current
        // user.
        return Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, date_shipping, id_db_users) "
                  "values (:n, :d, :s, :o, :r, :sh, 7) returning id",
                  {number, Variant::fromDateTime(Today()), S1, P1, R01,
                   shipping ? Variant::fromDateTime(shipping) : Variant::null()});
    }
    qint64 Lot(qint64 goods) { return Id("insert into cards (id_goods) values (:g) returning id", {goods}); }
    // The total is derived from price and quantity, so 8 at 12 stores 96. A lot of 0 means no lot
    // and is stored as null.
    qint64 Row(qint64 invoice, qint64 goods, qint64 qty, double price, int nds, qint64 lot = 0)
    {
        return Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, "
                  "summary_price) values (:i, :g, :c, :q, 1, :p, :n, :s) returning id",
                  {invoice, goods, lot ? Variant(lot) : Variant::null(), qty, price, nds, price * double(qty)});
    }
    // "Header|Text" of the alerts of one kind, in order.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        // Only prepared hints are looked at, and the list is empty if none has the requested type.
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
    // Reads from whichever row is current, so the result depends on the last move, append or
    // search.
    Field *F(const char *name) { return Doc().TaThis.FieldByName(QString::fromLatin1(name)); }

    qint64 S1 = 0, P1 = 0, R01 = 0, R02 = 0, G1 = 0, G2 = 0;
    // Kept under its concrete type, because Alerts() needs the recorded entries that the installed
    // port collects.
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TDM> FDM;
    // Declared after the data module, so member destruction also removes the document first.
    std::unique_ptr<InInvoiceDocument> doc;
    FormatSettings FSaved;
};
