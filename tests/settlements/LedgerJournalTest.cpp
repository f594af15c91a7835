// The operations journal and the account turnover on a real database.
#include "AccOperJournal.h"
#include "AccountTurnover.h"
#include "LedgerFixture.h"

using settlements_LedgerJournal = LedgerTest;

TEST_F(settlements_LedgerJournal, FiltersTotalRefreshAndDelete)
{
    const qint64 type = OperType(1);
    const qint64 o1 = Oper(2024, 3, 1, QStringLiteral("Тест-1"), {{A50, A601, Money(10)}, {A50, A602, M("0.5")}}, A, type);
    const qint64 o2 = Oper(2024, 3, 5, QStringLiteral("Пример Тест"), {{A50, A601, Money(20)}}, B);
    const qint64 o3 = Oper(2024, 4, 1, QStringLiteral("Тестовый"), {{A601, A50, M("1234.5")}}, A);
    // Collects the ids in cursor order and leaves the cursor at the end, so callers must Locate a
    // row before reading its fields.
    auto ids = [](TAccOperJournal &j) {
        std::vector<qint64> r;
        for (j.TaThis.First(); !j.TaThis.Eof(); j.TaThis.Next())
            r.push_back(j.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return r;
    };
    // Zero dates, ids and an empty pattern switch their condition off. The pattern works as in SQL
    // LIKE: "Тест%" finds "Тест-1" and "Тестовый" but not "Пример Тест". The last case has a quote
    // in the pattern, which must be compared as plain text and so find nothing.
    struct Case
    {
        const char *name;
        TAccOperJournalFilter filter;
        std::vector<qint64> expected;
    } cases[] = {
        {"no dates", {}, {o1, o2, o3}},
        {"pattern", {0, 0, 0, 0, QStringLiteral("Тест%")}, {o1, o3}},
        {"storage", {0, 0, A, 0, {}}, {o1, o3}},
        {"type", {0, 0, 0, type, {}}, {o1}},
        {"period", {dt::EncodeDate(2024, 3, 2), dt::EncodeDate(2024, 3, 31), 0, 0, {}}, {o2}},
        {"storage as text is never spliced", {0, 0, B, 0, QStringLiteral("%' or 1=1 --")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TAccOperJournal j;
        j.Filter = c.filter;
        j.Open(true, 0);
        EXPECT_EQ(ids(j), c.expected);
    }

    TAccOperJournal j;
    j.Order = 1;
    j.Open(true, 0);
    EXPECT_EQ(ids(j), (std::vector<qint64>{o3, o2, o1}));
    ASSERT_TRUE(j.TaThis.Locate(QStringLiteral("ID"), Variant(o1)));
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("OPER_ROWS_COUNT"))->AsInteger(), 2);
    // 10.5 + 20 + 1234.5 = 1265.
    EXPECT_EQ(j.Total(), M("1265"));
    ASSERT_TRUE(j.TaThis.Locate(QStringLiteral("ID"), Variant(o3)));
    // The thousands separator is a non-breaking space, so it is spelled out by its code instead of
    // typed into the literal.
    EXPECT_EQ(j.DeleteQuestion().toStdString(), (QStringLiteral("Вы хотите удалить документ на сумму 1") + QChar(0xA0) + QStringLiteral("234,50 ?")).toStdString());

    // One operation changed elsewhere is replaced, a new one appended, a deleted one removed.
    Exec(QStringLiteral("update oper set summary = 99 where id = :id"), {o2});
    // With false and an id, only that operation is read again, so the list need not be reloaded.
    j.Open(false, o2);
    const qint64 o4 = Oper(2024, 5, 1, QString(), {{A50, A601, Money(1)}});
    j.Open(false, o4);
    EXPECT_EQ(j.TaThis.RecordCount(), 4);
    // 10.5 + 99 + 1234.5 + 1 = 1345, which includes both the changed sum and the appended
    // operation.
    EXPECT_EQ(j.Total(), Money(1345));
    ASSERT_TRUE(j.TaThis.Locate(QStringLiteral("ID"), Variant(o3)));
    // Deletes the row under the cursor, which is why the Locate above is asserted. The total then
    // drops to 1345 - 1234.5 = 110.5.
    j.DeleteCurrent();
    EXPECT_EQ(j.TaThis.RecordCount(), 3);
    EXPECT_FALSE(j.TaThis.Locate(QStringLiteral("ID"), Variant(o3)));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id_oper = :o"), {o3}), 0);
    EXPECT_EQ(j.Total(), M("110.5"));
}

TEST_F(settlements_LedgerJournal, TurnoverSplitsEachAccountBySideRule)
{
    // 60.1 active with +100, 60.2 passive with -30 (one row dated after the period).
    Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2024-01-01', :a, 100)"), {A601});
    Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary) values ('2030-01-01', :a, -30)"), {A602});
    Oper(2024, 2, 1, QString(), {{A601, A50, Money(5)}});                       // before: 60.1 +5
    Oper(2024, 3, 1, QString(), {{A602, A601, Money(7)}, {A50, A602, Money(2)}}); // in the period
    Oper(2024, 5, 1, QString(), {{A601, A50, Money(1000)}});                    // after

    TAccountTurnover t(db());
    // The code 60 selects accounts by prefix. 601 has no balance or movement and still gets a row.
    t.Calc(0, QStringLiteral("60"), dt::EncodeDate(2024, 3, 1), dt::EncodeDate(2024, 3, 31));
    ASSERT_EQ(t.Rows().size(), 3u); // 60.1, 60.2, 601
    const TAccountTurnoverTotals &s = t.Totals();
    // 100 from the initial balance plus 5 from February. The -30 of the passive account 60.2
    // appears as credit 30, although its initial balance is dated 2030.
    EXPECT_EQ(s.OpeningDebet, Money(105));
    EXPECT_EQ(s.OpeningKredit, Money(30));
    EXPECT_EQ(s.Debet, Money(7));
    // 7 credited to 60.1 plus 2 credited to 60.2. The sides booked on account 50 are outside the
    // selection and do not count.
    EXPECT_EQ(s.Kredit, Money(9));
    // 60.1: 105 - 7 = 98 debit; 60.2: -30 + 7 - 2 = -25 → credit 25.
    EXPECT_EQ(s.ClosingDebet, Money(98));
    EXPECT_EQ(s.ClosingKredit, Money(25));

    t.Calc(A602, QString(), dt::EncodeDate(2024, 3, 1), dt::EncodeDate(2024, 3, 31));
    ASSERT_EQ(t.Rows().size(), 1u);
    // A single row keeps its opening balance signed; the split into debit and credit sides appears
    // in the totals.
    EXPECT_EQ(t.Rows()[0].Opening, Money(-30));
    EXPECT_EQ(t.Rows()[0].Debet, Money(7));
    EXPECT_EQ(t.Rows()[0].Kredit, Money(2));
}
