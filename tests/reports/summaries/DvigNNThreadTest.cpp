// The goods movement job on the reports seed: rows, running balances, totals and filters,
// against the figures worked out by hand for the seed.
#include "DvigNNThread.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

// Runs the goods movement job on the seeded database and compares its rows, running balances and
// totals with figures worked out by hand. run() prepares the job for G10 in March, waits for its
// thread and returns a Movement whose rows carry their seed names; column() picks one text field
// from them. Tests that change data do so in a copy, directly or through sell(), before the job
// starts. The zero balance and registry price tests start the job themselves, because they read
// fields that MovementRow does not hold.
struct MovementRow
{
    QString row;     // seed name of the document row
    // 0 for an incoming row, 1 for an outgoing one.
    int po;
    // Running balances over all storages, in the row's storage and of its card, as the shown
    // texts, so that an empty cell differs from "0".
    QString balance, storage, card;
    // Not 0 for a row that the full movement adds from linked documents.
    int otherCard;
    qint64 idCards;
};

// The totals, the error and ran are filled when the thread ends, the rows afterwards from the
// dataset. ran stays false if the end handler was never called.
struct Movement
{
    std::vector<MovementRow> rows;
    QString opening, closing, in, out;
    QString error;
    bool ran = false;
};

// Dates are day counts from 30 December 1899, so 1 March 2024 is 45352. A whole number is
// midnight, and a MinDate of 0 means no start date.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

} // namespace

class summaries_DvigNN : public ReportsTest
{
protected:
    // Runs the movement of G10 over March (unless setup changes it) and reads the result in
    // the overall order.
    Movement run(const std::function<void(TDvigNNThread &)> &setup, const QString &path = QString())
    {
        connect(path.isEmpty() ? seededPath() : path);
        MemDataSet result;
        Movement m;
        auto *t = new TDvigNNThread(true, enFibPlus);
        t->id_goods = seed()[QStringLiteral("G10")];
        t->MinDate = day(2024, 3, 1);
        t->MaxDate = day(2024, 3, 31);
        // Runs after the defaults and before BuildQuery, so a test can replace the goods, the
        // period or any filter. The function must not be empty, as it is called without a check.
        setup(*t);
        t->AddField(QStringLiteral("IDPRIMARY"), ftLargeint, 0, fkData);
        t->SetReturnData(&result);
        t->BuildQuery();
        // The totals live in the job object, so they are copied out here while it still exists;
        // after the wait t must not be used.
        t->OnTerminate = [&](TDBThread *) {
            m.ran = true;
            m.error = t->ExceptionMessage();
            m.opening = DvigNNBalanceText(t->ReturnBalance1);
            m.closing = DvigNNBalanceText(t->ReturnBalance2);
            m.in = DvigNNBalanceText(t->ReturnQuantityIn);
            m.out = DvigNNBalanceText(t->ReturnQuantityOut);
        };
        // Becomes null when the job object is destroyed, which is what the wait looks for. It has
        // to be set before the start, since a quick job could be gone right after it.
        QPointer<TDBThread> p(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return p.isNull(); }));
        EXPECT_TRUE(m.error.isEmpty()) << m.error.toStdString();
        // A job that opened no result still returns its totals, with no rows.
        if (!result.Active())
            return m;
        // Incoming and outgoing rows have IDs of their own generators: names by kind and ID.
        QHash<QPair<int, qint64>, QString> names;
        // The kind is part of the key because an incoming and an outgoing row can share an ID.
        // Only lower-case "r" and "o" count, which leaves out seed names such as R_CASH and OUT6.
        for (auto it = seed().ID.begin(); it != seed().ID.end(); ++it)
            if (it.key().startsWith(QLatin1Char('r')) || it.key().startsWith(QLatin1Char('o')))
                names.insert({it.key().startsWith(QLatin1Char('o')) ? 1 : 0, it.value()}, it.key());
        for (result.First(); !result.Eof(); result.Next()) {
            auto s = [&](const char *f) { return result.FieldByName(QString::fromLatin1(f))->AsString(); };
            // A row without a seed name, such as a sale written by sell(), gets an empty name.
            m.rows.push_back({names.value({result.FieldByName(QStringLiteral("PO"))->AsInteger(),
                                           result.FieldByName(QStringLiteral("ID"))->AsLargeInt()}),
                              result.FieldByName(QStringLiteral("PO"))->AsInteger(), s("BALANCE_STRING"),
                              s("BALANCE_STORAGE_STRING"), s("BALANCE_CARDS_STRING"),
                              result.FieldByName(QStringLiteral("OTHER_CARD"))->AsInteger(),
                              result.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt()});
        }
        return m;
    }
    // A shipped cash sale of a quantity of G10 from an incoming row, written into the database
    // file as a save writes it (the balance register takes it in).
    void sell(const QString &path, const char *storage, int number, const char *day, const char *lot, int quantity)
    {
        auto db = testdb::Attach(path);
        const QString d = QLatin1String(day);
        // The header goes in first because the row needs its ID. The date serves as shipping date
        // too; a document without one would not lower the running balances.
        const qint64 doc = fib::FibExecSQLDB(
                               QStringLiteral("insert into out_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, "
                                              "id_doc_reasons, id_db_users) values (?, ?, '10:00', ?, ?, ?, ?) returning id"),
                               {Variant(number), Variant(d), Variant(d), Variant(seed()[QLatin1String(storage)]),
                                Variant(seed()[QStringLiteral("R_CASH")]), Variant(seed()[QStringLiteral("U2")])},
                               db.get())
                               .toInt64();
        // A denominator of 1 makes the quantity whole. The price is fixed, as the tests using
        // these sales look only at balances.
        fib::FibExecSQLDB(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                         "quantity_dnmr, price) values (?, ?, ?, ?, 1, 140)"),
                          {Variant(doc), Variant(seed()[QLatin1String(lot)]), Variant(seed()[QStringLiteral("G10")]),
                           Variant(quantity)},
                          db.get());
        // Counting the rows of the procedure makes it run to its end; the count itself is not
        // needed.
        fib::FibExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {}, db.get());
        db->Detach();
    }
    // Takes a pointer to member, so one helper serves the row names and all three balance texts.
    static QStringList column(const Movement &m, QString MovementRow::*f)
    {
        QStringList r;
        for (const auto &row : m.rows)
            r << row.*f;
        return r;
    }
};

TEST_F(summaries_DvigNN, MovementOfOneGoodsItemOverAMonth)
{
    const Movement m = run([](TDvigNNThread &) {});
    ASSERT_TRUE(m.ran);
    // r5 and o4 are the two sides of one transfer of 2 from S1 to S2, with the receipt listed
    // before the issue.
    EXPECT_EQ(column(m, &MovementRow::row), (QStringList{"r3", "o3a", "r5", "o4", "o6"}));
    std::vector<int> po;
    for (const auto &r : m.rows)
        po.push_back(r.po);
    EXPECT_EQ(po, (std::vector<int>{0, 1, 0, 1, 1}));
    // From the opening 10: +4 is 14, -3 is 11, +2 is 13, -2 is 11, -1 is 10. The transfer raises
    // the overall balance only between its two rows.
    EXPECT_EQ(column(m, &MovementRow::balance), (QStringList{"14", "11", "13", "11", "10"}));
    // Card L3: 4; card L1: r1 10 - 3 - 2 and the transfer's receipt r5 2 - 1.
    EXPECT_EQ(column(m, &MovementRow::card), (QStringList{"4", "6", "6", "6", "6"}));
    // S1 goes 14, 11 and, after the transfer out, 9; S2 goes 2 and, after its sale, 1. The rows of
    // both storages alternate, so the column does not run evenly.
    EXPECT_EQ(column(m, &MovementRow::storage), (QStringList{"14", "11", "2", "9", "1"}));
    // Received is 4 + 2, issued 3 + 2 + 1, and the closing balance is 10 + 6 - 6.
    EXPECT_EQ((QStringList{m.opening, m.in, m.out, m.closing}), (QStringList{"10", "6", "6", "10"}));
}

// "Остаток по карточке" is the card's balance now, as GET_BALANCES gives it for each receipt
// row of the card, on every row of the card: a sale after the period counts, a storage filter
// does not narrow it.
TEST_F(summaries_DvigNN, TheCardBalanceIsTheCardsBalanceNow)
{
    const QString copy = seededPath(true);
    // Works out the expected value apart from the job, by asking GET_BALANCES for each receipt row
    // of the card and adding the answers. The left join keeps receipts for which the procedure
    // returns nothing, and the sum skips their nulls.
    auto cardNow = [&](qint64 card) {
        auto db = testdb::Attach(copy);
        const qint64 sum = fib::FIBQueryValueDB(
                               QStringLiteral("select sum(b.balance) from in_invoices_rows ir "
                                              "left join get_balances(ir.id) b on 1=1 where ir.id_cards = ?"),
                               {Variant(card)}, db.get())
                               .toInt64();
        db->Detach();
        return QString::number(sum);
    };
    // One more sale of lot r1, in April.
    sell(copy, "S1", 9, "2024-04-10", "r1", 4);
    // 0 stands for all storages. The same card balance is expected with and without the storage
    // filter.
    for (const qint64 storage : {qint64(0), seed()[QStringLiteral("S2")]}) {
        SCOPED_TRACE(storage);
        const Movement m = run([&](TDvigNNThread &t) { t.ID_Storage = storage; }, copy);
        // With no rows the loop below would check nothing and still pass.
        ASSERT_FALSE(m.rows.empty());
        for (const MovementRow &r : m.rows) {
            SCOPED_TRACE(r.row.toStdString());
            EXPECT_EQ(r.card, cardNow(r.idCards));
            // L1 has 1 left of its first receipt and 1 of the transferred one, so 2; no sale
            // touched the 4 of L3. The April sale lies outside the period and is still taken off.
            EXPECT_EQ(r.card, r.idCards == seed()[QStringLiteral("L1")] ? QStringLiteral("2") : QStringLiteral("4"))
                << "card L1: 10 - 3 - 2 - 4 and 2 - 1";
        }
    }
}

TEST_F(summaries_DvigNN, FiltersNarrowRowsAndBalances)
{
    struct Case
    {
        const char *name;
        std::function<void(TDvigNNThread &)> setup;
        QStringList rows;
        QStringList overall;   // empty: not checked
        QString opening, closing;
    };
    const auto &s = seed();
    // For S2 the opening and closing are the storage's own, 0 and 1, while the overall column fits
    // a start at 10: 10 + 2 = 12, then 11. Series A100 leaves out r3, so its closing is 10 - 3 + 2
    // - 2 - 1 = 6. The GTIN finds the 13-digit barcode behind its leading zero. The user filter
    // narrows the rows but not the totals, which stay 10 and 10.
    const std::vector<Case> cases = {
        {"storage S2", [&](TDvigNNThread &t) { t.ID_Storage = s[QStringLiteral("S2")]; }, {"r5", "o6"}, {"12", "11"}, "0", "1"},
        {"series exact", [](TDvigNNThread &t) { t.Seria = QStringLiteral("A100"); }, {"o3a", "r5", "o4", "o6"}, {}, "10", "6"},
        {"series pattern",
         [](TDvigNNThread &t) {
             t.Seria = QStringLiteral("A10");
             t.SeriaLike = true;
         },
         {"r3", "o3a", "r5", "o4", "o6"}, {}, "10", "10"},
        {"barcode", [](TDvigNNThread &t) { t.Barcode = QStringLiteral("4600000000035"); }, {"r3"}, {"4"}, "0", "4"},
        {"GTIN", [](TDvigNNThread &t) { t.Barcode = QStringLiteral("04600000000011"); }, {"o3a", "r5", "o4", "o6"}, {}, "10", "6"},
        {"user U2", [&](TDvigNNThread &t) { t.id_db_user = s[QStringLiteral("U2")]; }, {"o6"}, {}, "10", "10"},
        {"lot exact", [&](TDvigNNThread &t) { t.Card = QString::number(s[QStringLiteral("L3")]); }, {"r3"}, {"4"}, "0", "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Movement m = run(c.setup);
        EXPECT_EQ(column(m, &MovementRow::row), c.rows);
        // An empty list means the case does not state the overall column, not that the column
        // should be empty.
        if (!c.overall.isEmpty())
            EXPECT_EQ(column(m, &MovementRow::balance), c.overall);
        EXPECT_EQ(m.opening, c.opening);
        EXPECT_EQ(m.closing, c.closing);
    }
}

TEST_F(summaries_DvigNN, FullMovementAppendsLinkedRowsWithoutBalances)
{
    const auto &s = seed();
    // Card and storage together leave r5 and o6 as the direct rows; FullDvig then follows r5 back
    // to the transfer o4 and on to r1. r1 is a February receipt, so linked rows are not bound by
    // the period, and o3a, another sale of the card, is not among them.
    const Movement m = run([&](TDvigNNThread &t) {
        t.Card = QString::number(s[QStringLiteral("L1")]);
        t.ID_Storage = s[QStringLiteral("S2")];
        t.FullDvig = true;
    });
    QStringList shown, linked;
    for (const auto &r : m.rows) {
        (r.otherCard ? linked : shown) << r.row;
        // Linked rows lie outside the running sums, so their balance texts are empty and not "0".
        if (r.otherCard)
            EXPECT_TRUE(r.balance.isEmpty() && r.card.isEmpty() && r.storage.isEmpty()) << r.row.toStdString();
    }
    EXPECT_EQ(shown, (QStringList{"r5", "o6"}));
    // Sorted because only the set of linked rows matters here, not their order.
    linked.sort();
    EXPECT_EQ(linked, (QStringList{"o4", "r1"})) << "the transfer out and, through it, the first receipt";
}

TEST_F(summaries_DvigNN, UnshippedRowsAndAnOpenPeriod)
{
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        fib::FibExecSQLDB(QStringLiteral("update out_invoices set date_shipping = null where id = ?"),
                          {Variant(seed()[QStringLiteral("OUT6")])}, db.get());
        db->Detach();
    }
    const Movement unshipped = run([](TDvigNNThread &) {}, copy);
    // The unshipped sale o6 is still listed, but its row repeats 11 instead of falling to 10, and
    // the issued total drops from 6 to 3 + 2 = 5.
    EXPECT_EQ(column(unshipped, &MovementRow::balance), (QStringList{"14", "11", "13", "11", "11"}));
    EXPECT_EQ(unshipped.out, QStringLiteral("5"));
    EXPECT_EQ(unshipped.closing, QStringLiteral("10")) << "the documents still count in the closing balance";

    const Movement open = run([](TDvigNNThread &t) { t.MinDate = 0; });
    // Without a start date every balance starts at 0 and the rows of February count too.
    EXPECT_EQ(column(open, &MovementRow::row), (QStringList{"r1", "r3", "o3a", "r5", "o4", "o6"}));
    // Starts with the February receipt, 0 + 10 = 10, and from there meets the figures of the March
    // run.
    EXPECT_EQ(column(open, &MovementRow::balance), (QStringList{"10", "14", "11", "13", "11", "10"}));
    EXPECT_EQ(column(open, &MovementRow::storage), (QStringList{"10", "14", "11", "2", "9", "1"}));
    EXPECT_EQ(open.opening, QStringLiteral("0"));
}

TEST_F(summaries_DvigNN, AZeroBalanceShowsNoNumberAndZeroText)
{
    // One more cash sale empties the lot that came to S2 and the rest of its card in S1.
    const QString copy = seededPath(true);
    // Lot r5 ends at 2 - 1 - 1 = 0.
    sell(copy, "S2", 8, "2024-03-25", "r5", 1);
    // Lot r1 ends at 10 - 3 - 2 - 5 = 0, so nothing is left on card L1 either.
    sell(copy, "S1", 9, "2024-03-25", "r1", 5);
    connect(copy);
    MemDataSet result;
    auto *t = new TDvigNNThread(true, enFibPlus);
    t->id_goods = seed()[QStringLiteral("G10")];
    // No period is set, so the balances start at 0 and the three rows of S2 give 2, 1 and 0.
    t->ID_Storage = seed()[QStringLiteral("S2")];
    t->SetReturnData(&result);
    t->BuildQuery();
    QPointer<TDBThread> p(t);
    t->start();
    ASSERT_TRUE(WaitFor([&] { return p.isNull(); }));
    ASSERT_EQ(result.RecordCount(), 3);
    // Only on the last row, the added sale, are the overall, storage and card balances all zero.
    result.Last();
    for (const char *family : {"BALANCE", "BALANCE_STORAGE", "BALANCE_CARDS"}) {
        SCOPED_TRACE(family);
        // The number field is null at zero while its text still reads "0", so code that uses the
        // number has to allow for null.
        EXPECT_TRUE(result.FieldByName(QString::fromLatin1(family))->IsNull());
        EXPECT_EQ(result.FieldByName(QString::fromLatin1(family) + QStringLiteral("_STRING"))->AsString(), QStringLiteral("0"));
    }
}

TEST_F(summaries_DvigNN, TypedFiltersAreParameters)
{
    const Movement m = run([](TDvigNNThread &t) {
        t.Seria = QStringLiteral("x'); delete from goods; --");
        t.Barcode = QStringLiteral("' or 1=1 --");
        // Makes the barcode a pattern, so the exact series and the pattern search are both tried
        // with quotes in the typed text.
        t.BarcodeLike = true;
    });
    EXPECT_TRUE(m.rows.empty());
    auto db = testdb::Attach(seededPath());
    // The seed's three goods are still there, so the typed text was only compared and not run.
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from goods"), {}, db.get()).toInt(), 3);
    db->Detach();
}

TEST_F(summaries_DvigNN, RegistryPriceOfEachLotByItsBarcode)
{
    // The register by barcode: L1's barcode has a price in force in March (the later one not yet),
    // L3's none; every row of a lot shows its lot's price, 0 where the register has none.
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        for (const char *sql : {"update db_vars set registrypricesalgorithm = 2, checkreestronlyforliveneed = 0",
                                "insert into registry_prices (name, barcode, date_start, price) "
                                "values ('Лек', '4600000000011', date '2024-01-01', 95)",
                                "insert into registry_prices (name, barcode, date_start, price) "
                                "values ('Лек', '4600000000011', date '2030-01-01', 99)"})
            fib::FibExecSQLDB(QString::fromUtf8(sql), {}, db.get());
        db->Detach();
    }
    // Connects after the changes, because connecting reads the settings of the database.
    connect(copy);
    MemDataSet result;
    auto *t = new TDvigNNThread(true, enFibPlus);
    t->id_goods = seed()[QStringLiteral("G10")];
    t->MinDate = day(2024, 3, 1);
    t->MaxDate = day(2024, 3, 31);
    t->AddField(QStringLiteral("IDPRIMARY"), ftLargeint, 0, fkData);
    t->SetReturnData(&result);
    t->BuildQuery();
    QPointer<TDBThread> p(t);
    t->start();
    ASSERT_TRUE(WaitFor([&] { return p.isNull(); }));
    ASSERT_TRUE(result.Active());
    int l1 = 0;
    for (result.First(); !result.Eof(); result.Next()) {
        const bool isL1 = result.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt() == seed()[QStringLiteral("L1")];
        // Counts the rows of L1 for the check after the loop.
        l1 += isL1;
        // For L1 the price of 95 from January 2024 applies, as the 99 starts only in 2030.
        EXPECT_EQ(result.FieldByName(QStringLiteral("PRICE_REGISTRY_REF"))->AsFloat(), isL1 ? 95.0 : 0.0)
            << result.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    }
    // Without a row of L1 the loop would have compared only zeros and proved nothing about the
    // price.
    EXPECT_GT(l1, 0);
}
