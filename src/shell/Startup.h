#pragma once
// The program's start-up and shut-down: one straight sequence over the services the program
// hands in (login, data module, main window, command runner …), in three ways of running:
// interactive, automatic ("AUTO": hidden, tray icon) and batch ("TERMINATE" or "EXIT": the
// scripts run and the program ends with an exit code). Runs without a user never wait on a
// modal window: their alerts and messages go to the start-up log.
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDM;

// The program kind: 1 for this program (other programs of the family use other values).
extern int ProgramKind;
// The DEBUG switch: the flag file "DEBUG.flag" lies in the program's folder.
extern bool DebugMode;

// The database version check, run as an event with the data module as sender; until the
// upgrade is built nothing is installed and the check does nothing.
void SetDatabaseVersionCheck(std::function<void(QObject *Sender)> Check);
// Queues the check on the deferred-call queue (no delay).
void QueueDatabaseVersionCheck(QObject *Sender);

// Hands the current login to the data module's connections and connects them (a new login
// may be to another database: Reconnect opens them again).
void ConnectDataModule(TDM *dm, bool Reconnect);

// The start-up log "StartExit" (limit 10,000,000 bytes); failures are swallowed.
void WriteStartExitLine(const QString &Line);

// Runs the command-line scripts (SCRIPT, SCRIPT0, SCRIPT1 … in command-line order until an
// empty one). A script that raises or returns a result text writes "<cmd>: <result>" to the
// log of SCRIPTLOG (else "mainscript.log") and shows an error alert; the next one runs. Never
// raises. Returns the number of failed scripts. Once StopSignal (when given) reports a stop
// signal, no further script starts.
using TScriptRunner = std::function<void(const QString &Command, QString &Result)>;
int ExecMainScripts(const QStringList &Arguments, const TScriptRunner &Run,
                    const std::function<int()> &StopSignal = {});

// A port that passes everything to another one and writes error alerts, message boxes and,
// while LogEveryAlert is set, every alert to the start-up log ("<header>: <text>", line breaks
// as blanks). With MessagesAsAlerts a message box becomes an alert of its kind instead.
class TStartExitUiPort : public IUiPort
{
public:
    TStartExitUiPort(std::shared_ptr<IUiPort> Inner, bool MessagesAsAlerts);

    HintHandle PrepareHint(const HintSpec &spec) override;
    void ShowHint(HintHandle hint) override { FInner->ShowHint(hint); }
    HintHandle RefreshHint(const HintSpec &spec) override { return FInner->RefreshHint(spec); }
    void CloseHints() override { FInner->CloseHints(); }
    void CloseHintsOf(const QString &cause) override { FInner->CloseHintsOf(cause); }
    int HintsCount() override { return FInner->HintsCount(); }
    std::unique_ptr<IWaitView> CreateWaitView(TMyWait &wait) override { return FInner->CreateWaitView(wait); }
    void Beep() override { FInner->Beep(); }
    void Message(TMessageKind kind, const QString &text, const QString &caption) override;
    int Confirm(const ConfirmSpec &spec) override { return FInner->Confirm(spec); }
    bool Query(QuerySpec &spec) override { return FInner->Query(spec); }
    int MessageDlg(TMsgDlgType type, const QString &text, int buttons) override { return FInner->MessageDlg(type, text, buttons); }

    bool LogEveryAlert = false;
    // Error alerts and error messages seen so far.
    int Errors() const { return FErrors; }

private:
    std::shared_ptr<IUiPort> FInner;
    bool FMessagesAsAlerts;
    int FErrors = 0;
};

// The main window as the start-up sees it.
class IStartupMainWindow
{
public:
    virtual ~IStartupMainWindow() = default;
    virtual void ShowMainWindow() = 0;
    virtual void SetTrayActive(bool Active) = 0;
    virtual bool IsActionAvailable(const QString &ActionName) = 0;
    virtual void TriggerAction(const QString &ActionName) = 0;
};

struct LoginRequest {
    bool OnlyAdmins = false;
    QString UserName, Password, Database, Server, Port;
    bool NoSave = false;
    bool NoDialog = false;
};

struct StartupServices {
    // Qt's own Russian texts, first of all, before any window (InstallQtRussianTranslations).
    std::function<void()> InstallTranslations;
    std::function<void()> InstallExceptionHandler;
    std::function<void()> SetProgramKindAndSettings; // program kind 1, settings stores
    std::function<void()> Sleep;                     // the SLEEP pause
    // Shows the splash window (runs with a user only); answers what closes it.
    std::function<std::function<void()>()> ShowSplash;
    std::function<bool(const LoginRequest &)> Login;
    std::function<void(bool Reconnect)> Connect;
    std::function<bool()> IsConnected;
    // Empty when the connected database may be opened; else why not (a database older than
    // the program that this login may not upgrade): the run then does not open it.
    std::function<QString()> UpgradeRefusal;
    std::function<void()> Disconnect;
    std::function<void()> AfterConnected;            // the exception hook of the data module
    std::function<bool()> CheckProgramUpdate;        // true: the program file was replaced
    std::function<void(const QString &)> SetTitle;
    std::function<std::unique_ptr<IStartupMainWindow>(bool AutoMode)> CreateMainWindow;
    std::function<bool()> AutoMultipriceOpen;        // [common] auto_multiprice_open
    QObject *DataModule = nullptr;                   // the sender of the version check
    TScriptRunner RunScript;
    std::function<int()> RunMessageLoop;
    // Runs without a user: a stop signal also stops the running script (ArmStopSignalsForScripts).
    std::function<void()> ArmStopSignals;
    // The stop signal received so far (0: none) and whether it stopped a script.
    std::function<int()> StopSignal;
    std::function<bool()> StopSignalStoppedScript;
};

// The program's own services over its data module: all but the main window, the message loop
// and the global exception handler, which belong to the windows library.
StartupServices ProgramStartupServices(TDM *dm, const QStringList &Arguments);

class Startup
{
public:
    Startup(QStringList Arguments, StartupServices Services);
    ~Startup();

    // The whole sequence; the process exit code. Batch runs: 0 all well, 1 the login
    // succeeded but a script or another step reported an error, 2 the login failed.
    int Run();

    bool AutoMode() const { return FAuto; }
    bool BatchMode() const { return FBatch; }
    bool LoggedIn() const { return FLogged; }
    IStartupMainWindow *MainWindow() const { return FMainWindow.get(); }
    // Releases the main window to the caller (which frees it before the data module).
    std::unique_ptr<IStartupMainWindow> TakeMainWindow() { return std::move(FMainWindow); }
    // The port installed for the run (batch: a recording one), or nullptr.
    TStartExitUiPort *Port() const { return FPort.get(); }
    TRecordingUiPort *Recording() const { return FRecording.get(); }

private:
    QStringList FArgs;
    StartupServices FS;
    bool FAuto = false, FBatch = false, FLogged = false, FUpdated = false;
    // This run switched the connect-time balance catch-up to synchronous (undone at the end).
    bool FCatchUpSet = false;
    std::unique_ptr<IStartupMainWindow> FMainWindow;
    std::shared_ptr<TStartExitUiPort> FPort;
    std::shared_ptr<TRecordingUiPort> FRecording;
    std::shared_ptr<IUiPort> FPreviousPort;
};
