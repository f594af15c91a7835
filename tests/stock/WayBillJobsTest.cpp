// Additional jobs for route sheets on the test database: the save's refusals and stored
// values, the journal's conditions, the refresh of one row and a job that two route sheets
// hold.
#include "StdRoutesFixture.h"

#include "ExceptionWarning.h"
#include "MemDataSet.h"
#include "WayBillJobs.h"

// D, C, JD1, JD2 and day() come with StdRoutesFixture; J1 and T are the job and the storage seeded
// for the route-sheet tests.
class stock_WayBillJobs : public StdRoutesTest
{
protected:
    // The IDs keep the order of the list, so comparing them checks the journal's sorting together
    // with its conditions.
    QList<qint64> journal(const WayBillJobFilter &f)
    {
        MemDataSet list;
        ReadWayBillJobs(list, f, db());
        QList<qint64> ids;
        for (list.First(); !list.Eof(); list.Next())
            ids << list.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    }
};

TEST_F(stock_WayBillJobs, SaveRefusesMissingInputAndStoresNullsAndToday)
{
    struct Refusal { const char *what; WayBillJob job; const char *message; };
    // The members are ID, storage, date, text and the four box counts. Each case has ID 0, a new
    // job, so a refusal that came too late would show up as an extra row in the count below.
    const Refusal refusals[] = {
        {"blank text", {0, D, 0, QStringLiteral("  \n "), {1, 0, 0, 0}}, "Необходимо указать текст задания"},
        {"no storage", {0, 0, 0, QStringLiteral("Текст"), {1, 0, 0, 0}}, "Необходимо указать склад/торговую точку"},
        {"neither: the text is checked first", {0, 0, 0, QString(), {}}, "Необходимо указать текст задания"},
    };
    const qint64 before = value(QStringLiteral("select count(*) from waybill_jobs")).toInt64();
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        try {
            SaveWayBillJob(db(), c.job, day(3, 10));
            // Without this a save that wrongly succeeds would pass unnoticed, because the
            // expectation on the message runs only in the catch block.
            ADD_FAILURE() << "saved";
        } catch (const ExceptionWarning &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from waybill_jobs")).toInt64(), before);

    // The date is 0, so the day passed as the last argument is stored instead. The text loses its
    // outer spaces, and the four zero counts become NULL.
    const qint64 id = SaveWayBillJob(db(), {0, D, 0, QStringLiteral("  Забрать возврат  "), {0, 0, 0, 0}}, day(3, 10));
    ASSERT_NE(id, 0);
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select date_doc, job_content, cnt_full_boxes, cnt_full_boxes1, cnt_full_boxes2, cnt_full_boxes3 from waybill_jobs where id = :id"),
        {Variant(id)}, db());
    EXPECT_EQ(row[0].toDateTime(), day(3, 10));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Забрать возврат"));
    // Indexes 2 to 5 are the four count columns of the select above.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(row[i].isNull()) << i;

    WayBillJob job;
    ASSERT_TRUE(ReadWayBillJob(db(), id, job));
    // Read, change and save again: the ID is now set, so the same row is updated and the same ID
    // returned. The job's own date, 12 March, wins over the passed 10 March.
    job.CntFullBoxes[2] = 7;
    job.DateDoc = day(3, 12);
    EXPECT_EQ(SaveWayBillJob(db(), job, day(3, 10)), id);
    WayBillJob again;
    ASSERT_TRUE(ReadWayBillJob(db(), id, again));
    EXPECT_EQ(again.DateDoc, day(3, 12));
    EXPECT_EQ(again.CntFullBoxes[2], 7);
    // The column holds NULL, which reads back as 0, so the NULLs do not leak into the structure.
    EXPECT_EQ(again.CntFullBoxes[0], 0);

    // A job deleted meanwhile: nothing to read, and saving it again makes a new one.
    DeleteWayBillJob(db(), id);
    WayBillJob gone;
    EXPECT_FALSE(ReadWayBillJob(db(), id, gone));
    EXPECT_EQ(gone.ID, 0);
}

TEST_F(stock_WayBillJobs, JournalConditions)
{
    // Puts JD1 on a sheet, which makes it the one distributed job; JD2 and J1 stay free.
    const qint64 sheet = newId(QStringLiteral("insert into waybills (number_doc, date_doc) values (5, '2024-03-09') returning id"));
    exec(QStringLiteral("insert into waybill_rows (id_waybills, id_waybill_jobs) values (:w, :j)"), {Variant(sheet), Variant(JD1)});
    struct Case { const char *what; WayBillJobFilter f; QList<qint64> expected; };
    // The filter's members are the not-distributed flag, the chosen storage, the typed storage
    // text and the start date. Default values switch a condition off, so {} lists the three jobs.
    const Case cases[] = {
        {"all, newest first", {}, {J1, JD2, JD1}},
        {"not distributed", {true, 0, {}, 0}, {J1, JD2}},
        {"chosen storage", {false, D, {}, 0}, {JD2, JD1}},
        {"typed storage text, containing", {false, 0, QStringLiteral(" Дельт "), 0}, {JD2, JD1}},
        {"typed text of two storages", {false, 0, QStringLiteral("а"), 0}, {J1, JD2, JD1}},
        {"a chosen storage wins over the text", {false, T, QStringLiteral("Дельта"), 0}, {J1}},
        {"start date", {false, 0, {}, day(3, 7)}, {J1, JD2}},
        {"all conditions", {true, D, {}, day(3, 1)}, {JD2}},
    };
    // J1 of the route-sheet fixture is dated by the database's clock, after every other job.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(journal(c.f), c.expected);
    }
    MemDataSet list;
    ReadWayBillJobs(list, {}, db());
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(JD1)));
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Точка Дельта"));
    EXPECT_TRUE(list.FieldByName(QStringLiteral("WAYBILL_CONTENT"))->AsString().contains(QStringLiteral(": №5")));
}

TEST_F(stock_WayBillJobs, AJobTwoSheetsHoldListsTheNewestSheet)
{
    const qint64 older = newId(QStringLiteral("insert into waybills (number_doc, date_doc) values (5, '2024-03-01') returning id"));
    // This sheet is later by date, by number and by insertion, so the expected №6 does not tell
    // which of them decides.
    const qint64 newer = newId(QStringLiteral("insert into waybills (number_doc, date_doc) values (6, '2024-03-09') returning id"));
    for (qint64 w : {older, newer})
        exec(QStringLiteral("insert into waybill_rows (id_waybills, id_waybill_jobs) values (:w, :j)"), {Variant(w), Variant(JD1)});
    MemDataSet list;
    // A subselect used as a single value raises an error in Firebird when it finds two rows, so
    // reading the list at all is part of the check.
    ASSERT_NO_THROW(ReadWayBillJobs(list, {}, db()));
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(JD1)));
    EXPECT_TRUE(list.FieldByName(QStringLiteral("WAYBILL_CONTENT"))->AsString().contains(QStringLiteral(": №6")));
}

TEST_F(stock_WayBillJobs, RefreshOfOneRowMergesWithoutReload)
{
    MemDataSet list;
    ReadWayBillJobs(list, {}, db());
    const int count = list.RecordCount();
    ASSERT_TRUE(list.Locate(QStringLiteral("ID"), Variant(JD1)));
    // The change goes straight to the table, so the loaded list still holds the old text until the
    // refresh.
    exec(QStringLiteral("update waybill_jobs set job_content = 'Новый текст', cnt_full_boxes = 3 where id = :id"), {Variant(JD1)});
    list.First();   // the edited job is not the current row
    ASSERT_TRUE(RefreshWayBillJobRow(list, JD1, db()));
    EXPECT_EQ(list.RecordCount(), count);
    // The refresh must also make the job the current row, since the cursor was moved away just
    // before.
    EXPECT_EQ(list.FieldByName(QStringLiteral("ID"))->AsLargeInt(), JD1);
    EXPECT_EQ(list.FieldByName(QStringLiteral("JOB_CONTENT"))->AsString(), QStringLiteral("Новый текст"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("CNT_FULL_BOXES"))->AsInteger(), 3);

    // The job is dated 1 March, earlier than JD2, so its place at the top comes from where the
    // refresh inserts a new row and not from sorting by date.
    const qint64 fresh = SaveWayBillJob(db(), {0, C, day(3, 1), QStringLiteral("Новое"), {}}, day(3, 10));
    ASSERT_TRUE(RefreshWayBillJobRow(list, fresh, db()));
    EXPECT_EQ(list.RecordCount(), count + 1);
    EXPECT_EQ(list.RecNo(), 1) << "a new job comes first";
    EXPECT_EQ(list.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Склад Вега"));

    DeleteWayBillJob(db(), fresh);
    // False tells the caller that the job is no longer in the database; the row shown for it is
    // left alone, hence the unchanged count.
    EXPECT_FALSE(RefreshWayBillJobRow(list, fresh, db()));
    EXPECT_EQ(list.RecordCount(), count + 1) << "a vanished job leaves the list as it was";
}
