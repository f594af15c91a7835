// Goods balances: the register brought up to date after document saves, lock conflicts, the
// interactive catch-up, and the balance reads now and at a date, as exact fractions.
#include "StockFixture.h"

#include "Balances.h"
#include "zvWaitUnit1.h"

#include <QRegularExpression>
#include <QTimer>

using core_Balances = StockTest;

TEST_F(core_Balances, RegisterFollowsDocumentsAndReadsAreExact)
{
    const qint64 s1 = Org(), s2 = Org();
    const qint64 g = Goods();
    const qint64 in1 = InInvoice(s1, Today() - 5);
    const qint64 card1 = Card(g, QStringLiteral("AB-1"), QStringLiteral("4601"));
    const qint64 lot1 = InRow(in1, g, 10, card1);
    EXPECT_TRUE(dm()->SetGoodsBalances(in1, true));
    EXPECT_EQ(RatText(dm()->GetBalances(lot1, 0)), QStringLiteral("10/1"));

    const qint64 out = OutInvoice(s1, Today() - 2);
    OutRow(out, lot1, 1, 2);
    EXPECT_TRUE(dm()->SetGoodsBalances(out, true));
    EXPECT_EQ(RatText(dm()->GetBalances(lot1, 0)), QStringLiteral("19/2"));
    // At a date before the outgoing invoice, and at the end of its own day.
    EXPECT_EQ(RatText(dm()->GetBalances(lot1, Today() - 3)), QStringLiteral("10/1"));
    EXPECT_EQ(RatText(dm()->GetBalances(lot1, Today() - 2 + 0.75)), QStringLiteral("19/2"));
    EXPECT_EQ(RatText(dm()->GetBalances(lot1, Today() - 6)), QStringLiteral("0/1")) << "not yet received";

    const qint64 in2 = InInvoice(s2, Today() - 1);
    const qint64 card2 = Card(g, QStringLiteral("XY-2"), QStringLiteral("4602"));
    InRow(in2, g, 3, card2);
    EXPECT_TRUE(dm()->SetGoodsBalances(in2, true));
    struct Case
    {
        const char *what;
        TRational got;
        const char *want;
    };
    const Case cases[] = {
        {"all storages", dm()->GetBalances1(g, 0, 0), "25/2"},
        {"storage 1", dm()->GetBalances1(g, s1, 0), "19/2"},
        {"storage 2 before its lot", dm()->GetBalances1(g, s2, Today() - 2), "0/1"},
        {"all storages at a date", dm()->GetBalances1(g, 0, Today()), "25/2"},
        {"series like AB%", dm()->GetBalances2(g, 0, 0, 0, {}, {}, {}, QStringLiteral("AB%"), {}), "19/2"},
        {"series XY-2 at a date", dm()->GetBalances2(g, 0, Today(), 0, QStringLiteral("XY-2"), {}, {}, {}, {}), "3/1"},
        {"no such series", dm()->GetBalances2(g, 0, 0, 0, QStringLiteral("ZZ"), {}, {}, {}, {}), "0/1"},
        {"one card", dm()->GetBalances2(g, 0, 0, card1, {}, {}, {}, {}, {}), "19/2"},
        {"a barcode", dm()->GetBalances2(g, 0, 0, 0, {}, QStringLiteral("4602"), {}, {}, {}), "3/1"},
        {"barcodes like 460%", dm()->GetBalances2(g, 0, 0, 0, {}, {}, {}, {}, QStringLiteral("460%")), "25/2"},
        {"card like its ID", dm()->GetBalances2(g, 0, 0, 0, {}, {}, QString::number(card2), {}, {}), "3/1"},
        {"storage 2 and series AB", dm()->GetBalances2(g, s2, 0, 0, {}, {}, {}, QStringLiteral("AB%"), {}), "0/1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RatText(c.got), QString::fromLatin1(c.want)) << c.what;

    CloseDM();
    const QString out1 = testdb::Isql(path(), QStringLiteral("set list on;\n"
                                                            "select balance, balance_dnmr, balance_isnot0 from in_invoices_rows_reg where id_in_invoices_rows = %1;\n"
                                                            "select balance as b1, balance_dnmr as d1 from get_balances(%1);\n"
                                                            "select count(*) as queued from goods_balances_queue;\n")
                                                 .arg(lot1));
    for (const char *re : {"BALANCE\\s+19\\s", "BALANCE_DNMR\\s+2\\s", "BALANCE_ISNOT0\\s+1\\s", "B1\\s+19\\s",
                           "D1\\s+2\\s", "QUEUED\\s+0\\s"})
        EXPECT_TRUE(out1.contains(QRegularExpression(QString::fromLatin1(re)))) << re << "\n" << out1.toStdString();
}

TEST_F(core_Balances, ALockedRegisterRowKeepsTheChangeQueued)
{
    const qint64 s = Org();
    const qint64 g = Goods();
    const qint64 in = InInvoice(s, Today());
    const qint64 lot = InRow(in, g, 10);
    ASSERT_TRUE(dm()->SetGoodsBalances(in, true));

    // Another workstation holds the register row.
    fb::Database *other = Other();
    auto holder = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, other, true, false));
    holder->StartTransaction();
    uib::UIBQueryValue(QStringLiteral("select balance from in_invoices_rows_reg where id_in_invoices_rows = :id with lock"),
                       {lot}, holder.get());

    const qint64 out = OutInvoice(s, Today());
    OutRow(out, lot, 4, 1);
    EXPECT_FALSE(dm()->SetGoodsBalances(out, true));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_invoices_rows where id_out_invoices = :id"), {out}).toInt64(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_balances_queue where id_in_invoices_rows = :id"), {lot}).toInt64(), 1);
    EXPECT_EQ(RatText(dm()->GetBalances(lot, 0)), QStringLiteral("10/1"));

    holder->Commit();
    EXPECT_TRUE(dm()->SetGoodsBalances(0, true));
    EXPECT_EQ(RatText(dm()->GetBalances(lot, 0)), QStringLiteral("6/1"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_balances_queue")).toInt64(), 0);
}

TEST_F(core_Balances, DeletedRowsLeaveTheRegister)
{
    const qint64 s = Org();
    const qint64 g = Goods();
    const qint64 in = InInvoice(s, Today());
    const qint64 lot = InRow(in, g, 5);
    const qint64 out = OutInvoice(s, Today());
    const qint64 row = OutRow(out, lot, 5, 1);
    ASSERT_TRUE(dm()->SetGoodsBalances(0, false));
    EXPECT_EQ(Value(QStringLiteral("select balance_isnot0 from in_invoices_rows_reg where id_in_invoices_rows = :id"), {lot}).toInt(), 0);
    Exec(QStringLiteral("delete from out_invoices_rows where id = :id"), {row});
    Exec(QStringLiteral("delete from in_invoices_rows where id = :id"), {lot});
    ASSERT_TRUE(dm()->SetGoodsBalances(0, false));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_rows_reg")).toInt64(), 0);
}

TEST_F(core_Balances, VisualCatchUpCountsOrStops)
{
    const qint64 s = Org();
    const qint64 g = Goods();
    const qint64 in = InInvoice(s, Today());
    for (int i = 1; i <= 3; ++i)
        InRow(in, g, i);
    dm()->SetGoodsBalancesVisual();
    EXPECT_EQ(Alerts(mtCustom), QStringList{QStringLiteral("|Докачано позиций: 3")});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_balances_queue")).toInt64(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_rows_reg")).toInt64(), 3);
    const QList<UiRecord> waits = FPort->Records(UiRecord::Wait);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.first().Text, QStringLiteral("Идет докачка измененных остатков в накладных"));
    EXPECT_TRUE(waits.first().CanStop);

    // Stop pressed while the first row is processed: that row is kept, the rest stays queued.
    FPort->Clear();
    const qint64 in2 = InInvoice(s, Today());
    for (int i = 1; i <= 3; ++i)
        InRow(in2, g, i);
    QTimer::singleShot(0, [] {
        if (!LiveWaits().isEmpty())
            LiveWaits().last()->SetStopped(true);
    });
    dm()->SetGoodsBalancesVisual();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_balances_queue")).toInt64(), 2);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_rows_reg")).toInt64(), 4);
    for (const QString &a : Alerts(mtCustom))
        EXPECT_FALSE(a.contains(QStringLiteral("Докачано"))) << a.toStdString();
}

TEST_F(core_Balances, AFailureIsReportedNotRaised)
{
    // The module's attachment is gone: false from the update, an error alert from the catch-up.
    fb::Database closed;
    TGoodsBalances b(&closed);
    EXPECT_FALSE(b.SetGoodsBalances(1, true));
    b.SetGoodsBalancesVisual();
    const QStringList errors = Alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Докачка измененных остатков в накладных|")));
}
