// Barcode lists: the line parser, spreading a read list over the sheet (rooms, new rows,
// unidentified barcodes, clearing, a failure that changes nothing) and the export file.
#include "CountingFixture.h"
#include "ThrowsWithText.h"
#include "InventoryBarcodes.h"

#include "Exceptions.h"

#include <QTemporaryDir>

// Adds nothing to CountingTest; it gives these tests a suite name of their own.
class stock_CountingBarcodes : public CountingTest
{
};

TEST_F(stock_CountingBarcodes, LinesAddUpPerBarcode)
{
    BarcodeListFormat f;
    struct Case { const char *buffer; const char *barcode; const char *amount; };
    // Each buffer must come down to one barcode. Repeated lines add up, 2 + 3 = 5. The last column
    // is the amount, and a middle one is skipped. A lone barcode counts as 1 and loses its blanks.
    // Fourteen digits with a leading zero become thirteen. A tab separates like a semicolon, a
    // comma works as the decimal point, and "1 1/2" is read as a mixed number.
    const Case cases[] = {
        {"A;2\nA;3\n", "A", "5"},      {"A;name;2", "A", "2"},     {"  A  ", "A", "1"},
        {"04600000000017;1", "4600000000017", "1"}, {"B\t1,5", "B", "1.5"}, {"C;1 1/2", "C", "1 (1/2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buffer);
        const ReadBarcodeList list = ReadBarcodeBuffer(QString::fromLatin1(c.buffer), f, QStringLiteral("f.txt"));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.begin()->first, QString::fromLatin1(c.barcode));
        TRational a = list.begin()->second.Amount;
        EXPECT_EQ(RationalToString(a, true), QString::fromUtf8(c.amount));
    }
    // With this flag the whole line is the barcode, so "A;5" is the key and its two lines count 2
    // instead of adding up to 10.
    f.CheckNoAmount = true;
    EXPECT_TRUE(ReadBarcodeBuffer(QStringLiteral("A;5\nA;5\n"), f, QString()).at(QStringLiteral("A;5")).Amount == RationalInit(2));
    f.CheckNoAmount = false;
    try {
        ReadBarcodeBuffer(QStringLiteral("A;1\nB;много\n"), f, QStringLiteral("list.txt"));
        FAIL() << "no error";
    } catch (const Exception &e) {
        // Lines are numbered from 1, and the text names the file and the offending value.
        EXPECT_EQ(e.message(), QStringLiteral("Файл \"list.txt\", строка 2: 'много' не является количеством"));
    }
}

TEST_F(stock_CountingBarcodes, SpreadingFillsRoomsThenAddsARow)
{
    // The register price of 77 differs from the 10 of the sheet's rows, so the price of an added
    // row shows where it was taken from.
    exec(QStringLiteral("update or insert into goods_registries (id_goods, id_storage, price_current) values (:g, :s, 77) "
                        "matching (id_goods, id_storage)"),
         {Variant(G1), Variant(S)});
    // Rows with book balances 1 and 2 share the barcode and are not counted yet. The amount of 4
    // fills them with 1 and 2, and the remaining 1 needs a new row.
    const qint64 a = row(1, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    const qint64 b = row(2, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    const qint64 other = row(2, 1, 1, 1, 10, QStringLiteral("4600000000024"));
    open();
    TInventoryBarcodes lists(dm.get(), sheet.get());
    ReadBarcodeList list = ReadBarcodeBuffer(QStringLiteral("4600000000017;4\n4699999999999;2\n"), BarcodeListFormat(), QString());
    const std::vector<UnidentifiedBarcode> unknown = lists.ApplyReadBarcodes(list, false);
    EXPECT_EQ(counted(a), QStringLiteral("1/1"));
    EXPECT_EQ(counted(b), QStringLiteral("2/1"));
    EXPECT_EQ(counted(other), QStringLiteral("1/1"));
    // The id condition leaves out the two rows made above, so the query finds the added row; three
    // values are the three columns of that one row.
    const fb::VarArr added = uib::UIBQueryValuesDB(
        QStringLiteral("select balance_real, price, id_goods from inventories_rows where barcode = '4600000000017' and id > :b"), {Variant(b)}, db());
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].toInt64(), 1);
    EXPECT_EQ(added[1].toDouble(), 77);
    EXPECT_EQ(added[2].toInt64(), G1);
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].Barcode, QStringLiteral("4699999999999"));

    // Given a goods, the unidentified barcode becomes a row too.
    std::vector<UnidentifiedBarcode> chosen = unknown;
    // The list returned for unknown barcodes keeps its amounts, so a goods and a price are enough
    // to save it, and the count of 2 comes from the file.
    chosen[0].IDGoods = G1;
    chosen[0].Price = lists.GoodsPrice(G1, false);
    EXPECT_EQ(lists.SaveUnidentified(chosen), 1);
    EXPECT_EQ(value(QStringLiteral("select balance_real from inventories_rows where barcode = '4699999999999'")).toInt64(), 2);

    // With clearing, rows not in the file end at 0.
    list = ReadBarcodeBuffer(QStringLiteral("4600000000017;1\n"), BarcodeListFormat(), QString());
    // The single pack goes to the first row with room; the second row shares the barcode but ends
    // at 0, like the row that is not in the file.
    lists.ApplyReadBarcodes(list, true);
    EXPECT_EQ(counted(other), QStringLiteral("0/1"));
    EXPECT_EQ(counted(a), QStringLiteral("1/1"));
    EXPECT_EQ(counted(b), QStringLiteral("0/1"));
}

TEST_F(stock_CountingBarcodes, AFailingSpreadingLeavesTheCountsAsBefore)
{
    const qint64 a = row(5, 1, 3, 1, 10, QStringLiteral("4600000000017"));
    const qint64 other = row(2, 1, 1, 1, 10, QStringLiteral("4600000000024"));
    open();
    TInventoryBarcodes lists(dm.get(), sheet.get());
    // The hook throws before a row is written, so the spreading breaks off inside the operation
    // that also clears the counts.
    lists.BeforeRowWrite = [] { throw Exception(QStringLiteral("сбой")); };
    ReadBarcodeList list = ReadBarcodeBuffer(QStringLiteral("4600000000017;1\n"), BarcodeListFormat(), QString());
    EXPECT_TRUE(ThrowsWithText([&] { lists.ApplyReadBarcodes(list, true); }, QStringLiteral("сбой")));
    EXPECT_EQ(counted(a), QStringLiteral("3/1"));
    // This barcode is not in the list, so clearing is the one step that could have changed its
    // count.
    EXPECT_EQ(counted(other), QStringLiteral("1/1")) << "the clearing went back with the spreading";
}

TEST_F(stock_CountingBarcodes, TheExportFileSumsBookBalancesPerBarcode)
{
    // The two rows with the barcode give 2 + 1/2, written as "2 (1/2)". The row without a barcode
    // is left out, so one record remains.
    row(2, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    row(1, 2, -1, 1, 10, QStringLiteral("4600000000017"));
    row(1, 1, -1, 1, 10);
    exec(QStringLiteral("update inventories_rows set name = 'Анальгин'"));
    open();
    TInventoryBarcodes lists(dm.get(), sheet.get());
    MemDataSet list;
    lists.BuildExportList(list);
    ASSERT_EQ(list.RecordCount(), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    // The separator is passed with blanks around it, yet the file has a bare semicolon.
    TInventoryBarcodes::WriteExportFile(file, TInventoryBarcodes::ExportText(list, QStringLiteral(" ; "), QStringLiteral(",")));
    QProcess iconv;
    // A separate program decodes the file, so the check covers the CP1251 bytes on disk and the
    // CRLF line end, and does not lean on the encoder under test.
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
    ASSERT_TRUE(iconv.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), QStringLiteral("4600000000017;Анальгин;2 (1/2)\r\n"));
    // A missing directory is not created; the system's own reason has to reach the caller.
    EXPECT_TRUE(ThrowsWithText([&] { TInventoryBarcodes::WriteExportFile(dir.filePath(QStringLiteral("no/such/dir/out.txt")), QByteArray("x")); }, QStringLiteral("No such file or directory")));
}
