// Client and supplier contract editors and the reminders of client contracts, on a real database.
#include "ContractEditors.h"
#include "DocNumbering.h"
#include "MyDBIniFile.h"
#include "SettlementsFixture.h"

#include <gtest/gtest.h>

namespace {

// Drives the client and supplier contract editors as their dialogs would, then checks the stored
// rows with plain SQL. A test sets an editor's fields or calls its setters, calls Accept, which
// returns the contract's id or 0 on refusal, and often loads the row into a fresh editor. The
// suites named for the two editors are aliases of this one fixture; the reminder suite derives
// from it and moves the clock. Warnings and errors are read from the recording port, where they
// pile up until cleared.
class ContractsTest : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        // The client gets a manager because SetOrg copies it into the contract, and because
        // automatic reminders are written for a manager; without one none appear.
        Manager = Org(QStringLiteral("Менеджер"));
        Client = Org(QStringLiteral("Клиент"));
        Exec(QStringLiteral("update orgs set id_manager = :m where id = :o"), {Manager, Client});
    }
    // A type with a start time but no end time, so that a test can tell a filled default from an
    // absent one. Its three services have prices 100, 200 and 300, which add up to 600, and
    // quantities 1 to 3.
    qint64 TypicalContract()
    {
        const qint64 t = Id(QStringLiteral("insert into out_orgs_contract_types (name, days, summary, time_start, visitors_count)"
                                           " values ('Абонемент', 30, 5000, '09:30', 12) returning id"));
        for (int i = 1; i <= 3; ++i) {
            const qint64 job = Id(QStringLiteral("insert into service_jobs (name) values (:n) returning id"), {QStringLiteral("Услуга %1").arg(i)});
            Exec(QStringLiteral("insert into out_orgs_ctypes_spec_sj (id_out_orgs_contract_types, id_service_jobs, price, quantity)"
                                " values (:t, :j, :p, :q)"),
                 {t, job, Money(100 * i), qint32(i)});
        }
        return t;
    }
    // Reads any single whole number, so it serves for sums of prices as well as for row counts.
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }
    TMyDBIniFile *ini() { return dm()->Ini(); }

    qint64 Manager = 0, Client = 0;
};

using settlements_ContractOutEditor = ContractsTest;
using settlements_ContractInEditor = ContractsTest;

TEST_F(settlements_ContractOutEditor, NewContractOfATypicalContractTakesItsDefaultsAndServicesOnce)
{
    const qint64 type = TypicalContract();
    TContractOutEditor e;
    // Preset fixes the organisation and locks its choice but copies nothing from it. The manager
    // arrives with the explicit SetOrg below.
    e.Preset(Client, false);
    EXPECT_FALSE(e.OrgEnabled);
    EXPECT_EQ(e.IdManager, 0) << "a preset organisation copies nothing";
    e.SetOrg(Client);
    EXPECT_EQ(e.IdManager, Manager);
    // Fills term, sum, start time and visitor count from the type. The services are not copied
    // until Accept, when there is a contract row to attach them to.
    e.SetContractType(type);
    EXPECT_EQ(e.DaysEnd, 30);
    EXPECT_EQ(e.Summary, Money(5000));
    EXPECT_TRUE(e.TimeStartOn);
    EXPECT_FALSE(e.TimeEndOn);
    EXPECT_EQ(e.VisitorsCount, 12);

    const qint64 id = e.Accept();
    ASSERT_NE(id, 0);
    EXPECT_EQ(e.ContractID, id);
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select days_end, summary, mdlp_contract_type, mdlp_source_type, discount, date_end from out_orgs_contracts where id = :id"),
        {id}, db());
    // Fatal on purpose: the lines below index the row, and a missing row must end the test instead
    // of reading past the array.
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0].toInt64(), 30);
    EXPECT_EQ(row[1].toCurrency(), Money(5000));
    // The two kinds were left at 0, meaning not chosen, and are stored as Null; on loading, Null
    // comes back as 0.
    EXPECT_TRUE(row[2].isNull());
    EXPECT_TRUE(row[3].isNull());
    EXPECT_TRUE(row[4].isNull()) << "an empty discount";
    EXPECT_TRUE(row[5].isNull());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj where id_out_orgs_contracts = :c"), {id}), 3);
    EXPECT_EQ(Count(QStringLiteral("select sum(price) from out_orgs_spec_sj where id_out_orgs_contracts = :c"), {id}), 600);

    // Saving again updates the same row and copies nothing; item 6 stores 6, a discount 0 stores 0.
    e.MdlpContractType = 6;
    // An assigned zero differs from the untouched empty discount of the first save: that one was
    // stored as Null, this one as 0.
    e.Discount = Currency();
    EXPECT_EQ(e.Accept(), id);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id_orgs = :o"), {Client}), 1);
    // Counts the whole table without a contract filter, so a second copy of the services would
    // show up under any contract.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj")), 3);
    EXPECT_EQ(Value(QStringLiteral("select mdlp_contract_type from out_orgs_contracts where id = :id"), {id}).toInt64(), 6);
    EXPECT_FALSE(Value(QStringLiteral("select discount from out_orgs_contracts where id = :id"), {id}).isNull());
    // The update left the old row in the log; the service columns are kept.
    EXPECT_EQ(Value(QStringLiteral("select summary from out_orgs_contracts_logs where old_id = :id and new_id = :id"), {id}).toCurrency(), Money(5000));
    EXPECT_FALSE(Value(QStringLiteral("select regdt from out_orgs_contracts where id = :id"), {id}).isNull());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj where sid is null")), 0);

    // Loading shows it back without copying the type's defaults over the stored values.
    Exec(QStringLiteral("update out_orgs_contracts set summary = 4500 where id = :id"), {id});
    TContractOutEditor again;
    ASSERT_TRUE(again.Load(id));
    EXPECT_EQ(again.IdContractType, type);
    EXPECT_EQ(again.Summary, Money(4500));
    EXPECT_EQ(again.MdlpContractType, 6);
    EXPECT_EQ(again.MdlpSourceType, 0);
}

TEST_F(settlements_ContractOutEditor, ChecksRefuseInOrderAndWriteNothing)
{
    struct Case
    {
        const char *name;
        bool org, date, both;
        QString text;
    };
    // Each case also carries the faults checked after it: the first lacks client and date and has
    // both limits set. Exactly one warning must appear, which proves both the order and that
    // checking stops at the first refusal. A true date flag means the editor's own date is kept.
    const Case cases[] = {
        {"no client", false, false, true, QStringLiteral("Необходимо указать покупателя/клиента")},
        {"no date", true, false, true, QStringLiteral("Необходимо указать дату договора")},
        {"end date and term", true, true, true,
         QStringLiteral("В целях избежания путаницы разрешено указывать либо дату окончания договора, либо срок действия договора в днях, "
                        "но не одновременно оба параметра")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts returns what the port has gathered so far, so without clearing, the warning of
        // the previous case would be in the comparison.
        port().Clear();
        TContractOutEditor e;
        if (c.org)
            e.SetOrg(Client);
        if (!c.date)
            e.DateDoc = 0;
        // Either limit alone is acceptable; setting both is what the last rule refuses.
        if (c.both) {
            e.DateEnd = dt::EncodeDate(2024, 12, 31);
            e.DaysEnd = 30;
        }
        EXPECT_FALSE(e.Check());
        EXPECT_EQ(Alerts(mtWarning), QStringList{c.text});
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id_orgs = :o"), {Client}), 0);
}

TEST_F(settlements_ContractOutEditor, PayDeadlineFollowsTheContractDateByTheSetting)
{
    // The setting has to be in place before the editor is constructed, because a new editor
    // already shows a deadline: 10 March, the test's today, plus 10 days is 20 March.
    ini()->SetOutOrgsContractsDefaultDaysPayDeadline(10);
    TContractOutEditor e;
    EXPECT_EQ(e.PayDeadline, dt::EncodeDate(2024, 3, 20)) << "today plus ten days";
    e.SetOrg(Client);
    // Moving the contract date recomputes the deadline from the new date: 1 April plus 10 days is
    // 11 April.
    e.SetDateDoc(dt::EncodeDate(2024, 4, 1));
    EXPECT_EQ(e.PayDeadline, dt::EncodeDate(2024, 4, 11));
    const qint64 id = e.Accept();
    ASSERT_NE(id, 0);
    EXPECT_EQ(Value(QStringLiteral("select pay_deadline from out_orgs_contracts where id = :id"), {id}).toDateTime(), dt::EncodeDate(2024, 4, 11));

    // A loaded contract keeps its stored deadline.
    Exec(QStringLiteral("update out_orgs_contracts set pay_deadline = '2024-05-05' where id = :id"), {id});
    TContractOutEditor loaded;
    ASSERT_TRUE(loaded.Load(id));
    EXPECT_EQ(loaded.PayDeadline, dt::EncodeDate(2024, 5, 5));

    // Minus one switches the automatic deadline off: even after a change of date the column is
    // stored as Null.
    ini()->SetOutOrgsContractsDefaultDaysPayDeadline(-1);
    TContractOutEditor none;
    none.SetOrg(Client);
    none.SetDateDoc(dt::EncodeDate(2024, 4, 2));
    const qint64 id2 = none.Accept();
    EXPECT_TRUE(Value(QStringLiteral("select pay_deadline from out_orgs_contracts where id = :id"), {id2}).isNull());
}

TEST_F(settlements_ContractOutEditor, NumbersAndAccountTexts)
{
    TContractOutEditor e;
    e.AddNumber();
    const int first = e.NumberDoc.toInt();
    e.AddNumber();
    EXPECT_EQ(e.NumberDoc.toInt(), first + 1);
    // The counter is kept by name with the year in it and holds the last number handed out, so it
    // equals the editor's number after two draws.
    EXPECT_EQ(dm()->Numbering().GetDBGenerator(QStringLiteral("GEN_DOCS_8_y:2024"), false), e.NumberDoc);

    const qint64 withComments = Id(QStringLiteral("insert into orgs_accounts (id_orgs, account, comments) values (:o, '40702810', 'Основной') returning id"), {Client});
    const qint64 bare = Id(QStringLiteral("insert into orgs_accounts (id_orgs, account) values (:o, '40702999') returning id"), {Client});
    // The text is built as comment, colon, account number; an account without a comment shows its
    // bare number, with no separator left over.
    e.SetIDOrgAccount(withComments);
    EXPECT_EQ(e.AccountText, QStringLiteral("Основной : 40702810"));
    e.SetIDOrgAccountStorage(bare);
    EXPECT_EQ(e.AccountStorageText, QStringLiteral("40702999"));
    // The client is chosen after the accounts, and the check below shows that this does not reset
    // the storage account picked earlier.
    e.SetOrg(Client);
    const qint64 id = e.Accept();
    EXPECT_EQ(Value(QStringLiteral("select id_orgs_accounts_storage from out_orgs_contracts where id = :id"), {id}).toInt64(), bare);
}

TEST_F(settlements_ContractOutEditor, FailedServiceCopyLeavesNoContractAndTheNextAcceptSavesOne)
{
    const qint64 type = TypicalContract();
    Exec(QStringLiteral("create exception E_TEST_SPEC 'refused'"));
    // Lets the first service of a contract in and refuses the second. The failure thus comes in
    // the middle of the copy, when the contract and one service are already written, and both have
    // to be rolled back.
    Exec(QStringLiteral("create trigger TEST_SPEC_BI for out_orgs_spec_sj before insert as begin "
                        "if (exists(select id from out_orgs_spec_sj where id_out_orgs_contracts = new.id_out_orgs_contracts)) "
                        "then exception E_TEST_SPEC; end"));
    TContractOutEditor e;
    e.SetOrg(Client);
    e.SetContractType(type);
    EXPECT_EQ(e.Accept(), 0);
    // The id must stay 0 after the failure. If the editor kept the id of the rolled-back row, the
    // next Accept would try to update a contract that does not exist.
    EXPECT_EQ(e.ContractID, 0);
    ASSERT_EQ(Alerts(mtError).size(), 1);
    EXPECT_TRUE(Alerts(mtError)[0].contains(QStringLiteral("E_TEST_SPEC"), Qt::CaseInsensitive) || Alerts(mtError)[0].contains(QStringLiteral("refused")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id_orgs = :o"), {Client}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj")), 0);

    Exec(QStringLiteral("drop trigger TEST_SPEC_BI"));
    // The same editor is used again, with its fields intact, and now inserts the contract with its
    // three services.
    const qint64 id = e.Accept();
    ASSERT_NE(id, 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id_orgs = :o"), {Client}), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj where id_out_orgs_contracts = :c"), {id}), 3);
}

// ---------------------------------------------------------------------------------------------

class settlements_ContractReminders : public ContractsTest
{
protected:
    void SetUp() override
    {
        ContractsTest::SetUp();
        // Set after the base SetUp so that this date stands; the other suites work on 10 March
        // 2024. The reminder dates below are judged against 10 June.
        dt::SetNowForTests(dt::EncodeDate(2024, 6, 10));
    }
    // Accept also writes the reminders that the current settings ask for, so a setting must be
    // switched on before this call. A zero term or end date means none; give one of the two, since
    // the editor's check refuses both together.
    qint64 SaveContract(qint64 org, DateTime start, int days, DateTime end = 0)
    {
        TContractOutEditor e;
        e.SetOrg(org);
        e.DateStart = start;
        e.DaysEnd = days;
        e.DateEnd = end;
        return e.Accept();
    }
    // Returns the reminders of one code as "date text" lines in date order, with month and day
    // padded to two digits. On the way it also expects each row to belong to Manager, so a wrong
    // manager fails the calling test.
    QStringList Contacts(qint64 contract, const char *code)
    {
        const Variant rows = uib::UIBQueryValues2DDB(
            QStringLiteral("select date_doc, info, id_manager from contacts where id_out_orgs_contracts = :c and code = :k order by date_doc"),
            {Variant(contract), Variant(QString::fromLatin1(code))}, db());
        QStringList out;
        // A query without rows gives no array, and that is the normal result when no reminder was
        // due.
        if (!rows.isArray())
            return out;
        for (int r = 0; r < rows.count(2); ++r) {
            int y, m, d;
            dt::DecodeDate(rows.at(0, r).toDateTime(), y, m, d);
            out << QStringLiteral("%1-%2-%3 %4").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')).arg(rows.at(1, r).toString());
            EXPECT_EQ(rows.at(2, r).toInt64(), Manager);
        }
        return out;
    }
};

TEST_F(settlements_ContractReminders, MonthlyRemindersFromTodayToTheEndOnce)
{
    ini()->SetAddContactDogEveryMonth(true);
    // The term runs from 1 March 2024 for 365 days to 1 March 2025. The first three monthly dates,
    // up to 1 June, lie before today, so months 4 to 12 remain: nine reminders, the last on the
    // closing day itself.
    const qint64 id = SaveContract(Client, dt::EncodeDate(2024, 3, 1), 365);
    ASSERT_NE(id, 0);
    const QStringList monthly = Contacts(id, "EVERYMONTH");
    ASSERT_EQ(monthly.size(), 9) << monthly.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(monthly[0], QStringLiteral("2024-07-01 4 месяца с начала действия договора"));
    // Months 4 and 8 are compared in full because the Russian noun takes a different form after
    // each number.
    EXPECT_EQ(monthly[4], QStringLiteral("2024-11-01 8 месяцев с начала действия договора"));
    EXPECT_TRUE(monthly[8].startsWith(QStringLiteral("2025-03-01 12 месяцев")));

    // Called directly on the stored contract: reminders that already exist are recognised and not
    // written a second time.
    CreateContractAutoContacts(id);
    EXPECT_EQ(Contacts(id, "EVERYMONTH").size(), 9) << "saving again adds none";

    // No manager: nothing; a contract ended before today: no monthly reminder.
    const qint64 orphan = Org(QStringLiteral("Без менеджера"));
    EXPECT_TRUE(Contacts(SaveContract(orphan, dt::EncodeDate(2024, 3, 1), 365), "EVERYMONTH").isEmpty());
    // This contract is limited by an end date instead of a term; it closed on 1 June, nine days
    // before today.
    EXPECT_TRUE(Contacts(SaveContract(Client, dt::EncodeDate(2024, 1, 1), 0, dt::EncodeDate(2024, 6, 1)), "EVERYMONTH").isEmpty());
}

TEST_F(settlements_ContractReminders, EndReminderAndA29FebruaryBirthday)
{
    ini()->SetAddContactDogDayEnd(QStringLiteral("10"));
    const qint64 id = SaveContract(Client, dt::EncodeDate(2024, 3, 1), 365);
    // The end is 1 March 2025, and ten days earlier is 19 February, as February 2025 has 28 days.
    EXPECT_EQ(Contacts(id, "DATEEND"), QStringList{QStringLiteral("2025-02-19 10 дней до окончания действия договора")});

    ini()->SetAddContactBirthday(true);
    const qint64 leap = Org(QStringLiteral("Високосный"));
    Exec(QStringLiteral("update orgs set id_manager = :m, birthday = '2000-02-29' where id = :o"), {Manager, leap});
    const qint64 first = SaveContract(leap, dt::EncodeDate(2024, 3, 1), 365);
    // The contract starts after 29 February 2024, so the one birthday within it falls in 2025,
    // which has no such day; the reminder moves to 28 February instead of failing on an impossible
    // date.
    EXPECT_EQ(Contacts(first, "BIRTHDAY"), QStringList{QStringLiteral("2025-02-28 День рождения сегодня")});
    // The setting for the end reminder is still on from above, so this contract gets that reminder
    // beside the birthday.
    EXPECT_EQ(Contacts(first, "DATEEND").size(), 1);
    EXPECT_TRUE(Alerts(mtError).isEmpty());
}

TEST_F(settlements_ContractReminders, AFailingReminderNeverUndoesTheContract)
{
    ini()->SetAddContactDogDay5(true);
    ini()->SetAddContactDogDay15(true);
    Exec(QStringLiteral("create exception E_TEST_CONTACT 'no contacts'"));
    // Refuses the 15-day reminder alone, so the 5-day one shows whether a later failure takes back
    // what was written before it.
    Exec(QStringLiteral("create trigger TEST_CONTACTS_BI for contacts before insert as begin "
                        "if (new.code = 'DATESTART15') then exception E_TEST_CONTACT; end"));
    const qint64 id = SaveContract(Client, dt::EncodeDate(2024, 6, 1), 30);
    ASSERT_NE(id, 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts where id = :id"), {id}), 1);
    // 1 June plus 5 days is 6 June, already past on 10 June: unlike the monthly reminders, this
    // one is written for a past date too.
    EXPECT_EQ(Contacts(id, "DATESTART5"), QStringList{QStringLiteral("2024-06-06 5 дней с начала действия договора")}) << "what was written stays";
    bool headed = false;
    // The failure reaches the user as an error hint with its own header, so the records of that
    // kind are searched for it instead of the plain alerts.
    for (const UiRecord &r : port().Records(UiRecord::PrepareHint))
        headed = headed || (r.HintType == mtError && r.Header == QStringLiteral("Ошибка при создании автоматических контактов по договору:"));
    EXPECT_TRUE(headed);
}

// ---------------------------------------------------------------------------------------------

TEST_F(settlements_ContractInEditor, ValueRulesWarningsAndTheSavedRow)
{
    TContractInEditor e;
    EXPECT_EQ(e.Discount, Currency()) << "a new contract starts with discount 0";
    e.DateDoc = 0;
    // Client and date are both missing here, but the supplier is asked for first. After Preset the
    // date alone is missing, so the two refusals leave one warning each, in that order.
    EXPECT_EQ(e.Accept(), 0);
    e.Preset(Client, true);
    EXPECT_EQ(e.Accept(), 0);
    EXPECT_EQ(Alerts(mtWarning), QStringList({QStringLiteral("Необходимо указать поставщика"), QStringLiteral("Необходимо указать дату договора")}));

    e.DateDoc = dt::EncodeDate(2024, 2, 1);
    e.NumberDoc = QStringLiteral("П-7");
    e.Summary = Money(900);
    e.MdlpSourceType = 2;
    e.IdPublic1 = QStringLiteral("  0123  ");
    const qint64 id = e.Accept();
    ASSERT_NE(id, 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString() << Alerts(mtWarning).join(QLatin1Char('\n')).toStdString();
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select id_orgs, number_doc, summary, discount, bonus_percent, mdlp_source_type, mdlp_contract_type, id_public1, date_doc"
                       " from in_orgs_contracts where id = :id"),
        {id}, db());
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[0].toInt64(), Client);
    EXPECT_EQ(row[1].toString(), QStringLiteral("П-7"));
    EXPECT_EQ(row[2].toCurrency(), Money(900));
    EXPECT_FALSE(row[3].isNull()) << "discount 0 stores 0";
    // Discount and bonus percent treat zero differently: a discount of 0 is a value and is stored,
    // while a bonus of 0 counts as not given.
    EXPECT_TRUE(row[4].isNull()) << "bonus percent 0 stores Null";
    EXPECT_EQ(row[5].toInt64(), 2);
    EXPECT_TRUE(row[6].isNull());
    // The surrounding spaces are cut off on saving; the leading zero survives because the value is
    // kept as text.
    EXPECT_EQ(row[7].toString(), QStringLiteral("0123"));
    EXPECT_EQ(row[8].toDateTime(), dt::EncodeDate(2024, 2, 1));

    // Resetting the optional is the way to store Null for the discount; a Load then gives back an
    // editor without a discount value, not one with 0.
    e.Discount.reset();
    e.BonusPercent = Currency::fromDouble(2.5);
    EXPECT_EQ(e.Accept(), id);
    EXPECT_TRUE(Value(QStringLiteral("select discount from in_orgs_contracts where id = :id"), {id}).isNull());
    EXPECT_EQ(Value(QStringLiteral("select bonus_percent from in_orgs_contracts where id = :id"), {id}).toCurrency(), Currency::fromDouble(2.5));
    TContractInEditor loaded;
    ASSERT_TRUE(loaded.Load(id));
    EXPECT_FALSE(loaded.Discount.has_value());
    EXPECT_EQ(loaded.MdlpSourceType, 2);
    // Two refusals and two successful saves leave a single row: the refusals wrote nothing and the
    // second save updated the first one's row.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from in_orgs_contracts where id_orgs = :o"), {Client}), 1);
}

} // namespace
