#pragma once
// What the FTP transfer thread and the shared-folder copy thread share: the run settings a
// script gives them, the temporary names on the receiving side, the lock-failure rule, the
// once-a-second progress with speed, the stop check, the running counters, and the end of a run
// in the main thread (alerts, the restart chain, the user's end handler and end script).
//
// A thread talks to its wait window only through the window's WaitLink (texts and progress are
// queued calls, the stop answer an atomic); alerts are queued into the main thread. The wait
// window is made by Start, in the caller's (main) thread, so the worker never waits for it.
#include "Exceptions.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>

class TMyWait;
class WaitLink;
class TLogFile;

enum TWorkMode { wmRead = 0, wmWrite = 1 };
enum TLockingErrorType { letNoErrors = 0, letWarning = 1, letException = 2 };

// Runs the script named by a thread's OnTerminateScript with the variables "SelfThread" and
// "Sender" of the thread's class; installed by the scripting layer. Without it an end script
// fails with "Исполнитель сценариев не установлен".
using TTransferScriptRunner = std::function<void(const QString &script, QObject *thread, const QString &className)>;
void SetTransferScriptRunner(TTransferScriptRunner runner);

class TzvTransferThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QString FilesToTransfer MEMBER FFilesToTransfer)
    Q_PROPERTY(bool WithSubDirs MEMBER FWithSubDirs)
    Q_PROPERTY(int WorkMode READ WorkModeValue WRITE SetWorkModeValue)
    Q_PROPERTY(bool CanResume MEMBER FCanResume)
    Q_PROPERTY(bool ShowWaitForm MEMBER FShowWaitForm)
    Q_PROPERTY(QString Directory MEMBER FDirectory)
    Q_PROPERTY(QString LocalDirectory MEMBER FLocalDirectory)
    Q_PROPERTY(int ResultFilesCount READ ResultFilesCount)
    Q_PROPERTY(bool ShowResultFilesCount MEMBER FShowResultFilesCount)
    Q_PROPERTY(bool DeleteAfterLoad MEMBER FDeleteAfterLoad)
    Q_PROPERTY(bool RewriteFiles MEMBER FRewriteFiles)
    Q_PROPERTY(bool UseDateAsSubDir MEMBER FUseDateAsSubDir)
    Q_PROPERTY(int LockingErrorType READ LockingErrorValue WRITE SetLockingErrorValue)
    Q_PROPERTY(bool FailIfNotSrcDirExists MEMBER FFailIfNotSrcDirExists)
    Q_PROPERTY(bool RestartOnError MEMBER FRestartOnError)
    Q_PROPERTY(int MaxErrorCount MEMBER FMaxErrorCount)
    Q_PROPERTY(bool StoppedByUser READ StoppedByUser)
    Q_PROPERTY(bool StoppedByError READ StoppedByError)
    Q_PROPERTY(QString OnTerminateScript MEMBER FOnTerminateScript)

public:
    ~TzvTransferThread() override;

    QString FFilesToTransfer;
    bool FWithSubDirs = true;
    TWorkMode FWorkMode = wmRead;
    bool FCanResume = true;
    bool FShowWaitForm = false;
    QString FDirectory;
    QString FLocalDirectory;
    bool FShowResultFilesCount = true;
    bool FDeleteAfterLoad = false;
    bool FRewriteFiles = false;
    bool FUseDateAsSubDir = false;
    TLockingErrorType FLockingErrorType = letException;
    bool FFailIfNotSrcDirExists = true;
    bool FRestartOnError = false;
    int FMaxErrorCount = 0;
    QString FOnTerminateScript;
    bool FreeOnTerminate = true;
    // The user's end handler, called in the main thread after the run (and after each restart).
    std::function<void(TzvTransferThread *sender)> OnTerminate;

    int WorkModeValue() const { return int(FWorkMode); }
    void SetWorkModeValue(int v) { FWorkMode = TWorkMode(v); }
    int LockingErrorValue() const { return int(FLockingErrorType); }
    void SetLockingErrorValue(int v) { FLockingErrorType = TLockingErrorType(v); }
    int ResultFilesCount() const { return FResultFilesCount; }
    bool StoppedByUser() const { return FStoppedByUser; }
    bool StoppedByError() const { return FStoppedByError; }
    int CurrErrorCount() const { return FCurrErrorCount; }
    QString ExceptionMessage() const { return FExceptionMessage; }
    TMyWait *WaitForm() const;

    // Makes the wait window (ShowWaitForm) in the caller's thread and starts the run.
    void Start();
    // Asks the run to end at its next stop check.
    void Terminate() { requestInterruption(); }
    bool Terminated() const { return isInterruptionRequested(); }

signals:
    // After the end of a run has been handled (and a restart, if any, started): the thread
    // started by the restart, or nullptr.
    void RunHandled(TzvTransferThread *restarted);

protected:
    explicit TzvTransferThread(int currErrorCount, QObject *parent);

    // The transfer of one run, in the thread.
    virtual void Execute() = 0;
    // The texts and rules of the kind of thread.
    virtual QString WaitText() const = 0;
    virtual QString DirText() const = 0;
    virtual bool AlertsOn() const = 0;
    virtual TLogFile *Log() { return nullptr; }
    virtual bool MayRestart() const = 0;
    virtual TzvTransferThread *NewRestart() = 0;
    virtual void CountRun(int delta) = 0;
    virtual QString StoppedText() const = 0;
    // The headers of lock alerts: "Чтение …" and "Запись …".
    virtual QString ReadingHeader() const = 0;
    virtual QString WritingHeader() const = 0;
    QString StoppedByUserText() const;
    QString ErrorHeader() const;
    virtual QString ScriptClassName() const = 0;

    // The settings a restart keeps.
    void CopySettingsTo(TzvTransferThread *t) const;

    // True when the thread is told to end or the user pressed Stop (which sets StoppedByUser).
    bool IsStopped();
    void LockFailure(const QString &alert, const QString &header, const QString &logLine, const QString &exception);
    // The second line of the wait window (kept as FMSGText).
    void PostText(const QString &text);
    void PostProgress(int position);
    // Reports progress of the current file at most once a second: the speed line and the
    // position of the whole run; true when the run is to stop.
    bool ReportFileProgress(qint64 fileBytesDone);
    void ResetFileProgress();
    // "_PREFIX_" + name + "_" + size + "_" + time as yyyy_mm_dd_hh_nn_ss + ext.
    static QString TempName(const QString &prefix, const QString &name, qint64 size, const QDateTime &time,
                            const QString &ext);
    // Today as "yyyy-mm-dd" (the program's clock).
    static QString TodayDirName();
    // The wait window's line of a file: path + " (" + size/run done/run total + ")".
    QString FileLine(const QString &path, qint64 size) const;
    // A sent file whose name is taken: name + "_" + now as yyyy.mm.dd.hh.nn.ss.zzz + extension.
    static QString ClashName(const QString &fileName);
    // A received file whose name is taken: a free name of the folder with the time in it.
    static QString UniqueLocalName(const QString &folder, const QString &fileName);
    // Lock failures by LockingErrorType (skip; warning alert and log line; or the exception):
    // a receiving temporary, a receiving target, a file to send.
    void TempLocked(const QString &temp);
    void TargetLocked(const QString &target);
    void SourceLocked(const QString &name);
    // Renames a complete temporary to folder + name; a taken name is replaced (RewriteFiles) or
    // becomes a free name with the time. False when the target is locked: the temporary stays.
    bool PlaceReceived(const QString &temp, const QString &folder, const QString &name);
    // An alert of the kind, queued into the main thread when alerts are on.
    void Alert(int kind, const QString &text, const QString &header, int seconds = -1);
    void LogLine(const QString &line);

    QString FMSGText;
    qint64 FFullSize = 0;
    qint64 FCurrSize = 0;
    int FResultFilesCount = 0;
    bool FStoppedByUser = false;
    bool FStoppedByError = false;

private:
    void run() override;
    void endOfRun();

    int FCurrErrorCount;
    QString FExceptionMessage;
    bool FFailed = false;
    QPointer<TMyWait> FWait;
    std::shared_ptr<WaitLink> FLink;
    QElapsedTimer FClock;
    qint64 FCurrTC = 0;
    qint64 FCurrWorkCount = 0;
};
