// The marks' exchange history: the state rules, the send fields, the ID rule and the logs.
#include "MarkingFixture.h"

#include "MDLPMarksIO.h"
#include "MarksSeed.h"

#include <gtest/gtest.h>

namespace {
// A moment in March 2024, given by day, hour and minute, so that the tests can tell document times
// and verdict times apart.
DateTime At(int d, int h, int m = 0) { return dt::EncodeDateTime(2024, 3, d, h, m, 0, 0); }
} // namespace

// Runs a table of cases through AddMarkIORecord, once for an incoming and once for an outgoing
// mark, and compares the state stored with the mark. The new state depends on the document type,
// the result and the state the mark had before.
TEST_F(marking_client, ExchangeStatesFollowTheHistoryRows)
{
    const MarksSeed seed{db()};
    const qint64 storage = seed.Storage("P-1");
    const qint64 goods = seed.Goods();
    const qint64 lot = seed.Lot(storage, goods);
    const qint64 out = seed.OutInvoice(storage, 0);
    const qint64 outRow = seed.OutRow(out, lot, goods);
    const qint64 box = seed.InMark(lot, 0);

    struct Case
    {
        const char *type;
        int result, state;
        int in, out; // expected states (0: NULL)
        // Puts the incoming mark into a box. Only the 912 case uses it: the state becomes 8
        // instead of 7.
        bool parent = false;
    };
    // Reading example: {"431", 2, 1, 3, 3} starts with state 1, records a 431 with result 2 and
    // expects state 3 on both sides. With the same result, state 4 stays 4. A 601 moves state 2
    // back to 1 but leaves 5 alone, and type 999 changes nothing.
    const std::vector<Case> cases = {
        {"601", 0, 5, 5, 5},  {"601", 0, 2, 1, 1},  {"601", 0, 0, 1, 1},  {"415", 1, 1, 2, 2},  {"415", 0, 1, 1, 1},
        {"416", 1, 6, 6, 6},  {"431", 2, 3, 3, 3},  {"431", 2, 4, 4, 4},  {"431", 2, 1, 3, 3},  {"431", 2, 2, 3, 3},
        {"431", 1, 4, 5, 5},  {"431", 0, 1, 1, 1},  {"701", 1, 5, 6, 6},  {"701", 1, 6, 6, 6},  {"701", 1, 7, 7, 7},
        {"701", 1, 8, 8, 8},  {"912", 1, 0, 7, 0},  {"912", 1, 0, 8, 0, true}, {"912", 0, 0, 0, 0}, {"РВ", 0, 4, 6, 6},
        {"РВ", 0, 5, 5, 5},   {"606", 0, 2, 3, 3},  {"251", 1, 1, 4, 4},  {"607", 0, 4, 5, 5},  {"702", 1, 2, 5, 5},
        {"999", 1, 1, 1, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " R=" + std::to_string(c.result) + " S=" + std::to_string(c.state));
        // Each case gets new marks, so the state can come only from the starting value and the one
        // history row added here.
        const qint64 inMark = seed.InMark(lot, c.state, c.parent ? box : 0);
        const qint64 outMark = seed.OutMark(outRow, c.state);
        // The number makes the document new for every case, and doc-1 is looked up again at the
        // end of the test. Both sides may share an ID because their histories are in separate
        // tables.
        const QString doc = QStringLiteral("doc-%1").arg(++n);
        AddMarkIORecord(false, 0, doc, inMark, QString(), At(1, 9), QString::fromUtf8(c.type), At(1, 8), QString(), c.result,
                        QString());
        AddMarkIORecord(true, 0, doc, outMark, QString(), At(1, 9), QString::fromUtf8(c.type), At(1, 8), QString(), c.result,
                        QString());
        // NULL is read as 0, which matches the way the table of cases writes "no state".
        EXPECT_EQ(seed.Value("select coalesce(io_status, 0) from in_invoices_marks where id = :id", {Variant(inMark)}).toInt(), c.in);
        EXPECT_EQ(seed.Value("select coalesce(io_status, 0) from out_invoices_marks where id = :id", {Variant(outMark)}).toInt(), c.out);
    }

    // The same document twice for one mark: one row; the second call changes no state.
    const qint64 mark = seed.OutMark(outRow, 0);
    AddMarkIORecord(true, 1, "twice", mark, "req", At(1, 9), "601", At(1, 8), "text", 0, QString());
    // The first call left the state at 1, as in the case of a 601 on a mark without state. Setting
    // 3 by hand makes it visible if the second call wrote the state again.
    seed.Exec("update out_invoices_marks set io_status = 3 where id = :id", {Variant(mark)});
    AddMarkIORecord(true, 1, "twice", mark, "req", At(1, 9), "601", At(1, 8), "text", 0, QString());
    EXPECT_EQ(seed.Value("select count(*) from out_invoices_marks_io where id_out_invoices_marks = :id", {Variant(mark)}).toInt(), 1);
    EXPECT_EQ(seed.Value("select io_status from out_invoices_marks where id = :id", {Variant(mark)}).toInt(), 3);
    // Empty texts and a result of 0 are stored as NULL.
    const Variant nulls = seed.Value("select iif(request_id is null, 1, 0) + iif(oper_text is null, 2, 0) + "
                                     "iif(oper_result is null, 4, 0) + iif(oper_result_text is null, 8, 0) "
                                     "from out_invoices_marks_io where document_id = 'doc-1'");
    // Each column that is NULL adds its own bit, so 1 + 2 + 4 + 8 = 15 means all four are NULL.
    // Any other sum tells which one is not.
    EXPECT_EQ(nulls.toInt(), 15);
}

TEST_F(marking_client, TheStateTimeIsTheVerdictTimeElseTheDocumentTime)
{
    const MarksSeed seed{db()};
    const qint64 storage = seed.Storage("P-1");
    const qint64 goods = seed.Goods();
    const qint64 lot = seed.Lot(storage, goods);
    for (const bool withVerdictTime : {false, true}) {
        SCOPED_TRACE(withVerdictTime);
        const qint64 mark = seed.InMark(lot, 1);
        const QString doc = withVerdictTime ? QStringLiteral("a") : QStringLiteral("b");
        // A 431 without a result leaves state 1 as it is, so no state time is written yet, as the
        // next check confirms.
        AddMarkIORecord(false, 1, doc, mark, QString(), At(2, 10), "431", At(2, 9), QString(), 0, QString());
        EXPECT_TRUE(seed.Value("select io_status_dt from in_invoices_marks where id = :id", {Variant(mark)}).isNull());
        // Plays the arrival of the verdict by writing it straight into the history row. In one of
        // the two rounds the verdict comes without a time.
        seed.Exec("update in_invoices_marks_io set oper_result = 1, oper_result_dt = :d where document_id = :doc",
                  {withVerdictTime ? Variant::fromDateTime(At(3, 12)) : Variant::null(), Variant(doc)});
        const qint64 io = seed.Value("select id from in_invoices_marks_io where document_id = :doc", {Variant(doc)}).toInt64();
        UpdateMarkIOStatus(false, io);
        // Result 1 of a 431 gives state 5 in both rounds. Just the time differs: 3 March 12:00
        // from the verdict, or 2 March 10:00 from the document.
        EXPECT_EQ(seed.Value("select io_status from in_invoices_marks where id = :id", {Variant(mark)}).toInt(), 5);
        EXPECT_EQ(seed.Value("select io_status_dt from in_invoices_marks where id = :id", {Variant(mark)}).toDateTime(),
                  withVerdictTime ? At(3, 12) : At(2, 10));
    }
}

TEST_F(marking_client, AFailedStateUpdateLeavesNoHistoryRow)
{
    const MarksSeed seed{db()};
    const qint64 storage = seed.Storage("P-1");
    const qint64 goods = seed.Goods();
    const qint64 mark = seed.InMark(seed.Lot(storage, goods), 0);
    // The exception has to exist before the trigger that names it can be created.
    uib::UIBExecSQL("create exception e_marks_test 'state update refused'", {}, dm->GetFibDB());
    // "Is distinct from" also compares NULL. The mark starts without a state, and a plain <>
    // against NULL would not be true, so the trigger would let the update pass.
    uib::UIBExecSQL("create trigger in_invoices_marks_test for in_invoices_marks before update as begin "
                    "if (new.io_status is distinct from old.io_status) then exception e_marks_test; end",
                    {}, dm->GetFibDB());
    const auto [cls, msg] = Raised([&] {
        // A 601 on a mark without state sets state 1, and this change is what sets off the
        // trigger.
        AddMarkIORecord(false, 0, "d1", mark, QString(), At(1, 9), "601", At(1, 8), QString(), 0, QString());
    });
    EXPECT_TRUE(msg.contains("state update refused")) << msg.toStdString();
    // The history row must not survive when the state update fails, or the history would hold a
    // document that the mark's state does not reflect.
    EXPECT_EQ(seed.Value("select count(*) from in_invoices_marks_io").toInt(), 0);
}

TEST_F(marking_client, SendFieldsAreWrittenOnlyWhenAGivenValueDiffers)
{
    const MarksSeed seed{db()};
    const qint64 storage = seed.Storage("P-1");
    const qint64 goods = seed.Goods();
    const qint64 lot = seed.Lot(storage, goods);
    const qint64 row = seed.OutRow(seed.OutInvoice(storage, 0), lot, goods);
    // The last 0 is stored as a real sent type of 0, not as NULL. The call below that passes 0
    // again depends on this.
    const qint64 mark = seed.OutMark(row, 0, QString(), QString(), 0);
    // Counts the updates of the mark in the data module's session.
    uib::UIBExecSQL("create trigger out_invoices_marks_count for out_invoices_marks after update as begin "
                    "rdb$set_context('USER_SESSION', 'MARK_UPDATES', "
                    "coalesce(cast(rdb$get_context('USER_SESSION', 'MARK_UPDATES') as integer), 0) + 1); end",
                    {}, dm->GetFibDB());
    auto updates = [&] {
        // Must go through the same connection as the counted updates, since another session would
        // not see this counter.
        return uib::UIBQueryValueDB("select coalesce(cast(rdb$get_context('USER_SESSION', 'MARK_UPDATES') as integer), 0) "
                                    "from rdb$database",
                                    {}, dm->GetFibDB())
            .toInt();
    };
    // A sent type of -1 and default amounts stand for "nothing given", so the row is not touched.
    UpdateMarkSendFields(true, -1, mark, Currency(), Currency());
    UpdateMarkSendFields(true, 0, mark, Currency(), Currency()); // sent type already 0
    EXPECT_EQ(updates(), 0);
    // Price and VAT sum are written by a single update, which is why the counter goes up by one
    // and not by two.
    UpdateMarkSendFields(true, 0, mark, Currency::fromInt(110), Currency::fromInt(10));
    EXPECT_EQ(updates(), 1);
    // Joining with || gives NULL as soon as one part is NULL, so the comparison also proves that
    // all three fields are filled.
    const Variant v = seed.Value("select sent_type || ' ' || price || ' ' || summary_nds from out_invoices_marks where id = :id",
                                 {Variant(mark)});
    EXPECT_EQ(v.toString(), QStringLiteral("0 110.0000 10.0000"));
    // Passing just a new type must leave the price of 110 from the earlier call in place.
    UpdateMarkSendFields(true, 2, mark, Currency(), Currency());
    EXPECT_EQ(seed.Value("select sent_type from out_invoices_marks where id = :id", {Variant(mark)}).toInt(), 2);
    EXPECT_EQ(seed.Value("select price from out_invoices_marks where id = :id", {Variant(mark)}).toCurrency(),
              Currency::fromInt(110));

    for (const bool isOut : {true, false}) {
        SCOPED_TRACE(isOut);
        // No seeded mark has this ID. A missing row has to raise an error that names the table,
        // and not pass as an update of zero rows.
        const auto [cls, msg] = Raised([&] { UpdateMarkSendFields(isOut, 1, 987654321012LL, Currency(), Currency()); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        EXPECT_EQ(msg, QStringLiteral("Не могу найти запись с ID = 987654321012 в таблице ") + (isOut ? "out" : "in")
                           + "_invoices_marks");
    }
}

TEST_F(marking_client, HistoryRowsTakeIDsOfTheExchangeNetworkAndLogTheirChanges)
{
    const MarksSeed seed{db()};
    // Set before any row is inserted, because IDs are built from these values as generator * 10 +
    // 3. A generator value of 5, for example, gives ID 53.
    seed.Exec("update db_vars set cnt_storages = 10, stid = 3");
    const qint64 storage = seed.Storage("P-1");
    const qint64 goods = seed.Goods();
    const qint64 lot = seed.Lot(storage, goods);
    const qint64 inMark = seed.InMark(lot, 0);
    const qint64 outMark = seed.OutMark(seed.OutRow(seed.OutInvoice(storage, 0), lot, goods), 0);
    AddMarkIORecord(false, 0, "i1", inMark, QString(), At(1, 9), "601", At(1, 8), QString(), 0, QString());
    AddMarkIORecord(false, 0, "i2", inMark, QString(), At(1, 9), "601", At(1, 8), QString(), 0, QString());
    AddMarkIORecord(true, 1, "o1", outMark, QString(), At(1, 9), "415", At(1, 8), "note", 0, QString());
    // A step of 0 reads the generator without advancing it. Two incoming rows were added, so the
    // first one used inGen - 1 and the second one inGen.
    const qint64 inGen = seed.Value("select gen_id(gen_in_invoices_marks_io_id, 0) from rdb$database").toInt64();
    const qint64 outGen = seed.Value("select gen_id(gen_out_invoices_marks_io_id, 0) from rdb$database").toInt64();

    // Changes of a history row are logged with the old values.
    seed.Exec("update out_invoices_marks_io set oper_result = 1, oper_result_text = 'ok' where document_id = 'o1'");
    seed.Exec("delete from out_invoices_marks_io where document_id = 'o1'");
    // The result is addressed as at(column, row). Row 0 is the log entry of the update and row 1
    // that of the delete.
    const Variant logs = uib::UIBQueryValues2DDB(
        "select old_id, new_id, old_doc_type, old_oper_result, old_oper_text, old_id_out_invoices_marks, "
        "old_id_global from out_invoices_marks_io_logs order by id",
        {}, db());
    ASSERT_FALSE(logs.isNull());
    const qint64 outId = outGen * 10 + 3;
    EXPECT_EQ(logs.at(0, 0).toInt64(), outId);
    EXPECT_EQ(logs.at(0, 1).toInt64(), outId);
    EXPECT_EQ(logs.at(1, 0).toInt64(), outId);
    EXPECT_TRUE(logs.at(1, 1).isNull()); // the delete
    EXPECT_EQ(logs.at(2, 0).toString(), QStringLiteral("415"));
    // Each entry keeps the values from before its change: the update logs the result as still
    // NULL, the delete logs the 1 that the update had set.
    EXPECT_TRUE(logs.at(3, 0).isNull());
    EXPECT_EQ(logs.at(3, 1).toInt(), 1);
    EXPECT_EQ(logs.at(4, 0).toString(), QStringLiteral("note"));
    EXPECT_EQ(logs.at(5, 0).toInt64(), outMark);
    EXPECT_EQ(logs.at(6, 0).toInt64(), outId);

    // The IDs as the database file holds them, read by isql after everything detached.
    dm.reset();
    CloseAll();
    QProcess isql;
    // Error output is merged in, so a message from isql ends up in the compared text and makes the
    // test fail with a readable cause.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), path()});
    // List mode prints each column as a name followed by its value. After simplified() the whole
    // output is one line with single spaces.
    isql.write("set list on; select id, id_global, stid from in_invoices_marks_io order by id;\n");
    // The end of input is what makes isql quit; otherwise the wait below would run into its time
    // limit.
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000));
    const QString text = QString::fromLocal8Bit(isql.readAll()).simplified();
    // The first arg() fills both places of %1, so id and id_global must be equal. With inGen = 2
    // the expected IDs are 13 and 23.
    const QString expected = QStringLiteral("ID %1 ID_GLOBAL %1 STID 3 ID %2 ID_GLOBAL %2 STID 3")
                                 .arg((inGen - 1) * 10 + 3)
                                 .arg(inGen * 10 + 3);
    EXPECT_EQ(text, expected);
}
