// The plan books' model on a fresh database: assortment plans (a plan's goods, the storages'
// requirements and their copy), product specifications and the rows of the per-goods plans.
#include "GoodsFixture.h"

#include "AssortPlans.h"
#include "BookQueries.h"
#include "GoodsPlanRows.h"
#include "MemDataSet.h"
#include "ProductSpecs.h"
#include "ThrowsWithText.h"

namespace {

// Runs the assortment plan, product specification and goods plan models against the database of
// the goods fixture and checks each result twice: in the in-memory rows the model fills, and in
// the tables through plain SQL. The helpers insert the starting rows directly, so a test does not
// lean on the model to prepare its own data, and they read the state back as short strings.
// Refusals show up in two ways: as an exception whose text messageOf returns, or as a zero result
// with an alert that the fixture has recorded, in order, for the whole test.
class goods_plans : public goods
{
protected:
    qint64 Plan(const QString &name) { return Id(QStringLiteral("insert into assort_groups (name) values (:n) returning id"), {name}); }
    // A zero ID is stored as null, so passing either a plan or a goods item, with 0 for the other,
    // makes a row of exactly one kind. RequirementsOf tells the kinds apart by that null.
    qint64 Requirement(qint64 storage, qint64 group, qint64 goodsId)
    {
        return Id(QStringLiteral("insert into assort_groups_storages (id_storage, id_assort_groups, id_goods) values (:s, :g, :o) returning id"),
                  {storage, group ? Variant(group) : Variant::null(), goodsId ? Variant(goodsId) : Variant::null()});
    }
    // A storage's rows as "G<plan>" / "T<goods>", sorted.
    QString RequirementsOf(qint64 storage)
    {
        // In SQL 'G' || null is null, so coalesce falls through to the "T" form for goods rows.
        // The order is by text: plans come before goods, but G10 would come before G9. A storage
        // without rows gives null, which becomes an empty string.
        return Value(QStringLiteral("select list(x, ',') from (select coalesce('G' || id_assort_groups, 'T' || id_goods) x "
                                    "from assort_groups_storages where id_storage = :s order by 1)"),
                     {storage})
            .toString();
    }
    // "|Text" of the alerts of one kind (their default header left out).
    QStringList AlertTexts(TMsgDlgType type) const
    {
        QStringList r;
        // The bar stays in the text, so "Header|Text" becomes "|Text". An alert without a bar is
        // kept whole, because indexOf gives -1 and mid then returns the full string.
        for (const QString &a : Alerts(type))
            r << a.mid(a.indexOf(QLatin1Char('|')));
        return r;
    }
    // The table name depends on the kind and cannot be a bound parameter, so it is joined into the
    // statement. The months come as a Variant so that a test can store null as well as a number.
    qint64 GoodsPlan(TGoodsPlanKind kind, DateTime start, const Variant &months)
    {
        return Id(QStringLiteral("insert into ") + GoodsPlanTexts(kind).HeadersTable +
                      QStringLiteral(" (date_start, months_count, id_orgs) values (:d, :m, :o) returning id"),
                  {Variant::fromDateTime(start), months, Org()});
    }
};

} // namespace

TEST_F(goods_plans, AssortGroupGoodsAddOnceAndRefuseWithoutPlan)
{
    TAssortPlans m(db());
    const qint64 p1 = Plan(QStringLiteral("P1"));
    const qint64 g10 = NewGoods(QStringLiteral("Г10"), QStringLiteral("10"));
    const qint64 g11 = NewGoods(QStringLiteral("А11"), QStringLiteral("11"));
    MemDataSet rows;
    // The plan and the goods are both valid here, so the rows not being open is the only reason
    // left for the refusal.
    EXPECT_EQ(messageOf([&] { m.AddGoodsToGroup(rows, p1, g10, 0); }), QStringLiteral("Не открыта таблица"));
    // Opening with plan 0 gives an active but empty set. Without this step the next call would
    // stop at the closed table and not reach the check of the plan.
    m.OpenGroupGoods(rows, 0, 0, 0);
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_EQ(messageOf([&] { m.AddGoodsToGroup(rows, 0, g10, 0); }), QStringLiteral("Не выбрана группа"));
    m.OpenGroupGoods(rows, p1, 1, 0);
    EXPECT_EQ(messageOf([&] { m.AddGoodsToGroup(rows, p1, 0, 1); }), QStringLiteral("Не указан код товара"));
    const qint64 first = m.AddGoodsToGroup(rows, p1, g10, 1);
    EXPECT_NE(first, 0);
    EXPECT_NE(m.AddGoodsToGroup(rows, p1, g11, 1), 0);
    // By name А11 comes first; adding Г10 again writes nothing and makes its row current.
    rows.First();
    // Г10 was created and added first and also has the lower code, so only sorting by name can put
    // А11 on top.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), g11);
    // A result of 0 here means that the goods were already in the plan, not that the call failed.
    // First() has just moved the cursor to А11, so the next check proves that the call itself
    // moved it to Г10.
    EXPECT_EQ(m.AddGoodsToGroup(rows, p1, g10, 1), 0);
    EXPECT_EQ(BookCurrentID(rows), first);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from assort_groups_goods where id_goods = :g"), {g10}).toInt(), 1);
    m.DeleteGroupGoods(first);
    // This count covers the whole table: of the two rows added, the one for А11 must survive the
    // delete.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from assort_groups_goods")).toInt(), 1);
}

TEST_F(goods_plans, StorageRequirementsDuplicatesAndRights)
{
    TAssortPlans m(db());
    const qint64 s = Storage(QStringLiteral("Склад"));
    const qint64 p1 = Plan(QStringLiteral("P1"));
    const qint64 g = NewGoods(QStringLiteral("Товар"));
    MemDataSet rows;
    m.OpenRequirements(rows, s, 0);
    // With false as the last argument the add is refused by a warning and writes nothing, so the
    // same goods can still be added on the next line.
    EXPECT_EQ(m.AddGoodsToStorage(rows, s, g, false), 0);
    EXPECT_NE(m.AddGoodsToStorage(rows, s, g, true), 0);
    EXPECT_EQ(m.AddGoodsToStorage(rows, s, g, true), 0);
    EXPECT_NE(m.AddGroupToStorage(rows, s, p1), 0);
    EXPECT_EQ(m.AddGroupToStorage(rows, s, p1), 0);
    EXPECT_EQ(m.AddGoodsToStorage(rows, 0, g, true), 0);
    // Four calls above returned 0, yet three warnings are expected: the text about existing data
    // appears once, although both the goods and the plan were offered twice.
    EXPECT_EQ(AlertTexts(mtWarning), (QStringList{QStringLiteral("|Редактирование не активизировано"),
                                              QStringLiteral("|Эти данные уже есть в таблице"), QStringLiteral("|Не указан склад")}));
    EXPECT_EQ(RequirementsOf(s), QStringLiteral("G%1,T%2").arg(p1).arg(g));
    // The plan's name in brackets, the goods name as it is.
    EXPECT_EQ(rows.RecordCount(), 2);
    // There is no First() before this, so the name is read from the row that the calls above left
    // current.
    EXPECT_EQ(rows.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("[P1]"));
    // Storage 0 has to pass without an exception; the call after it does the real clearing.
    m.ClearStorage(0);
    m.ClearStorage(s);
    EXPECT_EQ(RequirementsOf(s), QString());
}

TEST_F(goods_plans, CopyToStoragesByKind)
{
    struct Case
    {
        const char *name;
        TAssortCopyKind kind;
        bool sourceIsTarget;
        const char *target; // what the target holds after: S source rows, O its own
    };
    const Case cases[] = {
        {"all", TAssortCopyKind::All, false, "S"},
        {"groups only", TAssortCopyKind::GroupsOnly, false, "groups S, goods O"},
        {"goods only", TAssortCopyKind::GoodsOnly, false, "goods S, groups O"},
        {"source refilled", TAssortCopyKind::All, true, "S"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so the requirements of the previous case must go first.
        // Its storages, plans and goods stay, and new ones with the same names are created beside
        // them.
        Exec(QStringLiteral("delete from assort_groups_storages"));
        TAssortPlans m(db());
        const qint64 src = Storage(QStringLiteral("src")), dst = Storage(QStringLiteral("dst"));
        const qint64 p1 = Plan(QStringLiteral("P1")), p2 = Plan(QStringLiteral("P2"));
        const qint64 g1 = NewGoods(QStringLiteral("g1")), g2 = NewGoods(QStringLiteral("g2"));
        Requirement(src, p1, 0);
        Requirement(src, 0, g1);
        Requirement(dst, p2, 0);
        Requirement(dst, 0, g2);
        MemDataSet rows;
        // CopyToStorages is given no source ID, so the storage opened here is what it copies from.
        m.OpenRequirements(rows, src, 0);
        // Taken before the copy, so the last check can show that the source kept its rows even
        // when it was among its own targets.
        const QString source = RequirementsOf(src);
        // The result counts the target storages handled, and the source counts too when it is
        // listed: 2 for {src, dst}, 1 for {dst}.
        EXPECT_EQ(m.CopyToStorages(rows, c.sourceIsTarget ? QList<qint64>{src, dst} : QList<qint64>{dst}, c.kind),
                  c.sourceIsTarget ? 2 : 1);
        // The target starts with plan p2 and goods g2. Copying only groups replaces p2 by p1 and
        // leaves g2; copying only goods replaces g2 by g1 and leaves p2; copying all makes it
        // equal to the source.
        const QString expected = c.kind == TAssortCopyKind::All ? source
                                 : c.kind == TAssortCopyKind::GroupsOnly
                                     ? QStringLiteral("G%1,T%2").arg(p1).arg(g2)
                                     : QStringLiteral("G%1,T%2").arg(p2).arg(g1);
        EXPECT_EQ(RequirementsOf(dst), expected);
        EXPECT_EQ(RequirementsOf(src), source);
    }
}

TEST_F(goods_plans, CopyFailureKeepsEarlierStoragesAndRollsBackTheFailingOne)
{
    TAssortPlans m(db());
    const qint64 src = Storage(QStringLiteral("src"));
    const qint64 t1 = Storage(QStringLiteral("t1")), t2 = Storage(QStringLiteral("t2")), t3 = Storage(QStringLiteral("t3")),
                 t4 = Storage(QStringLiteral("t4"));
    const qint64 p1 = Plan(QStringLiteral("P1"));
    const qint64 g1 = NewGoods(QStringLiteral("g1")), old = NewGoods(QStringLiteral("old"));
    Requirement(src, p1, 0);
    Requirement(src, 0, g1);
    // Each target gets a row of its own that the source lacks, so a replaced storage and an
    // untouched or restored one read differently afterwards.
    for (qint64 t : {t1, t2, t3, t4})
        Requirement(t, 0, old);
    // The third storage refuses the copied goods row (after its plan row went in).
    Exec(QStringLiteral("create exception e_assort_test 'refused'"));
    // The storage ID is written into the text because a trigger definition takes no bound
    // parameters. The condition on id_goods lets the plan row through, so the failure comes
    // halfway through t3.
    Exec(QStringLiteral("create trigger assort_test_bi for assort_groups_storages before insert as begin "
                        "if (new.id_storage = %1 and new.id_goods is not null) then exception e_assort_test; end")
             .arg(t3));
    MemDataSet rows;
    m.OpenRequirements(rows, src, 0);
    EXPECT_TRUE(ThrowsWithText([&] { m.CopyToStorages(rows, {t1, t2, t3, t4}, TAssortCopyKind::All); }, QStringLiteral("refused")));
    const QString source = RequirementsOf(src);
    // Each storage is copied as a unit of its own. The ones finished before the error keep the
    // copy, t3 gets its old row back and loses the plan row already inserted, and t4 after it is
    // not touched.
    EXPECT_EQ(RequirementsOf(t1), source);
    EXPECT_EQ(RequirementsOf(t2), source);
    EXPECT_EQ(RequirementsOf(t3), QStringLiteral("T%1").arg(old));
    EXPECT_EQ(RequirementsOf(t4), QStringLiteral("T%1").arg(old));
}

TEST_F(goods_plans, SpecificationSavesQuantitiesAndRefusesBadInput)
{
    TProductSpecs m(db());
    const qint64 product = NewGoods(QStringLiteral("Изделие")), part = NewGoods(QStringLiteral("Деталь"));
    EXPECT_EQ(messageOf([&] { m.SaveSpecHeader(0, 0, Currency()); }), QStringLiteral("Не указан код товара"));
    // A header ID of 0 creates a new specification and returns its ID; the rows below are attached
    // to it.
    const qint64 spec = m.SaveSpecHeader(0, product, Currency::fromDouble(12.5));
    struct Case
    {
        const char *text;
        const char *stored; // "num|dnmr" or the refusal
    };
    // A fraction is stored as typed, a whole number has no denominator, and a decimal becomes a
    // fraction over a power of ten that is not reduced: "1,5" gives 15 over 10, not 3 over 2.
    const Case cases[] = {{"1/2", "1|2"}, {"3", "3|"}, {"1,5", "15|10"}, {"0", "Не указано количество"}, {"abc", "Не указано количество"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // The check returns the refusal text, or an empty string when the row may be saved.
        const QString refused = TProductSpecs::CheckSpecRow(part, text);
        if (!refused.isEmpty()) {
            EXPECT_EQ(refused, QString::fromUtf8(c.stored));
            // SaveSpecRow makes the same check itself and throws the same text, so a caller that
            // skips CheckSpecRow still cannot store such a row.
            EXPECT_EQ(messageOf([&] { m.SaveSpecRow(0, spec, part, text); }), refused);
            continue;
        }
        const qint64 row = m.SaveSpecRow(0, spec, part, text);
        EXPECT_EQ(Value(QStringLiteral("select quantity || '|' || coalesce(quantity_dnmr, '') from spec_rows where id = :i"), {row}).toString(),
                  QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(TProductSpecs::CheckSpecRow(0, QStringLiteral("1")), QStringLiteral("Не указан товар"));
    // The text uses a point even though the same value was typed with a comma above.
    EXPECT_EQ(TProductSpecs::QuantityText(15, 10), QStringLiteral("1.5"));
    // Saving an existing header writes today's date over an old one.
    Exec(QStringLiteral("update spec set date_start = '2001-01-01' where id = :i"), {spec});
    EXPECT_EQ(m.SaveSpecHeader(spec, product, Currency::fromDouble(13)), spec);
    // The count is 1 only if the date and the price were both written to the same header.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from spec where id = :i and date_start = current_date and price = 13"), {spec}).toInt(), 1);
}

TEST_F(goods_plans, SpecificationListsAndDeleteCascades)
{
    TProductSpecs m(db());
    const qint64 a = NewGoods(QStringLiteral("А")), b = NewGoods(QStringLiteral("Б")), part = NewGoods(QStringLiteral("Деталь"));
    const qint64 sb = m.SaveSpecHeader(0, b, Currency());
    const qint64 sa = m.SaveSpecHeader(0, a, Currency());
    m.SaveSpecRow(0, sb, part, QStringLiteral("2"));
    MemDataSet headers, rows;
    // The headers are not open yet; the rows must then stay closed and no exception may be thrown.
    m.OpenRows(rows, headers, 0);
    EXPECT_FALSE(rows.Active());
    m.OpenHeaders(headers, sb);
    EXPECT_EQ(BookCurrentID(headers), sb);
    // OpenRows takes the header from the current record of the headers, which the previous call
    // placed on sb.
    m.OpenRows(rows, headers, 0);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), QStringLiteral("2"));
    m.DeleteSpecHeader(sb);
    m.OpenHeaders(headers, 0);
    EXPECT_EQ(BookCurrentID(headers), sa);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from spec_rows")).toInt(), 0);
}

TEST_F(goods_plans, GoodsPlanListEndsAndCounts)
{
    for (TGoodsPlanKind kind : {TGoodsPlanKind::In, TGoodsPlanKind::Out}) {
        SCOPED_TRACE(GoodsPlanTexts(kind).RowsTable.toStdString());
        // The plan ends the day before the same date three months on: 15 January plus 3 months is
        // 15 April, so the last day is 14 April.
        const qint64 plan = GoodsPlan(kind, dt::EncodeDate(2024, 1, 15), Variant(qint64(3)));
        // Without a month count the end falls on the day before the start, as with 0 months: 1 May
        // gives 30 April.
        const qint64 noMonths = GoodsPlan(kind, dt::EncodeDate(2024, 5, 1), Variant::null());
        Exec(QStringLiteral("insert into ") + GoodsPlanTexts(kind).RowsTable + QStringLiteral(" (") + GoodsPlanTexts(kind).HeaderColumn +
                 QStringLiteral(", id_goods) values (:p, :g)"),
             {plan, NewGoods(QStringLiteral("x"))});
        MemDataSet list;
        OpenGoodsPlanList(db(), kind, list, 0, plan);
        // The list was opened with this plan's ID, so its row is already current, although the
        // newer plan stands above it.
        EXPECT_EQ(list.FieldByName(QStringLiteral("DATE_END"))->AsDateTime(), dt::EncodeDate(2024, 4, 14));
        EXPECT_EQ(list.FieldByName(QStringLiteral("CNT"))->AsInteger(), 1);
        list.First();
        EXPECT_EQ(BookCurrentID(list), noMonths); // newest first
        EXPECT_EQ(list.FieldByName(QStringLiteral("DATE_END"))->AsDateTime(), dt::EncodeDate(2024, 4, 30));
        DeleteGoodsPlan(db(), kind, plan);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from ") + GoodsPlanTexts(kind).RowsTable).toInt(), 0);
    }
}

TEST_F(goods_plans, GoodsPlanQuantitiesPerMonth)
{
    struct Case
    {
        const char *name;
        Variant months;
        bool monthly;
        const char *typed;
        const char *stored; // "num|dnmr"
        const char *shownTotal;
        double perMonth;
    };
    // A monthly value is multiplied by the months and rounded to a whole total, halves going to
    // the even number: 7.5 gives 8, 10.5 gives 10. With 0 months it counts once, so 2.5 gives 2. A
    // typed total is divided by the months and rounded to one decimal: 10 over 3 gives 3.3, a half
    // over 3 gives 0.2; without months the result is 0.
    const Case cases[] = {
        {"total 9 over 3", Variant(qint64(3)), false, "9", "9|", "9", 3},
        {"2.5 a month, 7.5 to even", Variant(qint64(3)), true, "2.5", "8|", "8", 2.5},
        {"3.5 a month, 10.5 to even", Variant(qint64(3)), true, "3,5", "10|", "10", 3.5},
        {"total a half", Variant(qint64(3)), false, "1/2", "1|2", "1/2", 0.2},
        {"total 10 over 3", Variant(qint64(3)), false, "10", "10|", "10", 3.3},
        {"no months", Variant::null(), false, "9", "9|", "9", 0},
        {"0 months monthly", Variant(qint64(0)), true, "2.5", "2|", "2", 2.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TGoodsPlanRows m(db(), TGoodsPlanKind::Out);
        // PlanID has to be set before Open, which loads that plan's rows. Each case has a plan of
        // its own.
        m.PlanID = GoodsPlan(TGoodsPlanKind::Out, dt::EncodeDate(2024, 1, 15), c.months);
        m.Open(0);
        // The added row becomes current, and SetMonthly and SetTotal below work on the current
        // row.
        ASSERT_NE(m.AddGoods(NewGoods(QStringLiteral("x"))), 0);
        if (c.monthly)
            m.SetMonthly(QString::fromUtf8(c.typed));
        else
            m.SetTotal(QString::fromUtf8(c.typed));
        const qint64 row = BookCurrentID(m.Rows);
        EXPECT_EQ(Value(QStringLiteral("select quantity_all || '|' || coalesce(quantity_all_dnmr, '') from goods_out_plan_rows where id = :i"), {row})
                      .toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(m.Rows.FieldByName(QStringLiteral("QUANTITY_ALL_STRING"))->AsString(), QString::fromUtf8(c.shownTotal));
        EXPECT_DOUBLE_EQ(m.Rows.FieldByName(QStringLiteral("QUANTITY_PM"))->AsFloat(), c.perMonth);
        // Reading the rows again computes the monthly value from the stored total.
        m.Open(0);
        // Monthly cases are left out because rounding the total loses the typed value: 3.5 a month
        // is stored as 10, and 10 over 3 reads back as 3.3.
        if (!c.monthly)
            EXPECT_DOUBLE_EQ(m.Rows.FieldByName(QStringLiteral("QUANTITY_PM"))->AsFloat(), c.perMonth);
        EXPECT_EQ(m.Rows.FieldByName(QStringLiteral("QUANTITY_ALL_STRING"))->AsString(), QString::fromUtf8(c.shownTotal));
    }
}

TEST_F(goods_plans, GoodsPlanRowAddPriceAndDelete)
{
    TGoodsPlanRows m(db(), TGoodsPlanKind::In);
    const qint64 g = NewGoods(QStringLiteral("Б")), bare = NewGoods(QStringLiteral("А"));
    // Register rows whose IDs differ from the goods IDs: the price is the goods item's own.
    const qint64 s = Storage(QStringLiteral("s"));
    // This row's own ID equals the ID of g but it belongs to the other goods, so a look-up by the
    // wrong column would give 99 as the price of g.
    Exec(QStringLiteral("insert into goods_registries (id, id_goods, id_storage, price_current) values (:i, :g, :s, 99)"), {g, bare, s});
    Exec(QStringLiteral("insert into goods_registries (id, id_goods, id_storage, price_current) values (:i, :g, :s, 50)"), {g + 100, g, s});
    // The price expected for g comes from this row, the one without a storage, and not from the 50
    // above.
    Exec(QStringLiteral("insert into goods_registries (id, id_goods, price_current) values (:i, :g, 12.34)"), {g + 200, g});
    m.PlanID = GoodsPlan(TGoodsPlanKind::In, dt::EncodeDate(2024, 1, 1), Variant(qint64(2)));
    // The plan's rows are not open yet, so nothing is added and the first of the two error alerts
    // is recorded.
    EXPECT_EQ(m.AddGoods(g), 0);
    m.Open(0);
    const qint64 rowG = m.AddGoods(g);
    const qint64 rowBare = m.AddGoods(bare);
    ASSERT_NE(rowG, 0);
    EXPECT_EQ(BookCurrentID(m.Rows), rowBare);
    EXPECT_EQ(m.AddGoods(g), 0);
    EXPECT_EQ(BookCurrentID(m.Rows), rowG);
    EXPECT_EQ(Alerts(mtError), (QStringList{QStringLiteral("Ошибка добавления товара из справочника|План закупок не открыт!"),
                                            QStringLiteral("Ошибка добавления товара из справочника|Данный код : %1 уже присутствует в этом плане закупок").arg(g)}));
    EXPECT_EQ(Value(QStringLiteral("select price from goods_in_plan_rows where id = :i"), {rowG}).toDouble(), 12.34);
    // These goods have only a price tied to a storage, so the plan row is left without a price,
    // not with 99 or 0.
    EXPECT_TRUE(Value(QStringLiteral("select price from goods_in_plan_rows where id = :i"), {rowBare}).isNull());
    // The refused repeat above left the row of g current, so the price goes there, rounded to two
    // decimals: 1.235 becomes 1.24.
    m.SetPrice(1.235);
    EXPECT_EQ(Value(QStringLiteral("select price from goods_in_plan_rows where id = :i"), {rowG}).toDouble(), 1.24);
    EXPECT_DOUBLE_EQ(m.Rows.FieldByName(QStringLiteral("PRICE"))->AsFloat(), 1.24);
    // Sort 0 by name (А first), sort 1 by goods ID.
    m.Rows.First();
    EXPECT_EQ(BookCurrentID(m.Rows), rowBare);
    // Setting Order alone is followed by Sort(), which applies it. The goods Б was created first,
    // so sorting by ID reverses the order by name.
    m.Order = 1;
    m.Sort();
    m.Rows.First();
    EXPECT_EQ(BookCurrentID(m.Rows), rowG);
    m.DeleteRow();
    EXPECT_EQ(m.Rows.RecordCount(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_in_plan_rows where id = :i"), {rowG}).toInt(), 0);
    // The first of these two calls removes the last row; the second finds the set empty and only
    // warns, which gives the single warning expected below.
    m.DeleteRow();
    m.DeleteRow();
    EXPECT_EQ(AlertTexts(mtWarning), QStringList{QStringLiteral("|Таблица пуста!")});
}
