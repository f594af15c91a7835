// Cash receipt orders: numbers and typed names as stored and read back, filling from an
// outgoing invoice, kept texts, the amount in words; the stored sums checked by isql.
#include "RetailFixture.h"

#include "IniFile.h"
#include "PrihOrd.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Adds nothing to the base fixture. It only groups the cash order tests under their own name.
class retail_prihord : public retail
{
};

TEST_F(retail_prihord, NumbersAndTypedNamesAreStoredAndComeBack)
{
    // A number made of digits fills both number columns, "12А" only the text one, and an empty
    // number neither. With a payer ID the typed name is not stored, and reading back gives the
    // organisation's name, "S".
    struct
    {
        QString number, payer;
        qint64 payerId;
        QString numberDoc, numberExt, nmOrg; // as stored; "null" for Null
    } cases[] = {
        {u""_s, u"Иванов И.И."_s, 0, u"null"_s, u"null"_s, u"Иванов И.И."_s},
        {u"12А"_s, u""_s, 0, u"null"_s, u"12А"_s, u"null"_s},
        {u"15"_s, u"ignored"_s, St, u"15"_s, u"15"_s, u"null"_s},
    };
    Currency total;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        TPrihOrd o;
        // ID 0 starts a new order, and Save returns the ID it was stored under.
        o.SetThisID(0);
        o.Date = Today();
        o.Number = c.number;
        o.AgentID = c.payerId;
        o.AgentText = c.payer;
        o.Summa = Currency::fromDouble(100.5);
        total += o.Summa;
        const qint64 id = o.Save(Today() + 0.5);
        ASSERT_NE(id, 0);
        // Null is turned into the word "null", which keeps it apart from an empty string in the
        // comparisons.
        const fb::VarArr r = dm()->QueryValues(u"select coalesce(number_doc, 'null'), coalesce(number_doc_ext, 'null'), "
                                               "coalesce(nm_org, 'null'), type_doc from in_payments where id = :id"_s,
                                               {Variant(id)});
        EXPECT_EQ(r[0].toString(), c.numberDoc);
        EXPECT_EQ(r[1].toString(), c.numberExt);
        EXPECT_EQ(r[2].toString(), c.nmOrg);
        EXPECT_EQ(r[3].toInt(), 1);
        // A second object is loaded by ID, so the values compared come from the database and not
        // from the order just saved.
        TPrihOrd back;
        back.SetThisID(id);
        EXPECT_EQ(back.Number, c.number);
        EXPECT_EQ(back.AgentID, c.payerId);
        EXPECT_EQ(back.AgentText, c.payerId ? u"S"_s : c.payer);
    }
    // A missing order clears the window.
    TPrihOrd none;
    // The sum is set first so that the zero expected below proves the failed load cleared it.
    none.Summa = Currency::fromInt(5);
    none.SetThisID(987654321);
    EXPECT_EQ(none.FThisID, 0);
    EXPECT_TRUE(none.Summa.isZero());

    // The path is taken while the fixture is still up. The desk goes before the data module, and
    // both are gone before isql opens the same database.
    const QString db = path();
    desk.reset();
    CloseDM();
    const QString out = testdb::Isql(db, u"set list on; select sum(summary) as total, count(*) as n from in_payments where type_doc = 1;"_s);
    // Three orders of 100.5 make 301.5, printed with four decimals. In list mode isql puts each
    // column name before its value, which the patterns rely on.
    EXPECT_TRUE(out.contains(QRegularExpression(u"TOTAL\\s+301\\.5000"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"N\\s+3\\b"_s))) << out.toStdString();
}

TEST_F(retail_prihord, FillingFromAnInvoiceKeepsATypedReason)
{
    // The same :s fills the storage and the organisation, which is why StorageID and AgentID are
    // both expected to be St.
    const qint64 inv = Exec(u"insert into out_invoices (date_doc, id_storage, id_orgs, number_doc, number_fact, name_org) "
                            "values (:d, :s, :s, 7, 8, 'доп') returning id"_s,
                            {Variant::fromDateTime(Today()), St})
                           .toInt64();
    // 2/1 units at a price of 50 give the 100 expected in Summa.
    Exec(u"insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price) "
         "values (:i, :l, :g, 2, 1, 50)"_s,
         {inv, L, G});
    Exec(u"update out_invoices set doc_status = 1 where id = :i"_s, {inv});
    // The two passes differ only in the reason. An empty one is replaced by text made from the
    // invoice, a typed one is kept, and the other fields are filled in both.
    for (const QString &typed : {u""_s, u"по договору"_s}) {
        SCOPED_TRACE(typed.toStdString());
        TPrihOrd o;
        o.Osnov = typed;
        o.FillFromOutInvoice(inv);
        EXPECT_EQ(o.StorageID, St);
        EXPECT_EQ(o.AgentID, St);
        EXPECT_EQ(o.DopAgent, u"доп"_s);
        EXPECT_EQ(o.Summa, Currency::fromInt(100));
        // The generated reason has two lines with a single \r between them, one for the invoice
        // number 7 and one for the invoice-facture number 8. The invoice is dated Today(), which
        // this fixture has to keep at 10.03.2024 for the text to match.
        EXPECT_EQ(o.Osnov, typed.isEmpty() ? u"Накладная N 7 от 10.03.2024\rСчет-фактура N 8 от 10.03.2024"_s : typed);
    }
    // The list of invoices holds it with its storage filter; an ID is written as a number.
    const QString sql = GetDocOutInvoicesStatement(true, true, St);
    // The ID stands in the statement itself, so only the two dates are passed as parameters.
    EXPECT_TRUE(sql.endsWith(u"and ID_Storage = "_s + QString::number(St)));
    MemDataSet list;
    // The interval starts and ends on the same day and still has to include the invoice of that
    // day.
    dm()->ReadQuery(&list, sql, {Variant::fromDateTime(Today()), Variant::fromDateTime(Today())});
    ASSERT_EQ(list.RecordCount(), 1);
    EXPECT_EQ(list.FieldByName(u"ROWS_COUNT"_s)->AsInteger(), 1);
}

TEST_F(retail_prihord, KeptTextsAndAmountInWords)
{
    // Declared before the ini file, so the directory is removed after the IniFile object is
    // destroyed.
    QTemporaryDir dir;
    IniFile ini(dir.filePath(u"local.ini"_s));
    TPrihOrd o;
    o.Section = u"TShowRosnSummaryForm"_s;
    o.KS = u"50"_s;
    o.Osnov = u"строка 1\r\nстрока 2"_s;
    o.SaveTexts(&ini);
    // An ini value takes one line, so the line break is stored as a marker and Restore turns it
    // back into \r\n.
    EXPECT_EQ(ini.ReadString(o.Section, u"osnov"_s, QString()), u"строка 1<ENTERSEPARATOR>строка 2"_s);
    TPrihOrd back;
    // Texts are kept by section, so the second order needs the same one to find them.
    back.Section = o.Section;
    back.Restore(&ini);
    EXPECT_EQ(back.KS, u"50"_s);
    EXPECT_EQ(back.Osnov, o.Osnov);

    const Currency v = Currency::fromDouble(1234.5);
    // Only the order's texts have been written to this file, so the options come back with their
    // defaults.
    TSummTextOptions plain = TSummTextOptions::Read(&ini); // defaults: point, kopecks in words
    const QString a = PrihOrdSummText(v, plain);
    EXPECT_TRUE(a.startsWith(u"Одна тысяча"_s)) << a.toStdString();
    EXPECT_TRUE(a.endsWith(u"."_s)) << a.toStdString();
    TSummTextOptions digits = plain;
    // With these options 1234.5 ends in "50 копеек" and has no closing point.
    digits.Digits = true;
    digits.Punct = false;
    const QString b = PrihOrdSummText(v, digits);
    EXPECT_TRUE(b.contains(u"50 копеек"_s)) << b.toStdString();
    EXPECT_FALSE(b.endsWith(u"."_s)) << b.toStdString();
    EXPECT_NE(a, b);
    // NullKop matters only for a whole sum: 1234 gives "00 копеек" with it and no mention of
    // kopecks without it.
    TSummTextOptions kop = digits;
    kop.NullKop = true;
    EXPECT_TRUE(PrihOrdSummText(Currency::fromInt(1234), kop).contains(u"00 копеек"_s))
        << PrihOrdSummText(Currency::fromInt(1234), kop).toStdString();
    EXPECT_FALSE(PrihOrdSummText(Currency::fromInt(1234), digits).contains(u"копе"_s))
        << PrihOrdSummText(Currency::fromInt(1234), digits).toStdString();
    // Digits and Punct both differ from their defaults here, so reading them back proves they were
    // written.
    digits.Write(&ini);
    TSummTextOptions r = TSummTextOptions::Read(&ini);
    EXPECT_TRUE(r.Digits);
    EXPECT_FALSE(r.Punct);
}
