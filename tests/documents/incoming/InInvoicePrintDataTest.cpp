// The variables and rows every printed form of an incoming invoice receives, on a saved invoice.
#include "InInvoiceFixture.h"
#include "InInvoicePrintData.h"
#include "MemDataSet.h"
#include "MoneyText.h"

#include <gtest/gtest.h>

// Fills the database with a supplier, its bank account, two goods rows and two additional fields,
// then checks what a printed form gets from that one invoice. Vars() turns the name and value
// pairs of InInvoicePrintVariables into a map, checking on the way that names do not repeat, and
// the test reads the map by name. The inserts come before OpenInvoice, since the variables are
// taken from the opened document and its database. Rows travel separately: InInvoiceCopyPrintRows
// copies them into a MemDataSet that must hold as many records as the document.
class incoming_PrintData : public InInvoiceTest
{
protected:
    std::map<QString, Variant> Vars()
    {
        std::map<QString, Variant> m;
        for (const auto &[name, value] : InInvoicePrintVariables(Doc(), db())) {
            // A name already in the map fails the check, because its count is then 1 against an
            // expected 0. VARID_STORAGE is let through by comparing the count with itself, so this
            // one name may come more than once, and the assignment below keeps its last value.
            EXPECT_EQ(m.count(name), name == QLatin1String("VARID_STORAGE") ? m.count(name) : 0u) << name.toStdString();
            m[name] = value;
        }
        return m;
    }
};

TEST_F(incoming_PrintData, SavedInvoiceGivesDocumentPartyAndFieldVariables)
{
    const qint64 city = Id("insert into cities (name) values ('Тверь') returning id");
    const qint64 bank = Id("insert into banks (name, bik, inn, corr_account, id_cities, kpp) values "
                           "('Банк', '044525225', '7707083893', '30101810400000000225', :c, '773601001') returning id",
                           {city});
    const qint64 account = Id("insert into orgs_accounts (id_orgs, account, id_banks) values (:o, '40702810000000000001', :b) returning id",
                              {P1, bank});
    // The account row needs the supplier's ID and the supplier needs the account's ID, so the link
    // to the default account is set by an update once both exist. The VARDEFAULT_..._ORG checks
    // below depend on it.
    Exec("update orgs set inn = '6901000001', id_account_default = :a where id = :o", {account, P1});
    const qint64 text = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Рейс', 0, 1) returning id");
    const qint64 flag = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Транзит', 1, 1) returning id");
    const qint64 inv = Invoice(17);
    Row(inv, G1, 2, 100, 10, Lot(G1));
    Row(inv, G2, 3, 50, 20, Lot(G2));
    Exec("insert into in_invoices_adv_values (id_in_invoices, id_in_invoices_adv_names, fvalue) values (:i, :n, 'O''Brien')", {inv, text});
    Exec("insert into in_invoices_adv_values (id_in_invoices, id_in_invoices_adv_names, fvalue) values (:i, :n, '1')", {inv, flag});
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    Doc().ShowSummary();

    const auto v = Vars();
    EXPECT_EQ(v.at(QStringLiteral("VARNUMBER_DOC")).toString(), QStringLiteral("17"));
    EXPECT_EQ(v.at(QStringLiteral("VARID")).toInt64(), inv);
    EXPECT_EQ(v.at(QStringLiteral("VARISPRIHOD")).toInt64(), 1);
    EXPECT_EQ(v.at(QStringLiteral("VARNAME_ORG")).toString(), QStringLiteral("Поставщик 1"));
    EXPECT_EQ(v.at(QStringLiteral("VARINN_ORG")).toString(), QStringLiteral("6901000001"));
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_ACCOUNT_ORG")).toString(), QStringLiteral("40702810000000000001"));
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_BIK_BANK_ORG")).toString(), QStringLiteral("044525225"));
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_NAME_CITY_ORG")).toString(), QStringLiteral("Тверь"));
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_ID_BANK_ORG")).toInt64(), bank);
    EXPECT_EQ(v.at(QStringLiteral("VARNAME_STORAGE")).toString(), QStringLiteral("Склад 1"));
    EXPECT_EQ(v.at(QStringLiteral("VARNAME_DOC_REASON")).toString(), QStringLiteral("Закупка"));
    const Currency total = Doc().ThSummary.GetSummarySup(-1, -1);
    // A nonzero total keeps the comparison of the words from passing on two equal texts for an
    // empty sum.
    EXPECT_NE(total, Currency());
    // the form's words: the kopecks in digits, one blank between words
    const QString words = v.at(QStringLiteral("VARSUMMARY_INVOICE_IN_WORDS")).toString();
    EXPECT_EQ(words, MoneyText(total.toDouble(), false, true, true).simplified());
    EXPECT_TRUE(words.contains(QStringLiteral(" коп"))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("  "))) << words.toStdString();
    // A text field arrives as a quoted literal with the inner quote doubled: the stored O'Brien
    // becomes 'O''Brien', outer quotes included. The flag field, stored as the text 1, is read as
    // a boolean instead.
    EXPECT_EQ(v.at(QStringLiteral("VARAdvInfo_") + QString::number(text)).toString(), QStringLiteral("'O''Brien'"));
    EXPECT_TRUE(v.at(QStringLiteral("VARAdvInfo_") + QString::number(flag)).toBool());
    // The storage has no default account: empty strings and zero IDs.
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_ACCOUNT_STORAGE")).toString(), QString());
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_BIK_BANK_STORAGE")).toString(), QString());
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_ID_BANK_STORAGE")).toInt64(), 0);
    EXPECT_EQ(v.at(QStringLiteral("VARDEFAULT_ID_ACCOUNT_STORAGE")).toInt64(), 0);
    // No consignor: an empty block under ORG2, its account under its own name.
    EXPECT_EQ(v.at(QStringLiteral("VARID_ORG2")).toInt64(), 0);
    EXPECT_EQ(v.count(QStringLiteral("VARACCOUNT_DEFAULT_ORG2")), 1u);

    MemDataSet print;
    InInvoiceCopyPrintRows(Doc(), print);
    EXPECT_EQ(print.RecordCount(), Doc().TaThis.RecordCount());
    EXPECT_EQ(print.RecordCount(), 2);
}
