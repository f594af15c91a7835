#pragma once
// A database job of a report, journal or batch operation in a worker thread with its own
// attachment, behind a wait window with progress and Stop. The rows land in the caller's
// in-memory dataset, in a dBase table (TDbf: a new table file, see prepareDbfResult) or fill a
// dataset over the database in place; the end handler runs on
// the main thread and reports a stop or an error as an alert.
#include "DataSet.h"
#include "FbDataSet.h"
#include "IDArray.h"
#include "Variant.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <vector>
#include <memory>

class TMyWait;
class WaitLink;
class IDMInterface;
class MemDataSet;

enum TDBEngineType { enFibPlus, enUIB, enIB };
enum TCheckStopValues { csvActive, csvPassive, csvAutoInterval };

struct TAddFieldRec
{
    QString FName;
    ::DataType FType = ftUnknown;
    int FSize = 0;
    FieldKind FKind = fkData;
};

// Runs the calling thread's events until Running() turns false, asleep between them: a timer
// wakes the wait every 50 ms to look again even when nothing is posted. (A loop over
// QCoreApplication::processEvents with a time limit never sleeps, since that call drops
// WaitForMoreEvents: it keeps a processor busy and slows the very worker it waits for.)
void WaitProcessingEvents(const std::function<bool()> &Running);

class TDBThread : public QThread
{
    Q_OBJECT
public:
    using TOnGetRecordProc = std::function<void(TDBThread *Sender, DataSet *ds, bool &CanAdd)>;
    using TOnPostRecordProc = std::function<void(TDBThread *Sender, DataSet *ds)>;
    using TOnSetProgressTextAdvancedFunc = std::function<QString(TDBThread *Sender, DataSet *ds)>;
    // Completes a new row of the in-memory result by field position before it is stored; the
    // values already hold the record's copied columns (Null for the added fields).
    using TOnRowValuesProc = std::function<void(TDBThread *Sender, const DataSet &Result, std::vector<Variant> &Values)>;
    using TNotifyEvent = std::function<void(TDBThread *Sender)>;

    // Raises "Не найден главный модуль TDM в приложении" without the data-module service.
    TDBThread(bool CreateSuspended, TDBEngineType pEngineType);
    ~TDBThread() override;

    TDBEngineType EngineType() const { return FEngineType; }
    void SetEngineType(TDBEngineType e);
    bool IsUpdate() const { return FIsUpdate; }
    void SetIsUpdate(bool v);
    DataSet *ReturnData() const { return FReturnData; }
    void SetReturnData(DataSet *ds);
    TMyWait *WaitForm() const;
    void SetWaitForm(TMyWait *wait);
    bool FreeWaitForm = false;

    fb::Database *Database() const { return FDB.get(); }
    fb::Transaction *Transaction() const { return FTR.get(); }
    fb::FbDataSet *Dataset() const { return FDS.get(); }
    fb::Statement *Query() const { return FQuery.get(); }
    fb::Statement *Query1() const { return FQuery1.get(); }

    QString SQLText;
    void AddSQL(const QString &Value);
    void AddPrefixSQL(const QString &Value) { FPrefixSQLS << Value; }
    void ClearPrefixSQLS() { FPrefixSQLS.clear(); }
    void SetParam(const QString &FName, const Variant &FValue) { FParams.insert(FName.toUpper(), FValue); }
    Variant GetParam(const QString &FName) const { return FParams.value(FName.toUpper()); }
    bool ParamExists(const QString &FName) const { return FParams.contains(FName.toUpper()); }
    void AddParamValue(const QString &FName, const Variant &FValueAdd);
    void AddField(const QString &FieldName, ::DataType FieldType, int FieldSize, FieldKind FieldKind);
    TIDArray &IDArr() { return FIDArr; }

    bool IsQuery = true;
    int UpdateStep = 0;
    bool UseRecordCount = false;
    QString RecordCountSQL;
    bool RecordCountSQLAddMainWhereClause = false;
    bool UseQueryAsLog = false;
    QStringList Log;
    QString ReturnStringValue;
    double ReturnDblValue = 0;
    int ReturnIntValue = 0;
    bool ShowReturnStringOnTerminate = false;
    int ShowReturnStringWaitSec = 0;
    bool ShowLogOnTerminate = false;
    QString ReturnCaptionOnTerminate;
    TCheckStopValues CheckStopping = csvPassive;
    int AutoInterval = 1000;
    bool DisconnectAfterExecute = false;
    bool LimitedBuffer = false;
    bool DoFirstRecord = false;
    // Rows may go straight into an in-memory result's store, bypassing DoPostRecord, when no
    // OnPostRecord is set. The plain TDBThread does so; a descendant sets this in its
    // constructor only when it does not override DoPostRecord (else every row reaches its hook).
    bool DirectRows = false;

    TOnGetRecordProc OnGetRecord;
    TOnPostRecordProc OnPostRecord;
    TOnSetProgressTextAdvancedFunc OnSetProgressTextAdvancedFunc;
    // Without OnPostRecord: rows still go straight into the result's store, through this hook.
    TOnRowValuesProc OnRowValues;
    // The caller's completion handler (main thread).
    TNotifyEvent OnTerminate;

    // The dataset the job reads: a result over the database, else the own dataset.
    fb::FbDataSet *CurrDS() const;

    void StartTransaction();
    void Commit();
    void ConnectDB();
    QString ExceptionMessage() const { return FExceptionMessage; }
    void ShowLog(const QString &pCaption);
    void ShowReturnString(const QString &pCaption, int WaitSec);
    void SaveSQLToFile(const QString &Filename);

    // The stop protocol (worker side).
    qint64 GetAttachmentID();
    void SendAttachmentID();
    bool CheckProgressStopping();
    void SetProgressText(const QString &text);
    void SetProgressMax(int m);
    void SetProgressPosition(int p);
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    // The log window of ShowLog (installed by the windows library; none: nothing is shown).
    static void SetShowLogWindow(std::function<void(const QString &caption, const QStringList &lines)> f);

protected:
    void run() override;
    virtual void Execute();
    virtual void DoAfterTerminate(TDBThread *Sender) {}
    virtual void DoGetRecord(DataSet *Sender, bool &CanAdd);
    virtual void DoPostRecord(DataSet *Sender);

private:
    void WaitFormFreed(TMyWait *wait);
    void ThreadTerminated();
    bool IntervalElapsed();
    bool progressLinked();
    void sendProgress(int msg, qint64 wParam, qint64 lParam);
    void buildComponents();
    void freeComponents();
    fb::Transaction *CurrTransaction() const;
    fb::Database *CurrDatabase() const;
    void applyParams(fb::Statement &q);
    void copyResultFields(MemDataSet *mem, fb::FbDataSet *src);
    // A dBase result: the old files deleted, a nameless table named "PELTEMP{GUID}.DBF" in the
    // system temp folder, fields as for an in-memory result, created (0600), opened and held
    // exclusively when it can be.
    void prepareDbfResult(class TDbf *dbf, fb::FbDataSet *src);
    bool FDbfLocked = false;

    TDBEngineType FEngineType;
    bool FIsUpdate = false;
    DataSet *FReturnData = nullptr;
    QPointer<TMyWait> WF;
    std::shared_ptr<WaitLink> FLink;
    bool FAssignedProgress = false;
    std::shared_ptr<IDMInterface> FOwnerDM;
    std::unique_ptr<fb::Database> FDB;
    std::unique_ptr<fb::Transaction> FTR;
    std::unique_ptr<fb::FbDataSet> FDS;
    std::unique_ptr<fb::Statement> FQuery, FQuery1;
    QHash<QString, Variant> FParams;
    QStringList FPrefixSQLS;
    TIDArray FIDArr;
    std::vector<TAddFieldRec> FAddFields;
    QString FExceptionMessage;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FConnectionLost{false};
    quint32 LastStoppingTC = 0;
    bool FControlsDisabled = false;
};
