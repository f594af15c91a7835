#include "Startup.h"
#include "Balances.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AppParamStr.h"
#include "CheckDatabaseVersionUnit.h"
#include "DM.h"
#include "ExecuteCommand.h"
#include "Exceptions.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "ScriptRight.h"

#include <cstdio>
#include "FibHelpers.h"
#include "GlobalExceptReport.h"
#include "LogFileUnit.h"
#include "ProgramUpdate.h"
#include "RepoEdit.h"
#include "StopSignals.h"
#include "QtTranslations.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QGuiApplication>
#include <QPointer>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kLogLimit = 10000000;

QString OneLine(QString s)
{
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    return s;
}

// The start-up log's line for a run ended by a stop signal.
QString stopSignalLine(int signal, bool scriptStopped)
{
    const QString name = signal == SIGTERM  ? u"SIGTERM"_s
                         : signal == SIGINT ? u"SIGINT"_s
                         : signal == SIGHUP ? u"SIGHUP"_s
                                            : QString::number(signal);
    return u"Получен сигнал остановки "_s + name
           + (scriptStopped ? u": выполнение скрипта прервано, программа завершается с кодом 1"_s
                            : u": программа завершается с кодом 1"_s);
}

} // namespace

int ProgramKind = 0;
bool DebugMode = false;

namespace {
std::function<void(QObject *)> &versionCheck()
{
    static std::function<void(QObject *)> check;
    return check;
}
} // namespace

void SetDatabaseVersionCheck(std::function<void(QObject *Sender)> Check) { versionCheck() = std::move(Check); }

void QueueDatabaseVersionCheck(QObject *Sender)
{
    PostDeferredCall(Sender, 0, [](QObject *sender) {
        if (versionCheck())
            versionCheck()(sender);
    });
}

void ConnectDataModule(TDM *dm, bool Reconnect)
{
    if (!dm)
        return;
    TFBUserProgram *up = UserProgram();
    dm->DatabaseName = fib::MakeConnectString(up->ServerName(), up->Port(), up->DatabaseName());
    dm->UserName = up->UserName();
    dm->Password = up->Password();
    dm->RoleName = up->RoleName();
    dm->Connect(Reconnect);
}

StartupServices ProgramStartupServices(TDM *dm, const QStringList &Arguments)
{
    StartupServices s;
    s.InstallTranslations = [] { InstallQtRussianTranslations(); };
    s.SetProgramKindAndSettings = [] {
        ProgramKind = 1;
        // The layout editor keeps its settings in the local settings.
        SetRepoEditSettings(GetAppIniFile());
    };
    s.Sleep = [Arguments] {
        SleepFromCommandLine(Arguments);
        DebugMode = FlagFileExists(u"DEBUG.flag"_s);
    };
    s.Login = [](const LoginRequest &r) {
        return LoginUser(r.OnlyAdmins, r.UserName, r.NoSave, r.Port, r.Server, r.Database, r.Password, r.NoDialog);
    };
    QPointer<TDM> module(dm);
    s.Connect = [module](bool reconnect) { ConnectDataModule(module, reconnect); };
    s.IsConnected = [module] { return module && module->GetFibDB() && module->GetFibDB()->Connected(); };
    s.UpgradeRefusal = [module] { return module ? DatabaseUpgradeRefusal(*module) : QString(); };
    s.Disconnect = [module] {
        if (module)
            module->Disconnect();
    };
    s.AfterConnected = [module] {
        SetExceptionHook([module](QObject *sender, const std::exception &e) {
            if (module)
                module->SaveExceptionData(sender, e);
        });
    };
    // A newer program copy in the database's file catalogue or the shared folder replaces this one.
    s.CheckProgramUpdate = [] {
        return CheckProgramUpdate(GetDBFilesInterface().get(), ProgramUpdateDBFolder(), ProgramUpdateSharedFolder(), true, false);
    };
    // The program's title names the program (message boxes without a caption of their own);
    // it is not Qt's display name, which would be appended to the title of every window.
    s.SetTitle = [](const QString &title) { qApp->setProperty("ApplicationTitle", title); };
    s.AutoMultipriceOpen = [] { return GetAppIniFile()->ReadBool(u"common"_s, u"auto_multiprice_open"_s, false); };
    s.DataModule = dm;
    s.RunScript = [](const QString &cmd, QString &result) {
        // A script of the command line may change anything: the same right as "SQL-скрипты".
        if (!ScriptRightHolds()) {
            result = ScriptRightRefusal();
            return;
        }
        ExecuteCommand(cmd, 0, true, result);
    };
    s.ArmStopSignals = [] { ArmStopSignalsForScripts(); };
    s.StopSignal = [] { return StopSignalReceived(); };
    s.StopSignalStoppedScript = [] { return StopSignalStoppedScript(); };
    return s;
}

void WriteStartExitLine(const QString &Line)
{
    try {
        TLogFile log(u"StartExit"_s, false, kLogLimit);
        log.AddStr(Line);
    } catch (...) {
    }
}

int ExecMainScripts(const QStringList &Arguments, const TScriptRunner &Run, const std::function<int()> &StopSignal)
{
    int failed = 0;
    try {
        const TAppParamStr params(Arguments);
        const QString logName = params.MainScriptLog();
        for (int n = 0;; ++n) {
            const QString cmd = params.MainScript(n);
            // The program is ending on a stop signal: no further script starts.
            if (cmd.isEmpty() || (StopSignal && StopSignal()))
                break;
            QString result;
            try {
                Run(cmd, result);
            } catch (const Exception &e) {
                result = e.message();
            } catch (const std::exception &e) {
                result = QString::fromLocal8Bit(e.what());
            } catch (...) {
                result = u"Неизвестная ошибка"_s;
            }
            if (result.isEmpty())
                continue;
            ++failed;
            try {
                TLogFile log(logName.isEmpty() ? u"mainscript.log"_s : logName, false, kLogLimit);
                log.AddStr(cmd + u": "_s + result);
            } catch (...) {
            }
            // The command line's user sees it where he started the program, as well (a run
            // without a window shows no alert).
            std::fputs((u"Ошибка при выполнении скрипта \""_s + cmd + u"\": "_s + result + u'\n').toUtf8().constData(), stderr);
            std::fflush(stderr);
            try {
                CreateHintE(u"Ошибка при выполнении скрипта \""_s + cmd + u"\":"_s + result);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    return failed;
}

// ---- the logging port

TStartExitUiPort::TStartExitUiPort(std::shared_ptr<IUiPort> Inner, bool MessagesAsAlerts)
    : FInner(std::move(Inner)), FMessagesAsAlerts(MessagesAsAlerts)
{
}

HintHandle TStartExitUiPort::PrepareHint(const HintSpec &spec)
{
    if (spec.HintType == mtError)
        ++FErrors;
    if (spec.HintType == mtError || LogEveryAlert)
        WriteStartExitLine(OneLine(spec.Header) + u": "_s + OneLine(spec.Msg));
    return FInner->PrepareHint(spec);
}

void TStartExitUiPort::Message(TMessageKind kind, const QString &text, const QString &caption)
{
    if (kind == TMessageKind::Error)
        ++FErrors;
    WriteStartExitLine(OneLine(caption) + u": "_s + OneLine(text));
    if (!FMessagesAsAlerts) {
        FInner->Message(kind, text, caption);
        return;
    }
    HintSpec spec;
    spec.Msg = text;
    spec.Header = caption;
    spec.HintType = kind == TMessageKind::Error ? mtError : kind == TMessageKind::Warning ? mtWarning : mtInformation;
    FInner->ShowHint(FInner->PrepareHint(spec));
}

// ---- the sequence

Startup::Startup(QStringList Arguments, StartupServices Services)
    : FArgs(std::move(Arguments)), FS(std::move(Services))
{
}

Startup::~Startup()
{
    if (FCatchUpSet)
        SetSynchronousBalanceCatchUp({});
    if (FPort)
        SetUiPort(FPreviousPort);
}

int Startup::Run()
{
    // Qt's dialogs, buttons and context menus speak Russian from the first window on.
    if (FS.InstallTranslations)
        FS.InstallTranslations();
    {
        const TAppParamStr params(FArgs);
        FAuto = params.Auto();
        FBatch = params.HasExit();
        // A run without a user takes a stop signal from its first line in the log on: one that
        // comes while it starts or logs in ends the run before any script starts.
        if ((FAuto || FBatch) && FS.ArmStopSignals)
            FS.ArmStopSignals();
        // Only the masked command line reaches the log: never a password.
        WriteStartExitLine(u"Старт с командной строкой: "_s + params.CommandLineForLog());
    }
    // Runs without a user never wait on a modal window: batch runs answer every question with
    // its cancel result; the automatic mode turns message boxes into alerts. Both log them.
    if (FBatch) {
        // A batch run turns no event loop: balances left queued by an interrupted save are
        // caught up at connect, before the first script, and logged here.
        SetSynchronousBalanceCatchUp([](const QString &line) { WriteStartExitLine(line); });
        FCatchUpSet = true;
        FRecording = std::make_shared<TRecordingUiPort>();
        FPort = std::make_shared<TStartExitUiPort>(FRecording, false);
        FPreviousPort = SetUiPort(FPort);
    } else if (FAuto) {
        // The port in place goes on showing; the logging one stands before it.
        FPreviousPort = SetUiPort(nullptr);
        FPort = std::make_shared<TStartExitUiPort>(FPreviousPort, true);
        SetUiPort(FPort);
    }

    // The splash stays until the main window is up (or the start-up ends without one).
    std::function<void()> closeSplash;
    if (!FAuto && !FBatch && FS.ShowSplash)
        closeSplash = FS.ShowSplash();
    if (FS.SetProgramKindAndSettings)
        FS.SetProgramKindAndSettings();
    if (FS.InstallExceptionHandler)
        FS.InstallExceptionHandler();
    if (FS.Sleep)
        FS.Sleep();

    int errorsBeforeLogin = 0;
    {
        auto guard = std::make_unique<TActiveProcess>();
        {
            const TAppParamStr params(FArgs);
            LoginRequest req;
            req.OnlyAdmins = FAuto;
            req.UserName = params.UserName();
            req.Password = params.Password();
            req.Database = params.Database();
            req.Server = params.Server();
            req.Port = params.Port();
            req.NoSave = params.NoSave();
            req.NoDialog = FBatch;
            if (FPort)
                FPort->LogEveryAlert = true;
            try {
                FLogged = FS.Login && FS.Login(req);
            } catch (const Exception &e) {
                CreateHintE(e.message(), u"Ошибка при входе: "_s);
                FLogged = false;
            }
            if (FPort) {
                FPort->LogEveryAlert = false;
                errorsBeforeLogin = FPort->Errors();
                if (!FLogged && FBatch)
                    WriteStartExitLine(u"Вход в программу не выполнен"_s);
            }
            if (FLogged) {
                try {
                    if (FS.Connect)
                        FS.Connect(false);
                    const QString refusal = FS.UpgradeRefusal ? FS.UpgradeRefusal() : QString();
                    if (!refusal.isEmpty()) {
                        // Not opened: no main window, no version check; a batch run ends as a
                        // failed login.
                        FLogged = false;
                        if (FS.Disconnect)
                            FS.Disconnect();
                        zvMessageError(refusal);
                        if (FPort && FBatch)
                            WriteStartExitLine(u"Вход в программу не выполнен"_s);
                        throw EAbort(refusal);
                    }
                    if (FS.AfterConnected)
                        FS.AfterConnected();
                    // A replaced program file ends this run after the start-up.
                    if (FS.CheckProgramUpdate && FS.CheckProgramUpdate())
                        FUpdated = true;
                    if (FS.SetTitle)
                        FS.SetTitle(u"Vexlager - торговый учет"_s);
                    if (FS.CreateMainWindow)
                        FMainWindow = FS.CreateMainWindow(FAuto);
                    if (FMainWindow) {
                        if (!FAuto && !FBatch)
                            FMainWindow->ShowMainWindow();
                        FMainWindow->SetTrayActive(FAuto && !FBatch && !params.NoSysTray());
                    }
                    if (!FAuto && !FBatch && FMainWindow && FS.AutoMultipriceOpen && FS.AutoMultipriceOpen()) {
                        try {
                            IStartupMainWindow *mw = FMainWindow.get();
                            if (mw->IsActionAvailable(u"ActionMultiprice"_s))
                                PostDeferredCall(nullptr, 0, [mw](QObject *) { mw->TriggerAction(u"ActionMultiprice"_s); });
                        } catch (const Exception &e) {
                            CreateHintE(e.message(), u"Ошибка при открытии мультипрайса: "_s);
                        }
                    }
                    if (FS.IsConnected && FS.IsConnected())
                        QueueDatabaseVersionCheck(FS.DataModule);
                } catch (const EAbort &) {
                } catch (const Exception &e) {
                    CreateHintE(e.message(), u"Ошибка при запуске программы"_s);
                }
            }
        }
        if (closeSplash)
            closeSplash();
        // again: the database library put its own handlers in place at its first attachment
        if ((FAuto || FBatch) && FS.ArmStopSignals)
            FS.ArmStopSignals();
        ExecMainScripts(FArgs, FS.RunScript, FS.StopSignal);
    } // the start-up guard ends: deferred calls may run from here on

    // A run without a user stopped by a signal while its scripts ran: nothing more runs.
    const int signal = FS.StopSignal ? FS.StopSignal() : 0;
    if ((FAuto || FBatch) && signal) {
        WriteStartExitLine(stopSignalLine(signal, FS.StopSignalStoppedScript && FS.StopSignalStoppedScript()));
        WriteStartExitLine(u"Выход"_s);
        return 1;
    }
    int code = 0;
    if (FBatch) {
        RunDeferredCalls(true);
        code = !FLogged ? 2 : (FPort && FPort->Errors() > errorsBeforeLogin) ? 1 : 0;
    } else if (FS.RunMessageLoop && FMainWindow && !FUpdated) {
        code = FS.RunMessageLoop();
        // A script of the automatic mode that the signal had to stop ends the run as failed.
        if (FAuto && FS.StopSignalStoppedScript && FS.StopSignalStoppedScript()) {
            WriteStartExitLine(stopSignalLine(FS.StopSignal ? FS.StopSignal() : 0, true));
            code = 1;
        }
    }
    WriteStartExitLine(u"Выход"_s);
    return code;
}
