#include "WayBillJobs.h"

#include "DBThread.h"
#include "ExceptionWarning.h"
#include "MemDataSet.h"
#include "UibHelpers.h"

#include <cmath>

namespace {

// The journal: the job's columns, the storage's and users' names and the route sheet that
// holds the job (the newest one, should two hold it).
const QString kJobsJournal = QStringLiteral(
    "select a.*,(select name from orgs where id = a.id_storage) as name_storage,"
    "(select name from db_users where id = a.id_db_users) as name_db_user,"
    "(select name from db_users where id = a.id_db_users_created) as name_db_user_created,"
    "(select first 1 c.date_doc || coalesce(': №'|| c.number_doc,'')||coalesce(': '||c.comments,'')    "
    "from waybill_rows b join waybills c on b.id_waybills = c.id  where b.id_waybill_jobs = a.id "
    "order by c.date_doc desc, c.id desc) as waybill_content "
    "from waybill_jobs a where %1 order by a.DATE_DOC desc");

const QString kJobsUndistributed = QStringLiteral("not exists(select id from waybill_rows where id_waybill_jobs = a.id)");
const QString kJobsStorage = QStringLiteral("a.id_storage = :id_storage");
const QString kJobsStorageText = QStringLiteral("a.id_storage in (select id from orgs where name containing :st_name)");
const QString kJobsMinDate = QStringLiteral("a.DATE_DOC >=:DT");

const QString kJobsSave = QStringLiteral(
    "update or insert into waybill_jobs  (id,id_storage,date_doc,job_content,cnt_full_boxes,cnt_full_boxes1,cnt_full_boxes2,"
    "cnt_full_boxes3) values (:id,:id_storage,:date_doc,:job_content,:cnt_full_boxes,:cnt_full_boxes1,:cnt_full_boxes2,"
    ":cnt_full_boxes3) matching(id) returning(id)");

Variant jobCountOrNull(int n) { return n == 0 ? Variant::null() : Variant(n); }

} // namespace

bool ReadWayBillJob(fb::Database *db, qint64 ID, WayBillJob &job)
{
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select id, date_doc, id_storage, job_content, cnt_full_boxes, cnt_full_boxes1, cnt_full_boxes2, cnt_full_boxes3 "
                       "from waybill_jobs where id = :id"),
        {Variant(ID)}, db);
    if (row.empty())
        return false;
    job.ID = row[0].toInt64();
    if (!row[1].isNullOrEmpty())
        job.DateDoc = row[1].toDateTime();
    job.IDStorage = row[2].isNullOrEmpty() ? 0 : row[2].toInt64();
    job.Content = row[3].isNullOrEmpty() ? QString() : row[3].toString();
    for (int i = 0; i < 4; ++i)
        job.CntFullBoxes[i] = row[4 + i].isNullOrEmpty() ? 0 : row[4 + i].toInt();
    return true;
}

qint64 SaveWayBillJob(fb::Database *db, const WayBillJob &job, DateTime today)
{
    const QString text = job.Content.trimmed();
    if (text.isEmpty())
        throw ExceptionWarning(QStringLiteral("Необходимо указать текст задания"));
    if (job.IDStorage == 0)
        throw ExceptionWarning(QStringLiteral("Необходимо указать склад/торговую точку"));
    const DateTime date = std::floor(job.DateDoc != 0 ? job.DateDoc : today);
    const Variant id = uib::UIBExecSQLDB(kJobsSave,
                                         {job.ID ? Variant(job.ID) : Variant::null(), Variant(job.IDStorage), Variant::fromDateTime(date),
                                          Variant(text), jobCountOrNull(job.CntFullBoxes[0]), jobCountOrNull(job.CntFullBoxes[1]),
                                          jobCountOrNull(job.CntFullBoxes[2]), jobCountOrNull(job.CntFullBoxes[3])},
                                         db, true);
    return id.isNullOrEmpty() ? 0 : id.toInt64();
}

void DeleteWayBillJob(fb::Database *db, qint64 ID)
{
    uib::UIBExecSQLDB(QStringLiteral("delete from waybill_jobs where id = :id"), {Variant(ID)}, db, true);
}

QString WayBillJobsSQL(const WayBillJobFilter &f)
{
    QStringList where;
    if (f.Undistributed)
        where << kJobsUndistributed;
    if (f.IDStorage != 0)
        where << kJobsStorage;
    else if (!f.StorageText.trimmed().isEmpty())
        where << kJobsStorageText;
    if (f.MinDate != 0)
        where << kJobsMinDate;
    return kJobsJournal.arg(where.isEmpty() ? QStringLiteral("1=1") : where.join(QStringLiteral(" and ")));
}

std::vector<std::pair<QString, Variant>> WayBillJobsParams(const WayBillJobFilter &f)
{
    std::vector<std::pair<QString, Variant>> p;
    if (f.IDStorage != 0)
        p.emplace_back(QStringLiteral("id_storage"), Variant(f.IDStorage));
    else if (!f.StorageText.trimmed().isEmpty())
        p.emplace_back(QStringLiteral("st_name"), Variant(f.StorageText.trimmed()));
    if (f.MinDate != 0)
        p.emplace_back(QStringLiteral("DT"), Variant::fromDateTime(std::floor(f.MinDate)));
    return p;
}

void SetupWayBillJobsThread(TDBThread &thread, const WayBillJobFilter &f)
{
    thread.SQLText = WayBillJobsSQL(f);
    for (const auto &[name, value] : WayBillJobsParams(f))
        thread.SetParam(name, value);
}

void ReadWayBillJobs(MemDataSet &dest, const WayBillJobFilter &f, fb::Database *db)
{
    fb::VarArr values;
    for (const auto &p : WayBillJobsParams(f))
        values.push_back(p.second);
    uib::UIBReadQueryDB(&dest, WayBillJobsSQL(f), values, db);
}

bool RefreshWayBillJobRow(MemDataSet &list, qint64 ID, fb::Database *db)
{
    MemDataSet one;
    uib::UIBReadQueryDB(&one, kJobsJournal.arg(QStringLiteral("a.id=:id")), {Variant(ID)}, db);
    if (one.IsEmpty())
        return false;
    const Field *cur = list.IsEmpty() ? nullptr : list.FindField(QStringLiteral("ID"));
    if (cur && !cur->IsNull() && cur->AsLargeInt() == ID) {
        list.Edit();
    } else if (list.Locate(QStringLiteral("ID"), Variant(ID))) {
        list.Edit();
    } else {
        list.First();
        list.Insert();
    }
    for (Field *src : one.FieldList())
        if (Field *dst = list.FindField(src->FieldName()))
            dst->SetValue(src->Value());
    list.Post();
    return true;
}
