// Exchange marks, daily row-version marks, the GUID register and the row-count estimate of the
// data module on a fresh database; two workstations where the claim is about several.
#include "DMFixture.h"
#include "StockService.h"
#include "MarkService.h"
#include "ExchangeMarks.h"
#include "DBCatalog.h"
#include "PriceDivision.h"
#include "Rounding.h"
#include "UibHelpers.h"

#include <QThread>

class core_DMSync : public DMFixture
{
protected:
    // Both helpers work through the test's own connection, so they see what the data module has
    // committed and not what it still holds open.
    Variant value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, db()); }
    void exec(const QString &sql, const fb::VarArr &params = {}) { uib::UIBExecSQL(sql, params, db()); }
};

TEST_F(core_DMSync, PackageMarksKeepOneRowPerTypeAndOrganisation)
{
    TDM *dm = Workstation();
    const DateTime t1 = dt::EncodeDate(2024, 3, 10), t2 = dt::EncodeDate(2024, 3, 11);
    // Four saves leave two rows, one for organisation 0 and one for 5. The second sent mark of
    // organisation 0 replaces 100 by 101 in place, and the custom mark goes into the same row.
    dm->Exchange().SavePackageSyncTime(QStringLiteral("PRICE"), 0, sttSended, 100, t1);
    dm->Exchange().SavePackageSyncTime(QStringLiteral("PRICE"), 0, sttCustom, 90, t2);
    dm->Exchange().SavePackageSyncTime(QStringLiteral("PRICE"), 5, sttSended, 200, t2);
    dm->Exchange().SavePackageSyncTime(QStringLiteral("PRICE"), 0, sttSended, 101, t2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from sync")).toInt64(), 2);

    struct Case { qint64 org; TSyncTimeType type; qint64 sid; DateTime time; };
    // A custom mark is read back under the confirmed type too: 90 at t2 for both. A mark not saved
    // yet (organisation 5, confirmed) and a missing row (organisation 6) look the same to the
    // caller, number 0 and time 0.
    const Case cases[] = {{0, sttSended, 101, t2},    {0, sttConfirmed, 90, t2}, {0, sttCustom, 90, t2},
                          {5, sttSended, 200, t2},    {5, sttConfirmed, 0, 0},   {6, sttSended, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("org %1 type %2").arg(c.org).arg(int(c.type)).toStdString());
        EXPECT_EQ(dm->Exchange().GetPackageSyncTime(QStringLiteral("PRICE"), c.org, c.type), c.sid);
        EXPECT_EQ(dm->Exchange().GetPackageSyncTimeAsDateTime(QStringLiteral("PRICE"), c.org, c.type), c.time);
    }
    EXPECT_EQ(dm->Exchange().GetPackageSyncTime(QStringLiteral("OTHER"), 0, sttSended), 0);

    dm->Exchange().SaveSRVTableSyncTime(QStringLiteral("GOODS"), t1);
    dm->Exchange().SaveSRVTableSyncTime(QStringLiteral("GOODS"), t2);
    EXPECT_EQ(dm->Exchange().GetSRVTableSyncTime(QStringLiteral("GOODS")), t2);
    EXPECT_EQ(dm->Exchange().GetSRVTableSyncTime(QStringLiteral("ORGS")), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from sync_trade")).toInt64(), 1);
}

TEST_F(core_DMSync, YesterdaysMarkIsWrittenOnceAlsoByTwoWorkstationsAtOnce)
{
    // Noon is used to show that the time of day is dropped: the mark written for 10 March 12:00
    // carries the date 9 March.
    const DateTime now = dt::EncodeDate(2024, 3, 10) + 0.5;
    // Moving the generator on keeps the later comparison with GetMaxSID from being met by two
    // zeros. The step of 0 used there reads the generator without advancing it.
    exec(QStringLiteral("select gen_id(gen_super, 41) from rdb$database"));
    TDM *a = Workstation();
    TDM *b = Workstation();
    exec(QStringLiteral("delete from sid_date")); // the connects marked the real yesterday
    a->Exchange().SaveYesterdaySID(now);
    a->Exchange().SaveYesterdaySID(now);
    EXPECT_EQ(value(QStringLiteral("select count(*) from sid_date")).toInt64(), 1);
    EXPECT_EQ(a->Exchange().GetMaxSID(), value(QStringLiteral("select gen_id(gen_super, 0) from rdb$database")).toInt64());

    // The day after another workstation has inserted the mark and not yet committed when this
    // one looks: this one finds no mark, its insert waits and then loses on the unique date.
    const DateTime next = now + 1;
    // The competing row needs its own attachment and a transaction that stays open, as it is
    // visible to others only after its commit.
    std::unique_ptr<fb::Database> other = testdb::Attach(path());
    fb::Transaction otherTr(nullptr, other.get());
    uib::SetUIBTransactionParams(&otherTr, true, false);
    otherTr.StartTransaction();
    uib::UIBExecSQLTr(QStringLiteral("insert into sid_date (sdate, sid) values (:d, 1)"),
                      {Variant::fromDateTime(dt::DateOf(next - 1))}, &otherTr);
    // SaveYesterdaySID blocks this thread while it waits for the other transaction, so the commit
    // has to come from a second thread. The 300 ms let the insert begin first; after an earlier
    // commit the mark would simply be found and the conflict not tested.
    std::unique_ptr<QThread> committer(QThread::create([&] {
        QThread::msleep(300);
        otherTr.Commit();
    }));
    committer->start();
    b->Exchange().SaveYesterdaySID(next);
    committer->wait();
    a->Exchange().SaveYesterdaySID(next);
    EXPECT_EQ(value(QStringLiteral("select count(*) from sid_date")).toInt64(), 2);
    // Number 1 is the one the other transaction wrote, so the losing insert neither replaced the
    // row nor let its error out. The two rows are the marks of 9 and 10 March.
    EXPECT_EQ(value(QStringLiteral("select sid from sid_date where sdate = :d"), {Variant::fromDateTime(dt::DateOf(next - 1))}).toInt64(), 1);
}

TEST_F(core_DMSync, SidOfADayIsItsMarkElseTheNextLaterOne)
{
    TDM *dm = Workstation();
    exec(QStringLiteral("delete from sid_date"));
    // marks for 1 and 3 March (the first row versions of 2 and 4 March)
    exec(QStringLiteral("insert into sid_date (sdate, sid) values ('2024-03-01', 100)"));
    exec(QStringLiteral("insert into sid_date (sdate, sid) values ('2024-03-03', 300)"));
    struct Case { int day; qint64 sid; };
    // A day takes the mark of the day before: 2 March gives 100. Without it the first mark dated
    // after the day itself counts, so 1 March passes over the mark of that same date and gives
    // 300, and 28 February gives 100. On 3 March there is neither a mark for the 2nd nor one after
    // the 3rd, hence 0. Day numbers above 5 mean February.
    const Case cases[] = {{2, 100}, {4, 300}, {3, 0}, {1, 300}, {28, 100}, {5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(dm->Exchange().GetSIDForDate(dt::EncodeDate(2024, c.day > 5 ? 2 : 3, c.day)), c.sid);
    }
}

TEST_F(core_DMSync, FastRecordCountNeedsAStoredTableNameWithAPrimaryKey)
{
    TDM *dm = Workstation();
    exec(QStringLiteral("create table NO_KEY (A integer)"));
    // A table of its own: index statistics count the keys of deleted rows the garbage collector
    // has not yet removed, so a table whose rows were just deleted gives a count that depends on
    // how busy the machine is.
    exec(QStringLiteral("create table KEYED (ID integer not null primary key)"));
    for (int i = 0; i < 4; ++i)
        exec(QStringLiteral("insert into KEYED (ID) values (:i)"), {Variant(i + 1)});
    struct Case { const char *table; bool check; qint64 count; };
    // -1 means that no estimate is possible: no primary key, a name not in its stored upper case,
    // a system table or a missing one. The unchecked KEYED case stands before the checked one
    // because it expects the statistics from when the index was made on an empty table, 0 and not
    // 4.
    const Case cases[] = {{"NO_KEY", true, -1}, {"orgs", true, -1}, {"RDB$RELATIONS", true, -1},
                          {"KEYED", false, 0}, {"KEYED", true, 4}, {"MISSING", false, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(dm->Catalog().GetFastTableRecordCount(QString::fromLatin1(c.table), c.check), c.count);
    }
}

TEST_F(core_DMSync, GuidRegisterTakesEachGuidOnce)
{
    TDM *dm = Workstation();
    const QString g = QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
    EXPECT_TRUE(dm->Exchange().GUID_CHECK_ADD(g, dt::EncodeDate(2024, 3, 10), QStringLiteral("из пакета")));
    EXPECT_FALSE(dm->Exchange().GUID_CHECK_ADD(g, 0, QString()));
    // The preset -1 is no value the register would return, so the date compared below must have
    // been written by the call. It is still the first one: the refused second add, with date 0 and
    // no comment, changed nothing.
    DateTime deleted = -1;
    QString comments;
    EXPECT_TRUE(dm->Exchange().GUID_CHECK_FIND(g, deleted, comments));
    EXPECT_EQ(deleted, dt::EncodeDate(2024, 3, 10));
    EXPECT_EQ(comments, QStringLiteral("из пакета"));
    EXPECT_GT(value(QStringLiteral("select sid from guid_check")).toInt64(), 0);
    // The register takes other text than the braced form as well, and a date of 0 is stored as
    // NULL.
    EXPECT_TRUE(dm->Exchange().GUID_CHECK_ADD(QStringLiteral("b"), 0, QString()));
    EXPECT_TRUE(value(QStringLiteral("select regdt_deleted from guid_check where guid = 'b'")).isNull());
    EXPECT_FALSE(dm->Exchange().GUID_CHECK_DELETE(QStringLiteral("unknown")));
    EXPECT_TRUE(dm->Exchange().GUID_CHECK_DELETE(g));
    // The variable still holds the comment found earlier, so the empty text afterwards shows that
    // a failed search clears it.
    EXPECT_FALSE(dm->Exchange().GUID_CHECK_FIND(g, comments));
    EXPECT_TRUE(comments.isEmpty());
}

TEST(core_DMHelpers, BoxTypesAndPriceDivision)
{
    EXPECT_EQ(TMarkService::BoxTypeName(1), QStringLiteral("Открытая"));
    EXPECT_EQ(TMarkService::BoxTypeName(0), QString());
    struct Case { int n; const char *value, *want; };
    // The price is lowered to the nearest amount that divides into n parts of whole hundredths:
    // 10.00 by 3 is 333 hundredths each, so 9.99; 10.01 by 2 gives 10.00. With n of 1 or 0 the
    // price stays, so 0 causes no division.
    const Case cases[] = {{3, "10.00", "9.99"}, {1, "10.00", "10.00"}, {2, "10.01", "10.00"}, {0, "10.01", "10.01"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TStockService::RoundPriceForDivision(c.n, Currency::fromDouble(QString::fromLatin1(c.value).toDouble())),
                  Currency::fromDouble(QString::fromLatin1(c.want).toDouble()));
    }
}

TEST_F(core_DMSync, AfterConnectMarksYesterdayFirstAndStopsWhenThatFails)
{
    struct Case { bool dropMarks; int messages; int marks; double rounded; int errors; };
    // In the second case the table of marks is gone: step 1 fails with one alert, the message is
    // not sent and 0.125 still rounds to 0.12. Its mark count of -1 means "do not count", since
    // there is no table to read.
    const Case cases[] = {{false, 1, 1, 0.13, 0}, {true, 0, -1, 0.12, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dropMarks);
        CloseAll();
        const QString copy = testdb::FreshCopy();
        UserProgram()->SetDatabaseName(copy);
        std::unique_ptr<fb::Database> d = testdb::Attach(copy);
        uib::UIBExecSQL(QStringLiteral("update db_vars set defaultroundparam = 1"), {}, d.get());
        if (c.dropMarks)
            uib::UIBExecSQL(QStringLiteral("drop table sid_date"), {}, d.get());
        FPort->Clear();
        // Mode 0 rounds 0.125 to 0.12, so 0.13 can come only from the parameter 1 stored in this
        // copy. The mode outlives the module and is reset for each case.
        setDefaultRoundMode(0);
        TDM dm;
        int messages = 0;
        QObject::connect(&dm, &TDM::MainFormMessage, [&](int msg, qint64 w, qint64 l) {
            // The expected message counts 1 and a different one counts 100, so a single comparison
            // catches a missing, repeated or wrong message.
            messages += msg == 1567 && w == 0 && l == 0 ? 1 : 100;
        });
        dm.Connect(false);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(ErrorAlerts(), c.errors);
        EXPECT_DOUBLE_EQ(zvRoundTo(0.125, -2), c.rounded) << "the rounding step comes after the mark";
        if (c.marks >= 0)
            EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from sid_date"), {}, d.get()).toInt64(), c.marks);
        setDefaultRoundMode(0);
    }
}
