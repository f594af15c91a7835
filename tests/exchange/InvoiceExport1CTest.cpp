// The invoice export for 1C: the 44-field FoxPro table, its arithmetic, its name and the header.
#include "InvoiceExportFixture.h"

#include "DbfTable.h"
#include "ExportNaklTo1C.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Exports one invoice to a DBF table and a text header in the target directory, then reads both
// back and compares them with literal values. Cells are compared as text through OneCCell, which
// looks the field up in upper case, shows NULL as a marker and turns commas into points. That
// replacement touches text fields too, so an expected value must not contain a comma. Changes to
// the invoice are made in the database before Export, which builds a new exporter for each call.
QString OneCCell(MemDataSet &t, const char *name)
{
    const Field *f = t.FieldByName(QString::fromLatin1(name).toUpper());
    // Numbers with a point, whatever the formats' separator.
    return f->IsNull() ? QStringLiteral("<null>") : f->AsString().replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

class InvoiceExport1CTest : public InvoiceExportTest
{
protected:
    // Exports the invoice for 1C into Target (zip off) and returns the table's file.
    QString Export(bool numberAsName)
    {
        TExportNaklTo1C m(FDM.get());
        m.SetCurrentInvoice(false, Out);
        m.UseZip = false;
        m.UseNumberAsFilename = numberAsName;
        m.OutputVariant = eoDir;
        m.Dir = Target;
        m.DoExport();
        // The path is assembled here and not asked of the exporter. 57 is the document number that
        // the first test stores, so passing true is only right after that update.
        return Target + QLatin1Char('/') + (numberAsName ? QStringLiteral("57.dbf") : QStringLiteral("naklad.dbf"));
    }
};

TEST_F(InvoiceExport1CTest, exchange_OneCTableArithmeticNamesAndWidths)
{
    // Four decimals are chosen so that rounding to the three of prodcost shows.
    Exec("update cards set price_first = 1.0015 where id = (select id_cards from in_invoices_rows where id = :r)", {L2});
    Exec("update out_invoices set number_doc = 57 where id = :i", {Out});
    const QString file = Export(true);
    // The whole directory is compared, so an extra file, such as an archive, fails the test as
    // well.
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("57.dbf"), QStringLiteral("header.txt")}));

    MemDataSet t;
    DbfTable::ReadFile(file, t);
    ASSERT_EQ(t.RecordCount(), 3);
    // The amounts follow from price and quantity. In the first row 100 plus 10 percent is 110, 110
    // × 25 gives summa 2750, and the tax is (110 − 100) × 25 = 250. At rate 0 in the third row
    // both prices are 50, the tax is 0 and summa is 50 × 3 = 150.
    struct Case { const char *prodcost, *wondcost, *cost, *procnds, *nds, *summa, *kol; } cases[] = {
        {"1.102", "100", "110", "10", "250", "2750", "25"},   // 1.0015 × 1.1 = 1.10165 → 1.1016 → 1.102
        {"1.102", "100", "110", "10", "20", "220", "2"},
        {"1.002", "50", "50", "0", "0", "150", "3"},           // 1.0015 at rate 0, half to even
    };
    int i = 0;
    // i advances with the record, so the order of the table's rows is checked too. The count
    // asserted above keeps the index inside cases.
    for (t.First(); !t.Eof(); t.Next(), ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        EXPECT_EQ(OneCCell(t, "prodcost"), QString::fromLatin1(c.prodcost));
        EXPECT_EQ(OneCCell(t, "wondcost"), QString::fromLatin1(c.wondcost));
        EXPECT_EQ(OneCCell(t, "cost"), QString::fromLatin1(c.cost));
        EXPECT_EQ(OneCCell(t, "procnds"), QString::fromLatin1(c.procnds));
        EXPECT_EQ(OneCCell(t, "nds"), QString::fromLatin1(c.nds));
        EXPECT_EQ(OneCCell(t, "summa"), QString::fromLatin1(c.summa));
        EXPECT_EQ(OneCCell(t, "kol"), QString::fromLatin1(c.kol));
        EXPECT_EQ(OneCCell(t, "pricereg"), QStringLiteral("<null>"));
        EXPECT_EQ(OneCCell(t, "pricereg1"), QStringLiteral("<null>"));
        EXPECT_EQ(OneCCell(t, "nomerdoc"), QStringLiteral("57"));
        EXPECT_EQ(OneCCell(t, "agentcode"), QStringLiteral("B-15"));
        EXPECT_EQ(OneCCell(t, "agent2name"), QStringLiteral("Аптека 3"));
        EXPECT_EQ(OneCCell(t, "agentid"), QStringLiteral("15"));
        EXPECT_EQ(OneCCell(t, "storage_nm"), QStringLiteral("Склад 1"));
        EXPECT_EQ(OneCCell(t, "id_doc"), QStringLiteral("А-7"));
    }
    t.First();
    EXPECT_EQ(OneCCell(t, "advprices"), QStringLiteral("12.50;13.00") /* "#.00##" in the formats' separator */);
    // The same 1.0015 without the tax: 1.002 here against 1.102 in prodcost of this row.
    EXPECT_EQ(OneCCell(t, "prodcost1"), QStringLiteral("1.002"));
    EXPECT_EQ(OneCCell(t, "gnvls"), QStringLiteral("1"));

    // Names, types and widths as a 1C loader sees them.
    const QString fields = DbfReadFieldNames(file, "cp1251");
    // Only the first line of the result lists the fields, parted by spaces, each as
    // name:type:width. The positions used below count from 0.
    const QStringList list = fields.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
    ASSERT_EQ(list.size(), 44) << fields.toStdString();
    EXPECT_EQ(list.first(), QStringLiteral("nomerdoc:C:12"));
    EXPECT_EQ(list.at(1), QStringLiteral("datadoc:D:8"));
    EXPECT_EQ(list.at(3), QStringLiteral("name:C:200"));
    EXPECT_EQ(list.at(41), QStringLiteral("storage_nm:C:100"));
    EXPECT_EQ(list.last(), QStringLiteral("advprices:C:100"));

    // The header: 15 lines without the additional texts.
    const QStringList header = FileLines(Target + QStringLiteral("/header.txt"));
    EXPECT_EQ(header.size(), 15);
    // An empty filter result means that no header line contains the key of the additional texts.
    EXPECT_EQ(header.filter(QStringLiteral("ДОП=")), QStringList());
}

TEST_F(InvoiceExport1CTest, exchange_OneCNameAndTaxInvoiceLine)
{
    // The tax invoice number adds one line at the end of the header, 16 in place of 15.
    Exec("update out_invoices set number_fact = 9 where id = :i", {Out});
    Export(false);
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("header.txt"), QStringLiteral("naklad.dbf")}));
    const QStringList header = FileLines(Target + QStringLiteral("/header.txt"));
    EXPECT_EQ(header.size(), 16);
    EXPECT_EQ(header.last(), QStringLiteral("СЧЕТ-ФАКТУРА=9"));
    // The 1C settings section keeps the organisation's keys but no format.
    TMyDBIniFile *ini = FDM->Ini();
    // The key ends in 15, the same number the table carries as agentid. Dir was given without a
    // closing slash and is stored with one.
    EXPECT_EQ(ini->ReadString(QStringLiteral("TExportNaklTo1CForm"), QStringLiteral("DIR15"), QString()), Target + QLatin1Char('/'));
    // Getting the default "-" back shows that no format was stored under this key.
    EXPECT_EQ(ini->ReadString(QStringLiteral("TExportNaklTo1CForm"), QStringLiteral("filetype15"), QStringLiteral("-")),
              QStringLiteral("-"));
}
