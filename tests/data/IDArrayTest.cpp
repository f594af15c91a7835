// ID sets: the SQL fragments byte for byte, the container, and TEMP_IDS on a real database.
#include "FibHelpers.h"
#include "IDArray.h"
#include "TestDatabase.h"

#include <QTimer>

namespace {
// Both ends are included, so Range(1, 100) holds 100 IDs and Range(1, 101) the 101 that take a set
// past the literal limit. A start above the end gives an empty set.
TInt64DynArray Range(qint64 from, qint64 to)
{
    TInt64DynArray a;
    for (qint64 i = from; i <= to; ++i)
        a << i;
    return a;
}
// Spells the numbers of Range(from, to) as the expected IN list: commas, no blanks.
QString Literal(qint64 from, qint64 to)
{
    QStringList parts;
    for (qint64 i = from; i <= to; ++i)
        parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}
} // namespace

// An ID of 0 stands for Null: it leaves the list and becomes "or F is null", once even when
// repeated. Up to 100 IDs are written out; 101 with a tag select from TEMP_IDS instead, while
// without a tag there is nothing to select by and the list stays literal at any length. An empty
// set gives an empty string, without the line end.
TEST(data, GenIDsInSQLGivesTheFragments)
{
    // Kept without the line end so that the Range(0, 150) case can wrap it in brackets: 150 IDs go
    // to TEMP_IDS and the 0 becomes the Null test.
    const QString sub = QStringLiteral("F in (select ID from TEMP_IDS where TAGValue = 'T1')");
    struct Case { TInt64DynArray ids; QString tag; QString expected; };
    const Case cases[] = {
        {{0, 5, 7}, {}, QStringLiteral("(F in (5,7) or F is null)\r\n")},
        {{0}, {}, QStringLiteral("F is null\r\n")},
        {{0, 0}, QStringLiteral("T1"), QStringLiteral("F is null\r\n")},
        {{}, QStringLiteral("T1"), QString()},
        {{7, -3, 5}, {}, QStringLiteral("F in (7,-3,5)\r\n")},
        {Range(1, 100), QStringLiteral("T1"), QStringLiteral("F in (") + Literal(1, 100) + QStringLiteral(")\r\n")},
        {Range(1, 101), QStringLiteral("T1"), sub + QStringLiteral("\r\n")},
        {Range(0, 150), QStringLiteral("T1"), QLatin1Char('(') + sub + QStringLiteral(" or F is null)\r\n")},
        {Range(1, 101), QString(), QStringLiteral("F in (") + Literal(1, 101) + QStringLiteral(")\r\n")},
        {Range(1, 101), QStringLiteral("O'B"),
         QStringLiteral("F in (select ID from TEMP_IDS where TAGValue = 'O''B')\r\n")},
        {{9223372036854775807LL}, {}, QStringLiteral("F in (9223372036854775807)\r\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GenIDsInSQL(QStringLiteral("F"), c.ids, c.tag), c.expected) << c.ids.size() << " IDs, tag " << c.tag.toStdString();
}

// The first %s takes the IN condition, the second the Null text, and each vanishes when its part
// is absent: {0} fills only the second, {5} would fill only the first.
TEST(data, GenIDsInSQLFormatAndCodesLike)
{
    const QString orZ = QStringLiteral(" or z is null");
    const QString xy = QStringLiteral("x%sy%s");
    EXPECT_EQ(GenIDsInSQLFormat(xy, orZ, {0, 5}, {}), QStringLiteral("x in (5)y or z is null\r\n"));
    EXPECT_EQ(GenIDsInSQLFormat(xy, orZ, {}, {}), QStringLiteral("xy\r\n"));
    EXPECT_EQ(GenIDsInSQLFormat(xy, orZ, {0}, {}), QStringLiteral("xy or z is null\r\n"));
    // Only %s and %% are special: %d passes through unchanged and %% shrinks to one percent sign.
    EXPECT_EQ(GenIDsInSQLFormat(QStringLiteral("(a%s%s) %d %%"), orZ, {3, 4}, {}), QStringLiteral("(a in (3,4)) %d %\r\n"));
    EXPECT_EQ(GenIDsInSQLFormat(QStringLiteral("%s%s"), QString(), {}, {}), QString());
    EXPECT_EQ(GenIDsInSQLFormat(QStringLiteral("a%s"), orZ, Range(1, 101), QStringLiteral("T'")),
              QStringLiteral("a in (select ID from TEMP_IDS where TAGValue = 'T''')\r\n"));

    // Each code is matched as a prefix, its quotes doubled; the empty code means Null, not a
    // pattern that matches everything.
    EXPECT_EQ(GenCodesLikeSQL(QStringLiteral("C"), {QStringLiteral("01"), QStringLiteral("O'B"), QString()}),
              QStringLiteral("(C like '01%' or C like 'O''B%' or C is null)\r\n"));
    EXPECT_EQ(GenCodesLikeSQL(QStringLiteral("C"), {}), QString());
}

TEST(data, IDArrayAddsCopiesAndChecksIndexes)
{
    TIDArray a;
    // An item with neither IDs nor strings is dropped; one filled list is enough to keep it.
    a.Add(0, QStringLiteral("EMPTY"), {}, {});
    EXPECT_EQ(a.Count(), 0);
    a.Add(1, QStringLiteral("A"), {1, 2});
    a.Add(2, QStringLiteral("GGCAT2"), {}, {QStringLiteral("01")});
    EXPECT_EQ(a.Count(), 2);
    TIDArray b;
    b.Add(&a);
    b.Add(nullptr);
    // Adding a set to itself must stop at the size it had at the start: A, GGCAT2 becomes A,
    // GGCAT2, A, GGCAT2, hence four items.
    b.Add(&b);
    ASSERT_EQ(b.Count(), 4);
    EXPECT_EQ(b.GetItem(3).Name, QStringLiteral("GGCAT2"));
    EXPECT_EQ(b.GetItem(2).Arr, (TInt64DynArray{1, 2}));
    EXPECT_EQ(b.GetItem(1).StrArr, QStringList{QStringLiteral("01")});
    // One below the first index and one past the last, as Count() is 4.
    for (int bad : {-1, 4}) {
        try {
            b.GetItem(bad);
            ADD_FAILURE() << bad;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неверный индекс в функции GetItem"));
        }
    }
    // The items were copied, so emptying b leaves a with its two.
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(a.Count(), 2);
}

class data_IDSets : public DbTest
{
protected:
    // Reads inside the given transaction, so it sees rows that are not committed yet.
    qint64 Scalar(fb::Transaction &tr, const QString &sql) { return fib::FIBQueryValue(sql, {}, &tr).toInt64(); }
};

TEST_F(data_IDSets, SaveWritesOnlyLargeSetsInTheCallersTransaction)
{
    fb::Transaction tr(nullptr, db());
    fib::SetFibTransactionParams(&tr, true, false);
    TIDArray a;
    a.Add(0, QStringLiteral("SMALL"), Range(1, 100));
    TInt64DynArray big = Range(1, 101);
    // 104 entries, of which only the 101 positive ones are to be stored.
    big << 0 << -5 << 0;
    a.Add(0, QStringLiteral("O'B"), big);
    // 200 strings exceed the limit too, but they are not IDs and add no rows, which the total of
    // 101 below confirms.
    a.Add(0, QStringLiteral("CODES"), {}, QStringList(200, QStringLiteral("x")));
    // Checked before Save, so that the active state afterwards can only come from Save itself.
    EXPECT_FALSE(tr.Active());
    a.Save(&tr);
    ASSERT_TRUE(tr.Active()) << "started by SaveArray and left open";
    EXPECT_EQ(Scalar(tr, QStringLiteral("select count(*) from temp_ids")), 101);
    EXPECT_EQ(Scalar(tr, QStringLiteral("select count(*) from temp_ids where tagvalue = 'O''B'")), 101);
    EXPECT_EQ(Scalar(tr, QStringLiteral("select count(*) from temp_ids where id <= 0")), 0);
    EXPECT_EQ(Scalar(tr, QStringLiteral("select count(distinct id) from temp_ids")), 101);
    EXPECT_TRUE(tr.Active());
    tr.Rollback();
    EXPECT_EQ(Scalar(tr, QStringLiteral("select count(*) from temp_ids")), 0);
}

TEST_F(data_IDSets, SaveArrayRefusesMissingOrForeignTransactions)
{
    // Gives the text of the exception, or an empty string when none is raised, which then fails
    // the comparison.
    auto message = [](auto &&call) {
        try {
            call();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([] { SaveArray({1}, QStringLiteral("T"), nullptr); }),
              QStringLiteral("Не указан параметр Transaction в процедуре SaveArray"));
    QTimer notATransaction;
    EXPECT_EQ(message([&] { SaveArray({1}, QStringLiteral("T"), &notATransaction); }),
              QStringLiteral("Неизвестный тип транзакции QTimer в процедуре SaveArray"));
    // A database object is refused like the timer, and the message names its class with the
    // namespace.
    fb::Database db2;
    EXPECT_EQ(message([&] { SaveArray({1}, QStringLiteral("T"), &db2); }),
              QStringLiteral("Неизвестный тип транзакции fb::Database в процедуре SaveArray"));
}
