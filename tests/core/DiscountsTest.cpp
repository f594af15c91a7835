// Promotions: fixed-discount rules and their conditions, the weekday switches, the hourly
// discount windows and their announcement, coupon types and gifts; the clock is fixed on
// Sunday 2024-03-10.
#include "StockFixture.h"
#include "StockService.h"

#include "FormatSettings.h"
#include "ThrowsWithText.h"

using core_Discounts = StockTest;

namespace {
// T and D wrap their values as Variants so they can go straight into a list of bound parameters. T
// carries hours and minutes with zero seconds, so T(22) is 22:00.
Variant T(int h, int m = 0) { return Variant::fromDateTime(dt::EncodeTime(h, m, 0, 0)); }
Variant D(DateTime d) { return Variant::fromDateTime(d); }
} // namespace

// Runs in three stages on shared rows: which rule wins when several match, then one rule whose
// conditions are switched on one at a time, then the fields returned for that same rule. The later
// stages depend on the table having been emptied down to that single rule.
TEST_F(core_Discounts, FixedDiscountRules)
{
    // s2 never gets a rule of its own, so a discount found there must come from a rule with a null
    // storage.
    const qint64 s = Org(), s2 = Org();
    const qint64 g = Goods();
    // The reasons the conditions below name (the rules refer to them by key).
    for (int reason : {12, 55, 77})
        Exec(QStringLiteral("insert into doc_reasons (id, code) values (:id, :id)"), {reason});
    const qint64 cat = Category();
    // The group codes nest by prefix: 0 is the parent of 01 and 02. The goods are linked to 01
    // alone, so a rule on 0 has to reach them through the hierarchy, while a rule on 02 must not.
    const qint64 parent = Group(QStringLiteral("0"), cat), g5 = Group(QStringLiteral("01"), cat), g6 = Group(QStringLiteral("02"), cat);
    Link(g, g5);
    const QString ins = QStringLiteral("insert into goods_discounts (id_goods, id_goods_groups, id_storage, discount, first_date) "
                                       "values (:g, :gr, :s, :d, :f) returning id");
    // A null goods, group or storage leaves the rule unrestricted in that respect, and a null
    // first date gives it no start.
    auto rule = [&](const Variant &goods, const Variant &group, const Variant &storage, double discount,
                    const Variant &first = Variant::null()) { return Id(ins, {goods, group, storage, discount, first}); };
    // Folds the answer into one number: the percentage of the winning rule, or -1 when there is
    // none. No rule here has a negative discount, so -1 is unambiguous.
    auto found = [&](qint64 storage = 0, bool cash = false, bool marking = false) {
        const FixedDiscRec r = dm()->Stock().GetFixedDiscounts(g, storage, 0, 0, 0, QString(), cash, 0, marking);
        return r.IsDiscount ? r.DiscountValue : -1.0;
    };
    EXPECT_EQ(found(s), -1);
    EXPECT_FALSE(dm()->Stock().GetFixedDiscounts(0, s, 0, 0, 0, QString(), false, 0, false).IsDiscount);

    // The sets in order; each row is deleted after it won.
    const qint64 byOrder[] = {rule(g, Variant::null(), s, 1), rule(g, Variant::null(), Variant::null(), 2, D(Today() - 30)),
                              rule(Variant::null(), parent, s, 3), rule(Variant::null(), g5, Variant::null(), 4),
                              rule(Variant::null(), Variant::null(), s, 5)};
    // These two rules of the sibling group stay in the table throughout the loop. If group
    // membership were ignored, 6 or 7 would turn up in place of an expected value.
    rule(Variant::null(), g6, Variant::null(), 6);
    rule(Variant::null(), g6, s, 7);
    // Each discount equals its place in the order, so step i expects i + 1. Goods in this storage
    // (1) beat goods everywhere (2), then come the parent group in this storage (3), the goods'
    // own group everywhere (4) and the storage alone (5). A group rule for the storage thus beats
    // a closer group's general rule. Without the delete, the same rule would win again.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(found(s), i + 1);
        Exec(QStringLiteral("delete from goods_discounts where id = :id"), {byOrder[i]});
    }
    EXPECT_EQ(found(s), -1) << "rules of a group the goods is not in never apply";
    const qint64 parentAll = rule(Variant::null(), parent, Variant::null(), 8);
    EXPECT_EQ(found(s2), 8) << "the parent group's rule for all storages";
    Exec(QStringLiteral("delete from goods_discounts where id = :id"), {parentAll});
    // The insert runs inside a lambda so that the helper can catch the exception and compare its
    // text. The expected wording has to stay in step with the message raised by the database.
    EXPECT_TRUE(ThrowsWithText([&] { rule(Variant::null(), Variant::null(), Variant::null(), 9); }, QStringLiteral("Необходимо указать ссылку или на товар, или на группу товаров, или склад/торговую точку")))
        << "a rule without goods, group or storage is refused by the database";
    // Removes the sibling group's rules too, so the cases below see exactly one rule.
    Exec(QStringLiteral("delete from goods_discounts"));

    // Conditions of one rule, one at a time.
    const qint64 id = rule(g, Variant::null(), Variant::null(), 10);
    // One condition together with the situation it is tried in. The rule itself stays the same
    // from case to case; just its condition columns, the clock and the call arguments change.
    struct Case
    {
        const char *what;
        // The column assignments placed after "set" in the update below.
        const char *set;
        // One value per distinct parameter name, in order of first appearance: "dates today" uses
        // :a twice but supplies a single value.
        fb::VarArr values;
        int hour;
        // Zero means that the lot has no such date.
        DateTime shelfLife, dateIn;
        bool cash, marking;
        bool applies;
    };
    const DateTime today = Today();
    // A window whose start is later than its end wraps past midnight: with 22 to 6, hours 23 and 5
    // are inside and 12 is outside. A missing bound leaves that side open, so at 12 a lone end of
    // 13 passes and a lone start of 13 fails. A lot without a shelf life passes the shelf-life
    // limit.
    const Case cases[] = {
        {"hours over midnight at 23", "time_start = :a, time_end = :b", {T(22), T(6)}, 23, 0, 0, false, false, true},
        {"hours over midnight at 5", "time_start = :a, time_end = :b", {T(22), T(6)}, 5, 0, 0, false, false, true},
        {"hours over midnight at 12", "time_start = :a, time_end = :b", {T(22), T(6)}, 12, 0, 0, false, false, false},
        {"hours within the day", "time_start = :a, time_end = :b", {T(10), T(14)}, 12, 0, 0, false, false, true},
        {"only a start", "time_start = :a", {T(13)}, 12, 0, 0, false, false, false},
        {"only an end", "time_end = :a", {T(13)}, 12, 0, 0, false, false, true},
        {"last date yesterday", "last_date = :a", {D(today - 1)}, 12, 0, 0, false, false, false},
        {"first date tomorrow", "first_date = :a", {D(today + 1)}, 12, 0, 0, false, false, false},
        {"dates today", "first_date = :a, last_date = :a", {D(today)}, 12, 0, 0, false, false, true},
        {"last shelf life before the lot's", "last_shelf_life = :a", {D(today + 10)}, 12, today + 20, 0, false, false, false},
        {"last shelf life after the lot's", "last_shelf_life = :a", {D(today + 30)}, 12, today + 20, 0, false, false, true},
        {"last shelf life, lot without one", "last_shelf_life = :a", {D(today + 10)}, 12, 0, 0, false, false, true},
        {"first shelf life after the lot's", "first_shelf_life = :a", {D(today + 30)}, 12, today + 20, 0, false, false, false},
        {"received before the first date in", "first_date_in = :a", {D(today - 5)}, 12, 0, today - 9, false, false, false},
        {"received after the last date in", "last_date_in = :a", {D(today - 5)}, 12, 0, today - 1, false, false, false},
        {"marks, marked goods", "disabled_with_marks = 1", {}, 12, 0, 0, false, true, false},
        {"marks, at the cash desk", "disabled_with_marks = 1", {}, 12, 0, 0, true, false, true},
        {"cash form, at the cash desk", "disabled_in_cashform = 1", {}, 12, 0, 0, true, false, false},
        {"cash form, marked goods", "disabled_in_cashform = 1", {}, 12, 0, 0, false, true, true},
        {"another barcode", "barcode = '111'", {}, 12, 0, 0, false, false, false},
        {"another incoming reason", "id_doc_reasons_in = 55", {}, 12, 0, 0, false, false, false},
        {"the outgoing reason", "id_doc_reasons_out = 77", {}, 12, 0, 0, false, false, true},
    };
    // Clears the conditions so that a case can't inherit one from the case before. A new condition
    // column used in the table above must be added here as well.
    const QString reset = QStringLiteral(
        "update goods_discounts set time_start = null, time_end = null, first_date = null, last_date = null, first_shelf_life = null, "
        "last_shelf_life = null, first_date_in = null, last_date_in = null, disabled_with_marks = 0, disabled_in_cashform = 0, "
        "barcode = null, id_doc_reasons_in = null, id_doc_reasons_out = null where id = :id");
    for (const Case &c : cases) {
        Exec(reset, {id});
        // The case is const, so its values are copied before the rule's id is appended. The id
        // goes last because :id is the last parameter of the statement.
        fb::VarArr values = c.values;
        values.push_back(id);
        Exec(QStringLiteral("update goods_discounts set %1 where id = :id").arg(QLatin1String(c.set)), values);
        // The lookup takes no time argument and works from the current clock, so the hour has to
        // be set before the call.
        SetTime(c.hour, 0);
        // Barcode 222 and outgoing reason 77 are the same for every case. That is why a rule for
        // barcode 111 fails, a rule for outgoing reason 77 passes, and a rule for incoming reason
        // 55 finds no match.
        const FixedDiscRec r = dm()->Stock().GetFixedDiscounts(g, s, c.shelfLife, c.dateIn, 0, QStringLiteral("222"), c.cash, 77, c.marking);
        EXPECT_EQ(r.IsDiscount, c.applies) << c.what;
    }

    // The record of the winning rule.
    Exec(reset, {id});
    Exec(QStringLiteral("update goods_discounts set discount_summary = 150.5, id_doc_reasons = 12, section = 3, dr_dsc_off = 1 where id = :id"),
         {id});
    // Storage 0 with no dates, barcode or reasons still finds the rule, since the reset has left
    // it without conditions.
    const FixedDiscRec r = dm()->Stock().GetFixedDiscounts(g, 0, 0, 0, 0, QString(), false, 0, false);
    EXPECT_TRUE(r.IsDiscount);
    EXPECT_EQ(r.DiscountValue, 10);
    EXPECT_EQ(r.DiscountSummaryValue, 150.5);
    EXPECT_EQ(r.DOC_REASON, 12);
    EXPECT_EQ(r.Section, 3);
    EXPECT_TRUE(r.DR_DSC_OFF);
    // Reason 77 exists in doc_reasons, but no rule names it as its outgoing reason yet. The rule's
    // own reason 12 doesn't count here.
    EXPECT_FALSE(dm()->Stock().FixedDiscountsDocReasonActive(77));
    Exec(QStringLiteral("update goods_discounts set id_doc_reasons_out = 77"));
    EXPECT_TRUE(dm()->Stock().FixedDiscountsDocReasonActive(77));
}

// The clock stands on a Sunday, so switch 7 decides whether discounts are active now, while the
// other switches affect just the "all days" answer.
TEST_F(core_Discounts, WeekdaySwitches)
{
    TMyDBIniFile &ini = *dm()->Ini();
    EXPECT_FALSE(dm()->Stock().FixedDiscountsActivatedNow()) << "CheckFixedDiscounts off";
    ini.SetCheckFixedDiscounts(true);
    EXPECT_TRUE(dm()->Stock().FixedDiscountsActivatedNow());
    EXPECT_TRUE(dm()->Stock().FixedDiscountsDaysAll());
    // With no day selected the switches act as if there were no restriction, so both answers stay
    // true.
    for (quint8 d = 1; d <= 7; ++d)
        ini.SetFixedDiscountsDays(d, false);
    EXPECT_TRUE(dm()->Stock().FixedDiscountsDaysAll());
    EXPECT_TRUE(dm()->Stock().FixedDiscountsActivatedNow()) << "all off counts as every day";
    // Sets 1 to 6 on and 7 off: a partial selection, which does restrict the days.
    for (quint8 d = 1; d <= 7; ++d)
        ini.SetFixedDiscountsDays(d, d != 7);
    EXPECT_FALSE(dm()->Stock().FixedDiscountsDaysAll());
    EXPECT_FALSE(dm()->Stock().FixedDiscountsActivatedNow()) << "Sunday is switch 7";
    ini.SetFixedDiscountsDays(7, true);
    // The selection is still partial, but today's switch is on again, so discounts are active.
    ini.SetFixedDiscountsDays(1, false);
    EXPECT_TRUE(dm()->Stock().FixedDiscountsActivatedNow());
}

// IsSkidki gives the number of the window in force, 1 or 2, or 0 for none. CheckSkidkiChanges
// compares it with the window it saw last and posts a message when a new one has begun.
TEST_F(core_Discounts, HourlyWindowsAndTheirAnnouncement)
{
    FormatSettings fs = RussianFormatSettings();
    const char *days[] = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
    // Index 0 is Sunday here, unlike the weekday switches, where Sunday is 7. The announcement
    // ends with the day name, so these names show up in the texts compared below.
    for (int i = 0; i < 7; ++i)
        fs.LongDayNames[size_t(i)] = QString::fromUtf8(days[i]);
    SetProcessFormatSettings(fs);
    TMyDBIniFile &ini = *dm()->Ini();
    // A percentage alone starts nothing; the window counts once CheckSkidki is on.
    ini.SetSkidkiProcent(5);
    EXPECT_EQ(dm()->Stock().IsSkidki(), 0) << "CheckSkidki off";
    ini.SetCheckSkidki(true);
    // No hours have been set yet, so both bounds are 00:00, and equal bounds mean the whole day.
    for (int h : {0, 9, 23}) {
        SetTime(h, 30);
        EXPECT_EQ(dm()->Stock().IsSkidki(), 1) << "all day at " << h;
    }
    SetTime(12, 0);
    dm()->Stock().CheckSkidkiChanges();
    // The window hasn't changed since the first call, so this one adds no message and the total
    // stays at one.
    dm()->Stock().CheckSkidkiChanges();
    const QList<UiRecord> messages = FPort->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text, QStringLiteral("В связи с установками программы \rактивизирована почасовая скидка 1 \rc 00:00 до 00:00\r5 %\r - Воскресенье"));
    EXPECT_EQ(messages[0].Caption, QStringLiteral("!"));

    ini.SetSkidkiMinTime(dt::EncodeTime(22, 0, 0, 0));
    ini.SetSkidkiMaxTime(dt::EncodeTime(6, 0, 0, 0));
    // The setters ending in 1 describe window 2; those without a suffix describe window 1.
    ini.SetSkidkiProcent1(3);
    ini.SetSkidkiProcent1IsLiveneed(1.5);
    ini.SetSkidkiMinTime1(dt::EncodeTime(10, 0, 0, 0));
    ini.SetSkidkiMaxTime1(dt::EncodeTime(14, 0, 0, 0));
    struct Case
    {
        int hour;
        int want;
    };
    // Window 1 now runs from 22 to 6 over midnight and window 2 from 10 to 14. 16:00 falls between
    // them, and 10:00 sharp is expected to be still outside window 2.
    for (const Case c : {Case{23, 1}, Case{5, 1}, Case{12, 2}, Case{16, 0}, Case{10, 0}}) {
        SetTime(c.hour, 0);
        EXPECT_EQ(dm()->Stock().IsSkidki(), c.want) << c.hour;
    }
    // Into window 2, out of it (not announced), and into it again.
    FPort->Clear();
    // The quiet step at 16 matters: it makes the check forget window 2, so 13 counts as a fresh
    // start. The result is two messages for three checks.
    for (int h : {12, 16, 13}) {
        SetTime(h, 0);
        dm()->Stock().CheckSkidkiChanges();
    }
    const QList<UiRecord> second = FPort->Records(UiRecord::Message);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].Text, QStringLiteral("В связи с установками программы \rактивизирована почасовая скидка 2 \rc 10:00 до 14:00\r3 % и 1,5 % для ЖНВЛС\r - Воскресенье"));
    EXPECT_EQ(dm()->Stock().OldisSkidki(), 2);

    // The clock is still at 13:00, inside window 2, so the 0 comes from the weekday switch and not
    // from the hours.
    ini.SetSkidkiDays(7, false);
    EXPECT_EQ(dm()->Stock().IsSkidki(), 0) << "the Sunday switch";
    // The format settings belong to the whole process, so the changed day names are put back for
    // the tests that follow.
    SetProcessFormatSettings(RussianFormatSettings());
}

// Both halves work alike: rows that must be passed over are stored beside the valid ones, and the
// id that comes back shows which row was chosen. An id of 0 means that nothing matched.
TEST_F(core_Discounts, CouponTypesAndGifts)
{
    const qint64 s = Org();
    const qint64 reason = Id(QStringLiteral("insert into doc_reasons (code) values ('CASH') returning id"));
    const QString ins = QStringLiteral("insert into discount_coupon_types (min_summary, isdisabled, date_end, doc_reason_list, "
                                       "doc_reason_list_exclude, id_storage) values (:m, :d, :e, :l, :x, :s) returning id");
    const qint64 t500 = Id(ins, {500, 0, Variant::null(), Variant::null(), Variant::null(), Variant::null()});
    const qint64 t1000 = Id(ins, {1000, 0, Variant::null(), Variant::null(), Variant::null(), s});
    // This disabled type and the next one, which ended yesterday, have minimums below the 1200
    // used as the sum. Their state, not the sum, is what has to rule them out.
    Id(ins, {1100, 1, Variant::null(), Variant::null(), Variant::null(), Variant::null()});
    Id(ins, {1150, 0, D(Today() - 1), Variant::null(), Variant::null(), Variant::null()});
    const Currency sum = Currency::fromInt(1200);
    EXPECT_EQ(dm()->Stock().GetDiscountCouponType(s, reason, sum), t1000);
    EXPECT_EQ(dm()->Stock().GetDiscountCouponType(s, reason, Currency::fromInt(300)), 0);
    EXPECT_EQ(dm()->Stock().GetDiscountCouponType(s + 1000, reason, sum), t500) << "another storage";
    struct Case
    {
        const char *what;
        Variant include, exclude;
        qint64 want;
    };
    // The lists accept reason codes or ids, separated by semicolons or commas with spaces ignored,
    // and codes are case-sensitive. When the lists rule out t1000, the choice falls back to t500.
    const Case cases[] = {
        {"code excluded", Variant::null(), QStringLiteral("X; CASH"), t500},
        {"id excluded", Variant::null(), QString::number(reason), t500},
        {"code in lower case is another code", Variant::null(), QStringLiteral("cash"), t1000},
        {"included by code", QStringLiteral(" CASH ,Y"), Variant::null(), t1000},
        {"included by id", QStringLiteral("1;") + QString::number(reason), Variant::null(), t1000},
        {"not included", QStringLiteral("OTHER"), Variant::null(), t500},
    };
    for (const Case &c : cases) {
        // Both lists are overwritten for each case, so no reset is needed in between.
        Exec(QStringLiteral("update discount_coupon_types set doc_reason_list = :l, doc_reason_list_exclude = :x where id = :id"),
             {c.include, c.exclude, t1000});
        EXPECT_EQ(dm()->Stock().GetDiscountCouponType(s, reason, sum), c.want) << c.what;
    }

    const qint64 g = Goods(), gift = Goods();
    EXPECT_EQ(dm()->Stock().GetGoodsGifts(g, s).ID, 0);
    // Quantities are stored as numerator and denominator: 3 and 1 for the goods to buy, 1 and 2
    // for the gift, which read back as 3/1 and 1/2. Just the disabled flag and the end date vary
    // between rules.
    const QString gi = QStringLiteral("insert into goods_gifts (id_goods, id_storage, id_goods_gift, quantity, quantity_dnmr, quantity_gift, "
                                      "quantity_gift_dnmr, multiple_qnt, price, percent, isdisabled, date_end) "
                                      "values (:g, :s, :gift, 3, 1, 1, 2, 1, 0.01, 50, :dis, :e) returning id");
    const qint64 all = Id(gi, {g, Variant::null(), gift, 0, Variant::null()});
    Id(gi, {g, s, gift, 1, Variant::null()});
    Id(gi, {g, s, gift, 0, D(Today() - 1)});
    EXPECT_EQ(dm()->Stock().GetGoodsGifts(g, s).ID, all) << "the disabled and the ended rules of the storage are skipped";
    // A rule ending today is still valid. It wins over the older rule for all storages, and over
    // the otherwise equal open-ended rule added after it.
    const qint64 first = Id(gi, {g, s, gift, 0, D(Today())});
    Id(gi, {g, s, gift, 0, Variant::null()});
    const TGoodsGiftRec r = dm()->Stock().GetGoodsGifts(g, s);
    EXPECT_EQ(r.ID, first);
    EXPECT_EQ(r.ID_STORAGE, s);
    EXPECT_EQ(r.ID_GOODS, g);
    EXPECT_EQ(r.ID_GOODS_GIFT, gift);
    EXPECT_EQ(RatText(r.QUANTITY), QStringLiteral("3/1"));
    EXPECT_EQ(RatText(r.QUANTITY_GIFT), QStringLiteral("1/2"));
    EXPECT_TRUE(r.MULTIPLE_QNT);
    EXPECT_EQ(r.PRICE.toPlainString(), QStringLiteral("0.01"));
    EXPECT_EQ(r.PERCENT, 50);
    EXPECT_EQ(dm()->Stock().GetGoodsGifts(g, 0).ID, all) << "storage 0: the rules for all storages";
}
