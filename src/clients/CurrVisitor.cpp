/*
 * Gathers what is shown and decided about one client at the desk: contracts in CDS, the day's
 * services in CDSall, and the texts, warnings and actions drawn from them. Open fills both sets
 * for OrgID and has to run first; ClientWarnings, PayRoute and ToggleParticipation give an empty
 * or refusing answer while their set is closed. PayRoute and ToggleParticipation act on the
 * current row, so the position in the sets is part of the state. The status and birthday texts
 * depend on their arguments alone.
 */
#include "CurrVisitor.h"

#include "DM.h"
#include "DBCatalog.h"
#include "Formatting.h"
#include "Visitors.h"
#include "WorkScope.h"
#include "FbOneCall.h"
#include "zvConfirmUnit.h"

#include <cmath>

namespace {

// The inner select computes the sums and counts, and the outer one subtracts them, because an
// alias cannot be used at the level that defines it. Contracts with no last date, or with one from
// today on, are listed. The join to the contract's service lines yields a row for each line, so a
// contract with two lines appears twice. VISITORS_COUNT_FIXED leaves out visits that ended inside
// a sleep period. A Null visitors_count keeps its balance Null, which ActiveGeneral reads as no
// limit.
const char *const kContractsSQL[] = {
    "select X.* ",
    ",coalesce(x.summary,0)-coalesce(x.summary_pay,0) as SUMMARY_BALANCE ",
    ", coalesce(x.quantity_spec,0)-coalesce(x.spec_checked_cnt,0) as SPEC_BALANCE ",
    ",case when x.visitors_count is null then null else x.visitors_count - coalesce(x.visitors_count_fixed,0) end as VISITORS_COUNT_BALANCE",
    "from (",
    "select a.* ",
    ",ct.name as NAME_OUT_ORGS_CONTRACT_TYPES",
    ",ct.isCommon",
    ",(select name from orgs where id = a.id_manager) as NAME_MANAGER",
    ",(select name from orgs where id = a.id_storage) as NAME_STORAGE",
    ",d.result_days_sleep as DAYS_SLEEP",
    ",d.result_count_sleep as COUNT_SLEEP",
    ", (select first 1 extract(day from date_start) ||'.'||extract(month from date_start)||'.'||extract(year from date_start)||",
    "  '-' || extract(day from dateadd(days day to date_start)) ||'.'|| extract(month from dateadd(days day to date_start)) ||'.'|| "
    "extract(year from dateadd(days day to date_start))",
    "  from out_orgs_contracts_sleep",
    "  where id_out_orgs_contracts = a.id",
    "  and current_date between date_start and dateadd(days day to date_start) ) as SLEEPING_TAG",
    ",d.result_last_dt as LAST_DT",
    ",datediff(day from current_date to result_last_dt) as LAST_DT_DAYS",
    ", (select sum(summary) from in_payment_joins where id_out_orgs_contracts = a.id ) as SUMMARY_PAY ",
    "@SPEC",
    ",(select name from service_Jobs where id = c.id_service_jobs) as NAME_SERVICE_JOBS",
    ", (select count(*) from service_job_journal_cl where id_out_orgs_spec_sj=c.id) as SPEC_CHECKED_CNT",
    ",(select count(*) from visitors v where v.id_orgs = a.id_orgs and v.dt_end >= a.date_start and v.dt_end<d.result_last_dt",
    "  and not exists (select id from out_orgs_contracts_sleep v1 where v1.id_out_orgs_contracts = a.id and v.dt_end >= v1.date_start "
    "and v.dt_end < dateadd(v1.days day to v1.date_start))",
    " ) as VISITORS_COUNT_FIXED",
    " from out_orgs_contracts a ",
    " left join out_orgs_contract_types ct on a.id_out_orgs_contract_types=ct.id ",
    " left join orgs b on a.id_orgs = b.id",
    " left join out_orgs_spec_sj c on a.id = c.id_out_orgs_contracts",
    " left join get_out_orgs_contracts_last_dt(a.id,true,a.date_start,a.date_end,a.days_end) d on 1=1",
    " where a.id_orgs=:ID",
    " and (d.result_last_dt is null or  d.result_last_dt >= current_date)",
    ") X",
    " order by x.date_doc desc,x.number_doc desc",
};

// The client is tested in the join and not in the where part, so services the client does not take
// part in stay listed with a Null ID_SJJC. That Null is what CHECK_THIS, PayRoute and
// ToggleParticipation go by. The payments subquery is repeated in the balance because its alias is
// not available at the same level.
const char *const kJobsSQL[] = {
    " select iif(sjjc.id is not null,1,0) as CHECK_THIS",
    ",sjj.*",
    "@SJ",
    ",(select name from orgs where id = sjj.id_performer) as NAME_PERFORMER",
    ",(select name from orgs where id = sjj.id_storage) as NAME_STORAGE",
    ",(select name from service_job_types where id = sj.id_service_job_types) as NAME_TYPE",
    ",(select nullif(count(*),0) from service_job_journal_cl where id_service_job_journal = sjj.id) as REAL_CLIENTS_COUNT",
    ",(select sum(SUMMARY) from service_job_journal_cl where id_service_job_journal = sjj.id) as REAL_SUMMARY_ALL",
    ",sjjc.ID as ID_SJJC",
    ",sjjc.pay_deadline as PAY_DEADLINE",
    ",sjjc.summary as SUMMARY_THIS",
    ",(select sum(summary) from in_payment_joins where sjjc.id=id_service_job_journal_cl) as SUMMARY_PAY ",
    ",coalesce(sjjc.summary,0)-coalesce((select sum(summary) from in_payment_joins where sjjc.id=id_service_job_journal_cl),0) as SUMMARY_BALANCE ",
    " from service_job_journal SJJ",
    " left join service_jobs SJ on sjj.id_service_jobs=sj.id",
    " left join  service_job_journal_cl SJJC on SJJC.id_service_job_journal=SJJ.ID and sjjc.id_orgs=:id_org",
    " where sjj.date_doc=:date_doc",
    " and sjj.cancelled_dt is null",
    " order by sjj.time_start",
};

// Swaps the line that equals marker for the generated columns and puts the comma before them. The
// marker has to be a whole line of its own, as a marker inside a longer line is not found. The
// line break after each piece keeps neighbouring words apart.
QString ComposeSQL(const char *const *lines, size_t n, const QString &marker, const QString &columns)
{
    QString sql;
    for (size_t i = 0; i < n; ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        sql += (line == marker ? QLatin1Char(',') + columns : line) + QLatin1Char('\n');
    }
    return sql;
}

// A missing or Null field counts as 0, so the callers' "> 0" tests fail on it without a check of
// their own.
double CvNum(const MemDataSet &r, const char *name)
{
    const Field *f = r.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// A column the set does not have counts as Null, so the rules below also work on rows with fewer
// columns.
bool CvNull(const MemDataSet &r, const char *name)
{
    const Field *f = r.FindField(QString::fromLatin1(name));
    return !f || f->IsNull();
}

// The birthday in the year of Today (29 February on 28 February in other years).
DateTime BirthdayThisYear(DateTime Birthday, DateTime Today)
{
    int by, bm, bd, ty, tm, td;
    dt::DecodeDate(Birthday, by, bm, bd);
    dt::DecodeDate(Today, ty, tm, td);
    // In a year without 29 February the day is moved first, because EncodeDate would otherwise be
    // given a date that does not exist.
    if (bm == 2 && bd == 29 && !dt::IsLeapYear(ty))
        bd = 28;
    return dt::EncodeDate(ty, bm, bd);
}

} // namespace

QString TCurrVisitor::StatusText(DateTime Start, DateTime Now)
{
    // A zero start means that no visit is running, so the text offers a new one with the current
    // time. The \r characters split the caption into lines.
    if (Start == 0)
        return QStringLiteral("Новый\rпосетитель:\r") + FormatDateTime(QStringLiteral("hh:nn"), Now) + QLatin1Char('\r');
    // The small addition keeps a start such as 10:15, stored a hair too low as a binary fraction,
    // from dropping to 10:14.
    const DateTime s = std::floor(Start * 1440.0 + 1e-6) / 1440.0; // whole minutes
    // Counted from the whole minute: a start at 10:15:40 and now 11:20:00 give 3900 seconds, 65
    // minutes. A start later than Now gives a negative number, which is raised to 0 before
    // formatting.
    const qint64 n = std::llround((Now - s) * 86400.0);
    // Measured from today's midnight back to the start. Two days ago at 10:00 is 1.58 days and
    // shows the date; yesterday at 10:00 is 0.58 and shows the time alone.
    const bool withDate = dt::DateOf(Now) - s >= 1.0;
    const QString f = withDate ? QStringLiteral("dd/mm/yy hh:nn:ss") : QStringLiteral("hh:nn:ss");
    // Under a minute has no day, hour or minute part: the dialog says so instead of ending in "=".
    QString elapsed = TVisitors::ElapsedText(std::max<qint64>(0, n));
    if (elapsed.trimmed().isEmpty())
        elapsed = QStringLiteral("менее 1 м");
    return QStringLiteral("Завершение\rпосещения:\rc ") + FormatDateTime(f, s) + QStringLiteral("\r= ") + elapsed + QLatin1Char('\r');
}

// Returns an empty text and leaves Color untouched when there is nothing to announce, so the
// caller should set its default colour beforehand. Color may be null.
QString TCurrVisitor::BirthdayText(DateTime Birthday, DateTime Today, QColor *Color)
{
    if (Birthday == 0)
        return QString();
    // Today is cut to a date, so the comparisons below work in whole days whatever the hour.
    const DateTime t = dt::DateOf(Today);
    const DateTime b = BirthdayThisYear(Birthday, t);
    auto paint = [&](QColor c) {
        if (Color)
            *Color = c;
    };
    if (b == t) {
        paint(Qt::red);
        return QStringLiteral("День рождения!\rСегодня!\r");
    }
    // Three days either way are included. For a birthday on 10 May this branch covers 11 to 13 May
    // and the next one 7 to 9 May; on 6 and 14 May nothing is shown.
    if (b < t && t - b <= 3) {
        paint(QColor(128, 0, 128));
        return QStringLiteral("День рождения\rбыл: ") + DateToStr(b) + QLatin1Char('\r');
    }
    if (b > t && b - t <= 3) {
        paint(QColor(128, 0, 0));
        return QStringLiteral("День рождения\rскоро: ") + DateToStr(b) + QLatin1Char('\r');
    }
    return QString();
}

void TCurrVisitor::Open(DateTime Today)
{
    // The SPEC suffix gives the service line's columns names of their own, such as PRICE_SPEC,
    // beside those of the contract.
    const QString contracts = ComposeSQL(kContractsSQL, std::size(kContractsSQL), QStringLiteral("@SPEC"),
                                         DM()->Catalog().GetFieldsSQL(QStringLiteral("OUT_ORGS_SPEC_SJ"), QStringLiteral("c"), QStringLiteral("SPEC"), true));
    const QString jobs = ComposeSQL(kJobsSQL, std::size(kJobsSQL), QStringLiteral("@SJ"),
                                    DM()->Catalog().GetFieldsSQL(QStringLiteral("SERVICE_JOBS"), QStringLiteral("SJ"), QStringLiteral("SJ"), true));
    DM()->ReadQuery(&CDS, contracts, {Variant(OrgID)});
    // The values follow the first appearance of the names in the text: :id_org in the join, then
    // :date_doc in the where part. The date loses its time to match whole days.
    DM()->ReadQuery(&CDSall, jobs, {Variant(OrgID), Variant::fromDateTime(dt::DateOf(Today))});
    // One list of names serves both sets; FindField passes over the columns a set does not have.
    for (MemDataSet *ds : {&CDS, &CDSall}) {
        for (const char *money : {"SUMMARY", "SUMMARY_BALANCE", "SUMMARY_PAY", "PRICE_SPEC", "REAL_SUMMARY_ALL", "SUMMARY_THIS", "PRICE_SJ"})
            if (Field *f = ds->FindField(QString::fromLatin1(money)))
                f->DisplayFormat = QStringLiteral(",0.00;; ;");
        for (const char *time : {"TIME_START", "TIME_END"})
            if (Field *f = ds->FindField(QString::fromLatin1(time)))
                f->DisplayFormat = QStringLiteral("hh:nn");
        for (const char *mark : {"ISCOMMON", "IS_PERSONAL_SJ"})
            if (Field *f = ds->FindField(QString::fromLatin1(mark)))
                f->DisplayFormat = QStringLiteral("V;; ;");
        // Both sets start on their first row, which is the row PayRoute and ToggleParticipation
        // use until another is chosen.
        ds->First();
    }
    if (Field *f = CDSall.FindField(QStringLiteral("CHECK_THIS")))
        f->DisplayFormat = QStringLiteral("+;; ;");
}

// A contract is greyed while it sleeps or once its last day has passed. The last day itself still
// counts as valid, because the comparison is with the start of Today.
bool TCurrVisitor::ContractGreyed(const MemDataSet &Row, DateTime Today)
{
    // SLEEPING_TAG holds the text of the sleep period that covers the current date and is Null
    // outside one, so its presence is the whole test.
    if (!CvNull(Row, "SLEEPING_TAG"))
        return true;
    return !CvNull(Row, "LAST_DT") && Row.FieldByName(QStringLiteral("LAST_DT"))->AsDateTime() < dt::DateOf(Today);
}

// Tells whether a general contract admits the client at this moment: not greyed, within its hours
// and with visits left.
bool TCurrVisitor::ActiveGeneral(const MemDataSet &Row, DateTime Now)
{
    if (CvNum(Row, "ISCOMMON") != 1 || ContractGreyed(Row, Now))
        return false;
    const double time = dt::TimeOf(Now);
    // Only the time of day is compared. With a start of 09:00 the contract is inactive at 08:59
    // and active from 09:00 on; a Null start or end sets no limit on its side.
    if (!CvNull(Row, "TIME_START") && time < dt::TimeOf(Row.FieldByName(QStringLiteral("TIME_START"))->AsDateTime()))
        return false;
    if (!CvNull(Row, "TIME_END") && time > dt::TimeOf(Row.FieldByName(QStringLiteral("TIME_END"))->AsDateTime()))
        return false;
    // Null means the contract does not limit visits, while 0 means they are used up. The Null
    // check is needed because CvNum would turn Null into 0.
    return CvNull(Row, "VISITORS_COUNT_BALANCE") || CvNum(Row, "VISITORS_COUNT_BALANCE") > 0;
}

// Returns the warnings in a fixed order: overdue payment, debt, no active general contract. The
// settings decide for each whether it appears as a hint, a dialog, both or not at all.
std::vector<TCurrVisitor::TWarning> TCurrVisitor::ClientWarnings(const QString &Name, DateTime Now)
{
    std::vector<TWarning> out;
    if (!CDS.Active() || OrgID == 0)
        return out;
    TMyDBIniFile *ini = DM()->Ini();
    MemDataSet rows;
    // The checks walk through a clone with its own position, so the row selected in CDS, which
    // PayRoute depends on, stays current.
    rows.CloneCursor(CDS);
    // One finding can add two entries, one for the hint and one for the dialog; the first member
    // tells them apart.
    auto add = [&](bool hint, bool dialog, const QString &text) {
        if (hint)
            out.push_back({false, QStringLiteral("Клиент ") + Name + text});
        if (dialog)
            out.push_back({true, QStringLiteral("Внимание! Клиент ") + Name + text});
    };
    const DateTime today = dt::DateOf(Now);
    // The rows are walked only if at least one of the two settings is on. The deadline day itself
    // already counts as overdue. The "> 0" test on PAY_DEADLINE screens out a missing or Null
    // deadline before it is read as a date.
    if (ini->CurrentVisiterPayDeadlineHint() || ini->CurrentVisiterPayDeadlineDialog())
        for (rows.First(); !rows.Eof(); rows.Next())
            if (CvNum(rows, "SUMMARY_BALANCE") > 0 && CvNum(rows, "PAY_DEADLINE") > 0
                && today >= rows.FieldByName(QStringLiteral("PAY_DEADLINE"))->AsDateTime()) {
                add(ini->CurrentVisiterPayDeadlineHint(), ini->CurrentVisiterPayDeadlineDialog(),
                    QStringLiteral(" имеет ПРОСРОЧЕННУЮ задолженность по оплате!"));
                // One contract is enough: the text speaks of the client, so further overdue
                // contracts add nothing.
                break;
            }
    // Independent of the check above, so a client with an overdue payment can get both warnings.
    if (ini->CurrentVisiterBalanceHint() || ini->CurrentVisiterBalanceDialog())
        for (rows.First(); !rows.Eof(); rows.Next())
            if (CvNum(rows, "SUMMARY_BALANCE") > 0) {
                add(ini->CurrentVisiterBalanceHint(), ini->CurrentVisiterBalanceDialog(), QStringLiteral(" имеет задолженность по оплате!"));
                break;
            }
    if (ini->CurrentVisiterNoContractsHint() || ini->CurrentVisiterNoContractsDialog()) {
        bool any = false;
        // Stops at the first active contract. With no contracts at all the loop does not run, any
        // stays false and the warning is given.
        for (rows.First(); !rows.Eof() && !any; rows.Next())
            any = ActiveGeneral(rows, Now);
        if (!any)
            add(ini->CurrentVisiterNoContractsHint(), ini->CurrentVisiterNoContractsDialog(),
                QStringLiteral(" не имеет активных договоров общего типа"));
    }
    return out;
}

// Finds what a payment from the given grid would be booked to: 0 is the contracts, 1 the day's
// services. The result carries either a Refusal text or a target ID with the amount due. The
// checks go from closed to empty to the row's own state, so a row is not read before one is known
// to exist.
TCurrVisitor::TPayRoute TCurrVisitor::PayRoute(int Grid) const
{
    TPayRoute r;
    // Compares in Currency rather than floating point. A missing or Null balance counts as zero,
    // so it is refused just like a paid or overpaid one.
    auto balance = [](const MemDataSet &ds) {
        const Field *f = ds.FindField(QStringLiteral("SUMMARY_BALANCE"));
        return f && !f->IsNull() ? f->Value().toCurrency() : Currency();
    };
    if (Grid == 0) {
        if (!CDS.Active())
            r.Refusal = QStringLiteral("Необходимо открыть данные");
        else if (CDS.IsEmpty())
            r.Refusal = QStringLiteral("Нет в наличии договоров для оплаты");
        else if (!(balance(CDS) > Currency()))
            r.Refusal = QStringLiteral("Нет задолженности по выбранному договору");
        else
            r = {2, CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), balance(CDS), QString()};
    } else if (Grid == 1) {
        // The payment goes to the client's participation and not to the service, so this ID is the
        // target. It is looked up only in an open set.
        const Field *sjjc = CDSall.Active() ? CDSall.FindField(QStringLiteral("ID_SJJC")) : nullptr;
        if (!CDSall.Active())
            r.Refusal = QStringLiteral("Необходимо открыть данные");
        else if (CDSall.IsEmpty())
            r.Refusal = QStringLiteral("Нет в наличии услуг для оплаты");
        else if (!sjjc || sjjc->IsNull())
            r.Refusal = QStringLiteral("Клиент не участвует в данной услуге");
        else if (!(balance(CDSall) > Currency()))
            r.Refusal = QStringLiteral("Нет задолженности по выбранной услуге");
        else
            r = {3, sjjc->AsLargeInt(), balance(CDSall), QString()};
    } else {
        r.Refusal = QStringLiteral("Выберите договор в списке договоров, либо услугу в списке доступных услуг");
    }
    return r;
}

// Joins the client to the current service or, after a question, takes the client out. True means
// the change was committed. CDSall is not reread here, so the caller should open it again: until
// then ID_SJJC keeps its old value, and a second call after joining would insert once more.
bool TCurrVisitor::ToggleParticipation()
{
    if (!CDSall.Active() || CDSall.IsEmpty() || OrgID == 0)
        return false;
    const Field *sjjc = CDSall.FieldByName(QStringLiteral("ID_SJJC"));
    fb::WorkScope scope(DM()->GetDB(), true);
    if (sjjc->IsNull()) {
        fb::QueryValue(scope.transaction(), QStringLiteral("insert into service_job_journal_cl (id_service_job_journal,id_orgs) values  (:id1,:id2)"),
                       {Variant(CDSall.FieldByName(QStringLiteral("ID"))->AsLargeInt()), Variant(OrgID)});
    } else {
        // Any answer but 1 leaves before a statement has run, so nothing changes and the caller
        // gets false.
        if (GetConfirm(QStringLiteral("Отцепить участника от этой услуги?")) != 1)
            return false;
        // Deletes by the ID of the participation, which leaves the service's other clients in
        // place.
        fb::QueryValue(scope.transaction(), QStringLiteral("delete from service_job_journal_cl where id=:id"), {Variant(sjjc->AsLargeInt())});
    }
    scope.Commit();
    return true;
}
