/*
 * Fills the service-job journal from weekly templates. The generator reads the templates once into
 * a map keyed by weekday, then walks the period day by day and inserts a job for each of that
 * day's templates that has none on that date. The interactive routine wraps this run in a wait
 * window and reports the count afterwards. The preset functions only compute period dates for the
 * dialog.
 */
#include "ServiceJobGenerator.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "Formatting.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString kGenTemplatesSQL = QStringLiteral(
    "select a.id,a.name,a.is_personal,a.price,a.price_min,a.max_discount_percent,a.id_performer,a.id_service_job_types ,b.ID as ID1,"
    "b.time_start,b.time_end,b.duration,b.week_day,b.id_performer as id_performer1,b.id_orgs from service_jobs a join service_job_tmpl b"
    " on b.id_service_jobs = a.id where b.auto_journal=1 and a.isdisabled=0 and b.time_start is not null and (b.time_end is not null"
    " or b.duration is not null)");
const QString kGenExistsSQL =
    QStringLiteral("select ID from SERVICE_JOB_JOURNAL where DATE_DOC=:DATE_DOC and ID_SERVICE_JOB_TMPL = :ID_SERVICE_JOB_TMPL");
const QString kGenInsertSQL = QStringLiteral(
    "insert into service_job_journal (ID_SERVICE_JOBS,ID_SERVICE_JOB_TMPL,DATE_DOC,TIME_START,TIME_END,INFO,ID_PERFORMER) values  "
    "(:ID_SERVICE_JOBS,:ID_SERVICE_JOB_TMPL,:DATE_DOC,:TIME_START,:TIME_END,:INFO,:ID_PERFORMER) returning (ID) ");
const QString kGenClientSQL =
    QStringLiteral("insert into service_job_journal_cl (id_service_job_journal,id_orgs) values (:id_service_job_journal,:id_orgs)");

struct TGenTemplate
{
    qint64 ServiceID = 0, TmplID = 0, Performer = 0, Org = 0;
    DateTime Start = 0;
    Variant End;
};

qint64 GenId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

bool TimeIsMidnight(const Variant &v)
{
    // Rounding to whole seconds absorbs floating-point error, and the modulo folds a value that
    // rounds up to 86400 back to midnight. Null counts as midnight too, which sends the caller on
    // to the duration.
    return v.isNullOrEmpty() || std::lround(dt::TimeOf(v.toDateTime()) * 86400.0) % 86400 == 0;
}

// The templates of each day of the week.
std::multimap<int, TGenTemplate> ReadTemplates()
{
    std::multimap<int, TGenTemplate> out;
    MemDataSet rows;
    DMReadQuery(&rows, kGenTemplatesSQL);
    auto at = [&](const char *name) { return rows.FieldByName(QString::fromLatin1(name))->Value(); };
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TGenTemplate t;
        t.ServiceID = GenId(at("ID"));
        t.TmplID = GenId(at("ID1"));
        t.Start = dt::TimeOf(at("TIME_START").toDateTime());
        // An end of 00:00 counts as not given. TimeOf drops the day carried over by the duration:
        // 22:00 plus 180 minutes is 0.9167 + 0.125 = 1.0417, stored as 01:00. Without a duration
        // either, End is Null.
        if (!TimeIsMidnight(at("TIME_END")))
            t.End = Variant::fromDateTime(dt::TimeOf(at("TIME_END").toDateTime()));
        else if (!at("DURATION").isNullOrEmpty())
            t.End = Variant::fromDateTime(dt::TimeOf(t.Start + at("DURATION").toInt64() / 1440.0));
        else
            t.End = Variant::null();
        t.Performer = GenId(at("ID_PERFORMER1")) != 0 ? GenId(at("ID_PERFORMER1")) : GenId(at("ID_PERFORMER"));
        t.Org = GenId(at("ID_ORGS"));
        out.emplace(int(at("WEEK_DAY").toInt64()), t);
    }
    return out;
}

// ISO day of the week: 1 Monday .. 7 Sunday.
int IsoDay(DateTime d) { return (dt::DayOfWeek(d) + 5) % 7 + 1; }

} // namespace

TServiceJobGeneration RunServiceJobGeneration(DateTime DateFrom, DateTime DateTo, TMyWait *Wait)
{
    if (DateFrom == 0 || DateTo == 0)
        throw Exception(QStringLiteral("Необходимо указать даты начала и конца периода"));
    TServiceJobGeneration res;
    // The assignment inside the condition records the stop in the result. Without a wait window it
    // is never reached, so such a run goes through to the end.
    auto stopped = [&] { return Wait && Wait->CheckStop() && (res.Stopped = true); };
    const std::multimap<int, TGenTemplate> templates = ReadTemplates();
    if (stopped())
        return res;
    if (Wait)
        Wait->SetProgressBounds(0, std::max(0, int(dt::DateOf(DateTo) - dt::DateOf(DateFrom))));
    for (DateTime d = dt::DateOf(DateFrom); d <= dt::DateOf(DateTo); d += 1) {
        // IsoDay takes DayOfWeek as 1 for Sunday: 1 gives 6 % 7 + 1 = 7, and Monday's 2 gives 7 %
        // 7 + 1 = 1.
        const auto range = templates.equal_range(IsoDay(d));
        for (auto it = range.first; it != range.second; ++it) {
            const TGenTemplate &t = it->second;
            const Variant date = Variant::fromDateTime(d);
            if (fb::QueryValueDB(DMDB(), kGenExistsSQL, {date, Variant(t.TmplID)}, true).isNullOrEmpty()) {
                // One scope holds the job and its participant, and the commit follows both
                // inserts, so a participant that fails to insert keeps its job from being
                // committed.
                fb::WorkScope scope(DMDB(), true);
                const Variant id = fb::QueryValue(scope.transaction(), kGenInsertSQL,
                                                  {Variant(t.ServiceID), Variant(t.TmplID), date, Variant::fromDateTime(t.Start), t.End,
                                                   Variant(QStringLiteral("+")), t.Performer != 0 ? Variant(t.Performer) : Variant::null()});
                if (t.Org != 0)
                    fb::QueryValue(scope.transaction(), kGenClientSQL, {id, Variant(t.Org)});
                scope.Commit();
                ++res.Added;
                if (Wait)
                    Wait->SetAdvancedText(QStringLiteral("Добавлено: ") + QString::number(res.Added));
            }
            // Tested after the commit, so a stop never separates a job from its participant.
            if (stopped())
                return res;
            if (Wait)
                Wait->IncProgress();
        }
        // Days without templates skip the inner loop; this test lets a stop take effect there as
        // well.
        if (stopped())
            return res;
    }
    return res;
}

void GenerateServiceJobJournal(DateTime DateFrom, DateTime DateTo)
{
    if (DateFrom == 0 || DateTo == 0)
        throw Exception(QStringLiteral("Необходимо указать даты начала и конца периода"));
    const QString period = DateToStr(DateFrom) + QStringLiteral(" ... ") + DateToStr(DateTo);
    // Declared outside the inner block because that block destroys the wait window before the
    // closing hint is created.
    TServiceJobGeneration res;
    {
        TMyWait wait(QStringLiteral("Идет генерация журнала услуг на период: ") + period, nullptr, nullptr, true);
        wait.ShowProgress();
        res = RunServiceJobGeneration(DateFrom, DateTo, &wait);
    }
    if (!res.Stopped)
        CreateHint(QStringLiteral("Генерация журнала услуг на период: ") + period + QStringLiteral(" завершена. Добавлено записей: ")
                   + QString::number(res.Added));
}

QStringList ServiceJobGenerationPresets()
{
    // The position of a name is the Index that ServiceJobGenerationPeriod switches on, so both
    // must change together.
    return {QStringLiteral("Вручную"),
            QStringLiteral("До конца недели"),
            QStringLiteral("До конца следующей недели"),
            QStringLiteral("На следующую неделю"),
            QStringLiteral("До конца текущего месяца"),
            QStringLiteral("До конца следующего месяца"),
            QStringLiteral("На следующий месяц")};
}

void ServiceJobGenerationPeriod(int Index, DateTime Today, DateTime &From, DateTime &To)
{
    const DateTime t = dt::DateOf(Today);
    const int d = IsoDay(t);
    auto firstOfMonth = [&](int months) {
        int y, m, day;
        // Only year and month are kept. For 15 March, months = 1 gives 1 April, and one day less
        // is 31 March, the end of the current month whatever its length.
        dt::DecodeDate(dt::IncMonth(t, months), y, m, day);
        return dt::EncodeDate(y, m, 1);
    };
    switch (Index) {
    // t + 7 - d is this week's Sunday: on Wednesday (d = 3) it lies 4 days ahead, and on Sunday
    // From and To are the same day.
    case 1: From = t; To = t + 7 - d; break;
    case 2: From = t; To = t + 14 - d; break;
    // t + 8 - d is next Monday, 5 days after a Wednesday; the period ends 6 days later on Sunday.
    case 3: From = t + 8 - d; To = t + 14 - d; break;
    case 4: From = t; To = firstOfMonth(1) - 1; break;
    case 5: From = t; To = firstOfMonth(2) - 1; break;
    case 6: From = firstOfMonth(1); To = firstOfMonth(2) - 1; break;
    default: break;
    }
}
