/*
 * Holds the logic of two editors, one for a service job and one for a participant of a job, apart
 * from their windows. Each is filled by New or Load, changed by the choice methods and written by
 * Save, which inserts when ID is 0 and updates otherwise. A new job can carry its first
 * participant, and both are then stored in one transaction. Check is a separate step that Save
 * does not call, so the caller has to run it first. Values travel to and from SQL by position,
 * which ties the statements to the arrays built and read here.
 */
#include "ServiceJobEditors.h"

#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "WorkScope.h"

#include <cmath>

namespace {

// Load reads these columns by index. The ID stands last so that it can show whether a row was
// found.
const QString kJobReadSQL = QStringLiteral(
    "select id_service_jobs, id_service_job_tmpl, id_performer, info, date_doc, time_start, time_end, id_storage, clients_count,"
    " fixed_clients_count, id from service_job_journal where id = :id");
// The ten placeholders follow the order of the array in Save; a column added here needs a value at
// the same place there.
const QString kJobInsertSQL = QStringLiteral(
    "insert into service_job_journal (id_service_jobs,id_service_job_tmpl,id_performer,info,date_doc,time_start,time_end,id_storage,"
    "clients_count,fixed_clients_count) values  (:id_service_jobs,:id_service_job_tmpl,:id_performer,:info,:date_doc,:time_start,"
    ":time_end, :id_storage,:clients_count,:fixed_clients_count) returning(ID)");
// The same ten values in the same order as the insert, with the ID as an eleventh at the end.
const QString kJobUpdateSQL = QStringLiteral(
    "update service_job_journal set id_service_jobs = :id_service_jobs,id_service_job_tmpl=:id_service_job_tmpl,"
    "id_performer=:id_performer,info=:info,date_doc=:date_doc,time_start=:time_start,time_end=:time_end,"
    "id_storage=:id_storage,clients_count=:clients_count,fixed_clients_count=:fixed_clients_count where id = :id");
// Placeholder order is that of ClientParams, which also serves the update below with the ID
// appended.
const QString kClientInsertSQL = QStringLiteral(
    "insert into service_job_journal_cl (id_service_job_journal,id_orgs,info,summary,time_start,time_end,id_out_orgs_contracts,"
    "id_out_orgs_spec_sj,pay_deadline) values  (:id_service_job_journal,:id_orgs,:info,:summary,:time_start,:time_end,"
    ":id_out_orgs_contracts,:id_out_orgs_spec_sj,:pay_deadline) returning(ID)");
const QString kClientUpdateSQL = QStringLiteral(
    "update service_job_journal_cl set id_service_job_journal = :id_service_job_journal,id_orgs = :id_orgs,info= :info,"
    "summary = :summary ,time_start = :time_start,time_end = :time_end,id_out_orgs_contracts= :id_out_orgs_contracts,"
    "id_out_orgs_spec_sj=:id_out_orgs_spec_sj ,pay_deadline = :pay_deadline where id = :id");
const QString kClientReadSQL = QStringLiteral(
    "select a.id_service_job_journal, a.id_orgs, a.time_start, a.time_end, a.summary, a.info, a.id_out_orgs_contracts,"
    " a.id_out_orgs_spec_sj, a.pay_deadline,(select date_doc from service_job_journal where id = a.id_service_job_journal) as date_doc"
    " from service_job_journal_cl a where id = :id");
const QString kTmplClientSQL = QStringLiteral("select id_orgs from service_job_tmpl where id=:id");
const QString kTmplSQL = QStringLiteral("select id_performer, time_start, time_end, duration, id_orgs from service_job_tmpl where id=:id");
const QString kServiceSQL = QStringLiteral("select id_performer, price from service_jobs where id=:id");
const QString kJobDateSQL = QStringLiteral("select date_doc from service_job_journal where id = :id");
// Leaves out the row being edited. The parameters go in the order job, own ID, client.
const QString kDupSQL = QStringLiteral(
    "select id from service_job_journal_cl where id_service_job_journal=:id_parent and id<>:id and id_orgs = :id_orgs");
const QString kDupNewSQL =
    QStringLiteral("select id from service_job_journal_cl where id_service_job_journal=:id_parent and id_orgs = :id_orgs");
const QString kContractTextSQL = QStringLiteral(
    "select coalesce(number_doc,'') || ' от ' || coalesce(date_doc,'') ||  iif(date_start is not null and date_start is not distinct "
    "from date_doc,' (старт: ' || date_start || ')','') from out_orgs_contracts where id = :id");
const QString kSpecNameSQL =
    QStringLiteral("select b.name from out_orgs_spec_sj a join service_jobs b on a.id_service_jobs=b.id where a.id = :id");
const QString kSpecPriceSQL = QStringLiteral("select price from out_orgs_spec_sj where id = :id");

// Zero means "nothing chosen" in the editors and becomes Null in the database; SjId turns it back
// when reading.
Variant SjIdOrNull(qint64 id) { return id != 0 ? Variant(id) : Variant::null(); }
Variant SjTextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// A separate flag is needed because midnight is 0 as a time of day, so the value alone cannot tell
// 00:00 from no time.
Variant SjTime(bool has, DateTime t) { return has ? Variant::fromDateTime(dt::TimeOf(t)) : Variant::null(); }
// Dates need no flag: 0 itself means unset and is written as Null.
Variant SjDate(DateTime d) { return d != 0 ? Variant::fromDateTime(dt::DateOf(d)) : Variant::null(); }
// An unset count becomes Null, while a count of 0 is stored as 0.
Variant SjCount(const std::optional<int> &c) { return c ? Variant(qint64(*c)) : Variant::null(); }
qint64 SjId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

Variant SjValue(const QString &sql, qint64 id)
{
    return fb::QueryValueDB(DMDB(), sql, {Variant(id)}, true);
}

// Being noreturn, it ends Load before any field of the editor has been changed.
[[noreturn]] void NotFound(qint64 id)
{
    throw Exception(QStringLiteral("Не могу найти редактируемую запись (") + QString::number(id) + QLatin1Char(')'));
}

// The answer -1 means no default deadline, also when there is no data module or no settings. Zero
// is a real value: payment is due on the day itself.
int DefaultPayDays() { return DM() && DMIni() ? DMIni()->ServiceJobsDefaultDaysPayDeadline() : -1; }

// The deadline is a parameter of its own because the job editor works out a default for it, while
// the participant editor passes the stored value as it is.
fb::VarArr ClientParams(qint64 jobID, const TServiceJobClientValues &c, DateTime deadline)
{
    return {Variant(jobID),
            SjIdOrNull(c.OrgID),
            SjTextOrNull(c.Info),
            c.Summary ? Variant(*c.Summary) : Variant::null(),
            SjTime(c.HasStart, c.Start),
            SjTime(c.HasEnd, c.End),
            SjIdOrNull(c.ContractID),
            SjIdOrNull(c.SpecSJID),
            SjDate(deadline)};
}

// Keeps only the time of day and sets the flag from Null, the reverse of SjTime. An absent time
// gets 0 with its flag false.
void ReadTimes(const Variant &start, const Variant &end, bool &hasStart, DateTime &s, bool &hasEnd, DateTime &e)
{
    hasStart = !start.isNullOrEmpty();
    s = hasStart ? dt::TimeOf(start.toDateTime()) : 0;
    hasEnd = !end.isNullOrEmpty();
    e = hasEnd ? dt::TimeOf(end.toDateTime()) : 0;
}

} // namespace

// ---- the job editor

DateTime TServiceJobEditor::EndOf(DateTime Start, int Minutes)
{
    // Works in whole minutes of the day and wraps past midnight: 23:30 is 1410, plus 90 gives
    // 1500, and the remainder 60 is 01:00. Rounding matters because a time held as a fraction of a
    // day may lie just below its minute, and cutting it would lose that minute.
    const int m = (int(std::lround(dt::TimeOf(Start) * 1440.0)) + Minutes) % 1440;
    return m / 1440.0;
}

// The counterpart of EndOf: an end earlier than the start is taken as the next day, so 23:30 to
// 01:00 is 1500 - 1410 = 90. Equal times give 0, not a full day.
int TServiceJobEditor::MinutesBetween(DateTime Start, DateTime End)
{
    const int s = int(std::lround(dt::TimeOf(Start) * 1440.0));
    int e = int(std::lround(dt::TimeOf(End) * 1440.0));
    if (e < s)
        e += 1440;
    return e - s;
}

// Reads the job alone. Participants are not loaded, and Save does not write Client for a job that
// already has an ID.
void TServiceJobEditor::Load(qint64 AID)
{
    fb::WorkScope scope(DMDB(), false);
    const fb::VarArr row = fb::QueryValues(scope.transaction(), kJobReadSQL, {Variant(AID)});
    // The size is tested before the index, so a short answer is not read past its end.
    if (row.size() < 11 || row[10].isNullOrEmpty())
        NotFound(AID);
    ID = AID;
    Job = {};
    Job.ServiceJobID = SjId(row[0]);
    Job.TmplID = SjId(row[1]);
    Job.PerformerID = SjId(row[2]);
    Job.Info = row[3].isNullOrEmpty() ? QString() : row[3].toString();
    Job.DateDoc = row[4].isNullOrEmpty() ? 0 : row[4].toDateTime();
    ReadTimes(row[5], row[6], Job.HasStart, Job.Start, Job.HasEnd, Job.End);
    Job.StorageID = SjId(row[7]);
    // A Null count stays as the reset of Job left it, so it remains distinct from 0.
    if (!row[8].isNullOrEmpty())
        Job.ClientsCount = int(row[8].toInt64());
    if (!row[9].isNullOrEmpty())
        Job.FixedClientsCount = int(row[9].toInt64());
}

// Starts an unsaved job. The contract and its service row are taken over as given, without a check
// that they belong to the client.
void TServiceJobEditor::New(DateTime Today, qint64 ServiceJobID, qint64 ClientID, qint64 ContractID, qint64 SpecSJID, qint64 PerformerID)
{
    ID = 0;
    Job = {};
    Client = {};
    Job.DateDoc = dt::DateOf(Today);
    Client.ContractID = ContractID;
    Client.SpecSJID = SpecSJID;
    if (ServiceJobID != 0)
        ServiceChosen(ServiceJobID);
    // Comes after ServiceChosen, which may set the service's own performer; the one passed in has
    // to win.
    if (PerformerID != 0)
        Job.PerformerID = PerformerID;
    Client.OrgID = ClientID;
}

void TServiceJobEditor::ServiceChosen(qint64 ServiceJobID)
{
    Job.ServiceJobID = ServiceJobID;
    // Cleared before anything is read, so the former service's price does not remain when the new
    // one has no price or none is chosen.
    Client.Summary.reset();
    if (ServiceJobID == 0)
        return;
    fb::WorkScope scope(DMDB(), false);
    const fb::VarArr row = fb::QueryValues(scope.transaction(), kServiceSQL, {Variant(ServiceJobID)});
    if (row.size() < 2)
        return;
    // A service without a performer leaves the one already chosen in place.
    if (SjId(row[0]) != 0)
        Job.PerformerID = SjId(row[0]);
    // A zero price counts as no price: the sum stays unset and is saved as Null.
    if (!row[1].isNullOrEmpty() && row[1].toCurrency() != Currency())
        Client.Summary = row[1].toCurrency();
}

// Fills a new job from a template. Duration is written only when the template supplies an end or a
// length; otherwise the caller's value stays.
void TServiceJobEditor::TemplateChosen(qint64 TmplID, int &Duration)
{
    Job.TmplID = TmplID;
    // For a job already stored only the link to the template changes; its times, performer and
    // client are kept.
    if (ID != 0)
        return;
    // The reset drops the contract, service row, note, times and deadline of the participant,
    // while the sum and the client survive it. This happens for an empty template as well.
    const std::optional<Currency> summary = Client.Summary;
    const qint64 keepClient = Client.OrgID;
    Client = {};
    Client.Summary = summary;
    Client.OrgID = keepClient;
    if (TmplID == 0)
        return;
    fb::WorkScope scope(DMDB(), false);
    const fb::VarArr row = fb::QueryValues(scope.transaction(), kTmplSQL, {Variant(TmplID)});
    if (row.size() < 5)
        return;
    if (!row[0].isNullOrEmpty())
        Job.PerformerID = SjId(row[0]);
    // A start already entered is kept; the template's start fills only an empty one.
    if (!Job.HasStart && !row[1].isNullOrEmpty()) {
        Job.HasStart = true;
        Job.Start = dt::TimeOf(row[1].toDateTime());
    }
    // With an end already set, or none in the template, the end is counted from the template's
    // duration: start 10:00 and 90 minutes give 11:30. Otherwise the template's end is taken and
    // the duration follows from it: start 10:00 and end 10:30 give 30. The start has to be settled
    // before this step, as both ways use it.
    if (Job.HasEnd || row[2].isNullOrEmpty()) {
        if (!row[3].isNullOrEmpty()) {
            Duration = int(row[3].toInt64());
            Job.HasEnd = true;
            Job.End = EndOf(Job.Start, Duration);
        }
    } else {
        Job.HasEnd = true;
        Job.End = dt::TimeOf(row[2].toDateTime());
        Duration = MinutesBetween(Job.Start, Job.End);
    }
    // A client named by the template replaces the one kept above.
    if (SjId(row[4]) != 0)
        Client.OrgID = SjId(row[4]);
}

// A template stays linked only while its own client is the chosen one. Choosing another client, or
// having a template that names none, clears the link.
void TServiceJobEditor::ClientChosen(qint64 OrgID)
{
    Client.OrgID = OrgID;
    if (Job.TmplID != 0 && SjId(SjValue(kTmplClientSQL, Job.TmplID)) != OrgID)
        Job.TmplID = 0;
}

// An empty answer means the job may be saved; otherwise it is the text to show. AutoPayDeadline
// also depends on the date demanded here.
QString TServiceJobEditor::Check() const
{
    if (Job.ServiceJobID == 0)
        return QStringLiteral("Необходимо указать услугу");
    if (Job.DateDoc == 0)
        return QStringLiteral("Необходимо указать дату");
    return QString();
}

// The client chosen in the editor wins, then the template's client; 0 means the job is stored
// without a participant.
qint64 TServiceJobEditor::AutoClientID() const
{
    if (Client.OrgID != 0)
        return Client.OrgID;
    return Job.TmplID != 0 ? SjId(SjValue(kTmplClientSQL, Job.TmplID)) : 0;
}

// A deadline entered by hand wins. Otherwise the default days are added to the job's date: 14 days
// from 1 March give 15 March. The result 0 is written as Null.
DateTime TServiceJobEditor::AutoPayDeadline() const
{
    if (Client.PayDeadline != 0)
        return Client.PayDeadline;
    const int days = DefaultPayDays();
    return days == -1 ? 0 : dt::DateOf(Job.DateDoc) + days;
}

// Returns the job's ID. Client and its deadline are used on the insert path only.
qint64 TServiceJobEditor::Save()
{
    const fb::VarArr job{SjIdOrNull(Job.ServiceJobID), SjIdOrNull(Job.TmplID), SjIdOrNull(Job.PerformerID), SjTextOrNull(Job.Info),
                         SjDate(Job.DateDoc),          SjTime(Job.HasStart, Job.Start), SjTime(Job.HasEnd, Job.End),
                         SjIdOrNull(Job.StorageID),    SjCount(Job.ClientsCount), SjCount(Job.FixedClientsCount)};
    fb::WorkScope scope(DMDB(), true);
    if (ID != 0) {
        fb::VarArr p = job;
        // The ID must be last, where the update statement has its "where".
        p.push_back(Variant(ID));
        fb::QueryValue(scope.transaction(), kJobUpdateSQL, p);
        scope.Commit();
        return ID;
    }
    const qint64 client = AutoClientID();
    // The job goes first because the participant row needs its new ID. Both use the same
    // transaction and are committed together.
    const qint64 newID = fb::QueryValue(scope.transaction(), kJobInsertSQL, job).toInt64();
    if (client != 0) {
        // A copy takes the client found through the template, so the editor's own values do not
        // change by saving.
        TServiceJobClientValues c = Client;
        c.OrgID = client;
        fb::QueryValue(scope.transaction(), kClientInsertSQL, ClientParams(newID, c, AutoPayDeadline()));
    }
    scope.Commit();
    // Set only after the commit, so when an insert or the commit throws, the editor still holds a
    // new job.
    ID = newID;
    return ID;
}

// ---- the participant editor

void TServiceJobClientEditor::Load(qint64 AID)
{
    fb::WorkScope scope(DMDB(), false);
    const fb::VarArr row = fb::QueryValues(scope.transaction(), kClientReadSQL, {Variant(AID)});
    // The link to the job serves as the sign of a found row, so a participant without a job is
    // reported as not found.
    if (row.size() < 10 || row[0].isNullOrEmpty())
        NotFound(AID);
    ID = AID;
    Values = {};
    JobID = SjId(row[0]);
    Values.OrgID = SjId(row[1]);
    ReadTimes(row[2], row[3], Values.HasStart, Values.Start, Values.HasEnd, Values.End);
    if (!row[4].isNullOrEmpty())
        Values.Summary = row[4].toCurrency();
    Values.Info = row[5].isNullOrEmpty() ? QString() : row[5].toString();
    Values.ContractID = SjId(row[6]);
    Values.SpecSJID = SjId(row[7]);
    Values.PayDeadline = row[8].isNullOrEmpty() ? 0 : row[8].toDateTime();
    // The date belongs to the job, not to the participant; it is read along with the row and Save
    // does not write it.
    JobDate = row[9].isNullOrEmpty() ? 0 : row[9].toDateTime();
}

// The price is taken as given, so 0 is stored as a sum of 0 and not as Null. The deadline is
// counted from the Date passed in, while JobDate is read from the stored job.
void TServiceJobClientEditor::New(qint64 AJobID, qint64 ClientID, Currency Price, DateTime Date)
{
    ID = 0;
    JobID = AJobID;
    Values = {};
    Values.Summary = Price;
    Values.OrgID = ClientID;
    const int days = DefaultPayDays();
    if (Date != 0 && days != -1)
        Values.PayDeadline = dt::DateOf(Date) + days;
    const Variant d = SjValue(kJobDateSQL, AJobID);
    JobDate = d.isNullOrEmpty() ? 0 : d.toDateTime();
}

// The contract and its service row were picked for the former client, so they are dropped with
// him; otherwise the participation would stay tied to them.
void TServiceJobClientEditor::ClientChosen(qint64 OrgID)
{
    Values.OrgID = OrgID;
    Values.ContractID = 0;
    Values.SpecSJID = 0;
}

// Allows a client once per job. For a stored row the query excludes its own ID, since saving it
// unchanged would otherwise find itself as the duplicate.
QString TServiceJobClientEditor::Check(const QString &ClientName) const
{
    if (Values.OrgID == 0)
        return QStringLiteral("Необходимо указать участника");
    const Variant dup = ID != 0 ? fb::QueryValueDB(DMDB(), kDupSQL, {Variant(JobID), Variant(ID), Variant(Values.OrgID)}, true)
                                : fb::QueryValueDB(DMDB(), kDupNewSQL, {Variant(JobID), Variant(Values.OrgID)}, true);
    if (!dup.isNullOrEmpty())
        return QStringLiteral("Данный участник ") + ClientName + QStringLiteral(" уже присутствует в списке!") + QLatin1Char('\n')
               + QStringLiteral("Сохранение невозможно.");
    return QString();
}

// The deadline is written as it stands: one that was cleared is stored as Null, with no default
// put in its place.
qint64 TServiceJobClientEditor::Save()
{
    fb::VarArr p = ClientParams(JobID, Values, Values.PayDeadline);
    fb::WorkScope scope(DMDB(), true);
    if (ID != 0) {
        p.push_back(Variant(ID));
        fb::QueryValue(scope.transaction(), kClientUpdateSQL, p);
    } else {
        ID = fb::QueryValue(scope.transaction(), kClientInsertSQL, p).toInt64();
    }
    scope.Commit();
    return ID;
}

QString TServiceJobClientEditor::ContractText(qint64 ContractID)
{
    // Without a contract the text is empty and the database is not asked.
    if (ContractID == 0)
        return QString();
    const Variant v = SjValue(kContractTextSQL, ContractID);
    return v.isNullOrEmpty() ? QString() : v.toString();
}

// Gives the service's name from the contract row, followed by the row's own price in brackets. A
// Null or zero price leaves the name alone.
QString TServiceJobClientEditor::SpecText(qint64 SpecSJID)
{
    if (SpecSJID == 0)
        return QString();
    const Variant name = SjValue(kSpecNameSQL, SpecSJID);
    QString text = name.isNullOrEmpty() ? QString() : name.toString();
    const Variant price = SjValue(kSpecPriceSQL, SpecSJID);
    if (!price.isNullOrEmpty() && price.toCurrency() != Currency())
        text += QStringLiteral(" (стоимость: ") + FormatFloat(QStringLiteral(",0.00;; ;"), price.toCurrency().toDouble()) + QLatin1Char(')');
    return text;
}
