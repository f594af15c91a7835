/*
 * Gives each outgoing-invoice test its own surroundings and puts the old ones back afterwards.
 * SetUp swaps the format settings, user-interface port, user data and clock, connects a TDM, and
 * inserts the reference rows by SQL, keeping their IDs in the fields. Doc() builds the document on
 * that module at first use, and F() reads its current row. Exec, Id and Value go to the database
 * directly, past the document, while Alerts and Shown read what the port recorded. A derived
 * fixture must call this SetUp before it uses an ID or Doc().
 */
#pragma once
// A data module on a fresh database with the clock fixed at 2024-03-10, Russian format
// settings and the recording user-interface port, and what an outgoing invoice reads: storage
// S1; lots L1 (G1, 10 units at 10.00 bought, 12.00 to sell) and L2 (G2, 5 units) received on
// 2024-03-01 and registered; buyer B1 (terms 30/45 days, manager M1, default account A1,
// contract "12" with the comment "опт" and account A2); consignee C1 with manager M2; buyer B2
// with the shipping block; reasons sale "01", return "02", transfer "03" and "04" marked
// IS_INVOICE_CL_N_AG.
#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "DateTime.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "OutInvoiceDocument.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <memory>

class OutInvoiceTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base comes first because path() and db(), used below, belong to its database.
        DbTest::SetUp();
        UsePrivateProgramFolder();
        // Emptied so that settings kept in these sections by an earlier test do not reach this
        // one.
        GetAppIniFile()->EraseSection(QStringLiteral("common"));
        GetAppIniFile()->EraseSection(QStringLiteral("TOutInvoiceForm"));
        // Saved before the next line replaces them; the other way round, TearDown would restore
        // the Russian settings.
        FSaved = GetFormatSettings();
        SetProcessFormatSettings(RussianFormatSettings());
        FPort = std::make_shared<TRecordingUiPort>();
        // SetUiPort hands back the port it replaces, and TearDown puts that one back.
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        // Dates count in days, so 0.5 sets the clock to noon. Today() returns midnight of the same
        // day.
        dt::SetNowForTests(dt::EncodeDate(2024, 3, 10) + 0.5);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
        S1 = Id("insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
        M1 = Id("insert into orgs (name) values ('Менеджер 1') returning id");
        M2 = Id("insert into orgs (name) values ('Менеджер 2') returning id");
        B1 = Id("insert into orgs (name, id_manager, pay_period_s, pay_period_w) values ('Покупатель 1', :m, 30, 45) returning id",
                {M1});
        // Buyer and account refer to each other, so the buyer is inserted without a default
        // account and gets it by the update below, once A1 exists.
        A1 = Id("insert into orgs_accounts (id_orgs, account, comments) values (:o, '40702810000000000001', 'Основной') returning id",
                {B1});
        A2 = Id("insert into orgs_accounts (id_orgs, account) values (:o, '40702810000000000002') returning id", {B1});
        Exec("update orgs set id_account_default = :a where id = :o", {A1, B1});
        // The contract names A2 while the buyer's default is A1, so a test can tell which of the
        // two supplied the account.
        K12 = Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs, comments, id_orgs_accounts) "
                 "values (12, '2024-01-15', :o, 'опт', :a) returning id",
                 {B1, A2});
        C1 = Id("insert into orgs (name, id_manager) values ('Грузополучатель 1', :m) returning id", {M2});
        B2 = Id("insert into orgs (name) values ('Покупатель 2') returning id");
        FDM->RefLookups().Orgs.SetOrgAdvVal(B2, QStringLiteral("FilterShippingBlocked"), QStringLiteral("1"));
        R01 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id");
        R02 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('02', 'Возврат', 2, 1) returning id");
        R03 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('03', 'Перемещение', 1, 1) returning id");
        // Same invoice_type as the sale R01; only the extra flag sets it apart.
        R04 = Id("insert into doc_reasons (code, name, invoice_type, is_out, is_invoice_cl_n_ag) "
                 "values ('04', 'Агент', 0, 1, 1) returning id");
        G1 = Id("insert into goods (code, name, nds) values ('G1', 'Товар 1', 10) returning id");
        G2 = Id("insert into goods (code, name, nds) values ('G2', 'Товар 2', 20) returning id");
        const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                             "values (1, '2024-03-01', :s, :r, 1) returning id",
                             {S1, R01});
        // The arguments after the goods are quantity, purchase price, selling price and VAT rate.
        // L2 is thus bought at 20.00 and sells at 25.00 with 20 %.
        L1 = Lot(in, G1, 10, 10, 12, 10);
        L2 = Lot(in, G2, 5, 20, 25, 20);
        // Called once both lots are in, since it works on the whole incoming invoice. A test that
        // adds a lot of its own makes a new incoming invoice and calls this again.
        FDM->Stock().SetGoodsBalances(in, true);
    }
    void TearDown() override
    {
        // The document holds a bare pointer to the data module, so it has to go first.
        doc.reset();
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        SetProcessFormatSettings(FSaved);
        // SetUp does not touch the rounding mode; it is reset here so that a mode chosen during a
        // test does not reach the next one.
        setDefaultRoundMode(0);
        dt::SetNowForTests(0);
        DbTest::TearDown();
    }

    // A received lot: the incoming row with its card.
    qint64 Lot(qint64 invoice, qint64 goods, qint64 qty, double price, double priceOut, int nds)
    {
        // Card and incoming row point at each other: the card is inserted first, the row takes its
        // ID, and the update below closes the circle. A parameter used twice in the SQL needs its
        // value twice in the list, as with goods here and nds below.
        const qint64 card = Id("insert into cards (id_goods, seria) values (:g, 'S-' || :g) returning id", {goods, goods});
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                              "price_out, nds, nds_out) values (:i, :g, :c, :q, 1, :p, :po, :n, :n) returning id",
                              {invoice, goods, card, qty, price, priceOut, nds, nds});
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, card});
        return row;
    }

    OutInvoiceDocument &Doc()
    {
        // Created on first use, so a test can change settings before the document exists. Later
        // calls return the same document until TearDown.
        if (!doc) {
            doc = std::make_unique<OutInvoiceDocument>(FDM.get());
            // Tests run without administrator rights unless they replace this function.
            doc->IsAdmin = [] { return false; };
        }
        return *doc;
    }
    static DateTime Today() { return dt::EncodeDate(2024, 3, 10); }
    // Writes to the "common" section only; settings of other sections go through FDM->Ini()
    // directly.
    void Setting(const char *key, const QString &value)
    {
        FDM->Ini()->WriteString(QStringLiteral("common"), QString::fromLatin1(key), value);
    }

    Variant Exec(const char *sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(QString::fromUtf8(sql), params, db()); }
    // Works for an insert with "returning id", whose value Exec passes back.
    qint64 Id(const char *sql, const fb::VarArr &params = {}) { return Exec(sql, params).toInt64(); }
    Variant Value(const char *sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(QString::fromUtf8(sql), params, db()); }
    // "Header|Text" of the alerts of one kind, in order.
    QStringList Alerts(TMsgDlgType type) const
    {
        QStringList r;
        // Only PrepareHint records count as alerts; other records of the port are passed over.
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
    // Whether an alert of the kind showed the text (whatever its header).
    bool Shown(TMsgDlgType type, const QString &text) const
    {
        // The separator is part of the comparison, so the whole text has to match and not just its
        // ending.
        for (const QString &a : Alerts(type))
            if (a.endsWith(QLatin1Char('|') + text))
                return true;
        return false;
    }
    // Follows the cursor: after AddRow, Last or a sort, the same name may read another row.
    Field *F(const char *name) { return Doc().TaThis.FieldByName(QString::fromLatin1(name)); }

    qint64 S1 = 0, M1 = 0, M2 = 0, B1 = 0, B2 = 0, C1 = 0, A1 = 0, A2 = 0, K12 = 0;
    qint64 R01 = 0, R02 = 0, R03 = 0, R04 = 0, G1 = 0, G2 = 0, L1 = 0, L2 = 0;
    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TDM> FDM;
    // Declared after FDM, so it is destroyed before it even when TearDown has not reset it.
    std::unique_ptr<OutInvoiceDocument> doc;
    FormatSettings FSaved;
};
