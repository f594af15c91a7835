/*
 * Builds, loads and refreshes the service-job journal and keeps its totals and the current job's
 * participants in step. A single statement builder turns the filter into SQL for both the full
 * load and the one-row refresh, so the two ask for the same columns. After a full load the rows
 * are formatted, summed, ordered and positioned, and only then are the participants read, because
 * they depend on the current row. The static writes change the database alone; the datasets show
 * the change after a later load or refresh.
 */
#include "ServiceJobJournal.h"

#include "DM.h"
#include "DBCatalog.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "JournalRows.h"
#include "WorkScope.h"

namespace {

const QString kSjjCRLF = QStringLiteral("\r\n");

// The computed columns after the service's columns.
const char *const kSjjColumns[] = {
    ",(select name from db_users where id = sjj.id_db_users) as name_db_user",
    ",(select name from orgs where id = sjj.id_performer) as name_performer",
    ",(select name from orgs where id = sjj.id_storage) as name_storage",
    ",(select name from service_job_types where id = sj.id_service_job_types) as name_type",
    ",(select nullif(count(*),0) from service_job_journal_cl where id_service_job_journal = sjj.id) as real_clients_count",
    ",(select sum(SUMMARY) from service_job_journal_cl where id_service_job_journal = sjj.id) as real_summary",
    " from service_job_journal sjj",
    " left join service_jobs sj on sjj.id_service_jobs=sj.id",
    " where 1=1",
};

const QString kOrgText = QStringLiteral(
    " and exists(select sjjc.id from service_job_journal_cl sjjc join orgs on sjjc.id_orgs=orgs.id"
    " where id_service_job_journal=sjj.id and orgs.name containing :name_org)");
const QString kTypeText =
    QStringLiteral(" and exists(select name from service_job_types where id = sj.id_service_job_types  and name containing :name_type)");
const QString kServiceText =
    QStringLiteral(" and exists(select name from service_jobs where id = sjj.id_service_jobs  and name containing :name_service_job)");
const QString kPerformerText =
    QStringLiteral(" and exists(select name from orgs where id = sjj.id_performer  and name containing :name_performer)");

const QString kClientsSQL = QStringLiteral(
    "select a.*,(select name from orgs where id = a.id_orgs) as name_org from service_job_journal_cl a where a.id_service_job_journal = :ID");
const QString kCancelSQL = QStringLiteral("update service_job_journal set cancelled_dt=current_timestamp where id=:id ");
const QString kResumeSQL = QStringLiteral("update service_job_journal set cancelled_dt=null where id=:id ");
const QString kDeleteJobSQL = QStringLiteral("delete from service_job_journal where id = :id");
const QString kDeleteClientSQL = QStringLiteral("delete from service_job_journal_cl where id = :id");
const QString kContractSQL = QStringLiteral("select a.date_doc, a.number_doc, a.comments from out_orgs_contracts a where id = :id");

void SjjWrite(const QString &sql, qint64 id)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    fb::QueryValue(scope.transaction(), sql, {Variant(id)});
    scope.Commit();
}

// A missing column and a Null both count as zero, so callers can add without testing.
Currency FieldMoney(const Field *f) { return f && !f->IsNull() ? f->Value().toCurrency() : Currency(); }

} // namespace

// The index of a name is the value of Order, which AfterLoad and ApplyOrder test.
QStringList TServiceJobJournal::OrderNames() { return {QStringLiteral("Дата/Время"), QStringLiteral("Дата/Время- обратное")}; }

QStringList TServiceJobJournal::StatusNames()
{
    // The index of a name is the value of Filter.Status that BuildSQL tests.
    return {QStringLiteral("Все"), QStringLiteral("Активные"), QStringLiteral("Отмененные")};
}

// Appends the condition of each filter in use to the base statement and collects its value at the
// same moment, so params, names and the placeholders in the text share one order. A new filter
// must keep to this.
QString TServiceJobJournal::BuildSQL(bool single, fb::VarArr &params, qint64 id, QStringList *names) const
{
    params.clear();
    QStringList n;
    auto param = [&](const char *name, const Variant &v) {
        if (n.contains(QString::fromLatin1(name)))
            return;
        params.push_back(v);
        n << QString::fromLatin1(name);
    };
    // The service's columns come from the metadata once per journal, not on every load.
    if (FServiceColumns.isEmpty())
        FServiceColumns = DM()->Catalog().GetFieldsSQL(QStringLiteral("SERVICE_JOBS"), QStringLiteral("sj"), QStringLiteral("sj"), true);
    QString sql = QStringLiteral("select sjj.*") + kSjjCRLF + QLatin1Char(',') + FServiceColumns + kSjjCRLF;
    // The last pieces hold the joins and "where 1=1", so every filter below can start with " and"
    // whether or not another one precedes it.
    for (const char *piece : kSjjColumns)
        sql += QString::fromUtf8(piece) + kSjjCRLF;

    const TServiceJobFilter &f = Filter;
    // A chosen ID takes precedence: the typed text is looked at only when the ID is 0. Type,
    // service and performer follow the same rule.
    if (f.OrgID != 0) {
        sql += QStringLiteral(" and exists(select id from service_job_journal_cl where id_service_job_journal=sjj.id and id_orgs=")
               + QString::number(f.OrgID) + QLatin1Char(')');
    } else if (!f.OrgText.isEmpty()) {
        sql += kOrgText;
        param("name_org", f.OrgText);
    }
    // This has an exists of its own and is not tied to the client condition: one participant may
    // satisfy the client and another the contract.
    if (f.ContractID != 0)
        sql += QStringLiteral(" and exists(select id from service_job_journal_cl where id_service_job_journal=sjj.id and id_out_orgs_contracts=")
               + QString::number(f.ContractID) + QLatin1Char(')');
    if (f.MinDate != 0) {
        sql += QStringLiteral(" and sjj.date_doc>=:min_date_doc");
        // The time is cut off so that a lower limit of 14:00 on some day still takes in the jobs
        // dated that day.
        param("min_date_doc", Variant::fromDateTime(dt::DateOf(f.MinDate)));
    }
    if (f.MaxDate != 0) {
        sql += QStringLiteral(" and sjj.date_doc<=:max_date_doc");
        param("max_date_doc", Variant::fromDateTime(dt::DateOf(f.MaxDate)));
    }
    if (f.TypeID != 0) {
        sql += QStringLiteral(" and sj.id_service_job_types = ") + QString::number(f.TypeID);
    } else if (!f.TypeText.isEmpty()) {
        sql += kTypeText;
        param("name_type", f.TypeText);
    }
    if (f.ServiceJobID != 0) {
        sql += QStringLiteral(" and sjj.id_service_jobs =") + QString::number(f.ServiceJobID);
    } else if (!f.ServiceJobText.isEmpty()) {
        sql += kServiceText;
        param("name_service_job", f.ServiceJobText);
    }
    if (f.PerformerID != 0) {
        sql += QStringLiteral(" and sjj.id_performer = ") + QString::number(f.PerformerID);
    } else if (!f.PerformerText.isEmpty()) {
        sql += kPerformerText;
        param("name_performer", f.PerformerText);
    }
    // Any other status adds no condition and lists active and cancelled jobs together.
    if (f.Status == 1)
        sql += QStringLiteral(" and sjj.cancelled_dt is null");
    else if (f.Status == 2)
        sql += QStringLiteral(" and sjj.cancelled_dt is not null");
    // The filters above stay in force, so a job edited out of the filter yields no row, which is
    // what tells the refresh to remove it.
    if (single) {
        sql += QStringLiteral(" and sjj.id = :id");
        param("id", Variant(id));
    }
    if (names)
        *names = n;
    return sql;
}

QString TServiceJobJournal::FullLoadSQL(fb::VarArr &params, QStringList &names) const
{
    QString sql = BuildSQL(false, params, 0, &names);
    // The hook gets the text after the parameters are collected, so a change that adds or removes
    // placeholders would no longer match them. RefreshOne calls BuildSQL directly and bypasses the
    // hook.
    if (OnLoadSQL)
        OnLoadSQL(sql);
    return sql;
}

void TServiceJobJournal::Load(qint64 KeepID)
{
    fb::VarArr params;
    QStringList names;
    const QString sql = FullLoadSQL(params, names);
    fb::WorkScope scope(DM()->GetDB(), false);
    ReloadJournal(TaThis, scope.transaction(), sql, params, [&] { AfterLoad(KeepID); });
}

void TServiceJobJournal::AfterLoad(qint64 KeepID)
{
    if (!TaThis.Active())
        return;
    // The blank third section of the format shows a zero as an empty cell. Columns that are not
    // found are skipped.
    for (const char *money : {"PRICE_SJ", "PRICE_MIN_SJ", "REAL_SUMMARY"})
        if (Field *f = TaThis.FindField(QString::fromLatin1(money)))
            f->DisplayFormat = QStringLiteral(",#0.00##;; ;");
    for (const char *time : {"TIME_START", "TIME_END"})
        if (Field *f = TaThis.FindField(QString::fromLatin1(time)))
            f->DisplayFormat = QStringLiteral("hh:nn");
    if (Field *f = TaThis.FindField(QStringLiteral("IS_PERSONAL_SJ")))
        f->DisplayFormat = QStringLiteral("V;; ;");
    if (Field *f = TaThis.FindField(QStringLiteral("CANCELLED_DT")))
        f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    // Sorting must come before the positioning below, since which row is first or last depends on
    // it.
    ShowSummary();
    ApplyOrder();
    // Both orders put the latest job at hand: the last row ascending, the first descending.
    if (KeepID == 0 || !TaThis.Locate(QStringLiteral("ID"), Variant(KeepID))) {
        if (Order == 0)
            TaThis.Last();
        else
            TaThis.First();
    }
    OpenDetail();
}

void TServiceJobJournal::RefreshOne(qint64 ID)
{
    // Without an open dataset there is no row to replace, so a full load positioned on the same ID
    // takes over.
    if (!TaThis.Active()) {
        Load(ID);
        return;
    }
    fb::VarArr params;
    const QString sql = BuildSQL(true, params, ID);
    RefreshJournalRow(TaThis, [] { return DM()->CreateFibTransaction(false, false); }, sql, params, ID);
    // The refresh may have changed, added or removed a row, so both the totals and the
    // participants are computed anew.
    ShowSummary();
    OpenDetail();
}

void TServiceJobJournal::Open(bool RefreshFULL, qint64 ID)
{
    if (RefreshFULL || ID == 0 || !TaThis.Active())
        Load(ID);
    else
        RefreshOne(ID);
}

// ID as the last key gives jobs with the same date and start time a fixed order.
void TServiceJobJournal::ApplyOrder() { ApplyJournalOrder(TaThis, Order == 1, QStringLiteral("DATE_DOC;TIME_START;ID")); }

void TServiceJobJournal::ShowSummary()
{
    // Cleared before the guard so that an emptied journal shows zeros instead of the previous
    // sums.
    Totals = {};
    if (!TaThis.Active() || TaThis.IsEmpty())
        return;
    // The sums are taken by walking the visible dataset itself, so its position is remembered and
    // the controls are switched off during the pass.
    const Bookmark keep = TaThis.GetBookmark();
    TaThis.DisableControls();
    const Field *summary = TaThis.FindField(QStringLiteral("REAL_SUMMARY"));
    const Field *price = TaThis.FindField(QStringLiteral("PRICE_SJ"));
    const Field *count = TaThis.FindField(QStringLiteral("CLIENTS_COUNT"));
    const Field *fixed = TaThis.FindField(QStringLiteral("FIXED_CLIENTS_COUNT"));
    const Field *real = TaThis.FindField(QStringLiteral("REAL_CLIENTS_COUNT"));
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        Totals.Summary += FieldMoney(summary);
        Totals.Price += FieldMoney(price);
        Totals.Count += FieldMoney(count);
        // A fixed count replaces the real one even when it is zero: fixed 10 with 8 participants
        // adds 10, fixed Null with 8 adds 8, and both Null add 0.
        Totals.CountReal += fixed && !fixed->IsNull() ? FieldMoney(fixed) : FieldMoney(real);
    }
    try {
        TaThis.GotoBookmark(keep);
    } catch (...) {
        // a lost row only loses the position
    }
    TaThis.EnableControls();
}

void TServiceJobJournal::OpenDetail(qint64 ID)
{
    // Reset first, so a journal without a current job shows no sum left over from the previous
    // one.
    ClientsTotal = Currency();
    if (!TaThis.Active() || TaThis.IsEmpty()) {
        CDSClients.Close();
        return;
    }
    DM()->ReadQuery(&CDSClients, kClientsSQL, {Variant(CurrentID())});
    for (const char *time : {"TIME_START", "TIME_END"})
        if (Field *f = CDSClients.FindField(QString::fromLatin1(time)))
            f->DisplayFormat = QStringLiteral("hh:nn");
    if (Field *f = CDSClients.FindField(QStringLiteral("SUMMARY")))
        f->DisplayFormat = QStringLiteral(",#0.00##;; ;");
    // Summed before the positioning below, because the loop leaves the cursor past the last row.
    for (CDSClients.First(); !CDSClients.Eof(); CDSClients.Next())
        ClientsTotal += FieldMoney(CDSClients.FieldByName(QStringLiteral("SUMMARY")));
    CDSClients.First();
    // Each successful match returns, so the order of these tests is their priority: a requested
    // participant wins over the filter's client.
    if (ID != 0 && CDSClients.Locate(QStringLiteral("ID"), Variant(ID)))
        return;
    if (Filter.OrgID != 0 && CDSClients.Locate(QStringLiteral("ID_ORGS"), Variant(Filter.OrgID)))
        return;
    // Case is ignored, as "containing" does in the SQL filter, so the search finds a participant
    // that brought the job into the list. The first match wins.
    if (!Filter.OrgText.isEmpty())
        for (CDSClients.First(); !CDSClients.Eof(); CDSClients.Next())
            if (CDSClients.FieldByName(QStringLiteral("NAME_ORG"))->AsString().contains(Filter.OrgText, Qt::CaseInsensitive))
                return;
    // A search without a match ends past the last row, so the cursor is brought back.
    CDSClients.First();
}

qint64 TServiceJobJournal::CurrentID() const
{
    // Zero means there is no current job. CurrentCancelled and CurrentDate test for it before they
    // read a field.
    if (!TaThis.Active() || TaThis.IsEmpty())
        return 0;
    return TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

qint64 TServiceJobJournal::CurrentClientID() const
{
    if (!CDSClients.Active() || CDSClients.IsEmpty())
        return 0;
    return CDSClients.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

bool TServiceJobJournal::CurrentCancelled() const
{
    return CurrentID() != 0 && !TaThis.FieldByName(QStringLiteral("CANCELLED_DT"))->IsNull();
}

DateTime TServiceJobJournal::CurrentDate() const
{
    if (CurrentID() == 0 || TaThis.FieldByName(QStringLiteral("DATE_DOC"))->IsNull())
        return 0;
    return TaThis.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime();
}

// Cancelling stamps the database server's current time and resuming clears it; cancelling a job
// twice replaces the earlier time.
void TServiceJobJournal::SetCancelled(qint64 ID, bool Cancelled) { SjjWrite(Cancelled ? kCancelSQL : kResumeSQL, ID); }

void TServiceJobJournal::DeleteJob(qint64 ID) { SjjWrite(kDeleteJobSQL, ID); }

void TServiceJobJournal::DeleteClient(qint64 ID) { SjjWrite(kDeleteClientSQL, ID); }

QString TServiceJobJournal::ContractText(qint64 ContractID)
{
    if (ContractID == 0)
        return QString();
    fb::WorkScope scope(DM()->GetDB(), false);
    const fb::VarArr row = fb::QueryValues(scope.transaction(), kContractSQL, {Variant(ContractID)});
    // Fewer than three values means no contract was found. One with neither date nor number is
    // treated alike; either of the two is enough for a text, and a missing date is left blank.
    if (row.size() < 3 || (row[0].isNull() && row[1].isNull()))
        return QString();
    QString text = QStringLiteral("Дата: ") + (row[0].isNull() ? QString() : DateToStr(row[0].toDateTime())) + QStringLiteral(", Номер: ") + row[1].toString();
    const QString comments = row[2].isNull() ? QString() : row[2].toString();
    if (!comments.isEmpty())
        text += QStringLiteral(" (") + comments + QLatin1Char(')');
    return text;
}
