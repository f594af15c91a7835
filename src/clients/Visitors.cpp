/*
 * Moves clients in and out of the table of current visitors and reads their finished visits back
 * as a journal. The writers each open their own work scope and commit as their last step. The
 * journal turns Filter into a statement, reloads CDS, sorts and places it, and only then fills
 * CDSClients from the row CDS stands on, so the order of these steps matters. AfterLoad does the
 * part after the query for rows that are already in CDS.
 */
#include "Visitors.h"

#include "DM.h"
#include "DBCatalog.h"
#include "FbOneCall.h"
#include "JournalRows.h"
#include "WorkScope.h"

namespace {

// The returning clause gives the row's ID both when a row was inserted and when an existing one
// was updated.
const QString kArriveSQL = QStringLiteral(
    "update or insert into visitors_current(id_orgs,box_number) values (:id_orgs,:box_number) matching(id_orgs) returning(id)");
// The end of the visit is the server's clock. If the client has no current row, the select is
// empty and no visit is written, so leaving a second time adds nothing.
const QString kLeaveVisitSQL = QStringLiteral(
    "insert into visitors (dt_start,dt_end,id_orgs,id_storage,box_number) select dt_start,current_timestamp,id_orgs,id_storage,"
    "box_number from visitors_current where id_orgs =:id");
const QString kLeaveDeleteSQL = QStringLiteral("delete from visitors_current where id_orgs = :id");
const QString kRemoveSQL = QStringLiteral("delete from visitors_current where id = :id");

// The first piece begins with a comma because it follows the field list directly. The closing
// "where 1=1" lets BuildSQL append every filter as " and ...", whichever of them are set.
const char *const kVisitFrom[] = {
    ",(select name from db_users where id = a.id_db_users) as name_db_user",
    ",(select name from orgs where id = a.id_storage) as name_storage",
    " from visitors a",
    " left join orgs on a.id_orgs = orgs.id",
    " where 1=1",
};
// OpenDetail passes its values in the order of these placeholders: first day, last day, client.
const char *const kVisitClientsTail[] = {
    ",(select name from db_users where id = a.id_db_users) as name_db_user",
    ",(select name from orgs where id = a.id_performer) as name_performer",
    ",(select name from orgs where id = a.id_storage) as name_storage",
    ",(select name from orgs where id = b.id_orgs) as name_orgs",
    ",(select name from service_job_types where id = sj.id_service_job_types) as name_type",
    " from service_job_journal a",
    " join service_job_journal_cl b on a.id = b.id_service_job_journal",
    " join service_jobs sj on sj.id = a.id_service_jobs",
    " where a.date_doc between :DT1 and :dt2",
    " and b.id_orgs = :id_org ",
    " and a.cancelled_dt is null",
};

} // namespace

const QString &TVisitors::ListSQL()
{
    // curr_sec counts from the start of the arrival minute: for an arrival at 10:00:30, asked at
    // 10:01:10, it is 40 + 30 = 70. The left join keeps a visitor in the list even when no ORGS
    // row matches.
    static const QString sql = QStringLiteral(
        "select a.*,o.*,(select name from orgs where id = a.id_storage) as name_storage,(select name from orgs where id = o.id_manager)"
        " as name_manager,(select name from orgs where id = o.id_curator) as name_curator,datediff(second from dt_start to"
        " current_timestamp)+round(extract(second from dt_start)) as curr_sec from visitors_current a left join orgs o on a.id_orgs ="
        " o.id order by a.ID");
    return sql;
}

qint64 TVisitors::Arrive(qint64 OrgID, const QString &BoxNumber)
{
    // An exception from the query leaves the method before Commit is reached.
    fb::WorkScope scope(DM()->GetDB(), true);
    const Variant id = fb::QueryValue(scope.transaction(), kArriveSQL,
                                      {Variant(OrgID), BoxNumber.isEmpty() ? Variant::null() : Variant(BoxNumber)});
    scope.Commit();
    return id.toInt64();
}

void TVisitors::Leave(qint64 OrgID)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    // The copy must run before the delete, since it reads the arrival time, storage and locker
    // from the row that the next statement removes.
    fb::QueryValue(scope.transaction(), kLeaveVisitSQL, {Variant(OrgID)});
    fb::QueryValue(scope.transaction(), kLeaveDeleteSQL, {Variant(OrgID)});
    scope.Commit();
}

// Takes the ID of the visitors_current row, whereas Leave takes the client's ID.
void TVisitors::Remove(qint64 ID)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    fb::QueryValue(scope.transaction(), kRemoveSQL, {Variant(ID)});
    scope.Commit();
}

// Each remainder feeds the next smaller unit: 93780 seconds are 1 day, then 7380 left make 2
// hours, then 180 left make 3 minutes, "1 дн 2 ч 3 м". Less than 60 seconds gives an empty text.
QString TVisitors::ElapsedText(qint64 Seconds)
{
    const qint64 days = Seconds / 86400, hours = (Seconds % 86400) / 3600, minutes = (Seconds % 3600) / 60;
    QString text;
    if (days > 0)
        text += QString::number(days) + QStringLiteral(" дн ");
    if (hours > 0)
        text += QString::number(hours) + QStringLiteral(" ч ");
    if (minutes > 0)
        text += QString::number(minutes) + QStringLiteral(" м");
    return text;
}

// Placeholders, params and names grow together, so the n-th value always belongs to the n-th
// placeholder. A new filter must add to all three at the same point.
QString TVisitJournal::BuildSQL(fb::VarArr &params, QStringList *names) const
{
    params.clear();
    QStringList n;
    QString sql = QStringLiteral("select a.*,") + DM()->Catalog().GetFieldsSQL(QStringLiteral("ORGS"), QStringLiteral("orgs"), QStringLiteral("orgs"), true);
    for (const char *piece : kVisitFrom)
        sql += QString::fromUtf8(piece);
    // A chosen client takes precedence over the typed text, which is then ignored. The ID is a
    // number and goes into the statement directly, without a parameter.
    if (Filter.OrgID != 0) {
        sql += QStringLiteral(" and a.id_orgs=") + QString::number(Filter.OrgID);
    } else if (!Filter.OrgText.isEmpty()) {
        sql += QStringLiteral(" and orgs.name containing :name_org");
        params.push_back(Variant(Filter.OrgText));
        n << QStringLiteral("name_org");
    }
    if (Filter.MinDate != 0) {
        sql += QStringLiteral(" and a.dt_start>=:min_date_doc");
        params.push_back(Variant::fromDateTime(dt::DateOf(Filter.MinDate)));
        n << QStringLiteral("min_date_doc");
    }
    // For a MaxDate of 5 March 14:00 the bound is 6 March 0:00 and exclusive, so a visit that
    // ended on 5 March at 23:59 is listed and one that ended at midnight is not.
    if (Filter.MaxDate != 0) {
        sql += QStringLiteral(" and a.dt_end<:max_date_doc");
        params.push_back(Variant::fromDateTime(dt::DateOf(Filter.MaxDate) + 1));
        n << QStringLiteral("max_date_doc");
    }
    if (names)
        *names = n;
    // The hook runs after the parameters are settled, so a changed statement must keep the same
    // placeholders in the same order.
    if (OnLoadSQL)
        OnLoadSQL(sql);
    return sql;
}

void TVisitJournal::Load(qint64 KeepID)
{
    fb::VarArr params;
    const QString sql = BuildSQL(params);
    // This scope only reads, so it ends without Commit.
    fb::WorkScope scope(DM()->GetDB(), false);
    ReloadJournal(CDS, scope.transaction(), sql, params, [&] { placeAfterLoad(KeepID); });
    OpenDetail();
}

void TVisitJournal::AfterLoad(qint64 KeepID)
{
    if (CDS.Active()) {
        CDS.DisableControls();
        // The controls are enabled again on both paths; otherwise an exception while placing would
        // leave them disabled.
        try {
            placeAfterLoad(KeepID);
        } catch (...) {
            CDS.EnableControls();
            throw;
        }
        CDS.EnableControls();
    }
    // Also runs when CDS is not active, because OpenDetail then closes the participations left
    // from an earlier load.
    OpenDetail();
}

void TVisitJournal::placeAfterLoad(qint64 KeepID)
{
    for (const char *f : {"DT_START", "DT_END"})
        if (Field *fld = CDS.FindField(QString::fromLatin1(f)))
            fld->DisplayFormat = QStringLiteral("dd/mm/yy hh:nn");
    // Sorting has to come before First and Last, as the latest visit is at the end in order 0 and
    // at the start in order 1.
    ApplyOrder();
    if (KeepID == 0 || !CDS.Locate(QStringLiteral("ID"), Variant(KeepID))) {
        if (Order == 0)
            CDS.Last();
        else
            CDS.First();
    }
}

void TVisitJournal::ApplyOrder() { ApplyJournalOrder(CDS, Order == 1, QStringLiteral("DT_START")); }

void TVisitJournal::OpenDetail(qint64 ID)
{
    // Without a current visit the detail is closed, so that rows of a previous visit do not remain
    // on show.
    if (!CDS.Active() || CDS.IsEmpty()) {
        CDSClients.Close();
        return;
    }
    QString sql = QStringLiteral("select a.*,")
                  + DM()->Catalog().GetFieldsSQL(QStringLiteral("SERVICE_JOB_JOURNAL_CL"), QStringLiteral("b"), QStringLiteral("cl"), true);
    for (const char *piece : kVisitClientsTail)
        sql += QString::fromUtf8(piece);
    const Field *start = CDS.FieldByName(QStringLiteral("DT_START"));
    const Field *end = CDS.FieldByName(QStringLiteral("DT_END"));
    // Only the days count: a visit from 5 March 22:00 to 6 March 01:00 asks for jobs of 5 and 6
    // March. A Null end falls back to the start day, which makes the range a single day.
    const DateTime d1 = start->IsNull() ? 0 : dt::DateOf(start->AsDateTime());
    const DateTime d2 = end->IsNull() ? d1 : dt::DateOf(end->AsDateTime());
    DM()->ReadQuery(&CDSClients, sql,
                    {Variant::fromDateTime(d1), Variant::fromDateTime(d2), Variant(CDS.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt())});
    for (const char *f : {"TIME_START", "TIME_END", "TIME_START_CL", "TIME_END_CL"})
        if (Field *fld = CDSClients.FindField(QString::fromLatin1(f)))
            fld->DisplayFormat = QStringLiteral("hh:nn");
    if (Field *fld = CDSClients.FindField(QStringLiteral("SUMMARY_CL")))
        fld->DisplayFormat = QStringLiteral(",0.00;; ;");
    if (ID == 0 || !CDSClients.Locate(QStringLiteral("ID"), Variant(ID)))
        CDSClients.First();
}
