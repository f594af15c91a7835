// The database rules of the inventory tables: the marks' barcode hash, the row log that waits
// for the sheet to leave its first state, the fraction sum and the cascades of a deletion.
#include "InventoryFixture.h"

// The helpers write through plain SQL, so what these tests see comes from the tables' own
// triggers, procedures and keys and not from a model class.
class stock_Schema : public InventoryTest
{
protected:
    qint64 sheet(int status)
    {
        return id(QStringLiteral("insert into inventories (id_storage, date_doc, doc_status) values (:s, '2024-03-10', :st) returning id"),
                  {Variant(S), Variant(status)});
    }
    // The row starts at 2/1 with no counted balance, so a later write of balance_real is a real
    // change for the row log to catch.
    qint64 row(qint64 sheetId)
    {
        return id(QStringLiteral("insert into inventories_rows (id_inventories, name, balance, balance_dnmr) values (:i, 'X', 2, 1) returning id"),
                  {Variant(sheetId)});
    }
    // The statement must have exactly one parameter, which receives the key.
    qint64 count(const QString &sql, qint64 key) { return value(sql, {Variant(key)}).toInt64(); }
};

TEST_F(stock_Schema, MarkBarcodeHashIgnoresGroupSeparatorsAndCase)
{
    const qint64 r = row(sheet(0));
    // QChar(29) is the ASCII group separator. The hash has to treat 21aBc, separator, 93dEf as
    // 21ABC93DEF.
    const QString scanned = QStringLiteral("010460123456789021aBc") + QChar(29) + QStringLiteral("93dEf");
    const qint64 mark = id(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode) values (:r, :b) returning id"),
                           {Variant(r), Variant(scanned)});
    // The server computes the expected hash itself, so the test pins how the text is normalised
    // and holds no hash number.
    const Variant expected = value(QStringLiteral("select hash(cast('010460123456789021ABC93DEF' as varchar(1000))) from rdb$database"));
    EXPECT_EQ(value(QStringLiteral("select barcode_hash from inventories_marks where id = :id"), {Variant(mark)}).toInt64(),
              expected.toInt64());
    // An update of the code keeps the hash in step.
    exec(QStringLiteral("update inventories_marks set barcode = 'abc' where id = :id"), {Variant(mark)});
    // A hash set at insert alone would still belong to the scanned code here.
    EXPECT_EQ(value(QStringLiteral("select barcode_hash from inventories_marks where id = :id"), {Variant(mark)}).toInt64(),
              value(QStringLiteral("select hash(cast('ABC' as varchar(1000))) from rdb$database")).toInt64());
}

TEST_F(stock_Schema, RowLogWaitsForTheSheetToLeaveItsFirstState)
{
    // Each case gets a sheet and row of its own, so the counts do not add up: the same update logs
    // nothing at status 0 and one line at 1 or 2.
    struct Case { int status; qint64 logs; };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}}) {
        SCOPED_TRACE(c.status);
        const qint64 r = row(sheet(c.status));
        exec(QStringLiteral("update inventories_rows set balance_real = 1, balance_real_dnmr = 1 where id = :r"), {Variant(r)});
        EXPECT_EQ(count(QStringLiteral("select count(*) from inventories_rows_logs where old_id = :r"), r), c.logs);
    }
    // The header logs every change with its old values.
    const qint64 h = sheet(0);
    exec(QStringLiteral("update inventories set doc_status = 1 where id = :h"), {Variant(h)});
    // The logged status is 0, the value before the update to 1. Unlike a row, the header is logged
    // even while it leaves status 0.
    EXPECT_EQ(value(QStringLiteral("select doc_status from inventories_logs where old_id = :h and new_id = :h"), {Variant(h)}).toInt64(), 0);
}

TEST_F(stock_Schema, RationalDiffAddsReducedFractions)
{
    // Each case reads a/ad + b/bd = n/d, and a null denominator counts as 1: 3/2 + 1 gives 5/2.
    // The result is reduced, so 1/4 + 1/4 gives 1/2, and a zero sum comes back as 0/1.
    struct Case { Variant a, ad, b, bd; qint64 n, d; };
    const std::vector<Case> cases = {
        {1, 2, 1, 1, 3, 2},
        {3, 2, 1, Variant::null(), 5, 2},
        {1, 4, 1, 4, 1, 2},
        {7, 2, -7, 2, 0, 1},
        {1, Variant::null(), -1, 3, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 + %3/%4").arg(c.a.toString(), c.ad.toString(), c.b.toString(), c.bd.toString()).toStdString());
        const fb::VarArr r = uib::UIBQueryValuesDB(QStringLiteral("select result, result_dnmr from get_rational_diff(:a, :ad, :b, :bd)"),
                                                   {c.a, c.ad, c.b, c.bd}, db());
        // An assertion that stops the test is needed here, because the next lines index both
        // values.
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].toInt64(), c.n);
        EXPECT_EQ(r[1].toInt64(), c.d);
    }
}

TEST_F(stock_Schema, DeletingASheetTakesItsRowsAndMarks)
{
    // The second sheet is the control: its row and mark must outlive the deletion.
    const qint64 h = sheet(1), other = sheet(1);
    const qint64 r1 = row(h), r2 = row(h), kept = row(other);
    // r1 stands twice in the list and so gets two marks. With the one of r2 that makes the three
    // deleted marks expected in the log.
    for (const qint64 r : {r1, r1, r2, kept})
        exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode) values (:r, 'code')"), {Variant(r)});
    exec(QStringLiteral("delete from inventories where id = :h"), {Variant(h)});
    EXPECT_EQ(count(QStringLiteral("select count(*) from inventories_rows where id_inventories = :h"), h), 0);
    // Marks point to rows and not to the sheet, so the deletion has to pass through two levels.
    // The row IDs were kept beforehand because the rows are gone by now.
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_marks where id_inventories_rows in (:a, :b)"), {Variant(r1), Variant(r2)}).toInt64(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from inventories_marks where id_inventories_rows = :r"), kept), 1);
    // The deleted marks are logged.
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_marks_logs where id_inventories_rows in (:a, :b) and new_id is null"),
                    {Variant(r1), Variant(r2)}).toInt64(), 3);
}
