// Database-wide settings in the INI table, through both connections' variants.
#include "DBIniFile.h"
#include "FibHelpers.h"
#include "TestDatabase.h"

#include <QRegularExpression>

using namespace fb;

// Serves both variants from one fixture: make() builds the settings object under test on one
// connection and value() reads the table back on another, so a check looks at what reached the
// database and not at what the object remembers.
class data_DBIni : public DbTest
{
protected:
    // Returns the variant through its base class, with ownership passing to the caller. A null
    // database means the fixture's db(), and any pack other than Uib gives the Fib class.
    std::unique_ptr<TDBIniFile> make(TMyDBIniFileBase::Pack pack, Database *on = nullptr)
    {
        if (!on)
            on = db();
        if (pack == TMyDBIniFileBase::Pack::Uib)
            return std::make_unique<TUIBDBIniFile>(on);
        return std::make_unique<TFIBDBIniFile>(on);
    }
    // Goes through Other() on purpose. Firebird has no dirty reads, so a write whose transaction
    // was left uncommitted on db() would not show up here.
    Variant value(const QString &sql, const fb::VarArr &params = {}) { return fib::FIBQueryValueDB(sql, params, Other()); }
};

TEST_F(data_DBIni, WritesAreUpsertsOfUpperCasedNames)
{
    for (auto pack : {TMyDBIniFileBase::Pack::Fib, TMyDBIniFileBase::Pack::Uib}) {
        SCOPED_TRACE(int(pack));
        // Both passes use the same database. Without emptying the table, the row left by the first
        // pass would turn the second pass's first write into a repeat of an existing value instead
        // of an insert.
        fib::FibExecSQLDB(QStringLiteral("delete from ini"), {}, db());
        auto ini = make(pack);
        ini->WriteString(QStringLiteral("common"), QStringLiteral("mainorg"), QStringLiteral("X1"));
        // rdb$record_version is Firebird's pseudo-column that changes when a row gets a new
        // version, even if the values are equal. The query has no condition, so it relies on the
        // table holding exactly one row.
        Variant v1 = value(QStringLiteral("select rdb$record_version from ini"));
        ini->WriteString(QStringLiteral("common"), QStringLiteral("mainorg"), QStringLiteral("X1"));
        EXPECT_TRUE(VarSameValue(value(QStringLiteral("select rdb$record_version from ini")), v1)) << "the same value is not rewritten";
        EXPECT_EQ(ini->ReadString(QStringLiteral("Common"), QStringLiteral("MainOrg"), QString()), QStringLiteral("X1"));
        // A different value must produce a new version. This also shows that the comparison above
        // can tell a rewrite from a skipped one.
        ini->WriteString(QStringLiteral("common"), QStringLiteral("mainorg"), QStringLiteral("X2"));
        EXPECT_FALSE(VarSameValue(value(QStringLiteral("select rdb$record_version from ini")), v1));
        EXPECT_EQ(ini->ReadString(QStringLiteral("COMMON"), QStringLiteral("mainorg"), QString()), QStringLiteral("X2"));
        // Leaves X1 as the stored value, because the check after the loop looks for it in the row
        // that the last pass wrote.
        ini->WriteString(QStringLiteral("common"), QStringLiteral("mainorg"), QStringLiteral("X1"));
    }
    // The connections are closed before isql opens the file, so the final check rests on stored
    // data alone and on none of the objects used above.
    CloseAll();
    QString out = testdb::Isql(path(), QStringLiteral("set list on; select fsection, ident, fvalue, (select count(*) from ini) as n from ini;"));
    // With list output isql prints a column name followed by its value. N must be 1: the pass
    // wrote the key four times, and an insert in place of an update would have raised the count.
    // FSECTION and IDENT are upper case although they were written in lower case.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("FSECTION\\s+COMMON\\s+IDENT\\s+MAINORG\\s+FVALUE\\s+X1\\s+N\\s+1\\s"))))
        << out.toStdString();
}

TEST_F(data_DBIni, ReadsFollowTheTypedRulesAndTheCache)
{
    for (auto pack : {TMyDBIniFileBase::Pack::Fib, TMyDBIniFileBase::Pack::Uib}) {
        SCOPED_TRACE(int(pack));
        fib::FibExecSQLDB(QStringLiteral("delete from ini"), {}, db());
        auto ini = make(pack);
        ini->WriteString(QStringLiteral("s"), QStringLiteral("hex"), QStringLiteral("0x1F"));
        ini->WriteString(QStringLiteral("s"), QStringLiteral("bad"), QStringLiteral("12a"));
        // The cast comes before the shift because shifting a plain int by 40 bits is undefined.
        // The result, 1099511627776, does not fit in 32 bits, so a narrowing on the way in or out
        // would show.
        ini->WriteInt64(QStringLiteral("s"), QStringLiteral("big"), qint64(1) << 40);
        // Numbers are stored as text and parsed on reading, with the 0x prefix accepted: 1 * 16 +
        // 15 = 31.
        EXPECT_EQ(ini->ReadInt64(QStringLiteral("s"), QStringLiteral("hex"), 0), 31);
        // Text that is not a number as a whole gives the default. The leading 12 of "12a" is not
        // used.
        EXPECT_EQ(ini->ReadInt64(QStringLiteral("s"), QStringLiteral("bad"), -5), -5);
        EXPECT_EQ(ini->ReadInt64(QStringLiteral("s"), QStringLiteral("missing"), 7), 7);
        EXPECT_EQ(ini->ReadInt64(QStringLiteral("s"), QStringLiteral("big"), 0), qint64(1) << 40);

        // Each caller of a missing key gets its own default.
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("none"), QStringLiteral("A")), QStringLiteral("A"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("none"), QStringLiteral("B")), QStringLiteral("B"));
        EXPECT_TRUE(ini->ReadBool(QStringLiteral("s"), QStringLiteral("none"), true));
        // The default is false here, so the true can only come from the stored 0x1F, which is not
        // zero.
        EXPECT_TRUE(ini->ReadBool(QStringLiteral("s"), QStringLiteral("hex"), false));

        StringList values;
        ini->ReadSectionValues(QStringLiteral("s"), values);
        // Sorted because the order in which the section's rows arrive is not part of what is
        // tested. Names come back in upper case, values exactly as written.
        values.Sort();
        EXPECT_EQ(values.toQStringList(), QStringList({QStringLiteral("BAD=12a"), QStringLiteral("BIG=1099511627776"),
                                                       QStringLiteral("HEX=0x1F")}));
        StringList sections;
        ini->ReadSections(sections);
        EXPECT_EQ(sections.toQStringList(), QStringList({QStringLiteral("S")}));

        // Another workstation's change is seen after ClearCash.
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("hex"), QString()), QStringLiteral("0x1F"));
        // This update bypasses ini, which has just read the key and holds 0x1F in its cache. The
        // next read therefore still answers 0x1F, and the new value appears once the cache is
        // dropped.
        fib::FibExecSQLDB(QStringLiteral("update ini set fvalue = '0x20' where ident = 'HEX'"), {}, Other());
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("hex"), QString()), QStringLiteral("0x1F"));
        ini->ClearCash();
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("hex"), QString()), QStringLiteral("0x20"));

        // The key was read earlier in the loop, so deleting the row is not enough: a cached "12a"
        // would otherwise be returned in place of the default. The name is matched without regard
        // to case.
        ini->DeleteKey(QStringLiteral("S"), QStringLiteral("Bad"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("bad"), QStringLiteral("d")), QStringLiteral("d"));
        // HEX was cached as 0x20 by a read just above, so "gone" shows that erasing a section also
        // forgets its cached values. Every key of this pass was in that section, which leaves the
        // table empty.
        ini->EraseSection(QStringLiteral("s"));
        EXPECT_EQ(ini->ReadString(QStringLiteral("s"), QStringLiteral("hex"), QStringLiteral("gone")), QStringLiteral("gone"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from ini")).toInt(), 0);
    }
}

TEST_F(data_DBIni, DatesFollowTheLocale)
{
    auto ini = make(TMyDBIniFileBase::Pack::Uib);
    ini->WriteDate(QStringLiteral("d"), QStringLiteral("day"), dt::EncodeDate(2024, 4, 18));
    // A date is stored as day.month.year text, so the column is compared as a string.
    EXPECT_EQ(value(QStringLiteral("select fvalue from ini where ident = 'DAY'")).toString(), QStringLiteral("18.04.2024"));
    EXPECT_DOUBLE_EQ(ini->ReadDate(QStringLiteral("d"), QStringLiteral("day"), 0), dt::EncodeDate(2024, 4, 18));
    EXPECT_DOUBLE_EQ(ini->ReadDate(QStringLiteral("d"), QStringLiteral("none"), 5), 5);
    // Noon is half a day, so the moment is day number 45400 plus 0.5. It is stored as a number
    // with a decimal comma, "45400,5", and not as date text.
    DateTime t = dt::EncodeDateTime(2024, 4, 18, 12, 0, 0, 0);
    ini->WriteDateTime(QStringLiteral("d"), QStringLiteral("moment"), t);
    EXPECT_EQ(value(QStringLiteral("select fvalue from ini where ident = 'MOMENT'")).toString(), QStringLiteral("45400,5"));
    EXPECT_DOUBLE_EQ(ini->ReadDateTime(QStringLiteral("d"), QStringLiteral("moment"), 0), t);
    // Writing uses a comma, but reading must take a point as well: 45400.25 is six in the morning
    // of the same day.
    ini->WriteString(QStringLiteral("d"), QStringLiteral("dot"), QStringLiteral("45400.25"));
    EXPECT_DOUBLE_EQ(ini->ReadDateTime(QStringLiteral("d"), QStringLiteral("dot"), 0), 45400.25);
    // Text that is neither a date nor a number gives the caller's default, here 3.
    ini->WriteString(QStringLiteral("d"), QStringLiteral("junk"), QStringLiteral("zz"));
    EXPECT_DOUBLE_EQ(ini->ReadDateTime(QStringLiteral("d"), QStringLiteral("junk"), 3), 3);
}

TEST_F(data_DBIni, TransactionsOfBothVariants)
{
    // Counts the open transactions of one attachment from Firebird's monitoring table. The query
    // runs on Other(), so its own transaction belongs to a different attachment and is not
    // counted.
    auto countActive = [&](qint64 att) {
        return value(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = ?"), {att}).toInt();
    };
    {
        // A separate attachment keeps transactions of the fixture's own connections out of the
        // count. The block closes it before the Fib half starts.
        std::unique_ptr<Database> own = testdb::Attach(path());
        TUIBDBIniFile ini(own.get());
        EXPECT_EQ(ini.ReadTransaction()->Name(), QStringLiteral("trread_ini"));
        EXPECT_EQ(ini.WriteTransaction()->Name(), QStringLiteral("trwrite_ini"));
        ini.WriteString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
        ini.ReadString(QStringLiteral("a"), QStringLiteral("b"), QString());
        // The key does not exist, so the transaction must be ended after a miss too, just as after
        // the hit above and the two listings below.
        ini.ReadString(QStringLiteral("a"), QStringLiteral("x"), QString());
        StringList l;
        ini.ReadSection(QStringLiteral("a"), l);
        ini.ReadSections(l);
        EXPECT_EQ(countActive(own->AttachmentID()), 0);
    }
    std::unique_ptr<Database> own = testdb::Attach(path());
    TFIBDBIniFile ini(own.get());
    EXPECT_EQ(ini.ReadTransaction()->Timeout(), 60000);
    EXPECT_EQ(ini.WriteTransaction()->Timeout(), 60000);
    // A new attachment and a new object have nothing cached, so reading "c" proves that the Uib
    // variant had committed its write.
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("b"), QString()), QStringLiteral("c"));
    EXPECT_EQ(countActive(own->AttachmentID()), 1) << "the main connection's read stays open until its time-out";

    // The second argument is the table name. One that holds more than a plain name is refused in
    // the constructor, before a statement is built from it.
    EXPECT_THROW(TFIBDBIniFile(own.get(), QStringLiteral("INI; drop table ini")), EDatabaseError);
}

TEST_F(data_DBIni, SettingsObjectNeedsADatabase)
{
    // A transaction is a database component but not a database. It must fail with the same message
    // as a plain QObject and a null pointer, so the check is on the type and not just on null.
    Transaction tr(nullptr, db());
    QObject other;
    for (QObject *bad : {static_cast<QObject *>(&tr), &other, static_cast<QObject *>(nullptr)}) {
        try {
            TMyDBIniFileBase ini(bad);
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неверно определен параметр DB в конструкторе TMyDBINi"));
        }
    }
    // The base class also works by itself, with the pack choosing the connection variant. With no
    // table name given, FileName() reports INI.
    TMyDBIniFileBase ini(db(), TMyDBIniFileBase::Pack::Uib);
    EXPECT_EQ(ini.FileName(), QStringLiteral("INI"));
    ini.WriteString(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("X"), QStringLiteral("Y"), QString()), QStringLiteral("z"));
}
