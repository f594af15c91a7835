// The marks of one row: typed parts with their limits, clearing and deleting, scans of new
// and known marks, the barcode question and the users.
#include "CountingFixture.h"
#include "InventoryMarks.h"

class stock_CountingMarks : public CountingTest
{
};

TEST_F(stock_CountingMarks, TypedPartsAreLimitedAndMoveTheRow)
{
    // The mark's first 14 characters are this barcode with a leading zero, so mark and row belong
    // to the same goods.
    const qint64 r = row(3, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    const qint64 m = mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1);
    open();
    TInventoryRowMarks marks(dm.get(), sheet.get(), r);
    marks.Refresh(false, 0);
    ASSERT_EQ(marks.List.RecordCount(), 1);
    dm->Ini()->SetMDLPNoDivide(false);
    // False means the text is no quantity. "2" is one, so the next call returns true although the
    // part is cut to the booked 1/1 and the user is told.
    EXPECT_FALSE(marks.TypePart(QStringLiteral("x")));
    EXPECT_TRUE(marks.TypePart(QStringLiteral("2")));
    EXPECT_EQ(part(m), QStringLiteral("1/1"));
    EXPECT_EQ(counted(r), QStringLiteral("1/1"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Нельзя вводить больше 1 марки в позицию")));
    EXPECT_TRUE(marks.TypePart(QStringLiteral("1/2")));
    EXPECT_EQ(part(m), QStringLiteral("1/2"));
    EXPECT_EQ(counted(r), QStringLiteral("1/2"));
    dm->Ini()->SetMDLPNoDivide(true);
    // With division forbidden, the typed half clears the part instead of storing it. The row then
    // goes back to Null, uncounted, and not to zero.
    EXPECT_TRUE(marks.TypePart(QStringLiteral("1/2")));
    EXPECT_EQ(part(m), QStringLiteral("null"));
    EXPECT_EQ(counted(r), QStringLiteral("null"));
    // The loaded table must follow the database without a reload.
    EXPECT_TRUE(sheet->LocateRow(r));
    EXPECT_TRUE(sheet->Table.FieldByName(QStringLiteral("BALANCE_REAL"))->IsNull());

    marks.SetAllParts(true);
    EXPECT_EQ(part(m), QStringLiteral("1/1"));
    marks.SetAllParts(false);
    EXPECT_EQ(part(m), QStringLiteral("null"));
}

TEST_F(stock_CountingMarks, ScansInsertAndCountMarks)
{
    const qint64 r = row(3, 1, -1, 1, 10, QStringLiteral("4600000000017"));
    open();
    TInventoryRowMarks marks(dm.get(), sheet.get(), r);
    marks.Refresh(false, 0);
    // Scan takes the variable by reference and empties it, so it is filled again before each call.
    QString code = QStringLiteral("12345");
    marks.Scan(code);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_TRUE(alerts().contains(QStringLiteral("Слишком маленький код для марки!\r\nОтсканируйте товарную марку")));

    // The row has no marks yet: the first scan inserts this one and counts it, the second finds it
    // and leaves the count at 1.
    code = QStringLiteral("04600000000017ABCDEFGHIJKLM");
    marks.Scan(code);
    code = QStringLiteral("04600000000017ABCDEFGHIJKLM");
    marks.Scan(code);
    EXPECT_EQ(marks.List.RecordCount(), 1);
    EXPECT_EQ(counted(r), QStringLiteral("1/1"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Данная марка уже введена")));

    // Another GTIN than the row's barcode asks first; Cancel stores nothing.
    code = QStringLiteral("04600000000024ABCDEFGHIJKLM");
    marks.Scan(code);
    EXPECT_EQ(marks.List.RecordCount(), 1);
    ASSERT_FALSE(port->Records(UiRecord::Confirm).isEmpty());
    EXPECT_TRUE(port->Records(UiRecord::Confirm).last().Text.startsWith(
        QStringLiteral("Штрихкод в выбираемой позиции (4600000000017) и штрихкод товара (4600000000024) не совпадают")));
    // The answer has to be queued before the scan that asks the question.
    port->PushAnswer(mrConfirmOk);
    code = QStringLiteral("04600000000024ABCDEFGHIJKLM");
    marks.Scan(code);
    EXPECT_EQ(marks.List.RecordCount(), 2);

    // This 18-digit code is stored as a box number and counts as one more pack, 2 + 1 = 3.
    code = QStringLiteral("046000000000000017");
    marks.Scan(code);
    EXPECT_EQ(marks.List.RecordCount(), 3);
    EXPECT_EQ(counted(r), QStringLiteral("3/1"));
    EXPECT_TRUE(marks.List.Locate(QStringLiteral("BOXNUMBER"), Variant(QStringLiteral("046000000000000017"))));

    // Deleting every mark keeps the row's count.
    std::vector<qint64> ids;
    // The ids are gathered first, since DeleteMarks changes the list this loop walks through.
    for (marks.List.First(); !marks.List.Eof(); marks.List.Next())
        ids.push_back(marks.List.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    marks.DeleteMarks(ids);
    EXPECT_EQ(marks.List.RecordCount(), 0);
    EXPECT_EQ(counted(r), QStringLiteral("3/1"));

    MemDataSet users;
    code = QStringLiteral("04600000000017ZZZZZZZZZZZZZ");
    marks.Scan(code);
    TInventoryRowMarks::Users(dm.get(), r, users);
    // Sets an upper bound only: an empty list of users passes too.
    EXPECT_LE(users.RecordCount(), 1);
}
