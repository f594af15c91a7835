// The summary price list on a fresh database: the merged rows against the stored price rows,
// the order buffer and its file, and the purchase requests written from it, each checked by
// independent queries.
#include "MultiPriceFixture.h"

#include "FbClient.h"
#include "FbOneCall.h"
#include "MultiPriceOrderTotal.h"
#include "ThrowsWithText.h"

#include <set>

namespace {

// Takes TMultiPrice and its totals dialog through purchasing runs against a Firebird database. SQL
// inserts the price rows, Collect loads them into MainDS, AddPReqToCDS puts quantities into
// cdsMultiPricePreq and its file, CalcTotals groups that buffer, and MakePreqs writes the ticked
// totals as out_preq requests. That order matters: totals describe the buffer as it stood when
// they were calculated, so the tests recalculate them after each change. Models created in one
// test share the order file, so a later model can restore what an earlier one saved. FPort gathers
// the windows, hints and questions shown, and keeps them until Clear.
class purchasing_MultiPrice : public MultiPriceTest
{
protected:
    // Three offers of one name at 100, 110 and 90, each in its own price list. RC is the cheapest,
    // yet the tests expect it in no merged list, so percentages count from RA's 100. The base
    // SetUp goes first because the rows need the lists HA, HB and HC.
    void SetUp() override
    {
        MultiPriceTest::SetUp();
        RA = Row(HA, QStringLiteral("Анальгин таб 500мг"), 100);
        RB = Row(HB, QStringLiteral("Анальгин таб 500мг"), 110);
        RC = Row(HC, QStringLiteral("Анальгин таб 500мг"), 90);
    }
    // The merged rows as "ID|PERCENT_PLUS|GOODSCOLORTAG".
    static QStringList Merged(TMultiPrice &m)
    {
        // Walks MainDS to its end, so a caller has to Locate a row again before it reads fields
        // from it. A null percent is spelled "null" to keep it distinct from a real 0, which
        // AsFloat alone would not show.
        QStringList out;
        for (m.MainDS.First(); !m.MainDS.Eof(); m.MainDS.Next())
            out << QStringLiteral("%1|%2|%3").arg(m.MainDS.FieldByName(QStringLiteral("ID"))->AsString(),
                                                  m.MainDS.FieldByName(QStringLiteral("PERCENT_PLUS"))->IsNull()
                                                      ? QStringLiteral("null")
                                                      : QString::number(m.MainDS.FieldByName(QStringLiteral("PERCENT_PLUS"))->AsFloat()),
                                                  m.MainDS.FieldByName(QStringLiteral("GOODSCOLORTAG"))->AsString());
        return out;
    }
    QList<UiRecord> Hints() const { return FPort->Records(UiRecord::PrepareHint); }
    // Looks through records of every kind, not just hints, and wants the whole text to match.
    // Records pile up during a test, so where an earlier step could have shown the same text, call
    // FPort->Clear() first.
    bool HintShown(const QString &text) const
    {
        for (const UiRecord &r : FPort->Records())
            if (r.Text == text)
                return true;
        return false;
    }
    // Ids of the rows that SetUp inserts. A test that replaces a row must store the new id here,
    // as the first test does, because the later expectations are built from these values.
    qint64 RA = 0, RB = 0, RC = 0;
};

} // namespace

TEST_F(purchasing_MultiPrice, MergedListHoldsReadyListsSortedWithPercentOverTheFirstOffer)
{
    // A's and B's rows registered against own goods through the barcode.
    const qint64 g = Id(QStringLiteral("insert into goods (name, barcode) values ('Анальгин таб 500мг', '4600999') returning id"));
    // The rows are deleted and inserted anew, this time with the barcode, so that the insert
    // itself links them to the goods. RA and RB then hold new ids.
    Exec(QStringLiteral("delete from prices_rows where id in (:a, :b)"), {RA, RB});
    RA = Row(HA, QStringLiteral("Анальгин таб 500мг"), 100, QStringLiteral("4600999"));
    RB = Row(HB, QStringLiteral("Анальгин таб 500мг"), 110, QStringLiteral("4600999"));
    // Everything below about PRICE_CURRENT depends on this link, so a failure here stops the test
    // instead of producing misleading mismatches further on.
    ASSERT_EQ(Value(QStringLiteral("select id_goods from prices_rows where id = :id"), {RA}).toInt64(), g);
    Exec(QStringLiteral("insert into goods_registries (id_goods, id_storage, price_current) values (:g, null, 130)"), {g});
    auto m = Model();
    Collect(*m, false, false);
    // RA is the group's first offer, so it has no percent and colour tag 0. RB costs 110 against
    // 100, which gives (110 - 100) / 100 = 10 % and tag 1.
    EXPECT_EQ(Merged(*m), (QStringList{QStringLiteral("%1|null|0").arg(RA), QStringLiteral("%1|10|1").arg(RB)}));
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PRICE_CURRENT"))->AsCurrency(), Currency::fromInt(130));
    // A row without a barcode matches no goods, so its current price must be null and not 0 or the
    // 130 of the neighbouring group. It is deleted again below to keep it out of the later
    // expected lists.
    const qint64 unregistered = Row(HB, QStringLiteral("Цитрамон"), 7);
    Collect(*m, false, false);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(unregistered)));
    EXPECT_TRUE(m->MainDS.FieldByName(QStringLiteral("PRICE_CURRENT"))->IsNull());
    Exec(QStringLiteral("delete from prices_rows where id = :id"), {unregistered});

    // A second goods starts a new group, counted from 0 again; a limit of 5 % drops B's offer.
    const qint64 other = Row(HB, QStringLiteral("Бинт стерильный"), 20);
    // B's offer stands 10 % over the first one and falls outside the limit of 5. The new goods is
    // the first offer of its own group, so it has no percent to be measured by and stays.
    m->Settings.MaxPercent = 5;
    Collect(*m, false, false);
    EXPECT_EQ(Merged(*m), (QStringList{QStringLiteral("%1|null|0").arg(RA), QStringLiteral("%1|null|0").arg(other)}));

    // The server name filter is bound, never part of the text.
    m->Settings.MaxPercent = 0;
    // Each case pairs the typed text with the value that should be bound and the number of rows
    // that should come back.
    struct Case { QString text; QString bound; int rows; };
    // Words are upper-cased and joined with %, so "анальг таб" becomes %АНАЛЬГ%ТАБ% and finds RA
    // and RB. The quote in the second case stays an ordinary character of the value and matches
    // nothing. The third case, 150 letters and 152 characters once bound, must give an empty list
    // and not an error.
    const QList<Case> cases = {
        {QStringLiteral("анальг таб"), QStringLiteral("%АНАЛЬГ%ТАБ%"), 2},
        {QStringLiteral("бинт' or 1=1 --"), QStringLiteral("%БИНТ'%OR%1=1%--%"), 0},
        {QString(150, QChar(0x0411)), QLatin1Char('%') + QString(150, QChar(0x0411)) + QLatin1Char('%'), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(MultiPriceFilterValue(c.text), c.bound);
        m->Settings.FilterName = c.text;
        // The SQL is built with the filter already set, so this would catch the typed text being
        // pasted into the statement in place of a parameter.
        EXPECT_FALSE(BuildMultiPriceSQL(m->Settings).contains(c.text));
        Collect(*m, false, false);
        EXPECT_EQ(m->MainDS.RecordCount(), c.rows);
    }
    // Only the checked lists.
    m->Settings.FilterName.clear();
    // FilterName is cleared beforehand so that just the list choice narrows the result. The
    // expected number is counted straight from prices_rows, which works because MaxPercent is 0
    // again and drops no offer of HB.
    m->Settings.CheckedHeaders = {HB};
    Collect(*m, false, false);
    EXPECT_EQ(m->MainDS.RecordCount(),
              Value(QStringLiteral("select count(*) from prices_rows where id_prices_headers = :h"), {HB}).toInt());
}

TEST_F(purchasing_MultiPrice, BranchesParseAs64BitIdsWithoutRepeats)
{
    struct Case { QString text; std::vector<qint64> ids; };
    // Branch 0 is the fallback when nothing in the text parses, as for an empty string or "x"; it
    // is not added to a list that has other ids, as 3000000000 shows. That id also exceeds 32
    // bits, so parsing through int would spoil it. In "0,5,x,5" the bad part and the repeat both
    // drop out.
    const QList<Case> cases = {
        {QStringLiteral("0,12"), {0, 12}},
        {QStringLiteral("0,5,x,5"), {0, 5}},
        {QStringLiteral("3000000000"), {3000000000LL}},
        {QString(), {0}},
        {QStringLiteral("x"), {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TMultiPrice::ParseBranchesList(c.text), c.ids);
    }
    // Branch 0 owns the bare column name and other branches append their id. Reading the id back
    // gives 0 for the bare name and for an unreadable suffix alike, so a caller cannot tell
    // "PREQ_FLD_ab" from branch 0 by the result.
    EXPECT_EQ(TMultiPrice::GetPreqFieldName(0), QStringLiteral("PREQ_FLD"));
    EXPECT_EQ(TMultiPrice::GetPreqFieldName(3000000000LL), QStringLiteral("PREQ_FLD_3000000000"));
    EXPECT_EQ(TMultiPrice::GetID_BranchFromFieldName(QStringLiteral("PREQ_FLD_3000000000")), 3000000000LL);
    EXPECT_EQ(TMultiPrice::GetID_BranchFromFieldName(QStringLiteral("PREQ_FLD_ab")), 0);
    EXPECT_EQ(TMultiPrice::GetID_BranchFromFieldName(QStringLiteral("PREQ_FLD")), 0);
}

TEST_F(purchasing_MultiPrice, OrderBufferAddsReplacesSurvivesAReopenAndFollowsPrices)
{
    auto m = Model();
    m->SetBranchesList(QStringLiteral("0,12"));
    Collect(*m, false, false);
    // The first argument chooses between adding (true) and replacing (false), and the return value
    // is the quantity held before the call. So 3 is added to 0, then 5 to 3 giving 8, and the
    // replacing call returns 8 and leaves 5.
    EXPECT_EQ(m->AddPReqToCDS(true, RA, 3, 0), 0);
    EXPECT_EQ(m->AddPReqToCDS(true, RA, 5, 0), 3);
    EXPECT_EQ(m->OrderQuantity(RA, 0), 8);
    EXPECT_EQ(m->AddPReqToCDS(false, RA, 5, 0), 8);
    EXPECT_EQ(m->OrderQuantity(RA, 0), 5);
    // Adding 0 for a row that has no order must not create an empty line, which is why the buffer
    // still counts one record, RA's.
    EXPECT_EQ(m->AddPReqToCDS(true, RB, 0, 0), 0);
    EXPECT_EQ(m->cdsMultiPricePreq.RecordCount(), 1);
    // No save was asked for: AddPReqToCDS by itself has to leave the order in the file, which is
    // what lets the next model restore it.
    EXPECT_TRUE(QFile::exists(m->OrderBufferFile()));
    // The merged row shows the order and its sums: 5 × 100.
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PREQ_FLD"))->AsInteger(), 5);
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("SUMM"))->AsCurrency(), Currency::fromInt(500));

    // A new model restores the line; the price follows the reloaded row.
    Exec(QStringLiteral("update prices_rows set price = 95 where id = :id"), {RA});
    // The branches are set before Collect so that the restored buffer has a column for each of
    // them. Collect's second argument asks for the saved order to be restored, and its third for
    // the user to be asked first.
    auto m2 = Model();
    m2->SetBranchesList(QStringLiteral("0,12"));
    Collect(*m2, true, false);
    EXPECT_EQ(m2->OrderQuantity(RA, 0), 5);
    // The saved line was entered at 100, but the total uses the reloaded price: 5 × 95 = 475.
    EXPECT_EQ(m2->OrderBufferTotal(0), Currency::fromInt(475));

    // Totals over branches: 2 × 10.50 (branch 0) and 1 × 3.25 (branch 12).
    Exec(QStringLiteral("update prices_rows set price = 10.5 where id = :id"), {RA});
    Exec(QStringLiteral("update prices_rows set price = 3.25 where id = :id"), {RB});
    // The restored line is dropped and the rows are collected again, so the totals below rest on
    // the two new prices and not on the 95 loaded before.
    m2->ResetOrderBuffer();
    Collect(*m2, false, false);
    m2->AddPReqToCDS(false, RA, 2, 0);
    m2->AddPReqToCDS(false, RB, 1, 12);
    // Branch -1 means the sum over the branches: 21.00 + 3.25 = 24.25. The raw value carries four
    // decimal places, hence 242500 for the whole and 32500 for branch 12.
    EXPECT_EQ(m2->OrderBufferTotal(-1), Currency::fromRaw(242500));
    EXPECT_EQ(m2->OrderBufferTotal(12), Currency::fromRaw(32500));

    // A file holding only PREQ_FLD gains the column of branch 12; a vanished row drops its line.
    auto m3 = Model();
    // SetBranchesList is left out on purpose, so m3 writes a file that has just the column of
    // branch 0. RB is deleted from the database after its line reached the file, which gives m4
    // both problems in one restore.
    Collect(*m3, false, false);
    m3->ResetOrderBuffer();
    m3->AddPReqToCDS(false, RA, 4, 0);
    m3->AddPReqToCDS(false, RB, 1, 0);
    Exec(QStringLiteral("delete from prices_rows where id = :id"), {RB});
    auto m4 = Model();
    m4->SetBranchesList(QStringLiteral("0,12"));
    Collect(*m4, true, false);
    EXPECT_NE(m4->cdsMultiPricePreq.FindField(QStringLiteral("PREQ_FLD_12")), nullptr);
    EXPECT_EQ(m4->cdsMultiPricePreq.RecordCount(), 1);
    EXPECT_EQ(m4->OrderQuantity(RA, 0), 4);

    // Asked on opening: Cancel leaves it empty and the file gone.
    auto m5 = Model();
    Collect(*m5, true, true);
    EXPECT_EQ(m5->cdsMultiPricePreq.RecordCount(), 0);
    EXPECT_FALSE(QFile::exists(m5->OrderBufferFile()));
    // One question in the whole test so far, so the restores by m2 and m4, with the third argument
    // false, asked nothing.
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);

    // "Новая": Cancel changes nothing, OK empties the order and deletes the file.
    m5->AddPReqToCDS(false, RA, 1, 0);
    // No answer has been queued, and the port then answers as Cancel. PushAnswer(1) below supplies
    // the OK for the second call.
    EXPECT_FALSE(m5->CreateNew());
    EXPECT_EQ(m5->OrderQuantity(RA, 0), 1);
    FPort->PushAnswer(1);
    EXPECT_TRUE(m5->CreateNew());
    // CreateNew starts a new collection and returns before it is finished, so the test has to wait
    // before it looks at the buffer and the file.
    ASSERT_TRUE(m5->WaitCollected(60000));
    EXPECT_EQ(m5->cdsMultiPricePreq.RecordCount(), 0);
    EXPECT_FALSE(QFile::exists(m5->OrderBufferFile()));

    // A file of zero quantities opens empty without a question.
    m5->AddPReqToCDS(false, RA, 1, 0);
    m5->AddPReqToCDS(false, RA, 0, 0);
    // The question asked for m5 is still recorded, so without this Clear the check for no question
    // would fail on old records.
    FPort->Clear();
    auto m6 = Model();
    Collect(*m6, true, true);
    EXPECT_EQ(m6->cdsMultiPricePreq.RecordCount(), 0);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());
}

TEST_F(purchasing_MultiPrice, RequestsAreWrittenPerSupplierListAndBranchAndExtendTodaysOpenRequest)
{
    // The branch is a real ORGS row with its own id, as its requests will carry that id in
    // id_storage. Orders for branch 0 are stored with a null there, because no CurrentStorage is
    // set in this test.
    const qint64 branch = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Филиал', 'Ф12', 1) returning id"));
    auto m = Model();
    // With PreqReady off, the requests are written with can_use 0, still in editing. The second
    // run on the same day can extend them just because of that.
    m->PreqReady = false;
    m->SetBranchesList(QStringLiteral("0,") + QString::number(branch));
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RA, 2, 0);
    m->AddPReqToCDS(false, RA, 3, branch);
    // A negative quantity must give neither a total nor a request line. That leaves two totals,
    // both for list HA: one for branch 0 and one for the new branch.
    m->AddPReqToCDS(false, RB, -1, 0);
    auto totals = m->CalcTotals();
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(m->MakePreqs(totals, Now()), 2);
    const QString lines = QStringLiteral(
        "select coalesce(p.id_storage, 0) as st, p.id_orgs, p.id_prices_headers, p.can_use, p.date_doc, p.time_doc, p.id_db_users, "
        "coalesce(p.number_doc, 'null') as nd, r.quantity, r.price, r.name, r.name_producer, r.name_country, r.shelf_life, r.id_prices_rows "
        "from out_preq p join out_preq_rows r on r.id_out_preq = p.id order by 1");
    // Numbered in the order written: the larger total (the branch's) first.
    const QString expectedTail = QStringLiteral("|%1|%2|0|10.03.2024|09:30:00|7|%3|").arg(A).arg(HA);
    EXPECT_EQ(Rows(lines),
              (QStringList{QStringLiteral("0") + expectedTail.arg(2) + QStringLiteral("2|100|Анальгин таб 500мг|Завод|Россия|01.01.2026|%1").arg(RA),
                           QString::number(branch) + expectedTail.arg(1) + QStringLiteral("3|100|Анальгин таб 500мг|Завод|Россия|01.01.2026|%1").arg(RA)}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_rows where id_prices_rows = :r"), {RB}).toInt(), 0);
    // The buffer ends with no lines at all, so RB's -1 does not linger after the run either.
    EXPECT_EQ(m->cdsMultiPricePreq.RecordCount(), 0);
    EXPECT_TRUE(HintShown(QStringLiteral("Заявки сформированы.")));
    // The run's wait window counts the totals.
    int lastPos = -1;
    // Goes through all matching wait records and keeps the position of the last one, which has to
    // reach the maximum of 2. Starting at -1 makes the check fail if the window was not shown at
    // all.
    for (const UiRecord &r : FPort->Records(UiRecord::Wait))
        if (r.Text == QStringLiteral("Оформляем заявки") && r.VisibleProgress) {
            EXPECT_EQ(r.ProgressMax, 2);
            lastPos = r.ProgressPos;
        }
    EXPECT_EQ(lastPos, 2);

    // The same day: 4 more for branch 0 raise the line to 6 in the same request.
    m->AddPReqToCDS(false, RA, 4, 0);
    totals = m->CalcTotals();
    m->MakePreqs(totals, Now());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 2);
    EXPECT_EQ(Value(QStringLiteral("select r.quantity from out_preq p join out_preq_rows r on r.id_out_preq = p.id "
                                   "where p.id_storage is null")).toInt(), 6);
    // The expected hint is built from the id of the request that was extended, so it is read from
    // the table first.
    const qint64 open = Id(QStringLiteral("select id from out_preq where id_storage is null"));
    EXPECT_TRUE(HintShown(QStringLiteral("Заказ по поставщику Альфа был добавлен в заявку №%1").arg(open)));
    // The row log holds the old line.
    EXPECT_EQ(Value(QStringLiteral("select quantity from out_preq_rows_logs")).toInt(), 2);

    // Ready requests are never extended.
    m->PreqReady = true;
    m->AddPReqToCDS(false, RA, 1, 0);
    totals = m->CalcTotals();
    m->MakePreqs(totals, Now());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 3);

    // A switched-off supplier shows status 0 and gets nothing; a missing one -1.
    Exec(QStringLiteral("update orgs set isdisabled = 1 where id = :id"), {B});
    m->AddPReqToCDS(false, RB, 1, 0);
    totals = m->CalcTotals();
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(totals[0].StatusOrg, 0);
    EXPECT_FALSE(totals[0].Checked);
    // The tick is forced past the default to show that MakePreqs checks the supplier's status for
    // itself. It writes nothing, and the ordered quantity stays in the buffer.
    totals[0].Checked = true;
    EXPECT_EQ(m->MakePreqs(totals, Now()), 0);
    EXPECT_EQ(m->OrderQuantity(RB, 0), 1);
}

TEST_F(purchasing_MultiPrice, AFailedRequestRollsBackAloneAndKeepsItsOrder)
{
    // Makes the database refuse one particular line by its name. This brings a request down
    // halfway, after its header and possibly other lines have been inserted.
    Exec(QStringLiteral("create trigger test_refuse_line for out_preq_rows active before insert position 5 as "
                        "begin if (new.name = 'Отказ') then exception exception_cant_edit_row; end"));
    // The refused row is in the same list as RB, so the two share one request. When that request
    // is rolled back RB's good line goes with it, and both quantities must still be in the buffer,
    // while A's request is written and its order cleared.
    const qint64 refused = Row(HB, QStringLiteral("Отказ"), 5);
    auto m = Model();
    m->PreqReady = false;
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RA, 2, 0);
    m->AddPReqToCDS(false, RB, 3, 0);
    m->AddPReqToCDS(false, refused, 1, 0);
    auto totals = m->CalcTotals();
    EXPECT_EQ(m->MakePreqs(totals, Now()), 1);
    EXPECT_EQ(Rows(QStringLiteral("select id_orgs from out_preq")), QStringList{QString::number(A)});
    EXPECT_EQ(m->OrderQuantity(RB, 0), 3);
    EXPECT_EQ(m->OrderQuantity(refused, 0), 1);
    EXPECT_EQ(m->OrderQuantity(RA, 0), 0);
    EXPECT_FALSE(FPort->Records(UiRecord::PrepareHint).isEmpty());

    // Another attachment holds today's open request of A: that request fails, then after the
    // lock is released a second run adds the quantities exactly once.
    const qint64 open = Id(QStringLiteral("select id from out_preq"));
    m->AddPReqToCDS(false, RA, 4, 0);
    {
        // This transaction stays open across the MakePreqs call below. "with lock" takes the write
        // lock on the request's row without changing it, and the lock lasts until Rollback.
        fb::Transaction locker(nullptr, db());
        locker.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        locker.StartTransaction();
        fb::QueryValue(&locker, QStringLiteral("select id from out_preq where id = :id with lock"), {open});
        totals = m->CalcTotals();
        // B's order would fail again on the refused line, so just A is ticked and the returned
        // count speaks for A's request alone.
        for (auto &t : totals)
            t.Checked = t.IdOrgs == A;
        EXPECT_EQ(m->MakePreqs(totals, Now()), 0);
        // The blocked run must not clear the order: these 4 are what the next run writes.
        EXPECT_EQ(m->OrderQuantity(RA, 0), 4);
        locker.Rollback();
    }
    totals = m->CalcTotals();
    for (auto &t : totals)
        t.Checked = t.IdOrgs == A;
    EXPECT_EQ(m->MakePreqs(totals, Now()), 1);
    // 2 from the first run and 4 from the retry give 6. If the blocked attempt had left anything
    // behind, the sum would be 10, or a second request would be counted.
    EXPECT_EQ(Value(QStringLiteral("select sum(quantity) from out_preq_rows where id_prices_rows = :r"), {RA}).toInt(), 6);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 1);
}

TEST_F(purchasing_MultiPrice, ASecondRunExtendsOnlyTodaysRequestStillInEditingAndListsGiveRequestsOfTheirOwn)
{
    const qint64 ha2 = Header(A, QStringLiteral("HA2"));
    const qint64 ra2 = Row(ha2, QStringLiteral("Анальгин таб 500мг"), 95);
    // ra2's producer is registered under a catalogue name of its own; the request keeps the
    // supplier's names.
    const qint64 producer = Id(QStringLiteral("insert into producers (name) values ('Фармстандарт-Лексредства') returning id"));
    // The trigger is off during the update so that none of its work touches this row and the
    // producer id is stored as given. It has to be switched on again for the rows used later.
    Exec(QStringLiteral("alter trigger prices_rows_register inactive"));
    Exec(QStringLiteral("update prices_rows set id_producers = :p where id = :id"), {producer, ra2});
    Exec(QStringLiteral("alter trigger prices_rows_register active"));
    auto m = Model();
    m->PreqReady = false;
    Collect(*m, false, false);

    // Each case: a first run writes 2 of RA (branch 0), the request's ready mark is then set as
    // given, and a second run writes 4 more.
    struct Case { const char *name; bool addToEditable; bool secondReady; Variant openCanUse; QStringList want; };
    // An extension needs three things at once: the setting on, the second run not marked ready,
    // and the open request's can_use equal to 0. Each case after the first breaks one of them and
    // expects a second request holding 4 beside the untouched 2. A null can_use does not count as
    // 0.
    const Case cases[] = {
        {"in editing", true, false, Variant(0), {QStringLiteral("6")}},
        {"setting off", false, false, Variant(0), {QStringLiteral("2"), QStringLiteral("4")}},
        {"second run marked ready", true, true, Variant(0), {QStringLiteral("2"), QStringLiteral("4")}},
        {"open request marked ready meanwhile", true, false, Variant(1), {QStringLiteral("2"), QStringLiteral("4")}},
        {"open request without a mark", true, false, Variant::null(), {QStringLiteral("2"), QStringLiteral("4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and records of the previous case are removed. Otherwise the run could extend an
        // old request, and an old hint could satisfy the check below.
        Exec(QStringLiteral("delete from out_preq"));
        FPort->Clear();
        m->AddToEditablePreq = c.addToEditable;
        m->AddPReqToCDS(false, RA, 2, 0);
        auto totals = m->CalcTotals();
        ASSERT_EQ(m->MakePreqs(totals, Now()), 1);
        // No where clause is needed, as the table holds just the request written a moment ago.
        Exec(QStringLiteral("update out_preq set can_use = :c"), {c.openCanUse});
        const qint64 first = Id(QStringLiteral("select id from out_preq"));

        m->AddPReqToCDS(false, RA, 4, 0);
        totals = m->CalcTotals();
        ASSERT_EQ(totals.size(), 1u);
        // The mark in the total overrides the model's PreqReady, which is still false here, so one
        // request can be marked ready without changing the setting.
        totals[0].CanUse = c.secondReady;
        // The result is 1 whether the request was extended or newly created. The rows and the hint
        // checked next tell the two apart.
        EXPECT_EQ(m->MakePreqs(totals, Now()), 1);
        EXPECT_EQ(Rows(QStringLiteral("select r.quantity from out_preq p join out_preq_rows r on r.id_out_preq = p.id order by p.id")),
                  c.want);
        EXPECT_EQ(HintShown(QStringLiteral("Заказ по поставщику Альфа был добавлен в заявку №%1").arg(first)), c.want.size() == 1);
        // Sorted by id downwards, the first row is the latest request, and it must have the mark
        // of the second run. When the first request was extended, that is the same row.
        EXPECT_EQ(Value(QStringLiteral("select can_use from out_preq order by id desc")).toInt(), c.secondReady ? 1 : 0);
        EXPECT_EQ(m->OrderQuantity(RA, 0), 0);
    }

    // Two price lists of one supplier give two requests in one run, each with its own line.
    Exec(QStringLiteral("delete from out_preq"));
    // Extension stays on, so the two orders would land in one request if the match looked at
    // supplier, day and branch but ignored the price list.
    m->AddToEditablePreq = true;
    m->AddPReqToCDS(false, RA, 1, 0);
    m->AddPReqToCDS(false, ra2, 3, 0);
    auto totals = m->CalcTotals();
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(m->MakePreqs(totals, Now()), 2);
    // RA has no producer id and shows 0 through coalesce. ra2 does have one, yet its request line
    // keeps "Завод" from the price list and not the catalogue name, while the id is copied as it
    // is.
    EXPECT_EQ(Rows(QStringLiteral("select p.id_orgs, p.id_prices_headers, r.id_prices_rows, r.quantity, r.price, "
                                  "coalesce(r.id_producers, 0), r.name_producer, r.name_country from out_preq p "
                                  "join out_preq_rows r on r.id_out_preq = p.id order by p.id_prices_headers")),
              (QStringList{QStringLiteral("%1|%2|%3|1|100|0|Завод|Россия").arg(A).arg(HA).arg(RA),
                           QStringLiteral("%1|%2|%3|3|95|%4|Завод|Россия").arg(A).arg(ha2).arg(ra2).arg(producer)}));
}

TEST_F(purchasing_MultiPrice, OrderColumnsOfEveryBranchGiveTheRowsSums)
{
    const qint64 branch = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Филиал', 'Ф12', 1) returning id"));
    // The discount is set before the price is updated, and the assertion then makes sure that the
    // row stores 10 less 10 % = 9. The sums below have no meaning without it.
    Exec(QStringLiteral("update prices_headers set discount = -10 where id = :h"), {HA});
    Exec(QStringLiteral("update prices_rows set price = 10 where id = :id"), {RA});
    ASSERT_EQ(Value(QStringLiteral("select price_discount from prices_rows where id = :id"), {RA}).toString(), QStringLiteral("9"));
    auto m = Model();
    // "x" is dropped and the second 0 is ignored. If 0 stayed twice, branch 0's two pieces would
    // be counted twice in the sums.
    m->SetBranchesList(QStringLiteral("0,x,") + QString::number(branch) + QStringLiteral(",0"));
    EXPECT_EQ(m->BranchesList, (std::vector<qint64>{0, branch}));
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RA, 2, 0);
    m->AddPReqToCDS(false, RA, 3, branch);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    // Both columns add up over the branches: 2 + 3 = 5 pieces, which is 50 at the list price and
    // 45 at the discounted price.
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("SUMM"))->AsCurrency(), Currency::fromInt(50));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("SUMM_DISCOUNT"))->AsCurrency(), Currency::fromInt(45));
    // The buffer holds the discounted price: 2 × 9 and 3 × 9, each branch counted once.
    EXPECT_EQ(m->OrderBufferTotal(-1), Currency::fromInt(45));
    // An order for a branch outside the list is refused and changes nothing.
    EXPECT_TRUE(ThrowsWithText([&] { m->AddPReqToCDS(false, RA, 1, branch + 1); }, QStringLiteral("не входит в список филиалов заказа")));
    EXPECT_EQ(m->OrderBufferTotal(-1), Currency::fromInt(45));
    // Clearing every quantity empties the row's order columns and sums.
    m->AddPReqToCDS(false, RA, 0, 0);
    m->AddPReqToCDS(false, RA, 0, branch);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    // The cells go back to null and not to 0, so a row whose order was taken back looks like one
    // that was never ordered.
    EXPECT_TRUE(m->MainDS.FieldByName(QStringLiteral("SUMM"))->IsNull());
    EXPECT_TRUE(m->MainDS.FieldByName(QStringLiteral("PREQ_FLD"))->IsNull());
}

// The window follows each row it scrolls to (pictures, the shortage list, which may move the
// cursor back); restoring a saved order walks the rows without setting that off, and every row
// still gets its quantities.
TEST_F(purchasing_MultiPrice, ASavedOrderIsRestoredWithoutRunningTheRowsScrollHandlers)
{
    // This model exists to write the order file with two lines, which the second model restores.
    auto saved = Model();
    Collect(*saved, false, false);
    saved->AddPReqToCDS(false, RA, 2, 0);
    saved->AddPReqToCDS(false, RB, 4, 0);

    auto m = Model();
    int jumps = 0;
    // Stands in for the window: on any row but the first it jumps back to the top, unless controls
    // are disabled. A restore that walks the rows with controls enabled would be thrown back to
    // the start again and again, so the limit of 50 lets the test fail instead of hanging. The
    // RecNo check keeps the jump from setting itself off.
    m->MainDS.AfterScroll = [&jumps](DataSet &ds) {
        if (ds.ControlsDisabled() || ds.RecNo() == 1 || jumps >= 50)
            return;
        ++jumps;
        ds.First();
    };
    Collect(*m, true, false);
    EXPECT_EQ(jumps, 0);
    // The Locate calls below move the cursor with controls enabled, so the handler would send them
    // back to the first row and the wrong fields would be read.
    m->MainDS.AfterScroll = nullptr;
    for (const auto &[id, qty] : {std::pair{RA, 2}, std::pair{RB, 4}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(id)));
        EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PREQ_FLD"))->AsInteger(), qty);
        EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("SUMM"))->IsNull(), qty == 0);
    }
}

TEST_F(purchasing_MultiPrice, ClientFilterKeepsNamesInAnyCaseOrderedAndRejectedRows)
{
    const qint64 other = Row(HB, QStringLiteral("Бинт стерильный"), 20);
    auto m = Model();
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RB, 1, 0);
    // RA was found among rejected series.
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RA)));
    // The mark is written into the loaded row alone, without touching the database, so a new
    // Collect at this point would lose it.
    m->MainDS.Edit();
    m->MainDS.FieldByName(QStringLiteral("BADSERIES"))->SetValue(Variant(QStringLiteral("серия 0423")));
    m->MainDS.Post();
    struct Case { QString name; bool preq; QList<qint64> rows; bool bad = false; };
    // The conditions combine with "and". "таб" with the ordered mark leaves RB alone, and "бинт"
    // with it leaves nothing, because the bandage has no order. Ordered together with rejected is
    // empty too: RA is rejected but not ordered. The last case has no condition and must bring
    // back all three rows.
    const QList<Case> cases = {
        {QStringLiteral("бинт"), false, {other}},
        {QStringLiteral("ТАБ"), false, {RA, RB}},
        {QString(), true, {RB}},
        {QStringLiteral("таб"), true, {RB}},
        {QStringLiteral("бинт"), true, {}},
        {QString(), false, {RA}, true},
        {QStringLiteral("таб"), false, {RA}, true},
        {QString(), true, {}, true},
        {QString(), false, {RA, RB, other}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.preq ? " ordered" : "") + (c.bad ? " rejected" : ""));
        // The three fields do nothing by themselves; the list changes when ApplyClientFilter runs.
        // All of them are set in each case so that nothing carries over from the case before.
        m->FFilterName = c.name;
        m->FFilterPreq = c.preq;
        m->FFilterBadseries = c.bad;
        m->ApplyClientFilter();
        QList<qint64> ids;
        for (m->MainDS.First(); !m->MainDS.Eof(); m->MainDS.Next())
            ids << m->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // A list is compared and not a set, so filtering must also keep the merged order: RA at
        // 100, RB at 110, then the next goods.
        EXPECT_EQ(ids, c.rows);
    }
    // Filtering runs under its wait window; the unfiltered list needs none.
    int filterWaits = 0;
    // Adds 1 for each matching visible record. At least one is required and not an exact number,
    // so the check does not depend on which cases show the window.
    for (const UiRecord &r : FPort->Records(UiRecord::Wait))
        filterWaits += r.Text == QStringLiteral("Идет фильтрация списка") && r.Visible;
    EXPECT_GE(filterWaits, 1);
}

TEST_F(purchasing_MultiPrice, OrderTotalsDialogSumsTicksCommentsAndRefusal)
{
    const qint64 branch = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Филиал Центр', 'Ц', 1) returning id"));
    // A second list of supplier A and a supplier missing from ORGS.
    const qint64 ha2 = Header(A, QStringLiteral("HA2"));
    const qint64 ra2 = Row(ha2, QStringLiteral("Анальгин таб 500мг"), 50);
    auto m = Model();
    m->PreqReady = false;
    m->SetBranchesList(QStringLiteral("0,") + QString::number(branch));
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RA, 2, 0);       // 200.00
    m->AddPReqToCDS(false, ra2, 1, 0);      // 50.00
    m->AddPReqToCDS(false, RA, 3, branch);  // 300.00
    m->AddPReqToCDS(false, RB, 1, branch);  // 110.00, B switched off
    // B is switched off after its order was entered, so the order is already in the buffer when
    // the totals find out the supplier's status.
    Exec(QStringLiteral("update orgs set isdisabled = 1 where id = :id"), {B});

    TMultiPriceOrderTotal d(m.get());
    d.CalcTotals();
    // Reads the rows as the user sees them: DisplayText gives the status as a word and the sum
    // with a comma, while the ticks and marks come as stored numbers. It leaves the cursor at the
    // end of CDS, so the current row must be chosen again before the next action.
    auto rows = [&d] {
        QStringList out;
        for (d.CDS.First(); !d.CDS.Eof(); d.CDS.Next())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(d.CDS.FieldByName(QStringLiteral("NAME_ORG"))->AsString(),
                            d.CDS.FieldByName(QStringLiteral("NAME_BRANCH"))->AsString(),
                            d.CDS.FieldByName(QStringLiteral("CODE_PRICES_HEADERS"))->AsString(),
                            d.CDS.FieldByName(QStringLiteral("STATUS_ORG"))->DisplayText(),
                            d.CDS.FieldByName(QStringLiteral("POSITIONS"))->AsString(),
                            d.CDS.FieldByName(QStringLiteral("SUMM"))->DisplayText(),
                            d.CDS.FieldByName(QStringLiteral("CHECKED"))->AsString(),
                            d.CDS.FieldByName(QStringLiteral("CAN_USE"))->AsString());
        return out;
    };
    // Rows come with the largest sum first: 300, 200, 110, 50. B's row is listed as switched off
    // and starts unticked, the others start ticked.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Альфа|Филиал Центр|HA|Активен|1|300,00|1|0"),
                                   QStringLiteral("Альфа||HA|Активен|1|200,00|1|0"),
                                   QStringLiteral("Бета|Филиал Центр|HB|Отключен|1|110,00|0|0"),
                                   QStringLiteral("Альфа||HA2|Активен|1|50,00|1|0")}));
    // 300 + 200 + 110 + 50 = 660 in all. B's 110 is not ticked, which leaves 550.
    EXPECT_EQ(d.Summa, Currency::fromInt(660));
    EXPECT_EQ(d.SummaChecked, Currency::fromInt(550));
    QStringList branches;
    for (d.CDSTotal.First(); !d.CDSTotal.Eof(); d.CDSTotal.Next())
        branches << QStringLiteral("%1|%2|%3").arg(d.CDSTotal.FieldByName(QStringLiteral("NAME"))->AsString(),
                                                   d.CDSTotal.FieldByName(QStringLiteral("SUMM"))->AsString(),
                                                   d.CDSTotal.FieldByName(QStringLiteral("SUMMCHECKED"))->AsString());
    // The same sums per branch: 200 + 50 = 250 without a branch, and 300 + 110 = 410 for the
    // branch, of which B's 110 is not ticked.
    EXPECT_EQ(branches, (QStringList{QStringLiteral("Филиал не указан|250|250"), QStringLiteral("Филиал Центр|410|300")}));

    // A switched-off supplier cannot be ticked; unticking A's HA2 lowers "Выбрано:".
    ASSERT_TRUE(d.CDS.Locate(QStringLiteral("ID_PRICES_HEADERS"), Variant(HB)));
    d.SetChecked(true);
    EXPECT_EQ(d.CDS.FieldByName(QStringLiteral("CHECKED"))->AsInteger(), 0);
    ASSERT_TRUE(d.CDS.Locate(QStringLiteral("ID_PRICES_HEADERS"), Variant(ha2)));
    d.SetChecked(false);
    EXPECT_EQ(d.SummaChecked, Currency::fromInt(500));

    // The branch filter follows the current branch.
    d.FilterBranches = true;
    // Moving through CDSTotal is enough to filter CDS again. Both branches happen to have two
    // rows, so the counts cannot prove the change; the ID_BRANCH check does.
    d.CDSTotal.First();
    EXPECT_EQ(d.CDS.RecordCount(), 2);
    d.CDSTotal.Next();
    EXPECT_EQ(d.CDS.RecordCount(), 2);
    EXPECT_EQ(d.CDS.FieldByName(QStringLiteral("ID_BRANCH"))->AsLargeInt(), branch);
    // The branch comment goes to the branch's rows only.
    d.SetBranchComment(QStringLiteral("до обеда"));
    // Changing the flag leaves the rows filtered until ApplyBranchFilter runs, and the loop below
    // needs all four of them.
    d.FilterBranches = false;
    d.ApplyBranchFilter();
    QStringList comments;
    for (d.CDS.First(); !d.CDS.Eof(); d.CDS.Next())
        comments << d.CDS.FieldByName(QStringLiteral("COMMENT"))->AsString();
    // The order is still by sum, so the branch's rows are the first (300) and the third (110). B's
    // row gets the comment although it is not ticked.
    EXPECT_EQ(comments, (QStringList{QStringLiteral("до обеда"), QString(), QStringLiteral("до обеда"), QString()}));
    // Duplicating a comment fills ticked rows without one (HA2 is unticked).
    ASSERT_TRUE(d.CDS.Locate(QStringLiteral("ID_BRANCH"), Variant(branch)));
    d.DuplicateComment();
    comments.clear();
    for (d.CDS.First(); !d.CDS.Eof(); d.CDS.Next())
        comments << d.CDS.FieldByName(QStringLiteral("COMMENT"))->AsString();
    EXPECT_EQ(comments, (QStringList{QStringLiteral("до обеда"), QStringLiteral("до обеда"), QStringLiteral("до обеда"), QString()}));

    // The ticks, ready marks and comments survive to the next run of the dialog.
    d.CDS.First();
    d.SetCanUse(true);
    // The totals are handed to the model, which outlives the dialog. The next dialog calculates
    // its sums from the buffer and takes ticks, marks and comments from here.
    m->SummCDS = d.Totals();
    TMultiPriceOrderTotal d2(m.get());
    d2.CalcTotals();
    EXPECT_EQ(rows().size(), 4);
    ASSERT_TRUE(d2.CDS.Locate(QStringLiteral("ID_PRICES_HEADERS"), Variant(ha2)));
    EXPECT_EQ(d2.CDS.FieldByName(QStringLiteral("CHECKED"))->AsInteger(), 0);
    d2.CDS.First();
    EXPECT_EQ(d2.CDS.FieldByName(QStringLiteral("CAN_USE"))->AsInteger(), 1);
    EXPECT_EQ(d2.CDS.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("до обеда"));

    // The requests take the ready mark and the comment; the unticked HA2 stays in the buffer.
    m->SummCDS = d2.Totals();
    // The two HA rows are ticked and become requests. HA2 was unticked by hand and B by its
    // status, so their quantities are still in the buffer afterwards.
    EXPECT_EQ(m->MakePreqs(m->SummCDS, Now()), 2);
    EXPECT_EQ(Rows(QStringLiteral("select coalesce(id_storage, 0) as st, can_use, coalesce(info, '-') as info from out_preq order by 1")),
              (QStringList{QStringLiteral("0|0|до обеда"), QStringLiteral("%1|1|до обеда").arg(branch)}));
    EXPECT_EQ(m->OrderQuantity(ra2, 0), 1);
    EXPECT_EQ(m->OrderQuantity(RB, branch), 1);

    // Refusing the switched-off supplier's order clears it from the buffer and the totals;
    // the kept totals of written rows stay listed with nothing ordered.
    TMultiPriceOrderTotal d3(m.get());
    d3.CalcTotals();
    ASSERT_TRUE(d3.CDS.Locate(QStringLiteral("ID"), Variant(B)));
    d3.RefuseCurrent();
    EXPECT_EQ(m->OrderQuantity(RB, branch), 0);
    // Accepts either outcome: B's row is gone, or it is still listed with a zero sum. The && reads
    // SUMM just when Locate has found the row.
    EXPECT_FALSE(d3.CDS.Locate(QStringLiteral("ID"), Variant(B)) && d3.CDS.FieldByName(QStringLiteral("SUMM"))->AsCurrency() != Currency());
    // What is left is ra2's single piece at 50, as the HA orders were written and B's was refused.
    EXPECT_EQ(d3.Summa, Currency::fromInt(50));
}

TEST_F(purchasing_MultiPrice, NameFilterInBothModesAndTheMNNFilter)
{
    // Inserts directly because these rows need FORMPOS and MNN values of their own.
    auto row = [this](qint64 header, const QString &name, double price, int formpos, const QString &mnn) {
        return Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, price, formpos, mnn) "
                                 "values (:h, :n, :p, :f, :m) returning id"),
                  {header, name, price, formpos, mnn});
    };
    // FORM is cut from the name at FORMPOS; 0 gives no form.
    const qint64 ibu = row(HA, QStringLiteral("Нурофен ТАБЛ. 200мг"), 80, 9, QStringLiteral("Ибупрофен"));
    const qint64 ibu2 = row(HB, QStringLiteral("Ибупрофен капс 200мг"), 70, 0, QStringLiteral("ИБУПРОФЕН"));
    const qint64 vit = row(HB, QStringLiteral("Витамин С"), 20, 0, QStringLiteral("~"));
    auto m = Model();
    Collect(*m, false, false);
    // Returns a set, so the checks below are about which rows are shown and not about their order.
    // The walk leaves the cursor at the end.
    auto ids = [&m] {
        std::set<qint64> out;
        for (m->MainDS.First(); !m->MainDS.Eof(); m->MainDS.Next())
            out.insert(m->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return out;
    };
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(ibu)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("FORM"))->AsString(), QStringLiteral("ТАБЛ. 200мг"));
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(ibu2)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("FORM"))->AsString(), QString());

    // List mode: a lower-case word against NAME or FORM in any case.
    m->FilterOnServer = false;
    // The spaces around the word are cut off. "табл" fits ibu alone, since RA and RB have "таб"
    // followed by a space. "200мг" also finds ibu2, whose form is empty, through its name. A text
    // of spaces removes the filter.
    m->ApplyNameFilter(QStringLiteral("  табл "));
    EXPECT_EQ(ids(), (std::set<qint64>{ibu}));
    m->ApplyNameFilter(QStringLiteral("200мг"));
    EXPECT_EQ(ids(), (std::set<qint64>{ibu, ibu2}));
    m->ApplyNameFilter(QStringLiteral("   "));
    EXPECT_EQ(ids(), (std::set<qint64>{RA, RB, ibu, ibu2, vit}));

    // Server mode collects only the matching names; back in list mode the list is collected
    // again without the server's condition.
    m->FilterOnServer = true;
    // In server mode the call starts a new collection, so the rows may be read just after the
    // wait.
    m->ApplyNameFilter(QStringLiteral("витамин"));
    ASSERT_TRUE(m->WaitCollected(60000));
    EXPECT_EQ(ids(), (std::set<qint64>{vit}));
    m->FilterOnServer = false;
    // MainDS holds nothing but the vitamin row here, so a filter over the loaded rows would find
    // no "анальгин". The server condition is dropped at once, the full list is collected again,
    // and the list filter is then applied to it.
    m->ApplyNameFilter(QStringLiteral("анальгин"));
    EXPECT_TRUE(m->Settings.FilterName.isEmpty());
    ASSERT_TRUE(m->WaitCollected(60000));
    EXPECT_EQ(ids(), (std::set<qint64>{RA, RB}));
    // Lifts the name filter, which hides ibu, so that the next Locate can find it.
    m->ApplyNameFilter(QString());

    // The MNN label leaves out repeats ignoring case and "~".
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(ibu)));
    EXPECT_EQ(TMultiPrice::MNNLabel(m->MainDS), QStringLiteral("Ибупрофен"));
    // The filter takes its value from the current row, ibu, and ignores case, so "ИБУПРОФЕН" of
    // ibu2 matches as well. Switching it off brings back all five rows.
    EXPECT_TRUE(m->SetFilterMNN(true));
    EXPECT_EQ(ids(), (std::set<qint64>{ibu, ibu2}));
    EXPECT_TRUE(m->SetFilterMNN(false));
    EXPECT_EQ(ids().size(), 5u);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(vit)));
    EXPECT_EQ(TMultiPrice::MNNLabel(m->MainDS), QString());
    FPort->Clear();
    // The current row's MNN is "~", which counts as empty. The call must return false, show the
    // hint and leave the filter as it was, so that the list still has its five rows.
    EXPECT_FALSE(m->SetFilterMNN(true));
    EXPECT_TRUE(HintShown(QStringLiteral("Нельзя отфильтровать по пустому МНН")));
    EXPECT_TRUE(m->FFilterMNN.isEmpty());
    EXPECT_EQ(ids().size(), 5u);
}

TEST_F(purchasing_MultiPrice, SupplierStockAsAFractionAndTheListsDisplayFormats)
{
    const qint64 plain = Row(HA, QStringLiteral("Бинт"), 1234.5);
    // The balance is a numerator with its denominator: 1 and 3 give "1/3" and 0.333…, while 25
    // over 1 is shown as plain "25". RB loses its registry row, so its stock is unknown and must
    // be null.
    Exec(QStringLiteral("update or insert into prices_rows_registries (id, balance, balance_dnmr) values (:id, 1, 3)"), {RA});
    Exec(QStringLiteral("update or insert into prices_rows_registries (id, balance, balance_dnmr) values (:id, 25, 1)"), {plain});
    Exec(QStringLiteral("delete from prices_rows_registries where id = :id"), {RB});
    auto m = Model();
    Collect(*m, false, false);
    struct Case { qint64 row; const char *str; double dbl; bool null; };
    // RB's null number reads as 0 through AsFloat, so the separate IsNull check is what tells an
    // unknown stock from an empty one.
    for (const Case &c : {Case{RA, "1/3", 1.0 / 3.0, false}, Case{plain, "25", 25, false}, Case{RB, "", 0, true}}) {
        SCOPED_TRACE(c.str);
        ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(c.row)));
        EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("BALANCE_STR"))->AsString(), QString::fromUtf8(c.str));
        EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("BALANCE_DBL"))->IsNull(), c.null);
        EXPECT_DOUBLE_EQ(m->MainDS.FieldByName(QStringLiteral("BALANCE_DBL"))->AsFloat(), c.dbl);
        EXPECT_TRUE(m->MainDS.FieldByName(QStringLiteral("BADSERIES"))->IsNull());
    }
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(plain)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PRICE"))->DisplayText(), QStringLiteral("1\u00A0234,50"));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("ID_PRICES_HEADERS"))->DisplayText(), QString::number(HA));
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RB)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PERCENT_PLUS"))->DisplayText(), QStringLiteral("10"));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PREQ_FLD"))->DisplayText(), QString());
    // The quantity cell is empty before the order and shows 3 after it, and the sum is 3 × 110 =
    // 330,00.
    m->AddPReqToCDS(false, RB, 3, 0);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(RB)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("PREQ_FLD"))->DisplayText(), QStringLiteral("3"));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("SUMM"))->DisplayText(), QStringLiteral("330,00"));
    // Flags as letters, a zero minimum empty.
    const qint64 flagged = Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, price, isliveneed, ismarking, min_amount) "
                                             "values (:h, 'Инсулин', 500, 1, 1, 0) returning id"),
                              {HA});
    // The second argument is true so that this Collect, needed to load the new row, keeps the
    // order entered above.
    Collect(*m, true, false);
    ASSERT_TRUE(m->MainDS.Locate(QStringLiteral("ID"), Variant(flagged)));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("ISLIVENEED_ORIGINAL"))->DisplayText(), QStringLiteral("ЖВ"));
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("ISMARKING"))->DisplayText(), QStringLiteral("М"));
    // The zero minimum is displayed as a single space, so a comparison with an empty string would
    // fail.
    EXPECT_EQ(m->MainDS.FieldByName(QStringLiteral("MIN_AMOUNT"))->DisplayText(), QStringLiteral(" "));
}

TEST_F(purchasing_MultiPrice, QuantitiesOfBranchesNoLongerListedStayInTheBuffer)
{
    auto m = Model();
    m->SetBranchesList(QStringLiteral("0,12"));
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RA, 3, 12);
    // Branch 12 taken off the list, then branch 5 added: the buffer gains PREQ_FLD_5 and keeps 12.
    m->SetBranchesList(QStringLiteral("0"));
    m->SetBranchesList(QStringLiteral("0,5"));
    Collect(*m, true, false);
    ASSERT_NE(m->cdsMultiPricePreq.FindField(QStringLiteral("PREQ_FLD_5")), nullptr);
    ASSERT_NE(m->cdsMultiPricePreq.FindField(QStringLiteral("PREQ_FLD_12")), nullptr);
    ASSERT_TRUE(m->cdsMultiPricePreq.Locate(QStringLiteral("ID"), Variant(RA)));
    // Read from the buffer's column directly, since branch 12 is not in the list at this point.
    EXPECT_EQ(m->cdsMultiPricePreq.FieldByName(QStringLiteral("PREQ_FLD_12"))->AsInteger(), 3);
    // Making the listed branches' requests leaves that line alone.
    m->PreqReady = false;
    m->AddPReqToCDS(false, RB, 1, 0);
    auto totals = m->CalcTotals();
    // One request, RB's for branch 0. RA's line has quantities for branch 12 alone, which is not
    // listed, so it gives no total and must survive the clearing that follows a written request.
    EXPECT_EQ(m->MakePreqs(totals, Now()), 1);
    ASSERT_TRUE(m->cdsMultiPricePreq.Locate(QStringLiteral("ID"), Variant(RA)));
    EXPECT_EQ(m->cdsMultiPricePreq.FieldByName(QStringLiteral("PREQ_FLD_12"))->AsInteger(), 3);
    // Listed again, the quantity is back in its column.
    m->SetBranchesList(QStringLiteral("0,12"));
    EXPECT_EQ(m->OrderQuantity(RA, 12), 3);
}

TEST_F(purchasing_MultiPrice, PrintSetHasARowPerLineAndListedBranchInBranchAndSupplierOrder)
{
    auto m = Model();
    // the buffer as three branches knew it; branch 7 is then dropped from the list
    m->SetBranchesList(QStringLiteral("0,12,7"));
    // Creates the empty buffer with a column for each listed branch. The lambda below needs all
    // three, so the list has to be set before this call.
    m->ResetOrderBuffer();
    MemDataSet &b = m->cdsMultiPricePreq;
    // Fills the buffer directly, without AddPReqToCDS, so no price rows have to be loaded and the
    // supplier names can be picked to test the sorting.
    auto line = [&](qint64 id, const char *org, const char *name, int q0, int q12, int q7) {
        b.Append();
        b.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(id);
        b.FieldByName(QStringLiteral("NAME_ORG"))->SetAsString(QString::fromUtf8(org));
        b.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(name));
        b.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromInt(10));
        b.FieldByName(QStringLiteral("PREQ_FLD"))->SetAsInteger(q0);
        b.FieldByName(QStringLiteral("PREQ_FLD_12"))->SetAsInteger(q12);
        b.FieldByName(QStringLiteral("PREQ_FLD_7"))->SetAsInteger(q7);
        b.Post();
    };
    line(1, "Катрен", "Анальгин", 2, 3, 0);
    line(2, "Арал", "Нурофен", 0, 1, 0);
    line(3, "Протек", "Баралгин", 0, 0, 5);
    m->SetBranchesList(QStringLiteral("0,12"));
    // Puts the buffer on its middle line, so that a FillPrintSet that leaves the cursor at either
    // end is noticed.
    b.SetRecNo(2);

    MemDataSet print;
    m->FillPrintSet(print);
    EXPECT_EQ(b.RecNo(), 2) << "the buffer keeps its line";
    EXPECT_EQ(print.IndexFieldNames(), QStringLiteral("id_branch;name_org"));
    EXPECT_FALSE(print.LogChanges());
    QStringList names;
    for (const FieldDef &d : print.GetFieldDefs())
        names << d.Name;
    // The separate quantity columns of the branches are replaced by ID_BRANCH and a single
    // PREQ_FLD. ID_BRANCH is 64-bit, like the branch ids elsewhere.
    EXPECT_EQ(names, (QStringList{"ID", "ID_PRICES_HEADERS", "ID_ORGS", "NAME_ORG", "NAME", "NAME_PRODUCER", "NAME_COUNTRY",
                                  "SHELF_LIFE", "ID_GOODS", "ID_PRODUCERS", "PRICE", "ID_BRANCH", "PREQ_FLD"}));
    EXPECT_EQ(print.GetFieldDefs().Find(QStringLiteral("ID_BRANCH"))->DataType, ftLargeint);
    EXPECT_EQ(print.GetFieldDefs().Find(QStringLiteral("NAME"))->Size, 1000);
    QStringList rows;
    for (print.First(); !print.Eof(); print.Next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(print.FieldByName(QStringLiteral("ID_BRANCH"))->AsString(), print.FieldByName(QStringLiteral("NAME_ORG"))->AsString(),
                         print.FieldByName(QStringLiteral("NAME"))->AsString(), print.FieldByName(QStringLiteral("PREQ_FLD"))->AsString());
    EXPECT_EQ(rows, (QStringList{"0 Катрен Анальгин 2", "12 Арал Нурофен 1", "12 Катрен Анальгин 3"}));

    // an empty order prints nothing, and the set is rebuilt each time
    m->ResetOrderBuffer();
    m->FillPrintSet(print);
    EXPECT_EQ(print.RecordCount(), 0);
    EXPECT_NE(print.FindField(QStringLiteral("PREQ_FLD")), nullptr);
}

// Requests ordered without a branch are filed under the workstation's storage, so the next run
// finds today's open request there again; every new request takes the next number of the
// document numbering in its own transaction, and a request that fails to be written gives its
// number back.
TEST_F(purchasing_MultiPrice, RequestsAreNumberedAndFiledUnderTheWorkstationsStorage)
{
    const qint64 storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека Юг', 1) returning id"));
    auto m = Model();
    m->PreqReady = false;
    // Set before the requests are made, because it supplies the id_storage of orders entered for
    // branch 0.
    m->CurrentStorage = storage;
    m->SetBranchesList(QStringLiteral("0"));
    Collect(*m, false, false);
    m->AddPReqToCDS(false, RA, 2, 0);
    m->AddPReqToCDS(false, RB, 1, 0);
    auto totals = m->CalcTotals();
    EXPECT_EQ(m->MakePreqs(totals, Now()), 2);
    const QString headers = QStringLiteral("select id_orgs, id_storage, number_doc from out_preq order by id");
    // A's 2 × 100 = 200 is larger than B's 110, so A is written first and takes number 1.
    EXPECT_EQ(Rows(headers), (QStringList{QStringLiteral("%1|%2|1").arg(A).arg(storage), QStringLiteral("%1|%2|2").arg(B).arg(storage)}));

    // The same supplier again: today's open request under that storage grows.
    m->AddPReqToCDS(false, RA, 4, 0);
    totals = m->CalcTotals();
    m->MakePreqs(totals, Now());
    // Still two requests: the search for today's open one has to look under the storage id and not
    // under null, or a third would appear here.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 2);

    // A new request (ready ones are never extended) whose header the database refuses after
    // its number was drawn: nothing of it stays, its number neither.
    m->PreqReady = true;
    // The exception has to exist before the trigger that raises it can be created.
    Exec(QStringLiteral("create exception e_preq_test 'заявка запрещена'"));
    Exec(QStringLiteral("create trigger out_preq_test_bi for out_preq before insert as begin exception e_preq_test; end"));
    m->AddPReqToCDS(false, RA, 1, 0);
    totals = m->CalcTotals();
    EXPECT_EQ(m->MakePreqs(totals, Now()), 0);
    Exec(QStringLiteral("drop trigger out_preq_test_bi"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 2);
    // The order of the refused request is still in the buffer, so new totals pick it up again
    // without entering it a second time.
    totals = m->CalcTotals();
    EXPECT_EQ(m->MakePreqs(totals, Now()), 1);
    // The number is 3, directly after 1 and 2. Had the refused attempt kept its number, this
    // request would have 4. It is the one request with can_use 1, as the first two were written
    // with PreqReady off.
    EXPECT_EQ(Rows(QStringLiteral("select id_storage, number_doc from out_preq where can_use = 1")),
              QStringList{QStringLiteral("%1|3").arg(storage)});
}
