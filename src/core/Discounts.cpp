/*
 * Finds the discount, coupon type or gift that applies at this moment, from rule tables in the
 * database and from the settings behind FIni. GetFixedDiscounts goes through sets of rules in a
 * fixed order and returns the first rule whose limits all hold in passes(). It does not look at
 * the weekday or the main switch: that is the separate question FixedDiscountsActivatedNow
 * answers. IsSkidki chooses between two hourly discounts by weekday and time, and SkidkiMessage
 * puts the number it returned into words. Dates are compared as whole days and an unset limit does
 * not restrict.
 */
#include "Discounts.h"
#include "KeptReads.h"

#include "FbOneCall.h"
#include "Formatting.h"
#include "FormatSettings.h"
#include "MyDBIniFile.h"
#include "UibHelpers.h"
#include "zvVariants.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// The order is binding: passes() and GetFixedDiscounts read the row by position, from 0 for
// first_date through 7 for discount to 17 for disabled_with_marks. A new column belongs at the
// end.
const QString RuleColumns = QStringLiteral(
    "first_date,last_date,first_shelf_life,last_shelf_life,first_date_in,last_date_in,id_doc_reasons_in,discount,"
    "discount_summary,id_doc_reasons,section,time_start,time_end,dr_dsc_off,barcode,disabled_in_cashform,id_doc_reasons_out,"
    "disabled_with_marks");
// The same columns in the same order as RuleColumns, for the queries that join the groups; both
// feed the same row positions.
const QString RuleColumnsA = QStringLiteral(
    "a.first_date,a.last_date,a.first_shelf_life,a.last_shelf_life,a.first_date_in,a.last_date_in,a.id_doc_reasons_in ,"
    "a.discount,a.discount_summary,a.id_doc_reasons,a.section,a.time_start,a.time_end,a.dr_dsc_off,barcode,"
    "disabled_in_cashform,id_doc_reasons_out,disabled_with_marks");
// The goods' groups with their parent groups (the procedure's output, which holds both).
const QString GoodsGroups = QStringLiteral(
    "with GR(ID_goods_groups) as  ( select p.id_goods_groups from goods_groups_ref ggr  left join "
    "get_goods_groups_with_parent(ggr.id_goods_groups) p on 1=1  where ggr.id_goods=:id_goods) ");
// The numbers are positions in the column list, first_date to id_doc_reasons_in. When several
// rules of one set pass, this order decides which of them wins.
const QString RuleOrder = QStringLiteral(" order by 1,2,3,4,5,6,7");

// A date column or argument as a day number; 0 when not set.
qint64 day(const Variant &v) { return qint64(std::floor(AsDateTime(v, 0))); }
// Dropping the time makes a last date count to the end of its day: 45000.75 becomes 45000.
qint64 day(DateTime d) { return qint64(std::floor(d)); }
// A time of day in milliseconds; 0 when not set.
qint64 msOfDay(DateTime t)
{
    const double frac = t - std::floor(t);
    // Rounding can reach 86400000 just before midnight; the remainder turns that into 0, so the
    // result stays below a full day. Noon, 0.5, gives 43200000.
    return qint64(std::llround(frac * 86400000.0)) % 86400000;
}

struct RuleArgs
{
    // The dates are day numbers, now is milliseconds of the day; 0 in shelfLife or dateIn means
    // the date is not known.
    qint64 today, shelfLife, dateIn, now, reasonIn, reasonOut;
    QString barcode;
    bool cashForm, marking;
};

bool passes(const std::vector<Variant> &r, const RuleArgs &a)
{
    const qint64 firstDate = day(r[0]), lastDate = day(r[1]);
    if ((firstDate != 0 && firstDate > a.today) || (lastDate != 0 && lastDate < a.today))
        return false;
    const qint64 firstShelf = day(r[2]), lastShelf = day(r[3]);
    // An unknown shelf life (0) fails a rule with a lower limit, but passes one that has only an
    // upper limit. The goods' date of receipt below is treated the same way.
    if (firstShelf != 0 && firstShelf > a.shelfLife)
        return false;
    if (lastShelf != 0 && a.shelfLife != 0 && a.shelfLife > lastShelf)
        return false;
    const qint64 firstIn = day(r[4]), lastIn = day(r[5]);
    if (firstIn != 0 && firstIn > a.dateIn)
        return false;
    if (lastIn != 0 && a.dateIn != 0 && a.dateIn > lastIn)
        return false;
    const qint64 reasonIn = AsInt64(r[6], 0), reasonOut = AsInt64(r[16], 0);
    // A reason set in the rule needs exactly that reason, so an argument of 0 fails it.
    if ((reasonIn != 0 && reasonIn != a.reasonIn) || (reasonOut != 0 && reasonOut != a.reasonOut))
        return false;
    const qint64 start = msOfDay(AsDateTime(r[11], 0)), end = msOfDay(AsDateTime(r[12], 0));
    if (start != 0 && end != 0) {
        // Both ends belong to the window, and a start later than the end means it runs over
        // midnight. With 22:00 to 06:00, 23:00 passes, while 12:00 fails, being before the start
        // and after the end.
        if (start <= end ? (a.now < start || a.now > end) : (a.now < start && a.now > end))
            return false;
    } else if (start != 0 && a.now < start) {
        return false;
    } else if (end != 0 && a.now > end) {
        return false;
    }
    const QString barcode = AsString(r[14]);
    if (!barcode.isEmpty() && barcode != a.barcode)
        return false;
    if (AsInteger(r[15], 0) != 0 && a.cashForm)
        return false;
    if (AsInteger(r[17], 0) != 0 && a.marking)
        return false;
    return true;
}

// An item list split at ";" and ",", items trimmed; compared with case.
bool listHas(const QString &list, const QString &id, const QString &code)
{
    static const QRegularExpression sep(QStringLiteral("[;,]"));
    for (const QString &raw : list.split(sep)) {
        const QString item = raw.trimmed();
        // Whole items are compared, so "12" does not match "112". The test for an empty code keeps
        // the empty item in "5;;7" from matching a reason without a code.
        if (item == id || (!code.isEmpty() && item == code))
            return true;
    }
    return false;
}

QString hhmm(DateTime t)
{
    const qint64 ms = msOfDay(t);
    return QString::asprintf("%02d:%02d", int(ms / 3600000), int(ms / 60000 % 60));
}

} // namespace

// Turns a week that starts with Sunday as 1 into one that starts with Monday as 1: Sunday 1 gives
// 6 % 7 + 1 = 7, Monday 2 gives 7 % 7 + 1 = 1.
int TDiscounts::WeekdayFromMonday(DateTime Day) { return (dt::DayOfWeek(Day) + 5) % 7 + 1; }

FixedDiscRec TDiscounts::GetFixedDiscounts(qint64 id_goods, qint64 id_storage, DateTime shelf_life, DateTime DATE_IN,
                                           qint64 id_doc_reasons_in, const QString &Barcode, bool IsCashForm,
                                           qint64 ID_DOC_REASONS_OUT, bool IsMarking)
{
    FixedDiscRec result;
    if (id_goods == 0)
        return result;
    // One reading of the clock serves both the day and the time, so they cannot fall on different
    // sides of midnight.
    const DateTime now = dt::Now();
    // Filled by position, so the values must follow the order of the fields in RuleArgs.
    const RuleArgs args{day(now),         day(shelf_life), day(DATE_IN), msOfDay(now), id_doc_reasons_in,
                        ID_DOC_REASONS_OUT, Barcode,       IsCashForm,   IsMarking};
    struct Set
    {
        bool needsStorage;
        QString sql;
        fb::VarArr params;
    };
    const QString plain = QStringLiteral(" select ") + RuleColumns + QStringLiteral("  from goods_discounts   where ");
    const QString grouped = GoodsGroups + QStringLiteral("select  ") + RuleColumnsA + QStringLiteral(" from goods_discounts a ");
    // The order is the priority: the goods in this storage, the goods in any storage, its groups
    // in this storage, then its groups or all goods in any storage, and last all goods in this
    // storage. A passing rule ends the search, whatever the later sets hold. The values stand in
    // the order in which the names first appear in the text.
    const Set sets[] = {
        {true,
         plain + QStringLiteral("id_goods = :id_goods  and id_goods_groups is null and id_storage = :id_storage") + RuleOrder,
         {id_goods, id_storage}},
        {false, plain + QStringLiteral("id_goods = :id_goods  and id_goods_groups is null and id_storage is null") + RuleOrder,
         {id_goods}},
        {true,
         grouped + QStringLiteral("join gr on a.id_goods_groups = gr.id_goods_groups where id_goods is null and id_storage = :id_storage")
             + RuleOrder,
         {id_goods, id_storage}},
        // Rules of no group, or of one of the goods' groups.
        {false,
         grouped + QStringLiteral("left join gr on a.id_goods_groups = gr.id_goods_groups where id_goods is null and id_storage is null "
                                  "and (a.id_goods_groups is null or gr.id_goods_groups is not null)")
             + RuleOrder,
         {id_goods}},
        {true, plain + QStringLiteral("id_goods is null and id_goods_groups is null and id_storage = :id_storage") + RuleOrder,
         {id_storage}},
    };
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        for (const Set &set : sets) {
            // Without a storage only the second and fourth sets are asked.
            if (set.needsStorage && id_storage == 0)
                continue;
            fb::Statement q(nullptr, tr);
            q.SetSQL(set.sql);
            fb::SetParamValues(q, set.params);
            q.Execute();
            while (!q.Eof() && q.HasRow()) {
                const std::vector<Variant> row = q.Row();
                if (passes(row, args)) {
                    result.IsDiscount = true;
                    result.DiscountValue = AsFloat(row[7], 0);
                    result.DiscountSummaryValue = AsFloat(row[8], 0);
                    result.DOC_REASON = AsInt64(row[9], 0);
                    result.Section = AsInteger(row[10], 0);
                    result.DR_DSC_OFF = AsInteger(row[13], 0) != 0;
                    q.closeCursor();
                    // Leaves the lambda, and with it the remaining sets.
                    return;
                }
                q.Next();
            }
            q.closeCursor();
        }
    });
    return result;
}

// True when all seven days are set alike, so also when none is marked; FixedDiscountsActivatedNow
// then takes every day as active.
bool TDiscounts::FixedDiscountsDaysAll()
{
    const bool first = FIni->FixedDiscountsDays(1);
    for (quint8 d = 2; d <= 7; ++d)
        if (FIni->FixedDiscountsDays(d) != first)
            return false;
    return true;
}

bool TDiscounts::FixedDiscountsActivatedNow()
{
    if (!FIni->CheckFixedDiscounts())
        return false;
    if (FixedDiscountsDaysAll())
        return true;
    return FIni->FixedDiscountsDays(quint8(WeekdayFromMonday(dt::Now())));
}

bool TDiscounts::FixedDiscountsDocReasonActive(qint64 DOC_REASON_OUT)
{
    // Asks only whether some rule names this outgoing reason; its dates and other limits are not
    // looked at.
    return !uib::UIBQueryValueDB(QStringLiteral("select id from goods_discounts where id_doc_reasons_out=:id"), {DOC_REASON_OUT}, FDB)
                .isNullOrEmpty();
}

int TDiscounts::IsSkidki()
{
    const DateTime now = dt::Now();
    // The weekday is that of the current moment, so in a window running over midnight the hours
    // after 00:00 need the new day to be marked.
    if (!FIni->CheckSkidki() || !FIni->SkidkiDays(quint8(WeekdayFromMonday(now))))
        return 0;
    const double t = now - std::floor(now);
    // Times are fractions of a day. Equal bounds mean the whole day; otherwise the bounds
    // themselves are outside. With 22:00 to 06:00 (about 0.917 and 0.25), 0.95 and 0.1 are active
    // and 0.5 is not.
    auto active = [t](double percent, double minTime, double maxTime) {
        if (percent == 0)
            return false;
        if (maxTime == minTime)
            return true;
        if (maxTime > minTime)
            return minTime < t && t < maxTime;
        return t > minTime || t < maxTime;
    };
    // The first discount wins when both are active.
    if (active(FIni->SkidkiProcent(), FIni->SkidkiMinTime(), FIni->SkidkiMaxTime()))
        return 1;
    if (active(FIni->SkidkiProcent1(), FIni->SkidkiMinTime1(), FIni->SkidkiMaxTime1()))
        return 2;
    return 0;
}

QString TDiscounts::SkidkiMessage(int State)
{
    if (State != 1 && State != 2)
        return QString();
    const bool first = State == 1;
    const double percent = first ? FIni->SkidkiProcent() : FIni->SkidkiProcent1();
    const double liveneed = first ? FIni->SkidkiProcentIsLiveneed() : FIni->SkidkiProcent1IsLiveneed();
    QString text = QStringLiteral("В связи с установками программы \r");
    text += first ? QStringLiteral("активизирована почасовая скидка 1 \rc ") : QStringLiteral("активизирована почасовая скидка 2 \rc ");
    text += hhmm(first ? FIni->SkidkiMinTime() : FIni->SkidkiMinTime1()) + QStringLiteral(" до ")
            + hhmm(first ? FIni->SkidkiMaxTime() : FIni->SkidkiMaxTime1());
    text += QStringLiteral("\r") + FloatToStr(percent) + QStringLiteral(" %");
    if (liveneed != 0)
        text += QStringLiteral(" и ") + FloatToStr(liveneed) + QStringLiteral(" % для ЖНВЛС");
    // The names are indexed from 0 while DayOfWeek counts from 1, hence the 1 taken off.
    text += QStringLiteral("\r") + QStringLiteral(" - ") + GetFormatSettings().LongDayNames[size_t(dt::DayOfWeek(dt::Now()) - 1)];
    return text;
}

qint64 TDiscounts::GetDiscountCouponType(qint64 ID_STORAGE, qint64 Doc_Reason, Currency Summary)
{
    // The reason lists of a coupon type may name a reason by its id or by its code, so both are
    // needed.
    const QString code = AsString(uib::UIBQueryValueDB(QStringLiteral("select code from doc_reasons where id = :id"), {Doc_Reason}, FDB));
    const QString id = QString::number(Doc_Reason);
    qint64 found = 0;
    fb::RunOnDatabase(FDB, false, [&](fb::Transaction *tr) {
        fb::Statement q(nullptr, tr);
        // Starts with the highest threshold the sum reaches: for 700, a type from 500 is tried
        // before one from 100, and one from 1000 is not read.
        q.SetSQL(QStringLiteral("select  * from discount_coupon_types where isDisabled <>1       and MIN_SUMMARY<=:SUMMARY       and "
                                "(ID_STORAGE is null or ID_STORAGE = :ID_STORAGE)       and (DATE_START is null or DATE_START<= :DT) "
                                "      and (DATE_END is null or DATE_END>= :DT) order by MIN_SUMMARY DESC"));
        fb::SetParamValues(q, {Summary, ID_STORAGE, Variant::fromDateTime(dt::Date())});
        q.Execute();
        while (!q.Eof() && q.HasRow()) {
            const QString include = AsString(q.Value(QStringLiteral("DOC_REASON_LIST")));
            const QString exclude = AsString(q.Value(QStringLiteral("DOC_REASON_LIST_EXCLUDE")));
            // An empty include list admits every reason; a reason in the exclude list is refused
            // even when the include list has it.
            const bool skip = (!include.trimmed().isEmpty() && !listHas(include, id, code)) || listHas(exclude, id, code);
            if (!skip) {
                found = AsInt64(q.Value(QStringLiteral("ID")), 0);
                break;
            }
            q.Next();
        }
        q.closeCursor();
    });
    return found;
}

TGoodsGiftRec TDiscounts::GetGoodsGifts(qint64 ID_GOODS, qint64 ID_Storage)
{
    TGoodsGiftRec r;
    // A gift set for the storage comes before one for all storages, then the lowest id. Storage 0
    // is passed as null, which equals nothing in SQL, so only gifts for all storages are found. No
    // row leaves r as it was made.
    fb::ReadKept(FDB,
                 QStringLiteral("select first 1 * from goods_gifts where id_goods = :id_goods and (id_storage = :id_storage or "
                                "id_storage is null)       and isdisabled = 0"
                                " and (date_start is null or date_start <= :curr_date) and (date_end is null or date_end >= :curr_date)"
                                " order by id_storage nulls last,id"),
                 {ID_GOODS, ID_Storage == 0 ? Variant::null() : Variant(ID_Storage), Variant::fromDateTime(dt::Date())},
                 [&](fb::Statement &q) {
        if (!q.Eof() && q.HasRow()) {
            auto i64 = [&](const char *name) { return AsInt64(q.Value(QString::fromLatin1(name)), 0); };
            r.ID = i64("ID");
            r.ID_STORAGE = i64("ID_STORAGE");
            r.ID_GOODS = i64("ID_GOODS");
            r.ID_GOODS_GIFT = i64("ID_GOODS_GIFT");
            // A whole quantity is kept without its denominator (null): that is 1, never 0.
            auto dnmr = [&](const char *name) { return i64(name) == 0 ? 1 : int32_t(i64(name)); };
            r.QUANTITY = MakeRational(i64("QUANTITY"), dnmr("QUANTITY_DNMR"));
            r.QUANTITY_GIFT = MakeRational(i64("QUANTITY_GIFT"), dnmr("QUANTITY_GIFT_DNMR"));
            r.MULTIPLE_QNT = i64("MULTIPLE_QNT") == 1;
            r.PRICE = AsCurrency(q.Value(QStringLiteral("PRICE")), Currency());
            r.PERCENT = AsFloat(q.Value(QStringLiteral("PERCENT")), 0);
        }
    });
    return r;
}
