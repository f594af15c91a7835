// The purchase-request element on the real schema: a new header with its Null rules, lines
// added to or raised on a request, the lookup of today's open request, a request written as a
// whole in the caller's transaction, the lock against another workstation, the sent date and
// the row logs the database keeps.
#include "PriceFixture.h"

#include "p2RefElementPReqUnit.h"
#include "ThrowsWithText.h"

namespace {

// Each test starts from one supplier, one storage and one price list, builds header and line
// values with the two helpers, changes single fields where a case needs it, and hands them to the
// element. The element carries a current request: inserting one or finding one makes it current,
// and adding lines, locking, setting the sent date and deleting then act on it without being given
// an id. Results are mostly read back with plain SQL, so they show what the tables hold and not
// just what the element remembers. Tests that need several writes to stand or fall together start
// the element's write transaction first and end it themselves.
class purchasing_PReqElement : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        FOrg = Supplier(QStringLiteral("ЗАО Протек"));
        // A storage is also a row of orgs, marked by is_storage, so FStorage and FOrg are ids from
        // the same table and must not be swapped.
        FStorage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека Север', 1) returning id"));
        FHeader = Header(FOrg, QStringLiteral("ОСН"));
    }
    // A storage of 0 means none and reaches the table as null. With canUse left false the request
    // stays open, which is what the lookup of today's request needs.
    TPReqHeaderValues header(qint64 storage = 0, bool canUse = false) const
    {
        TPReqHeaderValues h;
        h.ID_ORGS = FOrg;
        h.ID_STORAGE = storage;
        h.ID_PRICES_HEADERS = FHeader;
        h.ID_DB_USERS = 7;
        // Both fields get the full moment; the columns keep only their own part, read back as
        // 10.03.2024 and 09:30:00. The exact text can be expected only because the test clock
        // stands still.
        h.DATE_DOC = Now();
        h.TIME_DOC = Now();
        h.CAN_USE = canUse;
        return h;
    }
    static TPReqLineValues line(qint64 priceRow, int qty)
    {
        TPReqLineValues l;
        l.ID_PRICES_ROWS = priceRow;
        l.QUANTITY = qty;
        l.PRICE = Currency::fromDouble(118.4);
        l.NAME = QStringLiteral("Аспирин Кардио таб. 100мг №28");
        l.NAME_PRODUCER = QStringLiteral("Байер");
        return l;
    }
    qint64 FOrg = 0, FStorage = 0, FHeader = 0;
};

} // namespace

TEST_F(purchasing_PReqElement, WritesAHeaderAndRaisesTheLineOfTheSamePriceRow)
{
    tp2RefElementPReq e;
    EXPECT_EQ(e.TableName(), QStringLiteral("OUT_PREQ"));
    EXPECT_EQ(e.TableNameDetail(), QStringLiteral("OUT_PREQ_ROWS"));
    EXPECT_EQ(e.GetMasterIDName(), QStringLiteral("ID_OUT_PREQ"));

    TPReqHeaderValues h = header();
    h.INFO = QStringLiteral("срочно");
    const qint64 preq = e.InsertPreq(h);
    ASSERT_NE(preq, 0);
    EXPECT_EQ(e.IDInt(), preq);
    EXPECT_EQ(Rows(QStringLiteral("select id_orgs, id_storage, id_prices_headers, id_db_users, date_doc, time_doc, can_use, info, "
                                  "number_doc, date_sent from out_preq")),
              QStringList{QStringLiteral("%1|null|%2|7|10.03.2024|09:30:00|0|срочно|null|null").arg(FOrg).arg(FHeader)});

    const qint64 first = e.AddPreqLine(line(501, 2));
    TPReqLineValues other = line(502, 1);
    // An explicit zero is stored like an unset value: both lines read back a null id_goods.
    other.ID_GOODS = 0;
    other.NAME_COUNTRY = QStringLiteral("Германия");
    other.SHELF_LIFE = dt::EncodeDate(2026, 5, 1);
    const qint64 second = e.AddPreqLine(other);
    // The same price row again raises its line instead of adding one.
    EXPECT_EQ(e.AddPreqLine(line(501, 3)), first);
    EXPECT_NE(second, first);
    // The first line holds 2 + 3 = 5 under its old id, and the other price row keeps its own line.
    EXPECT_EQ(Rows(QStringLiteral("select id_prices_rows, quantity, price, name, name_producer, name_country, shelf_life, id_goods "
                                  "from out_preq_rows where id_out_preq = :p order by id"),
                   {preq}),
              (QStringList{QStringLiteral("501|5|118,4|Аспирин Кардио таб. 100мг №28|Байер|null|null|null"),
                           QStringLiteral("502|1|118,4|Аспирин Кардио таб. 100мг №28|Байер|Германия|01.05.2026|null")}));
    // The raise left the old line in the log; the header was never changed, so no header log.
    EXPECT_EQ(Rows(QStringLiteral("select old_id, new_id, quantity from out_preq_rows_logs")),
              QStringList{QStringLiteral("%1|%1|2").arg(first)});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_logs")).toInt(), 0);

    // The sent date is written at once; deleting the request takes its lines, both logged.
    e.SetDateSent(dt::EncodeDate(2024, 3, 11) + dt::EncodeTime(8, 0, 0, 0));
    EXPECT_EQ(Value(QStringLiteral("select date_sent from out_preq")).toString(), QStringLiteral("11.03.2024 08:00:00"));
    EXPECT_DOUBLE_EQ(e.DateSent(), dt::EncodeDate(2024, 3, 11) + dt::EncodeTime(8, 0, 0, 0));
    // A log row holds the values from before the change, hence a null date_sent here although the
    // table already has the new date.
    EXPECT_EQ(Rows(QStringLiteral("select old_id, new_id, date_sent from out_preq_logs")),
              QStringList{QStringLiteral("%1|%1|null").arg(preq)});
    e.Delete();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_rows")).toInt(), 0);
    // A null new_id marks a deletion, so the rows logged earlier by the raise and the sent date,
    // where both ids are equal, are not counted.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_logs where new_id is null and old_id = :p"), {preq}).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_rows_logs where new_id is null")).toInt(), 2);
}

TEST_F(purchasing_PReqElement, FindsTodaysOpenRequestOfTheSameSupplierListAndStorage)
{
    tp2RefElementPReq e;
    const qint64 none = e.InsertPreq(header());
    const qint64 north = e.InsertPreq(header(FStorage));
    const qint64 newer = e.InsertPreq(header());
    e.InsertPreq(header(0, true));   // ready: never extended
    TPReqHeaderValues yesterday = header();
    // Dates count in days, so subtracting 1 gives the same request dated the day before.
    yesterday.DATE_DOC = Now() - 1;
    e.InsertPreq(yesterday);
    const qint64 otherList = Header(FOrg, QStringLiteral("ДОП"));

    struct Case { qint64 storage, list; DateTime date; qint64 want; };
    const Case cases[] = {
        {0, FHeader, Now(), newer},   // the newest of the two without a storage
        {FStorage, FHeader, Now(), north},
        {0, otherList, Now(), 0},
        {0, FHeader, Now() + 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("storage %1 list %2 day %3").arg(c.storage).arg(c.list).arg(c.date).toStdString());
        EXPECT_EQ(e.FindOpenPreq(FOrg, c.list, c.storage, c.date), c.want != 0);
        // A lookup that finds nothing must also clear the current request: the third case expects
        // 0 right after the second left the storage's request current. Otherwise later lines would
        // go to the wrong request.
        EXPECT_EQ(e.IDInt(), c.want);
    }
    // Two different ids are needed for the first case to prove that the newest is chosen.
    EXPECT_NE(none, newer);
}

TEST_F(purchasing_PReqElement, RequestInTheCallersTransactionIsWrittenWholeOrNotAtAll)
{
    tp2RefElementPReq e;
    // Rolled back: neither the header nor its line stays.
    e.WriteTransaction()->StartTransaction();
    // The insert has to join the transaction already started; if it committed by itself, the
    // header would survive the rollback below.
    e.InsertPreq(header());
    e.AddPreqLine(line(501, 2));
    e.WriteTransaction()->Rollback();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_rows")).toInt(), 0);

    // Committed by the caller: both, and a line refused by the database leaves nothing behind.
    e.WriteTransaction()->StartTransaction();
    const qint64 preq = e.InsertPreq(header());
    EXPECT_TRUE(e.FindOpenPreq(FOrg, FHeader, 0, Now())) << "the lookup sees the uncommitted header";
    e.LockPreq();
    e.AddPreqLine(line(501, 2));
    e.WriteTransaction()->Commit();
    EXPECT_EQ(Value(QStringLiteral("select sum(quantity) from out_preq_rows where id_out_preq = :p"), {preq}).toInt(), 2);

    e.WriteTransaction()->StartTransaction();
    e.AddPreqLine(line(502, 1));
    TPReqLineValues bad = line(503, 1);
    // One character over the limit of 1000, the shortest name that is refused.
    bad.NAME = QString(1001, QLatin1Char('x'));
    EXPECT_TRUE(ThrowsWithText([&] { e.AddPreqLine(bad); }, QStringLiteral("Значение параметра NAME длиннее 1000 символов (1001)")));
    // The valid line for 502 was written in this transaction too, so it goes with the rollback and
    // only the committed line for 501 remains.
    e.WriteTransaction()->Rollback();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq_rows")).toInt(), 1);
}

TEST_F(purchasing_PReqElement, LockHeldByAnotherWorkstationFailsAtOnce)
{
    tp2RefElementPReq e;
    // No transaction was started here, so the insert is committed at once and the second
    // transaction can see the row and lock it.
    const qint64 preq = e.InsertPreq(header());
    fb::Transaction locker(nullptr, db());
    locker.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")};
    locker.StartTransaction();
    fb::QueryValue(&locker, QStringLiteral("select id from out_preq where id = :id with lock"), {preq});

    e.WriteTransaction()->StartTransaction();
    // The locker lets go only further down in this same thread, so a lock call that waited for it
    // would never return.
    EXPECT_TRUE(ThrowsWithText([&] { e.LockPreq(); }, QStringLiteral("update conflicts with concurrent update")));
    e.WriteTransaction()->Rollback();
    locker.Rollback();

    e.WriteTransaction()->StartTransaction();
    // The failed attempt leaves the request current, so after a rollback and a new start the same
    // element can lock it and add the line.
    EXPECT_NO_THROW(e.LockPreq());
    e.AddPreqLine(line(501, 4));
    e.WriteTransaction()->Commit();
    EXPECT_EQ(Value(QStringLiteral("select quantity from out_preq_rows")).toInt(), 4);
}
