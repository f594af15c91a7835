/*
 * Runs one child program at a time and tracks it by FState: psReady, psRunning, psWaiting while
 * Run blocks, and psReady again from finished(). QProcess signals drive readOutput and finished,
 * so events must be processed for output and state to advance. An ended QProcess stays in FProcess
 * until the next Run, which is why methods test its state as well as the pointer.
 */
#include "JvCreateProcess.h"

#include "Codepage.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>
#include <unistd.h>

TJvCreateProcess::TJvCreateProcess(QObject *owner) : QObject(owner) {}

TJvCreateProcess::~TJvCreateProcess()
{
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        // the launcher goes, the program it started stays: only the pipes are let go
        FProcess->disconnect(this);
        FProcess->closeWriteChannel();
        if (FProcess->waitForFinished(0))
            return;
        // Deleting a QProcess kills its running program, so ownership is released here and the
        // object deletes itself at the end.
        QProcess *left = FProcess.release();
        QObject::connect(left, &QProcess::finished, left, &QObject::deleteLater);
        left->setParent(QCoreApplication::instance());
    }
}

void TJvCreateProcess::Run()
{
    if (FState != psReady)
        throw Exception(QStringLiteral("Процесс уже запущен"));
    // Quotes group words: "/opt/a b/run" -x 1 gives three parts, the first without its quotes.
    QStringList args = QProcess::splitCommand(CommandLine);
    QString program = ApplicationName.trimmed();
    if (program.isEmpty()) {
        if (args.isEmpty())
            throw Exception(QStringLiteral("Не задана командная строка процесса"));
        program = args.takeFirst();
    } else if (!args.isEmpty()) {
        args.removeFirst(); // the command line starts with the program's own name
    }

    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(program);
    FProcess->setArguments(args);
    if (!CurrentDirectory.isEmpty())
        FProcess->setWorkingDirectory(CurrentDirectory);
    // Runs in the child before the program starts. The group number becomes the child's pid, which
    // TerminateTree relies on.
    FProcess->setChildProcessModifier([] { ::setpgid(0, 0); });
    const bool redirect = ConsoleOptions & coRedirect;
    if (redirect) {
        FProcess->setProcessChannelMode((ConsoleOptions & coSeparateError) ? QProcess::SeparateChannels : QProcess::MergedChannels);
        connect(FProcess.get(), &QProcess::readyReadStandardOutput, this, &TJvCreateProcess::readOutput);
    } else {
        FProcess->setProcessChannelMode(QProcess::ForwardedChannels);
        FProcess->setInputChannelMode(QProcess::ForwardedInputChannel);
    }
    connect(FProcess.get(), &QProcess::finished, this, &TJvCreateProcess::finished);
    FOutput.Clear();
    FPartial.clear();
    FPartialShown = false;
    FExitCode = 0;
    FStopWaiting = false;
    FProcess->start(QIODevice::ReadWrite);
    if (!FProcess->waitForStarted(-1)) {
        // Copied before reset destroys the object that holds it. FState is still psReady, so Run
        // may be tried again.
        const QString reason = FProcess->errorString();
        FProcess.reset();
        throw Exception(QStringLiteral("Не удалось запустить %1: %2").arg(program, reason));
    }
    // Kept because QProcess reports 0 once the program has ended.
    FPid = FProcess->processId();
    FState = psRunning;
    if (!WaitForTerminate)
        return;
    FState = psWaiting;
    while (FProcess && FProcess->state() != QProcess::NotRunning && !FStopWaiting) {
        // Short waits alternate with event processing, so a handler can call StopWaiting.
        FProcess->waitForFinished(50);
        QCoreApplication::processEvents();
    }
    // finished() would have set psReady, so psWaiting here means the wait was given up.
    if (FState == psWaiting)
        FState = psRunning;
}

// Chunks "ab" and "c\nd" first show "ab", then replace it with "abc" and a new partial "d". While
// FPartialShown is set, the last entry must be that partial line.
void TJvCreateProcess::readOutput()
{
    if (!FProcess)
        return;
    const QByteArray data = FProcess->readAllStandardOutput();
    if (data.isEmpty())
        return;
    // a line without end yet is shown as it is and replaced when more of it comes
    if (FPartialShown) {
        FOutput.Delete(FOutput.Count() - 1);
        FPartialShown = false;
    }
    FPartial += data;
    for (qsizetype nl; (nl = FPartial.indexOf('\n')) >= 0;) {
        QByteArray line = FPartial.left(nl);
        if (line.endsWith('\r'))
            line.chop(1);
        FOutput.Add(QString::fromLocal8Bit(line));
        FPartial.remove(0, nl + 1);
    }
    if (!FPartial.isEmpty()) {
        FOutput.Add(QString::fromLocal8Bit(FPartial));
        FPartialShown = true;
    }
}

void TJvCreateProcess::finished()
{
    // Collects the remaining output before the state says ready.
    readOutput();
    FExitCode = FProcess ? FProcess->exitCode() : 0;
    FState = psReady;
}

bool TJvCreateProcess::CloseApplication(bool)
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return false;
    FProcess->terminate();
    return true;
}

void TJvCreateProcess::CloseWrite()
{
    if (FProcess)
        FProcess->closeWriteChannel();
}

void TJvCreateProcess::Terminate()
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return;
    // Ends only the program itself, not its children.
    FProcess->kill();
    FProcess->waitForFinished(5000);
}

void TJvCreateProcess::TerminateTree()
{
    // A pid of 0 would make the kill below hit the application's own group.
    if (!FProcess || FProcess->state() == QProcess::NotRunning || FPid <= 0)
        return;
    ::kill(-pid_t(FPid), SIGKILL);
    FProcess->waitForFinished(5000);
}

bool TJvCreateProcess::Write(const QString &s)
{
    if (!FProcess || FProcess->state() != QProcess::Running || !(ConsoleOptions & coRedirect))
        return false;
    const QByteArray bytes = Codepage::toAnsi(s);
    // True means the bytes were accepted for sending, not that the program has read them.
    return FProcess->write(bytes) == bytes.size();
}
