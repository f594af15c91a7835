// The import window's row commands over an entry of the register: totals under a filter, the
// literal column filter, the retail price warning, the blank-row colour, the scanner's three
// lengths, duplicating a row, clearing codes, and the marks of a row (refusing, accepting twice,
// scanning an unknown code).
#include "ExchangeFixture.h"
#include "ImpInvMarks.h"
#include "ImportInvoice.h"
#include "ImportInvoiceCommands.h"
#include "ImportRegister.h"

#include <gtest/gtest.h>

namespace {

class exchange_import_rows : public ExchangeTest
{
protected:
    // Three rows: "Аспирин" (price 10 × 2, retail 15), "О'Кей" (price 5 × 4, retail 7, marks M1
    // with an SGTIN and M2 bare) and "Бинт" (price 3 × 1, retail 2); ten marks on the third row.
    qint64 Entry()
    {
        ImportRegisterEntry e;
        e.Header = {{"ID_ORGS", Variant(P1)}, {"NUMBER_DOC", "И-1"}, {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))}};
        auto row = [](const char *name, double price, double q, double out, double capacity) {
            ImportRegisterRow r;
            r.Values = {{"NAME", QString::fromUtf8(name)},
                        {"PRICE", Variant(Currency::fromDouble(price))},
                        {"PRICE_WO_NDS", Variant(Currency::fromDouble(price / 2))},
                        {"QUANTITY", q},
                        {"SUMMARY", Variant(Currency::fromDouble(price * q))},
                        {"SUMMARY_WO_NDS", Variant(Currency::fromDouble(price * q / 2))},
                        {"PRICE_OUT", Variant(Currency::fromDouble(out))},
                        {"CAPACITY", capacity}};
            return r;
        };
        ImportRegisterRow r1 = row("Аспирин", 10, 2, 15, 0.5);
        ImportRegisterRow r2 = row("О'Кей", 5, 4, 7, 0);
        r2.Marks = {{M1, "04600000000001AAA", "", false}, {M2, "", "", false}};
        ImportRegisterRow r3 = row("Бинт", 3, 1, 2, 0);
        for (int i = 0; i < 10; ++i)
            r3.Marks.push_back({QStringLiteral("MARK-%1").arg(i), "", "", false});
        e.Rows = {r1, r2, r3};
        return InsertImportInvoice(db(), e);
    }
    const QString M1 = QString(150, QLatin1Char('A'));
    const QString M2 = QString(151, QLatin1Char('B'));
};

TEST_F(exchange_import_rows, TotalsFilterAndRetailPrices)
{
    TImportInvoice imp(FDM.get());
    imp.ImportInvoiceFromJournal(Entry());
    TImportTotals all = ImportTotals(imp.Table);
    EXPECT_EQ(all.Price.raw(), Currency::fromDouble(43).raw());
    EXPECT_EQ(all.PriceWoNds.raw(), Currency::fromDouble(21.5).raw());
    EXPECT_EQ(all.Summary.raw(), Currency::fromDouble(43).raw());
    EXPECT_EQ(all.SummaryWoNds.raw(), Currency::fromDouble(21.5).raw());
    EXPECT_DOUBLE_EQ(all.Volume, 1.0);
    EXPECT_EQ(CheckOutPrices(imp.Table), 3);
    EXPECT_EQ(Alerts(mtInformation).last(), "|Внимание: есть строки с ценами розницы!\rКоличество позиций: 3");

    const std::vector<std::pair<QString, QString>> columns = {{"Товар|Наименование", "NAME"}, {"Цена", "PRICE"}};
    const QString field = GetFieldByTitle(columns, QStringLiteral("товар|наименование"));
    EXPECT_EQ(field, QStringLiteral("NAME"));
    EXPECT_EQ(ColumnFilterValues(imp.Table, field), QStringList({"", "АСПИРИН", "БИНТ", "О'КЕЙ"}));
    // A value with a quote is matched literally; the totals see the visible row only.
    SetColumnFilter(imp.Table, field, QStringLiteral("о'кей"));
    EXPECT_EQ(imp.Table.RecordCount(), 1);
    EXPECT_EQ(ImportTotals(imp.Table).Summary.raw(), Currency::fromDouble(20).raw());
    SetColumnFilter(imp.Table, field, QStringLiteral("' or 'a'='a"));
    EXPECT_EQ(imp.Table.RecordCount(), 0);
    SetColumnFilter(imp.Table, QString(), QStringLiteral("x"));
    EXPECT_EQ(imp.Table.RecordCount(), 3);
}

TEST_F(exchange_import_rows, ScannerBarcodesMarksAndCodes)
{
    Exec("update goods set barcode = '4600000000013' where id = :g", {G1});
    TImportInvoice imp(FDM.get());
    imp.ImportInvoiceFromJournal(Entry());
    MemDataSet &t = imp.Table;
    t.First();
    EXPECT_TRUE(ColorBlankCell(t, QStringLiteral("PRICE")));
    QString code = QStringLiteral("4600000000013");
    ImportScannerEvent(imp, code);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(t.FieldByName("ID_GOODS")->AsLargeInt(), G1);
    EXPECT_EQ(t.FieldByName("ID_PRODUCERS")->AsLargeInt(), PR1);
    EXPECT_EQ(Alerts(mtInformation).last(), "|Штрихкод найден в справочнике товаров");
    // The barcode went back to the register row.
    EXPECT_EQ(Value("select barcode from import_invoices_rows where id = :id", {t.FieldByName("ID_IMPORT_INVOICES_ROWS")->Value()}).toString(),
              QStringLiteral("4600000000013"));
    EXPECT_FALSE(ColorBlankCell(t, QStringLiteral("PRICE")));
    EXPECT_FALSE(ColorBlankCell(t, QStringLiteral("NAME_PRODUCER")));
    EXPECT_TRUE(ColorBlankCell(t, QStringLiteral("NAME_CERTIFICATE")));

    const int alerts = int(FPort->Records(UiRecord::PrepareHint).size());
    code = QString(14, QLatin1Char('1'));
    ImportScannerEvent(imp, code);
    EXPECT_EQ(code.size(), 14);
    EXPECT_EQ(int(FPort->Records(UiRecord::PrepareHint).size()), alerts);

    // A mark whose line carries an SGTIN part does not match; a bare one does.
    code = M1;
    ImportScannerEvent(imp, code);
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("Марка не найдена в накладной: \r\n") + M1));
    code = M2;
    ImportScannerEvent(imp, code);
    EXPECT_EQ(Alerts(mtInformation).last(), "|Марка найдена!");
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), QStringLiteral("О'Кей"));

    // Clearing producers' codes leaves the goods codes.
    t.First();
    ClearImportCodes(imp, 2);
    t.First();
    EXPECT_EQ(t.FieldByName("ID_GOODS")->AsLargeInt(), G1);
    EXPECT_TRUE(t.FieldByName("ID_PRODUCERS")->IsNull());
    ClearImportCodes(imp, 0);
    t.First();
    EXPECT_TRUE(t.FieldByName("ID_GOODS")->IsNull());
    EXPECT_EQ(Alerts(mtCustom).last(), "|Очистка кодов окончена");

    // A duplicated row writes back to the same register row.
    const Variant registerRow = t.FieldByName("ID_IMPORT_INVOICES_ROWS")->Value();
    DuplicateImportRow(imp);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_TRUE(VarSameValue(t.FieldByName("ID_IMPORT_INVOICES_ROWS")->Value(), registerRow));
    t.Edit();
    t.FieldByName("QUANTITY_REFUSED")->SetAsFloat(1);
    t.Post();
    EXPECT_EQ(Value("select quantity_refused from import_invoices_rows where id = :id", {registerRow}).toDouble(), 1.0);
}

TEST_F(exchange_import_rows, MarksOfARowRefusedAcceptedTwiceAndScanned)
{
    TImportInvoice imp(FDM.get());
    imp.ImportInvoiceFromJournal(Entry());
    imp.Table.Last();
    const qint64 row = imp.Table.FieldByName("ID_IMPORT_INVOICES_ROWS")->AsLargeInt();
    TImpInvMarks marks(FDM.get());
    marks.SetIDInvoiceROW(row);
    ASSERT_EQ(marks.List.RecordCount(), 10);
    marks.List.Next();
    marks.List.Next();
    EXPECT_FALSE(marks.Scan(QStringLiteral("MARK-99")));
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Штрихкода нет в списке!"));
    EXPECT_EQ(marks.List.RecNo(), 3);
    EXPECT_TRUE(marks.Scan(QStringLiteral("MARK-7")));
    EXPECT_EQ(marks.List.FieldByName("barcode")->AsString(), QStringLiteral("MARK-7"));

    marks.SetAll(true);
    EXPECT_EQ(marks.ChangeCNT(), 10);
    imp.Table.First(); // the dialog finds the row itself
    EXPECT_EQ(marks.Accept(&imp), 10);
    EXPECT_EQ(imp.Table.FieldByName("QUANTITY_REFUSED")->AsFloat(), 10.0);
    EXPECT_TRUE(imp.Table.FieldByName("MARKS_BARCODES")->IsNull());
    EXPECT_EQ(Value("select quantity_refused from import_invoices_rows where id = :id", {row}).toDouble(), 10.0);
    const auto logs = [&] {
        return Value("select count(*) from import_invoices_marks_logs l join import_invoices_marks m on m.id = l.old_id "
                     "where m.id_import_invoices_rows = :r",
                     {row})
            .toInt();
    };
    EXPECT_EQ(logs(), 10);
    EXPECT_EQ(marks.Accept(&imp), 10);
    EXPECT_EQ(logs(), 10);
    // Toggling one back rebuilds the marks text with it.
    marks.Toggle();
    EXPECT_EQ(marks.Accept(&imp), 9);
    EXPECT_EQ(imp.Table.FieldByName("MARKS_BARCODES")->AsString(), QStringLiteral("MARK-0"));
    EXPECT_EQ(logs(), 11);
}

} // namespace
