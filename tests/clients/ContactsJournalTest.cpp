// The contacts journal on a fresh database: the statement's filters, the single-row refresh,
// the display texts and the writes of the journal's actions.
#include "ClubBooksFixture.h"
#include "ContactsJournal.h"
#include "ContractEditors.h"
#include "MyDBIniFile.h"

#include <gtest/gtest.h>

namespace {

// Checks the contacts journal by writing rows, driving TContactsJournal and reading the results
// back. The fixture seeds two managers and two clients, and tests add contacts either by plain SQL
// or through the journal's own writes. Filter values are set before Load fills TaThis; after a
// later write, Open(false, id) brings that one row up to date in the loaded set. Stored values are
// checked by querying the tables directly, so a wrong write shows up even where the loaded rows
// look right.
class ContactsJournalTest : public ClubBooksTest
{
protected:
    qint64 ManagerM = 0, ManagerN = 0, Ivanov = 0, Petrov = 0;
    void SetUp() override
    {
        ClubBooksTest::SetUp();
        // Managers are rows of orgs too, marked by is_agent. They go in first because their ids
        // are bound to id_manager of the clients below.
        ManagerM = Id(QStringLiteral("insert into orgs (name, is_agent) values ('Менеджер М', 1) returning id"));
        ManagerN = Id(QStringLiteral("insert into orgs (name, is_agent) values ('Менеджер Н', 1) returning id"));
        // The clients get different managers, so a contact can be held by one manager while its
        // client belongs to the other. The filter cases depend on that split.
        Ivanov = Id(QStringLiteral("insert into orgs (name, id_manager) values ('Иванов Иван', :m) returning id"), {ManagerM});
        Petrov = Id(QStringLiteral("insert into orgs (name, id_manager) values ('Петров', :m) returning id"), {ManagerN});
    }
    // Inserts past the journal's own Add, with no time and no contacts_check row, so the contact
    // starts open. The day is a day of March 2024, and the text must be UTF-8.
    qint64 Contact(qint64 org, qint64 manager, int day, const char *info = "звонок")
    {
        return Id(QStringLiteral("insert into contacts (date_doc, id_orgs, id_manager, info) values (:d, :o, :m, :i) returning id"),
                  {Variant::fromDateTime(dt::EncodeDate(2024, 3, day)), org, manager, QString::fromUtf8(info)});
    }
    // Walks TaThis to its end, so a caller that reads fields afterwards must position the cursor
    // again with First or Locate.
    static QList<qint64> Ids(TContactsJournal &j)
    {
        QList<qint64> r;
        for (j.TaThis.First(); !j.TaThis.Eof(); j.TaThis.Next())
            r << j.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // Sorting takes row order out of the comparison. Expected lists are therefore written in
        // ascending id order, which here is the order of insertion.
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(ContactsJournalTest, clients_ContactsFiltersTable)
{
    // c1: Иванов's contact held by Н (client's manager М); c2: Петров's held by М (client's Н).
    const qint64 c1 = Contact(Ivanov, ManagerN, 1);
    const qint64 c2 = Contact(Petrov, ManagerM, 2);
    // Both the holder and the client's manager are Н, so no case that filters by manager М can
    // pick this contact up.
    const qint64 done = Contact(Petrov, ManagerN, 3);
    // MarkDone needs no Load first: this journal is used only to write the mark.
    TContactsJournal probe;
    probe.MarkDone(done, QStringLiteral("ок"));
    struct Case
    {
        const char *what;
        std::function<void(TContactsFilter &)> set;
        QList<qint64> expected;
    };
    // Cases that leave Status alone see open contacts only; 0 takes open and done, 2 only done.
    // With neither manager box ticked the rows are the same as with both. Typed text matches
    // inside a name and ignores case: "джер М" finds "Менеджер М", "иван" finds "Иванов Иван".
    // MinDate is inclusive, since c2 of 2 March stays while c1 of 1 March drops out. A lower bound
    // on the done date leaves out open contacts, which have none, so that case is empty.
    const Case cases[] = {
        {"manager М, both boxes", [&](TContactsFilter &f) { f.ManagerID = ManagerM; }, {c1, c2}},
        {"manager М, in contacts only", [&](TContactsFilter &f) { f.ManagerID = ManagerM; f.CheckManagerOrg = false; }, {c2}},
        {"manager М, at the client only", [&](TContactsFilter &f) { f.ManagerID = ManagerM; f.CheckManager = false; }, {c1}},
        {"manager М, neither box", [&](TContactsFilter &f) { f.ManagerID = ManagerM; f.CheckManager = f.CheckManagerOrg = false; }, {c1, c2}},
        {"manager typed, at the client only", [&](TContactsFilter &f) { f.ManagerText = QStringLiteral("джер М"); f.CheckManager = false; }, {c1}},
        {"client typed 'иван'", [&](TContactsFilter &f) { f.OrgText = QStringLiteral("иван"); }, {c1}},
        {"client chosen", [&](TContactsFilter &f) { f.OrgID = Petrov; f.Status = 0; }, {c2, done}},
        {"done only", [&](TContactsFilter &f) { f.Status = 2; }, {done}},
        {"open with a done period", [&](TContactsFilter &f) { f.MinDateCC = dt::EncodeDate(2000, 1, 1); }, {}},
        {"period", [&](TContactsFilter &f) { f.MinDate = dt::EncodeDate(2024, 3, 2); f.Status = 0; }, {c2, done}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new journal for each case starts from the default filter, so no setting carries over
        // from the case before.
        TContactsJournal j;
        c.set(j.Filter);
        j.Load();
        EXPECT_EQ(Ids(j), c.expected);
    }
}

TEST_F(ContactsJournalTest, clients_ContactsSingleRowRefreshFollowsTypedFilter)
{
    const qint64 c1 = Contact(Ivanov, ManagerM, 1);
    const qint64 c2 = Contact(Ivanov, ManagerM, 2);
    TContactsJournal j;
    // The typed text has to hold for the single-row refresh as well as for Load: it matches
    // "Иванов Иван" but not "Петров", which is what makes c2 leave the set below.
    j.Filter.OrgText = QStringLiteral("Иван");
    j.Load();
    ASSERT_EQ(Ids(j), (QList<qint64>{c1, c2}));
    // Still matching: kept with its new text; moved to another client: dropped; new: appended.
    j.Edit(c1, {dt::EncodeDate(2024, 3, 1), false, 0, Ivanov, ManagerM, 0, QStringLiteral("новый текст")});
    j.Open(false, c1);
    ASSERT_TRUE(j.TaThis.Locate(QStringLiteral("ID"), Variant(c1)));
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("INFO"))->AsString(), QStringLiteral("новый текст"));
    j.Edit(c2, {dt::EncodeDate(2024, 3, 2), false, 0, Petrov, ManagerM, 0, QString()});
    j.Open(false, c2);
    EXPECT_EQ(Ids(j), QList<qint64>{c1});
    // The time is a fraction of a day: 10.5 / 24 = 0.4375, or 10:30. It is stored because the flag
    // before it is true. The text of blanks alone is stored as Null.
    const qint64 c3 = j.Add({dt::EncodeDate(2024, 3, 5), true, 10.5 / 24, Ivanov, ManagerM, 0, QStringLiteral("  ")});
    j.Open(false, c3);
    EXPECT_EQ(Ids(j), (QList<qint64>{c1, c3}));
    EXPECT_TRUE(Value(QStringLiteral("select info from contacts where id = :id"), {c3}).isNull());
    EXPECT_FALSE(Value(QStringLiteral("select time_doc from contacts where id = :id"), {c3}).isNull());
    // With the flag false the time is stored as Null although 10:30 is passed, and manager 0
    // becomes Null rather than a reference to id 0. No Open follows for c4, so it stays out of the
    // loaded rows and out of the last expectation, although its client matches the filter.
    const qint64 c4 = j.Add({dt::EncodeDate(2024, 3, 6), false, 10.5 / 24, Ivanov, 0, 0, QStringLiteral("x")});
    EXPECT_TRUE(Value(QStringLiteral("select time_doc from contacts where id = :id"), {c4}).isNull());
    EXPECT_TRUE(Value(QStringLiteral("select id_manager from contacts where id = :id"), {c4}).isNull());
    // Deleting refreshes the row away.
    j.Delete(c1);
    j.Open(false, c1);
    EXPECT_EQ(Ids(j), QList<qint64>{c3});
}

TEST_F(ContactsJournalTest, clients_ContactsDisplayTexts)
{
    const Variant date = Variant::fromDateTime(dt::EncodeDate(2024, 3, 5));
    const Variant none = Variant::null();
    struct Parent
    {
        Variant date, time, info;
        const char *expected;
    };
    // The time and the text are each optional, and the colon before the text goes away with it.
    // With all three Null the result is an empty string, not stray separators.
    const Parent parents[] = {
        {date, Variant::fromDateTime(10.5 / 24), Variant(QStringLiteral("звонок")), "05.03.2024 10:30: звонок"},
        {date, none, Variant(QStringLiteral("звонок")), "05.03.2024: звонок"},
        {date, Variant::fromDateTime(10.5 / 24), none, "05.03.2024 10:30"},
        {none, none, none, ""},
    };
    for (const Parent &p : parents)
        EXPECT_EQ(TContactsJournal::TextParent(p.date, p.time, p.info), QString::fromUtf8(p.expected));
    struct Times
    {
        Variant start, end;
        const char *expected;
    };
    const Variant ten = Variant::fromDateTime(10.0 / 24), noon = Variant::fromDateTime(12.0 / 24);
    // The dash stays when only one end is known, so "10:00 - " and " - 12:00" still tell a start
    // from an end. It disappears only when both are Null.
    const Times times[] = {{ten, noon, "10:00 - 12:00"}, {ten, none, "10:00 - "}, {none, noon, " - 12:00"}, {none, none, ""}};
    for (const Times &t : times)
        EXPECT_EQ(TContactsJournal::TimeContract(t.start, t.end), QString::fromUtf8(t.expected));
}

TEST_F(ContactsJournalTest, clients_ContactsMarksCopiesAndTheMend)
{
    const qint64 old = Contact(Ivanov, ManagerM, 1);
    TContactsJournal j;
    j.MarkDone(old, QStringLiteral("дозвонились"));
    // Copying with "Закрыть старый" over a done contact replaces its text and links the new one.
    const qint64 copy = j.Copy(old, {dt::EncodeDate(2024, 3, 10), false, 0, Ivanov, ManagerM, 0, QStringLiteral("повтор")}, true);
    // The mark row in contacts_check shares its id with the contact, so the old id finds it.
    // "[перенос]" replaces the earlier "дозвонились".
    EXPECT_EQ(Col(QStringLiteral("contacts_check"), QStringLiteral("info_result"), old), QStringLiteral("[перенос]"));
    EXPECT_EQ(Col(QStringLiteral("contacts"), QStringLiteral("id_parent"), copy), QString::number(old));
    // A refused insert leaves the old contact open.
    const qint64 open = Contact(Ivanov, ManagerM, 2);
    Exec(QStringLiteral("create exception E_NO_CONTACT 'нельзя'"));
    // The trigger refuses only the text 'запрет', so the other inserts still work. The exception
    // is created first because the trigger body names it.
    Exec(QStringLiteral("create trigger contacts_refuse for contacts before insert position 5 as begin "
                        "if (new.info = 'запрет') then exception E_NO_CONTACT; end"));
    EXPECT_THROW(j.Copy(open, {dt::EncodeDate(2024, 3, 10), false, 0, Ivanov, ManagerM, 0, QStringLiteral("запрет")}, true), std::exception);
    // Closing the old contact and inserting the copy stand or fall together: after the failed
    // insert no mark may remain, or the contact would be closed with no successor.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from contacts_check where id = :id"), {open}), 0);
    // INFO_RESULT in place marks done; removing the mark opens again; an empty text is Null.
    j.SetInfoResult(open, QStringLiteral("итог"));
    EXPECT_EQ(Col(QStringLiteral("contacts_check"), QStringLiteral("info_result"), open), QStringLiteral("итог"));
    j.RemoveMark(open);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from contacts_check where id = :id"), {open}), 0);
    j.MarkDone(open, QString());
    // Col gives a Null column as the text "<null>", which tells it from an empty string.
    EXPECT_EQ(Col(QStringLiteral("contacts_check"), QStringLiteral("info_result"), open), QStringLiteral("<null>"));
    j.SetInfo(open, QStringLiteral("правка"));
    EXPECT_EQ(Col(QStringLiteral("contacts"), QStringLiteral("info"), open), QStringLiteral("правка"));
    // The client's manager and telephones for the editor.
    Exec(QStringLiteral("update orgs set telephone = '1', telephone_mobile = '3' where id = :id"), {Ivanov});
    const TContactsJournal::TClientInfo info = TContactsJournal::ClientInfo(Ivanov);
    EXPECT_EQ(info.ManagerID, ManagerM);
    // Only two telephone columns are filled, yet an empty line is kept between the numbers, so
    // blanks are not squeezed out.
    EXPECT_EQ(info.Phones, QStringLiteral("1\r\n\r\n3"));
}

TEST_F(ContactsJournalTest, clients_ContactsShowContractReminders)
{
    dm()->Ini()->SetAddContactDogDay5(true);
    // The fixture's contract is moved to Иванов, whose manager is М, and given known dates. This
    // comes before CreateContractAutoContacts, which writes the contacts read below.
    Exec(QStringLiteral("update out_orgs_contracts set date_start = :s, days_end = 30, id_orgs = :o where id = :c"),
         {Variant::fromDateTime(dt::EncodeDate(2024, 3, 1)), Ivanov, C1});
    CreateContractAutoContacts(C1);
    TContactsJournal j;
    j.Filter.Status = 0;
    j.Load();
    // An assertion that stops the test, because the field reads below need a current row.
    ASSERT_GE(j.TaThis.RecordCount(), 1) << "no reminder written";
    j.TaThis.First();
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("ID_OUT_ORGS_CONTRACTS"))->AsLargeInt(), C1);
    // Today is 2024-03-10: the contract ends on 2024-03-31.
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("DAYS_END_CONTRACT1"))->AsInteger(), 21);
    // Counts the days already passed since the start: 10 March less 1 March is 9. The end column
    // counts forward instead, 31 less 10 being 21.
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("DAYS_START_CONTRACT1"))->AsInteger(), 9);
    EXPECT_EQ(j.TaThis.FieldByName(QStringLiteral("NAME_MANAGER"))->AsString(), QStringLiteral("Менеджер М"));
}

} // namespace
