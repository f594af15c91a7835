/*
 * Runs one file transfer in a worker thread and handles its end in the thread that owns the
 * object. Start makes the wait window and keeps its link, run() calls the derived class's Execute
 * and turns exceptions into a flag and a text, and the queued finished signal then leads to
 * endOfRun. There the outcome is reported, a failed run may be restarted, the end handler and end
 * script are called, and the window is removed. The remaining methods are helpers for Execute:
 * stop checks, progress, file names, and the handling of locked or already existing files.
 */
#include "zvTransferThread.h"

#include "DateTime.h"
#include "LogFileUnit.h"
#include "MoneyText.h"
#include "zvFiles.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cmath>

namespace {

const QString kMayBeReceived = QStringLiteral("\r\nВозможно, файл уже принимается.");
const QString kMayBeSent = QStringLiteral("\r\nВозможно, файл уже передается.");

// Guards gRunner, which may be replaced while threads are finishing. endOfRun copies the runner
// under this lock and calls the copy after releasing it, so a script may itself install another
// runner without a deadlock.
QMutex gRunnerLock;
TTransferScriptRunner gRunner;

} // namespace

void SetTransferScriptRunner(TTransferScriptRunner runner)
{
    QMutexLocker lock(&gRunnerLock);
    gRunner = std::move(runner);
}

TzvTransferThread::TzvTransferThread(int currErrorCount, QObject *parent)
    : QThread(parent), FCurrErrorCount(currErrorCount)
{
    FClock.start();
    // QThread emits finished from the worker. The queued connection moves endOfRun to the thread
    // this object lives in, which therefore needs a running event loop.
    connect(this, &QThread::finished, this, &TzvTransferThread::endOfRun, Qt::QueuedConnection);
}

TzvTransferThread::~TzvTransferThread()
{
    // Destroying a QThread that still runs is fatal, so the run is asked to stop and waited for.
    // This blocks until Execute reaches a stop check and returns. The window goes last, when the
    // worker can no longer post to it.
    requestInterruption();
    wait();
    delete FWait.data();
}

TMyWait *TzvTransferThread::WaitForm() const { return FWait.data(); }

void TzvTransferThread::Start()
{
    // An existing window is kept, so a second call does not open another. Without a window FLink
    // stays empty, and the posting methods then do nothing to the screen.
    if (FShowWaitForm && !FWait) {
        auto *w = new TMyWait(WaitText(), nullptr, nullptr, true, false, wpEdge, false, true, false);
        // The address of this object serves as the thread ID.
        w->SetThreadID(qint64(quintptr(this)));
        FWait = w;
        FLink = w->Link();
    }
    // Must stay last: the worker reads FLink without a lock, so the link has to be in place before
    // the thread begins.
    start();
}

void TzvTransferThread::CopySettingsTo(TzvTransferThread *t) const
{
    // A setting missing from this list keeps the new thread's own value unless NewRestart sets it,
    // so a new setting that a restart should keep has to be added here.
    t->FFilesToTransfer = FFilesToTransfer;
    t->FWithSubDirs = FWithSubDirs;
    t->FWorkMode = FWorkMode;
    t->FCanResume = FCanResume;
    t->FShowWaitForm = FShowWaitForm;
    t->FDirectory = FDirectory;
    t->FLocalDirectory = FLocalDirectory;
    t->FShowResultFilesCount = FShowResultFilesCount;
    t->FDeleteAfterLoad = FDeleteAfterLoad;
    t->FRewriteFiles = FRewriteFiles;
    t->FUseDateAsSubDir = FUseDateAsSubDir;
    t->FLockingErrorType = FLockingErrorType;
    t->FFailIfNotSrcDirExists = FFailIfNotSrcDirExists;
    t->FRestartOnError = FRestartOnError;
    t->FMaxErrorCount = FMaxErrorCount;
    t->OnTerminate = OnTerminate;
}

bool TzvTransferThread::IsStopped()
{
    // FStoppedByUser latches: once the window has answered Stop, later calls return true without
    // asking again. An interruption alone leaves it false, which lets endOfRun tell the user's
    // stop from a Terminate call.
    if (isInterruptionRequested() || FStoppedByUser)
        return true;
    if (FLink && FLink->StopAnswer() == 1) {
        FStoppedByUser = true;
        return true;
    }
    return false;
}

void TzvTransferThread::PostText(const QString &text)
{
    // Kept even without a window, because ReportFileProgress appends the speed to this text.
    FMSGText = text;
    if (FLink)
        FLink->PerformText(WM_WAIT_SENDTEXT, QString(), text);
}

void TzvTransferThread::PostProgress(int position)
{
    if (FLink)
        FLink->Perform(WM_WAIT_PROGRESS, position, 100);
}

void TzvTransferThread::ResetFileProgress()
{
    // Needed before each file: speed is measured from these two values, and a byte count left from
    // the previous file would distort the first report of the next one.
    FCurrWorkCount = 0;
    FCurrTC = FClock.elapsed();
}

bool TzvTransferThread::ReportFileProgress(qint64 fileBytesDone)
{
    // The zero test also protects the division by FFullSize below. False here, or within the first
    // second, only means that nothing was reported; no stop check was made, so a caller that must
    // react sooner has to ask IsStopped itself.
    if (!FLink || FFullSize == 0)
        return false;
    const qint64 now = FClock.elapsed();
    const qint64 elapsed = now - FCurrTC;
    if (elapsed < 1000)
        return false;
    // Bytes since the last report, not since the start of the file. From 1000000 to 4000000 bytes
    // in 2000 ms gives 1500000 bytes per second. A count that went backwards is shown as speed 0.
    const qint64 bytes = qMax<qint64>(0, fileBytesDone - FCurrWorkCount);
    const qint64 speed = qRound64(double(bytes) * 1000.0 / double(elapsed));
    const QString line = FMSGText + QStringLiteral(" (") + BitesToStrGOST(speed) + QStringLiteral("/c)");
    FLink->PerformText(WM_WAIT_SENDTEXT, QString(), line);
    if (IsStopped())
        return true;
    // FCurrSize must not yet include the current file, or it would be counted twice. With 4000000
    // bytes done before, 1000000 of this file and a total of 10000000, the position is 50.
    PostProgress(int(std::lround(double(FCurrSize + fileBytesDone) * 100.0 / double(FFullSize))));
    if (IsStopped())
        return true;
    // The baseline moves only after a full report, so the next speed covers exactly the time since
    // this one.
    FCurrWorkCount = fileBytesDone;
    FCurrTC = now;
    return false;
}

QString TzvTransferThread::TempName(const QString &prefix, const QString &name, qint64 size, const QDateTime &time,
                                    const QString &ext)
{
    // The same name, size and time give the same temporary name on every run, while a changed
    // source file gives a different one. Prefix "_P_", name "a.txt", size 10 and ext ".tmp" give
    // "_P_a.txt_10_2024_01_02_03_04_05.tmp".
    return prefix + name + QLatin1Char('_') + QString::number(size) + QLatin1Char('_')
           + time.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) + ext;
}

QString TzvTransferThread::TodayDirName()
{
    return dt::ToQDate(dt::Now()).toString(QStringLiteral("yyyy-MM-dd"));
}

QString TzvTransferThread::FileLine(const QString &path, qint64 size) const
{
    return path + QStringLiteral(" (") + BitesToStrGOST(size) + QLatin1Char('/') + BitesToStrGOST(FCurrSize)
           + QLatin1Char('/') + BitesToStrGOST(FFullSize) + QLatin1Char(')');
}

QString TzvTransferThread::ClashName(const QString &fileName)
{
    // Only the part after the last dot counts as the extension, so "a.tar.gz" becomes "a.tar_" +
    // time + ".gz". Any folder in the name is dropped.
    const QFileInfo fi(fileName);
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    return fi.completeBaseName() + QLatin1Char('_')
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd.hh.mm.ss.zzz")) + ext;
}

QString TzvTransferThread::UniqueLocalName(const QString &folder, const QString &fileName)
{
    const QFileInfo fi(fileName);
    return GetUniqueFileName1(folder, fi.completeBaseName(), fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix(),
                              ntSysDateTime);
}

void TzvTransferThread::Alert(int kind, const QString &text, const QString &header, int seconds)
{
    if (!AlertsOn())
        return;
    // The texts are captured by value, so the alert can still be shown after this thread object
    // has been deleted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [kind, text, header, seconds] {
            switch (kind) {
            case mtWarning: CreateHintW(text, header, seconds); break;
            case mtError: CreateHintE(text, header, seconds); break;
            default: CreateHint(text, header, seconds, TMsgDlgType(kind)); break;
            }
        },
        Qt::QueuedConnection);
}

void TzvTransferThread::LogLine(const QString &line)
{
    if (TLogFile *log = Log()) {
        log->Lock();
        log->AddStr(line);
        log->UnLock();
    }
}

void TzvTransferThread::LockFailure(const QString &alert, const QString &header, const QString &logLine,
                                    const QString &exception)
{
    // Two of the three settings return normally, so the caller must skip the locked file itself
    // and cannot take a return as success.
    switch (FLockingErrorType) {
    case letNoErrors: return;
    case letWarning:
        Alert(mtWarning, alert, header);
        if (!logLine.isEmpty())
            LogLine(logLine);
        return;
    case letException: throw Exception(exception);
    }
}

QString TzvTransferThread::StoppedByUserText() const
{
    return QStringLiteral("Операция ") + DirText() + QStringLiteral(" остановлена пользователем");
}

QString TzvTransferThread::ErrorHeader() const { return QStringLiteral("Произошла ошибка в процедуре ") + DirText(); }

void TzvTransferThread::TempLocked(const QString &temp)
{
    const QString what = QStringLiteral("Не могу заблокировать временный файл ") + temp;
    // The hint that the file may already be in transfer goes into the alert and the exception, but
    // not into the log line.
    LockFailure(what + kMayBeReceived, ReadingHeader(), ReadingHeader() + QStringLiteral(": ") + what,
                ReadingHeader() + QStringLiteral(": ") + what + kMayBeReceived);
}

void TzvTransferThread::TargetLocked(const QString &target)
{
    const QString what = QStringLiteral("Не могу заблокировать файл ") + target;
    LockFailure(what + kMayBeReceived, ReadingHeader(), ReadingHeader() + QStringLiteral(": ") + what,
                ReadingHeader() + QStringLiteral(": ") + what + kMayBeReceived);
}

void TzvTransferThread::SourceLocked(const QString &name)
{
    const QString what = QStringLiteral("Не могу заблокировать файл ") + name;
    LockFailure(what + kMayBeSent, WritingHeader(), WritingHeader() + QStringLiteral(": ") + what,
                WritingHeader() + QStringLiteral(": ") + what + kMayBeSent);
}

bool TzvTransferThread::PlaceReceived(const QString &temp, const QString &folder, const QString &name)
{
    // The parts are joined as they are, so folder has to end with a separator.
    QString target = folder + name;
    if (QFileInfo::exists(target)) {
        if (!CanExclusiveOpen(target)) {
            TargetLocked(target);
            return false;
        }
        // The result of remove needs no test of its own: QFile::rename does not overwrite, so a
        // target that could not be removed makes the rename below fail and raise the error.
        if (FRewriteFiles)
            QFile::remove(target);
        else
            target = UniqueLocalName(folder, name);
    }
    // the rename's failure is the file system's error, not a success
    if (!QFile::rename(temp, target))
        throw EInOutError(QStringLiteral("Не удалось переименовать ") + temp + QStringLiteral(" в ") + target);
    return true;
}

void TzvTransferThread::run()
{
    // The results of an earlier run are cleared first, since the same object can be started again.
    FStoppedByUser = false;
    FStoppedByError = false;
    FFailed = false;
    FExceptionMessage.clear();
    FResultFilesCount = 0;
    ResetFileProgress();
    CountRun(1);
    // An exception leaving run() would end the program, so a failure is stored for endOfRun to
    // report. EAbort is caught first and ends the run quietly, without marking it as failed.
    try {
        Execute();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        FFailed = true;
        FExceptionMessage = e.message();
    } catch (const std::exception &e) {
        FFailed = true;
        FExceptionMessage = QString::fromLocal8Bit(e.what());
    }
    CountRun(-1);
}

void TzvTransferThread::endOfRun()
{
    TzvTransferThread *restarted = nullptr;
    const QString dir = DirText();
    // Only the first matching outcome is reported. A stop by the user wins over an error it may
    // have caused, and so also rules out a restart.
    if (FStoppedByUser) {
        Alert(mtWarning, StoppedByUserText(), QString());
    } else if (FFailed) {
        Alert(mtError, FExceptionMessage, ErrorHeader(), 60);
        LogLine(QStringLiteral("Ошибка: ") + FExceptionMessage);
        // The pause and the event processing let a click on Stop made in the meantime arrive
        // before the restart is decided below. Other queued slots can run here too.
        QThread::msleep(500);
        QCoreApplication::processEvents();
        FStoppedByError = true;
        const bool stopAsked = FWait && FWait->CanStop() && FWait->Stopped();
        if (FRestartOnError && MayRestart() && !stopAsked) {
            restarted = NewRestart();
            restarted->Start();
        }
    } else if (isInterruptionRequested()) {
        Alert(mtWarning, StoppedText(), QString());
    }
    // The outcome flags are final and the wait window still exists at this point. The handler must
    // not delete the sender, whose members are used below.
    if (OnTerminate)
        OnTerminate(this);
    if (!FOnTerminateScript.isEmpty()) {
        try {
            TTransferScriptRunner runner;
            {
                QMutexLocker lock(&gRunnerLock);
                runner = gRunner;
            }
            if (!runner)
                throw Exception(QStringLiteral("Исполнитель сценариев не установлен"));
            runner(FOnTerminateScript, this, ScriptClassName());
        } catch (const Exception &e) {
            // A failing script is reported but not passed on, so the window is still removed and
            // RunHandled still emitted.
            Alert(mtError, e.message(), ErrorHeader() + QStringLiteral(" (FOnTerminateScript)"), 60);
            LogLine(QStringLiteral("Ошибка в процедуре ") + dir + QStringLiteral(" (FOnTerminateScript): ") + e.message());
        }
    }
    delete FWait.data();
    FLink.reset();
    emit RunHandled(restarted);
    // Deletion waits for the event loop, so directly connected receivers of RunHandled can still
    // use this object.
    if (FreeOnTerminate)
        deleteLater();
}
