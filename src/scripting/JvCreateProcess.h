#pragma once
// The process launcher of scripts (TJvCreateProcess) over QProcess. The command line is split
// into the program and its arguments and the program is started directly, never through a
// shell, so ";", "&" or "|" in it are data. The program runs in a process group of its own,
// which TerminateTree ends as a whole.
// With coRedirect in ConsoleOptions the program's output (with its errors, unless
// coSeparateError) is read into ConsoleOutput line by line, a last line without end kept as
// it grows, and Write/WriteLn feed its input in Windows-1251. With WaitForTerminate Run
// returns when the program has ended (or StopWaiting was called from an event meanwhile).
#include "StringList.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <memory>

class TJvCreateProcess : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ApplicationName MEMBER ApplicationName)
    Q_PROPERTY(QString CommandLine MEMBER CommandLine)
    Q_PROPERTY(QString CurrentDirectory MEMBER CurrentDirectory)
    Q_PROPERTY(int Priority MEMBER Priority)
    Q_PROPERTY(bool WaitForTerminate MEMBER WaitForTerminate)
    Q_PROPERTY(int ExitCode READ ExitCode)

public:
    enum TJvCPSState { psReady, psRunning, psWaiting };
    enum TJvConsoleOption { coOwnerData = 1, coRedirect = 2, coSeparateError = 4 };

    explicit TJvCreateProcess(QObject *owner = nullptr);
    ~TJvCreateProcess() override;

    // Raises "Процесс уже запущен" while one runs, "Не задана командная строка процесса"
    // without a program, and the system's reason when the program cannot start.
    void Run();
    // Asks the program to end (SIGTERM); true when one was running.
    bool CloseApplication(bool sendQuit);
    void CloseWrite();
    void StopWaiting() { FStopWaiting = true; }
    void Terminate();
    void TerminateTree();
    bool Write(const QString &s);
    bool WriteLn(const QString &s) { return Write(s + QLatin1Char('\n')); }

    TJvCPSState State() const { return FState; }
    qint64 ProcessId() const { return FPid; }
    int ExitCode() const { return FExitCode; }
    StringList &ConsoleOutput() { return FOutput; }

    QString ApplicationName, CommandLine, CurrentDirectory;
    int ConsoleOptions = 0;
    int CreationFlags = 0;
    int Priority = 1; // ppNormal
    bool WaitForTerminate = true;

private:
    void readOutput();
    void finished();

    std::unique_ptr<QProcess> FProcess;
    TJvCPSState FState = psReady;
    qint64 FPid = 0;
    int FExitCode = 0;
    bool FStopWaiting = false;
    StringList FOutput;
    QByteArray FPartial; // the output's last line while it has no end yet
    bool FPartialShown = false;
};
