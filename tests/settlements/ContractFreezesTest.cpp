// Freezes, the rows of the goods and service lists and the contract chooser on a real database.
#include "ContractFreezes.h"
#include "ContractsJournalFixture.h"
#include "ContractsOutJournal.h"
#include "OrgsSpecUnit.h"

#include <gtest/gtest.h>

namespace {

using settlements_ContractFreezes = ContractsJournalTest;
using settlements_ContractSpecs = ContractsJournalTest;
using settlements_ContractChooser = ContractsJournalTest;

// Each case walks the path of the add button: CheckAdd refuses with one text or lets the dialog
// open, and DaysLimit then gives the most days the dialog may take. The tail of the test covers
// CheckInput, which judges the date and the days entered.
TEST_F(settlements_ContractFreezes, LimitsRefusalsAndTheDialogChecks)
{
    struct Case
    {
        const char *what;
        // For maxCount and maxDays -1 means no general limit. 0 days is a real limit that is
        // reached before the first freeze, as the second case shows.
        int maxCount, maxDays, defaultDays;
        // Null means that the contract type sets no limit, so only the general settings count.
        Variant typeMax;      // MAX_SLEEP_DAYS
        // The two are independent: freezes is the number of one-day rows inserted, while frozen is
        // handed straight to CheckAdd and DaysLimit. The third case lists 2 days but reports 10.
        int freezes, frozen;  // listed freezes, DAYS_SLEEP
        const char *refusal;  // before the dialog; nullptr: the dialog opens
        // The -1 of the refused cases is not compared; in the last case it is the expected answer
        // for "no limit".
        int limit;            // the dialog's maximum of days
    };
    // Days left are the smaller set limit less the days frozen: with 30 and 20 allowed and 15
    // frozen, 20 - 15 = 5. With the general 30 alone it is 30 - 15 = 15.
    const Case cases[] = {
        {"count reached", 2, -1, -1, Variant::null(), 2, 4,
         "Достигнуто максимальное количество заморозок для данного контракта (согласно общим настройкам)", -1},
        {"general days 0", -1, 0, -1, Variant::null(), 0, 0,
         "Достигнуто максимальное количество дней заморозки для данного контракта (согласно общим настройкам)", -1},
        {"typical contract reached", -1, -1, -1, Variant(qint32(10)), 2, 10,
         "Достигнуто максимальное количество дней заморозки для данного контракта (согласно настройкам типового договора)", -1},
        {"the smaller limit", -1, 30, -1, Variant(qint32(20)), 1, 15, nullptr, 5},
        {"typical contract alone", -1, -1, -1, Variant(qint32(20)), 1, 15, nullptr, 5},
        {"general alone", -1, 30, -1, Variant::null(), 1, 15, nullptr, 15},
        {"no limit", -1, -1, 7, Variant::null(), 3, 40, nullptr, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("delete from out_orgs_contracts_sleep"));
        const qint64 k = Contract({.Org = A});
        // One-day freezes on consecutive days from day -10, so they do not overlap and DaysFrozen
        // must equal their number.
        for (int i = 0; i < c.freezes; ++i)
            Freeze(k, -10 + i, 1);
        TContractFreezes f;
        f.MaxCountSleep = c.maxCount;
        f.MaxDaysSleep = c.maxDays;
        f.DefaultDaysSleep = c.defaultDays;
        f.Show(k, c.typeMax, true);
        EXPECT_EQ(f.DaysFrozen, c.freezes);
        // Drops what earlier cases reported, so that Alerts below returns the text of this
        // CheckAdd alone.
        port().Clear();
        const bool opens = f.CheckAdd(true, k, c.frozen, c.typeMax);
        EXPECT_EQ(opens, c.refusal == nullptr);
        if (c.refusal)
            EXPECT_EQ(Alerts(mtWarning), QStringList{QString::fromUtf8(c.refusal)});
        else
            EXPECT_EQ(f.DaysLimit(c.frozen, c.typeMax), c.limit);
    }
    TContractFreezes f;
    f.MaxDaysSleep = 30;
    // Without a configured default the dialog proposes 1 day; the maximum of 30 plays no part in
    // it.
    EXPECT_EQ(f.DefaultDays(), 1);
    f.DefaultDaysSleep = 7;
    EXPECT_EQ(f.DefaultDays(), 7);
    port().Clear();
    // Both calls pass contract 0, yet the texts differ: the flag for an open report is tested
    // first, and the contract is looked at only when that flag is true.
    EXPECT_FALSE(f.CheckAdd(false, 0, 0, Variant::null()));
    EXPECT_FALSE(f.CheckAdd(true, 0, 0, Variant::null()));
    EXPECT_EQ(Alerts(mtWarning), (QStringList{QStringLiteral("Необходимо открыть отчет и выбрать договор."),
                                              QStringLiteral("Не выбрано ни одного договора.")}));

    // The dialog's final check: 30 allowed, 25 frozen, 10 entered.
    port().Clear();
    // 30 - 25 leaves 5, so 10 is refused and the text names the 5 days still available.
    EXPECT_FALSE(f.CheckInput(Today, 10, 25));
    EXPECT_EQ(Alerts(mtWarning),
              QStringList{QStringLiteral("Превышено максимально количество дней заморозки для данIni.ного контракта. Допустимо не более 5")});
    // 25 + 5 is exactly the maximum of 30, which is still accepted.
    EXPECT_TRUE(f.CheckInput(Today, 5, 25));
    // An end date before the start makes 0 days, which the dialog refuses.
    const int days = TContractFreezes::DaysOf(Today, Today - 1);
    // DaysOf counts both end days, end - start + 1, so yesterday as the end gives -1 + 1 = 0.
    EXPECT_EQ(days, 0);
    port().Clear();
    EXPECT_FALSE(f.CheckInput(Today, days, 0));
    // The days are valid here, so the refusal comes from the zero date and has its own text.
    EXPECT_FALSE(f.CheckInput(0, 3, 0));
    EXPECT_EQ(Alerts(mtWarning), (QStringList{QStringLiteral("Необходимо указать срок заморозки"), QStringLiteral("Необходимо указать дату")}));
    EXPECT_EQ(TContractFreezes::DaysOf(Today, Today + 4), 5);
    // EndOf reverses DaysOf: the start day is the first of the 5, which puts the last on Today +
    // 4.
    EXPECT_EQ(TContractFreezes::EndOf(Today, 5), Today + 4);
    // 0 means something else here than in CheckAdd, where the "general days 0" case refuses.
    // CheckInput then has no maximum and takes 100 days on top of 50.
    f.MaxDaysSleep = 0;
    EXPECT_TRUE(f.CheckInput(Today, 100, 50)) << "0 or less in the final check accepts";
}

// Follows two freezes from Insert through the panel's totals to Delete with its question and log
// row. The type's limit of 20 is passed to Show by hand, as the panel receives it as an argument.
TEST_F(settlements_ContractFreezes, InsertShowsInThePanelAndDeleteAsks)
{
    const qint64 t = Id(QStringLiteral("insert into out_orgs_contract_types (name, max_sleep_days) values ('Т', 20) returning id"));
    const qint64 k = Contract({.Org = A, .Type = t});
    TContractFreezes f;
    f.ReadSettings();
    // Nothing configures a general maximum in this test, so the type's 20 is the only limit on the
    // days below.
    EXPECT_EQ(f.MaxDaysSleep, -1);
    // Maximum is set from the argument even when the panel is collapsed; adding stays off because
    // the list has not been loaded.
    f.Show(k, Variant(qint32(20)), false);
    EXPECT_FALSE(f.CanAdd()) << "a collapsed panel loads nothing";
    EXPECT_EQ(f.Maximum, 20);
    // This freeze covers Today to Today + 2 and the next one Today + 1 to Today + 4. The two
    // shared days count twice: 3 + 4 = 7 frozen, and 20 - 7 = 13 remain.
    const qint64 id = f.Insert(k, Today, 3);
    f.Insert(k, Today + 1, 4);
    f.Show(k, Variant(qint32(20)), true);
    EXPECT_TRUE(f.CanAdd());
    EXPECT_EQ(f.DaysFrozen, 7);
    EXPECT_EQ(f.Rest(), 13);
    ASSERT_TRUE(f.List.Locate(QStringLiteral("ID"), Variant(id)));
    // DATE_END is the first day after the freeze, one later than EndOf would give for the same 3
    // days.
    EXPECT_EQ(f.List.FieldByName(QStringLiteral("DATE_END"))->AsDateTime(), Today + 3) << "thaws on start + days";
    // Answer 2 declines the question and answer 1 confirms it. Each answer has to be queued before
    // the call that asks.
    port().PushAnswer(2);
    EXPECT_FALSE(f.Delete(id));
    port().PushAnswer(1);
    EXPECT_TRUE(f.Delete(id));
    // Only the second freeze is left. The single log row below also shows that the declined
    // attempt logged nothing.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts_sleep where id_out_orgs_contracts = :k"), {k}), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_contracts_sleep_logs where old_id = :i"), {id}), 1);
    EXPECT_ANY_THROW(f.Insert(k, Today, 0)) << "the database refuses a freeze under one day";
}

// Covers both lists under a contract: the balance of service rows and the refusal to delete one in
// use, then how goods quantities are stored and shown again.
TEST_F(settlements_ContractSpecs, BalancesGoodsRowsAndTheServiceJournalGuard)
{
    const qint64 k = Contract({.Org = A});
    const qint64 svc = Service(QStringLiteral("Сауна"));
    const qint64 used = ServiceRow(k, svc, 5);
    // ServiceRow stores quantity 0 as Null, so this row has no quantity rather than a quantity of
    // zero.
    const qint64 open = ServiceRow(k, svc, 0);
    UseServiceRow(A, used, 5);
    TContractsOutJournal j;
    // Page 0 is the service list and page 1 the goods list.
    j.LoadSpecs(k, 0);
    ASSERT_TRUE(j.SpecSJ.List.Locate(QStringLiteral("ID"), Variant(used)));
    EXPECT_EQ(j.SpecSJ.List.FieldByName(QStringLiteral("QUANTITY_JOURNAL"))->AsInteger(), 5);
    // Five units bought less five journal participants leave 0.
    EXPECT_EQ(j.SpecSJ.List.FieldByName(QStringLiteral("BALANCE"))->AsInteger(), 0);
    EXPECT_TRUE(TContractsOutJournal::NullBalance(j.SpecSJ.List.FieldByName(QStringLiteral("BALANCE"))->Value()));
    ASSERT_TRUE(j.SpecSJ.List.Locate(QStringLiteral("ID"), Variant(open)));
    EXPECT_TRUE(TContractsOutJournal::NullBalance(j.SpecSJ.List.FieldByName(QStringLiteral("BALANCE"))->Value()))
        << "no quantity is grey too";
    EXPECT_FALSE(j.SpecGoods.Active()) << "only the visible page loads";

    // The question is answered with yes, so the refusal can only come from the journal rows that
    // refer to this one.
    port().PushAnswer(1);
    EXPECT_FALSE(j.DeleteServiceRow(used));
    EXPECT_EQ(Alerts(mtError),
              QStringList{QStringLiteral("На данную спецификацию имеются ссылки в журнале услуг. Удаление невозможно, пока не устранены эти связи.")});
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_orgs_spec_sj where id = :i"), {used}), 1);
    port().PushAnswer(1);
    EXPECT_TRUE(j.DeleteServiceRow(open));

    // Goods rows: a barcode alone stores no goods; fractions keep numerator and denominator.
    struct Case
    {
        const char *quantity;
        const char *numerator, *denominator;
    };
    // "1/3" is split into two columns. A whole number such as "7" leaves the denominator Null,
    // which the query below turns into the text <null>.
    for (const Case &c : {Case{"1/3", "1", "3"}, Case{"7", "7", "<null>"}}) {
        TOrgsSpecRow row;
        row.Barcode = QStringLiteral("4601234567890");
        row.Price = Money(12);
        row.Quantity = QString::fromLatin1(c.quantity);
        ASSERT_EQ(CheckOrgsSpecRow(row, k), TOrgsSpecRowCheck::Ok);
        const qint64 id = SaveOrgsSpecRow(dm()->GetDB(), false, k, row);
        // The columns are read as text, so that Null can be told apart from 0 and the digits are
        // compared exactly.
        const fb::VarArr v = uib::UIBQueryValuesDB(
            QStringLiteral("select coalesce(cast(id_goods as varchar(20)),'<null>'), coalesce(cast(quantity as varchar(20)),'<null>'),"
                           " coalesce(cast(quantity_dnmr as varchar(20)),'<null>') from out_orgs_spec where id = :i"),
            {id}, db());
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].toString(), QStringLiteral("<null>"));
        EXPECT_EQ(v[1].toString(), QString::fromLatin1(c.numerator));
        EXPECT_EQ(v[2].toString(), QString::fromLatin1(c.denominator));
        // The id makes the new row current. On the second pass the contract already has two goods
        // rows, so being on the right one matters.
        j.LoadSpecs(k, 1, id);
        EXPECT_EQ(j.SpecGoods.FieldByName(QStringLiteral("ID"))->AsLargeInt(), id);
        // The stored pair must give the same text as the typed quantity after parsing, so a
        // fraction survives saving and loading.
        EXPECT_EQ(TContractsOutJournal::GoodsQuantityText(j.SpecGoods.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                                          j.SpecGoods.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value()),
                  RationalAsString(ParseStringToRational(QString::fromLatin1(c.quantity))));
    }
    // Loading the goods page has closed the service list that was open at the start.
    EXPECT_FALSE(j.SpecSJ.List.Active());
    TOrgsSpecRow empty;
    EXPECT_EQ(OrgsSpecRowCheckText(CheckOrgsSpecRow(empty, k)),
              QStringLiteral("Необходимо указывать хотя бы один из параметров (код товара, производитель, штрихкод)"));
}

// The chooser takes a preset contract and row, loads the lists, and on Accept writes the chosen
// ones back into the same fields. The contracts differ in their rows: k1 has one used up, k2 two
// with units left, k3 none.
TEST_F(settlements_ContractChooser, RequiredServiceUsedUpRowsAndThePresetRow)
{
    const qint64 pool = Service(QStringLiteral("Бассейн"));
    const qint64 gym = Service(QStringLiteral("Тренажерный зал"));
    const qint64 k1 = Contract({.Org = A, .Number = QStringLiteral("1")});
    const qint64 k2 = Contract({.Org = A, .Number = QStringLiteral("2"), .DocDays = -30});
    const qint64 k3 = Contract({.Org = A, .Number = QStringLiteral("3"), .DocDays = -20});
    Contract({.Org = B, .Number = QStringLiteral("b")});
    const qint64 usedUp = ServiceRow(k1, pool, 2);
    UseServiceRow(A, usedUp, 2);
    const qint64 gymRow = ServiceRow(k2, gym, 3, 250);
    const qint64 poolRow = ServiceRow(k2, pool, 3, 300);

    TContractChooser c;
    c.Filter.OrgID = A;
    c.ID = k2;
    c.ID_SpecSJ = poolRow;
    c.Load();
    // The contract of client B is left out by the client filter.
    EXPECT_EQ(c.List.RecordCount(), 3);
    EXPECT_EQ(c.List.FieldByName(QStringLiteral("ID"))->AsLargeInt(), k2) << "the preset contract is current";
    EXPECT_EQ(c.SpecSJ.CurrentID(), poolRow) << "and so is the preset row";
    EXPECT_EQ(c.Price(), Money(300));

    // A contract whose rows are used up cannot be taken.
    ASSERT_TRUE(c.List.Locate(QStringLiteral("ID"), Variant(k1)));
    // The test moves List itself and then calls AfterScroll, so that Accept judges the service
    // rows of this contract and not of the one before.
    c.AfterScroll();
    port().Clear();
    EXPECT_FALSE(c.Accept());
    EXPECT_EQ(Alerts(mtCustom), QStringList{QStringLiteral("Остаток единиц по спецификации не позволяет ее выбрать")});
    // A contract without rows is taken with row 0 and price 0.
    ASSERT_TRUE(c.List.Locate(QStringLiteral("ID"), Variant(k3)));
    c.AfterScroll();
    EXPECT_TRUE(c.Accept());
    // Accept replaces the preset: ID goes from k2 to k3, and ID_SpecSJ from the pool row to 0.
    EXPECT_EQ(c.ID, k3);
    EXPECT_EQ(c.ID_SpecSJ, 0);
    EXPECT_EQ(c.ID_ORG, A);
    EXPECT_EQ(c.Price(), Currency());

    // With a required service only contracts with a row of it are listed, and other rows are refused.
    TContractChooser r;
    r.Filter.OrgID = A;
    r.ID_SERVICE_JOBS = pool;
    r.ID = k2;
    // The preset row belongs to k2 but to another service, which sets up the refusal below.
    r.ID_SpecSJ = gymRow;
    r.Load();
    QList<qint64> ids;
    for (r.List.First(); !r.List.Eof(); r.List.Next())
        ids << r.List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    std::sort(ids.begin(), ids.end());
    // k1 is listed although its pool row is used up: the filter asks for a row of the service, not
    // for units left. k3 has no rows and drops out.
    EXPECT_EQ(ids, (QList<qint64>{k1, k2}));
    // The loop above ran to the end of the list, so the preset contract has to be made current
    // again before its row is checked.
    ASSERT_TRUE(r.List.Locate(QStringLiteral("ID"), Variant(k2)));
    r.AfterScroll();
    EXPECT_EQ(r.SpecSJ.CurrentID(), gymRow);
    EXPECT_TRUE(r.SpecRowGrey());
    port().Clear();
    EXPECT_FALSE(r.Accept());
    EXPECT_EQ(Alerts(mtCustom), QStringList{QStringLiteral("Необходимо выбирать только данные, связанные с услугой: Бассейн")});
    ASSERT_TRUE(r.SpecSJ.List.Locate(QStringLiteral("ID"), Variant(poolRow)));
    EXPECT_FALSE(r.SpecRowGrey());
    // The pool row is of the required service and has all 3 units left, so both checks pass.
    EXPECT_TRUE(r.Accept());
    EXPECT_EQ(r.ID_SpecSJ, poolRow);

    // An empty or closed list.
    TContractChooser e;
    port().Clear();
    EXPECT_FALSE(e.Accept());
    e.Filter.OrgID = Org(QStringLiteral("Без договоров"));
    e.Load();
    EXPECT_FALSE(e.Accept());
    // The alerts are not cleared between the two refusals. They are told apart by kind: a warning
    // for the list never loaded, a custom message for the loaded but empty one.
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Таблица не открыта")});
    EXPECT_EQ(Alerts(mtCustom), QStringList{QStringLiteral("Таблица пуста! Необходимо выбрать договор")});
}

} // namespace
