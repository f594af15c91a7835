// The client contracts journal on a real database: the last-day procedure, the list's computed
// columns, colours and totals, the filters, the single-row refresh and the delete.
#include "ContractsJournalFixture.h"
#include "ContractsOutJournal.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using settlements_ContractsJournal = ContractsJournalTest;

// Runs the same selects twice, through the program's database layer and through isql on the same
// file, and expects identical results from both.
TEST_F(settlements_ContractsJournal, LastDayProcedureThroughTheLayerAndIsql)
{
    // Fixed dates: days are counted from 2024-01-01.
    const qint64 plain = Id(QStringLiteral("insert into out_orgs_contracts (id_orgs, date_doc) values (:o, '2024-01-01') returning id"), {A});
    const qint64 frozen = Id(QStringLiteral("insert into out_orgs_contracts (id_orgs, date_doc) values (:o, '2024-01-01') returning id"), {A});
    // The freezes cover January 10 to 14 and 12 to 16. They share three days, yet the procedure
    // adds the full lengths, 5 + 5 = 10.
    Exec(QStringLiteral("insert into out_orgs_contracts_sleep (id_out_orgs_contracts, date_start, days) values (:c, '2024-01-10', 5)"), {frozen});
    Exec(QStringLiteral("insert into out_orgs_contracts_sleep (id_out_orgs_contracts, date_start, days) values (:c, '2024-01-12', 5)"), {frozen});
    struct Case
    {
        const char *what;
        qint64 id;
        // Inserted into the SQL text as written, so dates carry their own quotes and null stands
        // bare.
        const char *args; // flag, start, end, term
        const char *expected; // last day (days from 2024-01-01), frozen days, freezes
    };
    // January 1 to March 1, 2024 is 31 + 29 = 60 days. A term of 30 ends on day 30, and the 10
    // frozen days move it to 40. With the flag false it stays at 30, but the frozen days and the
    // count are still returned.
    const Case cases[] = {
        {"end date only", plain, "true, '2024-01-01', '2024-03-01', null", "60:0:0"},
        {"term only", plain, "true, '2024-01-01', null, 30", "30:0:0"},
        {"neither", plain, "true, '2024-01-01', null, null", "NULL:0:0"},
        {"two overlapping freezes both count", frozen, "true, '2024-01-01', null, 30", "40:10:2"},
        {"flag false keeps the nominal end", frozen, "false, '2024-01-01', null, 30", "30:10:2"},
    };
    // Everything goes into one string with the mark R=, which can be found in isql's output. The
    // coalesce is needed because joining a Null to text makes the whole string Null.
    auto select = [](const Case &c) {
        return QStringLiteral("select 'R=' || coalesce(cast(datediff(day from date '2024-01-01' to result_last_dt) as varchar(10)), 'NULL')"
                              " || ':' || result_days_sleep || ':' || result_count_sleep from get_out_orgs_contracts_last_dt(%1, %2)")
            .arg(c.id)
            .arg(QString::fromLatin1(c.args));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Value(select(c)).toString(), QStringLiteral("R=") + QLatin1String(c.expected));
    }
    // The path is read while the database is still open; the connection is then closed so that
    // isql works on the file by itself. Nothing after this may use the layer.
    const QString file = path();
    CloseDM();
    QString script;
    for (const Case &c : cases)
        script += select(c) + QStringLiteral(";\n");
    const QString out = testdb::Isql(file, script);
    QStringList got;
    // Picks out the marked results and skips column headings and padding. The letters in the first
    // group let NULL through as well as a number.
    for (const auto &m : QRegularExpression(QStringLiteral("R=[0-9A-Z]+:\\d+:\\d+")).globalMatch(out))
        got << m.captured(0);
    QStringList expected;
    for (const Case &c : cases)
        expected << QStringLiteral("R=") + QLatin1String(c.expected);
    // Compares the lists in case order, so a result that is missing or out of place fails too, and
    // the message then shows the whole isql output.
    EXPECT_EQ(got, expected) << out.toStdString();
}

// One set of contracts covers an absent last day, one today and one yesterday, and a visit limit
// next to a freeze. Visits belong to the client, so those of B count for both of B's contracts.
TEST_F(settlements_ContractsJournal, StatusColoursVisitsAndFreezes)
{
    const qint64 open = Contract({.Org = A, .Number = QStringLiteral("open")});
    const qint64 endsToday = Contract({.Org = A, .EndDays = 0, .Number = QStringLiteral("today")});
    const qint64 ended = Contract({.Org = A, .EndDays = -1, .Number = QStringLiteral("ended")});
    // The same dates as the next contract, but with a limit of 10 visits and no freeze, so any
    // difference in counted visits comes from the freeze.
    const qint64 limited = Contract({.Org = B, .StartDays = -60, .Term = 365, .Visits = 10, .Number = QStringLiteral("limited")});
    const qint64 frozen = Contract({.Org = B, .StartDays = -60, .Term = 365, .Number = QStringLiteral("frozen")});
    // The visits end on days -49 to -40, inside the term that both contracts began on day -60.
    for (int i = 1; i <= 10; ++i)
        Visit(B, -50 + i); // ten visits, none in the freeze below
    // A one-day freeze on day -20 of the second contract: a visit ending that day is not counted
    // for it, one ending the next day is.
    Freeze(frozen, -20, 1);
    Visit(B, -20);
    Visit(B, -19);
    // The open contract has no last day: its client's visits are not counted.
    Visit(A, -5);

    // Loads a fresh journal for each status; the numbers are sorted so that the order of the list
    // does not matter.
    auto list = [&](int status) {
        TContractsOutJournal j;
        j.Filter.Status = status;
        j.Load();
        QStringList numbers;
        for (j.List.First(); !j.List.Eof(); j.List.Next())
            numbers << j.List.FieldByName(QStringLiteral("NUMBER_DOC"))->AsString();
        numbers.sort();
        return numbers;
    };
    // Status 1 keeps a contract on its last day and one without a last day. Status 2 takes a
    // contract from the day after its last.
    EXPECT_EQ(list(1), (QStringList{QStringLiteral("frozen"), QStringLiteral("limited"), QStringLiteral("open"), QStringLiteral("today")}));
    EXPECT_EQ(list(2), QStringList{QStringLiteral("ended")});

    TContractsOutJournal j;
    j.Load();
    // Makes the row current and returns one field. It uses EXPECT because ASSERT can only return
    // from a function without a result, so a row not found still goes on to read a field.
    auto at = [&](qint64 id, const char *field) {
        EXPECT_TRUE(j.List.Locate(QStringLiteral("ID"), Variant(id)));
        return j.List.FieldByName(QString::fromLatin1(field))->Value();
    };
    EXPECT_EQ(TContractsOutJournal::RowRule(at(endsToday, "LAST_DT"), Today), QStringLiteral("Active"));
    EXPECT_EQ(TContractsOutJournal::RowRule(at(ended, "LAST_DT"), Today), QStringLiteral("NotActive"));
    EXPECT_EQ(TContractsOutJournal::RowRule(at(open, "LAST_DT"), Today), QStringLiteral("Active"));
    EXPECT_TRUE(at(open, "VISITORS_COUNT_FIXED").toInt64() == 0) << "a Null last day counts no visits";
    EXPECT_TRUE(at(open, "VISITORS_COUNT_BALANCE").isNull());
    // Without a visit limit the balance is Null, and Null is not highlighted.
    EXPECT_FALSE(TContractsOutJournal::VisitsRule(at(open, "VISITORS_COUNT_BALANCE")));

    // Ten early visits and the two around the freeze make 12; against the limit of 10 that leaves
    // -2.
    EXPECT_EQ(at(limited, "VISITORS_COUNT_FIXED").toInt64(), 12);
    EXPECT_EQ(at(limited, "VISITORS_COUNT_BALANCE").toInt64(), -2);
    EXPECT_TRUE(TContractsOutJournal::VisitsRule(at(limited, "VISITORS_COUNT_BALANCE")));
    EXPECT_EQ(at(frozen, "VISITORS_COUNT_FIXED").toInt64(), 11) << "the visit inside the freeze is left out";
    EXPECT_EQ(at(frozen, "DAYS_SLEEP").toInt64(), 1);
    EXPECT_EQ(at(frozen, "COUNT_SLEEP").toInt64(), 1);
    // Start on day -60, a term of 365 days and one frozen day added. The floor drops any time of
    // day before the comparison.
    EXPECT_EQ(std::floor(at(frozen, "LAST_DT").toDateTime()), Today - 60 + 365 + 1);

    // Exactly ten counted visits against a limit of ten leave 0.
    Exec(QStringLiteral("delete from visitors where id_orgs = :o and dt_end > :d"), {B, Variant::fromDateTime(Today - 30)});
    // The list still holds the values read by Load, so the row has to be read again before the new
    // balance can be seen.
    j.RefreshOne(limited);
    EXPECT_EQ(at(limited, "VISITORS_COUNT_BALANCE").toInt64(), 0);
    // The rule applies from 0 downwards: a limit just used up is marked like one exceeded.
    EXPECT_TRUE(TContractsOutJournal::VisitsRule(at(limited, "VISITORS_COUNT_BALANCE")));
}

// Checks the totals twice, against fixed amounts and against the sums of the listed rows, so that
// neither the totals nor the columns can drift alone.
TEST_F(settlements_ContractsJournal, TotalsAreTheSumsOfTheRowsAndOverdueCountsEmptyDeadlines)
{
    const qint64 noDeadline = Contract({.Org = A, .Sum = 500});
    const qint64 overdue = Contract({.Org = A, .Sum = 300, .DeadlineDays = -1});
    const qint64 notDue = Contract({.Org = B, .Sum = 200, .DeadlineDays = 0});
    const qint64 paid = Contract({.Org = B, .Sum = 100});
    // Pays 120 of the 300, so 180 of this contract is overdue. The next payment settles the other
    // contract in full.
    Join(Payment(true, A, Money(120)), overdue, Money(120));
    Join(Payment(true, B, Money(100)), paid, Money(100));

    TContractsOutJournal j;
    j.Load();
    Currency sum, pay, balance;
    for (j.List.First(); !j.List.Eof(); j.List.Next()) {
        sum += j.List.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency();
        pay += j.List.FieldByName(QStringLiteral("SUMMARY_PAY"))->AsCurrency();
        balance += j.List.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->AsCurrency();
    }
    // 500 + 300 + 200 + 100 = 1100, with 120 + 100 = 220 of it paid.
    EXPECT_EQ(j.Totals.Summary, Money(1100));
    EXPECT_EQ(j.Totals.Summary, sum);
    EXPECT_EQ(j.Totals.SummaryPay, pay);
    EXPECT_EQ(j.Totals.SummaryPay, Money(220));
    // The balance is compared only with the rows; for this data both sides come to 1100 - 220 =
    // 880.
    EXPECT_EQ(j.Totals.SummaryBalance, balance);
    EXPECT_EQ(j.Totals.SummaryExpired, Money(500 + 180)) << "empty deadline and yesterday's; today's is not overdue, paid is 0";
    ASSERT_TRUE(j.List.Locate(QStringLiteral("ID"), Variant(paid)));
    EXPECT_EQ(j.List.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->AsCurrency(), Currency());
    EXPECT_EQ(j.List.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->DisplayText(), QStringLiteral(" ")) << "zero shows blank";
    (void)noDeadline;
    (void)notDue;
}

// Tries each filter on a journal of its own, then changes contracts behind a loaded journal and
// refreshes one row at a time.
TEST_F(settlements_ContractsJournal, FiltersAndTheSingleRowRefresh)
{
    const qint64 mgr = Org(QStringLiteral("Менеджер Петров"));
    const qint64 t1 = Id(QStringLiteral("insert into out_orgs_contract_types (name) values ('Абонемент') returning id"));
    const qint64 t2 = Id(QStringLiteral("insert into out_orgs_contract_types (name) values ('Разовый') returning id"));
    const qint64 t3 = Id(QStringLiteral("insert into out_orgs_contract_types (name) values ('Годовой') returning id"));
    const qint64 client = Org(QStringLiteral("Иванова Мария"));
    const qint64 c1 = Contract({.Org = client, .Sum = 10, .Type = t1, .Number = QStringLiteral("k1")});
    const qint64 c2 = Contract({.Org = A, .Sum = 20, .Type = t2, .Number = QStringLiteral("k2")});
    const qint64 c3 = Contract({.Org = B, .Sum = 30, .Type = t3, .Number = QStringLiteral("k3")});
    Exec(QStringLiteral("update out_orgs_contracts set id_manager = :m where id = :c"), {mgr, c2});

    // Leaves the cursor at the end of the list, so a check of the current row must come before it
    // or locate the row again.
    auto numbers = [](TContractsOutJournal &j) {
        QStringList n;
        for (j.List.First(); !j.List.Eof(); j.List.Next())
            n << j.List.FieldByName(QStringLiteral("NUMBER_DOC"))->AsString();
        n.sort();
        return n;
    };
    struct Case
    {
        const char *what;
        // Applied to the filter before Load, which reads it.
        std::function<void(TContractsOutFilter &)> set;
        QStringList expected;
    };
    // k1, k2 and k3 differ in type and client, and only k2 has a manager, so the expected numbers
    // show which condition took effect. The typed texts differ in case from the stored names and
    // must match all the same.
    const Case cases[] = {
        {"all tree nodes ticked filter nothing", [&](TContractsOutFilter &f) { f.TypeTreeIDs = {t1, t2, t3}; f.TypeTreeAll = true; },
         {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}},
        {"one chosen type", [&](TContractsOutFilter &f) { f.ContractTypeID = t2; }, {QStringLiteral("k2")}},
        {"two ticked nodes", [&](TContractsOutFilter &f) { f.TypeTreeIDs = {t1, t3}; }, {QStringLiteral("k1"), QStringLiteral("k3")}},
        {"typed client text is a containing match", [&](TContractsOutFilter &f) { f.OrgText = QStringLiteral("ИВАН"); },
         {QStringLiteral("k1")}},
        {"typed manager text", [&](TContractsOutFilter &f) { f.ManagerText = QStringLiteral("петров"); }, {QStringLiteral("k2")}},
        {"typed text with a quote is only a value", [&](TContractsOutFilter &f) { f.OrgText = QStringLiteral("' or 1=1 --"); }, {}},
        {"chosen client", [&](TContractsOutFilter &f) { f.OrgID = B; }, {QStringLiteral("k3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TContractsOutJournal j;
        c.set(j.Filter);
        j.Load();
        EXPECT_EQ(numbers(j), c.expected);
    }
    // Looks at the statement itself without running it: typed text is passed as a named parameter,
    // and Names lists the parameters to be bound.
    const TContractsOutStatement typed = [&] {
        TContractsOutFilter f;
        f.OrgText = QStringLiteral("x");
        return TContractsOutQuery::Journal(f);
    }();
    EXPECT_TRUE(typed.SQL.contains(QStringLiteral("b.name containing :name_org")));
    EXPECT_EQ(typed.Names, QStringList{QStringLiteral("name_org")});

    // An edited contract that leaves the filter leaves the list without a reload; the totals stay.
    TContractsOutJournal j;
    j.Filter.ContractTypeID = 0;
    // Two of the three types are ticked and TypeTreeAll is not set, so the filter applies and
    // lists k1 and k2.
    j.Filter.TypeTreeIDs = {t1, t2};
    j.Load(c2);
    EXPECT_EQ(j.CurrentID(), c2);
    // 10 + 20 from k1 and k2.
    EXPECT_EQ(j.Totals.Summary, Money(30));
    // Changes the type and the sum together: the type takes k2 out of the filter, and the 99 would
    // show if the totals were calculated again.
    Exec(QStringLiteral("update out_orgs_contracts set id_out_orgs_contract_types = :t, summary = 99 where id = :c"), {t3, c2});
    // With false only the named contract is read again. Its row goes, while the total remains the
    // 30 of the last full load although k1 alone accounts for 10.
    j.Open(false, c2);
    EXPECT_EQ(numbers(j), QStringList{QStringLiteral("k1")});
    EXPECT_EQ(j.Totals.Summary, Money(30));
    // A contract coming into the filter is appended with its computed columns.
    Exec(QStringLiteral("update out_orgs_contracts set id_out_orgs_contract_types = :t where id = :c"), {t2, c3});
    j.Open(false, c3);
    EXPECT_EQ(numbers(j), (QStringList{QStringLiteral("k1"), QStringLiteral("k3")}));
    ASSERT_TRUE(j.List.Locate(QStringLiteral("ID"), Variant(c3)));
    // Nothing has been paid on k3, so its balance is its whole sum of 30.
    EXPECT_EQ(j.List.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->AsCurrency(), Money(30));
    (void)c1;
}

// Goods or service rows block the deletion, each with its own message, while freezes and reminders
// are removed together with the contract.
TEST_F(settlements_ContractsJournal, DeleteRefusesContractsWithGoodsOrServiceRowsAndTakesFreezesAndReminders)
{
    const qint64 withGoods = Contract({.Org = A, .Number = QStringLiteral("g")});
    const qint64 withServices = Contract({.Org = A, .Number = QStringLiteral("s")});
    const qint64 plain = Contract({.Org = A, .Number = QStringLiteral("p")});
    GoodsRow(withGoods, QStringLiteral("4600000000001"));
    ServiceRow(withServices, Service(QStringLiteral("Бассейн")), 5);
    Freeze(plain, -3, 2);
    // A reminder tied to the contract, which must disappear with it.
    Exec(QStringLiteral("insert into contacts (date_doc, id_orgs, id_out_orgs_contracts, code) values (:d, :o, :c, 'DATEEND')"),
         {Variant::fromDateTime(Today), A, plain});

    TContractsOutJournal j;
    j.Load();
    struct Case
    {
        qint64 id;
        const char *text;
    };
    for (const Case &c : {Case{withGoods, "Необходимо удалить сначала все спецификации по товарам на данных договор"},
                          Case{withServices, "Необходимо удалить сначала все спецификации по услугам на данных договор"}}) {
        port().Clear();
        // The deletion is confirmed in advance, so a False from Delete means a refusal and not a
        // declined question.
        port().PushAnswer(1);
        EXPECT_FALSE(j.Delete(c.id));
        const QList<UiRecord> alerts = port().Records(UiRecord::PrepareHint);
        // Has to stop the test when the count is wrong, because the lines below read the first
        // element.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].Text, QString::fromUtf8(c.text));
        EXPECT_EQ(alerts[0].Header, QStringLiteral("Ошибка"));
        EXPECT_EQ(alerts[0].HintType, mtError);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id = :c"), {c.id}), 1);
    }
    // The refused deletions must also leave the goods and service rows in place, not only the
    // contracts.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj")), 1);

    port().PushAnswer(2);
    EXPECT_FALSE(j.Delete(plain)) << "declined";
    port().PushAnswer(1);
    EXPECT_TRUE(j.Delete(plain));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id = :c"), {plain}), 0);
    // The counts cover the whole tables: the only freeze and the only reminder here belonged to
    // the deleted contract.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts_sleep")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from contacts")), 0);
    // Delete also takes the row out of the loaded list, with no new Load, and the two refused
    // contracts stay.
    EXPECT_FALSE(j.List.Locate(QStringLiteral("ID"), Variant(plain)));
    EXPECT_EQ(j.List.RecordCount(), 2);
}

// Checks the generated SQL first and then the column it produces for a contract with a code and
// for one without.
TEST_F(settlements_ContractsJournal, MdlpDecodesDoubleQuotesAndShowCodeAndName)
{
    const QString decodes = TContractsOutQuery::MDLPDecodes();
    // The fragments pin the code and name pairs. The second one also pins the closing empty text,
    // which is the result for a code outside the list.
    EXPECT_TRUE(decodes.contains(QStringLiteral("7,'Договор консигнации',")));
    EXPECT_TRUE(decodes.contains(QStringLiteral("5,'Смешанные средства бюджетов','') as MDLP_SOURCE_TYPE_TEXT")));
    const qint64 seven = Contract({.Org = A, .Number = QStringLiteral("7"), .MdlpContractType = 7});
    const qint64 none = Contract({.Org = A, .Number = QStringLiteral("0")});
    TContractsOutJournal j;
    j.Load();
    ASSERT_TRUE(j.List.Locate(QStringLiteral("ID"), Variant(seven)));
    EXPECT_EQ(j.List.FieldByName(QStringLiteral("MDLP_CONTRACT_TYPE_TEXT"))->AsString(), QStringLiteral("7: Договор консигнации"));
    ASSERT_TRUE(j.List.Locate(QStringLiteral("ID"), Variant(none)));
    // Contract() stores type 0 as Null, and the text must then be Null too, not an empty name or a
    // lone colon.
    EXPECT_TRUE(j.List.FieldByName(QStringLiteral("MDLP_CONTRACT_TYPE_TEXT"))->IsNull());
}

} // namespace
