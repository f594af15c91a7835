// The visitor window's rules: status and birthday texts, the warnings each under its own
// setting, and which contracts count as active general ones.
#include "CurrVisitor.h"
#include "MyDBIniFile.h"
#include "ServiceJobsFixture.h"

#include <gtest/gtest.h>

// Checks the visitor window's logic without showing the window. The text builders are static and
// take the current moment as an argument, so their results don't depend on the clock. The other
// tests set OrgID, call Open to load the client's contracts and services, and then ask for
// warnings, visit balances or a payment route. Data changed by SQL is seen only after another
// Open, which also means locating the contract again.
TEST_F(ServiceJobsTest, VisitorStatusAndBirthdayTexts)
{
    const DateTime now = dt::EncodeDateTime(2024, 3, 10, 15, 30, 0, 0);
    struct Status
    {
        DateTime start;
        const char *text;
    };
    // Seconds are cut from the start before subtracting: 23:10:45 counts as 23:10:00, giving 16 h
    // 20 m to 15:30 instead of 16 h 19 m. The date appears once a full day has passed, not merely
    // after midnight, and parts equal to zero are left out, as in "2 дн 5 м". A zero start means
    // no visit is running, so the text greets a new visitor with the current time.
    const Status statuses[] = {
        {dt::EncodeDateTime(2024, 3, 9, 23, 10, 45, 0), "Завершение\rпосещения:\rc 23:10:00\r= 16 ч 20 м\r"},
        {dt::EncodeDateTime(2024, 3, 8, 15, 25, 0, 0), "Завершение\rпосещения:\rc 08.03.24 15:25:00\r= 2 дн 5 м\r"},
        {0, "Новый\rпосетитель:\r15:30\r"},
        // Closed within the minute it began: no day, hour or minute part.
        {dt::EncodeDateTime(2024, 3, 10, 15, 30, 0, 0), "Завершение\rпосещения:\rc 15:30:00\r= менее 1 м\r"},
    };
    for (const Status &s : statuses)
        EXPECT_EQ(TCurrVisitor::StatusText(s.start, now), QString::fromUtf8(s.text));

    struct Birthday
    {
        DateTime birthday, today;
        const char *text;
    };
    // The notice looks three days ahead: on 10 March a birthday on the 13th is announced, one on
    // the 14th is not. One two days past is still mentioned. The date shown carries the current
    // year, not the year of birth. A birthday of 29 February falls on 28 February in a year
    // without that day, and a zero birthday gives no text.
    const Birthday birthdays[] = {
        {dt::EncodeDate(1990, 3, 8), dt::EncodeDate(2024, 3, 10), "День рождения\rбыл: 08.03.2024\r"},
        {dt::EncodeDate(1990, 3, 13), dt::EncodeDate(2024, 3, 10), "День рождения\rскоро: 13.03.2024\r"},
        {dt::EncodeDate(1990, 3, 14), dt::EncodeDate(2024, 3, 10), ""},
        {dt::EncodeDate(1990, 3, 10), dt::EncodeDate(2024, 3, 10), "День рождения!\rСегодня!\r"},
        {dt::EncodeDate(1992, 2, 29), dt::EncodeDate(2023, 2, 28), "День рождения!\rСегодня!\r"},
        {0, dt::EncodeDate(2024, 3, 10), ""},
    };
    for (const Birthday &b : birthdays)
        EXPECT_EQ(TCurrVisitor::BirthdayText(b.birthday, b.today), QString::fromUtf8(b.text)) << b.birthday;
}

TEST_F(ServiceJobsTest, VisitorWarningsEachUnderItsOwnSetting)
{
    // A's contracts of the fixture are unpaid general-less ones: debt, no active general contract.
    TCurrVisitor v;
    v.OrgID = A;
    v.Open(dt::Date());
    ASSERT_GT(v.CDS.RecordCount(), 0);
    TMyDBIniFile *ini = dm()->Ini();
    struct Case
    {
        // A pointer to the setter lets the table name which setting a case switches on.
        void (TMyDBIniFile::*set)(const bool &);
        bool dialog;
        const char *text;
    };
    const Case cases[] = {
        {&TMyDBIniFile::SetCurrentVisiterBalanceHint, false, "Клиент A имеет задолженность по оплате!"},
        {&TMyDBIniFile::SetCurrentVisiterBalanceDialog, true, "Внимание! Клиент A имеет задолженность по оплате!"},
        {&TMyDBIniFile::SetCurrentVisiterNoContractsHint, false, "Клиент A не имеет активных договоров общего типа"},
        {&TMyDBIniFile::SetCurrentVisiterNoContractsDialog, true, "Внимание! Клиент A не имеет активных договоров общего типа"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        (ini->*c.set)(true);
        const auto w = v.ClientWarnings(QStringLiteral("A"), dt::Now());
        // Exactly one warning shows that the other three settings are off and stay silent, though
        // the client meets both conditions. It also guards the reads of w[0].
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].Dialog, c.dialog);
        EXPECT_EQ(w[0].Text, QString::fromUtf8(c.text));
        (ini->*c.set)(false);
    }
    // The debt and the lack of a contract are still there; with the settings off, nothing is
    // reported.
    EXPECT_TRUE(v.ClientWarnings(QStringLiteral("A"), dt::Now()).empty());
}

TEST_F(ServiceJobsTest, ActiveGeneralContractAndVisitLimit)
{
    const qint64 type = Id(QStringLiteral("insert into out_orgs_contract_types (name, iscommon) values ('Общий', 1) returning id"));
    // The contract runs from ten days ago to thirty days ahead, is of a common type and allows one
    // visit, so only the visit count can make it inactive below.
    const qint64 c = Id(QStringLiteral("insert into out_orgs_contracts (id_orgs, date_doc, date_start, date_end, id_out_orgs_contract_types, visitors_count)"
                                       " values (:o, current_date - 10, current_date - 10, current_date + 30, :t, 1) returning id"),
                        {B, type});
    TCurrVisitor v;
    v.OrgID = B;
    // The rows are dated by the server's current_date, so the real clock is used here instead of a
    // fixed day.
    const DateTime now = dt::FromQDateTime(QDateTime::currentDateTime());
    v.Open(now);
    ASSERT_TRUE(v.CDS.Locate(QStringLiteral("ID"), Variant(c)));
    EXPECT_TRUE(TCurrVisitor::ActiveGeneral(v.CDS, now));
    // One visit uses up the limit of one.
    Exec(QStringLiteral("insert into visitors (id_orgs, dt_start, dt_end) values (:o, current_date - 2, current_date - 2 + 0.05)"), {B});
    v.Open(now);
    ASSERT_TRUE(v.CDS.Locate(QStringLiteral("ID"), Variant(c)));
    // One allowed visit less one made leaves 0, and that alone ends the contract's active state
    // although its dates still hold.
    EXPECT_EQ(v.CDS.FieldByName(QStringLiteral("VISITORS_COUNT_BALANCE"))->AsInteger(), 0);
    EXPECT_FALSE(TCurrVisitor::ActiveGeneral(v.CDS, now));
    // A visit inside a freeze does not count.
    Exec(QStringLiteral("insert into out_orgs_contracts_sleep (id_out_orgs_contracts, date_start, days) values (:c, current_date - 3, 2)"), {c});
    v.Open(now);
    ASSERT_TRUE(v.CDS.Locate(QStringLiteral("ID"), Variant(c)));
    // The freeze starts three days ago and lasts two days, so its second day is the day of the
    // visit. The visit is no longer counted and the balance returns to 1.
    EXPECT_EQ(v.CDS.FieldByName(QStringLiteral("VISITORS_COUNT_BALANCE"))->AsInteger(), 1);
}

TEST_F(ServiceJobsTest, VisitorMarksInJobsAndRoutesPayments)
{
    const DateTime today = dt::EncodeDate(2024, 3, 10);
    const qint64 job = Job(Service(QStringLiteral("Йога")), today);
    TCurrVisitor v;
    v.OrgID = B;
    v.Open(today);
    ASSERT_EQ(v.CDSall.RecordCount(), 1);
    // The argument tells which list the payment starts from: 1 the services, 0 the contracts, -1
    // neither. Each refusal names what is missing there.
    EXPECT_EQ(v.PayRoute(1).Refusal, QStringLiteral("Клиент не участвует в данной услуге"));
    EXPECT_EQ(v.PayRoute(0).Refusal, QStringLiteral("Нет в наличии договоров для оплаты"));
    EXPECT_EQ(v.PayRoute(-1).Refusal, QStringLiteral("Выберите договор в списке договоров, либо услугу в списке доступных услуг"));

    // Marking asks nothing.
    port().Clear();
    EXPECT_TRUE(v.ToggleParticipation());
    EXPECT_TRUE(port().Records(UiRecord::Confirm).isEmpty());
    // Count returns the first value of the query, so here it fetches the id of the participation
    // row; 0 would mean none was written.
    const qint64 cl = Count(QStringLiteral("select id from service_job_journal_cl where id_service_job_journal = :j and id_orgs = :o"), {job, B});
    ASSERT_NE(cl, 0);
    Exec(QStringLiteral("update service_job_journal_cl set summary = 450 where id = :id"), {cl});
    // Reopening picks up the sum just written, which PayRoute then returns together with the
    // participation row's id.
    v.Open(today);
    const TCurrVisitor::TPayRoute route = v.PayRoute(1);
    EXPECT_EQ(route.Kind, 3);
    EXPECT_EQ(route.DocID, cl);
    EXPECT_EQ(route.Sum, Money(450));

    // Unmarking asks; "no" keeps the participation.
    port().PushAnswer(0);
    // The answer is queued before the call that asks for it. False means nothing changed, so the
    // next call asks again, and only its "yes" deletes the row.
    EXPECT_FALSE(v.ToggleParticipation());
    ASSERT_EQ(port().Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port().Records(UiRecord::Confirm).front().Text, QStringLiteral("Отцепить участника от этой услуги?"));
    port().PushAnswer(1);
    EXPECT_TRUE(v.ToggleParticipation());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from service_job_journal_cl where id_service_job_journal = :j"), {job}), 0);
}
