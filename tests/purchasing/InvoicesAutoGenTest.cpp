// The filters of the invoice auto-generator: the rules check, the lists and the writes.
#include "PriceFixture.h"
#include "RefLookups.h"

#include "InvoicesAutoGen.h"

// Two suppliers and two storages on top of the price fixture, with helpers that write rules and
// transfers through the same save functions the tests examine. A zero id stands for "not given" in
// a rule, and a zero date does the same in a transfer.
class InvoicesAutoGenTest : public PriceTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the inserts below need its database.
        PriceTest::SetUp();
        S = Supplier(QStringLiteral("Поставщик Север"));
        S2 = Supplier(QStringLiteral("Поставщик Юг"));
        T = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад Центр', 1) returning id"));
        T2 = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Склад Восток', 1) returning id"));
    }
    static DateTime D(int y, int m, int d) { return dt::EncodeDate(y, m, d); }
    // days: "1234567" positions that are on.
    qint64 Rule(qint64 org, qint64 storage, const QString &days, const QString &tpl)
    {
        TInvAutoGenRule r;
        r.IdOrg = org;
        r.IdStorage = storage;
        // Index 0 is the character 1, which is Monday: "12" turns on Days[0] and Days[1] and
        // leaves the other five off.
        for (int d = 0; d < 7; ++d)
            r.Days[size_t(d)] = days.contains(QChar(u'1' + d));
        r.NameTemplate = tpl;
        return SaveInvAutoGenRule(db(), r);
    }
    qint64 Transfer(DateTime to, DateTime from, bool replace)
    {
        TInvAutoGenTransfer t;
        t.DateTo = to;
        t.DateFrom = from;
        t.IsReplace = replace;
        return SaveInvAutoGenTransfer(db(), t);
    }
    qint64 S = 0, S2 = 0, T = 0, T2 = 0;
};

// Rules are tried from the most specific to the least, each one only on its weekdays, and a
// transfer lets a date borrow the weekday of another date. The dates are real ones: 11 March 2024
// is a Monday.
TEST_F(InvoicesAutoGenTest, IsActiveByPriorityWeekdayAndTransfers)
{
    // The day sets overlap on purpose. Monday fits all four rules and must give ST; Tuesday is
    // left to S, Wednesday to T, and Thursday fits only the rule with neither supplier nor
    // storage.
    Rule(S, T, QStringLiteral("1"), QStringLiteral("ST"));
    Rule(S, 0, QStringLiteral("12"), QStringLiteral("S"));
    Rule(0, T, QStringLiteral("1237"), QStringLiteral("T"));
    Rule(0, 0, QStringLiteral("1234567"), QStringLiteral("ANY"));
    Transfer(D(2024, 3, 16), D(2024, 3, 11), true);  // Saturday uses Monday's rules only
    Transfer(D(2024, 3, 17), 0, true);                // Sunday: no rules at all
    Transfer(D(2024, 3, 24), 0, false);               // Sunday: its own rules
    Transfer(D(2024, 3, 31), D(2024, 3, 14), false);  // Thursday matches nothing: own Sunday
    Transfer(D(2024, 4, 7), D(2024, 3, 14), true);
    struct Case { const char *name; qint64 org, storage; DateTime day; bool active; const char *tpl; };
    const Case cases[] = {
        {"supplier and storage first", S, T, D(2024, 3, 11), true, "ST"},
        {"then supplier only", S, T, D(2024, 3, 12), true, "S"},
        {"then storage only", S, T, D(2024, 3, 13), true, "T"},
        {"a rule without both is never a candidate", S, T, D(2024, 3, 14), false, ""},
        {"other supplier and storage", S2, T2, D(2024, 3, 11), false, ""},
        {"no supplier given", 0, T, D(2024, 3, 11), false, ""},
        {"transfer replacing", S, T, D(2024, 3, 16), true, "ST"},
        {"empty source, replacing", S, T, D(2024, 3, 17), false, ""},
        {"empty source, not replacing", S, T, D(2024, 3, 24), true, "T"},
        {"not replacing falls back to own weekday", S, T, D(2024, 3, 31), true, "T"},
        {"replacing with nothing to copy", S, T, D(2024, 4, 7), false, ""},
    };
    // The template starts as "stale" so that an inactive answer must also empty it; leaving the
    // caller's old text in place would fail the case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString tpl = QStringLiteral("stale");
        EXPECT_EQ(dm()->RefLookups().Orgs.InvAutoGenIsActive(c.org, c.storage, c.day, tpl), c.active);
        EXPECT_EQ(tpl, QString::fromUtf8(c.tpl));
    }
}

// Covers the rule list with its filters and orders, then the trimming, refusal and deletion of
// what is written.
TEST_F(InvoicesAutoGenTest, ListsAndWrites)
{
    // The spaces around the template are there to be trimmed by the save, which the select after
    // the loop confirms.
    const qint64 r1 = Rule(S, T, QStringLiteral("1"), QStringLiteral("  шаблон  "));
    Rule(S2, T2, QStringLiteral("7"), QString());
    struct Case { const char *name; TInvAutoGenFilter f; QStringList names; };
    // The last filter value picks the order. With 1 the storages decide, and Склад Восток sorts
    // before Склад Центр, so Юг precedes Север. The quoted text must match no name; were it pasted
    // into the statement, its condition would be true for every row.
    const Case cases[] = {
        {"all by supplier", {}, {QStringLiteral("Поставщик Север"), QStringLiteral("Поставщик Юг")}},
        {"by storage", {0, {}, 0, {}, 1}, {QStringLiteral("Поставщик Юг"), QStringLiteral("Поставщик Север")}},
        {"typed supplier", {0, QStringLiteral("Юг"), 0, {}, 0}, {QStringLiteral("Поставщик Юг")}},
        {"chosen storage", {0, {}, T, {}, 0}, {QStringLiteral("Поставщик Север")}},
        {"typed text with a quote", {0, QStringLiteral("' or ''='"), 0, {}, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemDataSet ds;
        LoadInvAutoGenRules(db(), ds, c.f);
        QStringList got;
        for (ds.First(); !ds.Eof(); ds.Next())
            got << ds.FieldByName(QStringLiteral("NAME_ORG"))->AsString();
        EXPECT_EQ(got, c.names);
    }
    EXPECT_EQ(Value(QStringLiteral("select name_template from in_invoices_auto_gen where id = :id"), {r1}).toString(),
              QStringLiteral("шаблон"));

    const qint64 t1 = Transfer(D(2024, 3, 16), D(2024, 3, 11), true);
    // The date is already taken by t1, so the differing source and replace flag must not matter.
    // The fixed first line has 58 characters with its line break, so a size above 60 proves that
    // more text follows it.
    try {
        Transfer(D(2024, 3, 16), 0, false);
        ADD_FAILURE() << "second transfer for one date accepted";
    } catch (const EInvAutoGenDuplicate &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Правило для указанной даты активации уже было установлено\n")));
        EXPECT_GT(e.message().size(), 60);
    }
    try {
        Transfer(0, D(2024, 3, 11), false);
        ADD_FAILURE() << "no activation date accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не указана дата активации"));
    }
    MemDataSet transfers;
    LoadInvAutoGenTransfers(db(), transfers);
    // One record shows that neither refused transfer was written.
    EXPECT_EQ(transfers.RecordCount(), 1);
    // Deleting the rule of S leaves the rule of S2, hence one rule and no transfers.
    DeleteInvAutoGenTransfer(db(), t1);
    DeleteInvAutoGenRule(db(), r1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_auto_gen_adv")).toInt64(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_auto_gen")).toInt64(), 1);
}
