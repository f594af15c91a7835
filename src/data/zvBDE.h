#pragma once
// The desktop-table helpers: sessions and their private folders, aliases, one-call local SQL,
// temporary tables, copies of datasets into table files of any supported kind, table levels,
// language drivers, indexes, cooperative locks, refresh and flush of the open tables.
//
// Everything runs over the desktop-table layer (desktop/DesktopTable.h): there is no desktop
// database engine here, so GetBDEVersion answers 0. Aliases are folders.
//
// Whole-file writes (TableCopyD, TableCopy, BatchMoveToTable, ChangeLevel) go to a temporary
// file renamed over the table once complete: an error leaves no half-filled table.
// Locks are advisory flock locks of the table file among programs of this system, tried every
// 200 ms. Indexes: a Paradox primary key on the leading fields is written with the table (".PX");
// the indexes of a dBase III-5 table are tags of its production ".MDX" (MdxWriter), written when
// added and rebuilt by BDEReindexTable and when the table object is flushed or closed; other
// indexes live in the table object only (order, uniqueness), and so do the indexes of a dBase
// table the writer cannot store as tags (keys over numeric or logical fields, a date joined
// with other fields, other expressions, names that are no valid tag names): no ".MDX" tag is
// written for them, the table's other tags are. No ".CDX" is written, and rebuilding one is refused.
#include "Rounding.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <vector>

class DataSet;
class MemDataSet;
class TMyWait;
class TSession;
class TTable;

// ---- session and alias

// Names the session "SU" + tick count when it has no name or "Default", and gives it a private
// folder of its own under pPrivateDir (or the temp folder + "DBLOCK/"), created when the
// session starts and deleted when it goes (only a folder whose path holds "DBLOCK/").
void CheckUniqueSessionName(TSession *Session = nullptr, const QString &pPrivateDir = QString());
bool IsStandardAlias(const QString &AliasName);
// Errors get "\r\nФункция GetAliasPath, алиас: " + AliasName appended.
QString GetAliasPath(const QString &AliasName, TSession *pSession = nullptr);
// The private folder of the default session recorded at its start (empty before).
QString BDECurrentPrivateDir();
// Unit finalization: deletes the default session's private folder and forgets the state.
void FinalizeBDEUnit();

// ---- local SQL (values fill the placeholders by position; see LocalSQL.h)

void BDEExecSQL(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName = QString(),
                const QString &SessionName = QString());
void BDEExecSQLDB(const QString &DatabaseName, const QString &SQL, const std::vector<Variant> &ParamValues);
void BDEExecSQLNoParams(const QString &DatabaseName, const QString &SQL);
void BDEExecSQLSimple(const QString &SQL);
// The first row as an array (empty array when no row).
Variant BDEQueryValues(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName = QString(),
                       const QString &SessionName = QString());
// The first field of the first row; Null when no row.
Variant BDEQueryValue(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName = QString(),
                      const QString &SessionName = QString());
// Field 0 of every row.
Variant BDEQueryValuesRows(const QString &SQL, const std::vector<Variant> &ParamValues,
                           const QString &DatabaseName = QString(), const QString &SessionName = QString());
// [field, row]; Null when no row.
Variant BDEQueryValues2D(const QString &SQL, const std::vector<Variant> &ParamValues,
                         const QString &DatabaseName = QString(), const QString &SessionName = QString());
void BDEReadQuery(MemDataSet *Destination, const QString &SQL, const std::vector<Variant> &ParamValues,
                  const QString &DatabaseName = QString(), const QString &SessionName = QString());

// ---- tables

bool BDETableExists(const QString &TableName, const QString &DatabaseName = QString(), const QString &SessionName = QString());
bool TableFileExists(TTable *Table);
void BDEDeletetable(const QString &ptable, const QString &pDatabaseName = QString(), const QString &pSessionName = QString());
void DeleteTableIfExists(TTable *Table);
QString GetTempTableName(const QString &DatabaseName = QString(), const QString &Prefix = QString(),
                         const QString &Ext = QString(), TSession *Session = nullptr);
QString BDEBatchMoveToTMP(DataSet *DATAset, const QString &p_tableName = QString(), bool WaitPrompt = false);
QString BDEBatchMoveToTMPSQL(const QString &pDATABASEName, const QString &pSQL, const QString &p_tableName = QString(),
                             const QString &pSessionName = QString(), bool WaitPrompt = false);
void TableCopyD(const QString &ResultName, DataSet *DataSet, bool p0asNULL = false, const QString &IDFieldName = QString(),
                bool UseProgress = true);
void TableCopy(const QString &ResultName, const QString &Source, bool p0asNULL = false,
               const QString &IDFieldName = QString(), bool UseProgress = true);
// Copies an open source into the table (created anew); the record number reached.
int BatchMoveToTable(TTable *Table, DataSet *Source);

// ---- maintenance

// dBase 3, 4, 5 and 25 (FoxPro) rewrite the table; 7 and Paradox changes are refused.
void ChangeLevel(TTable *Table, int newlevel);
void ChangeLevel1(const QString &ptable, int NewLevel, const QString &pDatabaseName = QString(),
                  const QString &pSessionName = QString());
void SetTableLangDriver(TTable *table, const QString &DriverName);
struct LangDriverRec
{
    QString Name;
    QString Description;
    int CodePage = 0;
};
using LangDriversARRAY = std::vector<LangDriverRec>;
void GetBDELangDrivers(LangDriversARRAY &drivers);
void BDECheckPrimaryIndex(TTable *Table, const QString &Fields, TMyWait *WF = nullptr);
void BDECheckPrimaryIndex1(const QString &TableName, const QString &DatabaseName, const QString &Fields, TMyWait *WF = nullptr);
void BDECheckIndex(TTable *Table, const QString &Fields, TMyWait *wf = nullptr, bool CheckInsensitive = false,
                   bool CheckUnique = false, bool CheckDescending = false, const QString &FIndexName = QString());
void BDEPackTable(TTable *Table);
void BDEReindexTable(TTable *Table);

// ---- locks, refresh, others

bool BDELockTable(TTable *Table, int TimeOut = 20, bool ConfirmExit = true);
void BDEUnlockTable(TTable *Table);
void BDERefresh();
void BDEFlush(DataSet *DataSet = nullptr);
int GetBDEVersion();
QString RoundSQLto(const QString &Value, int n = 0, int RoundTo = rpDefault);

// Seams of the lock loop (tests): the pause and the clock.
namespace zvbde {
void SetSleep(std::function<void(int ms)> sleep);
void SetElapsed(std::function<qint64()> elapsedMs);
} // namespace zvbde
