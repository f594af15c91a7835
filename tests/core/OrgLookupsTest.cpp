// Organisation lookups and purchasing helpers of the data module on a fresh database.
#include "RefLookupsFixture.h"
#include "RefLookups.h"

using core_OrgLookups = RefLookupsTest;

TEST_F(core_OrgLookups, ParamValueReadsTheColumnOrTheExtraValue)
{
    const qint64 org = Org(QStringLiteral("Аптека"), QStringLiteral("7700000000"));
    // Stored under a lower-case name and read below as CONTACT, so the case of an extra value's
    // name does not matter, just as with the INN column.
    dm().RefLookups().Orgs.SetOrgAdvVal(org, QStringLiteral("contact"), QStringLiteral("Иванов"));

    EXPECT_EQ(dm().RefLookups().Orgs.GetOrgParamValue(org, QStringLiteral("INN")).toString(), QStringLiteral("7700000000"));
    EXPECT_EQ(dm().RefLookups().Orgs.GetOrgParamValue(org, QStringLiteral("inn")).toString(), QStringLiteral("7700000000"));
    EXPECT_EQ(dm().RefLookups().Orgs.GetOrgParamValue(org, QStringLiteral("CONTACT")).toString(), QStringLiteral("Иванов"));
    // An unknown name gives null and no exception; only the cases below raise one.
    EXPECT_TRUE(dm().RefLookups().Orgs.GetOrgParamValue(org, QStringLiteral("NOTHING")).isNull());
    // A name that is no column is only ever a parameter value.
    EXPECT_TRUE(dm().RefLookups().Orgs.GetOrgParamValue(org, QStringLiteral("inn\" from orgs --")).isNull());

    struct Case { qint64 id; QString name; QString message; };
    // A name made of blanks counts as missing even for an existing organisation. A zero id and an
    // id with no row have different messages, and the second quotes the id.
    const Case cases[] = {
        {org, QStringLiteral("  "), QStringLiteral("Не указано имя параметра")},
        {0, QStringLiteral("INN"), QStringLiteral("Не указан код организации")},
        {999, QStringLiteral("INN"), QStringLiteral("Не найдена организация с кодом 999")},
    };
    for (const Case &c : cases) {
        try {
            dm().RefLookups().Orgs.GetOrgParamValue(c.id, c.name);
            // Reached only when the call did not throw; the expected message tells which case it
            // was.
            ADD_FAILURE() << c.message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(core_OrgLookups, ExtraValuesAreWrittenUnderUpperCaseNamesAndAnEmptyValueDeletes)
{
    const qint64 org = Org(QStringLiteral("Склад"));
    dm().RefLookups().Orgs.SetOrgAdvVal(org, QStringLiteral("x"), QStringLiteral("1"));
    // The same name in the other case must overwrite the first value: one row remains, holding 2.
    dm().RefLookups().Orgs.SetOrgAdvVal(org, QStringLiteral("X"), QStringLiteral("2"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_adv where name = 'X'")), 1);
    EXPECT_EQ(dm().RefLookups().Orgs.GetOrgAdvVal(org, QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("2"));

    dm().RefLookups().Orgs.SetOrgAdvVal(org, QStringLiteral("x"), QString());
    // Counts the whole table, so the row has to be gone and not merely emptied. The read below
    // then falls back to its default argument.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from orgs_adv")), 0);
    EXPECT_EQ(dm().RefLookups().Orgs.GetOrgAdvVal(org, QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(core_OrgLookups, ExternalCodes)
{
    const qint64 ours = Org(QStringLiteral("Аптека 1"));
    const qint64 other = Org(QStringLiteral("Аптека 2"));
    const qint64 ext = Org(QStringLiteral("Поставщик"));
    const QString ins = QStringLiteral("insert into orgs_codes (id_orgs_internal, id_orgs_external, code, is_default) "
                                       "values (:i, :e, :c, :d)");
    // Four codes of one external organisation: two for the first pharmacy, with P2 as default, one
    // tied to no internal organisation, and one for the second pharmacy holding a mask.
    Id(ins, {Variant(ours), Variant(ext), Variant(QStringLiteral("P1")), Variant(0)});
    Id(ins, {Variant(ours), Variant(ext), Variant(QStringLiteral("P2")), Variant(1)});
    Id(ins, {Variant::null(), Variant(ext), Variant(QStringLiteral("ANY")), Variant(0)});
    Id(ins, {Variant(other), Variant(ext), Variant(QStringLiteral("AB%")), Variant(0)});

    // P1 was inserted earlier, so insertion order would give the wrong answer here.
    EXPECT_EQ(dm().RefLookups().Orgs.GetExternalORGCode(ours, ext), QStringLiteral("P2")) << "the default code first";
    // Internal id 0 picks the row whose internal organisation is null.
    EXPECT_EQ(dm().RefLookups().Orgs.GetExternalORGCode(0, ext), QStringLiteral("ANY"));
    EXPECT_EQ(dm().RefLookups().Orgs.GetExternalORGCode(ours, ours), QString());

    // The code is trimmed and compared without regard to case: " ab12 " becomes AB12, which fits
    // the stored mask AB%, so the second pharmacy is found.
    EXPECT_EQ(dm().RefLookups().Orgs.GetIDInternalFromExternalORGCode(ext, QStringLiteral(" ab12 "), QString()), other);
    EXPECT_EQ(dm().RefLookups().Orgs.GetIDInternalFromExternalORGCode(ext, QStringLiteral("p1"), QString()), ours);
    // The last argument is a second code, tried when the first finds nothing: zz has no row, P2
    // belongs to the first pharmacy.
    EXPECT_EQ(dm().RefLookups().Orgs.GetIDInternalFromExternalORGCode(ext, QStringLiteral("zz"), QStringLiteral("P2")), ours);
    EXPECT_EQ(dm().RefLookups().Orgs.GetIDInternalFromExternalORGCode(ext, QStringLiteral("zz"), QStringLiteral("yy")), 0);
    // Two empty codes give 0, the same result as two unknown ones.
    EXPECT_EQ(dm().RefLookups().Orgs.GetIDInternalFromExternalORGCode(ext, QString(), QString()), 0);
}

TEST_F(core_OrgLookups, InvoiceAutoGenerationFollowsTheScheduleAndItsSubstituteDays)
{
    const qint64 supplier = Org(QStringLiteral("Поставщик"));
    const qint64 storage = Org(QStringLiteral("Склад"));
    const qint64 storage2 = Org(QStringLiteral("Склад 2"));
    // day1 stands for Monday, day6 for Saturday and day7 for Sunday. A null supplier or storage in
    // a rule means any.
    const QString rule = QStringLiteral("insert into in_invoices_auto_gen (id_orgs, id_storage, day1, day6, day7, "
                                        "name_template) values (:o, :s, :d1, :d6, :d7, :t) returning id");
    // date_to is the day that receives a schedule and date_from the day it is borrowed from:
    // Saturday 9 March works by the schedule of Monday 4 March. With isreplace 0 the Saturday
    // keeps its own schedule as well.
    const qint64 adv = Id(QStringLiteral("insert into in_invoices_auto_gen_adv (date_to, date_from, isreplace) "
                                         "values ('2024-03-09', '2024-03-04', 0) returning id"));
    const DateTime saturday = D(2024, 3, 9);

    // Only Monday: the Saturday takes Monday's schedule.
    const qint64 monday = Id(rule, {Variant(supplier), Variant(storage), Variant(1), Variant(0), Variant(0), Variant(QStringLiteral("m"))});
    QString tpl;
    EXPECT_TRUE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage, saturday, tpl));
    EXPECT_EQ(tpl, QStringLiteral("m"));
    // 16 March has no substitute entry, so a rule for Mondays alone does not fire.
    EXPECT_FALSE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage, D(2024, 3, 16))) << "another Saturday";
    // The Monday rule has to go, or it would keep firing through the substitute day and hide what
    // the Saturday rule does.
    Id(QStringLiteral("delete from in_invoices_auto_gen where id = :id"), {Variant(monday)});

    // Only Saturday: fires on the day itself unless the substitute day replaces it.
    Id(rule, {Variant(supplier), Variant(storage), Variant(0), Variant(1), Variant(0), Variant(QStringLiteral("s"))});
    EXPECT_TRUE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage, saturday, tpl));
    EXPECT_EQ(tpl, QStringLiteral("s"));
    // With isreplace 1 only the borrowed Monday counts, and this rule has day1 at 0, so nothing
    // fires.
    Id(QStringLiteral("update in_invoices_auto_gen_adv set isreplace = 1 where id = :id"), {Variant(adv)});
    EXPECT_FALSE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage, saturday, tpl));
    // The template still held "s" from the call before; a negative answer has to clear it.
    EXPECT_TRUE(tpl.isEmpty());
    Id(QStringLiteral("delete from in_invoices_auto_gen"));

    // Precedence: supplier with storage, then supplier with any storage, then any supplier.
    Id(rule, {Variant(supplier), Variant::null(), Variant(0), Variant(0), Variant(1), Variant(QStringLiteral("b"))});
    Id(rule, {Variant::null(), Variant(storage), Variant(0), Variant(0), Variant(1), Variant(QStringLiteral("c"))});
    EXPECT_TRUE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage, 0, tpl)) << "today is a Sunday";
    // Both rules fit this pair; the one that names the supplier wins over the one that names the
    // storage.
    EXPECT_EQ(tpl, QStringLiteral("b"));
    // The exact pair is added last and still takes over from "b", so the order of insertion plays
    // no part.
    Id(rule, {Variant(supplier), Variant(storage), Variant(0), Variant(0), Variant(1), Variant(QStringLiteral("a"))});
    EXPECT_TRUE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage, 0, tpl));
    EXPECT_EQ(tpl, QStringLiteral("a"));
    // No rule names the second storage, so the lookup falls back to the supplier's rule for any
    // storage.
    EXPECT_TRUE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, storage2, 0, tpl));
    EXPECT_EQ(tpl, QStringLiteral("b"));
    // An organisation without rules of its own stands in as the supplier, which leaves only "c" to
    // match.
    EXPECT_TRUE(dm().RefLookups().Orgs.InvAutoGenIsActive(storage2, storage, 0, tpl)) << "any supplier to the storage";
    EXPECT_EQ(tpl, QStringLiteral("c"));

    // Rule "c" accepts any supplier and "b" any storage, yet a zero id on either side is refused
    // and does not count as "any".
    EXPECT_FALSE(dm().RefLookups().Orgs.InvAutoGenIsActive(0, storage, 0, tpl));
    EXPECT_FALSE(dm().RefLookups().Orgs.InvAutoGenIsActive(supplier, 0, 0));
}

TEST_F(core_OrgLookups, AssortmentPlan)
{
    const qint64 storage = Org(QStringLiteral("Склад"));
    const qint64 direct = Goods(QStringLiteral("1")), viaGroup = Goods(QStringLiteral("2")), outside = Goods(QStringLiteral("3"));
    // The id is fixed at 7 so that the lookup's result can be compared with it.
    Id(QStringLiteral("insert into assort_groups (id, name) values (7, 'План')"));
    Id(QStringLiteral("insert into assort_groups_storages (id_goods, id_storage) values (:g, :s)"), {Variant(direct), Variant(storage)});
    Id(QStringLiteral("insert into assort_groups_storages (id_assort_groups, id_storage) values (7, :s)"), {Variant(storage)});
    Id(QStringLiteral("insert into assort_groups_goods (id_assort_groups, id_goods) values (7, :g)"), {Variant(viaGroup)});
    // The directly planned item also belongs to the group, so the first expectation shows which of
    // the two ways wins.
    Id(QStringLiteral("insert into assort_groups_goods (id_assort_groups, id_goods) values (7, :g)"), {Variant(direct)});

    // -2 marks goods planned for the storage directly, without a group; otherwise the result is
    // the group's id, and 0 means not in the plan.
    EXPECT_EQ(dm().RefLookups().Orgs.IdACC_Plan(direct, storage), -2);
    EXPECT_EQ(dm().RefLookups().Orgs.IdACC_Plan(viaGroup, storage), 7);
    EXPECT_EQ(dm().RefLookups().Orgs.IdACC_Plan(outside, storage), 0);
    EXPECT_EQ(dm().RefLookups().Orgs.IdACC_Plan(viaGroup, 0), 0);
}

TEST_F(core_OrgLookups, SelectOrgHandsTheFilterToThePicker)
{
    std::vector<TSelectOrgRequest> seen;
    qint64 answer = 42;
    bool ok = true;
    // Stands in for the picker: records the request, then answers with the two variables above. It
    // holds references to locals of this test, so the previous dialog has to be put back before
    // they go out of scope.
    TSelectOrgDialog prev = SetSelectOrgDialog([&](const TSelectOrgRequest &r, qint64 &id) {
        seen.push_back(r);
        id = answer;
        return ok;
    });
    EXPECT_EQ(dm().RefLookups().Orgs.SelectOrg(atInOrg, QStringLiteral("Аптека, ООО"), 5, QStringLiteral("7700000000"), QString()), 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].DefaultSelectFilterAction, QStringLiteral("FilterIsInOrgs"));
    // No caption was passed, so the default title is used, with the name after it. The title keeps
    // the full name, while the filter line takes only the part before the comma.
    EXPECT_EQ(seen[0].Caption, QStringLiteral("Поиск контрагента : Аптека, ООО"));
    EXPECT_EQ(seen[0].FilterLine1, QStringLiteral("Аптека"));
    EXPECT_EQ(seen[0].FilterLine6, QStringLiteral("7700000000"));
    EXPECT_EQ(seen[0].CurrentID, 5);
    ok = false;
    // The dialog still writes 42 into the id; a cancelled choice has to drop it and return 0.
    EXPECT_EQ(dm().RefLookups().Orgs.SelectOrg(atInOrg, QString(), 0, QString(), QString()), 0) << "cancelled";
    SetSelectOrgDialog(prev);

    struct Case { TOrgType type; QString name; QString caption; QString action; QString wantCaption; QString line1; };
    // An empty name leaves the caption as passed, with no colon. For the name with a tab and a
    // line break the title keeps the raw text, while the filter line drops the tab and stops at
    // the break, leaving one word. The last two types have no filter action.
    const Case cases[] = {
        {atStorage, QString(), QStringLiteral("Склады"), QStringLiteral("FilterIsStorage"), QStringLiteral("Склады"), QString()},
        {atOutOrg, QStringLiteral("\tРомашка\nплюс"), QStringLiteral("Клиент"), QStringLiteral("FilterIsOutOrgs"),
         QStringLiteral("Клиент : \tРомашка\nплюс"), QStringLiteral("Ромашка")},
        {atAgent, QString(), QString(), QStringLiteral("FilterIsAgent"), QString(), QString()},
        {atFinance, QString(), QString(), QStringLiteral("FilterIsSourceFinance"), QString(), QString()},
        {atCashClient, QString(), QString(), QStringLiteral("FilterIsCashClient"), QString(), QString()},
        {atAllAgents, QString(), QString(), QString(), QString(), QString()},
        {AtChL, QString(), QString(), QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        // The request is built by a static method, so these cases need no dialog.
        const TSelectOrgRequest r = TOrgLookups::SelectOrgRequest(c.type, c.name, 0, QString(), c.caption);
        EXPECT_EQ(r.DefaultSelectFilterAction, c.action) << int(c.type);
        EXPECT_EQ(r.Caption, c.wantCaption) << int(c.type);
        EXPECT_EQ(r.FilterLine1, c.line1) << int(c.type);
    }
}

TEST_F(core_OrgLookups, ManualDefectRefusesOrRecordsEachConfirmedQuantity)
{
    const qint64 storage = Org(QStringLiteral("Склад"));
    const qint64 goods = Goods(QStringLiteral("1"), QStringLiteral("Анальгин"));
    const qint64 disabled = Goods(QStringLiteral("2"));
    Id(QStringLiteral("update goods set isdisabled = 1 where id = :id"), {Variant(disabled)});

    std::vector<std::pair<int, bool>> answers; // quantity, OK
    std::vector<TEditGetNNKolRequest> shown;
    TEditGetNNKolDialog prev = SetEditGetNNKolDialog([&](TEditGetNNKolRequest &r) {
        shown.push_back(r);
        // An empty queue answers as a cancel, which ends the loop that keeps reopening the dialog.
        if (answers.empty())
            return false;
        auto [q, ok] = answers.front();
        answers.erase(answers.begin());
        r.Quantity = q;
        return ok;
    });

    struct Refusal { qint64 goods; QString text; };
    const Refusal refusals[] = {
        {0, QStringLiteral("Не указан код товара")},
        {999, QStringLiteral("Не найден товар с кодом: 999")},
        {disabled, QStringLiteral("Товар отключен, выбор в дефектуру невозможен")},
    };
    for (const Refusal &r : refusals) {
        // Clears the alerts of the previous case, so that exactly one warning is expected each
        // time.
        FPort->Clear();
        dm().RefLookups().Orgs.AddToManualDefect(r.goods, storage);
        EXPECT_EQ(Alerts(mtWarning), QStringList{r.text});
    }
    // The goods belong to no group, so this setting alone is enough for a refusal.
    dm().Ini()->SetPreqUseAdvGroups(true);
    FPort->Clear();
    dm().RefLookups().Orgs.AddToManualDefect(goods, storage);
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral(
        "Товар не входит в группы, настройки программы не позволяют произвести выбор в дефектуру")});
    // Switched off again so that the next refusal can come only from the assortment plan setting.
    dm().Ini()->SetPreqUseAdvGroups(false);
    dm().Ini()->SetPreqUseOnlyACC_PLAN(true);
    FPort->Clear();
    dm().RefLookups().Orgs.AddToManualDefect(goods, storage);
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral(
        "Товар не входит в ассортиментный план, настройки программы не позволяют произвести выбор в дефектуру")});
    dm().Ini()->SetPreqUseOnlyACC_PLAN(false);
    EXPECT_TRUE(shown.empty()) << "no dialog after a refusal";

    FPort->Clear();
    // Two confirmed quantities, then a cancel: the dialog opens three times, and rows are written
    // for 3 and 2 but not for the cancelled 0.
    answers = {{3, true}, {2, true}, {0, false}};
    dm().RefLookups().Orgs.AddToManualDefect(goods, storage);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].GoodsName, QStringLiteral("Анальгин"));
    EXPECT_EQ(shown[0].ID_Storage, storage);
    const VarArr quantities = dm().QueryValuesRows(QStringLiteral("select quantity from defecture_manual order by id"));
    ASSERT_EQ(quantities.size(), 2u);
    EXPECT_EQ(quantities[0].toInt64(), 3);
    EXPECT_EQ(quantities[1].toInt64(), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from defecture_manual where id_goods = ") + QString::number(goods) +
                    QStringLiteral(" and id_storage = ") + QString::number(storage)),
              2);
    EXPECT_TRUE(Alerts(mtWarning).isEmpty());

    // An insert error is an error alert, and the dialog comes back.
    shown.clear();
    // One confirmation only: the insert fails, the dialog opens again, and the empty queue then
    // cancels it. That makes the two requests expected below.
    answers = {{1, true}};
    std::vector<TEditGetNNKolRequest> *shownPtr = &shown;
    SetEditGetNNKolDialog([&, shownPtr](TEditGetNNKolRequest &r) {
        shownPtr->push_back(r);
        if (answers.empty())
            return false;
        answers.erase(answers.begin());
        // The insert takes the storage from the request as the dialog left it, not from the
        // argument of the call, so changing it here is enough to make it fail.
        r.ID_Storage = 987654; // no such organisation
        return true;
    });
    dm().RefLookups().Orgs.AddToManualDefect(goods, storage);
    EXPECT_EQ(shown.size(), 2u);
    ASSERT_EQ(Alerts(mtError).size(), 1);
    EXPECT_TRUE(Alerts(mtError)[0].startsWith(QStringLiteral("Ошибка при вставке товара в ручную дефектуру")));
    // Still the two rows from before: the failed insert added nothing.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from defecture_manual")), 2);
    // Both test dialogs refer to locals of this test, so the earlier one has to be back before it
    // ends.
    SetEditGetNNKolDialog(prev);
}
