// The goods tables' rules in the database itself: service columns, the normalised name, one
// all-storages row per goods item, the text of a quantity and the next code of a code group.
#include "GoodsFixture.h"

#include "Rational.h"

// The inserts give just the goods' own data; the service columns read back here must come from the
// database's own rules.
TEST_F(goods, ServiceColumnsAndNormalisedNameAreKeptByTheDatabase)
{
    // These two settings make the global ID easy to compute: id * 10 + 3, so an item with ID 25
    // would get 253.
    Exec(QStringLiteral("update db_vars set stid = 3, cnt_storages = 10"));
    const qint64 first = NewGoods(QStringLiteral("  Аспирин   Кардио  "));
    const qint64 second = NewGoods(QStringLiteral("b"));
    const fb::VarArr row = uib::UIBQueryValuesDB(QStringLiteral("select name_norm, stid, id_global, sid, regdt from goods where id = :id"),
                                              {first}, db());
    // The session of the fixture's own attachment carries no user.
    ASSERT_EQ(row.size(), 5u);
    // Outer blanks are removed, inner runs shrink to one and letters become capitals, Cyrillic
    // ones included.
    EXPECT_EQ(row[0].toString(), QStringLiteral("АСПИРИН КАРДИО"));
    EXPECT_EQ(row[1].toInt64(), 3);
    EXPECT_EQ(row[2].toInt64(), first * 10 + 3);
    EXPECT_FALSE(row[4].isNull());
    const qint64 sid1 = row[3].toInt64();
    const qint64 sid2 = Value(QStringLiteral("select sid from goods where id = :id"), {second}).toInt64();
    // The row version grows across the table and not per row: the second item's is higher than the
    // first's, and updating the first lifts it above the second's.
    EXPECT_GT(sid2, sid1);

    // An update takes a new row version and keeps a given global ID; a rename renormalises.
    Exec(QStringLiteral("update goods set name = 'x  y', id_global = 77 where id = :id"), {first});
    const fb::VarArr after = uib::UIBQueryValuesDB(QStringLiteral("select name_norm, id_global, sid from goods where id = :id"), {first}, db());
    EXPECT_EQ(after[0].toString(), QStringLiteral("X Y"));
    // 77 does not fit the formula for new rows, so finding it proves that the update does not
    // compute the ID again.
    EXPECT_EQ(after[1].toInt64(), 77);
    EXPECT_GT(after[2].toInt64(), sid2);

    // The user of the session (set at login) is written.
    fb::Database *other = Other();
    // The context variable belongs to its attachment, so it is set in the same block as the update
    // and on another attachment, which leaves the fixture's own session without a user.
    uib::UIBExecSQL(QStringLiteral("execute block as begin rdb$set_context('USER_SESSION', 'ID_DB_USERS', '42'); "
                                   "update goods set name = 'z' where id = ") + QString::number(second) + QStringLiteral("; end"),
                    {}, other);
    EXPECT_EQ(Value(QStringLiteral("select id_db_users from goods where id = :id"), {second}).toInt64(), 42);
}

// Null and a real storage are each allowed once per item; both tables must refuse a second row of
// either kind.
TEST_F(goods, OneAllStoragesRowPerGoodsItem)
{
    const qint64 g = NewGoods(QStringLiteral("g"));
    const qint64 s = Storage(QStringLiteral("S1"));
    for (const char *table : {"goods_attributes", "goods_registries"}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        Exec(QStringLiteral("insert into ") + t + QStringLiteral(" (id_goods, id_storage) values (:g, null)"), {g});
        Exec(QStringLiteral("insert into ") + t + QStringLiteral(" (id_goods, id_storage) values (:g, :s)"), {g, s});
        // The Null row is tried again on its own, since uniqueness of Null has to be proved apart
        // from that of ordinary values.
        EXPECT_NE(messageOf([&] { Exec(QStringLiteral("insert into ") + t + QStringLiteral(" (id_goods, id_storage) values (:g, null)"), {g}); }),
                  QStringLiteral("<no exception>"));
        EXPECT_NE(messageOf([&] { Exec(QStringLiteral("insert into ") + t + QStringLiteral(" (id_goods, id_storage) values (:g, :s)"), {g, s}); }),
                  QStringLiteral("<no exception>"));
        // The refused inserts left nothing behind: one row for all storages and one for s.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from ") + t + QStringLiteral(" where id_goods = :g"), {g}).toInt64(), 2);
    }
    // Attributes and pictures go with their goods item.
    Exec(QStringLiteral("insert into goods_images (id_goods, filename) values (:g, 'a.png')"), {g});
    // The register rows are removed by hand before the item; attributes and pictures are left for
    // the database to delete along with it.
    Exec(QStringLiteral("delete from goods_registries where id_goods = :g"), {g});
    Exec(QStringLiteral("delete from goods where id = :g"), {g});
    // Counted over the whole table, which works because g is the only item with attributes here.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_attributes")).toInt64(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_images")).toInt64(), 0);
}

// The quantity text is written twice, in SQL and in C++, and users may see either, so the two must
// agree on odd values too.
TEST_F(goods, RationalTextOfTheDatabaseAgreesWithTheProgram)
{
    // Besides plain fractions there are zero and negative denominators, values below one with a
    // minus, fractions that can be reduced, and the largest 64-bit numerator and 32-bit
    // denominator.
    const TRational cases[] = {{6, 2}, {3, 2}, {1, 2}, {15, 10}, {-7, 2}, {-1, 2}, {0, 5}, {5, 1}, {5, 0}, {-5, 0},
                               {7, 100}, {-5, 100}, {123, 10}, {1001, 1000}, {10, 20}, {-15, 10}, {7, -2},
                               {9223372036854775807LL, 1}, {1, 2147483647}};
    for (TRational r : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(r.Numerator).arg(r.Denominator).toStdString());
        // The casts give the parameters their types, as a bare parameter in a select list has none
        // of its own.
        const Variant db = Value(QStringLiteral("select get_rational_norm_string(cast(:n as bigint), cast(:d as integer)) from rdb$database"),
                                 {Variant(qint64(r.Numerator)), Variant(qint64(r.Denominator))});
        EXPECT_EQ(db.toString(), RationalToString(r, true));
    }
    // An unknown numerator gives Null, not an empty text or a zero.
    EXPECT_TRUE(Value(QStringLiteral("select get_rational_norm_string(null, 2) from rdb$database")).isNull());
    // The texts the list shows.
    const char *expected[][3] = {{"6", "2", "3"}, {"3", "2", "1 (1/2)"}, {"1", "2", "1/2"}, {"15", "10", "1.5"}, {"-7", "2", "-3 (1/2)"}};
    // The loop above would also pass if both sides were wrong alike, so these texts are fixed: 3/2
    // is a whole with a remainder, 15/10 a decimal, and in -7/2 the minus stands before the whole
    // part.
    for (const auto &e : expected)
        EXPECT_EQ(Value(QStringLiteral("select get_rational_norm_string(%1, %2) from rdb$database").arg(QString::fromLatin1(e[0]), QString::fromLatin1(e[1])))
                      .toString(),
                  QString::fromUtf8(e[2]));
}

// The next code is the group followed by the highest purely numeric ending plus one, keeping the
// leading zeros of that ending.
TEST_F(goods, NextCodeOfACodeGroup)
{
    struct Case
    {
        QStringList codes;
        const char *group;
        const char *next;
    };
    // In the first case 012 is the highest ending, so 013 follows; 02099 is of another group and
    // "abc" is no number. With no usable ending the count starts at 1, and 99 grows to 100. For
    // A009 and A9 the number is equal and the longer form decides, which gives A010.
    const Case cases[] = {
        {{"01005", "01012", "02099", "01abc"}, "01", "01013"},
        {{}, "01", "011"},
        {{"0199", "01"}, "01", "01100"},
        {{"A9"}, "A", "A10"},
        {{"A009", "A10"}, "A", "A11"},
        {{"A009", "A9"}, "A", "A010"},
        {{"01x"}, "01", "011"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group + std::string(" ") + c.codes.join(QLatin1Char(',')).toStdString());
        // Codes left by the case before would count towards the highest ending, so each case
        // starts from an empty table.
        Exec(QStringLiteral("delete from goods"));
        for (const QString &code : c.codes)
            NewGoods(QStringLiteral("g%1").arg(++n), code);
        EXPECT_EQ(Value(QStringLiteral("execute procedure sp_gen_goods_nn_from_group(:g)"), {QString::fromLatin1(c.group)}).toString(),
                  QString::fromLatin1(c.next));
    }
}
