// The sheet as the window shows it: calculated fields, totals (checked against isql-fb), the
// filters, the sort and the re-read of one row.
#include "CountingFixture.h"

class stock_CountingSheet : public CountingTest
{
protected:
    InventoryRowCalc calcOf(qint64 rowId)
    {
        // InventoryRowValuesOf reads the table's current record, so the row must be located first.
        EXPECT_TRUE(sheet->LocateRow(rowId));
        return CalcRowFields(InventoryRowValuesOf(sheet->Table));
    }
};

TEST_F(stock_CountingSheet, CalculatedFieldsShowShortageSurplusAndSums)
{
    const qint64 surplus = row(5, 1, 7, 1, 10);
    const qint64 shortage = row(5, 1, 3, 1, 10);
    const qint64 half = row(3, 2, -1, 1, 12);
    open();
    struct Case { qint64 id; const char *adv; double realSum; };
    // Booked 5 against 7 counted is a surplus of 2, worth 7 * 10 = 70 as counted. 5 against 3 is a
    // shortage, shown as a bare 2. The uncounted 3/2 shows the whole book quantity as missing,
    // written 1 (1/2), with a counted sum of 0.
    for (const Case &c : {Case{surplus, "Изл.2", 70}, Case{shortage, "2", 30}, Case{half, "1 (1/2)", 0}}) {
        SCOPED_TRACE(c.adv);
        const InventoryRowCalc calc = calcOf(c.id);
        EXPECT_EQ(calc.AdvString, QString::fromUtf8(c.adv));
        EXPECT_DOUBLE_EQ(calc.BalanceRealSummaryOut.toDouble(), c.realSum);
        // The stored fields stay as read; the calculated ones reach the table's fields.
        EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("QUANTTIY_ADV_STRING"))->AsString(), QString::fromUtf8(c.adv));
    }
    // 3/2 at a price of 12 gives 18.
    EXPECT_DOUBLE_EQ(calcOf(half).BalanceSummaryOut.toDouble(), 18);
    // CalcRowFields works on plain values, so it can be checked without a table: 12.5 divided by
    // 10 parts is 1.25 a part.
    InventoryRowValues v;
    v.PriceOut = Variant(Currency::fromDouble(12.5));
    v.Dnmr = 10;
    v.BoxType = 2;
    EXPECT_DOUBLE_EQ(CalcRowFields(v).PriceOutDnmr, 1.25);
    EXPECT_EQ(CalcRowFields(v).BoxTypeName, QStringLiteral("Закрытая"));
}

TEST_F(stock_CountingSheet, TotalsCountUncountedRowsOnlyInTheBook)
{
    // Opened before the rows are inserted. Totals() sees them without a reload, so it reads the
    // database and not the loaded table.
    open();
    InventoryTotals t = sheet->Totals();
    EXPECT_TRUE(t.Valid);
    for (double v : {t.BookOut, t.BookSup, t.RealOut, t.RealSup, t.MinusOut, t.MinusSup, t.PlusOut, t.PlusSup})
        EXPECT_EQ(v, 0);

    const qint64 r = row(3, 1, -1, 1, 10);
    t = sheet->Totals();
    EXPECT_DOUBLE_EQ(t.BookOut, 30);
    // An uncounted row adds 3 * 10 to the book but is no shortage yet.
    EXPECT_EQ(t.MinusOut, 0);
    // Only the numerator is written; the Null denominator counts as 1. The shortage is then 3 - 1
    // = 2 packs, 20 in money.
    exec(QStringLiteral("update inventories_rows set balance_real = 1 where id = :id"), {Variant(r)});
    row(1, 2, 2, 1, 8);  // surplus 3/2
    t = sheet->Totals();
    EXPECT_DOUBLE_EQ(t.MinusOut, 20);
    EXPECT_DOUBLE_EQ(t.PlusOut, 12);
    // Supplier prices are half the sale prices: 1 * 5 for the first row and 2 * 4 for the second.
    EXPECT_DOUBLE_EQ(t.RealSup, 5 + 8);

    // The same sums as another program reads them.
    const QString expected = QStringLiteral("BK %1 RL %2").arg(QString::number(t.BookOut, 'f', 4), QString::number(t.RealOut, 'f', 4));
    // The cast to double keeps 1/2 from becoming 0 in an integer division, and a Null or zero
    // denominator is taken as 1. The query does not filter by sheet, so the table must hold this
    // sheet's rows alone. Book 30 + 4 = 34, counted 10 + 16 = 26.
    const QString got = isql("select cast(sum(cast(balance as double precision) / coalesce(nullif(balance_dnmr, 0), 1) * price) "
                             "as numeric(18,4)) bk, cast(sum(cast(balance_real as double precision) / coalesce(nullif(balance_real_dnmr, 0), 1) "
                             "* price) as numeric(18,4)) rl from inventories_rows;");
    EXPECT_EQ(got, expected);
}

TEST_F(stock_CountingSheet, FiltersHideRowsAndSortKeepsTheCurrentRow)
{
    struct Case { bool s, e, z; qint64 book, counted; bool hidden; };
    // Fields are the surplus, shortage and non-zero filters, then booked, counted and the expected
    // result. With the first two filters both on, a row stays if either fits: 5/4 is shown, 5/5
    // hidden.
    const Case cases[] = {
        {true, false, false, 5, 5, true},  {true, false, false, 5, 6, false}, {false, true, false, 5, 5, true},
        {false, true, false, 5, 4, false}, {true, true, false, 5, 5, true},   {true, true, false, 5, 4, false},
        {false, false, true, 3, 0, true},  {false, false, true, 3, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1%2%3 %4/%5").arg(c.s).arg(c.e).arg(c.z).arg(c.book).arg(c.counted).toStdString());
        InventoryFilters f;
        f.Surplus = c.s;
        f.Expense = c.e;
        f.NonZeroReal = c.z;
        EXPECT_EQ(RowHidden(f, RationalInit(c.book), RationalInit(c.counted)), c.hidden);
    }
    // Inserted first but with the later barcode, so sorting by barcode must reverse the two rows.
    const qint64 uncounted = row(3, 1, -1, 1, 10, QStringLiteral("B"));
    const qint64 counted = row(3, 1, 3, 1, 10, QStringLiteral("A"));
    open();
    InventoryFilters f;
    f.NonZeroReal = true;
    sheet->SetFilters(f);
    EXPECT_EQ(sheet->Table.RecordCount(), 1);
    // An uncounted row is treated as zero here, and LocateRow does not find a row the filter
    // hides.
    EXPECT_FALSE(sheet->LocateRow(uncounted));
    f = InventoryFilters();
    f.Expense = true;
    sheet->SetFilters(f);
    // For this filter an uncounted row is a shortage, although Totals() leaves it out of the
    // shortage sum.
    EXPECT_TRUE(sheet->LocateRow(uncounted));
    EXPECT_FALSE(sheet->LocateRow(counted));
    sheet->SetFilters(InventoryFilters());
    ASSERT_TRUE(sheet->LocateRow(uncounted));
    sheet->SetSort(5);  // "Штрих-код"
    EXPECT_EQ(sheet->Table.IndexFieldNames(), QStringLiteral("BARCODE"));
    // Sorting moves the current row to second place but keeps it current; First() then lands on
    // barcode A.
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), uncounted);
    sheet->Table.First();
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), counted);
}

TEST_F(stock_CountingSheet, RefreshRowRereadsTheRowAndItsMarks)
{
    const qint64 r = row(2, 1, -1, 1, 10);
    const qint64 other = row(1, 1, -1, 1, 10);
    open();
    ASSERT_TRUE(sheet->LocateRow(other));
    exec(QStringLiteral("update inventories_rows set balance_real = 2 where id = :id"), {Variant(r)});
    mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1);
    const qint64 added = row(4, 1, -1, 1, 10);
    sheet->RefreshRow(r);
    // This row was inserted after open(), so the refresh has to add it to the loaded table, not
    // just re-read it.
    sheet->RefreshRow(added);
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), other) << "the current row stays current";
    ASSERT_TRUE(sheet->LocateRow(r));
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("BALANCE_REAL"))->AsLargeInt(), 2);
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MARKSCOUNT"))->AsLargeInt(), 1);
    EXPECT_TRUE(sheet->TableMarks.Locate(QStringLiteral("ID_PARENT"), Variant(r)));
    EXPECT_TRUE(sheet->LocateRow(added));

    exec(QStringLiteral("delete from inventories_rows where id = :id"), {Variant(r)});
    // Refreshing a row that is gone from the database removes it and its marks from the loaded
    // tables, which leaves two rows, other and added.
    sheet->RefreshRow(r);
    EXPECT_FALSE(sheet->LocateRow(r));
    EXPECT_FALSE(sheet->TableMarks.Locate(QStringLiteral("ID_PARENT"), Variant(r)));
    EXPECT_EQ(sheet->Table.RecordCount(), 2);
}

// The marks table holds each stored mark of a refreshed row once, also after marks were written
// to the table from elsewhere since the last refresh.
TEST_F(stock_CountingSheet, RefreshRowHoldsEachStoredMarkOnce)
{
    const qint64 r = row(2, 1, -1, 1, 10);
    const qint64 other = row(1, 1, -1, 1, 10);
    mark(other, QStringLiteral("04600000000017OTHERMARK0001"), 1, 1);
    open();
    // Counts by walking the whole marks table, so it moves that table's current record.
    const auto held = [&](qint64 rowId) {
        int n = 0;
        for (sheet->TableMarks.First(); !sheet->TableMarks.Eof(); sheet->TableMarks.Next())
            n += sheet->TableMarks.FieldByName(QStringLiteral("ID_PARENT"))->AsLargeInt() == rowId ? 1 : 0;
        return n;
    };
    // open() has already loaded this mark; the refresh must replace it, not add a second copy.
    sheet->RefreshRow(other);
    EXPECT_EQ(held(other), 1);
    // A record that exists in the loaded table alone. The first refresh of r must drop it, or
    // held(r) would be 2 instead of 1.
    sheet->TableMarks.Append();
    sheet->TableMarks.FieldByName(QStringLiteral("ID_PARENT"))->SetValue(Variant(r));
    sheet->TableMarks.Post();
    struct Case { const char *sgtin; int stored; };
    // The cases build on each other: one mark stored, then a second, then all deleted. The marks
    // of the other row must stay at one throughout.
    for (const Case &c : {Case{"04600000000017ABCDEFGHIJKLM", 1}, Case{"04600000000017NOPQRSTUVWXYZ", 2}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.stored);
        if (c.sgtin)
            mark(r, QString::fromLatin1(c.sgtin), 1, 1);
        else
            exec(QStringLiteral("delete from inventories_marks where id_inventories_rows = :id"), {Variant(r)});
        sheet->RefreshRow(r);
        EXPECT_EQ(held(r), c.stored);
        EXPECT_EQ(held(other), 1);
    }
}
