// Corrections by hand: typed counts with their refusals, row parameters, clearing and
// restoring (read back by isql-fb), a clearing made to fail, row deletion, the recount and the
// marks a generated sheet receives.
#include "CountingFixture.h"
#include "InventarSettings.h"
#include "InventoryEdit.h"

// Puts an editor over the fixture's sheet and counts its refusal signals, so the tests can tell a
// silent refusal from one with a sound.
class stock_CountingEdit : public CountingTest
{
protected:
    // Works on the sheet through a raw pointer, so it is created after the base SetUp() and
    // destroyed before the base TearDown().
    std::unique_ptr<TInventoryEditor> editor;
    int refusals = 0;
    void SetUp() override
    {
        CountingTest::SetUp();
        editor = std::make_unique<TInventoryEditor>(sheet.get());
        // The callback takes the place of the sound; it captures this, which holds because the
        // editor does not outlive the fixture.
        editor->Refusal = [this] { ++refusals; };
    }
    void TearDown() override
    {
        editor.reset();
        CountingTest::TearDown();
    }
};

TEST_F(stock_CountingEdit, TypedCountsAreCheckedAndStored)
{
    // The book balance is 5, the count 2 and the price 10; the cases and totals below are reckoned
    // from these.
    const qint64 r = row(5, 1, 2, 1, 10);
    open();
    const QString refused = QStringLiteral("Настройки Вашей программы запрещают ввод излишков.\r\nРазрешить ввод: Установки → "
                                           "Документы → Инвентаризация → «Разрешить ввод излишков (остаток по факту больше "
                                           "расчетного)»");
    // A surplus (above the book 5) follows the database setting; the refusal always says why,
    // with the sound of the settings (InventarIndex 0 and 1) besides.
    struct Case { bool surplusAllowed; int index; const char *entry; bool additional; bool stored; const char *after; int sounds; };
    // The cases run in order on one row, so each starts from the count the previous one left. From
    // 2, adding 4 would give 6, above the book 5, and is refused. Adding 3 gives exactly 5 and
    // passes. With surplus allowed, 8 is stored and 2 more make 10. A refusal sounds for index 0
    // and 1, and is silent for 2.
    const Case cases[] = {
        {false, 2, "8", false, false, "2/1", 0}, {false, 0, "8", false, false, "2/1", 1}, {false, 1, "4", true, false, "2/1", 1},
        {false, 2, "3", true, true, "5/1", 0},   {true, 2, "8", false, true, "8/1", 0},   {true, 0, "2", true, true, "10/1", 0},
        {false, 2, "1/2", false, true, "1/2", 0}, {false, 2, "0", false, true, "0/1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.additional ? " more" : "") + (c.surplusAllowed ? " allowed" : ""));
        // Alerts and sounds are emptied for each case, as the checks below look at one entry at a
        // time.
        port->Clear();
        refusals = 0;
        SetInventarCanTypeSurplus(*dm->Ini(), c.surplusAllowed);
        // TypeCount() is given no row id and works on the row the sheet stands on, so the row is
        // located again each time.
        ASSERT_TRUE(sheet->LocateRow(r));
        editor->InventarIndex = c.index;
        TRational q;
        ASSERT_TRUE(ReadInventoryQuantity(QString::fromLatin1(c.entry), q));
        EXPECT_EQ(editor->TypeCount(q, c.additional), c.stored);
        EXPECT_EQ(counted(r), QString::fromLatin1(c.after));
        EXPECT_EQ(refusals, c.sounds);
        // The message must appear exactly when the count was not stored, even where no sound is
        // made.
        EXPECT_EQ(alerts().contains(refused), !c.stored);
    }
    EXPECT_FALSE(dm->Ini()->ReadString(QStringLiteral("Inventar"), QStringLiteral("CanTypeSurplus"), QString()).isEmpty());

    // Counted 0 is a lot found empty: stored as 0 with a Null denominator, shown as "0" and a
    // shortage of the whole book value; an uncounted row adds no shortage.
    EXPECT_TRUE(value(QStringLiteral("select balance_real_dnmr from inventories_rows where id = :id"), {Variant(r)}).isNull());
    row(3, 1, -1, 1, 10);
    // Opened again so that the new row, inserted straight into the database, is part of the
    // totals.
    open();
    ASSERT_TRUE(sheet->LocateRow(r));
    EXPECT_FALSE(sheet->Table.FieldByName(QStringLiteral("BALANCE_REAL"))->IsNull());
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("BALANCE_REAL_STRING"))->AsString(), QStringLiteral("0"));
    const InventoryTotals t = sheet->Totals();
    // The row counted 0 lacks 5 x 10 = 50. The uncounted row of 3 adds 30 to the book total of 80
    // but nothing to the shortage.
    EXPECT_DOUBLE_EQ(t.MinusOut, 50);
    EXPECT_DOUBLE_EQ(t.BookOut, 80);
    EXPECT_DOUBLE_EQ(t.RealOut, 0);

    const qint64 marked = row(5, 1, -1, 1, 10);
    mark(marked, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1);
    // The mark was written to the database behind the sheet's back, so the row is read again
    // before it is edited.
    sheet->RefreshRow(marked);
    ASSERT_TRUE(sheet->LocateRow(marked));
    // One is well below the book 5, so it is the mark that makes the typed count fail, and the row
    // stays uncounted.
    EXPECT_FALSE(editor->TypeCount(RationalInit(1), false));
    EXPECT_EQ(counted(marked), QStringLiteral("null"));
    // Empty text, letters, a doubled point and a zero denominator are turned down by the parser
    // before a count can be made of them.
    for (const char *bad : {"", "abc", "1..2", "1/0"}) {
        TRational q;
        EXPECT_FALSE(ReadInventoryQuantity(QString::fromLatin1(bad), q)) << bad;
    }
}

TEST_F(stock_CountingEdit, ParametersOfARow)
{
    // Splits a pack into 10 parts, which turns a part price of 12.5 into a pack price of 125
    // below.
    exec(QStringLiteral("update goods set dnmr = 10 where id = :g"), {Variant(G1)});
    const qint64 r = row(5, 1, -1, 1, 10);
    open();
    ASSERT_TRUE(sheet->LocateRow(r));
    EXPECT_TRUE(editor->CanEditParam(QStringLiteral("PRICE_OUT_DNMR")));
    EXPECT_FALSE(editor->CanEditParam(QStringLiteral("NAME")));
    editor->SetPrice(InventoryParam::PricePart, 12.5);
    EXPECT_EQ(value(QStringLiteral("select price from inventories_rows where id = :id"), {Variant(r)}).toDouble(), 125);
    editor->SetText(InventoryParam::Seria, QStringLiteral("  S-77 "));
    editor->SetShelfLife(dt::EncodeDate(2027, 5, 31));
    // One id fills two columns: the name of the producer and that of its country.
    editor->SetProducer(producer);
    const fb::VarArr v = uib::UIBQueryValuesDB(
        QStringLiteral("select seria, shelf_life, name_producer, name_country from inventories_rows where id = :id"), {Variant(r)}, db());
    EXPECT_EQ(v[0].toString(), QStringLiteral("S-77"));
    EXPECT_EQ(v[1].toDateTime(), dt::EncodeDate(2027, 5, 31));
    EXPECT_EQ(v[2].toString(), QStringLiteral("Фармстандарт"));
    EXPECT_EQ(v[3].toString(), QStringLiteral("Россия"));
    // The sheet's own table shows the trimmed value without being opened again.
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("SERIA"))->AsString(), QStringLiteral("S-77"));
}

TEST_F(stock_CountingEdit, AFailingClearingChangesNothing)
{
    const qint64 r = row(5, 1, 2, 1, 10);
    const qint64 m = mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1, 1, 1);
    open();
    exec(QStringLiteral("create exception e_test_refused 'refused'"));
    // The trigger refuses updates of marks alone, so an unchanged row count shows that rows and
    // marks are cleared together or not at all. The exception has to be created first, because the
    // trigger refers to it.
    exec(QStringLiteral("create trigger t_test_refuse for inventories_marks before update as begin exception e_test_refused; end"));
    EXPECT_ANY_THROW(editor->ClearCounts(false));
    EXPECT_EQ(counted(r), QStringLiteral("2/1"));
    EXPECT_EQ(part(m), QStringLiteral("1/1"));
}

TEST_F(stock_CountingEdit, ClearingThenRestoringGivesTheBookValues)
{
    const qint64 a = row(5, 1, 2, 1, 10);
    const qint64 b = row(3, 2, -1, 1, 10);
    mark(a, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1, 1, 1);
    mark(b, QStringLiteral("04600000000017NOPQRSTUVWXYZ"), 1, 2);
    // Gives the second row a date of its own, which the restricted call below selects.
    exec(QStringLiteral("update inventories_rows set date_doc = '2024-02-01' where id = :id"), {Variant(b)});
    open();
    // Dates restrict the rows by their incoming date.
    editor->ClearCounts(true, dt::EncodeDate(2024, 2, 1), dt::EncodeDate(2024, 2, 1));
    EXPECT_EQ(counted(a), QStringLiteral("2/1"));
    EXPECT_EQ(counted(b), QStringLiteral("3/2"));
    editor->ClearCounts(false);
    EXPECT_EQ(counted(a), QStringLiteral("null"));
    editor->ClearCounts(true);
    // "is distinct from" also counts a Null left on one side as a difference, where "<>" would
    // pass over it. A Null denominator is taken as 1, so 5 and 5/1 are equal.
    EXPECT_EQ(isql("select count(*) differ from inventories_rows where balance_real is distinct from balance "
                   "or coalesce(balance_real_dnmr, 1) <> coalesce(balance_dnmr, 1); "
                   "select count(*) marks_differ from inventories_marks where balance_real_part is distinct from balance_part "
                   "or coalesce(balance_real_part_dnmr, 1) <> coalesce(balance_part_dnmr, 1);"),
              QStringLiteral("DIFFER 0 MARKS_DIFFER 0"));
}

TEST_F(stock_CountingEdit, DeletingARowTakesItsMarks)
{
    const qint64 r = row(5, 1, 2, 1, 10);
    mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1);
    open();
    editor->DeleteRow(r);
    EXPECT_EQ(counted(r), QStringLiteral("gone"));
    // The deleted row's mark was the sole one in the table, so the count over the whole table must
    // be 0.
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_marks")).toInt64(), 0);
    EXPECT_FALSE(sheet->LocateRow(r));
}

TEST_F(stock_CountingEdit, GeneratedSheetsCarryUnsoldMarksAndTheRecountFollowsTheDocuments)
{
    // Lot L1 (2 packs) came with three marks; one was sold whole, one half.
    for (const char *s : {"04600000000017AAAAAAAAAAAAA", "04600000000017BBBBBBBBBBBBB", "04600000000017CCCCCCCCCCCCC"})
        exec(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, sgtin, barcode) values (:r, :s, :b)"),
             {Variant(L1), Variant(QString::fromLatin1(s)), Variant(QStringLiteral("01") + QString::fromLatin1(s).left(14) +
                                                                    QStringLiteral("21") + QString::fromLatin1(s).mid(14))});
    const qint64 out = id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage) values (9, '2024-03-06', :s) returning id"),
                          {Variant(S)});
    const qint64 outRow = id(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr) "
                                            "values (:o, :l, 1, 1) returning id"),
                             {Variant(out), Variant(L1)});
    // A sale with Null quantity stands for the whole pack; the next statement writes 1 and 2 for
    // half of one.
    exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, sgtin, barcode, quantity, quantity_dnmr) "
                        "select :r, sgtin, barcode, null, null from in_invoices_marks where sgtin like '%AAAA'"),
         {Variant(outRow)});
    exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, sgtin, barcode, quantity, quantity_dnmr) "
                        "select :r, sgtin, barcode, 1, 2 from in_invoices_marks where sgtin like '%BBBB'"),
         {Variant(outRow)});
    // Comes after the documents and before Create(), so that the sheet is generated from balances
    // which include the sale.
    updateRegister();
    InventoryParams p;
    p.IDStorage = S;
    const qint64 generated = sheet->Create(p);
    const Variant parts = uib::UIBQueryValues2DDB(
        QStringLiteral("select right(m.sgtin, 1), m.balance_part, coalesce(m.balance_part_dnmr, 1), m.balance_real_part from inventories_marks m "
                       "join inventories_rows r on r.id = m.id_inventories_rows where r.id_inventories = :s order by m.sgtin"),
        {Variant(generated)}, db());
    // The mark sold whole is absent, which leaves two rows, sorted by code. The indexes are column
    // first, then row, so at(3, 1) is the counted part of the second mark, still Null in a new
    // sheet.
    ASSERT_EQ(parts.count(2), 2);  // columns by rows
    EXPECT_EQ(parts.at(0, 0).toString(), QStringLiteral("B"));
    EXPECT_EQ(parts.at(1, 0).toInt64() * 2, parts.at(2, 0).toInt64()) << "half a pack left";
    EXPECT_EQ(parts.at(0, 1).toString(), QStringLiteral("C"));
    EXPECT_TRUE(parts.at(3, 1).isNull());
    ASSERT_TRUE(sheet->Load(generated));
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ISMARKING"))->AsInteger(), 1);

    // The rest is sold later; the recount brings book balances and parts to the documents.
    const qint64 r1 = id(QStringLiteral("select id from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                         {Variant(generated), Variant(L1)});
    // The book values are spoiled with 99 and 7, numbers the documents cannot give, so that what
    // is read afterwards must come from the recount.
    exec(QStringLiteral("update inventories_rows set balance = 99 where id = :id"), {Variant(r1)});
    exec(QStringLiteral("update inventories_marks set balance_part = 7 where id_inventories_rows = :id"), {Variant(r1)});
    TInventoryEditor ed(sheet.get());
    ed.Recount();
    // The lot of 2 packs less the 1 sold leaves 1/1.
    EXPECT_EQ(pair(QStringLiteral("inventories_rows"), QStringLiteral("balance"), QStringLiteral("balance_dnmr"), r1), QStringLiteral("1/1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_marks where id_inventories_rows = :r and balance_part = 7"), {Variant(r1)})
                  .toInt64(),
              0);
}
