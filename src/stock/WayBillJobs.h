#pragma once
// Additional jobs for route sheets ("Доп.задания для путевых листов") without widgets: reading
// and saving one job, the journal's statement with its conditions and the refresh of one row.
//
// Promises:
//  - SaveWayBillJob refuses, in this order, an empty trimmed text ("Необходимо указать текст
//    задания") and a missing storage ("Необходимо указать склад/торговую точку") with
//    ExceptionWarning before anything is written; otherwise one statement in a transaction of
//    its own: an empty date is stored as today, the text trimmed, each package count of 0 as
//    Null, and a job ID of 0 inserts a new job. It returns the written job's ID.
//  - The journal shows a distributed job's route sheet as date, number and comment of the
//    newest sheet that holds it, so a job two sheets hold is listed once.
//  - The storage filter binds its ID or the typed text ("containing"); no value from outside
//    reaches the statement's text.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <vector>

class MemDataSet;
class TDBThread;
namespace fb { class Database; }

struct WayBillJob
{
    qint64 ID = 0;           // 0: a new job
    qint64 IDStorage = 0;
    DateTime DateDoc = 0;    // 0: today on saving
    QString Content;
    int CntFullBoxes[4] = {0, 0, 0, 0};   // in total and in groups 1..3; 0: not given
};

// The stored job; false when there is none (the value is then left as it was).
bool ReadWayBillJob(fb::Database *db, qint64 ID, WayBillJob &job);
// See above. today: the date stored for a job without date.
qint64 SaveWayBillJob(fb::Database *db, const WayBillJob &job, DateTime today);
void DeleteWayBillJob(fb::Database *db, qint64 ID);

struct WayBillJobFilter
{
    bool Undistributed = false;   // "Не распределенные"
    qint64 IDStorage = 0;         // a chosen storage
    QString StorageText;          // a typed storage name (used when no storage is chosen)
    DateTime MinDate = 0;         // "- начиная с даты"; 0: none
};

// The journal's statement with the filter's conditions ("1=1" without any).
QString WayBillJobsSQL(const WayBillJobFilter &f);
// Its parameters as named values (name, value), in the statement's order.
std::vector<std::pair<QString, Variant>> WayBillJobsParams(const WayBillJobFilter &f);
// Gives a background query the statement and its parameters.
void SetupWayBillJobsThread(TDBThread &thread, const WayBillJobFilter &f);
// The journal read at once on the given attachment.
void ReadWayBillJobs(MemDataSet &dest, const WayBillJobFilter &f, fb::Database *db);
// Reads the job again and merges it into the list: the current row when it is that job, else
// the row found by ID, else a new row put first; every column of the same name is copied.
// False (and the list unchanged) when the job is gone. The list's cursor ends on the job.
bool RefreshWayBillJobRow(MemDataSet &list, qint64 ID, fb::Database *db);
